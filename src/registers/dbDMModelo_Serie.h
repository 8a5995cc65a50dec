#pragma once

#include "cFuncoesModuloCadastro.h"

// The model and series register's queries (table alias ms); the lookup's Boolean parameter
// exibevazio keeps its blank first row (false when not set).
class TDMModelo_Serie : public TDMCadastro
{
public:
    explicit TDMModelo_Serie(Connection *conexao);
};
