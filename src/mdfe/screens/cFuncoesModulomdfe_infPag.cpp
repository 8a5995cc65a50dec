/*
 * Keeps the payment groups of a manifest and runs the register where a group is edited together
 * with its components and instalments. Novo stores a new group first, which gives the two child
 * lists a parent code, then opens the register on it. FormShow puts the child lists in their tabs,
 * DSTabelaDataChange keeps them and the unbound combos in step with the current row, and
 * BtnConfirmarClick saves in one transaction. FormClose deletes a group made by Novo unless
 * FConfirmou was set, so RegistroNovo, CodigoCriado and FConfirmou must stay in agreement.
 */
#include "cFuncoesModulomdfe_infPag.h"

#include "cFuncoesModuloMDFe.h"
#include "cFuncoesModulomdfe_comp.h"
#include "cFuncoesModulomdfe_infPrazo.h"

#include "DBComboBoxC.h"
#include "DBEditC.h"
#include "DBLookupComboBoxC.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloContratante.h"
#include "cFuncoesModuloInstituicaoPagamento_MDFE.h"
#include "uControlesCadastro.h"

#include "Exception.h"
#include "db/Connection.h"
#include "uModulos.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloInfPag = u"Mdfe InfPag"_s;
const QString kTabelaInfPag = u"mdfe_infPag"_s;
// Compared as text with indpag, so this wording decides both whether the Parcelas tab shows and
// whether the instalments are deleted on save.
const QString kAVista = u"À Vista"_s;

void RotulosInfPag(DataSet &q)
{
    for (const QString &oculto : {u"codmdfe_infpag"_s, u"codmdfe"_s})
        q.FieldOptions(oculto).visible = false;
    q.FieldOptions(u"codcontratante"_s).displayLabel = u"Cód. Contratante"_s;
    q.FieldOptions(u"codinstituicaopagamento"_s).displayLabel = u"Cód. Inst. Pagto"_s;
    q.FieldOptions(u"indpag"_s).displayLabel = u"Ind. Pag"_s;
    q.FieldOptions(u"codbanco"_s).displayLabel = u"Código Banco"_s;
    q.FieldOptions(u"codagencia"_s).displayLabel = u"Agência"_s;
    q.FieldOptions(u"chavepix"_s).displayLabel = u"Chave Pix"_s;
    q.FieldOptions(u"vadiant"_s).displayLabel = u"Valor Adiantamento"_s;
    q.FieldOptions(u"indantecipaadiant"_s).displayLabel = u"Ind. Antecipa Adiant"_s;
    q.FieldOptions(u"tpantecip"_s).displayLabel = u"Tipo Antecipação"_s;
}

class TDMmdfe_infPag final : public TDMFilho
{
public:
    explicit TDMmdfe_infPag(Connection *conexao) : TDMFilho(conexao)
    {
        Tab.SetSQL(u"select inf.codmdfe_infpag, inf.codmdfe, inf.codcontratante, inf.codinstituicaopagamento, "
                   "inf.indpag, inf.cnpjipef, inf.codbanco, inf.codagencia, inf.chavepix, inf.valortotal, "
                   "inf.vadiant, inf.indantecipaadiant, inf.tpantecip from mdfe_infpag inf "
                   "where inf.codmdfe_infpag = :codmdfe_infpag and inf.codmdfe = :codmdfe"_s);
        Tab.SetUpdatingTable(u"mdfe_infpag"_s);
        Tab.SetKeyFields(u"codmdfe_infpag"_s);
        RotulosInfPag(Tab);
        // Left joins keep a group in the list while it has no contractor or institution, as one
        // just stored by Novo may; those columns then come back null.
        QLista.SetSQL(u"select i.nome as nomeinstituicao, c.razaosocialnome, c.cnpjcpf, inf.indpag, inf.valortotal, "
                      "inf.vadiant, inf.cnpjipef, inf.codbanco, inf.codagencia, inf.chavepix, inf.codmdfe_infpag, "
                      "inf.codcontratante, inf.codinstituicaopagamento from mdfe_infpag inf "
                      "left join contratante c on c.codcontratante = inf.codcontratante "
                      "left join instituicao_pagamento i on i.codinstituicaopagamento = inf.codinstituicaopagamento "
                      "where inf.codmdfe = :codmdfe order by inf.codmdfe_infpag"_s);
        QLista.SetUpdatingTable(u"mdfe_infpag"_s);
        QLista.SetKeyFields(u"codmdfe_infpag"_s);
        const std::pair<QString, QString> rotulos[] = {
            {u"nomeinstituicao"_s, u"Instituição de Pagamento"_s},
            {u"razaosocialnome"_s, u"Contratante"_s},
            {u"cnpjcpf"_s, u"CNPJ / CPF Contratante"_s},
            {u"indpag"_s, u"Ind. Pag"_s},
            {u"valortotal"_s, u"Valor Total"_s},
            {u"vadiant"_s, u"V. Adiant."_s},
            {u"cnpjipef"_s, u"CNPJ da Instituição de Pagamento"_s},
            {u"codbanco"_s, u"Código Banco"_s},
            {u"codagencia"_s, u"Agência"_s},
            {u"chavepix"_s, u"Chave Pix"_s},
        };
        for (const auto &[campo, rotulo] : rotulos)
            QLista.FieldOptions(campo).displayLabel = rotulo;
        for (const QString &dinheiro : {u"valortotal"_s, u"vadiant"_s})
            QLista.FieldOptions(dinheiro).currency = true;
        for (const QString &juntado : {u"nomeinstituicao"_s, u"razaosocialnome"_s, u"cnpjcpf"_s})
            QLista.FieldOptions(juntado).readOnly = true;
        for (const QString &oculto : {u"codmdfe_infpag"_s, u"codcontratante"_s, u"codinstituicaopagamento"_s})
            QLista.FieldOptions(oculto).visible = false;
    }
};

