#include "UCarregando.h"

#include "uModulos.h"
#include "util/uLogErro.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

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

QString NomeFuncao(TTipoCarregando tipo)
{
    return tipo == TTipoCarregando::TCInicio ? u"Carregando.TCInicio"_s : u"Carregando.TCFim"_s;
}

void Abre()
{
    auto &janela = FCarregando();
    if (!janela) {
        janela = std::make_unique<TFCarregando>();
        if (const QScreen *tela = QGuiApplication::primaryScreen())
            janela->move(tela->geometry().center() - janela->rect().center());
        qRemovePostRoutine(LiberaNoFim);
        qAddPostRoutine(LiberaNoFim);
    }
    janela->show();
    QCoreApplication::processEvents();
    janela->raise();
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
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(u"FCarregando"_s);
    setWindowTitle(u"Carregando"_s);
    setFixedSize(512, 159);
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
    m_label1->setFixedHeight(70);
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
    grupo->addStretch();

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
    QCoreApplication::processEvents();
}

TFCarregando *JanelaCarregando()
{
    return FCarregando().get();
}
