#include "UCadastroCondutorMDFE.h"

#include "uControlesCadastro.h"

#include "DBComboBoxC.h"
#include "DBEditC.h"
#include "uFuncoesDocumentos.h"

#include <QFormLayout>

using namespace Qt::StringLiterals;

TFCadastroCondutorMDFE::TFCadastroCondutorMDFE(TModuloRegistro &Modulo, QWidget *parent)
    : TFCadastroRegistro(Modulo, u"Cadastro Condutor MDFE"_s, parent)
{
    auto *form = new QFormLayout(PainelSuperior());
    DataSource *ds = DSTabela();
    edtCodigo = CriaEditCadastro(*form, ds, u"edtCodigo"_s, u"Código"_s, u"codcondutor"_s, {true});
    edtCodigo->setEnabled(false);
    edtCodigo->setReadOnly(true);
    edtNome = CriaEditCadastro(*form, ds, u"edtNome"_s, u"Nome Condutor"_s, u"nomecondutor"_s, {true});
    edtCpf = CriaEditCadastro(*form, ds, u"edtCpf"_s, u"CPF"_s, u"cpfcondutor"_s, {true, false, true});
    edtTelefone = CriaEditCadastro(*form, ds, u"edtTelefone"_s, u"Telefone"_s, u"telefone"_s);
    cbTipoVinculo = CriaListaCadastro(*form, ds, u"cbTipoVinculo"_s, u"Tipo de vínculo"_s, u"tipo_vinculo"_s,
                                      {u"CLT"_s, u"TAC"_s, u"Equiparado"_s}, {true});
    edtCpf->_OnExit = [this](QObject *) {
        if (TField *campo = edtCpf->Field())
            ValidaCampoCnpjCpf(*campo);
    };
    edtTelefone->_OnExit = [this](QObject *) {
        if (TField *campo = edtTelefone->Field())
            FormataTelefone(*campo);
    };
}
