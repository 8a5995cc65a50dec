#pragma once

class TModuloRegistro;

// The insurance-policy register ("ApoliceSeguro", table apolice_seguro, key codapolice); no
// deletion audit.
namespace cFuncoesModuloApoliceSeguro {
TModuloRegistro &Modulo();
} // namespace cFuncoesModuloApoliceSeguro
