/*
 * Drives the manifest list window and its search window: filters become query parameters, the grid
 * shows the rows, and the buttons and menu items act on the selected manifest. The usual path of
 * an action starts in ManifestoEscolhido, which reads the selected manifest afresh; the screen
 * then asks what it needs, and AgeAposResposta receives that reading together with the action to
 * run. The engine's message is then shown and, where the manifest may have changed, the list is
 * read again. FLoadingFilters is shared by the filter handlers and stays true while code sets the
 * filter fields. Both windows show data of the shared module cFuncoesModuloMDFe::DM(), so their
 * destructors detach from it.
 */
#include "UListaMDFe.h"

#include "UValidacaoMDFe.h"
#include "uAcaoAposResposta.h"
#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"
#include "uMotorMDFe.h"

#include "DBGridC.h"
#include "DBGridModelo.h"
#include "DBLookupComboBoxC.h"
#include "PeriodoSql.h"
#include "UCadastroCondutorMDFE.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloCondutorMDFE.h"

#include "Controller.MdfeCondutor.h"
#include "Controller.MdfeCondutorRel.h"
#include "DTO.MdfeXml.h"
#include "Exception.h"
#include "db/Connection.h"
#include "motor/qxMDFe.h"
#include "uModulos.h"
#include "util/FusoHorario.h"
#include "util/Respondedor.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace {
// PngBitBtn1Click uses this one format both to fill the closing time and to parse it back, so the
// two cannot drift apart.
const QString kFormatoDataHoraMDFe = u"dd/MM/yyyy hh:mm:ss"_s;

// The grid's cells with the font colour of their row's status.
class TCorStatusMDFe final : public QStyledItemDelegate
{
public:
    // The list is also the QObject parent: setItemDelegate takes no ownership, so it is this
    // parent that deletes the delegate along with the window it refers to.
    explicit TCorStatusMDFe(TFListaMDFe &lista) : QStyledItemDelegate(&lista), m_lista(lista) {}

protected:
    // The base call comes first because it fills the palette that is then changed. Only the Text
    // role is replaced, and a row whose status has no colour of its own keeps what the base set.
    void initStyleOption(QStyleOptionViewItem *opcao, const QModelIndex &indice) const override
    {
        QStyledItemDelegate::initStyleOption(opcao, indice);
        if (const std::optional<QColor> cor = m_lista.CorFonteLinha(indice.row()))
            opcao->palette.setColor(QPalette::Text, *cor);
    }

private:
    TFListaMDFe &m_lista;
};

void MostraMensagemMotor(const QString &mensagem)
{
    ExibeAlerta(mensagem, TTipoAlerta::TAPressioneESC);
}

// The engine, its waiting window naming the manifest the requests are about.
std::unique_ptr<IMotorMDFe> MotorDoManifesto(const QString &Nome)
{
    // Callers use the returned engine as a temporary within one expression, so it is destroyed
    // before the result message opens.
    std::unique_ptr<IMotorMDFe> motor = CriaMotorMDFe(true);
    motor->NomeiaManifesto(Nome);
    return motor;
}

// An action's result headed by what it acted on ("Cancelamento do MDF-e nº 9, série 1:").
QString ResultadoNoManifesto(const QString &Acao, const QString &Mensagem)
{
    return Acao + u":\r\n"_s + Mensagem;
}

// The panel must already have a layout, and the buttons stand in the order of the calls. The
// object name matters beyond lookup: the constructor builds the handler name passed to
// ExecutaHandler from it.
QPushButton *BotaoListaMDFe(QWidget *painel, const QString &nome, const QString &texto)
{
    auto *botao = new QPushButton(texto, painel);
    botao->setObjectName(nome);
    painel->layout()->addWidget(botao);
    return botao;
}
} // namespace

