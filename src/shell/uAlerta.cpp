/*
 * Shows a modal message, either a notice or a question with two buttons, and returns whether the
 * user confirmed. ExibeAlertaPadrao builds the dialog, sizes it to the text and hands it to
 * MostraAlerta, which prepares it for the alert type, runs it and reads the answer. The answer
 * lives in m_resposta: it is set to false on show, and only the confirm button makes it true. Keys
 * and clicks from the children pass through one event filter, and the dialog ends through done().
 */
#include "uAlerta.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The same blue as the background of FADM, which has its own copy in a style sheet.
const QColor CorMoldura(102, 151, 216);

// Sizes are in pixels, not points, so they keep step with the fixed pixel heights and widths of
// the layout.
QFont Fonte(const QString &familia, int pixels, bool negrito)
{
    QFont fonte(familia);
    fonte.setPixelSize(pixels);
    fonte.setBold(negrito);
    return fonte;
}

// The palette alone is not enough for a child widget: without autoFillBackground it would let its
// parent's colour through.
void PintaFundo(QWidget *widget, const QColor &cor)
{
    QPalette paleta = widget->palette();
    paleta.setColor(QPalette::Window, cor);
    widget->setPalette(paleta);
    widget->setAutoFillBackground(true);
}

// The fallback keeps the size and position sums usable when there is no primary screen.
QRect GeometriaTela()
{
    if (const QScreen *tela = QGuiApplication::primaryScreen())
        return tela->geometry();
    return QRect(0, 0, 800, 600);
}

} // namespace

// The empty QFont stands for "not set": CriaBotoes then leaves the buttons their own font.
TFAlerta::TFAlerta(QWidget *parent)
    : TFAlerta(TEstilo{Fonte(u"MS Reference Sans Serif"_s, 16, true), QMargins(3, 3, 3, 25),
                       Fonte(u"MS Sans Serif"_s, 13, false), 17, 0, QFont(), 28, QSize(75, 28),
                       QSize(75, 28), 3, 3},
               u"FAlerta"_s, parent)
{
}

TFAlerta::TFAlerta(const TEstilo &estilo, const QString &nome, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(nome);
    setModal(true);
    PintaFundo(this, CorMoldura);
    Cria(estilo);
    // The filters go in after Cria because findChildren sees only widgets that already exist. A
    // child added later needs its own installEventFilter, or its keys and clicks escape the
    // handling here.
    installEventFilter(this);
    for (QWidget *filho : findChildren<QWidget *>())
        filho->installEventFilter(this);
}

void TFAlerta::Cria(const TEstilo &estilo)
{
    auto *moldura = new QVBoxLayout(this);
    // These 3 pixels leave the dialog's own colour visible around the white panel and so draw the
    // frame.
    moldura->setContentsMargins(3, 3, 3, 3);
    Panel2 = new QFrame;
    Panel2->setObjectName(u"Panel2"_s);
    PintaFundo(Panel2, Qt::white);
    moldura->addWidget(Panel2);

    auto *painel = new QVBoxLayout(Panel2);
    painel->setContentsMargins(0, 0, 0, 0);
    painel->setSpacing(0);

    texto = new QLabel;
    texto->setObjectName(u"texto"_s);
    // Plain text shows a message containing "<" or "&" as it stands instead of reading it as
    // markup.
    texto->setTextFormat(Qt::PlainText);
    texto->setAlignment(Qt::AlignCenter);
    texto->setWordWrap(true);
    texto->setFont(estilo.fonteTexto);
    // The label's size hint is ignored so that a long message cannot stretch the layout;
    // AjustaTamanhoAlerta sets the size of the dialog.
    texto->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto *areaTexto = new QVBoxLayout;
    areaTexto->setContentsMargins(estilo.margemTexto);
    areaTexto->addWidget(texto);
    painel->addLayout(areaTexto, 1);

    painel->addWidget(CriaBotoes(estilo));

    Label2 = new QLabel(u"Pressione ESC para continuar."_s);
    Label2->setObjectName(u"Label2"_s);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setFont(estilo.fonteRodape);
    Label2->setFixedHeight(estilo.alturaRodape);
    painel->addWidget(Label2);
    painel->addSpacing(estilo.margemInferiorRodape);
}

