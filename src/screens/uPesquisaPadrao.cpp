/*
 * Builds and runs a modal search dialog over the query that a derived screen attaches to
 * m_dsPesquisa. The constructor makes the three search pages, the grid and its menu, and routes
 * their main signals through ExecutaHandler into virtual methods, so a derived screen can replace
 * a step. FormShow records the query's SQL in SqlOriginal before IniciaLista opens it; the filter
 * page works from that text and FormClose puts it back. CodigoUltimaOrdenacao is shared by the
 * saved configuration, the ordering combo and the grid titles. BtnConfirmaClick hands the result
 * over in codigo and ValorCampo.
 */
#include "uPesquisaPadrao.h"

#include "DBGridC.h"
#include "DBLookupComboBoxC.h"
#include "UFuncoesFormulariosPadrao.h"
#include "cFuncoesModuloOrdenacao.h"
#include "uEntradasRelatorio.h"
#include "uFuncoesModuloFiltro.h"
#include "uPaginacao.h"
#include "uRegistroEscolhido.h"

#include "Exception.h"
#include "db/Connection.h"
#include "db/DataSource.h"
#include "uDMConexao.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloPesquisaPadrao = u"TFPesquisaPadrao"_s;
// The arrow closing a sorted title: up marks descending, down marks ascending.
// RestauraOrdenacaoTitulo reads the direction back from it, so both must match what the grid
// writes.
const QString kSetaDescPesquisa = u"\u2191"_s;
const QString kSetaAscPesquisa = u"\u2193"_s;

// Null when DMConexao does not exist. The constructor takes the pointer once for its two helper
// queries, so a DMConexao created later does not reach them through here.
Connection *ConexaoPrincipalPesquisa()
{
    return DMConexao ? &DMConexao->DBPostgres : nullptr;
}
} // namespace

