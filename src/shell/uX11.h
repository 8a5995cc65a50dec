#pragma once

// The program's own requests to the X server, for what Qt does not say of a window.

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// The program's connection to the X server; nullptr on another platform.
xcb_connection_t *ConexaoX11();

struct LiberaX11
{
    void operator()(void *p) const { std::free(p); }
};
// A reply of the X server, freed on every path out.
template<typename T>
using RespostaX11 = std::unique_ptr<T, LiberaX11>;

// The atom of that name, made when missing; XCB_ATOM_NONE when the server does not answer.
xcb_atom_t AtomoX11(xcb_connection_t *conexao, const char *nome);
