#pragma once

#include "cFuncoesModuloCadastro.h"

// The city register's queries: QListaCidade, TabCidade, QPesquisaCidade, QListaLoockupCidade
// ("name - UF", by name then UF) and QHistoricoRegistroCidade.
class TDMCidade : public TDMCadastro
{
public:
    explicit TDMCidade(Connection *conexao);
};