TFPesquisaPadrao::TFPesquisaPadrao(QWidget *parent)
    : TTelaPadrao(parent), m_qListaOrdenacao(ConexaoPrincipalPesquisa()), m_qListaColunas(ConexaoPrincipalPesquisa())
{
    setObjectName(u"FPesquisaPadrao"_s);
    setWindowTitle(u"FPesquisaPadrao"_s);
    setWindowFlags(Qt::Tool);
    setModal(true);
    resize(917, 482);
    auto *layout = new QVBoxLayout(this);

    m_panel1 = new QWidget(this);
    m_panel1->setObjectName(u"Panel1"_s);
    auto *topo = new QHBoxLayout(m_panel1);
    // Runs after m_panel1 exists, since the tab widget is its child, and before the grid and
    // lookups are set up, since it creates the two combos they use.
    CriaPaginas();
    topo->addWidget(m_pcTipoPesquisa, 1);
    auto *botoes = new QVBoxLayout;
    topo->addLayout(botoes);
    m_btnConfirma = CriaBotao(m_panel1, u"BtnConfirma"_s, u"Confirmar"_s, u"F9"_s);
    m_btnAlterar = CriaBotao(m_panel1, u"BtnAlterar"_s, u"Alterar"_s, u"F1"_s);
    m_btnNovo = CriaBotao(m_panel1, u"BtnNovo"_s, u"Novo"_s, u"F1"_s);
    m_btnImprimir = CriaBotao(m_panel1, u"BtnImprimir"_s, u"Imprimir"_s, u"F1"_s);
    m_btnPesquisar = CriaBotao(m_panel1, u"BtnPesquisar"_s, u"Pesquisar"_s, u"F4"_s);
    for (QPushButton *b : {m_btnConfirma, m_btnAlterar, m_btnNovo, m_btnImprimir, m_btnPesquisar})
        botoes->addWidget(b);
    botoes->addStretch(1);
    m_panel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    m_panel2 = new QWidget(this);
    m_panel2->setObjectName(u"Panel2"_s);
    auto *grade = new QVBoxLayout(m_panel2);
    grade->setContentsMargins(0, 0, 0, 0);
    m_dgLista = new TDBGridC(m_panel2);
    m_dgLista->setObjectName(u"DGLista"_s);
    m_dsPesquisa = new DataSource(this);
    m_dsPesquisa->setObjectName(u"DSPesquisa"_s);
    m_dgLista->SetDataSource(m_dsPesquisa);
    m_dgLista->_01OrdenaPorTitulo = true;
    m_dgLista->_09DBLookupOrdenacao = m_dblOrdenacao;
    // The lambda captures this, so the destructor clears it before the grid goes.
    m_dgLista->_04DepoisdeOrdenarLista = [this](const TColumn &) { DGLista_04DepoisdeOrdenarLista(); };
    m_dgLista->installEventFilter(this);
    grade->addWidget(m_dgLista);
    layout->addWidget(m_panel1);
    layout->addWidget(m_panel2, 1);

    m_popupMenu1 = new QMenu(this);
    m_popupMenu1->setObjectName(u"PopupMenu1"_s);
    m_editarLista1 = m_popupMenu1->addAction(u"Colunas"_s);
    m_editarLista1->setObjectName(u"EditarLista1"_s);
    m_ordenao1 = m_popupMenu1->addAction(u"Ordenação"_s);
    m_ordenao1->setObjectName(u"Ordenao1"_s);
    connect(m_editarLista1, &QAction::triggered, this,
            [this] { ExecutaHandler(kModuloPesquisaPadrao, u"EditarLista1Click"_s, [this] { EditarLista1Click(); }); });
    connect(m_ordenao1, &QAction::triggered, this,
            [this] { ExecutaHandler(kModuloPesquisaPadrao, u"Ordenao1Click"_s, [this] { Ordenao1Click(); }); });
    // In a scroll area such as the grid, Qt reports the menu position in viewport coordinates,
    // hence the mapping through viewport() and not through the grid itself.
    m_dgLista->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_dgLista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_popupMenu1->popup(m_dgLista->viewport()->mapToGlobal(p)); });

    m_dsListaOrdenacao = new DataSource(this);
    ModuloOrdenacao::LigaListaOrdenacao(m_qListaOrdenacao, *m_dsListaOrdenacao, *m_dblOrdenacao);
    m_dblOrdenacao->_OnChange = [this](QObject *) {
        ExecutaHandler(kModuloPesquisaPadrao, u"dblOrdenacao_OnChange"_s, [this] { dblOrdenacao_OnChange(); });
    };

    // Gives the column list its shape: three text fields of up to 150 characters.
    // PcTipoPesquisaChange hands this query to PreencheListaColunas when the filter page opens.
    m_qListaColunas.SetSQL(u"select cast('' as varchar(150)) as campo, cast('' as varchar(150)) as caption, "
                           "cast('' as varchar(150)) as tipo"_s);
    for (const QString &campo : {u"campo"_s, u"caption"_s, u"tipo"_s})
        m_qListaColunas.FieldOptions(campo).readOnly = true;
    m_qListaColunas.SetIndexFieldNames(u"caption"_s);
    m_dsListaColunas = new DataSource(this);
    m_dsListaColunas->setObjectName(u"DSListaColunas"_s);
    m_dsListaColunas->SetDataSet(&m_qListaColunas);
    m_dbLookupColunas->SetListSource(m_dsListaColunas);
    // The combo shows the caption but its value is campo; btnAdicionarFiltroClick takes an empty
    // value as no column chosen.
    m_dbLookupColunas->SetKeyField(u"campo"_s);
    m_dbLookupColunas->SetListField(u"caption"_s);

    // Connected after CriaPaginas has added the tabs: adding the first one emits currentChanged,
    // which would run PcTipoPesquisaChange before the screen is built.
    connect(m_pcTipoPesquisa, &QTabWidget::currentChanged, this, [this] {
        ExecutaHandler(kModuloPesquisaPadrao, u"PcTipoPesquisaChange"_s, [this] { PcTipoPesquisaChange(); });
    });
    // textChanged also fires when code empties the box, so clear() on a box that held text filters
    // the list again with an empty text.
    connect(m_edtPesquisaSimples, &QLineEdit::textChanged, this, [this] {
        ExecutaHandler(kModuloPesquisaPadrao, u"edtPesquisaSimplesChange"_s, [this] { edtPesquisaSimplesChange(); });
    });
    // The list already follows the text at each change, so Enter just moves on to the grid.
    connect(m_edtPesquisaSimples, &QLineEdit::returnPressed, this, [this] { m_dgLista->setFocus(); });
    connect(m_edtPesquisaAvancada, &QLineEdit::returnPressed, this, [this] {
        ExecutaHandler(kModuloPesquisaPadrao, u"edtPesquisaAvancadaKeyPress"_s,
                       [this] { edtPesquisaAvancadaKeyPress(); });
    });
    connect(m_dgLista, &QAbstractItemView::doubleClicked, this,
            [this] { ExecutaHandler(kModuloPesquisaPadrao, u"DGListaDblClick"_s, [this] { DGListaDblClick(); }); });
    Liga(m_btnConfirma, &TFPesquisaPadrao::BtnConfirmaClick);
    Liga(m_btnAlterar, &TFPesquisaPadrao::BtnAlterarClick);
    Liga(m_btnNovo, &TFPesquisaPadrao::BtnNovoClick);
    Liga(m_btnImprimir, &TFPesquisaPadrao::BtnImprimirClick);
    Liga(m_btnPesquisar, &TFPesquisaPadrao::BtnPesquisarClick);
    Liga(m_btnAdicionarFiltro, &TFPesquisaPadrao::btnAdicionarFiltroClick);
    Liga(m_btnLimparFiltro, &TFPesquisaPadrao::btnLimparFiltroClick);
}