// Two halves; each button sits against the centre line.
QWidget *TFAlerta::CriaBotoes(const TEstilo &estilo)
{
    GridPanel1 = new QWidget;
    GridPanel1->setObjectName(u"GridPanel1"_s);
    GridPanel1->setFixedHeight(estilo.alturaBotoes);
    auto *linha = new QHBoxLayout(GridPanel1);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);

    BtnConfirmar = new QPushButton(u"Confirmar"_s);
    BtnConfirmar->setObjectName(u"BtnConfirmar"_s);
    BtnCancelar = new QPushButton(u"Cancelar"_s);
    BtnCancelar->setObjectName(u"BtnCancelar"_s);
    for (QPushButton *botao : {BtnConfirmar, BtnCancelar}) {
        // Lets Enter press the focused button; FormKeyDown leaves that key alone.
        botao->setAutoDefault(true);
        if (estilo.fonteBotoes != QFont())
            botao->setFont(estilo.fonteBotoes);
    }
    BtnConfirmar->setFixedSize(estilo.tamanhoConfirmar);
    BtnCancelar->setFixedSize(estilo.tamanhoCancelar);

    auto *esquerda = new QHBoxLayout;
    esquerda->setContentsMargins(0, 0, estilo.margemConfirmar, 0);
    esquerda->addStretch();
    esquerda->addWidget(BtnConfirmar);
    auto *direita = new QHBoxLayout;
    direita->setContentsMargins(estilo.margemCancelar, 0, 0, 0);
    direita->addWidget(BtnCancelar);
    direita->addStretch();
    // Equal halves whatever the buttons' widths.
    const int metade = qMax(estilo.tamanhoConfirmar.width() + estilo.margemConfirmar,
                            estilo.tamanhoCancelar.width() + estilo.margemCancelar);
    auto *colunaEsquerda = new QWidget;
    colunaEsquerda->setLayout(esquerda);
    colunaEsquerda->setMinimumWidth(metade);
    auto *colunaDireita = new QWidget;
    colunaDireita->setLayout(direita);
    colunaDireita->setMinimumWidth(metade);
    linha->addWidget(colunaEsquerda, 1);
    linha->addWidget(colunaDireita, 1);

    connect(BtnConfirmar, &QPushButton::clicked, this, &TFAlerta::BtnConfirmarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFAlerta::BtnCancelarClick);
    return GridPanel1;
}

// Must run before the dialog is shown, since FormShow picks the focus from the type and from the
// buttons' visibility. The two caption arguments count only for TAPersonalizado.
void TFAlerta::Prepara(const QString &Texto, TTipoAlerta Tipo, const QString &CaptionConfirmar,
                       const QString &CaptionCancelar)
{
    const auto mostraBotoes = [this](const QString &confirmar, const QString &cancelar) {
        GridPanel1->show();
        BtnConfirmar->show();
        BtnCancelar->show();
        Label2->hide();
        BtnConfirmar->setText(confirmar);
        BtnCancelar->setText(cancelar);
    };
    GridPanel1->hide();
    switch (Tipo) {
    case TTipoAlerta::TAConfirmaCancela:
        mostraBotoes(u"Confirmar"_s, u"Cancelar"_s);
        break;
    case TTipoAlerta::TASimNao:
    // TANaoSim has the same captions in the same places as TASimNao; it differs only in FormShow,
    // which puts the focus on "Não".
    case TTipoAlerta::TANaoSim:
        mostraBotoes(u"Sim"_s, u"Não"_s);
        break;
    case TTipoAlerta::TAPressioneESC:
        BtnConfirmar->hide();
        BtnCancelar->hide();
        Label2->show();
        break;
    case TTipoAlerta::TAPersonalizado:
        mostraBotoes(CaptionConfirmar, CaptionCancelar);
        break;
    }
    texto->setText(Texto);
    m_tipoAlerta = Tipo;
}

void TFAlerta::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    FormShow();
}

void TFAlerta::FormShow()
{
    raise();
    // Starting from false makes Esc and a click on a notice count as not confirmed, and clears the
    // answer of an earlier showing of the same form.
    m_resposta = false;
    // False after Prepara with TAPressioneESC, which hides the buttons; there is then nothing to
    // focus.
    if (BtnConfirmar->isVisibleTo(this)) {
        if (m_tipoAlerta == TTipoAlerta::TANaoSim)
            BtnCancelar->setFocus(Qt::OtherFocusReason);
        else
            BtnConfirmar->setFocus(Qt::OtherFocusReason);
    }
    raise();
    activateWindow();
    // Replaces the caption given in Cria, so a change of wording there does not reach the user.
    Label2->setText(u"Pressione ESC ou Click Aqui Para Continuar"_s);
}

// Only the dialog's own answers close it: a close asked from outside (Alt+F4 through the
// window manager) is refused.
void TFAlerta::closeEvent(QCloseEvent *evento)
{
    // done() is not stopped by this, so the buttons, Esc and the click on a notice still close the
    // dialog.
    evento->ignore();
}

