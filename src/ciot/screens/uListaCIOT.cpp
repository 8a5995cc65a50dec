/*
 * Lists the CIOT rows of a period in a grid and offers to query, close, cancel or delete them. The
 * constructor builds and wires the filters; FormShow sets the current month, and later changes go
 * through AplicaFiltros, which writes Parametros, reloads and updates the empty-list hint.
 * FLoadingFilters is raised while code sets the dates, so that their change signals start no
 * reload of their own. Row actions go to TmCIOT with the grid's data source, which comes from the
 * shared DMCIOT.
 */
#include "uListaCIOT.h"

#include "ColunasGradeCIOT.h"
#include "DBGridC.h"
#include "LayoutFluxo.h"
#include "PeriodoSql.h"
#include "service/cFuncoesModuloCIOT.h"
#include "service/dbDMCIOT.h"
#include "util/FusoHorario.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloListaCIOT = u"CIOT"_s;

QString TextoOuListaCIOT(const QComboBox *lista, const QString &padrao)
{
    const QString texto = lista->currentText().trimmed();
    return texto.isEmpty() ? padrao : texto;
}
} // namespace

TFListaCIOT::TFListaCIOT(QWidget *parent) : TFListaPadrao(parent)
{
    setObjectName(u"FListaCIOT"_s);
    setWindowTitle(u"CIOTs gerados"_s);
    for (QPushButton *b : {BtnNovo(), BtnAlterar(), BtnHistorico(), BtnRelatorio()})
        b->hide();
    gbOrdenacao()->hide();

    // The filters share the footer with the page buttons and wrap when the screen is narrow.
    m_painelFiltros = new QWidget(PainelRodape());
    m_painelFiltros->setObjectName(u"PainelFiltros"_s);
    auto *filtros = new TLayoutFluxo(m_painelFiltros);
    filtros->setContentsMargins(0, 0, 0, 0);
    qobject_cast<QHBoxLayout *>(PainelRodape()->layout())->insertWidget(0, m_painelFiltros, 1);
    m_cbPeriodo = new QGroupBox(u" Período "_s, m_painelFiltros);
    m_cbPeriodo->setObjectName(u"cbPeriodo"_s);
    auto *grade = new QGridLayout(m_cbPeriodo);
    m_grupoPeriodo = new QButtonGroup(m_cbPeriodo);
    const QStringList periodos{u"Mês atual"_s, u"Mês anterior"_s, u"Ano atual"_s, u"Ano anterior"_s};
    for (int i = 0; i < periodos.size(); ++i) {
        auto *opcao = new QRadioButton(periodos.at(i), m_cbPeriodo);
        // The index becomes the button's id, which cbPeriodoClick passes to PeriodoCIOT, so the
        // order of the texts must match its cases. In the two-column grid, index 2 (this year)
        // lands on row 1, column 0.
        m_grupoPeriodo->addButton(opcao, i);
        grade->addWidget(opcao, i / 2, i % 2);
    }
    filtros->addWidget(m_cbPeriodo);

    auto *datas = new QWidget(m_painelFiltros);
    auto *layoutDatas = new QGridLayout(datas);
    m_dtIni = new QDateEdit(datas);
    m_dtIni->setObjectName(u"dtIni"_s);
    m_dtFim = new QDateEdit(datas);
    m_dtFim->setObjectName(u"dtFim"_s);
    for (QDateEdit *d : {m_dtIni, m_dtFim}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(u"dd/MM/yyyy"_s);
    }
    layoutDatas->addWidget(new QLabel(u"Início"_s, datas), 0, 0);
    layoutDatas->addWidget(m_dtIni, 1, 0);
    layoutDatas->addWidget(new QLabel(u"Fim"_s, datas), 0, 1);
    layoutDatas->addWidget(m_dtFim, 1, 1);
    filtros->addWidget(datas);

    m_cbStatus = CriaLista(u"cbStatus"_s, u"Status"_s,
                           {u"Todos"_s, u"Pendente"_s, u"Gerado"_s, u"Cancelado"_s, u"Encerrado"_s, u"Retificado"_s,
                            u"Erro"_s});
    m_cbTipoDoc = CriaLista(u"cbTipoDoc"_s, u"Documento"_s, {u"Todos"_s, u"MDFe"_s, u"CTe"_s});
    m_cbVia = CriaLista(u"cbVia"_s, u"Via"_s, {u"Todas"_s, u"IPEF"_s, u"ANTT"_s, u"Externo"_s});
    m_cbIpef = CriaLista(u"cbIpef"_s, u"IPEF"_s,
                         {u"Todas"_s, u"eFrete"_s, u"Pamcard"_s, u"Repom"_s, u"TargetBank"_s, u"ANTT"_s, u"Outro"_s});

    m_lblSemCiot = new QLabel(u"Nenhum CIOT no período. Um CIOT é gerado a partir de um manifesto: na lista de "
                              u"MDF-e, use \"CIOT do MDF-e\"."_s,
                              PainelLista());
    m_lblSemCiot->setObjectName(u"lblSemCiot"_s);
    m_lblSemCiot->setWordWrap(true);
    m_lblSemCiot->hide();
    qobject_cast<QVBoxLayout *>(PainelLista()->layout())->insertWidget(0, m_lblSemCiot);

    m_btnConsultar = CriaBotaoCIOT(u"btnConsultar"_s, u"Consultar"_s, &TFListaCIOT::btnConsultarClick);
    m_btnEncerrar = CriaBotaoCIOT(u"btnEncerrar"_s, u"Encerrar"_s, &TFListaCIOT::btnEncerrarClick);
    m_btnCancelarCiot = CriaBotaoCIOT(u"btnCancelarCiot"_s, u"Cancelar"_s, &TFListaCIOT::btnCancelarCiotClick);

    // idClicked comes from a click alone, so the setChecked in FormShow does not reach this
    // handler. The date and list signals below also fire when code changes a value, hence
    // FLoadingFilters.
    connect(m_grupoPeriodo, &QButtonGroup::idClicked, this,
            [this] { ExecutaHandler(kModuloListaCIOT, u"cbPeriodoClick"_s, [this] { cbPeriodoClick(); }); });
    for (QDateEdit *d : {m_dtIni, m_dtFim}) {
        connect(d, &QDateEdit::dateChanged, this, [this, d] {
            ExecutaHandler(kModuloListaCIOT, d->objectName() + u"Change"_s, [this] { FiltroMudou(); });
        });
    }
    for (QComboBox *c : {m_cbStatus, m_cbTipoDoc, m_cbVia, m_cbIpef}) {
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] {
            ExecutaHandler(kModuloListaCIOT, c->objectName() + u"Change"_s, [this] { FiltroMudou(); });
        });
    }
    if (DMCIOT)
        DGLista()->SetDataSource(&DMCIOT->DSListaCIOT);
    DefineColunasGradeCIOT(*DGLista(), {{u"codciot", u"Código", 7},
                                        {u"tipo_documento", u"Documento", 8},
                                        {u"cod_documento", u"Nº Doc.", 8},
                                        {u"rota_usada", u"Via", 6},
                                        {u"ipef_usada", u"IPEF", 14},
                                        {u"numero_ciot", u"Número CIOT", 18},
                                        {u"protocolo", u"Protocolo", 22},
                                        {u"cnpjcpf_responsavel", u"CNPJ/CPF Responsável", 16},
                                        {u"status", u"Status", 11},
                                        {u"mensagem_retorno", u"Mensagem de Retorno", 50},
                                        {u"data_geracao", u"Geração", 18},
                                        {u"data_cancelamento", u"Cancelamento", 18},
                                        {u"data_retificacao", u"Retificação", 18},
                                        {u"data_encerramento", u"Encerramento", 18},
                                        {u"datacadastro", u"Cadastro", 18}});
}

