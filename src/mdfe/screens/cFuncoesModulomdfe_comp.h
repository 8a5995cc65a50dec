#pragma once

class TModuloFilho;

// The value components of a payment group ("Mdfe Comp", table mdfe_comp, key codmdfe_comp,
// parent codmdfe_infpag): shown in the payment group's tab "Componentes".
namespace cFuncoesModulomdfe_comp {
TModuloFilho &Modulo();
}
