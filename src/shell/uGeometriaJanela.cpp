#include "uGeometriaJanela.h"

#include "uX11.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace {
// A window manager's usual frame: a title bar and thin borders.
constexpr QMargins kMolduraMinima(4, 30, 4, 4);
// How long a window waits for the window manager to tell its frame: a manager that is alive
// answers at once; one that hangs costs the window this much before it opens all the same.
constexpr int kEsperaMolduraMs = 1000;

// The atoms of the frame, learned once for the program's connection.
struct AtomosMoldura
{
    xcb_connection_t *conexao = nullptr;
    xcb_atom_t extensoes = XCB_ATOM_NONE;
    xcb_atom_t pedido = XCB_ATOM_NONE;
    xcb_atom_t suportados = XCB_ATOM_NONE;
};

const AtomosMoldura &AtomosDe(xcb_connection_t *conexao)
{
    static AtomosMoldura atomos;
    if (atomos.conexao != conexao)
        atomos = {conexao, AtomoX11(conexao, "_NET_FRAME_EXTENTS"), AtomoX11(conexao, "_NET_REQUEST_FRAME_EXTENTS"),
                  AtomoX11(conexao, "_NET_SUPPORTED")};
    return atomos;
}

// The frame the window manager keeps on the window (_NET_FRAME_EXTENTS: left, right, top, bottom).
std::optional<QMargins> ExtensoesMoldura(xcb_connection_t *conexao, xcb_window_t janela, xcb_atom_t extensoes)
{
    const RespostaX11<xcb_get_property_reply_t> r(xcb_get_property_reply(
        conexao, xcb_get_property(conexao, 0, janela, extensoes, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) != 16)
        return std::nullopt;
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r.get()));
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

// Whether the window manager of that root says it supports `atomo` (_NET_SUPPORTED).
bool GerenciadorSuporta(xcb_connection_t *conexao, xcb_window_t raiz, xcb_atom_t atomo)
{
    const RespostaX11<xcb_get_property_reply_t> r(xcb_get_property_reply(
        conexao, xcb_get_property(conexao, 0, raiz, AtomosDe(conexao).suportados, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!r || r->format != 32)
        return false;
    const auto *atomos = static_cast<const xcb_atom_t *>(xcb_get_property_value(r.get()));
    const int n = xcb_get_property_value_length(r.get()) / 4;
    return std::find(atomos, atomos + n, atomo) != atomos + n;
}

// The frame the window manager puts around the window, under X11: what it keeps on the window
// once it has framed it, or, for a window not mapped yet, what it answers to
// _NET_REQUEST_FRAME_EXTENTS (from the window's type and hints as they stand). Nothing when there
// is no X11 or no native window yet, or the manager does not support it or does not answer in time.
std::optional<QMargins> MolduraDitaPeloGerenciador(const QWidget &janela)
{
    xcb_connection_t *conexao = ConexaoX11();
    const QWindow *propria = janela.windowHandle();
    if (!conexao || !propria || !propria->handle())
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(propria->winId());
    const AtomosMoldura &atomos = AtomosDe(conexao);
    const xcb_atom_t extensoes = atomos.extensoes;
    if (extensoes == XCB_ATOM_NONE)
        return std::nullopt;
    // Already told (a window mapped before keeps it).
    if (const std::optional<QMargins> dita = ExtensoesMoldura(conexao, id, extensoes))
        return dita;
    const RespostaX11<xcb_get_geometry_reply_t> geometria(
        xcb_get_geometry_reply(conexao, xcb_get_geometry(conexao, id), nullptr));
    const xcb_atom_t pedido = atomos.pedido;
    if (!geometria || pedido == XCB_ATOM_NONE || !GerenciadorSuporta(conexao, geometria->root, pedido))
        return std::nullopt;
    xcb_client_message_event_t mensagem{};
    mensagem.response_type = XCB_CLIENT_MESSAGE;
    mensagem.format = 32;
    mensagem.window = id;
    mensagem.type = pedido;
    xcb_send_event(conexao, 0, geometria->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&mensagem));
    xcb_flush(conexao);
    // The manager answers by setting the property; each look is a round trip to the server.
    const QDeadlineTimer prazo(kEsperaMolduraMs);
    for (;;) {
        if (const std::optional<QMargins> dita = ExtensoesMoldura(conexao, id, extensoes))
            return dita;
        if (prazo.hasExpired())
            return std::nullopt;
        QThread::msleep(2);
    }
}
} // namespace

QMargins MolduraJanela(const QWidget &janela)
{
    if (janela.windowFlags() & Qt::FramelessWindowHint)
        return {};
    if (const std::optional<QMargins> dita = MolduraDitaPeloGerenciador(janela))
        return *dita;
    QMargins informada;
    const QWindow *propria = janela.windowHandle();
    if (propria && !propria->frameMargins().isNull()) {
        informada = propria->frameMargins();
    } else {
        for (const QWindow *outra : QGuiApplication::topLevelWindows()) {
            if (outra == propria || !outra->isVisible() || (outra->flags() & Qt::FramelessWindowHint)
                || (outra->type() != Qt::Window && outra->type() != Qt::Dialog))
                continue;
            if (!outra->frameMargins().isNull()) {
                informada = outra->frameMargins();
                break;
            }
        }
    }
    return QMargins(std::max(informada.left(), kMolduraMinima.left()), std::max(informada.top(), kMolduraMinima.top()),
                    std::max(informada.right(), kMolduraMinima.right()),
                    std::max(informada.bottom(), kMolduraMinima.bottom()));
}

TLugarNaTela LugarNaTela(QWidget &janela)
{
    // The native window, for the manager to be asked about its frame.
    if (!(janela.windowFlags() & Qt::FramelessWindowHint))
        (void)janela.winId();
    const QScreen *tela = janela.screen() ? janela.screen() : QGuiApplication::primaryScreen();
    return {tela ? tela->availableGeometry() : QRect(QPoint(), janela.size()), MolduraJanela(janela)};
}

QRect GeometriaNaTela(const QRect &cliente, const QMargins &moldura, const QSize &minimo, const QRect &disponivel)
{
    const QSize maximo = TLugarNaTela{disponivel, moldura}.Maximo(minimo);
    QRect fora = cliente.marginsAdded(moldura);
    if (cliente.width() > maximo.width() || cliente.height() > maximo.height()) {
        fora.setSize(cliente.size().boundedTo(maximo).grownBy(moldura));
        fora.moveCenter(disponivel.center());
    }
    // Past an edge: moved in; a window larger than the area keeps its title bar and left edge in.
    if (fora.right() > disponivel.right())
        fora.moveRight(disponivel.right());
    if (fora.bottom() > disponivel.bottom())
        fora.moveBottom(disponivel.bottom());
    if (fora.left() < disponivel.left())
        fora.moveLeft(disponivel.left());
    if (fora.top() < disponivel.top())
        fora.moveTop(disponivel.top());
    return fora.marginsRemoved(moldura);
}

void CentraNaTela(QWidget &janela)
{
    const TLugarNaTela lugar = LugarNaTela(janela);
    QRect fora = QRect(QPoint(), janela.size()).marginsAdded(lugar.moldura);
    fora.moveCenter(lugar.area.center());
    // The client's geometry: a position given by move() is taken as the frame's, and a window
    // manager puts the frame there, the client a title bar lower.
    janela.setGeometry(
        GeometriaNaTela(fora.marginsRemoved(lugar.moldura), lugar.moldura, janela.minimumSize(), lugar.area));
}