// Needs m_painelFiltros with its layout in place, as it adds the labelled box there. The index is
// set before the constructor connects the signal, so building a list triggers no reload.
QComboBox *TFListaCIOT::CriaLista(const QString &nome, const QString &rotulo, const QStringList &itens)
{
    auto *caixa = new QWidget(m_painelFiltros);
    auto *layout = new QVBoxLayout(caixa);
    auto *lista = new QComboBox(caixa);
    lista->setObjectName(nome);
    lista->addItems(itens);
    lista->setCurrentIndex(0);
    layout->addWidget(new QLabel(rotulo, caixa));
    layout->addWidget(lista);
    m_painelFiltros->layout()->addWidget(caixa);
    return lista;
}

QPushButton *TFListaCIOT::CriaBotaoCIOT(const QString &nome, const QString &texto, void (TFListaCIOT::*handler)())
{
    auto *botao = new QPushButton(texto, PainelBotoes());
    botao->setObjectName(nome);
    botao->setAutoDefault(false);
    auto *layout = qobject_cast<TLayoutFluxo *>(PainelBotoes()->layout());
    // Inserting at the support button's current index pushes that button along, so the three
    // actions stand before it in the order they are created.
    layout->InsereWidget(layout->indexOf(BtnSuporte()), botao);
    connect(botao, &QPushButton::clicked, this, [this, handler, nome] {
        ExecutaHandler(kModuloListaCIOT, nome + u"Click"_s, [&] { (this->*handler)(); });
    });
    return botao;
}

