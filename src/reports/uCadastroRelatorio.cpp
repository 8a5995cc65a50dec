/*
 * Builds and runs the window that edits one report: a definitions box above tabs for its columns,
 * filters and sort keys. The controls are bound to data sources, so an edit goes straight to the
 * datasets of m_dm, and the buttons and menu pass their work to ModuloRelatorio routines. The
 * constructor wires everything once, FormShow resets the tab and the enabled states, and confirm
 * or cancel ends in RelatorioGravar or RelatorioCancelar. The data module is held by reference and
 * must outlive the window, whose destructor detaches the grids from it.
 */
#include "uCadastroRelatorio.h"

#include "CFuncoesModuloRelatorio.h"
#include "dbDMRelatorio.h"
#include "uControlesRelatorio.h"

#include "DBEditC.h"
#include "DBGridC.h"
#include "UFuncoesFormulariosPadrao.h"

#include "util/Respondedor.h"

#include <QApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace {

// The edit belongs to pai, which deletes it, so callers keep the pointer only to reach it later.
TDBEditC *EditRelatorio(QWidget *pai, const QString &nome, DataSource *fonte, const QString &campo)
{
    auto *edit = new TDBEditC(pai);
    edit->setObjectName(nome);
    edit->SetDataSource(fonte);
    edit->SetDataField(campo);
    return edit;
}

// A check box as the style draws it, marked or not, for the grid's check-mark column.
QPixmap MarcaRelatorio(QWidget &grid, bool marcada)
{
    QStyleOptionButton opcao;
    opcao.initFrom(&grid);
    const int lado = grid.style()->pixelMetric(QStyle::PM_IndicatorWidth, &opcao, &grid);
    opcao.rect = QRect(0, 0, lado, lado);
    // Replaces the state that initFrom took from the grid, so the picture does not depend on
    // whether the grid is enabled or focused at this moment.
    opcao.state = QStyle::State_Enabled | (marcada ? QStyle::State_On : QStyle::State_Off);
    QPixmap figura(lado, lado);
    // A new QPixmap has undefined pixels; the transparent fill lets the row colour show around the
    // indicator.
    figura.fill(Qt::transparent);
    QPainter pintor(&figura);
    grid.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opcao, &pintor, &grid);
    return figura;
}

// Swallows the hints of one window's controls.
class FiltroSemDicasRelatorio final : public QObject
{
public:
    // The window is also the QObject parent, so the filter dies with it, and Qt then drops it from
    // the application's filters.
    explicit FiltroSemDicasRelatorio(QWidget *tela) : QObject(tela), m_tela(tela)
    {
        setObjectName(u"FiltroSemDicas"_s);
    }

    // Installed on the application, this sees the events of other windows too. Returning true
    // stops an event, so every case but a tooltip inside m_tela must return false.
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        if (evento->type() != QEvent::ToolTip || !alvo->isWidgetType())
            return false;
        // The isWidgetType test above makes this cast valid. window() climbs to the top-level
        // window, so controls nested in the tabs match, while a dialog opened over this window
        // keeps its hints.
        return static_cast<QWidget *>(alvo)->window() == m_tela;
    }

private:
    QWidget *m_tela;
};

} // namespace

