/*
 * Observes and drives the program under test from outside, through a separate xcb connection to
 * the display: finds windows by title, reads screen pixels, sends keys, asks for a window to be
 * closed or covers part of one. The public methods take m_mutex, check that there is a connection
 * and then use Procura, Titulo, Geometria and Atomo, which do not lock and count on the caller for
 * it. Without a connection they return empty, false or zero. TGerenciadorOcupado separately
 * freezes the window manager's process for a time, and the two pixel functions judge captured
 * images.
 */
#include "TelaReal.h"

#include "BancoTeste.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// xcb hands replies and errors over as malloc'ed blocks, so they go back through free. A null
// Resposta means no reply, or, for a checked request, no error.
struct Libera
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Resposta = std::unique_ptr<T, Libera>;
} // namespace

void ExigeTelaReal()
{
    // The gtest macros return from this lambda alone; the callers write `return falta(...)` to
    // leave the function as well. Missing pieces fail the test where the servers are required and
    // skip it elsewhere.
    const auto falta = [](const char *motivo) {
        if (ServidoresExigidos())
            GTEST_FAIL() << motivo;
        GTEST_SKIP() << motivo << " (rode ./test.sh)";
    };
    if (QGuiApplication::platformName() != u"xcb"_s) {
        return falta(qgetenv("PANDRIVEL_TEST_GERENCIADOR") == "icewm"
                         ? "sem display de teste (PANDRIVEL_TEST_DISPLAY_ICEWM)"
                         : "sem display de teste (PANDRIVEL_TEST_DISPLAY)");
    }
    // A connection of its own just for these checks, closed when the function returns.
    TTelaReal tela;
    if (!tela.Conectada())
        return falta("o display de teste não aceita conexões (sem o cookie de XAUTHORITY?)");
    if (!tela.TemGerenciadorJanelas())
        return falta("nenhum gerenciador de janelas no display de teste");
}

TTelaReal::TTelaReal()
{
    int tela = 0;
    // A null name makes xcb read DISPLAY; `tela` receives the number of the screen chosen there.
    xcb_connection_t *conexao = xcb_connect(nullptr, &tela);
    // xcb_connect returns an object even when it fails, and that object too must be released with
    // xcb_disconnect.
    if (xcb_connection_has_error(conexao)) {
        xcb_disconnect(conexao);
        return;
    }
    xcb_screen_iterator_t telas = xcb_setup_roots_iterator(xcb_get_setup(conexao));
    // Steps to the chosen screen; a number beyond the list leaves `rem` at zero, which is handled
    // as no connection.
    for (int i = 0; i < tela && telas.rem; ++i)
        xcb_screen_next(&telas);
    if (!telas.rem) {
        xcb_disconnect(conexao);
        return;
    }
    // Stored only now that the screen is known, so a null m_conexao stands for every failure
    // above. Atomo uses it, hence the order of these lines.
    m_conexao = conexao;
    m_raiz = telas.data->root;
    m_nomeUtf8 = Atomo("_NET_WM_NAME");
}

TTelaReal::~TTelaReal()
{
    if (m_conexao)
        xcb_disconnect(m_conexao);
}

