/*
 * Runs the standard modal list screen: a grid with its buttons, shortcuts, saved orderings,
 * context menu and status bar. FormShow restores the layout and calls IniciaLista, which fills the
 * query's parameters, loads the rows through the pagination or the dataset itself, applies the
 * last ordering and refreshes the status bar. Clicks and shortcuts reach virtual handlers that a
 * module's list extends. CodigoUltimaOrdenacao ties the parts together: it is loaded and saved
 * with the layout, passed to the ordering functions, and set to 0 when the grid reports a sort of
 * its own.
 */
#include "uListaPadrao.h"

#include "DBGridC.h"
#include "DBLookupComboBoxC.h"
#include "LayoutFluxo.h"
#include "UFuncoesFormulariosPadrao.h"
#include "cFuncoesModuloOrdenacao.h"
#include "uEntradasRelatorio.h"
#include "uPaginacao.h"

#include "Exception.h"
#include "db/DataSource.h"
#include "uDMConexao.h"
#include "uEmailSugestao.h"
#include "uModulos.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloListaPadrao = u"TFListaPadrao"_s;

// Drops the direction words and keeps the field names: "nome DESC, codigo ASC" becomes "nome,
// codigo". The word boundary protects names that merely begin like a direction, so "nome,
// descricao DESC" becomes "nome, descricao".
QString SemDirecao(const QString &ordenacao)
{
    static const QRegularExpression direcao(u"\\s+(?:DESC|ASC)\\b"_s, QRegularExpression::CaseInsensitiveOption);
    return QString(ordenacao).remove(direcao).trimmed();
}
} // namespace

// Slots are numbered from 1: index 1 is m_slots[0] and index Quantidade is the last. Index 0 or
// Quantidade + 1 throws.
TParametroC &TParametrosC::operator[](int indice)
{
    if (indice < 1 || indice > Quantidade)
        throw Exception(u"Parâmetro %1 fora da faixa de 1 a %2."_s.arg(indice).arg(Quantidade));
    return m_slots[std::size_t(indice - 1)];
}

const TParametroC &TParametrosC::operator[](int indice) const
{
    // Borrows the range check of the other overload. The cast is harmless because that overload
    // writes nothing and the result is handed out as const again.
    return const_cast<TParametrosC &>(*this)[indice];
}

void TParametrosC::Aplica(DataSet &Consulta, bool Exige) const
{
    // Works in two passes. The parameters are looked up first and set only afterwards, so with
    // Exige a missing name throws before any value has changed. A slot with an empty Campo or
    // valor is skipped, and its parameter keeps the value it had; without Exige, so is a name the
    // query lacks.
    std::vector<std::pair<Param *, QString>> usados;
    for (const TParametroC &slot : m_slots) {
        if (slot.Campo.isEmpty() || slot.valor.isEmpty())
            continue;
        Param *p = Consulta.FindParam(slot.Campo);
        if (!p) {
            if (Exige)
                throw Exception(u"A consulta não tem o parâmetro \"%1\"."_s.arg(slot.Campo));
            continue;
        }
        usados.emplace_back(p, slot.valor);
    }
    for (auto &[p, valor] : usados)
        p->SetAsString(valor);
}

TStatusBarC::TStatusBarC(const QList<int> &larguras, QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    for (qsizetype i = 0; i < larguras.size(); ++i) {
        auto *painel = new QLabel(this);
        painel->setObjectName(u"Panel%1"_s.arg(i));
        painel->setMinimumWidth(larguras[i]);
        // The last panel is a permanent widget, which QStatusBar keeps at the right edge; the
        // others fill up from the left. Widths {300, 200, 200, 50} give Panel0 to Panel2 on the
        // left and Panel3 on the right, each free to grow past its minimum.
        if (i == larguras.size() - 1) {
            painel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            addPermanentWidget(painel);
        } else {
            addWidget(painel);
        }
        m_paineis.append(painel);
    }
}