// The two helper queries are members and die right after this body, while the combos, data sources
// and grid are child objects that live until the QObject base deletes them. The links and
// callbacks are cut here so that none of these children reaches a destroyed query or a
// half-destroyed screen.
TFPesquisaPadrao::~TFPesquisaPadrao()
{
    m_dgLista->removeEventFilter(this);
    m_dgLista->_04DepoisdeOrdenarLista = nullptr;
    m_dblOrdenacao->_OnChange = nullptr;
    m_dblOrdenacao->SetListSource(nullptr);
    m_dbLookupColunas->SetListSource(nullptr);
    m_dsListaOrdenacao->SetDataSet(nullptr);
    m_dsListaColunas->SetDataSet(nullptr);
}

void TFPesquisaPadrao::CriaPaginas()
{
    m_pcTipoPesquisa = new QTabWidget(m_panel1);
    m_pcTipoPesquisa->setObjectName(u"PcTipoPesquisa"_s);

    // Created without a parent, as are the other two pages: addTab gives each to the tab widget,
    // which then owns it.
    m_tabSimples = new QWidget;
    m_tabSimples->setObjectName(u"TabPesquisaSimples"_s);
    auto *simples = new QVBoxLayout(m_tabSimples);
    m_lbPesquisaSimples = new QLabel(u"Pesquisas Simples"_s, m_tabSimples);
    // MudaLabelPesquisar writes field labels here; plain text keeps a label containing markup
    // characters from being rendered as rich text.
    m_lbPesquisaSimples->setTextFormat(Qt::PlainText);
    m_lbPesquisaSimples->setObjectName(u"lbPesquisaSimples"_s);
    auto *label5 = new QLabel(u"* Selecione a coluna a ser pesquisada."_s, m_tabSimples);
    label5->setObjectName(u"Label5"_s);
    m_edtPesquisaSimples = new QLineEdit(m_tabSimples);
    m_edtPesquisaSimples->setObjectName(u"edtPesquisaSimples"_s);
    simples->addWidget(m_lbPesquisaSimples);
    simples->addWidget(m_edtPesquisaSimples);
    simples->addWidget(label5);
    simples->addStretch(1);
    m_pcTipoPesquisa->addTab(m_tabSimples, u"Simples"_s);

    m_tabAvancada = new QWidget;
    m_tabAvancada->setObjectName(u"TabPesquisaAvancada"_s);
    auto *avancada = new QGridLayout(m_tabAvancada);
    auto *label1 = new QLabel(u"Pesquisas Avançada"_s, m_tabAvancada);
    label1->setObjectName(u"Label1"_s);
    auto *label2 = new QLabel(u"Ordenação Personalizada"_s, m_tabAvancada);
    label2->setObjectName(u"Label2"_s);
    auto *label6 =
        new QLabel(u"* Digite a informação a ser pesquisada em todos os campos e aperte ENTER."_s, m_tabAvancada);
    label6->setObjectName(u"Label6"_s);
    m_edtPesquisaAvancada = new QLineEdit(m_tabAvancada);
    m_edtPesquisaAvancada->setObjectName(u"edtPesquisaAvancada"_s);
    m_dblOrdenacao = new TDBLookupComboBoxC(m_tabAvancada);
    m_dblOrdenacao->setObjectName(u"dblOrdenacao"_s);
    avancada->addWidget(label1, 0, 0);
    avancada->addWidget(label2, 0, 1);
    avancada->addWidget(m_edtPesquisaAvancada, 1, 0);
    avancada->addWidget(m_dblOrdenacao, 1, 1);
    avancada->addWidget(label6, 2, 0, 1, 2);
    avancada->setRowStretch(3, 1);
    m_pcTipoPesquisa->addTab(m_tabAvancada, u"Avançada"_s);

    m_tabFiltro = new QWidget;
    m_tabFiltro->setObjectName(u"TabFiltro"_s);
    auto *filtro = new QGridLayout(m_tabFiltro);
    auto *label3 = new QLabel(u"Colunas"_s, m_tabFiltro);
    label3->setObjectName(u"Label3"_s);
    auto *label4 = new QLabel(u"Filtros Aplicados"_s, m_tabFiltro);
    label4->setObjectName(u"Label4"_s);
    m_dbLookupColunas = new TDBLookupComboBoxC(m_tabFiltro);
    m_dbLookupColunas->setObjectName(u"DBLookupComboBoxC1"_s);
    auto *botoesFiltro = new QWidget(m_tabFiltro);
    // Constructing a layout with a widget as parent installs it there, so it is reached below
    // through layout() without a variable.
    new QHBoxLayout(botoesFiltro);
    botoesFiltro->layout()->setContentsMargins(0, 0, 0, 0);
    m_btnAdicionarFiltro = CriaBotao(botoesFiltro, u"btnAdicionarFiltro"_s, u"Adicionar "_s, QString());
    m_btnLimparFiltro = CriaBotao(botoesFiltro, u"btnLimparFiltro"_s, u"Limpar "_s, QString());
    botoesFiltro->layout()->addWidget(m_btnAdicionarFiltro);
    botoesFiltro->layout()->addWidget(m_btnLimparFiltro);
    m_mFiltroAplicado = new QPlainTextEdit(m_tabFiltro);
    m_mFiltroAplicado->setObjectName(u"mFiltroAplicado"_s);
    m_mFiltroAplicado->setReadOnly(true);
    m_mFiltroAplicado->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Room for about six lines: with a line spacing of 16 pixels the limit is 96, and longer text
    // scrolls.
    m_mFiltroAplicado->setMaximumHeight(m_mFiltroAplicado->fontMetrics().lineSpacing() * 6);
    filtro->addWidget(label3, 0, 0);
    filtro->addWidget(label4, 0, 1);
    filtro->addWidget(m_dbLookupColunas, 1, 0);
    filtro->addWidget(botoesFiltro, 2, 0);
    // Spans rows 1 to 3 beside the combo, the buttons and the stretching empty row, so the memo's
    // height does not push the buttons away from the combo.
    filtro->addWidget(m_mFiltroAplicado, 1, 1, 3, 1);
    filtro->setRowStretch(3, 1);
    m_pcTipoPesquisa->addTab(m_tabFiltro, u"Filtro"_s);
}

