#pragma once

// How the window manager stacks the windows it manages on the test display, read over a connection
// of the caller's own (any thread).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// The titles (_NET_WM_NAME, else WM_NAME) of the windows the manager manages, from the bottom of
// its stack to the top (_NET_CLIENT_LIST_STACKING); empty when it keeps no such list.
inline QStringList TitulosEmPilha()
{
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> c(xcb_connect(nullptr, nullptr),
                                                                            xcb_disconnect);
    if (xcb_connection_has_error(c.get()))
        return {};
    const auto atomo = [&](const char *nome) {
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(c.get(), xcb_intern_atom(c.get(), 0, uint16_t(qstrlen(nome)), nome), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    const auto propriedade = [&](xcb_window_t janela, xcb_atom_t nome, xcb_atom_t tipo) {
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(c.get(), xcb_get_property(c.get(), 0, janela, nome, tipo, 0, 4096), nullptr);
        QByteArray valor;
        if (r && r->format != 0)
            valor = QByteArray(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        std::free(r);
        return valor;
    };
    const xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data->root;
    const xcb_atom_t nomeUtf8 = atomo("_NET_WM_NAME");
    const xcb_atom_t utf8 = atomo("UTF8_STRING");
    const QByteArray lista = propriedade(raiz, atomo("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    QStringList titulos;
    for (qsizetype i = 0; i + qsizetype(sizeof(xcb_window_t)) <= lista.size(); i += sizeof(xcb_window_t)) {
        const xcb_window_t janela = *reinterpret_cast<const xcb_window_t *>(lista.constData() + i);
        const QByteArray titulo = propriedade(janela, nomeUtf8, utf8);
        titulos << (titulo.isEmpty() ? QString::fromLatin1(propriedade(janela, XCB_ATOM_WM_NAME, XCB_ATOM_STRING))
                                     : QString::fromUtf8(titulo));
    }
    return titulos;
}