// Gives nullptr both when the grid has no data source and when the source has no dataset, so
// callers need a single test.
DataSet *DataSetDoGrid(const TDBGridC &Grid)
{
    return Grid.GetDataSource() ? Grid.GetDataSource()->GetDataSet() : nullptr;
}

// The orderings query takes the main connection, or none while DMConexao is null. In that state
// IniciaLista throws after loading the rows, and dblOrdenacao_OnChange does nothing.
TFListaPadrao::TFListaPadrao(QWidget *parent)
    : TTelaPadrao(parent), m_qListaOrdenacao(DMConexao ? &DMConexao->DBPostgres : nullptr)
{
    setObjectName(u"FListaPadrao"_s);
    setWindowTitle(u"FListaPadrao"_s);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    resize(999, 619);
    // Centres the window by subtracting its own middle from the screen's. On a free area of 1920
    // by 1080 at the origin, (959, 539) less (499, 309) puts the top left corner at (460, 230).
    if (const QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
    auto *layout = new QVBoxLayout(this);

    // The footer is built before the grid, though it is laid out below it, because the grid needs
    // the pointer to the ordering combo.
    m_painelRodape = new QWidget(this);
    m_painelRodape->setObjectName(u"PainelRodape"_s);
    auto *rodape = new QHBoxLayout(m_painelRodape);
    m_gbOrdenacao = new QGroupBox(u" Ordenação Personalizada "_s, m_painelRodape);
    m_gbOrdenacao->setObjectName(u"gbOrdenacao"_s);
    auto *gb = new QHBoxLayout(m_gbOrdenacao);
    m_dblOrdenacao = new TDBLookupComboBoxC(m_gbOrdenacao);
    m_dblOrdenacao->setObjectName(u"dblOrdenacao"_s);
    gb->addWidget(m_dblOrdenacao);
    rodape->addWidget(m_gbOrdenacao, 1);
    m_btnPrimeiro = CriaBotao(m_painelRodape, u"BtnPrimeiro"_s, u"Primeiro"_s, QString());
    m_btnAnterior = CriaBotao(m_painelRodape, u"BtnAnterior"_s, u"Anterior"_s, QString());
    m_btnProximo = CriaBotao(m_painelRodape, u"BtnProximo"_s, u"Próximo"_s, QString());
    m_btnUltimo = CriaBotao(m_painelRodape, u"BtnUltimo"_s, u"Último"_s, QString());

    m_painelLista = new QWidget(this);
    m_painelLista->setObjectName(u"PainelLista"_s);
    auto *lista = new QVBoxLayout(m_painelLista);
    lista->setContentsMargins(0, 0, 0, 0);
    m_dgLista = new TDBGridC(m_painelLista);
    m_dgLista->setObjectName(u"DGLista"_s);
    m_dgLista->_01OrdenaPorTitulo = true;
    m_dgLista->_09DBLookupOrdenacao = m_dblOrdenacao;
    m_dgLista->_04DepoisdeOrdenarLista = [this](const TColumn &) { DGLista_04DepoisdeOrdenarLista(); };
    lista->addWidget(m_dgLista);

    m_painelBotoes = new QWidget(this);
    m_painelBotoes->setObjectName(u"PainelBotoes"_s);
    // A list's buttons wrap onto a second row on a narrow screen.
    new TLayoutFluxo(m_painelBotoes);
    m_btnNovo = CriaBotao(m_painelBotoes, u"BtnNovo"_s, u"Novo"_s, u"F1"_s);
    m_btnAlterar = CriaBotao(m_painelBotoes, u"BtnAlterar"_s, u"Alterar"_s, u"F2"_s);
    m_btnApagar = CriaBotao(m_painelBotoes, u"BtnApagar"_s, u"Excluir"_s, u"F3"_s);
    m_btnPesquisa = CriaBotao(m_painelBotoes, u"BtnPesquisa"_s, u"Pesquisar"_s, u"F4"_s);
    m_btnHistorico = CriaBotao(m_painelBotoes, u"BtnHistorico"_s, u"Histórico"_s, u"F6"_s);
    m_btnRelatorio = CriaBotao(m_painelBotoes, u"BtnRelatorio"_s, u"Relatório"_s, u"F7"_s);
    m_btnSuporte = CriaBotao(m_painelBotoes, u"BtnSuporte"_s, u"Suporte"_s, u"F8"_s);
    m_btnSair = CriaBotao(m_painelBotoes, u"BtnSair"_s, u"Sair"_s, u"F9"_s);
    m_btnContato = CriaBotao(m_painelBotoes, u"BtnContato"_s, u"Contato"_s, u"F8"_s);

    m_statusBar = new TStatusBarC({300, 200, 200, 50}, this);
    m_statusBar->setObjectName(u"StatusBar"_s);

    layout->addWidget(m_painelBotoes);
    layout->addWidget(m_painelLista, 1);
    layout->addWidget(m_painelRodape);
    layout->addWidget(m_statusBar);

    m_popupLayout = new QMenu(this);
    m_popupLayout->setObjectName(u"PopupLayout"_s);
    m_editarLayout = m_popupLayout->addAction(u"Coluna"_s);
    m_editarLayout->setObjectName(u"EditarLayoutdaGrida1"_s);
    m_ordenao1 = m_popupLayout->addAction(u"Ordenação"_s);
    m_ordenao1->setObjectName(u"Ordenao1"_s);
    connect(m_editarLayout, &QAction::triggered, this, [this] {
        ExecutaHandler(kModuloListaPadrao, u"EditarLayoutdaGrida1Click"_s, [this] { EditarLayoutdaGrida1Click(); });
    });
    connect(m_ordenao1, &QAction::triggered, this,
            [this] { ExecutaHandler(kModuloListaPadrao, u"Ordenao1Click"_s, [this] { Ordenao1Click(); }); });
    m_dgLista->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as the grid, Qt gives this position in viewport coordinates, so it is
    // the viewport that maps it to the screen.
    connect(m_dgLista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_popupLayout->popup(m_dgLista->viewport()->mapToGlobal(p)); });

    m_dsListaOrdenacao = new DataSource(this);
    ModuloOrdenacao::LigaListaOrdenacao(m_qListaOrdenacao, *m_dsListaOrdenacao, *m_dblOrdenacao);
    // Set only after the combo has been linked to its source, so changes made while linking do not
    // reach the handler.
    m_dblOrdenacao->_OnChange = [this](QObject *) {
        ExecutaHandler(kModuloListaPadrao, u"dblOrdenacao_OnChange"_s, [this] { dblOrdenacao_OnChange(); });
    };

    connect(m_dgLista, &QAbstractItemView::doubleClicked, this,
            [this] { ExecutaHandler(kModuloListaPadrao, u"DGListaDblClick"_s, [this] { DGListaDblClick(); }); });
    Liga(m_btnNovo, &TFListaPadrao::BtnNovoClick);
    Liga(m_btnAlterar, &TFListaPadrao::BtnAlterarClick);
    Liga(m_btnApagar, &TFListaPadrao::BtnApagarClick);
    Liga(m_btnPesquisa, &TFListaPadrao::BtnPesquisaClick);
    Liga(m_btnHistorico, &TFListaPadrao::BtnHistoricoClick);
    Liga(m_btnRelatorio, &TFListaPadrao::BtnRelatorioClick);
    Liga(m_btnSuporte, &TFListaPadrao::BtnSuporteClick);
    Liga(m_btnSair, &TFListaPadrao::BtnSairClick);
    Liga(m_btnContato, &TFListaPadrao::BtnContatoClick);
    Liga(m_btnPrimeiro, &TFListaPadrao::BtnPrimeiroClick);
    Liga(m_btnAnterior, &TFListaPadrao::BtnAnteriorClick);
    Liga(m_btnProximo, &TFListaPadrao::BtnProximoClick);
    Liga(m_btnUltimo, &TFListaPadrao::BtnUltimoClick);
}