// The button becomes a child of painel but is not placed in a layout; the caller does that. Its
// nome matters beyond lookup, because Liga derives the handler name from it.
QPushButton *TFPesquisaPadrao::CriaBotao(QWidget *painel, const QString &nome, const QString &texto,
                                         const QString &dica)
{
    auto *botao = new QPushButton(texto, painel);
    botao->setObjectName(nome);
    botao->setToolTip(dica);
    // Buttons in a dialog are auto-default unless told otherwise, and Enter in a search box would
    // then click one of them as well.
    botao->setAutoDefault(false);
    return botao;
}

// Calling through a pointer to a virtual method still dispatches virtually, so a derived screen's
// override runs without connecting again. The name given to ExecutaHandler comes from the button:
// BtnNovo yields BtnNovoClick.
void TFPesquisaPadrao::Liga(QPushButton *botao, void (TFPesquisaPadrao::*handler)())
{
    connect(botao, &QPushButton::clicked, this, [this, handler, botao] {
        ExecutaHandler(kModuloPesquisaPadrao, botao->objectName() + u"Click"_s, [&] { (this->*handler)(); });
    });
}

// For steps that cannot go on without a query. MudaLabelPesquisar, RestauraOrdenacaoTitulo and
// FormClose read the data source directly instead, because they accept having none.
DataSet &TFPesquisaPadrao::Consulta() const
{
    DataSet *ds = m_dsPesquisa->GetDataSet();
    if (!ds)
        throw Exception(u"A pesquisa não tem consulta."_s);
    return *ds;
}