// Stores the new group at once, then opens its register over it.
class TModuloInfPag final : public TModuloFilho
{
public:
    using TModuloFilho::TModuloFilho;

    // Runs append, store, reopen and edit in that order. The register therefore works on a row
    // that already exists in the table, and giving up needs the delete in
    // RemoveRegistroSeNaoConfirmou, not a mere cancel of the edit.
    void Novo(DataSource *ListaChamada, int CodigoPai) override
    {
        ChamaRotinaModulo(Modulo(), Tabela(), u"Novo"_s, [&] {
            AbreTab(0, CodigoPai);
            DataSet &tab = DM().Tab;
            tab.Append();
            // The key must be known before the store: the second AbreTab and CodigoCriado below
            // depend on it.
            const int chave = tab.FieldByName(CampoCodigo()).AsInteger();
            tab.FieldByName(CampoPai()).SetAsInteger(CodigoPai);
            cFuncoesModuloMDFe::ManifestoMostrado(CodigoPai);
            // When the store is refused, the appended row is still pending in Tab; it is dropped
            // and the register is not opened.
            if (!GravaNoManifesto(CodigoPai, u"gravar"_s, [&] { tab.ApplyUpdates(); })) {
                tab.CancelUpdates();
                return;
            }
            AbreTab(chave, CodigoPai);
            // The reopened query matches key and manifest, so an empty result means the row cannot
            // be found in the table; stopping here keeps the register from opening on nothing.
            if (tab.IsEmpty())
                throw Exception(u"O pagamento novo não foi gravado."_s);
            tab.Edit();
            // The cast holds because CriaCadastro in Modulo() below makes a TFCadastromdfe_infPag;
            // a different class there would break it. Both marks are set before the register is
            // called, so closing it at once still removes the group.
            auto &tela = static_cast<TFCadastromdfe_infPag &>(CriaCadastro());
            tela.RegistroNovo = true;
            tela.CodigoCriado = chave;
            ChamaCadastro(ListaChamada, CodigoPai);
        });
    }
};

class TFListamdfe_infPag final : public TFListaFilho
{
public:
    explicit TFListamdfe_infPag(TModuloFilho &Modulo) : TFListaFilho(Modulo) { setObjectName(u"FListamdfe_infPag"_s); }
};

// Combo item index for a stored code: 0..max to its item after the empty one, else the empty item.
int ItemDoCodigo(const TField &campo, int maior)
{
    // Item 0 is the empty one, so code n sits at n + 1. With maior 2, "2" gives item 3, while "3",
    // "-1" and "x" give 0, as does null.
    if (campo.IsNull())
        return 0;
    bool ok = false;
    const int codigo = campo.AsString().trimmed().toInt(&ok);
    return ok && codigo >= 0 && codigo <= maior ? codigo + 1 : 0;
}
} // namespace

