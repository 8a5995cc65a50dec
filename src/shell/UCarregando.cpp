#include "UCarregando.h"

#include "uGerenciadorJanelas.h"
#include "uModulos.h"
#include "util/uLogErro.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QApplication>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<TFCarregando> &FCarregando()
{
    static std::unique_ptr<TFCarregando> janela;
    return janela;
}

// A window still open when the application ends goes with it, not after it.
void LiberaNoFim()
{
    FCarregando().reset();
}

// The size of the window and of its text, plain and while it waits for another workstation
// (room for the button and four lines).
const QSize kTamanhoCarregando(512, 159);
const QSize kTamanhoEspera(512, 240);
constexpr int kAlturaTexto = 70;
constexpr int kAlturaTextoEspera = 110;
// How long the window waits to be on the display before the caller's work goes on without it
// (a display that never shows it does not hold the program).
constexpr int kPrazoNaTelaMs = 2000;
// How often the wait looks at the screen again while it does not show the window.
constexpr int kReolharMs = 20;

// The wait for another workstation under way: whether the clerk gave up, and what the window
// was before it (a wait has a window of its own).
struct TEsperaCarregando
{
    bool ativa = false;
    bool desistiu = false;
    bool estavaAberta = false;
    QString textoAnterior;
};

TEsperaCarregando &EsperaCarregando()
{
    static TEsperaCarregando espera;
    return espera;
}

QString NomeFuncao(TTipoCarregando tipo)
{
    return tipo == TTipoCarregando::TCInicio ? u"Carregando.TCInicio"_s : u"Carregando.TCFim"_s;
}

void Centraliza(QWidget &janela)
{
    if (const QScreen *tela = QGuiApplication::primaryScreen())
        janela.move(tela->geometry().center() - janela.rect().center());
}

TFCarregando &Cria()
{
    auto &janela = FCarregando();
    if (!janela) {
        janela = std::make_unique<TFCarregando>();
        Centraliza(*janela);
        qRemovePostRoutine(LiberaNoFim);
        qAddPostRoutine(LiberaNoFim);
    }
    return *janela;
}

