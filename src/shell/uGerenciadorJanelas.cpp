/*
 * Describes the program's dialogs to the window manager and reads screen pixels back, over the XCB
 * connection Qt already holds. InformaGerenciadorJanelas joins the parts for a window about to be
 * mapped: JanelaDona picks the window it stays above, and DicasDaJanela turns its flags, size
 * limits and close mark into the hints EscreveDicasX11 stores on it. Code that sends requests
 * first asks ConexaoX11 for the connection; without one, hints and synchronisation are skipped and
 * PixelsDaTela gives a null image.
 */
#include "uGerenciadorJanelas.h"

#include "uX11.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace {
// A dynamic property on the widget itself: RecusaPedidoFechar writes it and DicasDaJanela reads
// it, so both must use this one name.
const char *const kRecusaPedidoFechar = "pandrivelRecusaPedidoFechar";

// The dialog-like windows a window manager keeps above another one.
bool JanelaDeDialogo(const QWidget &w)
{
    // Whole values are compared because Qt's window types share bits (Qt::Tool contains those of
    // Qt::Dialog); testing single bits would match other types too.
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
    // Climbs the transient parents starting from the window itself, so a window counts as above
    // itself. The limit of 64 steps ends the climb should the chain ever form a loop.
    for (int passo = 0; janela && passo < 64; janela = janela->transientParent(), ++passo)
        if (janela == outra)
            return true;
    return false;
}

void EscreveDicasX11(QWidget &janela, const TDicasBarraTitulo &dicas)
{
    xcb_connection_t *conexao = ConexaoX11();
    if (!conexao)
        return;
    const xcb_atom_t atomo = AtomoX11(conexao, "_MOTIF_WM_HINTS");
    if (atomo == XCB_ATOM_NONE)
        return;
    // flags (functions and decorations given), functions, decorations, input mode, status.
    const std::array<quint32, 5> valores{0x1 | 0x2, dicas.funcoes, dicas.decoracoes, 0, 0};
    // The hints' atom serves as both the property's name and its type. Replace mode lets a later
    // call overwrite the earlier hints instead of adding to them.
    xcb_change_property(conexao, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(janela.winId()), atomo, atomo, 32,
                        static_cast<uint32_t>(valores.size()), valores.data());
    // XCB only queues the request; the flush sends it now.
    xcb_flush(conexao);
}
} // namespace

