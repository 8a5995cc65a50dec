#pragma once

#include "cFuncoesModuloCadastro.h"

// The toll-tag register's queries (table alias t): every row in the list and the search, only
// active ones in the lookup.
class TDMTagPedagio : public TDMCadastro
{
public:
    explicit TDMTagPedagio(Connection *conexao);
};
