#pragma once

#include "cFuncoesModuloCadastro.h"

// The contractor register's queries (table alias c).
class TDMContratante : public TDMCadastro
{
public:
    explicit TDMContratante(Connection *conexao);
};