void TFPesquisaPadrao::FormShow()
{
    ExecutaHandler(kModuloPesquisaPadrao, u"FormShow"_s, [this] {
        // Comes before IniciaLista, which passes the same CodigoUltimaOrdenacao on to
        // AplicaUltimaOrdenacao.
        CarregaConfiguracaoFormulario(*this, CodigoUltimaOrdenacao);
        HabilitaDicas(*this);
        // Reset on showing, so that a key confirmed in an earlier search is not returned when this
        // one is closed without a choice.
        codigo = 0;
        {
            // Returning to the simple page would otherwise run PcTipoPesquisaChange; the boxes are
            // cleared and focused explicitly below.
            const QSignalBlocker semTroca(m_pcTipoPesquisa);
            m_pcTipoPesquisa->setCurrentWidget(m_tabSimples);
        }
        m_edtPesquisaSimples->clear();
        m_edtPesquisaSimples->setFocus();
        m_edtPesquisaAvancada->clear();
        // Must be read before any typed filter changes the query: this text is the base for
        // filters and what FormClose restores.
        SqlOriginal = Consulta().SQLText();
        m_mFiltroAplicado->clear();
        parametro.clear();
        IniciaLista();
        // The outer size, frame included.
        resize(QSize(917, 482) - (frameGeometry().size() - size()));
        // Waits for IniciaLista, because the label is built from the sort applied there.
        MudaLabelPesquisar();
    });
}

void TFPesquisaPadrao::IniciaLista()
{
    ExecutaHandler(kModuloPesquisaPadrao, u"IniciaLista"_s, [this] {
        DataSet &ds = Consulta();
        // Closed first so that the parameters are set on a closed query and the rows are read anew
        // with them.
        ds.Close();
        ds.SetFilter(QString());
        ds.SetFiltered(true);
        Parametros.Aplica(ds, true);
        // After the Close above, Open is the normal path; Refresh serves a query that is active
        // again by this point.
        if (ds.Active())
            ds.Refresh();
        else
            ds.Open();
        // AplicaUltimaOrdenacao needs DMConexao's QCamposOrdenacao. The check comes after opening,
        // so the rows are already loaded when it throws.
        if (!DMConexao)
            throw Exception(u"A conexão principal com o banco de dados não foi criada."_s);
        ModuloOrdenacao::AplicaUltimaOrdenacao(Modulo, m_qListaOrdenacao, *m_dblOrdenacao, *m_dgLista,
                                               CodigoUltimaOrdenacao, DMConexao->QCamposOrdenacao);
    });
}

bool TFPesquisaPadrao::RestauraOrdenacaoTitulo()
{
    DataSet *ds = m_dsPesquisa->GetDataSet();
    if (!ds || m_dgLista->_Paginacao)
        return false;
    // The first column with a bold title or an arrow decides, and later ones are not looked at. A
    // title "Nome ↑" over field nome gives "nome DESC"; bold with no arrow gives "nome ASC".
    for (const TColumn &coluna : m_dgLista->Columns()) {
        const bool desc = coluna.Caption.endsWith(kSetaDescPesquisa);
        if (!coluna.TitleStyle.fsBold && !desc && !coluna.Caption.endsWith(kSetaAscPesquisa))
            continue;
        const TField *campo = ds->FindField(coluna.FieldName);
        // A marked column whose field the query lacks ends the search with the sort untouched.
        if (!campo)
            return false;
        ds->SetIndexFieldNames(campo->FieldName() + (desc ? u" DESC"_s : u" ASC"_s));
        return true;
    }
    return false;
}

