/*
 * Builds a small fixed-size window with a status text laid over a progress bar, in two variants
 * that differ in object name and frame colour. MostraEtapa serves callers that keep the event loop
 * busy and handles pending events itself; DefineBarra and DefineStatus only set values and leave
 * the painting to a running loop. DefineBarra remembers the scale of the last size it was given,
 * so the size has to come before the positions measured against it.
 */
#include "uStatusAtualizacao.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <limits>

using namespace Qt::StringLiterals;

namespace {
QFont Tahoma(int pixels)
{
    QFont fonte(u"Tahoma"_s);
    fonte.setPixelSize(pixels);
    fonte.setBold(true);
    return fonte;
}
} // namespace

TFStatusAtualizacao::TFStatusAtualizacao(QWidget *parent)
    : TFStatusAtualizacao(u"FStatusAtualizacao"_s, QColor(102, 151, 216), parent)
{
}

TFStatusAtualizacaoAPI::TFStatusAtualizacaoAPI(QWidget *parent)
    : TFStatusAtualizacao(u"FStatusAtualizacaoAPI"_s, QColor(102, 152, 216), parent)
{
}

TFStatusAtualizacao::TFStatusAtualizacao(const QString &nome, const QColor &fundo, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(nome);
    setFixedSize(593, 226);
    setAutoFillBackground(true);
    QPalette moldura = palette();
    moldura.setColor(QPalette::Window, fundo);
    setPalette(moldura);

    auto *painel = new QFrame;
    painel->setAutoFillBackground(true);
    QPalette branco = painel->palette();
    branco.setColor(QPalette::Window, Qt::white);
    painel->setPalette(branco);
    auto *externo = new QVBoxLayout(this);
    // These 4 pixels let the window's background show around the white panel as a coloured frame.
    externo->setContentsMargins(4, 4, 4, 4);
    externo->addWidget(painel);

    auto *label1 = new QLabel(u"Aguarde Realizando Atualização do Sistema."_s);
    label1->setObjectName(u"Label1"_s);
    label1->setFont(Tahoma(27));
    label1->setAlignment(Qt::AlignCenter);
    label1->setWordWrap(true);
    QPalette destaque = label1->palette();
    destaque.setColor(QPalette::WindowText, destaque.color(QPalette::Highlight));
    label1->setPalette(destaque);

    auto *figura = new QLabel;
    figura->setObjectName(u"pnFigura"_s);
    figura->setFixedWidth(233);
    figura->setFrameShape(QFrame::Box);
    figura->setAlignment(Qt::AlignCenter);
    figura->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(96, 96));

    m_progresso = new QProgressBar;
    m_progresso->setObjectName(u"ProgressBar1"_s);
    m_progresso->setFixedHeight(16);
    m_progresso->setTextVisible(false);
    // The label is a child of the bar and fills it through a layout, so the text stays centred
    // over it. The bar's own percentage is off to keep the two from overlapping.
    m_lbStatus = new QLabel(u"..."_s, m_progresso);
    m_lbStatus->setTextFormat(Qt::PlainText);
    m_lbStatus->setObjectName(u"LbStatus"_s);
    m_lbStatus->setFont(Tahoma(11));
    m_lbStatus->setAlignment(Qt::AlignCenter);
    auto *sobreBarra = new QHBoxLayout(m_progresso);
    sobreBarra->setContentsMargins(0, 0, 0, 0);
    sobreBarra->addWidget(m_lbStatus);

    auto *topo = new QHBoxLayout;
    topo->addWidget(label1, 1);
    topo->addWidget(figura);
    auto *interno = new QVBoxLayout(painel);
    interno->addLayout(topo, 1);
    interno->addWidget(m_progresso);

    // The fixed size makes rect() valid before the window is first shown.
    if (const QScreen *tela = QApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}

void TFStatusAtualizacao::MostraEtapa(const QString &texto, int posicao, int maximo)
{
    // The text first: the bar repaints itself, and the text over it, as soon as its value changes.
    m_lbStatus->setText(texto);
    m_progresso->setMaximum(maximo);
    m_progresso->setValue(posicao);
    // Handlers of other pending events may also run inside this call, so the caller's state must
    // allow for that.
    QApplication::processEvents();
}

void TFStatusAtualizacao::DefineBarra(qint64 posicao, qint64 maximo)
{
    if (maximo >= 0) {
        // The bar counts in int. A size of 5,000,000,000 gives 2 + 1 = 3, so the maximum becomes
        // 1,666,666,666 and position 3,000,000,000 shows as 1,000,000,000. Small sizes keep scale
        // 1, and size 0 turns the bar into a busy indicator.
        m_escala = maximo / std::numeric_limits<int>::max() + 1;
        m_progresso->setMaximum(int(maximo / m_escala));
    }
    // A position below zero or past the end is held at the nearest limit.
    m_progresso->setValue(int(qBound(qint64(0), posicao / m_escala, qint64(m_progresso->maximum()))));
}

void TFStatusAtualizacao::DefineStatus(const QString &texto)
{
    m_lbStatus->setText(texto);
}