// The widgets and m_dsListaOrdenacao are children of this object, freed by the Qt base class after
// the member m_qListaOrdenacao is gone. The links between them are therefore cut here, while both
// ends still exist.
TFListaPadrao::~TFListaPadrao()
{
    // The combo and the grid let their sources go before the list's dataset does.
    m_dblOrdenacao->_OnChange = nullptr;
    m_dblOrdenacao->SetListSource(nullptr);
    m_dsListaOrdenacao->SetDataSet(nullptr);
    // The hook captured this list, so it must not fire once the list is being torn down.
    m_dgLista->_04DepoisdeOrdenarLista = nullptr;
    // Qt would drop these connections by itself only in the QObject destructor, when the members
    // that MostraRegistros reads are already destroyed.
    if (m_fonteContada)
        disconnect(m_fonteContada, nullptr, this, nullptr);
}

// The panel must already have its layout, since the button is added through painel->layout(). The
// object name matters too: Liga derives the handler's name from it.
QPushButton *TFListaPadrao::CriaBotao(QWidget *painel, const QString &nome, const QString &texto, const QString &dica)
{
    auto *botao = new QPushButton(texto, painel);
    botao->setObjectName(nome);
    botao->setToolTip(dica);
    botao->setAutoDefault(false);
    painel->layout()->addWidget(botao);
    return botao;
}