// Shows which columns the simple search works on, taken from the query's sort. Does nothing on the
// other pages or without a query.
void TFPesquisaPadrao::MudaLabelPesquisar()
{
    ExecutaHandler(kModuloPesquisaPadrao, u"MudaLabelPesquisar"_s, [this] {
        DataSet *ds = m_dsPesquisa->GetDataSet();
        if (m_pcTipoPesquisa->currentWidget() != m_tabSimples || !ds)
            return;
        QString ordem = ds->IndexFieldNames();
        // With no sort on the query, a sorted grid title may still supply one. If that fails too,
        // the label keeps its previous text.
        if (ordem.trimmed().isEmpty()) {
            if (RestauraOrdenacaoTitulo())
                ordem = ds->IndexFieldNames();
            if (ordem.trimmed().isEmpty())
                return;
        }
        // Leaves bare field names: "nome ASC,cidade DESC" becomes "nome,cidade", which is then
        // split at the comma and turned into display labels. Names the query does not have are
        // skipped.
        static const QRegularExpression direcao(u" DESC| ASC|\\s"_s, QRegularExpression::CaseInsensitiveOption);
        QStringList rotulos;
        for (const QString &nome : ordem.remove(direcao).split(u',', Qt::SkipEmptyParts)) {
            if (const TField *campo = ds->FindField(nome))
                rotulos << campo->DisplayLabel();
        }
        m_lbPesquisaSimples->setText(rotulos.join(u", "_s));
    });
}

void TFPesquisaPadrao::FormClose()
{
    SalvaConfiguracaoFormulario(*this, CodigoUltimaOrdenacao);
    ExecutaHandler(kModuloPesquisaPadrao, u"FormClose"_s, [this] {
        DataSet *ds = m_dsPesquisa->GetDataSet();
        if (!ds)
            return;
        // The in-memory filter goes before the row counts are compared, so that a search text does
        // not count as a difference.
        ds->SetFilter(QString());
        ds->SetFiltered(false);
        // ListaChamada is a QPointer and reads as null once its data source is destroyed. Typed
        // filters are still in the SQL here, so a count they reduced also leads to a refresh.
        DataSet *lista = ListaChamada ? ListaChamada->GetDataSet() : nullptr;
        // A record added or deleted while searching.
        if (lista && lista->Active() && lista != ds && lista->RecordCount() != ds->RecordCount())
            lista->Refresh();
        // Closed before the SQL is replaced. parametro is emptied afterwards because the restored
        // SQL holds none of its conditions.
        ds->Close();
        // Only the SQL read on showing goes back: a failed showing read none.
        if (!SqlOriginal.isEmpty())
            ds->SetSQL(SqlOriginal);
        parametro.clear();
    });
}

// Setting Key to 0 marks the key as handled; other keys leave it as it came. The handlers are
// virtual, so a shortcut reaches a derived screen's override just as the button does.
void TFPesquisaPadrao::FormKeyDown(int &Key, Qt::KeyboardModifiers)
{
    void (TFPesquisaPadrao::*handler)() = nullptr;
    switch (Key) {
    case Qt::Key_Escape:
        Key = 0;
        codigo = 0;
        Fecha(QDialog::Rejected);
        return;
    case Qt::Key_F4: handler = &TFPesquisaPadrao::BtnPesquisarClick; break;
    case Qt::Key_F9: handler = &TFPesquisaPadrao::BtnConfirmaClick; break;
    case Qt::Key_F1: handler = &TFPesquisaPadrao::BtnNovoClick; break;
    default: return;
    }
    Key = 0;
    ExecutaHandler(kModuloPesquisaPadrao, u"FormKeyDown"_s, [&] { (this->*handler)(); });
}

