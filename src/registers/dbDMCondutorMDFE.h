#pragma once

#include "cFuncoesModuloCadastro.h"

// The driver register's queries (table alias cm).
class TDMCondutorMDFE : public TDMCadastro
{
public:
    explicit TDMCondutorMDFE(Connection *conexao);
};
