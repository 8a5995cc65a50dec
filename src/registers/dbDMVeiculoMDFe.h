#pragma once

#include "cFuncoesModuloCadastro.h"

// The vehicle register's queries (table alias vm); the register query leaves out ciot and cint.
class TDMVeiculoMDFe : public TDMCadastro
{
public:
    explicit TDMVeiculoMDFe(Connection *conexao);
};