// Handles both the main Return key and the keypad Enter. Returning true stops the event, so
// neither the grid nor the dialog acts on the same key press.
bool TFPesquisaPadrao::eventFilter(QObject *alvo, QEvent *evento)
{
    if (alvo == m_dgLista && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            ExecutaHandler(kModuloPesquisaPadrao, u"DGListaKeyPress"_s, [this] { DGListaKeyPress(); });
            return true;
        }
    }
    return TTelaPadrao::eventFilter(alvo, evento);
}

void TFPesquisaPadrao::BtnConfirmaClick()
{
    ExecutaHandler(kModuloPesquisaPadrao, u"BtnConfirmaClick"_s, [this] {
        TiraFoco();
        DataSet &ds = Consulta();
        // Results are gathered in locals and published together at the end: if a field read
        // throws, codigo and ValorCampo keep their earlier values. With no rows the dialog is
        // still accepted, with key 0 and ValorCampo unchanged.
        int chave = 0;
        QString valor = ValorCampo;
        if (ds.Active() && !ds.IsEmpty()) {
            // Read again: a row another workstation deleted while the search was open is told, and
            // the search stays open. None chosen (that row went), the clerk is asked for one: the
            // row under the cursor is not the clerk's pick.
            if (!RegistroEscolhido(&ds, TEscolhaNaLista{CampoCodigo, {}, {}, {}}))
                return;
            // Read after RegistroEscolhido has refreshed the query, so the key and text are
            // current. An empty Campo leaves ValorCampo as it was.
            chave = ds.FieldByName(CampoCodigo).AsInteger();
            if (!Campo.isEmpty())
                valor = ds.FieldByName(Campo).AsString();
        }
        codigo = chave;
        ValorCampo = valor;
        Fecha(QDialog::Accepted);
    });
}

// The last argument selects the kind of search: 0 for the simple page, 1 for the advanced one. On
// the filter page no search runs and the grid just takes the focus.
void TFPesquisaPadrao::BtnPesquisarClick()
{
    TiraFoco();
    if (m_pcTipoPesquisa->currentWidget() == m_tabSimples)
        PesquisaFiltrarLista(*m_dgLista, *m_dsPesquisa, m_edtPesquisaSimples->text(), 0);
    else if (m_pcTipoPesquisa->currentWidget() == m_tabAvancada)
        PesquisaFiltrarLista(*m_dgLista, *m_dsPesquisa, m_edtPesquisaAvancada->text(), 1);
    m_dgLista->setFocus();
}

void TFPesquisaPadrao::edtPesquisaSimplesChange()
{
    PesquisaFiltrarLista(*m_dgLista, *m_dsPesquisa, m_edtPesquisaSimples->text(), 0);
}

void TFPesquisaPadrao::edtPesquisaAvancadaKeyPress()
{
    PesquisaFiltrarLista(*m_dgLista, *m_dsPesquisa, m_edtPesquisaAvancada->text(), 1);
    m_dgLista->setFocus();
}

void TFPesquisaPadrao::DGListaKeyPress()
{
    BtnConfirmaClick();
}

// BtnAlterarClick only drops the focus in this class, so a double click acts on the row just where
// a derived screen overrides it.
void TFPesquisaPadrao::DGListaDblClick()
{
    BtnAlterarClick();
}

// Sorting by a title replaces the ordering chosen in the combo, so its code is zeroed; FormClose
// then saves 0 and not the superseded ordering.
void TFPesquisaPadrao::DGLista_04DepoisdeOrdenarLista()
{
    CodigoUltimaOrdenacao = 0;
    MudaLabelPesquisar();
}

// Emptying the simple box refilters the list through textChanged if it held text. The advanced box
// has no such connection: its search waits for Enter, F4 or the button.
void TFPesquisaPadrao::PcTipoPesquisaChange()
{
    QWidget *pagina = m_pcTipoPesquisa->currentWidget();
    if (pagina == m_tabSimples) {
        m_edtPesquisaSimples->clear();
        m_edtPesquisaSimples->setFocus();
    } else if (pagina == m_tabAvancada) {
        m_edtPesquisaAvancada->clear();
        m_edtPesquisaAvancada->setFocus();
    } else if (pagina == m_tabFiltro) {
        // Refilled on each visit, since the Colunas menu can change the grid between visits.
        PreencheListaColunas(m_qListaColunas, *m_dgLista);
    }
}