// The order matters: the pages must be in m_paginas before the buttons are added to them by index,
// and CriaPaginaCampos must have created the controls that HabilitaTotalizar uses before
// DataChange is connected.
TFCadastroRelatorio::TFCadastroRelatorio(TDMRelatorio &DM, QWidget *parent) : TFCadastroPadrao(parent), m_dm(DM)
{
    setObjectName(u"FCadastroRelatorio"_s);
    setWindowTitle(u"Cadastro Relatório"_s);
    resize(397, 459);
    DSTabela()->SetDataSet(&m_dm.TabRelatorio);
    auto *layout = new QVBoxLayout(PainelSuperior());
    layout->addWidget(CriaDefinicoes());
    m_paginas = new QTabWidget(PainelSuperior());
    m_paginas->setObjectName(u"PageControl1"_s);
    m_paginas->addTab(CriaPaginaCampos(), u"Campos"_s);
    m_paginas->addTab(CriaGradeSimples(u"DGListaFiltro"_s, &m_dm.DSListaFiltro), u"Filtro"_s);
    m_paginas->addTab(CriaGradeSimples(u"DGListaOrdenacao"_s, &m_dm.DSListaOrdenacao), u"Ordenação"_s);
    using namespace ModuloRelatorio;
    // The indexes 0, 1 and 2 follow the order of the addTab calls, so a tab added in between would
    // put these buttons on the wrong page.
    LigaBotoesFilhos(m_paginas->widget(0), &m_dm.DSTabCampo, u"Campo"_s,
                     {&CampoCalculadoNovo, &CampoCalculadoAlterar, &CampoCalculadoExcluir});
    LigaBotoesFilhos(m_paginas->widget(1), &m_dm.DSListaFiltro, u"Filtro"_s, {&FiltroNovo, &FiltroAlterar, &FiltroExcluir});
    LigaBotoesFilhos(m_paginas->widget(2), &m_dm.DSListaOrdenacao, u"Ordenacao"_s,
                     {&OrdenacaoRelatorioNovo, &OrdenacaoRelatorioAlterar, &OrdenacaoRelatorioExcluir});
    auto *moveOrdenacao = new QHBoxLayout;
    for (const auto &[nome, texto, rotina] :
         {std::tuple{u"BtnSubirOrdenacao"_s, u"Subir"_s, &SobeOrdenacao},
          std::tuple{u"BtnDescerOrdenacao"_s, u"Descer"_s, &DesceOrdenacao}}) {
        auto *botao = new QPushButton(texto, m_paginas->widget(2));
        botao->setObjectName(nome);
        // The routine's pointer is copied into the lambda because the tuple it comes from is gone
        // once the loop ends, long before a click.
        connect(botao, &QPushButton::clicked, this, [this, move = rotina] { move(&m_dm.DSListaOrdenacao); });
        moveOrdenacao->addWidget(botao);
    }
    // The cast relies on CriaGradeSimples giving the page a QVBoxLayout. Added last, the move
    // buttons sit below the grid, while Novo, Alterar and Excluir are above it.
    static_cast<QVBoxLayout *>(m_paginas->widget(2)->layout())->addLayout(moveOrdenacao);
    layout->addWidget(m_paginas, 1);
    // Only a DataChange that names no field re-evaluates the two controls; a change to one named
    // field leaves them as they are.
    connect(&m_dm.DSTabCampo, &DataSource::DataChange, this, [this](TField *campo) {
        if (!campo)
            HabilitaTotalizar();
    });
}

// This body runs before QWidget deletes the child widgets, so the grids let go of the module's
// data sources while they are still whole objects.
TFCadastroRelatorio::~TFCadastroRelatorio()
{
    m_dgListaCampo->SetDataSource(nullptr);
    for (TDBGridC *g : findChildren<TDBGridC *>())
        g->SetDataSource(nullptr);
    DSTabela()->SetDataSet(nullptr);
}

