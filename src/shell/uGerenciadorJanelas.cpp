#include "uGerenciadorJanelas.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>

namespace {
// The dialog-like windows a window manager keeps above another one.
bool JanelaDeDialogo(const QWidget &w)
{
    switch (w.windowType()) {
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool: return true;
    default: return false;
    }
}

// Whether `janela` is `outra` or one of the windows that stay above it.
bool FicaAcimaDe(const QWindow *janela, const QWindow *outra)
{
    for (int passo = 0; janela && passo < 64; janela = janela->transientParent(), ++passo)
        if (janela == outra)
            return true;
    return false;
}

// The program's connection to the X server; nullptr on another platform.
xcb_connection_t *ConexaoX11()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

void EscreveDicasX11(QWidget &janela, const TDicasBarraTitulo &dicas)
{
    xcb_connection_t *conexao = ConexaoX11();
    if (!conexao)
        return;
    static const char nome[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t *atomo =
        xcb_intern_atom_reply(conexao, xcb_intern_atom(conexao, 0, sizeof nome - 1, nome), nullptr);
    if (!atomo)
        return;
    // flags (functions and decorations given), functions, decorations, input mode, status.
    const std::array<quint32, 5> valores{0x1 | 0x2, dicas.funcoes, dicas.decoracoes, 0, 0};
    xcb_change_property(conexao, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(janela.winId()), atomo->atom,
                        atomo->atom, 32, static_cast<uint32_t>(valores.size()), valores.data());
    xcb_flush(conexao);
    std::free(atomo);
}
} // namespace

std::optional<TDicasBarraTitulo> DicasBarraTitulo(Qt::WindowFlags flags, bool tamanhoFixo)
{
    using namespace DicaBarraTitulo;
    if (!(flags & Qt::CustomizeWindowHint) || !(flags & Qt::WindowTitleHint) || (flags & Qt::FramelessWindowHint))
        return std::nullopt;
    const Qt::WindowType tipo = static_cast<Qt::WindowType>(int(flags & Qt::WindowType_Mask));
    if (tipo == Qt::Popup || tipo == Qt::ToolTip || tipo == Qt::SplashScreen || tipo == Qt::Desktop)
        return std::nullopt;
    TDicasBarraTitulo d{FuncMove, DecBorda | DecTitulo};
    if (!tamanhoFixo) {
        d.funcoes |= FuncRedimensiona;
        d.decoracoes |= DecAlca;
    }
    if (flags & Qt::WindowSystemMenuHint)
        d.decoracoes |= DecMenu;
    if (flags & Qt::WindowMinimizeButtonHint) {
        d.funcoes |= FuncMinimiza;
        d.decoracoes |= DecMinimiza;
    }
    if (flags & Qt::WindowMaximizeButtonHint) {
        d.funcoes |= FuncMaximiza;
        d.decoracoes |= DecMaximiza;
    }
    if (flags & Qt::WindowCloseButtonHint)
        d.funcoes |= FuncFecha;
    return d;
}

QWidget *JanelaDona(const QWidget &janela)
{
    if (const QWidget *pai = janela.parentWidget())
        return pai->window();
    const QWindow *propria = janela.windowHandle();
    for (QWidget *candidata : {QApplication::activeModalWidget(), QApplication::activeWindow()}) {
        if (!candidata)
            continue;
        candidata = candidata->window();
        if (candidata == &janela || !candidata->isVisible())
            continue;
        if (propria && FicaAcimaDe(candidata->windowHandle(), propria))
            continue;
        return candidata;
    }
    return nullptr;
}

void InformaGerenciadorJanelas(QWidget &janela)
{
    if (!janela.isWindow() || !JanelaDeDialogo(janela))
        return;
    QWindow *propria = janela.windowHandle();
    if (!propria)
        return;
    // Qt gives a window with a parent its parent's window; one without stays above the window in
    // front when it opens (with none, the window manager may put that window over it).
    if (!janela.parentWidget()) {
        QWidget *dona = JanelaDona(janela);
        propria->setTransientParent(dona ? dona->windowHandle() : nullptr);
    }
    const bool fixo = janela.minimumSize() == janela.maximumSize();
    if (const std::optional<TDicasBarraTitulo> dicas = DicasBarraTitulo(janela.windowFlags(), fixo))
        EscreveDicasX11(janela, *dicas);
}

void SincronizaDisplay()
{
    // A request with an answer: the server answers it after everything sent before it.
    if (xcb_connection_t *conexao = ConexaoX11())
        std::free(xcb_get_input_focus_reply(conexao, xcb_get_input_focus(conexao), nullptr));
}