void TFListaPadrao::Liga(QPushButton *botao, void (TFListaPadrao::*handler)())
{
    // Calling through the member pointer still dispatches virtually, so linking the base method
    // here runs a derived list's override. BtnSair is reported as "BtnSairClick".
    connect(botao, &QPushButton::clicked, this, [this, handler, botao] {
        ExecutaHandler(kModuloListaPadrao, botao->objectName() + u"Click"_s, [&] { (this->*handler)(); });
    });
}

void TFListaPadrao::FormShow()
{
    // Has to come before IniciaLista, which applies the ordering whose code is loaded here.
    CarregaConfiguracaoFormulario(*this, CodigoUltimaOrdenacao);
    HabilitaDicas(*this);
    IniciaLista();
}

void TFListaPadrao::FormClose()
{
    SalvaConfiguracaoFormulario(*this, CodigoUltimaOrdenacao);
}

void TFListaPadrao::IniciaLista()
{
    ExecutaHandler(kModuloListaPadrao, u"IniciaLista"_s, [this] {
        DataSet *ds = DataSetDoGrid(*m_dgLista);
        if (!ds)
            throw Exception(u"A lista não tem consulta."_s);
        // With false, a filled slot that this query has no parameter for is passed over. The
        // values must be in place before the rows are loaded below.
        Parametros.Aplica(*ds, false);
        // Serves the first load and later reloads alike: pagination does its own opening, an open
        // dataset is refreshed and a closed one is opened.
        if (m_dgLista->_Paginacao)
            m_dgLista->_Paginacao->AbrirLista();
        else if (ds->Active())
            ds->Refresh();
        else
            ds->Open();
        if (!DMConexao)
            throw Exception(u"A conexão principal com o banco de dados não foi criada."_s);
        // Comes after the load, so the ordering is applied to a list that already has its rows.
        ModuloOrdenacao::AplicaUltimaOrdenacao(Modulo, m_qListaOrdenacao, *m_dblOrdenacao, *m_dgLista,
                                               CodigoUltimaOrdenacao, DMConexao->QCamposOrdenacao);
    });
    PreencheStatusBar();
}

