/*
 * Keeps the insurance rows of one manifest and embeds in the form the endorsements of the row
 * being edited. Choosing a policy copies its data into the row, and its responsible party decides
 * whether a contractor can and must be given. A new row may be stored before Confirmar, by
 * GravaAntesDasAverbacoes, so that an endorsement has a parent. FormShow therefore notes how the
 * row was opened and its key, and BtnCancelarClick uses both to delete a row stored that way.
 * Modulo's descriptor makes a deletion take the endorsements along.
 */
#include "cFuncoesModuloSeguro_MDFE.h"

#include "cFuncoesModuloAverbacao_MDFE.h"
#include "Exception.h"

#include "Controller.ApoliceSeguro.h"
#include "DBLookupComboBoxC.h"
#include "UFuncoesFormulariosPadrao.h"
#include "cFuncoesModuloApoliceSeguro.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloContratante.h"
#include "uControlesCadastro.h"

#include "uModulos.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloSeguro = u"Seguro MDF-e"_s;
const QString kTabelaSeguro = u"seguromdfe"_s;

// Blanks around the text and its case do not count. An empty responsible party is not the issuer,
// so it leaves the contractor required.
bool EhEmitente(const QString &responsavel)
{
    return responsavel.trimmed().compare(u"Emitente"_s, Qt::CaseInsensitive) == 0;
}

// Makes the row writable without disturbing an insertion: a row in Insert stays there, and
// BtnCancelarClick relies on that state to tell an unsaved row from a stored one.
void EditaSeguro(DataSet &tab)
{
    if (tab.State() != TDataSetState::Edit && tab.State() != TDataSetState::Insert)
        tab.Edit();
}

const QString kColunasSeguro = u"select SM.codseguromdfe, SM.codmdfe, SM.codcontratante, SM.codseguradora, "
                               "SM.responsavel, SM.numeroapolice, SM.codapolice from seguromdfe SM"_s;

// Tab holds only the row's own columns, while QLista joins the insurer to show its name.
class TDMSeguro_MDFE final : public TDMFilho
{
public:
    explicit TDMSeguro_MDFE(Connection *conexao) : TDMFilho(conexao)
    {
        Tab.SetSQL(kColunasSeguro + u" where SM.codseguromdfe = :codseguromdfe and SM.codmdfe = :codmdfe"_s);
        // Left join: a row without insurer is listed too, so it can be deleted.
        QLista.SetSQL(u"select SM.codseguromdfe, SM.codmdfe, SM.codcontratante, SM.codseguradora, SM.codapolice, "
                      "SM.responsavel, SM.numeroapolice, s.razaosocialnome from seguromdfe SM "
                      "left join seguradora s on s.codseguradora = SM.codseguradora "
                      "where SM.codmdfe = :codmdfe order by SM.codseguromdfe"_s);
        for (DataSet *q : {&Tab, &QLista}) {
            // The table is named explicitly because QLista reads from two, and only seguromdfe may
            // be written.
            q->SetUpdatingTable(u"seguromdfe"_s);
            q->SetKeyFields(u"codseguromdfe"_s);
            q->FieldOptions(u"codseguromdfe"_s).displayLabel = u"Código"_s;
            q->FieldOptions(u"codmdfe"_s).displayLabel = u"Cód. MDF-e"_s;
            q->FieldOptions(u"codcontratante"_s).displayLabel = u"Cód. Contratante"_s;
            q->FieldOptions(u"codseguradora"_s).displayLabel = u"Cód. Seguradora"_s;
            q->FieldOptions(u"responsavel"_s).displayLabel = u"Responsável Pelo Seguro"_s;
            q->FieldOptions(u"numeroapolice"_s).displayLabel = u"Nº da Apólice"_s;
            q->FieldOptions(u"codapolice"_s).displayLabel = u"Cód. Apólice"_s;
        }
        for (const QString &oculto :
             {u"codseguromdfe"_s, u"codmdfe"_s, u"codcontratante"_s, u"codseguradora"_s, u"codapolice"_s})
            QLista.FieldOptions(oculto).visible = false;
        QLista.FieldOptions(u"razaosocialnome"_s).displayLabel = u"Seguradora"_s;
        // The name belongs to the joined seguradora table, not to the row.
        QLista.FieldOptions(u"razaosocialnome"_s).readOnly = true;
    }
};

class TFListaSeguro_MDFE final : public TFListaFilho
{
public:
    explicit TFListaSeguro_MDFE(TModuloFilho &Modulo) : TFListaFilho(Modulo)
    {
        setObjectName(u"FListaSeguro_MDFE"_s);
        setWindowTitle(u"Seguro MDF-e"_s);
    }
};
} // namespace

