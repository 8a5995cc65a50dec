/*
 * Builds the toll-tag form. Helper functions create the controls and tie each one to a column of
 * the form's table source. The behaviour added here is small: the plate is turned to upper case
 * while it is typed, and the two document numbers are masked when their edits are left.
 */
#include "UCadastroTagPedagio.h"

#include "uControlesCadastro.h"

#include "DBComboBoxC.h"
#include "DBEditC.h"

#include <QFormLayout>
#include <QValidator>

using namespace Qt::StringLiterals;

namespace {
// Turns what is typed into upper case.
class TValidadorMaiusculasTag final : public QValidator
{
public:
    using QValidator::QValidator;
    // The text comes by reference, so rewriting it changes what the edit shows: "abc1d23" becomes
    // "ABC1D23". The answer is Acceptable in every case, so no plate is refused for its format.
    State validate(QString &texto, int &) const override
    {
        texto = texto.toUpper();
        return Acceptable;
    }
};
} // namespace

TFCadastroTagPedagio::TFCadastroTagPedagio(TModuloRegistro &Modulo, QWidget *parent)
    : TFCadastroRegistro(Modulo, u"Cadastro TAG de Pedágio"_s, parent)
{
    auto *form = new QFormLayout(PainelSuperior());
    DataSource *ds = DSTabela();
    edtCodigo = CriaEditCadastro(*form, ds, u"edtCodigo"_s, u"Código"_s, u"codtagpedagio"_s, {true, true, true});
    edtCodigo->setEnabled(false);
    edtNumeroTag = CriaEditCadastro(*form, ds, u"edtNumeroTag"_s, u"Número da TAG"_s, u"numero_tag"_s, {true});
    edtNumeroTag->setMaxLength(20);
    edtPlaca = CriaEditCadastro(*form, ds, u"edtPlaca"_s, u"Placa"_s, u"placa"_s);
    edtPlaca->setMaxLength(8);
    edtCnpjFornecedor = CriaEditCadastro(*form, ds, u"edtCnpjFornecedor"_s, u"CNPJ do fornecedor (TAG)"_s,
                                         u"cnpj_fornecedor"_s, {true, true});
    edtCnpjFornecedor->setMaxLength(18);
    cbResponsavel = CriaListaCadastro(*form, ds, u"cbResponsavel"_s, u"Responsável pagamento"_s,
                                      u"responsavel_pagamento"_s, {u"Emitente"_s, u"Outros"_s}, {true});
    edtCnpjCpfResponsavel = CriaEditCadastro(*form, ds, u"edtCnpjCpfResponsavel"_s, u"CNPJ/CPF responsável"_s,
                                             u"cnpjcpf_responsavel"_s, {false, true});
    edtCnpjCpfResponsavel->setMaxLength(18);
    edtDescricao = CriaEditCadastro(*form, ds, u"edtDescricao"_s, u"Descrição"_s, u"descricao"_s);
    edtDescricao->setMaxLength(100);
    chkAtivo = CriaCheckCadastro(*form, ds, u"chkAtivo"_s, u"TAG ativa"_s, u"ativo"_s);
    // setValidator does not take ownership; the edit is made the parent so that it deletes the
    // validator.
    edtPlaca->setValidator(new TValidadorMaiusculasTag(edtPlaca));
    // Each handler captures its edit by value because it runs long after the loop variable is
    // gone.
    for (TDBEditC *edit : {edtCnpjFornecedor, edtCnpjCpfResponsavel})
        edit->_OnExit = [edit](QObject *) {
            if (TField *campo = edit->Field())
                MascaraCampoCnpjCpf(*campo);
        };
}
