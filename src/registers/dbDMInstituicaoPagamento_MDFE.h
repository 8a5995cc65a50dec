#pragma once

#include "cFuncoesModuloCadastro.h"

// The payment institution register's queries (table alias i): every row in the list, only
// active ones in the search and the lookup.
class TDMInstituicaoPagamento_MDFE : public TDMCadastro
{
public:
    explicit TDMInstituicaoPagamento_MDFE(Connection *conexao);
};