TFCadastroSeguro_MDFE::TFCadastroSeguro_MDFE(TModuloFilho &Modulo) : TFCadastroFilho(Modulo, u"Seguro MDF-e"_s)
{
    setObjectName(u"FCadastroSeguro_MDFE"_s);
    resize(640, 420);
    DataSource *ds = DSTabela();
    auto *geral = new QVBoxLayout(PainelSuperior());
    auto *form = new QFormLayout;
    geral->addLayout(form);
    btnPesquisaContratante = new QPushButton(u"..."_s, PainelSuperior());
    btnPesquisaContratante->setObjectName(u"btnPesquisaContratante"_s);
    btnPesquisaContratante->setAutoDefault(false);
    dblcontratante = CriaLookupCadastro(*form, btnPesquisaContratante, ds, u"dblcontratante"_s, u"Contratante"_s,
                                        u"codcontratante"_s);
    // The search and clear buttons share one widget because the lookup helper takes a single
    // widget to place beside the combo.
    auto *botoesApolice = new QWidget(PainelSuperior());
    auto *linha = new QHBoxLayout(botoesApolice);
    linha->setContentsMargins(0, 0, 0, 0);
    btnPesquisaApolice = new QPushButton(u"..."_s, botoesApolice);
    btnPesquisaApolice->setObjectName(u"btnPesquisaApolice"_s);
    btnPesquisaApolice->setAutoDefault(false);
    btnLimparApolice = new QPushButton(u"Limpar"_s, botoesApolice);
    btnLimparApolice->setObjectName(u"btnLimparApolice"_s);
    btnLimparApolice->setAutoDefault(false);
    linha->addWidget(btnPesquisaApolice);
    linha->addWidget(btnLimparApolice);
    dblApolice = CriaLookupCadastro(*form, botoesApolice, ds, u"dblApolice"_s, u"Apólice de Seguro"_s, u"codapolice"_s,
                                    {true, false, false});
    auto *grupo = new QGroupBox(u"Averbação"_s, PainelSuperior());
    auto *layoutGrupo = new QVBoxLayout(grupo);
    // Left empty here; FormShow puts the endorsement list into it once the row's key is known.
    pnAverbacao = new QWidget(grupo);
    pnAverbacao->setObjectName(u"pnAverbacao"_s);
    layoutGrupo->addWidget(pnAverbacao);
    geral->addWidget(grupo, 1);

    // Returns a slot that holds its own copies of the name and the body, since the arguments are
    // gone by the time a signal fires.
    const auto liga = [](const QString &nome, const std::function<void()> &corpo) {
        return [nome, corpo] { ExecutaHandler(kModuloSeguro, nome, corpo); };
    };
    // activated reports only a choice made by the user, so SetKeyValue calls in this class do not
    // apply the policy by themselves.
    connect(dblApolice, &QComboBox::activated, this, liga(u"DblApoliceCloseUp"_s, [this] { DblApoliceCloseUp(); }));
    connect(btnPesquisaApolice, &QPushButton::clicked, this,
            liga(u"BtnPesquisaApoliceClick"_s, [this] { BtnPesquisaApoliceClick(); }));
    connect(btnLimparApolice, &QPushButton::clicked, this,
            liga(u"BtnLimparApoliceClick"_s, [this] { BtnLimparApoliceClick(); }));
    connect(btnPesquisaContratante, &QPushButton::clicked, this,
            liga(u"btnPesquisaContratanteClick"_s, [this] { btnPesquisaContratanteClick(); }));
}

// Keeps three things in step: the combo, its required mark and its search button. Closing the
// contractor also empties it, so no earlier choice lingers in a disabled control.
void TFCadastroSeguro_MDFE::HabilitaContratante(bool Habilita)
{
    if (!Habilita)
        dblcontratante->Limpar();
    dblcontratante->setEnabled(Habilita);
    dblcontratante->Set_01Obrigatorio(Habilita);
    btnPesquisaContratante->setEnabled(Habilita);
}

