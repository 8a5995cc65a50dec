#pragma once

class TModuloFilho;

// The instalments of a term payment group ("Mdfe InfPrazo", table mdfe_infPrazo, key
// codmdfe_infprazo, parent codmdfe_infpag): shown in the payment group's tab "Parcelas".
namespace cFuncoesModulomdfe_infPrazo {
TModuloFilho &Modulo();
}