TFCadastromdfe_infPag::TFCadastromdfe_infPag(TModuloFilho &Modulo) : TFCadastroFilho(Modulo, u"Mdfe InfPag"_s)
{
    setObjectName(u"FCadastromdfe_infPag"_s);
    resize(760, 520);
    DataSource *ds = DSTabela();
    auto *geral = new QVBoxLayout(PainelSuperior());
    auto *form = new QFormLayout;
    geral->addLayout(form);
    btnPesquisaContratante = new QPushButton(u"..."_s, PainelSuperior());
    btnPesquisaContratante->setObjectName(u"btnPesquisaContratante"_s);
    btnPesquisaContratante->setAutoDefault(false);
    dblContratante = CriaLookupCadastro(*form, btnPesquisaContratante, ds, u"dblContratante"_s, u"Contratante"_s,
                                        u"codcontratante"_s);
    dbcIndPag = CriaListaCadastro(*form, ds, u"dbcIndPag"_s, u"Ind. Pag"_s, u"indpag"_s, {kAVista, u"À Prazo"_s});
    CriaEditCadastro(*form, ds, u"edtValorTotal"_s, u"Valor Total"_s, u"valortotal"_s);
    CriaEditCadastro(*form, ds, u"edtVAdiant"_s, u"Adiantamento (R$)"_s, u"vadiant"_s);

    PageControl1 = new QTabWidget(PainelSuperior());
    PageControl1->setObjectName(u"PageControl1"_s);
    geral->addWidget(PageControl1, 1);
    TabComponentes = new QWidget;
    TabComponentes->setObjectName(u"TabComponentes"_s);
    PageControl1->addTab(TabComponentes, u"Componentes"_s);

    TabPrazo = new QWidget;
    TabPrazo->setObjectName(u"TabPrazo"_s);
    auto *prazo = new QVBoxLayout(TabPrazo);
    auto *formPrazo = new QFormLayout;
    prazo->addLayout(formPrazo);
    cbTpAntecip = new QComboBox(TabPrazo);
    cbTpAntecip->setObjectName(u"cbTpAntecip"_s);
    // Item order is part of the storage rule: the index less 1 is the code written, so a new item
    // goes at the end, and the limit passed to ItemDoCodigo has to grow with it.
    cbTpAntecip->addItems({QString(), u"0 - Não permite antecipar"_s, u"1 - Permite antecipar as parcelas"_s,
                           u"2 - Permite antecipar (mediante confirmação)"_s});
    formPrazo->addRow(u"Permite antecipar parcelas:"_s, cbTpAntecip);
    cbIndAntecipaAdiant = new QComboBox(TabPrazo);
    cbIndAntecipaAdiant->setObjectName(u"cbIndAntecipaAdiant"_s);
    cbIndAntecipaAdiant->addItems({QString(), u"0 - Não"_s, u"1 - Sim"_s});
    formPrazo->addRow(u"Antecipar adiantamento:"_s, cbIndAntecipaAdiant);
    auto *painelParcelas = new QWidget(TabPrazo);
    // FormShow looks this panel up by object name and dereferences the result, so both names must
    // match.
    painelParcelas->setObjectName(u"PainelParcelas"_s);
    prazo->addWidget(painelParcelas, 1);
    PageControl1->addTab(TabPrazo, u"Parcelas"_s);

    TabBanco = new QWidget;
    TabBanco->setObjectName(u"TabBanco"_s);
    auto *formBanco = new QFormLayout(TabBanco);
    btnPesquisaInstituicao = new QPushButton(u"..."_s, TabBanco);
    btnPesquisaInstituicao->setObjectName(u"btnPesquisaInstituicao"_s);
    btnPesquisaInstituicao->setAutoDefault(false);
    dblInstituicaoPagamento =
        CriaLookupCadastro(*formBanco, btnPesquisaInstituicao, ds, u"dblInstituicaoPagamento"_s,
                           u"Selecionar Instituição (cadastrada):"_s, u"codinstituicaopagamento"_s);
    const std::pair<QString, QString> copiados[] = {{u"cnpjipef"_s, u"CNPJ Inst. Pagamento"_s},
                                                    {u"codbanco"_s, u"Código Banco"_s},
                                                    {u"codagencia"_s, u"Agência"_s},
                                                    {u"chavepix"_s, u"Chave Pix"_s}};
    // Read-only because dblInstituicaoPagamentoExit fills these four from the chosen institution.
    // The field name also forms the object name, as in edtcodbanco.
    for (const auto &[campo, titulo] : copiados)
        CriaEditCadastro(*formBanco, ds, u"edt"_s + campo, titulo, campo)->setReadOnly(true);
    PageControl1->addTab(TabBanco, u"Instituição de Pagamento"_s);

    dblInstituicaoPagamento->installEventFilter(this);
    // The returned closure keeps copies of the name and the body, as it runs long after this
    // constructor and its temporaries are gone.
    const auto liga = [](const QString &nome, const std::function<void()> &corpo) {
        return [nome, corpo] { ExecutaHandler(kModuloInfPag, nome, corpo); };
    };
    connect(ds, &DataSource::DataChange, this, liga(u"DSTabelaDataChange"_s, [this] { DSTabelaDataChange(); }));
    connect(dbcIndPag, &QComboBox::currentTextChanged, this, liga(u"dbcIndPagChange"_s, [this] { dbcIndPagChange(); }));
    connect(cbTpAntecip, &QComboBox::currentIndexChanged, this,
            liga(u"cbTpAntecipChange"_s, [this] { cbTpAntecipChange(); }));
    connect(cbIndAntecipaAdiant, &QComboBox::currentIndexChanged, this,
            liga(u"cbIndAntecipaAdiantChange"_s, [this] { cbIndAntecipaAdiantChange(); }));
    connect(btnPesquisaInstituicao, &QPushButton::clicked, this,
            liga(u"btnPesquisaInstituicaoClick"_s, [this] { btnPesquisaInstituicaoClick(); }));
    connect(btnPesquisaContratante, &QPushButton::clicked, this,
            liga(u"btnPesquisaContratanteClick"_s, [this] { btnPesquisaContratanteClick(); }));
}