// Builds the filter panel, the buttons and the menu items, and connects the signals last, so that
// the initial values set here start no query.
TFListaMDFe::TFListaMDFe(QWidget *parent) : TFListaPadrao(parent)
{
    setObjectName(u"FListaMDFe"_s);
    setWindowTitle(u"Lista MDFe"_s);
    Modulo = u"MDFe"_s;
    DGLista()->SetDataSource(&cFuncoesModuloMDFe::DM().DSListaMDFe);
    DGLista()->setItemDelegate(new TCorStatusMDFe(*this));
    gbOrdenacao()->hide();
    BtnHistorico()->hide();
    BtnHistorico()->setEnabled(false);

    auto *filtros = new QWidget(this);
    filtros->setObjectName(u"PainelFiltros"_s);
    auto *layoutFiltros = new QHBoxLayout(filtros);
    gbModeloSerie = new QGroupBox(u" Modelo / Serie / SubSérie "_s, filtros);
    gbModeloSerie->setObjectName(u"gbModeloSerie"_s);
    auto *layoutModelo = new QHBoxLayout(gbModeloSerie);
    dblMoseloSerie = new TDBLookupComboBoxC(gbModeloSerie);
    dblMoseloSerie->setObjectName(u"dblMoseloSerie"_s);
    layoutModelo->addWidget(dblMoseloSerie);
    layoutFiltros->addWidget(gbModeloSerie, 1);

    cbPeriodo = new QGroupBox(u" Período "_s, filtros);
    cbPeriodo->setObjectName(u"cbPeriodo"_s);
    auto *layoutPeriodo = new QGridLayout(cbPeriodo);
    grupoPeriodo = new QButtonGroup(this);
    const QStringList periodos{u"Mês atual"_s, u"Mês anterior"_s, u"Ano atual"_s, u"Ano anterior"_s};
    // The index becomes the button's id, which DatasPeriodo switches on, so the order of the texts
    // must match its cases. It also gives the cell: item 2, "Ano atual", lands in row 1, column 0.
    for (int i = 0; i < periodos.size(); ++i) {
        auto *item = new QRadioButton(periodos.at(i), cbPeriodo);
        grupoPeriodo->addButton(item, i);
        layoutPeriodo->addWidget(item, i / 2, i % 2);
    }
    layoutFiltros->addWidget(cbPeriodo);

    auto *datas = new QGridLayout;
    datas->addWidget(new QLabel(u"Início"_s, filtros), 0, 0);
    datas->addWidget(new QLabel(u"Fim"_s, filtros), 0, 1);
    dtIni = new QDateTimeEdit(filtros);
    dtIni->setObjectName(u"dtIni"_s);
    dtIni->setCalendarPopup(true);
    dtIni->setDisplayFormat(u"dd/MM/yyyy"_s);
    dtFim = new QDateTimeEdit(filtros);
    dtFim->setObjectName(u"dtFim"_s);
    dtFim->setCalendarPopup(true);
    dtFim->setDisplayFormat(u"dd/MM/yyyy"_s);
    datas->addWidget(dtIni, 1, 0);
    datas->addWidget(dtFim, 1, 1);
    layoutFiltros->addLayout(datas);

    auto *status = new QVBoxLayout;
    status->addWidget(new QLabel(u"Status"_s, filtros));
    cbStatus = new QComboBox(filtros);
    cbStatus->setObjectName(u"cbStatus"_s);
    cbStatus->addItems({u"Todos"_s, u"Autorizado"_s, u"Cancelado"_s, u"Encerrado"_s});
    // Adding items to an empty combo selects the first one. Going back to -1 lets FormShow tell a
    // combo not yet set from one where the user has chosen, and keep that choice.
    cbStatus->setCurrentIndex(-1);
    status->addWidget(cbStatus);
    layoutFiltros->addLayout(status);
    // Position 1 puts the filters right after the first item of the base window's layout. With any
    // other kind of layout the cast gives null and the panel is not inserted.
    if (auto *principal = qobject_cast<QVBoxLayout *>(layout()))
        principal->insertWidget(1, filtros);

    BitBtn9 = BotaoListaMDFe(PainelBotoes(), u"BitBtn9"_s, u"Transmitir"_s);
    BitBtn10 = BotaoListaMDFe(PainelBotoes(), u"BitBtn10"_s, u"Imprimir"_s);
    BitBtn13 = BotaoListaMDFe(PainelBotoes(), u"BitBtn13"_s, u"EMail"_s);
    BitBtn11 = BotaoListaMDFe(PainelBotoes(), u"BitBtn11"_s, u"Consultar"_s);
    BitBtn12 = BotaoListaMDFe(PainelBotoes(), u"BitBtn12"_s, u"Servidor"_s);
    BitBtn15 = BotaoListaMDFe(PainelBotoes(), u"BitBtn15"_s, u"Cancelar"_s);
    PngBitBtn1 = BotaoListaMDFe(PainelBotoes(), u"PngBitBtn1"_s, u"Encerrar"_s);

    AdicionarCondutor1 = PopupLayout()->addAction(u"Adicionar Condutor"_s);
    AdicionarCondutor1->setObjectName(u"AdicionarCondutor1"_s);
    GerarCIOT1 = PopupLayout()->addAction(u"CIOT do MDF-e"_s);
    GerarCIOT1->setObjectName(u"GerarCIOT1"_s);
    LiberarDocumentos1 = PopupLayout()->addAction(u"Liberar Documentos (NF-e/CT-e)"_s);
    LiberarDocumentos1->setObjectName(u"LiberarDocumentos1"_s);
    LiberarDocumentos1->setToolTip(u"Remove o vínculo das NF-e/CT-e deste MDF-e para que possam ser usadas em "
                                   u"outro. Só permitido em rascunho ou cancelado."_s);
    SalvarXMLEncerramento1 = PopupLayout()->addAction(u"Salvar XML do Encerramento"_s);
    SalvarXMLEncerramento1->setObjectName(u"SalvarXMLEncerramento1"_s);
    ImprimirEncerramento1 = PopupLayout()->addAction(u"Imprimir Evento de Encerramento"_s);
    ImprimirEncerramento1->setObjectName(u"ImprimirEncerramento1"_s);

    // A failure is logged and shown, never left to the event loop.
    const auto liga = [this](QPushButton *botao, void (TFListaMDFe::*handler)()) {
        // The name handed to ExecutaHandler is the object name plus "Click", so "BitBtn9" gives
        // "BitBtn9Click". The button and the handler are captured by value because the connection
        // outlives this constructor's locals.
        connect(botao, &QPushButton::clicked, this, [this, botao, handler] {
            ExecutaHandler(u"FListaMDFe"_s, botao->objectName() + u"Click"_s, [this, handler] { (this->*handler)(); });
        });
    };
    liga(BitBtn9, &TFListaMDFe::BitBtn9Click);
    liga(BitBtn10, &TFListaMDFe::BitBtn10Click);
    liga(BitBtn13, &TFListaMDFe::BitBtn13Click);
    liga(BitBtn11, &TFListaMDFe::BitBtn11Click);
    liga(BitBtn12, &TFListaMDFe::BitBtn12Click);
    liga(BitBtn15, &TFListaMDFe::BitBtn15Click);
    liga(PngBitBtn1, &TFListaMDFe::PngBitBtn1Click);
    const auto ligaItem = [this](QAction *item, void (TFListaMDFe::*handler)()) {
        connect(item, &QAction::triggered, this, [this, item, handler] {
            ExecutaHandler(u"FListaMDFe"_s, item->objectName() + u"Click"_s, [this, handler] { (this->*handler)(); });
        });
    };
    ligaItem(AdicionarCondutor1, &TFListaMDFe::AdicionarCondutor1Click);
    ligaItem(GerarCIOT1, &TFListaMDFe::GerarCIOT1Click);
    ligaItem(LiberarDocumentos1, &TFListaMDFe::LiberarDocumentos1Click);
    ligaItem(SalvarXMLEncerramento1, &TFListaMDFe::SalvarXMLEncerramento1Click);
    ligaItem(ImprimirEncerramento1, &TFListaMDFe::ImprimirEncerramento1Click);
    GerarCIOT1->setEnabled(RotinaDocumentoDisponivel(TRotinaDocumento::ListaCiotDocumento));

    // idClicked comes from user clicks only, so the setChecked in FormShow does not run
    // cbPeriodoClick. The date and combo signals below also fire when code changes the value,
    // which is why they test FLoadingFilters.
    connect(grupoPeriodo, &QButtonGroup::idClicked, this, [this](int) { cbPeriodoClick(); });
    connect(dtIni, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!FLoadingFilters)
            AplicaFiltros();
    });
    connect(dtFim, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!FLoadingFilters)
            AplicaFiltros();
    });
    connect(cbStatus, &QComboBox::currentIndexChanged, this, [this] {
        if (!FLoadingFilters)
            AplicaFiltros();
    });
    dblMoseloSerie->_OnChange = [this](QObject *) { dblMoseloSerie_OnChange(); };
}

