#pragma once

#include "Exception.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AnaliseSql;
class Query;

// A failure reported by the database server or its driver.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};

// A refusal by one of the program's own rules in the database: a trigger raising SQLSTATE
// kEstadoRegra. Its message is the rule's own text; it is no connection failure, so the error
// hook does not see it.
class ERecusaRegraBanco : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
    static constexpr const char *kEstadoRegra = "PR001";
};

// A change whose outcome nobody knows: the server ended the session while the statement or
// the COMMIT that makes it was in flight, so it may or may not have been made. The message
// says so and names what to check before repeating it; a caller that settles the outcome
// itself catches it.
class EResultadoIncerto : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

// A database connection over QtSql. The provider name picks the driver: "postgreSQL" or
// "MySQL", compared without case. Every thread that uses the connection gets its own
// QSqlDatabase: the one of the thread that connected is made by Connect(); any other thread
// gets a copy opened on its first use, closed when that thread ends. PostgreSQL sessions
// carry TCP keepalive: the server ends one whose client vanished within about two minutes.
//
// A session the server ended (a restart or crash, an administrator, an idle limit, a lost
// network) is opened anew, with the same options and settings as the first: before a
// statement the session is checked (on PostgreSQL always, from what the client library has
// already received; on MySQL after a pause, by a round trip) and, when it is gone, the
// statement runs on a new one. When the lost session held what a new one lacks (an open
// transaction, a session lock, see RetemSessao), that statement throws EDatabaseError once
// (kSessaoPerdida) and the next one runs on the new session; a transaction's later statements
// fail (kTransacaoSemSessao) until it is ended. A session lost during a statement gives
// kSessaoPerdida when the statement surely changed nothing or its transaction went with the
// session, and EResultadoIncerto for a statement that may write outside a transaction or a
// COMMIT. Every session's clock reads in the zone the program writes its times in
// (FusoDoPrograma), set again on a new session and whenever that zone changes.
//
// The connection to the company's database follows the issuer's state (SetSegueUFDoEmitente):
// another workstation's committed change of it reaches each of its PostgreSQL sessions, which
// take it before their next statement, before a transaction begins, and before AgoraDoPrograma
// answers on their thread.
class Connection
{
    struct Compartilhado;

public:
    // Called with the statement (empty for a failed connect) and the error text for every
    // failure, on the thread where it happened, and whether it is shown: before the failure
    // reaches the caller (shown), or, for one a caller took (ErrosDoChamador) and did not log
    // itself, when that caller is done (not shown). It must not throw.
    using ErrorHook = std::function<void(const QString &sql, const QString &erro, bool mostra)>;
    // Called on the thread that runs a statement, with true before it and false after it,
    // also when it fails; one for the whole process. It must not throw.
    using StatementHook = void (*)(bool inicio);

    // Marks one statement in progress for the statement hook in force when it began.
    class StatementScope
    {
    public:
        StatementScope();
        ~StatementScope();
        StatementScope(const StatementScope &) = delete;
        StatementScope &operator=(const StatementScope &) = delete;

    private:
        StatementHook m_gancho;
    };

    // The one way a caller takes the connection's failures for itself, because it tells the
    // user what they mean in its own words: while it lives, the failures reported on the
    // connection by the statements of the thread that made it are kept here and the error hook
    // shows none of them. A caller that logs them in its own entry takes them (TomaRelatos);
    // those left when it ends go to the ErrosDoChamador it was made inside, else to the error
    // hook, not shown: each failure is logged once. Other threads report as before. Nests; the
    // connection outlives it.
    class ErrosDoChamador
    {
    public:
        explicit ErrosDoChamador(const Connection &conexao);
        ~ErrosDoChamador();
        ErrosDoChamador(const ErrosDoChamador &) = delete;
        ErrosDoChamador &operator=(const ErrosDoChamador &) = delete;

        // The error texts kept so far, in order; the caller logs them, and they are no longer kept.
        QStringList TomaRelatos();