void TFPesquisaPadrao::btnAdicionarFiltroClick()
{
    TiraFoco();
    // The column the combo points at: the list rests on its row.
    if (!m_qListaColunas.Active() || m_qListaColunas.IsEmpty() || m_dbLookupColunas->KeyValue().toString().isEmpty())
        return;
    // The condition tests the column the field comes from: its result name fails when it is an
    // alias or a column that two joined tables share.
    DataSet &consulta = Consulta();
    const QString campo = m_qListaColunas.FieldByName(u"campo"_s).AsString();
    // A query without a connection is treated as not being MySQL.
    const bool mysql = consulta.GetConnection() && consulta.GetConnection()->IsMySQL();
    // Analyses the SQL without the typed filters when it is known. The result is indexed by field
    // position below, so it must have an entry for each field of the query.
    const QStringList origens =
        OrigensDosCampos(consulta, SqlOriginal.isEmpty() ? consulta.SQLText() : SqlOriginal, mysql);
    // The field name stands if nothing matches. For "select c.nome as cliente", campo is cliente
    // while the condition has to test c.nome. Names are compared without regard to case, and the
    // last match wins.
    QString coluna = campo;
    for (int i = 0; i < consulta.FieldCount(); ++i)
        if (consulta.FieldAt(i).FieldName().compare(campo, Qt::CaseInsensitive) == 0)
            coluna = origens.at(i);
    // SqlOriginal, the memo and parametro go together: the base text, what the user sees and the
    // conditions in force. btnLimparFiltroClick passes the same three, so they should not be
    // changed separately.
    FuncoesModuloFiltro::AplicaFiltro(coluna, m_qListaColunas.FieldByName(u"caption"_s).AsString(),
                                      m_qListaColunas.FieldByName(u"tipo"_s).AsString(), consulta, SqlOriginal,
                                      m_mFiltroAplicado, parametro);
}

void TFPesquisaPadrao::btnLimparFiltroClick()
{
    TiraFoco();
    FuncoesModuloFiltro::LimpaFiltro(Consulta(), SqlOriginal, m_mFiltroAplicado, parametro);
}

void TFPesquisaPadrao::BtnImprimirClick()
{
    TiraFoco();
    // An empty box adds nothing to the joined search text: "maria" and an empty box give "maria".
    ImprimirGrid(m_dgLista, Modulo, m_edtPesquisaSimples->text() + m_edtPesquisaAvancada->text(),
                 m_mFiltroAplicado->toPlainText());
}

// A hook for derived screens, also reached by F1; here it only drops the focus.
void TFPesquisaPadrao::BtnNovoClick()
{
    TiraFoco();
}

void TFPesquisaPadrao::BtnAlterarClick()
{
    TiraFoco();
}

// Without DMConexao the choice is ignored silently, whereas IniciaLista throws.
void TFPesquisaPadrao::dblOrdenacao_OnChange()
{
    if (!DMConexao)
        return;
    // Read from the row the ordering list stands on; false when that list is closed or empty.
    const bool inicio = m_qListaOrdenacao.Active() && !m_qListaOrdenacao.IsEmpty()
        && m_qListaOrdenacao.FieldByName(u"posicionainiciolista"_s).AsBoolean();
    ModuloOrdenacao::AplicaOrdenacao(inicio, *m_dblOrdenacao, *m_dgLista, CodigoUltimaOrdenacao,
                                     DMConexao->QCamposOrdenacao);
}

void TFPesquisaPadrao::EditarLista1Click()
{
    EditarLista(Modulo, *m_dgLista);
}

// The ordering is applied again after the dialog because the orderings may have changed there.
// Without DMConexao the dialog still opens but nothing is reapplied.
void TFPesquisaPadrao::Ordenao1Click()
{
    ModuloOrdenacao::ChamaListaOrdenacao(Modulo, *m_dgLista);
    if (!DMConexao)
        return;
    ModuloOrdenacao::AplicaUltimaOrdenacao(Modulo, m_qListaOrdenacao, *m_dblOrdenacao, *m_dgLista,
                                           CodigoUltimaOrdenacao, DMConexao->QCamposOrdenacao);
}