// Gives both ends of the period, inclusive. On 15 March of a leap year, item 0 gives 1 to 31
// March, item 1 gives 1 to 29 February, and items 2 and 3 give whole calendar years. Any other
// item counts as the current month.
std::pair<QDate, QDate> TFListaCIOT::PeriodoCIOT(int item, const QDate &hoje)
{
    const QDate inicioMes(hoje.year(), hoje.month(), 1);
    switch (item) {
    case 1: {
        // Going back from the first of the month avoids a clipped day, and in January it lands on
        // 1 December of the year before.
        const QDate anterior = inicioMes.addMonths(-1);
        return {anterior, inicioMes.addDays(-1)};
    }
    case 2:
        return {QDate(hoje.year(), 1, 1), QDate(hoje.year(), 12, 31)};
    case 3:
        return {QDate(hoje.year() - 1, 1, 1), QDate(hoje.year() - 1, 12, 31)};
    default:
        return {inicioMes, inicioMes.addMonths(1).addDays(-1)};
    }
}

void TFListaCIOT::EscreveParametros()
{
    // Slots 1 to 6 are overwritten as a set, and slot 0 is left as it was. The dates become the
    // start of the first day and the end of the last, so the same date in both fields spans one
    // whole day.
    Parametros[1] = {u"dataini"_s, InicioDoDiaSql(m_dtIni->date())};
    Parametros[2] = {u"datafim"_s, FimDoDiaSql(m_dtFim->date())};
    Parametros[3] = {u"statusfiltro"_s, TextoOuListaCIOT(m_cbStatus, u"Todos"_s)};
    Parametros[4] = {u"tipodocfiltro"_s, TextoOuListaCIOT(m_cbTipoDoc, u"Todos"_s)};
    Parametros[5] = {u"viafiltro"_s, TextoOuListaCIOT(m_cbVia, u"Todas"_s)};
    Parametros[6] = {u"ipeffiltro"_s, TextoOuListaCIOT(m_cbIpef, u"Todas"_s)};
}

void TFListaCIOT::AplicaFiltros()
{
    // The reload must come after the parameters are written, and the hint after the reload, since
    // it looks at the rows found.
    EscreveParametros();
    IniciaLista();
    MostraSemCiot();
}

void TFListaCIOT::MostraSemCiot()
{
    const DataSource *fonte = DGLista()->GetDataSource();
    const DataSet *lista = fonte ? fonte->GetDataSet() : nullptr;
    // A grid with no source, no data set or a closed one counts as empty too.
    m_lblSemCiot->setVisible(!lista || !lista->Active() || lista->IsEmpty());
}

void TFListaCIOT::FormShow()
{
    // Held up through the two setDate calls: without it the first one would reload the list with a
    // new start and an old end.
    FLoadingFilters = true;
    if (m_grupoPeriodo->checkedId() < 0)
        m_grupoPeriodo->button(0)->setChecked(true);
    for (QComboBox *c : {m_cbStatus, m_cbTipoDoc, m_cbVia, m_cbIpef}) {
        if (c->currentIndex() < 0)
            c->setCurrentIndex(0);
    }
    const auto [ini, fim] = PeriodoCIOT(0, AgoraDoPrograma().Date());
    m_dtIni->setDate(ini);
    m_dtFim->setDate(fim);
    FLoadingFilters = false;
    if (DMCIOT) {
        DGLista()->SetDataSource(&DMCIOT->DSListaCIOT);
        TDMCIOT::ConectaCIOT(DMCIOT->QListaCIOT);
    }
    // Written before the base class's FormShow, so that the current month and the chosen filters
    // are already in Parametros when it runs.
    EscreveParametros();
    TFListaPadrao::FormShow();
}

void TFListaCIOT::cbPeriodoClick()
{
    if (FLoadingFilters)
        return;
    FLoadingFilters = true;
    // checkedId is -1 when no button is checked, and qMax turns that into item 0.
    const auto [ini, fim] = PeriodoCIOT(qMax(0, m_grupoPeriodo->checkedId()), AgoraDoPrograma().Date());
    m_dtIni->setDate(ini);
    m_dtFim->setDate(fim);
    FLoadingFilters = false;
    AplicaFiltros();
}

// A date typed by hand leaves the period button as it was; only the dates go to the query.
void TFListaCIOT::FiltroMudou()
{
    if (!FLoadingFilters)
        AplicaFiltros();
}

// TmCIOT is called after the base handler, and the hint is checked last because the row removed
// may have been the only one.
void TFListaCIOT::BtnApagarClick()
{
    TFListaPadrao::BtnApagarClick();
    TmCIOT::Excluir(DGLista()->GetDataSource());
    MostraSemCiot();
}

void TFListaCIOT::BtnPesquisaClick()
{
    TFListaPadrao::BtnPesquisaClick();
    TmCIOT::Pesquisa(DGLista()->GetDataSource());
}

void TFListaCIOT::btnConsultarClick()
{
    TmCIOT::ConsultarCiotSelecionado(DGLista()->GetDataSource());
}

void TFListaCIOT::btnEncerrarClick()
{
    TmCIOT::EncerrarCiotSelecionado(DGLista()->GetDataSource());
}

void TFListaCIOT::btnCancelarCiotClick()
{
    TmCIOT::CancelarCiotSelecionado(DGLista()->GetDataSource());
}