TFCadastromdfe_infPag::~TFCadastromdfe_infPag()
{
    // Cut before the rest is torn down, so that a late focus or data event does not reach the
    // handlers of a form already half destroyed.
    dblInstituicaoPagamento->removeEventFilter(this);
    disconnect(DSTabela(), nullptr, this, nullptr);
}

bool TFCadastromdfe_infPag::eventFilter(QObject *objeto, QEvent *evento)
{
    // Losing the focus stands in for an exit event. The event is still passed to the base class,
    // which decides whether the lookup receives it.
    if (objeto == dblInstituicaoPagamento && evento->type() == QEvent::FocusOut)
        ExecutaHandler(kModuloInfPag, u"dblInstituicaoPagamentoExit"_s, [this] { dblInstituicaoPagamentoExit(); });
    return TFCadastroFilho::eventFilter(objeto, evento);
}

void TFCadastromdfe_infPag::FormShow()
{
    TFCadastroFilho::FormShow();
    PageControl1->setCurrentWidget(TabComponentes);
    cFuncoesModuloContratante::Modulo().Lista(*dblContratante);
    cFuncoesModuloInstituicaoPagamento_MDFE::Modulo().Lista(*dblInstituicaoPagamento);
    DataSet &tab = *DSTabela()->GetDataSet();
    // Applied by hand on opening, since currentTextChanged stays silent when the combo's text does
    // not change. A closed set gives an empty text, which hides the tab.
    RegraAbaPrazo(tab.Active() ? tab.FieldByName(u"indpag"_s).AsString() : QString());
    const int codigo = tab.Active() ? tab.FieldByName(u"codmdfe_infpag"_s).AsInteger() : 0;
    cFuncoesModulomdfe_comp::Modulo().ChamaLista(*TabComponentes, codigo, DSTabela());
    cFuncoesModulomdfe_infPrazo::Modulo().ChamaLista(*TabPrazo->findChild<QWidget *>(u"PainelParcelas"_s), codigo,
                                                     DSTabela());
    // Fills the two unbound combos for the row already loaded, without relying on a DataChange
    // after this point.
    DSTabelaDataChange();
}

void TFCadastromdfe_infPag::RegraAbaPrazo(const QString &IndPag)
{
    // Of the two kinds offered, "À Prazo" shows the tab; "À Vista" and an empty field hide it.
    // Hiding deletes nothing: the instalments go when a cash group is saved.
    PageControl1->setTabVisible(PageControl1->indexOf(TabPrazo), !IndPag.isEmpty() && IndPag != kAVista);
}

void TFCadastromdfe_infPag::dbcIndPagChange()
{
    RegraAbaPrazo(dbcIndPag->currentText());
}