void TFCadastroSeguro_MDFE::FormShow()
{
    TFCadastroFilho::FormShow();
    // Both lookups are filled before a key is set, so that the policy's key has a list to be found
    // in.
    cFuncoesModuloContratante::Modulo().Lista(*dblcontratante);
    cFuncoesModuloApoliceSeguro::Modulo().Lista(*dblApolice);
    // Set by hand rather than through HabilitaContratante(false), which would also empty a
    // contractor already stored in the row.
    dblcontratante->setEnabled(false);
    dblcontratante->Set_01Obrigatorio(false);
    btnPesquisaContratante->setEnabled(false);
    DataSet &tab = *DSTabela()->GetDataSet();
    // The state is kept from the opening because an early store later moves the row from Insert to
    // Edit.
    m_inserindo = tab.State() == TDataSetState::Insert;
    m_chave = tab.FieldByName(u"codseguromdfe"_s).AsLargeInt();
    const int apolice = tab.FieldByName(u"codapolice"_s).AsInteger();
    // Applying the policy again refreshes the copied data from the register and opens the
    // contractor if needed. It also puts an existing row in edit as soon as the form is shown.
    if (apolice != 0) {
        dblApolice->SetKeyValue(apolice);
        AplicaApolice(apolice);
    }
    cFuncoesModuloAverbacao_MDFE::Modulo().ChamaLista(*pnAverbacao, int(m_chave), DSTabela());
}

void TFCadastroSeguro_MDFE::FormClose()
{
    // The endorsement list sits in this form's panel and was given its data source, so it is
    // released before the base closes the form.
    cFuncoesModuloAverbacao_MDFE::Modulo().LiberaLista();
    TFCadastroFilho::FormClose();
}

void TFCadastroSeguro_MDFE::AplicaApolice(int Codigo)
{
    const std::unique_ptr<TApoliceSeguro> apolice = ControllerApoliceSeguro::Obter(Codigo);
    // A policy that cannot be found leaves the row and the contractor as they were.
    if (!apolice)
        return;
    DataSet &tab = *DSTabela()->GetDataSet();
    EditaSeguro(tab);
    tab.FieldByName(u"responsavel"_s).SetAsString(apolice->Responsavel);
    tab.FieldByName(u"numeroapolice"_s).SetAsString(apolice->Numero_apolice);
    // A policy may have no insurer; the field is then cleared, or the insurer of the policy chosen
    // before would remain.
    if (apolice->Codseguradora.HasValue())
        tab.FieldByName(u"codseguradora"_s).SetAsInteger(apolice->Codseguradora.Value());
    else
        tab.FieldByName(u"codseguradora"_s).Clear();
    tab.FieldByName(u"codapolice"_s).SetAsInteger(Codigo);
    HabilitaContratante(!EhEmitente(apolice->Responsavel));
}

void TFCadastroSeguro_MDFE::DblApoliceCloseUp()
{
    const QVariant chave = dblApolice->KeyValue();
    // With no policy selected nothing is changed; emptying the row is left to
    // BtnLimparApoliceClick.
    if (chave.isNull() || !chave.isValid())
        return;
    bool ok = false;
    const int codigo = chave.toInt(&ok);
    if (ok && codigo > 0)
        AplicaApolice(codigo);
}

void TFCadastroSeguro_MDFE::BtnPesquisaApoliceClick()
{
    cFuncoesModuloApoliceSeguro::Modulo().Pesquisa(*dblApolice);
    // The search sets the combo from code, which does not raise activated, so the handler is
    // called here. If the key is unchanged, the same policy is simply applied again.
    DblApoliceCloseUp();
}

void TFCadastroSeguro_MDFE::BtnLimparApoliceClick()
{
    DataSet &tab = *DSTabela()->GetDataSet();
    EditaSeguro(tab);
    // These are the four fields that AplicaApolice fills; a field added there must be added here
    // too.
    for (const QString &campo : {u"codapolice"_s, u"responsavel"_s, u"numeroapolice"_s, u"codseguradora"_s})
        tab.FieldByName(campo).Clear();
    dblApolice->SetKeyValue(QVariant());
    HabilitaContratante(false);
}

void TFCadastroSeguro_MDFE::btnPesquisaContratanteClick()
{
    cFuncoesModuloContratante::Modulo().Pesquisa(*dblcontratante);
}

void TFCadastroSeguro_MDFE::BtnConfirmarClick()
{
    TFCadastroBasicoPadrao::BtnConfirmarClick();
    DataSet &tab = *DSTabela()->GetDataSet();
    // Returning here leaves m_confirmou false, so cancelling afterwards still removes a row that
    // was stored early.
    if (tab.FieldByName(u"codapolice"_s).AsInteger() == 0) {
        ExibeAlerta(u"Selecione uma apólice cadastrada antes de confirmar. Se a apólice ainda não existe, cadastre em "
                    "Cadastros > Apólice de Seguro."_s,
                    TTipoAlerta::TAPressioneESC);
        return;
    }
    // With the issuer responsible, the contractor is emptied in both the combo and the field, so
    // that neither brings an old value into the saved row.
    if (EhEmitente(tab.FieldByName(u"responsavel"_s).AsString())) {
        EditaSeguro(tab);
        dblcontratante->Limpar();
        tab.FieldByName(u"codcontratante"_s).Clear();
        dblcontratante->Set_01Obrigatorio(false);
    }
    // When saving is refused the flag stays false and the form can still be cancelled as
    // unconfirmed.
    m_confirmou = ModuloFilho().Gravar(*this, true);
}

