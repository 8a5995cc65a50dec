/*
 * Gives the message dialog a large, screen-filling look and decides when to use it. The dialog
 * hands TFAlerta its fonts and measures, and questions run through the shared MostraAlerta. The
 * decision tests the module name, then asks the reader kept by DefineLeituraAlertaTelaCheia.
 */
#include "uAlertaTelaCheia.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace {

std::function<bool()> &LeituraAlertaTelaCheia()
{
    static std::function<bool()> leitura;
    return leitura;
}

QFont FonteGrande()
{
    QFont fonte(u"Segoe UI"_s);
    fonte.setPixelSize(32);
    fonte.setBold(true);
    return fonte;
}

} // namespace

// TEstilo is filled by position, so these values must follow its field order; the last two leave
// 30 + 30 = 60 pixels between the buttons.
TFAlertaTelaCheia::TFAlertaTelaCheia(QWidget *parent)
    : TFAlerta(TEstilo{FonteGrande(), QMargins(3, 20, 3, 25), FonteGrande(), 40, 10,
                       FonteGrande(), 76, QSize(201, 76), QSize(238, 76), 30, 30},
               u"FAlertaTelaCheia"_s, parent)
{
    const QScreen *tela = QGuiApplication::primaryScreen();
    const QRect area = tela ? tela->geometry() : QRect(0, 0, 800, 600);
    setGeometry(area);
    setWindowState(Qt::WindowMaximized);
}

void DefineLeituraAlertaTelaCheia(std::function<bool()> leitura)
{
    LeituraAlertaTelaCheia() = std::move(leitura);
}

bool UsaAlertaTelaCheia(const QString &modulo)
{
    const QLocale local;
    // Case is ignored: "pdv" goes on to the reader, while "RETAGUARDA" returns false without
    // calling it.
    if (local.toUpper(modulo) != local.toUpper(u"PDV"_s))
        return false;
    const auto &leitura = LeituraAlertaTelaCheia();
    if (!leitura)
        return false;
    try {
        return leitura();
    } catch (...) {
        return false;
    }
}

bool UsaAlertaTelaCheia()
{
    return UsaAlertaTelaCheia(QString::fromUtf16(ModuloPrograma));
}

bool ExibeAlertaTelaCheia(const QString &Texto, TTipoAlerta Tipo, const QString &CaptionConfirmar,
                          const QString &CaptionCancelar)
{
    TFAlertaTelaCheia form;
    return MostraAlerta(form, Texto, Tipo, CaptionConfirmar, CaptionCancelar);
}