// The 0 asks the server to create the atom when it does not exist yet, so XCB_ATOM_NONE means that
// the request itself failed.
quint32 TTelaReal::Atomo(const char *nome)
{
    const Resposta<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        m_conexao, xcb_intern_atom(m_conexao, 0, static_cast<uint16_t>(std::strlen(nome)), nome), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool TTelaReal::TemGerenciadorJanelas()
{
    const std::lock_guard trava(m_mutex);
    if (!m_conexao)
        return false;
    // The manager's check window names itself on the root and on itself.
    const xcb_atom_t verifica = Atomo("_NET_SUPPORTING_WM_CHECK");
    // Reads the window id stored in that property of `onde`; anything but exactly four bytes
    // counts as absent.
    const auto janelaDe = [&](xcb_window_t onde) -> xcb_window_t {
        const Resposta<xcb_get_property_reply_t> r(xcb_get_property_reply(
            m_conexao, xcb_get_property(m_conexao, 0, onde, verifica, XCB_ATOM_WINDOW, 0, 1), nullptr));
        if (!r || xcb_get_property_value_length(r.get()) != 4)
            return XCB_WINDOW_NONE;
        return *static_cast<xcb_window_t *>(xcb_get_property_value(r.get()));
    };
    const xcb_window_t gerente = janelaDe(m_raiz);
    // The window named on the root has to name itself too. A property left behind by a manager
    // that has ended points at a window that is gone, so the second read fails.
    return gerente != XCB_WINDOW_NONE && janelaDe(gerente) == gerente;
}

QRect TTelaReal::Janela(const QString &titulo, QRect *moldura)
{
    const std::lock_guard trava(m_mutex);
    if (!m_conexao)
        return {};
    xcb_window_t topo = XCB_WINDOW_NONE;
    // `topo` is the root's child on the way to the window: the manager's frame when it reparents
    // windows, otherwise the window itself. It means something only when the search succeeded.
    const QRect achada = Procura(m_raiz, titulo, 0, &topo);
    if (moldura)
        *moldura = achada.isNull() ? QRect() : Geometria(topo);
    return achada;
}

// In screen coordinates; empty when the server does not know the window.
QRect TTelaReal::Geometria(quint32 janela)
{
    const Resposta<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(m_conexao, xcb_get_geometry(m_conexao, janela), nullptr));
    // xcb_get_geometry gives a position relative to the parent, so the window's origin is
    // translated to the root: a client at (4, 24) in a borderless frame at (100, 100) comes out at
    // (104, 124).
    const Resposta<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
        m_conexao, xcb_translate_coordinates(m_conexao, janela, m_raiz, 0, 0), nullptr));
    return g && t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
}

