#pragma once

class TModuloRegistro;

// The insurer register ("Seguradora", table seguradora, key codseguradora).
namespace cFuncoesModuloSeguradora {
TModuloRegistro &Modulo();
} // namespace cFuncoesModuloSeguradora