// Key preview: every key pressed anywhere in the dialog comes here first.
bool TFAlerta::eventFilter(QObject *objeto, QEvent *evento)
{
    switch (evento->type()) {
    case QEvent::KeyPress:
        // True stops the key here; false lets it go on to the focused control, which Tab, Space
        // and Enter need. A key that a child ignores travels up to its parents and may pass this
        // filter again.
        return FormKeyDown(static_cast<const QKeyEvent &>(*evento));
    case QEvent::MouseButtonRelease:
        // The buttons are left out on purpose: swallowing their release event would keep them from
        // ever being clicked.
        if (objeto == texto || objeto == Label2 || objeto == Panel2) {
            if (static_cast<const QMouseEvent *>(evento)->button() == Qt::LeftButton)
                FechaSePressioneESC();
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(objeto, evento);
}

bool TFAlerta::FormKeyDown(const QKeyEvent &tecla)
{
    const Qt::KeyboardModifiers mods = tecla.modifiers();
    // Copies the whole message, for example to pass on an error text.
    if (mods.testFlag(Qt::ControlModifier) && tecla.key() == Qt::Key_C) {
        if (QClipboard *area = QGuiApplication::clipboard())
            area->setText(texto->text());
        return true;
    }
    if (mods.testFlag(Qt::AltModifier) && tecla.key() == Qt::Key_F4)
        return true;
    // Esc closes questions as well as notices. m_resposta is still false from FormShow, so it
    // counts as a "no".
    if (tecla.key() == Qt::Key_Escape) {
        done(QDialog::Rejected);
        return true;
    }
    return false;
}

void TFAlerta::BtnConfirmarClick()
{
    // Set before done(), which ends exec(); MostraAlerta returns this field and not the dialog's
    // result code.
    m_resposta = true;
    done(QDialog::Accepted);
}

void TFAlerta::BtnCancelarClick()
{
    m_resposta = false;
    done(QDialog::Rejected);
}

// A click on the text must not answer a question, so it closes notices only.
void TFAlerta::FechaSePressioneESC()
{
    if (m_tipoAlerta == TTipoAlerta::TAPressioneESC)
        done(QDialog::Rejected);
}

// Wraps the text at half the screen width and centres the dialog. On a 1920 x 1080 screen at the
// origin, a text of 700 x 200 gives 716 x 275 at (602, 403), while one of 300 x 40 gets the
// minimum of 406 x 136.
void AjustaTamanhoAlerta(TFAlerta &form, const QString &Texto)
{
    const QRect tela = GeometriaTela();
    const QFontMetrics medida(form.Texto()->font());
    const QRect area = medida.boundingRect(QRect(0, 0, tela.width() / 2, 0),
                                           Qt::TextWordWrap | Qt::TextExpandTabs,
                                           Texto.trimmed());
    const int largura = qMax(area.width() + 16, 406);
    const int altura = qMax(area.height() + 75, 136);
    form.setFixedSize(largura, altura);
    // The screen's own x and y are added because the primary screen need not start at (0, 0).
    form.move(tela.x() + tela.width() / 2 - largura / 2, tela.y() + tela.height() / 2 - altura / 2);
}

bool MostraAlerta(TFAlerta &form, const QString &Texto, TTipoAlerta Tipo,
                  const QString &CaptionConfirmar, const QString &CaptionCancelar)
{
    // The window the user was in gets the activation back when the message closes. Without a
    // window manager none would: the focus would then move without the controls seeing it, and
    // what is typed into a field would never reach its record on leaving it.
    const QPointer<QWidget> ativa = QApplication::activeWindow();
    form.Prepara(Texto, Tipo, CaptionConfirmar, CaptionCancelar);
    form.exec();
    // The QPointer becomes null if that window was destroyed while exec() ran its event loop. A
    // window hidden in the meantime is not activated either.
    if (ativa && ativa != &form && ativa->isVisible() && QApplication::activeWindow() != ativa)
        ativa->activateWindow();
    return form.Resposta();
}

bool ExibeAlertaPadrao(const QString &Texto, TTipoAlerta Tipo, const QString &CaptionConfirmar,
                       const QString &CaptionCancelar)
{
    TFAlerta form;
    // Sized before MostraAlerta shows it, so the dialog appears at its final size and place.
    AjustaTamanhoAlerta(form, Texto);
    return MostraAlerta(form, Texto, Tipo, CaptionConfirmar, CaptionCancelar);
}
