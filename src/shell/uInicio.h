#pragma once

#include "uAtualizacao.h"

#include <QSqlDatabase>

#include <functional>
#include <memory>

class TDM1;
class TDMConexao;
class TDMListaBancos;
class TDMUteis;
class TFLogin;
class TFPrincipal;

// The program's run from the login to the end of the message loop. Creates DM1,
// DMListaBancos, DMConexao, DMUteis and the login in that order and shows the login. On OK it
// upgrades the chosen database once more, frees the login, shows the main window and runs the
// message loop; on anything else it frees DMListaBancos and DMConexao and ends at once. On
// destruction it frees what is left and empties the query pool.
class TInicio
{
public:
    TInicio();
    ~TInicio();
    TInicio(const TInicio &) = delete;
    TInicio &operator=(const TInicio &) = delete;

    // The upgrade run after the login; the default is VerificaAtualizacao with the
    // database-only arguments.
    std::function<TResultadoAtualizacao(const QSqlDatabase &)> AtualizaAposLogin;
    // Called with the login before it is shown (tests shorten its timer here).
    std::function<void(TFLogin &)> AntesDoLogin;

    // Returns the exit code: 0 after the main window closed, 1 when the login was not
    // confirmed.
    int Executa();

    TFLogin *Login() const { return m_login.get(); }
    TFPrincipal *Principal() const { return m_principal.get(); }
    bool LoginConfirmado() const { return m_confirmado; }

private:
    std::unique_ptr<TDM1> m_dm1;
    std::unique_ptr<TDMListaBancos> m_listaBancos;
    std::unique_ptr<TDMConexao> m_conexao;
    std::unique_ptr<TDMUteis> m_uteis;
    std::unique_ptr<TFLogin> m_login;
    std::unique_ptr<TFPrincipal> m_principal;
    bool m_confirmado = false;
};
