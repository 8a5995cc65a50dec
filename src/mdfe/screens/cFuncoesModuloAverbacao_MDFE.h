#pragma once

class TModuloFilho;

// The endorsement numbers of an insurance row ("Averbação MDF-e", table averbacaoseguro, key
// codaverbacaoseguro, parent codseguromdfe): shown in the insurance register's panel. A new
// endorsement on an insurance row still being inserted stores that row first.
namespace cFuncoesModuloAverbacao_MDFE {
TModuloFilho &Modulo();
// Deletes the endorsements of every insurance row of the manifest. False (logged, then the
// deletion message) on failure.
bool ExcluirTodosPorMDFe(int CodMDFe);
} // namespace cFuncoesModuloAverbacao_MDFE
