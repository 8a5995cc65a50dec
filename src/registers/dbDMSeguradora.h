#pragma once

#include "cFuncoesModuloCadastro.h"

// The insurer register's queries (table alias s).
class TDMSeguradora : public TDMCadastro
{
public:
    explicit TDMSeguradora(Connection *conexao);
};
