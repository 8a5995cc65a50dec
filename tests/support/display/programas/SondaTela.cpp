// A client of an X server for the tests of the test display itself (tests/scripts/tst_TelaFechada.sh):
// connects to $DISPLAY as any X client does (the cookie of $XAUTHORITY), and reads or types there.
//   sonda_tela conecta                 exit 0 when the server took the connection
//   sonda_tela pixels                  prints a digest of the whole screen's pixels
//   sonda_tela janelas                 prints the windows shown on the screen, one a line, once the
//                                      window manager handled every event sent before
//   sonda_tela clique X Y BOTÃO...     presses and releases those mouse buttons there, in turn
//   sonda_tela teclas K+K...  ...      for each chord of keysyms joined by '+', presses its keys in
//                                      order and releases them in reverse
// Exit 3 when the server refuses the connection (libxcb wrote its reason to stderr), 2 on a bad
// call, 1 on any other failure.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Conexao
{
    xcb_connection_t *c = nullptr;
    xcb_screen_t *tela = nullptr;
};

int Conecta(Conexao &x)
{
    int numero = 0;
    x.c = xcb_connect(nullptr, &numero);
    if (xcb_connection_has_error(x.c)) {
        std::fprintf(stderr, "\nsonda_tela: o servidor X recusou a conexão\n");
        return 3;
    }
    xcb_screen_iterator_t telas = xcb_setup_roots_iterator(xcb_get_setup(x.c));
    for (int i = 0; i < numero && telas.rem; ++i)
        xcb_screen_next(&telas);
    x.tela = telas.data;
    return 0;
}

// FNV-1a over the screen's pixels, read in strips.
int Pixels(Conexao &x)
{
    std::uint64_t h = 1469598103934665603ULL;
    const int faixa = 64;
    for (int y = 0; y < x.tela->height_in_pixels; y += faixa) {
        const auto altura = static_cast<std::uint16_t>(std::min(faixa, x.tela->height_in_pixels - y));
        xcb_get_image_reply_t *r = xcb_get_image_reply(
            x.c,
            xcb_get_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, x.tela->root, 0, static_cast<std::int16_t>(y),
                          x.tela->width_in_pixels, altura, ~0u),
            nullptr);
        if (!r)
            return 1;
        const std::uint8_t *d = xcb_get_image_data(r);
        for (int i = 0, n = xcb_get_image_data_length(r); i < n; ++i)
            h = (h ^ d[i]) * 1099511628211ULL;
        std::free(r);
    }
    std::printf("%016llx\n", static_cast<unsigned long long>(h));
    return 0;
}

bool Visivel(Conexao &x, xcb_window_t j)
{
    xcb_get_window_attributes_reply_t *a =
        xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, j), nullptr);
    const bool v = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return v;
}

xcb_window_t Pai(Conexao &x, xcb_window_t j)
{
    xcb_query_tree_reply_t *r = xcb_query_tree_reply(x.c, xcb_query_tree(x.c, j), nullptr);
    const xcb_window_t pai = r ? r->parent : xcb_window_t(XCB_WINDOW_NONE);
    std::free(r);
    return pai;
}