void TFCadastroSeguro_MDFE::BtnCancelarClick()
{
    TFCadastroBasicoPadrao::BtnCancelarClick();
    DataSet &tab = *DSTabela()->GetDataSet();
    // Stored early by a new endorsement: the row and its endorsements go.
    const bool gravadoAntes = m_inserindo && !m_confirmou && tab.State() != TDataSetState::Insert && m_chave > 0;
    ModuloFilho().Cancelar(*this);
    if (!gravadoAntes)
        return;
    try {
        // Its insertion was audited when it was stored.
        if (tab.State() == TDataSetState::Edit)
            tab.Cancel();
        // Audited while the dataset still holds the row, before the delete below.
        GravaHistoricoRegistro(tab, kModuloSeguro, kTabelaSeguro, int(m_chave), 0, TTipoAlteracao::Exclusao);
        Query apaga(tab.GetConnection());
        apaga.SetSQL(u"delete from seguromdfe where codseguromdfe = :c"_s);
        apaga.ParamByName(u"c"_s).SetAsLargeInt(m_chave);
        ModuloFilho().GravaNoManifesto(CodigoPai, u"excluir"_s, [&] { apaga.ExecSQL(); });
        if (ListaChamada && ListaChamada->GetDataSet() && ListaChamada->GetDataSet()->Active())
            ListaChamada->GetDataSet()->Refresh();
    } catch (...) {
        // The failure is logged and not thrown again, so cancelling the form still completes.
        GravaLogErro(kModuloSeguro, kTabelaSeguro, u"Cancelar"_s, MensagemExcecao(std::current_exception()), true,
                     false);
    }
}

namespace cFuncoesModuloSeguro_MDFE {
// On success Tab is left in Edit, which is how BtnCancelarClick later sees that the row is already
// in the database. On failure the caller gets the exception.
void GravaAntesDasAverbacoes(DataSet &Tab)
{
    Connection *conexao = Tab.GetConnection();
    const int chave = Tab.FieldByName(u"codseguromdfe"_s).AsInteger();
    // Set only after the commit. If GravaNoManifesto returns without having run the callback to
    // its end, the flag is still false and the exception below tells the caller.
    bool gravou = false;
    try {
        Modulo().GravaNoManifesto(Tab.FieldByName(u"codmdfe"_s).AsInteger(), u"gravar"_s, [&] {
            // The audit row and the insurance row share this transaction, so neither is stored
            // without the other.
            conexao->StartTransaction();
            GravaHistoricoRegistro(Tab, kModuloSeguro, kTabelaSeguro, chave, 0, TTipoAlteracao::Insercao);
            Tab.ApplyUpdates();
            conexao->Commit();
            gravou = true;
        });
        if (!gravou)
            throw Exception(u"O seguro não foi gravado."_s);
    } catch (...) {
        ModuloCadastro::DesfazTransacao(conexao);
        // Still pending: the register goes on editing it.
        if (Tab.State() == TDataSetState::Browse)
            Tab.Edit();
        throw;
    }
    Tab.Edit();
}

TModuloFilho &Modulo()
{
    static TModuloFilho modulo([] {
        TDescritorFilho d;
        d.Modulo = kModuloSeguro;
        d.Tabela = kTabelaSeguro;
        d.CampoCodigo = u"codseguromdfe"_s;
        d.CampoPai = u"codmdfe"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMSeguro_MDFE>(c); };
        d.CriaCadastro = [](TModuloFilho &m) { return std::make_unique<TFCadastroSeguro_MDFE>(m); };
        d.CriaLista = [](TModuloFilho &m) { return std::make_unique<TFListaSeguro_MDFE>(m); };
        // The endorsements go in the deletion's transaction.
        d.ApagaDependentes = [](qint64 chave) { cFuncoesModuloAverbacao_MDFE::Modulo().ApagaTodos(int(chave)); };
        d.DependentesApagados = [](qint64 chave) {
            cFuncoesModuloAverbacao_MDFE::Modulo().AposExcluirTodos(int(chave));
        };
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModuloSeguro_MDFE
