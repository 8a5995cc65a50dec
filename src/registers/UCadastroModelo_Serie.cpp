/*
 * Builds the model and series form, binding each control to a column of the register's data
 * source. The constructor is all there is: it installs no handlers.
 */
#include "UCadastroModelo_Serie.h"

#include "uControlesCadastro.h"

#include "DBEditC.h"

#include <QFormLayout>

using namespace Qt::StringLiterals;

TFCadastroModelo_Serie::TFCadastroModelo_Serie(TModuloRegistro &Modulo, QWidget *parent)
    : TFCadastroRegistro(Modulo, u"Cadastro Modelo Série"_s, parent)
{
    auto *form = new QFormLayout(PainelSuperior());
    DataSource *ds = DSTabela();
    edtCodigo = CriaEditCadastro(*form, ds, u"edtCodigo"_s, u"Código"_s, u"codmodeloserie"_s, {true, true});
    edtCodigo->setEnabled(false);
    edtModelo = CriaEditCadastro(*form, ds, u"edtModelo"_s, u"Modelo"_s, u"modelo"_s, {true});
    // These lengths limit typing only: two characters for the model, three for the series and two
    // for the subseries.
    edtModelo->setMaxLength(2);
    edtSerie = CriaEditCadastro(*form, ds, u"edtSerie"_s, u"Série"_s, u"serie"_s, {true});
    edtSerie->setMaxLength(3);
    edtSubserie = CriaEditCadastro(*form, ds, u"edtSubserie"_s, u"Subserie"_s, u"subserie"_s);
    edtSubserie->setMaxLength(2);
    // The label speaks of the next note, while the column is numeroinicionf.
    edtNumeroInicio =
        CriaEditCadastro(*form, ds, u"edtNumeroInicio"_s, u"Nº Próx. Nota"_s, u"numeroinicionf"_s, {true, true});
    chkNotaManual = CriaCheckCadastro(*form, ds, u"chkNotaManual"_s, u"Nota Manual"_s, u"notamanual"_s);
}
