/*
 * Builds the tax regime form with code, name and rate, each bound to a column of the register's
 * data source. It sets no length limits and no exit handlers, so the controls keep what the helper
 * gives them.
 */
#include "UCadastroRegime_Tributario.h"

#include "uControlesCadastro.h"

#include <QFormLayout>

using namespace Qt::StringLiterals;

TFCadastroRegime_Tributario::TFCadastroRegime_Tributario(TModuloRegistro &Modulo, QWidget *parent)
    : TFCadastroRegistro(Modulo, u"Cadastro Regime_Tributário"_s, parent)
{
    resize(415, 106);
    auto *form = new QFormLayout(PainelSuperior());
    DataSource *ds = DSTabela();
    edtCodigo = CriaEditCadastro(*form, ds, u"edtCodigo"_s, u"Código"_s, u"codregime"_s, {true, true, true});
    edtNome = CriaEditCadastro(*form, ds, u"edtNome"_s, u"Regime Tributário"_s, u"nomeregime"_s, {true, false, true});
    edtAliquota = CriaEditCadastro(*form, ds, u"edtAliquota"_s, u"Alíquota"_s, u"aliquota"_s, {false, true, false});
}