TFListaMDFe::~TFListaMDFe()
{
    // The child widgets are deleted after this body, by the base destructors. Clearing the
    // callback first keeps a late change of the lookup from calling into a window already partly
    // destroyed.
    dblMoseloSerie->_OnChange = nullptr;
    DGLista()->SetDataSource(nullptr);
}

// Gives 0 when there is no dataset, it is closed or empty, or no row is chosen. The tests run in
// that order, so the field is read only from an open dataset with a chosen row.
int TFListaMDFe::CodMdfeSelecionado() const
{
    const DataSet *ds = DataSetDoGrid(*DGLista());
    if (!ds || !ds->Active() || ds->IsEmpty() || ds->SemEscolha())
        return 0;
    return ds->FieldByName(u"codmdfe"_s).AsInteger();
}

// The comparison is exact, so case and spaces count. An empty status gives black, while an unknown
// one gives nullopt and leaves the cell's default colour.
std::optional<QColor> TFListaMDFe::CorStatus(const QString &status)
{
    if (status == u"Cancelado"_s)
        return QColor(Qt::red);
    if (status == u"Autorizado"_s)
        return QColor(Qt::darkGreen);
    if (status == u"Encerrado"_s)
        return QColor(Qt::gray);
    if (status.isEmpty())
        return QColor(Qt::black);
    return std::nullopt;
}

std::optional<QColor> TFListaMDFe::CorFonteLinha(int linha) const
{
    const DataSet *ds = DataSetDoGrid(*DGLista());
    // The row comes from the view's index, so it is checked against the dataset as it stands now,
    // which may be closed or hold fewer rows.
    if (!ds || !ds->Active() || linha < 0 || linha >= ds->RecordCount())
        return std::nullopt;
    // The status is taken by row number and not from the current record, since the grid paints
    // more rows than the selected one. A null status becomes an empty text and so is drawn in
    // black.
    const QVariant status = ds->ValorNaLinha(linha, ds->FieldByName(u"status"_s).Index());
    return CorStatus(status.isNull() ? QString() : status.toString());
}

// Gives the first and last day of the period whose id is `item`, both included. Any id other than
// 1, 2 or 3 means the current month, including the -1 that the button group returns when nothing
// is checked.
std::pair<QDate, QDate> TFListaMDFe::DatasPeriodo(int item, const QDate &hoje)
{
    switch (item) {
    case 1: {
        // Starting from day 1 keeps the subtraction within a valid date and crosses the year by
        // itself: any day in January gives 1 December of the year before. The end is then day 1
        // plus 30 days, 31 December; for a February of 28 days it is day 1 plus 27.
        const QDate mes = QDate(hoje.year(), hoje.month(), 1).addMonths(-1);
        return {mes, mes.addDays(mes.daysInMonth() - 1)};
    }
    case 2: return {QDate(hoje.year(), 1, 1), QDate(hoje.year(), 12, 31)};
    case 3: return {QDate(hoje.year() - 1, 1, 1), QDate(hoje.year() - 1, 12, 31)};
    default: {
        const QDate mes(hoje.year(), hoje.month(), 1);
        return {mes, mes.addDays(mes.daysInMonth() - 1)};
    }
    }
}