xcb_connection_t *ConexaoX11()
{
    // qGuiApp is null before the application object exists, and the interface is null on platforms
    // other than X11, so callers must test the result.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t AtomoX11(xcb_connection_t *conexao, const char *nome)
{
    // The 0 asks the server to create a missing atom, so XCB_ATOM_NONE here means the request
    // failed. Each call is a round trip.
    const RespostaX11<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        conexao, xcb_intern_atom(conexao, 0, static_cast<uint16_t>(std::strlen(nome)), nome), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<TDicasBarraTitulo> DicasBarraTitulo(Qt::WindowFlags flags, bool tamanhoFixo, bool fechavel)
{
    using namespace DicaBarraTitulo;
    if (!(flags & Qt::CustomizeWindowHint) || !(flags & Qt::WindowTitleHint) || (flags & Qt::FramelessWindowHint))
        return std::nullopt;
    const Qt::WindowType tipo = static_cast<Qt::WindowType>(int(flags & Qt::WindowType_Mask));
    if (tipo == Qt::Popup || tipo == Qt::ToolTip || tipo == Qt::SplashScreen || tipo == Qt::Desktop)
        return std::nullopt;
    // Example: a resizable, closable Qt::Tool with only the customize and title hints ends with
    // functions 0x04 | 0x02 | 0x20 = 0x26 and decorations 0x02 | 0x08 | 0x04 = 0x0E.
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
    // Closing has a function bit but no decoration bit, so only the functions change.
    if (fechavel)
        d.funcoes |= FuncFecha;
    return d;
}

void RecusaPedidoFechar(QWidget &janela)
{
    janela.setProperty(kRecusaPedidoFechar, true);
}

std::optional<TDicasBarraTitulo> DicasDaJanela(const QWidget &janela)
{
    // Equal minimum and maximum sizes mean a fixed size. A window never marked has no such
    // property, which reads as false, so it stays closable.
    return DicasBarraTitulo(janela.windowFlags(), janela.minimumSize() == janela.maximumSize(),
                            !janela.property(kRecusaPedidoFechar).toBool());
}

QWidget *JanelaDona(const QWidget &janela)
{
    if (const QWidget *pai = janela.parentWidget())
        return pai->window();
    const QWindow *propria = janela.windowHandle();
    // The modal window is tried first, since it blocks the others and is the one in front.
    for (QWidget *candidata : {QApplication::activeModalWidget(), QApplication::activeWindow()}) {
        if (!candidata)
            continue;
        candidata = candidata->window();
        // A hidden window is passed over, as is the window itself; the next candidate still gets
        // its turn.
        if (candidata == &janela || !candidata->isVisible())
            continue;
        // Taking a window that already stays above this one would close the transient parents into
        // a circle. With no native window yet, nothing can be above this one and the test is
        // skipped.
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
    // The native window must exist by now; without it there is nothing to attach the owner or the
    // hints to.
    QWindow *propria = janela.windowHandle();
    if (!propria)
        return;
    // Qt gives a window with a parent its parent's window; one without stays above the window in
    // front when it opens (with none, the window manager may put that window over it).
    if (!janela.parentWidget()) {
        QWidget *dona = JanelaDona(janela);
        // A null owner is written too, which clears the one left from an earlier opening.
        propria->setTransientParent(dona ? dona->windowHandle() : nullptr);
    }
    if (const std::optional<TDicasBarraTitulo> dicas = DicasDaJanela(janela))
        EscreveDicasX11(janela, *dicas);
}

void SincronizaDisplay()
{
    // A request with an answer: the server answers it after everything sent before it.
    if (xcb_connection_t *conexao = ConexaoX11())
        std::free(xcb_get_input_focus_reply(conexao, xcb_get_input_focus(conexao), nullptr));
}

namespace {
// Whether a compositing manager draws that screen (it owns _NET_WM_CM_S<n>): the root window then
// does not hold what the screen shows.
bool TelaComposta(xcb_connection_t *conexao, xcb_window_t raiz)
{
    // The selection's name ends in the screen's position in the setup list: the root of the first
    // screen gives _NET_WM_CM_S0.
    int numero = 0;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conexao)); it.rem;
         xcb_screen_next(&it), ++numero)
        if (it.data->root == raiz)
            break;
    const QByteArray nome = "_NET_WM_CM_S" + QByteArray::number(numero);
    // The 1 asks only for an atom that already exists: if nobody has interned the name, nobody can
    // own the selection.
    const RespostaX11<xcb_intern_atom_reply_t> atomo(xcb_intern_atom_reply(
        conexao, xcb_intern_atom(conexao, 1, static_cast<uint16_t>(nome.size()), nome.constData()), nullptr));
    if (!atomo || atomo->atom == XCB_ATOM_NONE)
        return false;
    const RespostaX11<xcb_get_selection_owner_reply_t> dono(
        xcb_get_selection_owner_reply(conexao, xcb_get_selection_owner(conexao, atomo->atom), nullptr));
    return dono && dono->owner != XCB_WINDOW_NONE;
}
} // namespace

QImage PixelsDaTela(const QWidget &janela, const QRect &area)
{
    xcb_connection_t *conexao = ConexaoX11();
    if (!conexao || area.isEmpty() || !janela.window()->windowHandle())
        return {};
    const auto propria = static_cast<xcb_window_t>(janela.window()->winId());
    // Asked only for the root window of the screen the window is on.
    const RespostaX11<xcb_get_geometry_reply_t> geometria(
        xcb_get_geometry_reply(conexao, xcb_get_geometry(conexao, propria), nullptr));
    if (!geometria || TelaComposta(conexao, geometria->root))
        return {};
    // An area reaching outside the root window makes the server answer with an error, which
    // arrives as a null reply and becomes a null image below.
    const RespostaX11<xcb_get_image_reply_t> r(xcb_get_image_reply(
        conexao,
        xcb_get_image(conexao, XCB_IMAGE_FORMAT_Z_PIXMAP, geometria->root, static_cast<int16_t>(area.x()),
                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(area.height()), ~0u),
        nullptr));
    // Depth 24 comes as 32 bits a pixel, blue first: Qt's RGB32 in memory (on a little-endian server).
    const qsizetype linha = qsizetype(area.width()) * 4;
    // The length must match exactly before anything is copied: an area of 10 x 4 needs 40 bytes a
    // line and 160 in all.
    if (!r || r->depth != 24 || xcb_get_setup(conexao)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST
        || xcb_get_image_data_length(r.get()) != linha * area.height())
        return {};
    QImage imagem(area.size(), QImage::Format_RGB32);
    const uint8_t *dados = xcb_get_image_data(r.get());
    // The pixels are copied because dados points into the reply, while the image returned needs
    // memory of its own.
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(imagem.scanLine(y), dados + y * linha, size_t(linha));
    return imagem;
}