void TFListaPadrao::PreencheStatusBar()
{
    ExecutaHandler(kModuloListaPadrao, u"PreencheStatusBar"_s, [this] {
        // Connects to a source only when it differs from the one already counted. Without that
        // test each reload would add another pair of connections, and without the disconnect a
        // replaced source would go on triggering the count.
        m_statusBar->Panels(0)->setText(windowTitle());
        // The count follows the rows as they come and go, not only when the list is loaded.
        if (DataSource *fonte = m_dgLista->GetDataSource(); fonte != m_fonteContada) {
            if (m_fonteContada)
                disconnect(m_fonteContada, nullptr, this, nullptr);
            m_fonteContada = fonte;
            if (fonte) {
                connect(fonte, &DataSource::DataSetChange, this, &TFListaPadrao::MostraRegistros);
                connect(fonte, &DataSource::DataChange, this, &TFListaPadrao::MostraRegistros);
            }
        }
        MostraRegistros();
        DataSet *ds = DataSetDoGrid(*m_dgLista);
        // A code of 1 or more means a saved ordering is in force, so the sort label is left alone.
        // The return leaves only the lambda.
        if (CodigoUltimaOrdenacao >= 1 || !ds)
            return;
        QString rotulo;
        // With pagination the label comes from the pagination object. Otherwise it is worked out
        // from IndexFieldNames: "nome DESC, codigo" is cut to "nome", and that field's
        // DisplayLabel is shown.
        if (m_dgLista->_Paginacao) {
            rotulo = RotuloLimpo(m_dgLista->_Paginacao->TextoCampoOrdenado);
        } else {
            // Of a sort by several fields, the first one's label.
            const QString campo = SemDirecao(ds->IndexFieldNames()).section(u',', 0, 0).trimmed();
            if (!campo.isEmpty())
                rotulo = ds->FieldByName(campo).DisplayLabel();
        }
        if (!rotulo.isEmpty())
            m_statusBar->Panels(2)->setText(u"Ordenação :  "_s + rotulo);
    });
}

void TFListaPadrao::MostraRegistros()
{
    // A missing or closed dataset counts as 0. With pagination its TotalRegistros replaces the
    // dataset's own RecordCount.
    const DataSet *ds = DataSetDoGrid(*m_dgLista);
    int registros = ds && ds->Active() ? ds->RecordCount() : 0;
    if (m_dgLista->_Paginacao)
        registros = m_dgLista->_Paginacao->TotalRegistros;
    m_statusBar->Panels(1)->setText(u"Registros : "_s + QString::number(registros));
}

void TFListaPadrao::keyPressEvent(QKeyEvent *evento)
{
    // No title bar and no Esc: the list closes with Sair or F9.
    if (evento->key() == Qt::Key_Escape) {
        // QDialog rejects itself on Esc; accepting the event and returning keeps the key from ever
        // getting there.
        evento->accept();
        return;
    }
    TTelaPadrao::keyPressEvent(evento);
}

void TFListaPadrao::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Shift);
    const int tecla = Key;
    // F5 has no button, so it stays out of the table below. IniciaLista wraps itself in
    // ExecutaHandler, so no wrapper is needed here.
    if (tecla == Qt::Key_F5) {
        Key = 0;
        IniciaLista();
        return;
    }
    struct Atalho
    {
        int tecla;
        QPushButton *botao;
        void (TFListaPadrao::*handler)();
    };
    const Atalho atalhos[] = {
        {Qt::Key_F1, m_btnNovo, &TFListaPadrao::BtnNovoClick},
        {Qt::Key_F2, m_btnAlterar, &TFListaPadrao::BtnAlterarClick},
        {Qt::Key_F3, m_btnApagar, &TFListaPadrao::BtnApagarClick},
        {Qt::Key_F4, m_btnPesquisa, &TFListaPadrao::BtnPesquisaClick},
        {Qt::Key_F6, m_btnHistorico, &TFListaPadrao::BtnHistoricoClick},
        {Qt::Key_F7, m_btnRelatorio, &TFListaPadrao::BtnRelatorioClick},
        {Qt::Key_F8, m_btnSuporte, &TFListaPadrao::BtnSuporteClick},
        {Qt::Key_F9, m_btnSair, &TFListaPadrao::BtnSairClick},
    };
    for (const Atalho &a : atalhos) {
        if (a.tecla != tecla)
            continue;
        // Hiding a button also switches off its shortcut, and Key stays unchanged. isHidden()
        // looks at the button's own state, whereas isVisible() would also be false while the
        // window around it is not shown.
        if (a.botao->isHidden())
            return;
        // Cleared before the call, so the key counts as used whatever the handler does.
        Key = 0;
        ExecutaHandler(kModuloListaPadrao, u"FormKeyDown"_s, [&] { (this->*a.handler)(); });
        return;
    }
}