void TFListaMDFe::FormShow()
{
    // With the flag up, setting the combo and the two dates does not run AplicaFiltros. Otherwise
    // the list could be queried between the two setDate calls, with the new start and the old end.
    FLoadingFilters = true;
    if (grupoPeriodo->checkedId() < 0)
        grupoPeriodo->button(0)->setChecked(true);
    if (cbStatus->currentIndex() < 0)
        cbStatus->setCurrentIndex(0);
    const auto [inicio, fim] = DatasPeriodo(0, AgoraDoPrograma().Date());
    dtIni->setDate(inicio);
    dtFim->setDate(fim);
    FLoadingFilters = false;
    // The parameters are filled before the base FormShow, so that whatever it loads already has
    // the filters.
    PreencheParametrosFiltro();
    TFListaPadrao::FormShow();
}

void TFListaMDFe::PreencheParametrosFiltro()
{
    Parametros[2] = {u"dataini"_s, InicioDoDiaSql(dtIni->date())};
    Parametros[3] = {u"datafim"_s, FimDoDiaSql(dtFim->date())};
    const QString status = cbStatus->currentText();
    Parametros[4] = {u"statusfiltro"_s, status.isEmpty() ? u"Todos"_s : status};
}

void TFListaMDFe::AplicaFiltros()
{
    PreencheParametrosFiltro();
    IniciaLista();
}

// Reads the list again with the parameters it already has, after an action may have changed a row.
// AplicaFiltros is the one to use when a filter has changed.
void TFListaMDFe::RecarregaListaMDFe()
{
    cFuncoesModuloMDFe::LeListaDeNovo(DGLista()->GetDataSource());
}

void TFListaMDFe::cbPeriodoClick()
{
    if (FLoadingFilters)
        return;
    // Each setDate below would run AplicaFiltros through its signal. The flag holds both back, so
    // one click queries the list once, with the whole period in place.
    FLoadingFilters = true;
    const auto [inicio, fim] = DatasPeriodo(grupoPeriodo->checkedId(), AgoraDoPrograma().Date());
    dtIni->setDate(inicio);
    dtFim->setDate(fim);
    FLoadingFilters = false;
    AplicaFiltros();
}

void TFListaMDFe::dblMoseloSerie_OnChange()
{
    // A lookup without a value converts to 0, so clearing it selects no series.
    if (dblMoseloSerie->KeyValue().toInt() > 0)
        cFuncoesModuloMDFe::SelecionaModeloSerie(*this);
}

// The grid only supplies the code; the manifest returned is read at this moment by LeManifesto.
// Callers keep it as the "before" state that goes to AgeAposResposta, and on nullopt they simply
// leave.
std::optional<TFListaMDFe::TManifestoEscolhido> TFListaMDFe::ManifestoEscolhido()
{
    const TEscolhaNaLista escolha = cFuncoesModuloMDFe::EscolhaMDFe(cFuncoesModuloMDFe::kSelecioneMDFe);
    const DataSet *ds = RegistroEscolhido(DGLista()->GetDataSource(), escolha);
    if (!ds)
        return std::nullopt;
    std::optional<TManifestoEscolhido> lido =
        cFuncoesModuloMDFe::LeManifesto(ds->FieldByName(u"codmdfe"_s).AsInteger());
    // Gone since the list read it: the list tells it.
    if (!lido)
        RegistroEscolhido(DGLista()->GetDataSource(), escolha);
    return lido;
}

// Runs Age through AgeAposResposta with no refusal check of its own; LiberarDocumentos1Click calls
// AgeAposResposta directly because it has one. Acao is a lower-case verb phrase. Callers pass
// lambdas that capture their locals by reference, so Age must not be kept after this returns.
bool TFListaMDFe::AgeNoMotor(const TManifestoEscolhido &Antes, const QString &Acao, const std::function<void()> &Age)
{
    return cFuncoesModuloMDFe::AgeAposResposta(DGLista()->GetDataSource(), Antes, {Acao, {}, Age, true});
}

// Reads the current row of the grid without testing for a dataset, so call it only after
// ManifestoEscolhido has returned a manifest. Its callers rely on the short circuit of `||` for
// that order.
bool TFListaMDFe::ExigeEncerrado()
{
    const DataSet *ds = DataSetDoGrid(*DGLista());
    if (ds->FieldByName(u"status"_s).AsString().trimmed().compare(u"Encerrado"_s, Qt::CaseInsensitive) != 0) {
        ExibeAlerta(u"O MDF-e selecionado não está encerrado."_s, TTipoAlerta::TAPressioneESC);
        return false;
    }
    return true;
}

void TFListaMDFe::BtnNovoClick()
{
    TFListaPadrao::BtnNovoClick();
    // Without a chosen series the key converts to 0, and that is what Novo receives.
    cFuncoesModuloMDFe::Novo(DGLista()->GetDataSource(), dblMoseloSerie->KeyValue().toInt());
}

void TFListaMDFe::BtnAlterarClick()
{
    TFListaPadrao::BtnAlterarClick();
    cFuncoesModuloMDFe::Alterar(DGLista()->GetDataSource());
}

void TFListaMDFe::BtnApagarClick()
{
    TFListaPadrao::BtnApagarClick();
    cFuncoesModuloMDFe::Excluir(DGLista()->GetDataSource());
}

void TFListaMDFe::BtnPesquisaClick()
{
    TFListaPadrao::BtnPesquisaClick();
    cFuncoesModuloMDFe::Pesquisa(DGLista()->GetDataSource());
}