QWidget *TFCadastroRelatorio::CriaDefinicoes()
{
    auto *grupo = new QGroupBox(u" Definições Relatório "_s, PainelSuperior());
    grupo->setObjectName(u"gbDefinicoes"_s);
    auto *form = new QFormLayout;
    auto *rotuloCodigo = new QLabel(u"Código"_s, grupo);
    m_edtCodigo = EditRelatorio(grupo, u"edtCodigo"_s, DSTabela(), u"codrelatorio"_s);
    // The code is shown but cannot be typed; it is still marked as required for the check on
    // confirm.
    m_edtCodigo->setEnabled(false);
    m_edtCodigo->Set_01Obrigatorio(true);
    m_edtCodigo->Set_02Titulo(rotuloCodigo);
    form->addRow(rotuloCodigo, m_edtCodigo);
    auto *rotuloNome = new QLabel(u"Nome Relatório"_s, grupo);
    m_edtNome = EditRelatorio(grupo, u"edtNome"_s, DSTabela(), u"nomerelatorio"_s);
    m_edtNome->Set_01Obrigatorio(true);
    m_edtNome->Set_02Titulo(rotuloNome);
    form->addRow(rotuloNome, m_edtNome);
    m_edtTamanho = EditRelatorio(grupo, u"edtTamanho"_s, DSTabela(), u"tamanhofonte"_s);
    m_edtTamanho->Set_03SomenteNumeros(true);
    form->addRow(u"Tamanho"_s, m_edtTamanho);
    // The captions are the stored values: choosing "Paisagem" writes that text to orientacao.
    // Changing a caption would leave rows saved with the old text showing no choice.
    auto *orientacao = new TGrupoOpcoesRelatorio(u" Orientação "_s, {u"Retrato"_s, u"Paisagem"_s}, grupo);
    orientacao->setObjectName(u"rgOrientacao"_s);
    orientacao->Liga(DSTabela(), u"orientacao"_s);
    auto *zebrado = new TCaixaRelatorio(u"Zebrar Linhas"_s, grupo);
    zebrado->setObjectName(u"cbZebrado"_s);
    zebrado->Liga(DSTabela(), u"zebrado"_s);
    auto *linha = new QHBoxLayout(grupo);
    linha->addLayout(form, 1);
    auto *lado = new QVBoxLayout;
    lado->addWidget(orientacao);
    lado->addWidget(zebrado);
    linha->addLayout(lado);
    return grupo;
}