void TFListaPadrao::DGListaDblClick()
{
    // Goes through the virtual method, so a list that overrides BtnAlterarClick gets the double
    // click as well.
    BtnAlterarClick();
}

void TFListaPadrao::DGLista_04DepoisdeOrdenarLista()
{
    // Must come before the status bar is filled: PreencheStatusBar writes the sort label only
    // while the code is below 1.
    CodigoUltimaOrdenacao = 0;
    PreencheStatusBar();
}

void TFListaPadrao::EditarLayoutdaGrida1Click()
{
    EditarLista(Modulo, *m_dgLista);
}

void TFListaPadrao::Ordenao1Click()
{
    ModuloOrdenacao::ChamaListaOrdenacao(Modulo, *m_dgLista);
    if (!DMConexao)
        return;
    // The orderings may have been edited in the list just opened, so the last one is applied
    // again.
    ModuloOrdenacao::AplicaUltimaOrdenacao(Modulo, m_qListaOrdenacao, *m_dblOrdenacao, *m_dgLista,
                                           CodigoUltimaOrdenacao, DMConexao->QCamposOrdenacao);
}

void TFListaPadrao::dblOrdenacao_OnChange()
{
    if (!DMConexao)
        return;
    // The flag is read from the current row of the orderings query. The tests before it run in
    // order, so a closed or empty query gives false without a field being read.
    const bool inicio = m_qListaOrdenacao.Active() && !m_qListaOrdenacao.IsEmpty()
        && m_qListaOrdenacao.FieldByName(u"posicionainiciolista"_s).AsBoolean();
    ModuloOrdenacao::AplicaOrdenacao(inicio, *m_dblOrdenacao, *m_dgLista, CodigoUltimaOrdenacao,
                                     DMConexao->QCamposOrdenacao);
}

// From here to BtnHistoricoClick the base handlers call only TiraFoco. An override should call its
// base version first and then act, as those of TFListaOrdenacao do.
void TFListaPadrao::BtnNovoClick()
{
    TiraFoco();
}
void TFListaPadrao::BtnAlterarClick()
{
    TiraFoco();
}
void TFListaPadrao::BtnApagarClick()
{
    TiraFoco();
}
void TFListaPadrao::BtnPesquisaClick()
{
    TiraFoco();
}
void TFListaPadrao::BtnHistoricoClick()
{
    TiraFoco();
}

void TFListaPadrao::BtnRelatorioClick()
{
    ChamaListaRelatorio(Modulo, m_dgLista);
}

void TFListaPadrao::BtnSuporteClick()
{
    TiraFoco();
    ExecutaRotina(TRotinaModulo::SuporteRemoto);
}

void TFListaPadrao::BtnSairClick()
{
    // Runs while the screen is still open, ahead of Fecha.
    TiraFoco();
    Fecha();
}

void TFListaPadrao::BtnContatoClick()
{
    ChamaSugestao();
}

// The four navigation buttons share this path and differ only in the DataSet method they pass.
// Without a dataset, or with a closed one, only the focus changes.
void TFListaPadrao::Move(void (DataSet::*movimento)())
{
    TiraFoco();
    if (DataSet *ds = DataSetDoGrid(*m_dgLista); ds && ds->Active())
        (ds->*movimento)();
}

void TFListaPadrao::BtnPrimeiroClick()
{
    Move(&DataSet::First);
}
void TFListaPadrao::BtnAnteriorClick()
{
    Move(&DataSet::Prior);
}
void TFListaPadrao::BtnProximoClick()
{
    Move(&DataSet::Next);
}
void TFListaPadrao::BtnUltimoClick()
{
    Move(&DataSet::Last);
}