void TFListaMDFe::BitBtn9Click()
{
    const std::optional<TManifestoEscolhido> escolhido = ManifestoEscolhido();
    if (!escolhido)
        return;
    const int codigo = escolhido->Codigo;
    QStringList erros;
    QStringList avisos;
    // The checks run in a block of their own so that this engine is destroyed before the
    // validation window opens and before AgeNoMotor creates another one.
    bool valido = false;
    {
        std::unique_ptr<IMotorMDFe> motor = CriaMotorMDFe(false);
        // No check nor question when the certificate the transmission asks with first cannot sign.
        QString semCertificado;
        if (!motor->VerificarCertificado(codigo, semCertificado)) {
            MostraMensagemMotor(ResultadoNoManifesto(u"Transmissão do %1"_s.arg(escolhido->Nome), semCertificado));
            return;
        }
        // The header defaults are adjusted before the validation, so the check looks at the header
        // after that step.
        motor->AjustarDefaultsHeader(codigo);
        valido = motor->ValidarMDFeAntesTransmissao(codigo, erros, avisos);
    }
    bool forcar = false;
    // The window also opens when both lists are empty but the validation still returned false.
    // Leaving it in any way other than accepting stops the transmission and goes to
    // CorrigeCondutor.
    if (!erros.isEmpty() || !avisos.isEmpty() || !valido) {
        TFValidacaoMDFe validacao(this);
        validacao.CarregarResultado(&erros, &avisos);
        if (validacao.exec() != QDialog::Accepted) {
            CorrigeCondutor(codigo);
            return;
        }
        // Forcing is asked for only when the user accepted a list that had errors. Two warnings
        // and no error give false; one error gives true.
        forcar = !erros.isEmpty();
    }
    // What Transmitir returns is not tested: the message tells the outcome, and the list is read
    // again either way.
    AgeNoMotor(*escolhido, u"transmitir"_s, [&] {
        QString mensagem;
        MotorDoManifesto(escolhido->Nome)->Transmitir(codigo, mensagem, forcar);
        MostraMensagemMotor(ResultadoNoManifesto(u"Transmissão do %1"_s.arg(escolhido->Nome), mensagem));
        RecarregaListaMDFe();
    });
}

// "Corrigir" with a driver whose name the MDF-e cannot carry opens that driver's register:
// the name is fixed there, not in the manifest.
void TFListaMDFe::CorrigeCondutor(int CodMdfe)
{
    int condutor = 0;
    ExecutaHandler(u"FListaMDFe"_s, u"CorrigeCondutor"_s, [&] {
        const auto rel = ControllerMdfeCondutorRel::Listar(CodMdfe);
        // Stops at the first driver whose trimmed name is over the limit; a name of exactly
        // kMaxNomeCondutorMDFe characters passes. Relations whose driver is not found are skipped.
        for (int i = 0; i < rel->Count() && !condutor; ++i) {
            const auto c = ControllerMdfeCondutor::Obter((*rel)[i]->Codcondutor);
            if (c && c->Codcondutor > 0 && c->Nomecondutor.trimmed().size() > kMaxNomeCondutorMDFe)
                condutor = c->Codcondutor;
        }
    });
    // The register opens outside ExecutaHandler, after the search has ended. When no name is too
    // long, or the search failed before finding one, the code is still 0 and nothing opens.
    if (condutor)
        cFuncoesModuloCondutorMDFE::Modulo().Alterar(condutor);
}

void TFListaMDFe::BitBtn10Click()
{
    const std::optional<TManifestoEscolhido> escolhido = ManifestoEscolhido();
    if (!escolhido)
        return;
    const int codigo = escolhido->Codigo;
    AgeNoMotor(*escolhido, u"imprimir"_s, [&] {
        QString mensagem;
        // A message appears only when printing fails, and the list is not read again.
        if (!MotorDoManifesto(escolhido->Nome)->Imprimir(codigo, mensagem))
            MostraMensagemMotor(mensagem);
    });
}

void TFListaMDFe::BitBtn13Click()
{
    const std::optional<TManifestoEscolhido> escolhido = ManifestoEscolhido();
    if (!escolhido)
        return;
    const int codigo = escolhido->Codigo;
    TPedidoCampo pedido;
    pedido.tituloJanela = u"Enviar Email"_s;
    pedido.titulo = u"DAMDFE do %1. Email de destino:"_s.arg(escolhido->Nome);
    const std::optional<QString> para = PerguntaCampo(pedido);
    // Closing the question or leaving it blank ends the action without a message, before any
    // engine is created.
    if (!para || para->trimmed().isEmpty())
        return;
    AgeNoMotor(*escolhido, u"enviar o e-mail"_s, [&] {
        QString mensagem;
        MotorDoManifesto(escolhido->Nome)->EnviarEmail(codigo, *para, QString(), mensagem);
        MostraMensagemMotor(ResultadoNoManifesto(u"Email do DAMDFE do %1"_s.arg(escolhido->Nome), mensagem));
    });
}