// Whether the screen shows the window's text as the program paints it: the display's own pixels
// at the label's place against the label rendered now. True where the screen cannot be read so
// (Qt's word that it is painted and exposed is all there is then).
bool TextoNosPixels(TFCarregando &janela)
{
    QLabel &rotulo = *janela.Label1();
    const QRect local(rotulo.mapTo(&janela, QPoint()), rotulo.size());
    const QRect naTela(janela.mapToGlobal(local.topLeft()), local.size());
    if (janela.devicePixelRatio() != 1 || !janela.screen() || !janela.screen()->geometry().contains(naTela))
        return true;
    const QImage tela = PixelsDaTela(janela, naTela);
    if (tela.isNull())
        return true;
    const QImage esperada = janela.grab(local).toImage().convertToFormat(QImage::Format_RGB32);
    if (esperada.size() != tela.size())
        return true;
    // Alike within a trace of colour, on all but 1% of the pixels.
    int diferentes = 0;
    for (int y = 0; y < tela.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(tela.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(esperada.constScanLine(y));
        for (int x = 0; x < tela.width(); ++x)
            diferentes += qAbs(qRed(a[x]) - qRed(b[x])) > 8 || qAbs(qGreen(a[x]) - qGreen(b[x])) > 8
                          || qAbs(qBlue(a[x]) - qBlue(b[x])) > 8;
    }
    return diferentes <= tela.width() * tela.height() / 100;
}

// Handles events until the screen shows the window with its current text, at most
// kPrazoNaTelaMs: a window manager maps and exposes a new window only after some round trips (and
// one that frames it may lose what was painted before), and the caller's work that follows
// handles no events until it ends. Painted again while the screen does not show it.
void EsperaNaTela(TFCarregando &janela)
{
    QPointer<TFCarregando> guarda(&janela);
    const QDeadlineTimer prazo(kPrazoNaTelaMs);
    // Wakes the wait to look at the screen again when nothing else comes.
    QTimer despertador;
    despertador.setSingleShot(true);
    despertador.setTimerType(Qt::PreciseTimer);
    while (guarda && guarda->isVisible() && !prazo.hasExpired()) {
        if (guarda->TextoNaTela()) {
            if (TextoNosPixels(*guarda))
                break;
            // A window manager that stacked it below or lost what was painted: once more.
            guarda->raise();
            guarda->repaint();
        }
        if (!despertador.isActive())
            despertador.start(int(qBound(qint64(1), prazo.remainingTime(), qint64(kReolharMs))));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    SincronizaDisplay();
}

// The waiting window stays above the window the clerk works in (the window manager keeps it
// there, modal dialogs included), brought to the front.
void PoeNaFrente(TFCarregando &janela)
{
    (void)janela.winId();
    QWidget *dona = JanelaDona(janela);
    if (QWindow *propria = janela.windowHandle())
        propria->setTransientParent(dona ? dona->windowHandle() : nullptr);
    janela.show();
    janela.raise();
}

void Abre()
{
    TFCarregando &janela = Cria();
    janela.PedePintura();
    PoeNaFrente(janela);
    EsperaNaTela(janela);
}

void Fecha()
{
    auto &janela = FCarregando();
    if (!janela)
        return;
    janela->close();
    janela.reset();
}

} // namespace

TFCarregando::TFCarregando(QWidget *parent)
    // A tool window: X11 gives a plain one no transient hint, and the window manager then keeps it
    // above nothing.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    // The focus stays with the window the clerk works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(u"FCarregando"_s);
    setWindowTitle(u"Carregando"_s);
    setFixedSize(kTamanhoCarregando);
    QPalette moldura = palette();
    moldura.setColor(QPalette::Window, QColor(102, 151, 216));
    setPalette(moldura);
    setAutoFillBackground(true);

    auto *externo = new QVBoxLayout(this);
    externo->setContentsMargins(3, 3, 3, 3);
    auto *Panel1 = new QWidget;
    Panel1->setObjectName(u"Panel1"_s);
    QPalette branco = Panel1->palette();
    branco.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(branco);
    Panel1->setAutoFillBackground(true);
    externo->addWidget(Panel1);

    auto *painel = new QVBoxLayout(Panel1);
    painel->setContentsMargins(3, 3, 3, 3);
    auto *GroupBox1 = new QGroupBox;
    GroupBox1->setObjectName(u"GroupBox1"_s);
    painel->addWidget(GroupBox1);

    auto *grupo = new QVBoxLayout(GroupBox1);
    grupo->setContentsMargins(6, 0, 6, 0);
    m_label1 = new QLabel(u"Processando..."_s);
    m_label1->setObjectName(u"Label1"_s);
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_label1->setWordWrap(true);
    m_label1->setFixedHeight(kAlturaTexto);
    m_label1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont fonte(u"Arial"_s);
    fonte.setPixelSize(21);
    fonte.setBold(true);
    m_label1->setFont(fonte);
    grupo->addWidget(m_label1);

    m_progressBar1 = new QProgressBar;
    m_progressBar1->setObjectName(u"ProgressBar1"_s);
    m_progressBar1->setRange(0, 100);
    m_progressBar1->setValue(0);
    m_progressBar1->setTextVisible(false);
    m_progressBar1->setFixedHeight(21);
    grupo->addWidget(m_progressBar1);
    m_btnDesistir = new QPushButton(u"Desistir"_s);
    m_btnDesistir->setObjectName(u"btnDesistir"_s);
    m_btnDesistir->setAutoDefault(false);
    m_btnDesistir->setToolTip(u"Para de esperar pela outra estação; nada é enviado."_s);
    m_btnDesistir->hide();
    connect(m_btnDesistir, &QPushButton::clicked, this, [] { EsperaCarregando().desistiu = true; });
    grupo->addWidget(m_btnDesistir, 0, Qt::AlignHCenter);
    grupo->addStretch();

    m_label1->installEventFilter(this);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(u"Timer1"_s);
    m_timer1->setInterval(1);
    connect(m_timer1, &QTimer::timeout, this, &TFCarregando::Timer1Timer);
}