void TFCadastromdfe_infPag::DSTabelaDataChange()
{
    DataSet *tab = DSTabela()->GetDataSet();
    if (!tab || !tab->Active())
        return;
    const int codigo = tab->FieldByName(u"codmdfe_infpag"_s).AsInteger();
    // Lista() can be null while a child list does not exist. An existing one takes the current
    // code, so it works under the group on screen.
    for (TModuloFilho *m : {&cFuncoesModulomdfe_comp::Modulo(), &cFuncoesModulomdfe_infPrazo::Modulo()})
        if (TFListaFilho *lista = m->Lista())
            lista->CodigoPai = codigo;
    // Without the blockers setCurrentIndex would fire the change handlers, which put the set into
    // edit and write the value back, so merely viewing a row would start a change to it.
    const QSignalBlocker bloqueiaTp(cbTpAntecip);
    const QSignalBlocker bloqueiaInd(cbIndAntecipaAdiant);
    cbTpAntecip->setCurrentIndex(ItemDoCodigo(tab->FieldByName(u"tpantecip"_s), 2));
    cbIndAntecipaAdiant->setCurrentIndex(ItemDoCodigo(tab->FieldByName(u"indantecipaadiant"_s), 1));
}

namespace {
// The reverse of ItemDoCodigo: item 3 is stored as 2 and item 1 as 0, while item 0, or -1 for no
// selection, clears the field. An unanswered question thus stays apart from code 0.
void GravaItemCombo(DataSource &fonte, const QString &campo, int indice)
{
    DataSet *tab = fonte.GetDataSet();
    if (!tab || !tab->Active())
        return;
    if (tab->State() != TDataSetState::Edit && tab->State() != TDataSetState::Insert)
        tab->Edit();
    if (indice <= 0)
        tab->FieldByName(campo).Clear();
    else
        tab->FieldByName(campo).SetAsInteger(indice - 1);
}
} // namespace

void TFCadastromdfe_infPag::cbTpAntecipChange()
{
    GravaItemCombo(*DSTabela(), u"tpantecip"_s, cbTpAntecip->currentIndex());
}

void TFCadastromdfe_infPag::cbIndAntecipaAdiantChange()
{
    GravaItemCombo(*DSTabela(), u"indantecipaadiant"_s, cbIndAntecipaAdiant->currentIndex());
}

void TFCadastromdfe_infPag::dblInstituicaoPagamentoExit()
{
    DataSet *tab = DSTabela()->GetDataSet();
    DataSet *lookup =
        dblInstituicaoPagamento->ListSource() ? dblInstituicaoPagamento->ListSource()->GetDataSet() : nullptr;
    if (!tab || !tab->Active() || !lookup || !lookup->Active())
        return;
    const int codigo = tab->FieldByName(u"codinstituicaopagamento"_s).AsInteger();
    // Locate moves the lookup's list to the institution, and the loop below reads from that row
    // into the group's own columns; without a match nothing is copied.
    if (codigo <= 0 || !lookup->Locate(u"codinstituicaopagamento"_s, codigo))
        return;
    if (tab->State() == TDataSetState::Browse)
        tab->Edit();
    for (const QString &campo : {u"cnpjipef"_s, u"codbanco"_s, u"codagencia"_s, u"chavepix"_s})
        tab->FieldByName(campo).SetValue(lookup->FieldByName(campo).Value());
}

void TFCadastromdfe_infPag::btnPesquisaInstituicaoClick()
{
    TModuloRegistro &instituicoes = cFuncoesModuloInstituicaoPagamento_MDFE::Modulo();
    instituicoes.Pesquisa(*dblInstituicaoPagamento);
    instituicoes.Lista(*dblInstituicaoPagamento);
}

void TFCadastromdfe_infPag::btnPesquisaContratanteClick()
{
    cFuncoesModuloContratante::Modulo().Pesquisa(*dblContratante);
}

