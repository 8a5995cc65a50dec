#pragma once

class TModuloRegistro;

// The toll-tag register ("TagPedagio", table tag_pedagio, key codtagpedagio); no history and
// no deletion audit.
namespace cFuncoesModuloTagPedagio {
TModuloRegistro &Modulo();
} // namespace cFuncoesModuloTagPedagio
