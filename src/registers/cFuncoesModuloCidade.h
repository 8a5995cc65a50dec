#pragma once

class TModuloRegistro;

// The city register ("Cidade", table cidade, key codcidade): every routine of the register
// module, reached as cFuncoesModuloCidade::Modulo().Lista(combo) and the like.
namespace cFuncoesModuloCidade {
TModuloRegistro &Modulo();
}
