/*
 * Builds the insurance policy form, with each control bound to a column of the register's data
 * source, and connects it to the insurer module. The constructor only creates and wires the
 * controls; the insurer list is requested in FormShow, so it is asked for again at each showing.
 * The search button works on that same lookup.
 */
#include "UCadastroApoliceSeguro.h"

#include "cFuncoesModuloSeguradora.h"
#include "uControlesCadastro.h"

#include "DBComboBoxC.h"
#include "DBEditC.h"
#include "DBLookupComboBoxC.h"

#include <QFormLayout>
#include <QToolButton>

using namespace Qt::StringLiterals;

TFCadastroApoliceSeguro::TFCadastroApoliceSeguro(TModuloRegistro &Modulo, QWidget *parent)
    : TFCadastroRegistro(Modulo, u"Cadastro Apólice de Seguro"_s, parent)
{
    auto *form = new QFormLayout(PainelSuperior());
    DataSource *ds = DSTabela();
    edtCodigo = CriaEditCadastro(*form, ds, u"edtCodigo"_s, u"Código"_s, u"codapolice"_s, {true, true, true});
    edtCodigo->setEnabled(false);
    edtNumeroApolice =
        CriaEditCadastro(*form, ds, u"edtNumeroApolice"_s, u"Número da apólice"_s, u"numero_apolice"_s, {true});
    edtNumeroApolice->setMaxLength(20);
    // The blank first item lets the list show a policy with no responsible party chosen.
    cbResponsavel = CriaListaCadastro(*form, ds, u"cbResponsavel"_s, u"Responsável"_s, u"responsavel"_s,
                                      {QString(), u"Emitente"_s, u"Contratante"_s}, {true});
    edtCnpjCpfResponsavel = CriaEditCadastro(*form, ds, u"edtCnpjCpfResponsavel"_s, u"CNPJ/CPF do responsável"_s,
                                             u"cnpjcpf_responsavel"_s, {false, true});
    // 18 characters hold a masked CNPJ such as 00.000.000/0000-00; a masked CPF needs 14.
    edtCnpjCpfResponsavel->setMaxLength(18);
    // The button must exist before the lookup, because CriaLookupCadastro receives it to place
    // both in the form.
    btnPesquisaSeguradora = new QToolButton(PainelSuperior());
    btnPesquisaSeguradora->setObjectName(u"btnPesquisaSeguradora"_s);
    btnPesquisaSeguradora->setText(u"..."_s);
    dblSeguradora =
        CriaLookupCadastro(*form, btnPesquisaSeguradora, ds, u"dblSeguradora"_s, u"Seguradora"_s, u"codseguradora"_s);
    edtDescricao = CriaEditCadastro(*form, ds, u"edtDescricao"_s, u"Descrição"_s, u"descricao"_s);
    edtDescricao->setMaxLength(255);
    chkAtivo = CriaCheckCadastro(*form, ds, u"chkAtivo"_s, u"Apólice ativa"_s, u"ativo"_s);
    // Field() may be null, and then there is nothing to mask.
    edtCnpjCpfResponsavel->_OnExit = [this](QObject *) {
        if (TField *campo = edtCnpjCpfResponsavel->Field())
            MascaraCampoCnpjCpf(*campo);
    };
    connect(btnPesquisaSeguradora, &QToolButton::clicked, this,
            [this] { cFuncoesModuloSeguradora::Modulo().Pesquisa(*dblSeguradora); });
}

void TFCadastroApoliceSeguro::FormShow()
{
    // The base form is shown first, and the insurer list is filled after it.
    TFCadastroRegistro::FormShow();
    cFuncoesModuloSeguradora::Modulo().Lista(*dblSeguradora);
}
