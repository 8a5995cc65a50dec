#pragma once

class TModuloRegistro;

// The driver register ("Condutor MDFE", table condutormdfe, key codcondutor).
namespace cFuncoesModuloCondutorMDFE {
TModuloRegistro &Modulo();
}