// A window of our own, mapped and waited for until the manager framed it: the manager handles
// the server's events in order, so by then it handled every click and key sent before (a menu it
// opened is mapped; a program it started, forked). Then the windows shown, ours and its frame left
// out. Fails when no manager frames the window in 30 s.
int Janelas(Conexao &x)
{
    const xcb_window_t nossa = xcb_generate_id(x.c);
    xcb_create_window(x.c, XCB_COPY_FROM_PARENT, nossa, x.tela->root, 0, 0, 40, 40, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, x.tela->root_visual, 0, nullptr);
    xcb_map_window(x.c, nossa);
    xcb_flush(x.c);
    xcb_window_t moldura = XCB_WINDOW_NONE;
    for (int i = 0; i < 3000 && moldura == XCB_WINDOW_NONE; ++i) {
        xcb_window_t j = nossa;
        for (xcb_window_t p = Pai(x, j); p != XCB_WINDOW_NONE && p != x.tela->root; p = Pai(x, j))
            j = p;
        if (j != nossa && Visivel(x, nossa))
            moldura = j;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (moldura == XCB_WINDOW_NONE) {
        std::fprintf(stderr, "sonda_tela: nenhum gerenciador de janelas emoldurou a janela de teste\n");
        return 1;
    }
    xcb_query_tree_reply_t *r = xcb_query_tree_reply(x.c, xcb_query_tree(x.c, x.tela->root), nullptr);
    if (!r)
        return 1;
    const xcb_window_t *filhas = xcb_query_tree_children(r);
    for (int i = 0, n = xcb_query_tree_children_length(r); i < n; ++i) {
        if (filhas[i] != moldura && Visivel(x, filhas[i]))
            std::printf("0x%x\n", filhas[i]);
    }
    std::free(r);
    xcb_destroy_window(x.c, nossa);
    xcb_flush(x.c);
    return 0;
}

bool Envia(Conexao &x, std::uint8_t tipo, std::uint8_t detalhe, std::int16_t px = 0, std::int16_t py = 0)
{
    xcb_generic_error_t *erro = xcb_request_check(
        x.c, xcb_test_fake_input_checked(x.c, tipo, detalhe, XCB_CURRENT_TIME, x.tela->root, px, py, 0));
    std::free(erro);
    return erro == nullptr;
}

int Clique(Conexao &x, int px, int py, const std::vector<int> &botoes)
{
    if (!Envia(x, XCB_MOTION_NOTIFY, 0, static_cast<std::int16_t>(px), static_cast<std::int16_t>(py)))
        return 1;
    for (const int botao : botoes) {
        const auto b = static_cast<std::uint8_t>(botao);
        if (!Envia(x, XCB_BUTTON_PRESS, b) || !Envia(x, XCB_BUTTON_RELEASE, b))
            return 1;
    }
    xcb_flush(x.c);
    return 0;
}

int Teclas(Conexao &x, const std::vector<std::vector<std::uint32_t>> &acordes)
{
    const xcb_setup_t *setup = xcb_get_setup(x.c);
    const int primeiro = setup->min_keycode;
    const int quantos = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *m = xcb_get_keyboard_mapping_reply(
        x.c, xcb_get_keyboard_mapping(x.c, setup->min_keycode, static_cast<std::uint8_t>(quantos)), nullptr);
    if (!m)
        return 1;
    const xcb_keysym_t *tabela = xcb_get_keyboard_mapping_keysyms(m);
    const auto codigo = [&](std::uint32_t keysym) -> std::uint8_t {
        for (int k = 0; k < quantos; ++k) {
            for (int c = 0; c < m->keysyms_per_keycode; ++c) {
                if (tabela[k * m->keysyms_per_keycode + c] == keysym)
                    return static_cast<std::uint8_t>(primeiro + k);
            }
        }
        return 0;
    };
    int r = 0;
    for (const auto &acorde : acordes) {
        std::vector<std::uint8_t> codigos;
        for (const std::uint32_t keysym : acorde) {
            const std::uint8_t c = codigo(keysym);
            if (!c) {
                std::fprintf(stderr, "sonda_tela: nenhuma tecla do servidor tem o keysym 0x%x\n", keysym);
                r = 1;
            }
            codigos.push_back(c);
        }
        if (r)
            break;
        for (const std::uint8_t c : codigos)
            r = r || !Envia(x, XCB_KEY_PRESS, c);
        for (auto c = codigos.rbegin(); c != codigos.rend(); ++c)
            r = r || !Envia(x, XCB_KEY_RELEASE, *c);
    }
    std::free(m);
    xcb_flush(x.c);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const std::string acao = argv[1];
    Conexao x;
    if (const int r = Conecta(x))
        return r;
    int r = 2;
    if (acao == "conecta")
        r = 0;
    else if (acao == "pixels")
        r = Pixels(x);
    else if (acao == "janelas")
        r = Janelas(x);
    else if (acao == "clique" && argc > 4) {
        std::vector<int> botoes;
        for (int i = 4; i < argc; ++i)
            botoes.push_back(std::atoi(argv[i]));
        r = Clique(x, std::atoi(argv[2]), std::atoi(argv[3]), botoes);
    } else if (acao == "teclas" && argc > 2) {
        std::vector<std::vector<std::uint32_t>> acordes;
        for (int i = 2; i < argc; ++i) {
            acordes.emplace_back();
            for (const char *p = argv[i]; *p;) {
                char *fim = nullptr;
                acordes.back().push_back(static_cast<std::uint32_t>(std::strtoul(p, &fim, 0)));
                if (fim == p)
                    return 2;
                p = *fim == '+' ? fim + 1 : fim;
            }
        }
        r = Teclas(x, acordes);
    }
    xcb_disconnect(x.c);
    return r;
}