void TFListaMDFe::BitBtn11Click()
{
    const std::optional<TManifestoEscolhido> escolhido = ManifestoEscolhido();
    if (!escolhido)
        return;
    const int codigo = escolhido->Codigo;
    TPedidoCampo pedido;
    pedido.tituloJanela = u"Consultar MDFe"_s;
    pedido.titulo = u"Chave de acesso (44 digitos)"_s;
    // The question starts with the key the list shows for the selected row; the user may replace
    // it with another one.
    pedido.valor = DataSetDoGrid(*DGLista())->FieldByName(u"idmdfe"_s).AsString();
    pedido.tamanhoMaximo = 44;
    pedido.tamanhoMinimo = 44;
    const std::optional<QString> chave = PerguntaCampo(pedido);
    if (!chave)
        return;
    // The manifest is read again because it may have been deleted while the question was open;
    // ManifestoEscolhido has then already told the user.
    const std::optional<TManifestoEscolhido> alvo = ManifestoEscolhido();
    if (!alvo)
        return;
    // A typed key is queried on the manifest that holds it.
    const int dono = chave->trimmed().isEmpty() ? codigo : TqxMDFe::ManifestoDaChave(*chave);
    // The name shown follows the key, not the selection. With manifest 12 selected, a blank key or
    // its own key shows the name of 12, a key held by manifest 30 shows the name of 30, and a key
    // that no stored manifest holds is shown itself.
    const QString nome = dono == codigo ? alvo->Nome
        : dono > 0                      ? cFuncoesModuloMDFe::NomeDoManifestoGravado(dono)
                                        : u"MDF-e de chave %1"_s.arg(chave->trimmed());
    QString mensagem;
    MotorDoManifesto(nome)->Consultar(codigo, *chave, mensagem);
    MostraMensagemMotor(ResultadoNoManifesto(u"Consulta do %1"_s.arg(nome), mensagem));
    RecarregaListaMDFe();
}

void TFListaMDFe::BitBtn12Click()
{
    QString mensagem;
    // The service status concerns no manifest, so nothing needs to be selected and the engine is
    // created without a name.
    CriaMotorMDFe(true)->StatusServico(mensagem);
    MostraMensagemMotor(mensagem);
}

void TFListaMDFe::BitBtn15Click()
{
    const std::optional<TManifestoEscolhido> escolhido = ManifestoEscolhido();
    if (!escolhido)
        return;
    const int codigo = escolhido->Codigo;
    TPedidoCampo pedido;
    pedido.tituloJanela = u"Cancelar MDFe"_s;
    pedido.titulo = u"Cancelar o %1. Justificativa (15 a 255 caracteres)"_s.arg(escolhido->Nome);
    // The limits repeat those in the question's text, so change both together.
    pedido.tamanhoMaximo = 255;
    pedido.tamanhoMinimo = 15;
    const std::optional<QString> justificativa = PerguntaCampo(pedido);
    if (!justificativa)
        return;
    AgeNoMotor(*escolhido, u"cancelar"_s, [&] {
        QString mensagem;
        MotorDoManifesto(escolhido->Nome)->Cancelar(codigo, *justificativa, mensagem);
        MostraMensagemMotor(ResultadoNoManifesto(u"Cancelamento do %1"_s.arg(escolhido->Nome), mensagem));
        RecarregaListaMDFe();
    });
}

void TFListaMDFe::PngBitBtn1Click()
{
    const std::optional<TManifestoEscolhido> escolhido = ManifestoEscolhido();
    if (!escolhido)
        return;
    const int codigo = escolhido->Codigo;
    QDateTime momento;
    {
        TFDadosEncerramento dados(this);
        dados.NomeiaManifesto(escolhido->Nome);
        // The suggested time is the present one in the issuer's state, which may differ from the
        // clock of a workstation in another time zone.
        dados.edtData->setText(AgoraNaUF(cFuncoesModuloMDFe::UFEmitente()).ToDateTime().toString(kFormatoDataHoraMDFe));
        if (dados.exec() != QDialog::Accepted)
            return;
        // The text is read inside the block because the dialog is destroyed at its end. Parsing is
        // strict: a day such as 31/02, or a time without seconds, gives an invalid value, which
        // the next test refuses.
        momento = QDateTime::fromString(dados.edtData->text(), kFormatoDataHoraMDFe);
    }
    if (!momento.isValid()) {
        ExibeAlerta(u"Data / Hora de encerramento inválida."_s, TTipoAlerta::TAPressioneESC);
        return;
    }
    AgeNoMotor(*escolhido, u"encerrar"_s, [&] {
        QString mensagem;
        MotorDoManifesto(escolhido->Nome)->Encerrar(codigo, momento, mensagem);
        MostraMensagemMotor(ResultadoNoManifesto(u"Encerramento do %1"_s.arg(escolhido->Nome), mensagem));
        RecarregaListaMDFe();
    });
}