// Builds the page without a parent; addTab in the constructor takes ownership of it. The column
// list and the controls below it share DSTabCampo, so width, total, format and alignment belong to
// the row current in the grid.
QWidget *TFCadastroRelatorio::CriaPaginaCampos()
{
    auto *pagina = new QWidget;
    pagina->setObjectName(u"TabCampos"_s);
    auto *layout = new QVBoxLayout(pagina);
    m_dgListaCampo = new TDBGridC(pagina);
    m_dgListaCampo->setObjectName(u"DGListaCampo"_s);
    m_dgListaCampo->SetDataSource(&m_dm.DSTabCampo);
    m_dgListaCampo->_10UsaCampoMarcador = true;
    m_dgListaCampo->_11CampoMarcador = u"visivel"_s;
    m_dgListaCampo->_11ApplyAposMarcador = true;
    // Both pictures are drawn once, in the style in force now, and reused for the marks of the
    // visivel column.
    m_dgListaCampo->_12ImgTrue = MarcaRelatorio(*m_dgListaCampo, true);
    m_dgListaCampo->_13ImgFalse = MarcaRelatorio(*m_dgListaCampo, false);
    // With this policy Qt emits customContextMenuRequested, which is connected below to open
    // m_popupCampos.
    m_dgListaCampo->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_dgListaCampo, 1);

    auto *botoes = new QHBoxLayout;
    auto *subir = new QPushButton(u"Subir"_s, pagina);
    subir->setObjectName(u"BtnSubirCampo"_s);
    auto *descer = new QPushButton(u"Descer"_s, pagina);
    descer->setObjectName(u"BtnDescerCampo"_s);
    botoes->addWidget(subir);
    botoes->addWidget(descer);
    m_edtLargura = EditRelatorio(pagina, u"edtLargura"_s, &m_dm.DSTabCampo, u"largura"_s);
    m_edtLargura->Set_03SomenteNumeros(true);
    botoes->addWidget(new QLabel(u"Largura"_s, pagina));
    botoes->addWidget(m_edtLargura);
    m_cbTotalizar = new TCaixaRelatorio(u"Totalizar"_s, pagina);
    m_cbTotalizar->setObjectName(u"cbTotalizar"_s);
    m_cbTotalizar->Liga(&m_dm.DSTabCampo, u"totalizar"_s);
    botoes->addWidget(m_cbTotalizar);
    layout->addLayout(botoes);

    auto *grupos = new QHBoxLayout;
    // As with the orientation, the caption itself is what formato stores, for example "2 Casas
    // Decimais".
    m_rgFormatacao = new TGrupoOpcoesRelatorio(
        u" Formatação "_s,
        {u"Nenhuma"_s, u"2 Casas Decimais"_s, u"4 Casas Decimais"_s, u"R$ 2 Casas Decimais"_s, u"R$ 4 Casas Decimais"_s},
        pagina);
    m_rgFormatacao->setObjectName(u"rgFormatacao"_s);
    m_rgFormatacao->Liga(&m_dm.DSTabCampo, u"formato"_s);
    m_rgAlinhamento =
        new TGrupoOpcoesRelatorio(u" Alinhamento "_s, {u"Esquerda"_s, u"Centralizado"_s, u"Direita"_s}, pagina);
    m_rgAlinhamento->setObjectName(u"rgAlinhamento"_s);
    m_rgAlinhamento->Liga(&m_dm.DSTabCampo, u"alinhamento"_s);
    grupos->addWidget(m_rgFormatacao);
    grupos->addWidget(m_rgAlinhamento);
    layout->addLayout(grupos);

    m_popupCampos = new QMenu(this);
    m_popupCampos->setObjectName(u"PopupCampos"_s);
    // Adds one menu entry. The routine is taken by value and copied into the connection, since
    // this helper and its arguments no longer exist when the entry is chosen.
    auto acao = [this](const QString &nome, const QString &texto, std::function<void()> faz) {
        QAction *a = m_popupCampos->addAction(texto);
        a->setObjectName(nome);
        connect(a, &QAction::triggered, this, [faz] { ExecutaMostrandoErro(faz); });
    };
    acao(u"DesmarcarTodos1"_s, u"Desmarcar Todos"_s, [this] { ModuloRelatorio::DesmarcarTodos(&m_dm.DSTabCampo); });
    acao(u"MarcarTodos1"_s, u"Marcar Todos"_s, [this] { ModuloRelatorio::MarcarTodos(&m_dm.DSTabCampo); });
    acao(u"ExcluirNaoMarcados1"_s, u"Excluír Não Marcados"_s,
         [this] { ModuloRelatorio::ExcluirNaoMarcados(&m_dm.DSTabCampo); });
    acao(u"RestaurarCampos1"_s, u"Restaurar Campos"_s, [this] { RestaurarCampos(); });
    // For a scroll area such as the grid, Qt gives the point in viewport coordinates, so it is the
    // viewport that maps it to the screen; mapping from the grid would shift the menu by the
    // header and frame.
    connect(m_dgListaCampo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_popupCampos->popup(m_dgListaCampo->viewport()->mapToGlobal(p)); });
    connect(subir, &QPushButton::clicked, this,
            [this] { ExecutaMostrandoErro([this] { ModuloRelatorio::SobeCampo(&m_dm.DSTabCampo); }); });
    connect(descer, &QPushButton::clicked, this, [this] { ModuloRelatorio::DesceCampo(&m_dm.DSTabCampo); });
    return pagina;
}

// Callers cast this page's layout to QVBoxLayout, so its type must stay.
QWidget *TFCadastroRelatorio::CriaGradeSimples(const QString &nome, DataSource *fonte)
{
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);
    auto *grade = new TDBGridC(pagina);
    grade->setObjectName(nome);
    grade->SetDataSource(fonte);
    layout->addWidget(grade);
    return pagina;
}