// The save and the removal of a cash group's instalments take effect together or not at all.
// Closing the form, reloading the instalments list and the success message wait until the commit
// has gone through.
void TFCadastromdfe_infPag::BtnConfirmarClick()
{
    TFCadastroBasicoPadrao::BtnConfirmarClick();
    DataSet &tab = *DSTabela()->GetDataSet();
    // The code and the cash test below are read before the save, because the callback and the
    // steps after the commit still need them.
    const int codigo = tab.FieldByName(u"codmdfe_infpag"_s).AsInteger();
    const bool aVista = tab.FieldByName(u"indpag"_s).AsString() == kAVista;
    TModuloFilho &parcelas = cFuncoesModulomdfe_infPrazo::Modulo();
    // A cash group's instalments go in the transaction of its save.
    Connection *conexao = tab.GetConnection();
    bool gravou = false;
    conexao->StartTransaction();
    try {
        // The deletion runs as a callback of Gravar, inside the open transaction. A failure,
        // whether thrown or returned as false, ends in Rollback and undoes the group's save too.
        gravou = ModuloFilho().Gravar(*this, false, [&] {
            if (aVista)
                parcelas.ApagaTodos(codigo);
        });
        if (gravou)
            conexao->Commit();
        else
            conexao->Rollback();
    } catch (...) {
        try {
            conexao->Rollback();
        } catch (...) {
            // the first failure is the one to report
        }
        // Once the inner try has ended, current_exception is again the failure from the save, so
        // the log names that one and not a rollback error.
        GravaLogErro(kModuloInfPag, kTabelaInfPag, u"Gravar"_s, MensagemExcecao(std::current_exception()), true, false);
        gravou = false;
    }
    if (!gravou) {
        // The list may show what the undone transaction wrote.
        if (ListaChamada && ListaChamada->GetDataSet() && ListaChamada->GetDataSet()->Active())
            ListaChamada->GetDataSet()->Refresh();
        return;
    }
    // Set before Fecha: while it is false, the clean-up in FormClose deletes a group made by Novo,
    // even one just saved.
    FConfirmou = true;
    if (aVista) {
        parcelas.AposExcluirTodos(codigo);
        if (TFListaFilho *lista = parcelas.Lista())
            lista->IniciaLista();
    }
    Fecha(QDialog::Accepted);
    ExibeAlerta(u"Operação realizada com sucesso!"_s, TTipoAlerta::TAPressioneESC);
}

void TFCadastromdfe_infPag::FormClose()
{
    // The child lists are let go before their parent group may be deleted. The clean-up comes
    // before the base FormClose because it still uses the data source, CodigoPai and the calling
    // list.
    cFuncoesModulomdfe_infPrazo::Modulo().LiberaLista();
    cFuncoesModulomdfe_comp::Modulo().LiberaLista();
    RemoveRegistroSeNaoConfirmou();
    TFCadastroFilho::FormClose();
}

void TFCadastromdfe_infPag::RemoveRegistroSeNaoConfirmou()
{
    // A group made by Novo as code 57 and closed without a successful save is deleted; one opened
    // for editing has RegistroNovo false and stays.
    if (FConfirmou || !RegistroNovo || CodigoCriado <= 0)
        return;
    try {
        DataSet *tab = DSTabela()->GetDataSet();
        Query apaga(tab ? tab->GetConnection() : nullptr);
        apaga.SetSQL(u"DELETE FROM mdfe_infpag WHERE codmdfe_infpag = :c"_s);
        apaga.ParamByName(u"c"_s).SetAsInteger(CodigoCriado);
        ModuloFilho().GravaNoManifesto(CodigoPai, u"excluir"_s, [&] { apaga.ExecSQL(); });
        if (ListaChamada && ListaChamada->GetDataSet() && ListaChamada->GetDataSet()->Active())
            ListaChamada->GetDataSet()->Refresh();
    } catch (...) {
        // A failed delete is logged and not rethrown, so the form can still finish closing.
        GravaLogErro(kModuloInfPag, kTabelaInfPag, u"RemoveRegistroSeNaoConfirmou"_s,
                     MensagemExcecao(std::current_exception()), true, false);
    }
}

namespace cFuncoesModulomdfe_infPag {
TModuloFilho &Modulo()
{
    // The derived class is needed here: with a plain TModuloFilho the Novo above, which stores
    // first, would not be used.
    static TModuloInfPag modulo([] {
        TDescritorFilho d;
        d.Modulo = kModuloInfPag;
        d.Tabela = kTabelaInfPag;
        d.CampoCodigo = u"codmdfe_infpag"_s;
        d.CampoPai = u"codmdfe"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMmdfe_infPag>(c); };
        d.CriaCadastro = [](TModuloFilho &m) { return std::make_unique<TFCadastromdfe_infPag>(m); };
        d.CriaLista = [](TModuloFilho &m) { return std::make_unique<TFListamdfe_infPag>(m); };
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModulomdfe_infPag