// The window's title in UTF-8 (_NET_WM_NAME), else its plain one (WM_NAME).
QString TTelaReal::Titulo(quint32 janela)
{
    // The length of 256 counts 32-bit units, so up to 1024 bytes of a title are read.
    for (const xcb_atom_t nome : {m_nomeUtf8, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        const Resposta<xcb_get_property_reply_t> r(xcb_get_property_reply(
            m_conexao, xcb_get_property(m_conexao, 0, janela, nome, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
        if (r && xcb_get_property_value_length(r.get()) > 0)
            return nome == m_nomeUtf8 ? QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(r.get())),
                                                          xcb_get_property_value_length(r.get()))
                                      : QString::fromLatin1(static_cast<const char *>(xcb_get_property_value(r.get())),
                                                            xcb_get_property_value_length(r.get()));
    }
    return {};
}

// `topo` gets the root's child that holds the window found.
QRect TTelaReal::Procura(quint32 janela, const QString &titulo, int profundidade, quint32 *topo, quint32 *achada)
{
    // Depth-first search among the children of `janela`, ending at the first title that matches
    // exactly. The server lists siblings from the bottom of the stack up, so of two windows with
    // the same title under one parent the lower is found.
    const Resposta<xcb_query_tree_reply_t> arvore(
        xcb_query_tree_reply(m_conexao, xcb_query_tree(m_conexao, janela), nullptr));
    // Bounds the recursion; it also ends here when the window disappeared before the query.
    if (!arvore || profundidade > 8)
        return {};
    const xcb_window_t *filhas = xcb_query_tree_children(arvore.get());
    for (int i = 0; i < xcb_query_tree_children_length(arvore.get()); ++i) {
        const xcb_window_t filha = filhas[i];
        const Resposta<xcb_get_window_attributes_reply_t> atributos(
            xcb_get_window_attributes_reply(m_conexao, xcb_get_window_attributes(m_conexao, filha), nullptr));
        // Viewable means that the window and its ancestors are mapped, so nothing below a skipped
        // window could be on the screen.
        if (!atributos || atributos->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // Set at the first level alone, so the deeper calls leave the branch being searched in
        // place.
        if (profundidade == 0)
            *topo = filha;
        if (Titulo(filha) == titulo) {
            const QRect geometria = Geometria(filha);
            // The window can vanish between the two requests; an empty geometry then lets the
            // search go on.
            if (!geometria.isNull()) {
                if (achada)
                    *achada = filha;
                return geometria;
            }
        }
        const QRect dentro = Procura(filha, titulo, profundidade + 1, topo, achada);
        if (!dentro.isNull())
            return dentro;
    }
    return {};
}

QString TTelaReal::TituloDoFoco()
{
    const std::lock_guard trava(m_mutex);
    if (!m_conexao)
        return {};
    const Resposta<xcb_get_input_focus_reply_t> foco(
        xcb_get_input_focus_reply(m_conexao, xcb_get_input_focus(m_conexao), nullptr));
    xcb_window_t janela = foco ? foco->focus : xcb_window_t(XCB_WINDOW_NONE);
    // The focus may be on an untitled inner window, so this climbs through the parents to the
    // first one with a title, for at most eight steps. The two special focus values are not
    // windows and end the loop, as does the root.
    for (int passo = 0; janela != XCB_WINDOW_NONE && janela != XCB_INPUT_FOCUS_POINTER_ROOT && janela != m_raiz
                        && passo < 8;
         ++passo) {
        const QString titulo = Titulo(janela);
        if (!titulo.isEmpty())
            return titulo;
        const Resposta<xcb_query_tree_reply_t> arvore(
            xcb_query_tree_reply(m_conexao, xcb_query_tree(m_conexao, janela), nullptr));
        janela = arvore ? arvore->parent : xcb_window_t(XCB_WINDOW_NONE);
    }
    return {};
}

QString TTelaReal::TituloDaDona(const QString &titulo)
{
    const std::lock_guard trava(m_mutex);
    if (!m_conexao)
        return {};
    xcb_window_t topo = XCB_WINDOW_NONE;
    xcb_window_t propria = XCB_WINDOW_NONE;
    if (Procura(m_raiz, titulo, 0, &topo, &propria).isNull())
        return {};
    const Resposta<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_conexao, xcb_get_property(m_conexao, 0, propria, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    // A window without an owner has no such property, so the length is zero and the result empty.
    if (!r || xcb_get_property_value_length(r.get()) != int(sizeof(xcb_window_t)))
        return {};
    return Titulo(*static_cast<const xcb_window_t *>(xcb_get_property_value(r.get())));
}

QImage TTelaReal::Pixels(const QRect &area)
{
    const std::lock_guard trava(m_mutex);
    if (!m_conexao || area.isEmpty())
        return {};
    // Read from the root, so the image holds what the screen shows in that area, including other
    // windows lying over it. An area reaching past the screen makes the request fail and gives an
    // empty image.
    const Resposta<xcb_get_image_reply_t> r(xcb_get_image_reply(
        m_conexao,
        xcb_get_image(m_conexao, XCB_IMAGE_FORMAT_Z_PIXMAP, m_raiz, static_cast<int16_t>(area.x()),
                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(area.height()), ~0u),
        nullptr));
    // The test display's depth 24 comes as 32 bits a pixel, blue first: Qt's RGB32 in memory.
    const qsizetype linha = qsizetype(area.width()) * 4;
    // The exact length confirms the layout the copy relies on: 512 x 159 pixels need 2048 bytes a
    // row and 325632 in total.
    if (!r || r->depth != 24 || xcb_get_image_data_length(r.get()) != linha * area.height())
        return {};
    QImage imagem(area.size(), QImage::Format_RGB32);
    const uint8_t *dados = xcb_get_image_data(r.get());
    // Copied because the reply's memory is freed when this function returns.
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(imagem.scanLine(y), dados + y * linha, size_t(linha));
    return imagem;
}

bool TTelaReal::Tecla(quint32 keysym)
{
    return Teclas({keysym});
}

// Presses the keys in the order given and releases them in reverse, so a modifier listed first
// stays down around the others: Alt and F4 go as Alt down, F4 down, F4 up, Alt up.
bool TTelaReal::Teclas(std::initializer_list<quint32> keysyms)
{
    const std::lock_guard trava(m_mutex);
    if (!m_conexao)
        return false;
    const xcb_setup_t *setup = xcb_get_setup(m_conexao);
    const int quantas = setup->max_keycode - setup->min_keycode + 1;
    const Resposta<xcb_get_keyboard_mapping_reply_t> mapa(xcb_get_keyboard_mapping_reply(
        m_conexao, xcb_get_keyboard_mapping(m_conexao, setup->min_keycode, static_cast<uint8_t>(quantas)), nullptr));
    if (!mapa || mapa->keysyms_per_keycode == 0)
        return false;
    const xcb_keysym_t *simbolos = xcb_get_keyboard_mapping_keysyms(mapa.get());
    const int total = xcb_get_keyboard_mapping_keysyms_length(mapa.get());
    std::vector<uint8_t> teclas;
    for (const quint32 keysym : keysyms) {
        int i = 0;
        // The table holds keysyms_per_keycode entries for each key code, one row after another.
        while (i < total && simbolos[i] != keysym)
            ++i;
        // The whole list is resolved before anything is sent, so an unknown key cannot leave
        // earlier ones pressed.
        if (i == total)
            return false;
        // The row gives the key code: with a minimum of 8 and 7 entries a row, index 200 is row
        // 28, code 36. The column is dropped, so a symbol that needs Shift works only if the
        // caller also passes Shift.
        teclas.push_back(static_cast<uint8_t>(setup->min_keycode + i / mapa->keysyms_per_keycode));
    }
    const auto envia = [&](uint8_t tipo, uint8_t tecla) {
        // The checked request waits for the server's verdict, so one event has been handled there
        // before the next is sent.
        const Resposta<xcb_generic_error_t> erro(xcb_request_check(
            m_conexao,
            xcb_test_fake_input_checked(m_conexao, tipo, tecla, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0)));
        return !erro;
    };
    bool ok = true;
    // envia stands before `&& ok` so that it runs even after a failure; the other way round, the
    // remaining presses and releases would be skipped and a key could stay down.
    for (const uint8_t tecla : teclas)
        ok = envia(XCB_KEY_PRESS, tecla) && ok;
    for (auto it = teclas.rbegin(); it != teclas.rend(); ++it)
        ok = envia(XCB_KEY_RELEASE, *it) && ok;
    return ok;
}

// Asks the window manager to close the window, as a taskbar would. True means that the server took
// the message, not that the window has closed.
bool TTelaReal::PedeFechar(const QString &titulo)
{
    const std::lock_guard trava(m_mutex);
    if (!m_conexao)
        return false;
    xcb_window_t topo = XCB_WINDOW_NONE;
    xcb_window_t propria = XCB_WINDOW_NONE;
    if (Procura(m_raiz, titulo, 0, &topo, &propria).isNull())
        return false;
    xcb_client_message_event_t pedido{};
    pedido.response_type = XCB_CLIENT_MESSAGE;
    pedido.format = 32;
    pedido.window = propria;
    pedido.type = Atomo("_NET_CLOSE_WINDOW");
    // No time stamp; asked by a pager, on the user's behalf.
    pedido.data.data32[0] = XCB_CURRENT_TIME;
    pedido.data.data32[1] = 2;
    // Such requests go to the root with these two masks, which is where the window manager listens
    // for them.
    const Resposta<xcb_generic_error_t> erro(xcb_request_check(
        m_conexao,
        xcb_send_event_checked(m_conexao, 0, m_raiz,
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char *>(&pedido))));
    return !erro;
}

bool TTelaReal::OfereceFechar(const QString &titulo)
{
    const std::lock_guard trava(m_mutex);
    if (!m_conexao)
        return false;
    xcb_window_t topo = XCB_WINDOW_NONE;
    xcb_window_t propria = XCB_WINDOW_NONE;
    if (Procura(m_raiz, titulo, 0, &topo, &propria).isNull())
        return false;
    const xcb_atom_t fechar = Atomo("_NET_WM_ACTION_CLOSE");
    // Without the property the list has no atoms, and the search below answers false.
    const Resposta<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_conexao, xcb_get_property(m_conexao, 0, propria, Atomo("_NET_WM_ALLOWED_ACTIONS"), XCB_ATOM_ATOM, 0, 64),
        nullptr));
    if (!r)
        return false;
    const auto *acoes = static_cast<const xcb_atom_t *>(xcb_get_property_value(r.get()));
    const int quantas = xcb_get_property_value_length(r.get()) / int(sizeof(xcb_atom_t));
    return std::find(acoes, acoes + quantas, fechar) != acoes + quantas;
}

quint32 TTelaReal::Cobre(quint32 janela, const QRect &area)
{
    const std::lock_guard trava(m_mutex);
    if (!m_conexao || area.isEmpty())
        return 0;
    // Needed for the depth: in a 32-bit window the top byte is alpha and has to be set for the
    // white to be opaque.
    const Resposta<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(m_conexao, xcb_get_geometry(m_conexao, janela), nullptr));
    if (!g)
        return 0;
    // White in the parent's depth and visual.
    const uint32_t fundo[] = {g->depth == 32 ? 0xFFFFFFFFu : 0x00FFFFFFu};
    const xcb_window_t cobertura = xcb_generate_id(m_conexao);
    // The cover is a child of `janela`, so `area` is in that window's coordinates and the cover
    // moves with it. It belongs to this connection, and the server removes it when the connection
    // closes.
    const Resposta<xcb_generic_error_t> erro(xcb_request_check(
        m_conexao,
        xcb_create_window_checked(m_conexao, XCB_COPY_FROM_PARENT, cobertura, janela, static_cast<int16_t>(area.x()),
                                  static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                                  static_cast<uint16_t>(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                  XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, fundo)));
    if (erro)
        return 0;
    const Resposta<xcb_generic_error_t> mapa(
        xcb_request_check(m_conexao, xcb_map_window_checked(m_conexao, cobertura)));
    return mapa ? 0 : cobertura;
}

// Zero is accepted, so the result of a failed Cobre can be passed on. An error is dropped: the
// cover may already have gone with its parent window. TCoberturaCarregando calls this from its
// timer thread, one reason the connection needs the mutex.
void TTelaReal::Descobre(quint32 cobertura)
{
    const std::lock_guard trava(m_mutex);
    if (!m_conexao || !cobertura)
        return;
    const Resposta<xcb_generic_error_t> erro(
        xcb_request_check(m_conexao, xcb_destroy_window_checked(m_conexao, cobertura)));
}

TGerenciadorOcupado::TGerenciadorOcupado(int ms)
{
    m_pid = qEnvironmentVariableIntValue("PANDRIVEL_TEST_WM_PID");
    // Zero and negative numbers are refused because kill would then signal a group of processes.
    // Resetting m_pid records that nothing was stopped.
    if (m_pid <= 0 || ::kill(m_pid, SIGSTOP) != 0) {
        m_pid = 0;
        return;
    }
    // Resumes the manager when `ms` have passed or the destructor asks, whichever comes first.
    // wait_for gives up the mutex while it sleeps and holds it again on return, as Solta requires.
    m_relogio = std::thread([this, ms] {
        std::unique_lock trava(m_mutex);
        m_fim.wait_for(trava, std::chrono::milliseconds(ms), [this] { return m_acabou; });
        Solta();
    });
}

// Ends the pause early: with 500 ms asked and an action of 20 ms, the manager resumes after about
// 20. The join makes sure that SIGCONT was sent and that the thread no longer uses the members
// about to be destroyed.
TGerenciadorOcupado::~TGerenciadorOcupado()
{
    {
        // Setting the flag under the lock keeps the notice from falling between the thread's check
        // of it and its going to sleep.
        const std::lock_guard trava(m_mutex);
        m_acabou = true;
    }
    m_fim.notify_all();
    if (m_relogio.joinable())
        m_relogio.join();
}

bool TGerenciadorOcupado::Solto()
{
    const std::lock_guard trava(m_mutex);
    return m_solto;
}

// Under the lock.
void TGerenciadorOcupado::Solta()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGCONT);
    m_solto = true;
}

// Counts a pixel once when one or more of its channels differ by more than 8: 100 against 108
// passes, 100 against 109 counts. Images of different sizes give -1, which is not a count.
int PixelsDiferentes(const QImage &obtida, const QImage &esperada)
{
    if (obtida.size() != esperada.size())
        return -1;
    // Both images are brought to one format so that their rows can be read as QRgb values.
    const QImage a = obtida.convertToFormat(QImage::Format_RGB32);
    const QImage b = esperada.convertToFormat(QImage::Format_RGB32);
    int diferentes = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            diferentes += qAbs(qRed(la[x]) - qRed(lb[x])) > 8 || qAbs(qGreen(la[x]) - qGreen(lb[x])) > 8
                          || qAbs(qBlue(la[x]) - qBlue(lb[x])) > 8;
    }
    return diferentes;
}

// Counts the pixels whose weighted grey is below 128, which shows whether an image holds drawn
// text at all. Colours count by their weight: pure red has a grey of 87 and is dark.
int PixelsEscuros(const QImage &imagem)
{
    const QImage a = imagem.convertToFormat(QImage::Format_RGB32);
    int escuros = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            escuros += qGray(l[x]) < 128;
    }
    return escuros;
}
