/*
 * Builds the form shared by company registers that differ only in title, key column and document
 * column, which the derived class passes in. The name and phone columns are fixed, so a table used
 * with it must have razaosocialnome and telefone1 to telefone3. Leaving the document or a phone
 * field reworks the bound value.
 */
#include "UCadastroEmpresaTelefones.h"

#include "uControlesCadastro.h"

#include "DBEditC.h"
#include "uFuncoesDocumentos.h"

#include <QFormLayout>

using namespace Qt::StringLiterals;

TFCadastroEmpresaTelefones::TFCadastroEmpresaTelefones(TModuloRegistro &Modulo, const QString &Titulo,
                                                       const QString &CampoCodigo, const QString &CampoCnpj,
                                                       QWidget *parent)
    : TFCadastroRegistro(Modulo, Titulo, parent)
{
    auto *form = new QFormLayout(PainelSuperior());
    DataSource *ds = DSTabela();
    edtCodigo = CriaEditCadastro(*form, ds, u"edtCodigo"_s, u"Código"_s, CampoCodigo, {true, true, true});
    edtCodigo->setEnabled(false);
    edtNome = CriaEditCadastro(*form, ds, u"edtNome"_s, u"Nome"_s, u"razaosocialnome"_s, {true});
    edtCnpj = CriaEditCadastro(*form, ds, u"edtCnpj"_s, u"CNPJ"_s, CampoCnpj, {true});
    edtTelefone1 = CriaEditCadastro(*form, ds, u"edtTelefone1"_s, u"Telefone 1"_s, u"telefone1"_s);
    edtTelefone2 = CriaEditCadastro(*form, ds, u"edtTelefone2"_s, u"Telefone 2"_s, u"telefone2"_s);
    edtTelefone3 = CriaEditCadastro(*form, ds, u"edtTelefone3"_s, u"Telefone 3"_s, u"telefone3"_s);
    edtCnpj->_OnExit = [this](QObject *) {
        if (TField *campo = edtCnpj->Field())
            ValidaCampoCnpjCpf(*campo);
    };
    // Each handler captures its own copy of the pointer. Capturing the loop variable by reference
    // would leave it dangling once the constructor ends.
    for (TDBEditC *telefone : {edtTelefone1, edtTelefone2, edtTelefone3})
        telefone->_OnExit = [telefone](QObject *) {
            if (TField *campo = telefone->Field())
                FormataTelefone(*campo);
        };
}
