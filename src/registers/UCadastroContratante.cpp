#include "UCadastroContratante.h"

#include "uControlesCadastro.h"

#include "DBEditC.h"
#include "uFuncoesDocumentos.h"

#include <QFormLayout>

using namespace Qt::StringLiterals;

TFCadastroContratante::TFCadastroContratante(TModuloRegistro &Modulo, QWidget *parent)
    : TFCadastroRegistro(Modulo, u"Cadastro Contratante"_s, parent)
{
    auto *form = new QFormLayout(PainelSuperior());
    DataSource *ds = DSTabela();
    edtCodigo = CriaEditCadastro(*form, ds, u"edtCodigo"_s, u"Código"_s, u"codcontratante"_s, {true, true, true});
    edtCodigo->setEnabled(false);
    edtNome = CriaEditCadastro(*form, ds, u"edtNome"_s, u"Nome"_s, u"razaosocialnome"_s, {true});
    edtCnpj = CriaEditCadastro(*form, ds, u"edtCnpj"_s, u"CNPJ"_s, u"cnpjcpf"_s, {true});
    edtTelefone1 = CriaEditCadastro(*form, ds, u"edtTelefone1"_s, u"Telefone 1"_s, u"telefone1"_s);
    edtTelefone2 = CriaEditCadastro(*form, ds, u"edtTelefone2"_s, u"Telefone 2"_s, u"telefone2"_s);
    edtTelefone3 = CriaEditCadastro(*form, ds, u"edtTelefone3"_s, u"Telefone 3"_s, u"telefone3"_s);
    edtCnpj->_OnExit = [this](QObject *) {
        if (TField *campo = edtCnpj->Field())
            ValidaCampoCnpjCpf(*campo);
    };
    for (TDBEditC *telefone : {edtTelefone1, edtTelefone2, edtTelefone3})
        telefone->_OnExit = [telefone](QObject *) {
            if (TField *campo = telefone->Field())
                FormataTelefone(*campo);
        };
}