// Adds the three buttons above the page's grid. The routines must come in the order of textos,
// new, change, delete, as they are paired by index. Object names join the parts: "Btn", "Novo" and
// "Campo" give "BtnNovoCampo".
void TFCadastroRelatorio::LigaBotoesFilhos(QWidget *pagina, DataSource *grade, const QString &sufixo,
                                           const std::array<TRotinaFilho, 3> &rotinas)
{
    auto *linha = new QHBoxLayout;
    const QString textos[] = {u"Novo"_s, u"Alterar"_s, u"Excluir"_s};
    for (int i = 0; i < 3; ++i) {
        auto *botao = new QPushButton(textos[i], pagina);
        botao->setObjectName(u"Btn"_s + textos[i] + sufixo);
        // In a dialog, push buttons are auto-default, and Enter in an edit could press one of
        // them.
        botao->setAutoDefault(false);
        const TRotinaFilho rotina = rotinas[std::size_t(i)];
        connect(botao, &QPushButton::clicked, this, [this, grade, rotina] {
            // The report code is read at the click and not when the button is wired, so it is that
            // of the row current in TabRelatorio at that time.
            rotina(grade, m_dm.TabRelatorio.FieldByName(u"codrelatorio"_s).AsInteger());
        });
        linha->addWidget(botao);
    }
    static_cast<QVBoxLayout *>(pagina->layout())->insertLayout(0, linha);
}

// Can run more than once for the same window: the hint filter is looked up by its object name
// among the direct children, so a second showing does not install another.
void TFCadastroRelatorio::FormShow()
{
    TFCadastroPadrao::FormShow();
    m_paginas->setCurrentIndex(0);
    HabilitaBotoesNavegacao(false);
    // Hints off on this screen.
    if (!findChild<QObject *>(u"FiltroSemDicas"_s, Qt::FindDirectChildrenOnly))
        qApp->installEventFilter(new FiltroSemDicasRelatorio(this));
    // Sets the state for the row already current, without waiting for a DataChange.
    HabilitaTotalizar();
}

void TFCadastroRelatorio::HabilitaTotalizar()
{
    const DataSet &campos = m_dm.TabCampo;
    // A closed or empty dataset has no row to read, so the type stays empty and both controls are
    // disabled.
    const QString tipo = campos.Active() && !campos.IsEmpty() ? campos.FieldByName(u"tipocampo"_s).AsString() : QString();
    const bool numero = tipo == u"TFloatField"_s || tipo == u"Calculado"_s;
    m_cbTotalizar->setEnabled(numero);
    m_rgFormatacao->setEnabled(numero);
}

// Each check that fails returns with the window still open: first the required fields, then the
// pending field row, then RelatorioGravar, whose true result alone closes it.
void TFCadastroRelatorio::BtnConfirmarClick()
{
    TFCadastroPadrao::BtnConfirmarClick();
    if (!VerificaCamposObrigatorios(*this))
        return;
    // A field row refused (a width past the page) keeps the screen open with its message.
    if (!ExecutaMostrandoErro([this] { m_dm.TabCampo.CheckBrowseMode(); }))
        return;
    if (ModuloRelatorio::RelatorioGravar(ListaChamada))
        Fecha();
}

// Needs no checks: unlike confirm, it closes the window whatever the fields hold.
void TFCadastroRelatorio::BtnCancelarClick()
{
    TFCadastroPadrao::BtnCancelarClick();
    ModuloRelatorio::RelatorioCancelar();
    Fecha();
}

// Does nothing unless the user answers yes. DGListaModulo is a QPointer, so it turns null instead
// of dangling if the module list's grid is destroyed first.
void TFCadastroRelatorio::RestaurarCampos()
{
    if (!ExibeAlerta(u"Deseja Carregar Novamente os Campos Para Este Relatório"_s, TTipoAlerta::TASimNao))
        return;
    ModuloRelatorio::CarregaCamposRelatorio(m_dm.TabRelatorio.FieldByName(u"codrelatorio"_s).AsInteger(),
                                            DGListaModulo);
}