void TFListaMDFe::AdicionarCondutor1Click()
{
    const std::optional<TManifestoEscolhido> escolhido = ManifestoEscolhido();
    if (!escolhido)
        return;
    const int codigo = escolhido->Codigo;
    // The driver is picked before AgeNoMotor, so another workstation may delete the record in
    // between. That is why the action reads it again by its code.
    const int condutor = cFuncoesModuloCondutorMDFE::Modulo().Pesquisa();
    if (condutor <= 0) {
        ExibeAlerta(u"Condutor não selecionado."_s, TTipoAlerta::TAPressioneESC);
        return;
    }
    AgeNoMotor(*escolhido, u"incluir o condutor"_s, [&] {
        DataSet &q = cFuncoesModuloMDFe::DM().QCondutor;
        // The query belongs to the shared module and may still be open with an earlier driver, so
        // it is closed before its parameter changes.
        q.Close();
        q.ParamByName(u"codcondutor"_s).SetAsInteger(condutor);
        q.Open();
        if (q.IsEmpty()) {
            q.Close();
            ExibeAlerta(u"O condutor código %1 não está mais cadastrado: outra estação o excluiu. Nada foi enviado."_s
                            .arg(condutor),
                        TTipoAlerta::TAPressioneESC);
            return;
        }
        // Name and CPF are copied out before the query closes, since the engine is called after
        // that.
        const QString nome = q.FieldByName(u"nomecondutor"_s).AsString();
        const QString cpf = q.FieldByName(u"cpfcondutor"_s).AsString();
        q.Close();
        QString mensagem;
        // Whatever the print does, a driver the authority registered is recorded.
        MotorDoManifesto(escolhido->Nome)->IncluirCondutor(codigo, nome, cpf, mensagem, condutor);
        MostraMensagemMotor(
            ResultadoNoManifesto(u"Inclusão do condutor %1 no %2"_s.arg(nome.trimmed(), escolhido->Nome), mensagem));
        RecarregaListaMDFe();
    });
}

void TFListaMDFe::GerarCIOT1Click()
{
    const std::optional<TManifestoEscolhido> escolhido = ManifestoEscolhido();
    if (!escolhido)
        return;
    const int codigo = escolhido->Codigo;
    ExecutaRotinaDocumento(TRotinaDocumento::ListaCiotDocumento, u"MDFe"_s, codigo, true);
}

namespace {

// Why the documents of the manifest may not be freed, as its stored status row stands; empty
// when they may.
QString RecusaLiberarDocumentos(const TMdfeXml &xml)
{
    // Called twice for one release: before the question, and again on the manifest as it stands
    // once the user has answered. Any status other than the two refused here, an empty one
    // included, still has to pass the pending key test.
    const QString status = xml.Status.trimmed();
    if (status.compare(u"Autorizado"_s, Qt::CaseInsensitive) == 0
        || status.compare(u"Encerrado"_s, Qt::CaseInsensitive) == 0)
        return u"Só é possível liberar documentos de MDF-e em rascunho ou cancelado."_s;
    // Sent without an answer: the authority may have authorised it with these documents.
    if (TqxMDFe::ChaveAguardaConsulta(xml))
        return u"Não é possível liberar os documentos: a SEFAZ pode já ter autorizado a chave %1 deste MDF-e, "
               "cuja transmissão ficou sem resposta.\r\nConsulte o MDF-e (Consultar) antes: se a SEFAZ não "
               "tiver a chave, os documentos poderão ser liberados."_s.arg(xml.Idmdfe.trimmed());
    return {};
}

int ContaDocumentosLiberar(Query &q, const QString &tabela, int codigo)
{
    // A table name cannot be a bound parameter, so it is put into the text. Pass only fixed names
    // from the code, as the callers do with nfemdfe and ctemdfe.
    q.SetSQL(u"SELECT COUNT(*) FROM %1 WHERE codmdfe = :c"_s.arg(tabela));
    q.ParamByName(u"c"_s).SetAsInteger(codigo);
    q.Open();
    const int n = q.FieldAt(0).AsInteger();
    q.Close();
    return n;
}

} // namespace