    private:
        friend class Connection;
        const Connection *m_conexao;
        std::shared_ptr<Compartilhado> m_comp;
        ErrosDoChamador *m_anterior = nullptr;
        // Statement and error text of each failure kept.
        QList<std::pair<QString, QString>> m_relatos;
    };

    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QString &ProviderName() const { return m_provedor; }
    void SetProviderName(const QString &provedor) { m_provedor = provedor; }
    const QString &Server() const { return m_servidor; }
    void SetServer(const QString &servidor) { m_servidor = servidor; }
    int Port() const { return m_porta; }
    void SetPort(int porta) { m_porta = porta; }
    const QString &Username() const { return m_usuario; }
    void SetUsername(const QString &usuario) { m_usuario = usuario; }
    const QString &Password() const { return m_senha; }
    void SetPassword(const QString &senha) { m_senha = senha; }
    const QString &Database() const { return m_banco; }
    // Changes the database; a connected connection reconnects to the new one.
    void SetDatabase(const QString &banco);
    // Driver options as "name=value" (e.g. "application_name=Pandrivel" on PostgreSQL).
    const QStringList &Options() const { return m_opcoes; }
    void SetOptions(const QStringList &opcoes) { m_opcoes = opcoes; }

    // Marks the database as the company's, whose issuer's state the program's zone follows
    // (RecebeUFDoEmitente); for the sessions opened after it is set. PostgreSQL only.
    void SetSegueUFDoEmitente(bool segue) { m_segueUF = segue; }
    // Reads the issuer's state on the calling thread's session and makes it the program's
    // (LeUFDoEmitente); inside a transaction, once it ended. Throws EDatabaseError. Nothing on
    // MySQL.
    void LeUFDoEmitente();

    // True when the provider name is "MySQL" in any letter case (the whole name).
    bool IsMySQL() const { return ProvedorMySQL(m_provedor); }
    static bool ProvedorMySQL(const QString &provedor);

    void SetErrorHook(ErrorHook gancho) { m_gancho = std::move(gancho); }
    static void SetStatementHook(StatementHook gancho);
    static StatementHook GetStatementHook();
    // Keeps the report in the calling thread's ErrosDoChamador, if any, or calls the error hook
    // to show it; never throws.
    void ReportError(const QString &sql, const QString &erro) const;

    // Throws EDatabaseError when the server cannot be reached or refuses the login, and
    // Exception for an unknown provider. Connecting a connected connection does nothing.
    void Connect();
    // Closes the calling thread's handle and forgets the others (they close when their
    // threads end). Queries on it keep their rows but must be run again after a reconnect.
    void Disconnect();
    bool Connected() const;

    // A new, unconnected connection with the same provider, server, port, user, password and
    // database; nothing else is copied.
    std::unique_ptr<Connection> Clone() const;

    // The calling thread's handle; throws EDatabaseError when not connected or when this
    // thread's copy cannot be opened.
    QSqlDatabase Handle() const;

    // Runs one statement without parameters.
    void ExecSQL(const QString &sql);
    // Transactions nest per thread: only the outermost reaches the server. An inner Commit
    // only closes its level; an inner Rollback marks the whole as undone, so the outermost
    // Commit rolls back and throws EDatabaseError. When the session ended under a transaction,
    // each level still ends as asked; the outermost Commit throws EDatabaseError.
    // A statement run by ExecSQL or a Query that begins or ends a transaction (BEGIN, START
    // TRANSACTION, COMMIT, ROLLBACK, with WORK; END and ABORT on PostgreSQL) is one of these
    // calls; a BEGIN with modes (isolation level, read only) runs as written.
    void StartTransaction();
    void Commit();
    void Rollback();

    // A number no other connection of this process has had, for keys and handle names.
    std::uint64_t Serial() const { return m_serial; }

    // The calling thread's server session: a number that changes whenever a new session is
    // opened for the thread; 0 before it has one.
    std::uint64_t Sessao() const;
    // Marks state that lives in the calling thread's session and that a new session would not
    // have (a session lock): while marked, losing the session is an error, not a silent renewal.
    void RetemSessao();
    void SoltaSessao();