void TFCarregando::Timer1Timer()
{
    // The bar refuses values past its end, so step up to it at most.
    m_progressBar1->setValue(qMin(m_progressBar1->value() + 5, m_progressBar1->maximum()));
    if (m_progressBar1->value() >= m_progressBar1->maximum()) {
        m_progressBar1->setValue(1);
        QCoreApplication::processEvents();
    }
}

void TFCarregando::PedePintura()
{
    m_textoPintado = false;
    m_label1->update();
}

bool TFCarregando::TextoNaTela() const
{
    const QWindow *propria = windowHandle();
    return m_textoPintado && propria && propria->isExposed();
}

bool TFCarregando::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_label1 && evento->type() == QEvent::Paint)
        m_textoPintado = true;
    return QWidget::eventFilter(objeto, evento);
}

void TFCarregando::showEvent(QShowEvent *evento)
{
    QWidget::showEvent(evento);
    m_timer1->start();
}

void TFCarregando::hideEvent(QHideEvent *evento)
{
    m_timer1->stop();
    QWidget::hideEvent(evento);
}

void Carregando(TTipoCarregando Tipo)
{
    try {
        if (Tipo == TTipoCarregando::TCInicio)
            Abre();
        else
            Fecha();
    } catch (...) {
        GravaLogFuncao(NomeFuncao(Tipo), MensagemExcecao(std::current_exception()), false);
    }
}

void AtualizaTextoCarregando(const QString &Texto)
{
    TFCarregando *janela = FCarregando().get();
    if (!janela || Texto.isEmpty())
        return;
    janela->Label1()->setText(Texto);
    janela->PedePintura();
    EsperaNaTela(*janela);
}

TFCarregando *JanelaCarregando()
{
    return FCarregando().get();
}

namespace {

// A new window made for the wait: modal (its modality is set before it first shows, and a
// window made for it gets the focus on every platform), with the button and room for it.
TFCarregando &CriaParaEspera()
{
    Fecha();
    TFCarregando &janela = Cria();
    janela.setWindowModality(Qt::ApplicationModal);
    janela.setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
    janela.setAttribute(Qt::WA_ShowWithoutActivating, false);
    janela.BtnDesistir()->show();
    janela.Label1()->setFixedHeight(kAlturaTextoEspera);
    janela.setFixedSize(kTamanhoEspera);
    Centraliza(janela);
    return janela;
}

void RegistraFalhaEspera(const QString &funcao)
{
    GravaLogFuncao(funcao, MensagemExcecao(std::current_exception()), false);
}

} // namespace

void InicioEsperaCarregando(const QString &Texto)
{
    try {
        TEsperaCarregando &espera = EsperaCarregando();
        const TFCarregando *aberta = FCarregando().get();
        espera = {true, false, aberta && aberta->isVisible(), aberta ? aberta->Label1()->text() : QString()};
        TFCarregando &janela = CriaParaEspera();
        janela.Label1()->setText(Texto);
        janela.PedePintura();
        PoeNaFrente(janela);
        janela.activateWindow();
        EsperaNaTela(janela);
    } catch (...) {
        RegistraFalhaEspera(u"InicioEsperaCarregando"_s);
    }
}

bool ContinuaEsperaCarregando()
{
    try {
        QCoreApplication::processEvents();
    } catch (...) {
        RegistraFalhaEspera(u"ContinuaEsperaCarregando"_s);
    }
    const TEsperaCarregando &espera = EsperaCarregando();
    return espera.ativa && !espera.desistiu && FCarregando();
}

void FimEsperaCarregando()
{
    const TEsperaCarregando espera = std::exchange(EsperaCarregando(), {});
    if (!espera.ativa)
        return;
    try {
        Fecha();
        if (!espera.estavaAberta)
            return;
        Cria().Label1()->setText(espera.textoAnterior);
        Abre();
    } catch (...) {
        RegistraFalhaEspera(u"FimEsperaCarregando"_s);
    }
}
