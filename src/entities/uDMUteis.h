#pragma once

#include "db/Query.h"

class Connection;

// The shared utility module: the queries of the administrator authorisation, on the main
// connection. One instance, created at start-up after DMConexao; while it lives it is DMUteis.
class TDMUteis
{
public:
    // Throws Exception when the connection module does not exist yet.
    TDMUteis();
    ~TDMUteis();
    TDMUteis(const TDMUteis &) = delete;
    TDMUteis &operator=(const TDMUteis &) = delete;

    // The employee :CODFUNCIONARIO when its password equals :SENHA.
    Query QListaUsuario;
    // The employee :codfuncionario, for the card check.
    Query QFuncionarioCartao;
    // One row of operacaoadm (:formulario, :codusuario, :dataoperacao, :tipooperacao).
    Query qInsereOperacoes;
};

extern TDMUteis *DMUteis;
