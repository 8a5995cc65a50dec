#pragma once

#include "cFuncoesModuloCadastro.h"

// The tax-regime register's queries (name and rate).
class TDMRegime_Tributario : public TDMCadastro
{
public:
    explicit TDMRegime_Tributario(Connection *conexao);
};
