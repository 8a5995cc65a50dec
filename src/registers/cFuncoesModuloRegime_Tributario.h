#pragma once

class TModuloRegistro;

// The tax-regime register ("Regime_Tributário", table regimetributario, key codregime): reached
// only through the issuing company's regime search; no list, history or deletion.
namespace cFuncoesModuloRegime_Tributario {
TModuloRegistro &Modulo();
}