void TFListaMDFe::LiberarDocumentos1Click()
{
    const std::optional<TManifestoEscolhido> escolhido = ManifestoEscolhido();
    if (!escolhido)
        return;
    const int codigo = escolhido->Codigo;
    Connection *conexao = cFuncoesModuloMDFe::DM().Conexao();
    Query q(conexao);
    // Refusing here spares the user a question whose answer could not be carried out.
    if (const QString recusa = RecusaLiberarDocumentos(escolhido->Xml); !recusa.isEmpty()) {
        ExibeAlerta(recusa, TTipoAlerta::TAPressioneESC);
        return;
    }
    const int nfe = ContaDocumentosLiberar(q, u"nfemdfe"_s, codigo);
    const int cte = ContaDocumentosLiberar(q, u"ctemdfe"_s, codigo);
    if (nfe == 0 && cte == 0) {
        ExibeAlerta(u"Este MDF-e não tem NF-e nem CT-e vinculadas."_s, TTipoAlerta::TAPressioneESC);
        return;
    }
    const QString pergunta = QStringList{u"Liberar documentos do %1?"_s.arg(escolhido->Nome),
                                         u"  - %1 NF-e será(ão) desvinculada(s)"_s.arg(nfe),
                                         u"  - %1 CT-e será(ão) desvinculada(s)"_s.arg(cte),
                                         QString(),
                                         u"Os documentos voltam a ficar disponíveis para outro MDF-e."_s,
                                         u"Esta ação não pode ser desfeita."_s}
                                 .join(u"\r\n"_s);
    // The question holds nothing: another workstation may send the manifest or link a document
    // meanwhile; what it did is checked again under the lock.
    if (!ExibeAlerta(pergunta, TTipoAlerta::TASimNao))
        return;
    // An empty text means go on. The counts must still be those the user agreed to: if the
    // question said 3 NF-e and 1 CT-e and there are now 4 and 1, nothing is unlinked and the
    // message gives the new numbers.
    const auto recusa = [&](const cFuncoesModuloMDFe::TManifestoLido &agora) {
        if (const QString recusa = RecusaLiberarDocumentos(agora.Xml); !recusa.isEmpty())
            return recusa;
        const int nfeAgora = ContaDocumentosLiberar(q, u"nfemdfe"_s, codigo);
        const int cteAgora = ContaDocumentosLiberar(q, u"ctemdfe"_s, codigo);
        if (nfeAgora == nfe && cteAgora == cte)
            return QString();
        return u"Outra estação mudou os documentos do %1 enquanto a pergunta estava aberta: agora são %2 NF-e e %3 "
               "CT-e. Nada foi desvinculado; confira-os e tente de novo."_s.arg(escolhido->Nome)
            .arg(nfeAgora)
            .arg(cteAgora);
    };
    int liberadas[2] = {0, 0};
    const auto libera = [&] {
        // The two deletions and the zeroed totals are committed together, so the manifest never
        // keeps totals of documents it no longer has.
        conexao->StartTransaction();
        try {
            const QString exclusoes[] = {u"DELETE FROM nfemdfe WHERE codmdfe = :c"_s,
                                         u"DELETE FROM ctemdfe WHERE codmdfe = :c"_s};
            for (int i = 0; i < 2; ++i) {
                q.SetSQL(exclusoes[i]);
                q.ParamByName(u"c"_s).SetAsInteger(codigo);
                q.ExecSQL();
                // Read right after its own ExecSQL, because the same query object runs the next
                // statement.
                liberadas[i] = q.RowsAffected();
            }
            q.SetSQL(
                u"UPDATE mdfe SET qtdnfe = 0, qtdcte = 0, pesobruto = 0, valormercadoria = 0 WHERE codmdfe = :c"_s);
            q.ParamByName(u"c"_s).SetAsInteger(codigo);
            q.ExecSQL();
            conexao->Commit();
        } catch (...) {
            // A failing rollback is swallowed so that the `throw` below passes on the error that
            // caused it, not the one from the rollback.
            try {
                conexao->Rollback();
            } catch (...) {
            }
            throw;
        }
    };
    // When the action is refused, this returns without the success message and without reading the
    // list again.
    if (!cFuncoesModuloMDFe::AgeAposResposta(DGLista()->GetDataSource(), *escolhido,
                                             {u"liberar os documentos"_s, recusa, libera}))
        return;
    // These are the rows actually deleted, not the counts shown in the question.
    ExibeAlerta(u"%1 NF-e e %2 CT-e desvinculadas com sucesso."_s.arg(liberadas[0]).arg(liberadas[1]),
                TTipoAlerta::TAPressioneESC);
    RecarregaListaMDFe();
}

void TFListaMDFe::SalvarXMLEncerramento1Click()
{
    const std::optional<TManifestoEscolhido> escolhido = ManifestoEscolhido();
    if (!escolhido || !ExigeEncerrado())
        return;
    const int codigo = escolhido->Codigo;
    TPedidoArquivo pedido;
    pedido.tipo = TTipoDialogoArquivo::Pasta;
    pedido.titulo = u"Selecione a pasta onde salvar o XML do encerramento"_s;
    const std::optional<QString> pasta = EscolheArquivo(pedido);
    // Closing the folder dialog, or an empty path, ends the action without a message.
    if (!pasta || pasta->isEmpty())
        return;
    AgeNoMotor(*escolhido, u"salvar o XML do encerramento"_s, [&] {
        QString mensagem;
        MotorDoManifesto(escolhido->Nome)->SalvarXmlEncerramento(codigo, *pasta, mensagem);
        MostraMensagemMotor(mensagem);
    });
}

void TFListaMDFe::ImprimirEncerramento1Click()
{
    const std::optional<TManifestoEscolhido> escolhido = ManifestoEscolhido();
    if (!escolhido || !ExigeEncerrado())
        return;
    const int codigo = escolhido->Codigo;
    AgeNoMotor(*escolhido, u"imprimir o encerramento"_s, [&] {
        QString mensagem;
        // As in BitBtn10Click, the engine's message is shown only when printing fails.
        if (!MotorDoManifesto(escolhido->Nome)->ImprimirEncerramento(codigo, mensagem))
            MostraMensagemMotor(mensagem);
    });
}

TFPesquisaMDFe::TFPesquisaMDFe(QWidget *parent) : TFPesquisaPadrao(parent)
{
    setObjectName(u"FPesquisaMDFe"_s);
    setWindowTitle(u"Pesquisa MDFe"_s);
    DSPesquisa()->SetDataSet(&cFuncoesModuloMDFe::DM().QPesquisaMDFe);
}

TFPesquisaMDFe::~TFPesquisaMDFe()
{
    // The data source is detached from the query, which belongs to the shared module and outlives
    // this window.
    DSPesquisa()->SetDataSet(nullptr);
}

void TFPesquisaMDFe::BtnNovoClick()
{
    TFPesquisaPadrao::BtnNovoClick();
    // This window has no series field of its own, so a new manifest starts from the module's last
    // model and series.
    cFuncoesModuloMDFe::Novo(DSPesquisa(), cFuncoesModuloMDFe::UltimoModeloSerie());
}

void TFPesquisaMDFe::BtnAlterarClick()
{
    TFPesquisaPadrao::BtnAlterarClick();
    // The same Alterar as in the list, given this window's data source so that it works on the row
    // found by the search.
    cFuncoesModuloMDFe::Alterar(DSPesquisa());
}
