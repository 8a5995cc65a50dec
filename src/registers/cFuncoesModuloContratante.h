#pragma once

class TModuloRegistro;

// The contractor register ("Contratante", table contratante, key codcontratante).
namespace cFuncoesModuloContratante {
TModuloRegistro &Modulo();
} // namespace cFuncoesModuloContratante