    // What the clerk reads when the session ended under a statement that changed nothing or whose
    // transaction went with the session: the new session opened, or it does not open yet.
    static const QString kSessaoPerdida;
    static const QString kSessaoNaoRefeita;
    // What every statement of a transaction whose session ended gives, until Commit (which
    // gives it too) or Rollback ends the transaction.
    static const QString kTransacaoSemSessao;
    // What a text gives, unsent, that begins or ends a transaction beside other statements, or
    // that controls the transaction in a way the connection does not follow (see
    // AnaliseSql::Transacao) or does so in a MySQL executable comment; and a BEGIN with modes
    // inside a transaction already open.
    static const QString kTransacaoMisturada;
    static const QString kTransacaoNaoAcompanhada;
    static const QString kTransacaoEmComentario;
    static const QString kModosEmTransacaoAberta;

    // Whether a failure means the server session is gone: by the driver's native code (MySQL
    // client and server codes, PostgreSQL SQLSTATE) or because the driver closed its handle.
    static bool SessaoEncerrada(bool mysql, const QString &codigoNativo, bool handleAberto);
    // What the clerk reads when a change or a COMMIT was in flight as the session ended, and
    // whether the new session opened.
    static QString MensagemResultadoIncerto(const QString &sql, bool sessaoRefeita = true);

private:
    friend class Query;

    // Runs a text that begins or ends a transaction as StartTransaction, Commit or Rollback and
    // returns true; false for any other text, which the caller runs. Throws EDatabaseError for
    // the texts refused above.
    bool ControlaTransacao(const QString &sql, const AnaliseSql &analise);
    // StartTransaction, the outermost level begun by `comando` when given.
    void IniciaTransacao(const QString &comando);
    void Registra(Query *query) const;
    void Desregistra(Query *query) const;
    QSqlDatabase AbreCopiaDaThread() const;
    void AbreHandle(const QString &nome, bool confereParecidas) const;
    // Handle() for a statement about to run; a session the server ended is opened anew first.
    QSqlDatabase HandleDoComando() const;
    // The live handle, its session's clock set again first when the program's zone changed or
    // the offset it was given stops fitting (outside a transaction).
    QSqlDatabase AcertaFuso(const QSqlDatabase &db) const;
    // The calling thread's handle is still open (the driver closes it when it sees the session end).
    bool HandleAberto() const;
    // Opens the calling thread's session anew; `perdeuEstado` tells whether the old one held a
    // transaction or state marked by RetemSessao (an open transaction is then marked undone).
    // Returns why the new session did not open (reported to nobody), empty when it did.
    QString RefazSessao(bool &perdeuEstado) const;
    QString RefazSessaoCalada() const;
    // The error entry of an ended session, with why the new one did not open, if it did not.
    static QString ComNovaSessao(const QString &erro, const QString &semNovaSessao);
    bool SessaoEncerrada(const QSqlError &erro) const;
    // Whether a statement whose session ended in flight surely left nothing behind: so the
    // analysis judges it, and no built-in it calls bears a name in `sobrepostas` (what the new
    // session read, else the lost one; none read: any call may write).
    bool SemEfeitoForaDaSessao(const QString &sql, const std::optional<QStringList> &sobrepostas) const;
    // The error hook, if any, with what it must not throw kept from the caller.
    void ChamaGancho(const QString &sql, const QString &erro, bool mostra) const;
    [[noreturn]] void Falha(const QString &sql, const QString &mensagem, const QString &detalhe) const;
    // As Falha with the driver's error; a rule's refusal is thrown as ERecusaRegraBanco.
    [[noreturn]] void Falha(const QString &sql, const QString &mensagem, const QSqlError &erro) const;

    QString m_provedor;
    QString m_servidor;
    int m_porta = 0;
    QString m_usuario;
    QString m_senha;
    QString m_banco;
    QStringList m_opcoes;
    bool m_segueUF = false;
    ErrorHook m_gancho;
    std::uint64_t m_serial;
    std::shared_ptr<Compartilhado> m_comp;
};
