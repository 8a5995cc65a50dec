#pragma once

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/DataSource.h"
#include "db/Query.h"

#include <QString>

// The main database connection and the queries that several screens share. One instance,
// created at start-up after DM1; while it lives it is DMConexao. The connection has no server,
// database or password of its own: the login sets them from the settings before connecting.
//
// Every failure on the connection (connect or statement) is written to the error log with a
// screen capture and shown, once, before it reaches the code that caused it; one that a caller
// took for itself (Connection::ErrosDoChamador) is not shown, and is logged once, by the caller
// or here when the caller is done.
class TDMConexao
{
public:
    TDMConexao();
    ~TDMConexao();
    TDMConexao(const TDMConexao &) = delete;
    TDMConexao &operator=(const TDMConexao &) = delete;

    // The connection's error handler: logs "Erro de Conexão com o Banco de Dados" and the
    // server's message under "Conexao Banco de Dados", shows it unless told not to (a caller
    // that took the connection's failures shows its own text) and captures the screen. The
    // connection's password never reaches the log. Throws nothing; the error goes on to the
    // caller afterwards.
    void DBPostgresError(const QString &erro, bool mostra) const;

    Connection DBPostgres;

    // The issuing company with its city, regime and tax-regime code (cached, defaults). A
    // company without city, regime or tax-regime row is not seen.
    DataSet TabEmitente;
    // The issuer's state as the database defines it (ChamadaUFDoEmitente: the first company's
    // city's) becomes the one whose zone every stored time takes (DefinirUFDoEmitente): called
    // whenever TabEmitente is read again; inside a transaction it is read once that ended. Later changes committed by any workstation follow by
    // themselves (Connection::SetSegueUFDoEmitente). Throws EDatabaseError.
    void AplicaFusoDoEmitente();
    DataSource DSTabEmitente;
    // The employee whose usuario and senha equal the parameters; after login it holds the
    // logged-in employee (codfuncionario, nomefuncionario ...).
    DataSet QFuncionarioLogado;
    DataSource DSQFuncionarioLogado;
    // Saved layouts of a screen (:codfuncionario, :formulario) and of its lists
    // (:codconfiguracaoformulario, :nomelista); cached, defaults.
    DataSet QConfiguracaoFormulario;
    DataSet QListasFormulario;
    // One audit row; a parameter per column.
    Query QInsereHistoricoRegistro;
    // No statement: the caller sets it.
    Query QExecutaComando;
    // The fields of a list ordering (:codordenacao), by position.
    Query QCamposOrdenacao;
    // The backup settings of configuracao (cached, defaults).
    DataSet TabConfiguracaoBackup;
    // One row of the backup log (:CODUSUARIOLOGADO, :MODULO).
    Query QCopiaSeguranca;
    DataSet QDadosPAF;
    // The general settings this program reads, of configuracao and configuracao2 (one row).
    DataSet QConfiguracao;
    DataSource DSConfiguracao;
    // The tax-reform switches of configuracao2 (cached, defaults).
    DataSet QAtivaRegras;

private:
    void PreparaTabEmitente();
    void PreparaConsultas();
};

extern TDMConexao *DMConexao;
