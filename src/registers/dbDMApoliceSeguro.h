#pragma once

#include "cFuncoesModuloCadastro.h"

// The insurance-policy register's queries (table alias a): the list names the insurer through
// a left join, the lookup offers only active policies.
class TDMApoliceSeguro : public TDMCadastro
{
public:
    explicit TDMApoliceSeguro(Connection *conexao);
};
