#include "Connection.h"

#include "AnaliseSql.h"
#include "Query.h"
#include "RegistroThreads.h"
#include "SessaoServidor.h"
#include "TextoSql.h"
#include "util/FusoHorario.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>

using namespace Qt::StringLiterals;

// State that the thread-exit clean-ups of other threads may still reach after the
// connection is gone.
struct Connection::Compartilhado
{
    mutable std::mutex trava;
    bool conectado = false;
    RegistroThreads::IdThread threadDono = 0;
    QString nomeDono;
    int geracao = 0;
    std::map<RegistroThreads::IdThread, QString> copias;
    std::set<Query *> queries;
    // Open transactions per thread: how deep, whether an inner one was rolled back, and whether
    // the server undid it with its session.
    struct Transacao
    {
        int nivel = 0;
        bool desfeita = false;
        bool semSessao = false;
    };
    std::map<RegistroThreads::IdThread, Transacao> transacoes;
    // The server session of each thread's handle: its number, how much state it holds that a
    // new one would lack, when its last statement began, the zone its clock was given, and the
    // built-ins' names a function of the database bore when it opened (NomesSobrepostosPg).
    struct Sessao
    {
        std::uint64_t numero = 0;
        int retida = 0;
        std::chrono::steady_clock::time_point ultimoUso;
        FusoDaSessao fuso;
        std::optional<QStringList> sobrepostas;
    };
    std::map<RegistroThreads::IdThread, Sessao> sessoes;
    // The innermost ErrosDoChamador of each thread that has one.
    std::map<RegistroThreads::IdThread, ErrosDoChamador *> errosDoChamador;

    // With the lock held: the thread's handle has a new session.
    void NovaSessao(RegistroThreads::IdThread thread, const FusoDaSessao &fuso = {},
                    const std::optional<QStringList> &sobrepostas = {})
    {
        static std::atomic<std::uint64_t> proxima{1};
        sessoes[thread] = {proxima.fetch_add(1), 0, std::chrono::steady_clock::now(), fuso, sobrepostas};
    }

    // With the lock held: the thread's transaction went with its session.
    bool TransacaoSemSessao(RegistroThreads::IdThread thread) const
    {
        const auto it = transacoes.find(thread);
        return it != transacoes.end() && it->second.nivel > 0 && it->second.semSessao;
    }

    // With the lock held: queries running on the handle lose their statement before it closes.
    void SoltaQueries(const QString &nomeHandle)
    {
        for (Query *q : queries)
            q->SoltaHandle(nomeHandle);
    }
};

namespace {
// A MySQL session idle this long is checked before its next statement: the server's shortest
// wait_timeout is one second.
constexpr auto kConfereSessaoApos = std::chrono::seconds(1);

// The statement from its first word on, past leading blanks, comments and parentheses.
QString InicioDoComando(const QString &sql)
{
    static const QRegularExpression antes(u"^(?:\\s+|--[^\\n]*(?:\\n|$)|/\\*.*?\\*/|\\()*"_s,
                                          QRegularExpression::DotMatchesEverythingOption);
    return sql.mid(antes.match(sql).capturedLength());
}

// The calling thread's handles whose sessions follow the issuer's state.
thread_local QStringList t_handlesQueSeguemUF;

// AgoraDoPrograma's first call: those sessions take what they received.
void RecebeUFNaThread()
{
    for (qsizetype i = 0; i < t_handlesQueSeguemUF.size();) {
        if (!QSqlDatabase::contains(t_handlesQueSeguemUF[i])) {
            t_handlesQueSeguemUF.removeAt(i);
            continue;
        }
        RecebeUFDoEmitente(QSqlDatabase::database(t_handlesQueSeguemUF[i], false));
        ++i;
    }
}

void FechaHandle(const QString &nome)
{
    if (!QSqlDatabase::contains(nome))
        return;
    QSqlDatabase::database(nome, false).close();
    QSqlDatabase::removeDatabase(nome);
}
} // namespace

void RecusaCaractereNulo(const QString &texto)
{
    if (texto.contains(QChar(0)))
        throw Exception(u"O texto contém o caractere nulo (código 0), que o banco de dados não aceita. "
                        "Retire-o e tente novamente."_s);
}

namespace {
const QString kTextosPadraoPg = u"-cstandard_conforming_strings=on"_s;

// A session whose client vanished (a workstation that lost power or its network) would keep
// its session locks until the server notices, hours later by default. The server probes a
// silent client after a minute and ends the session when six probes ten seconds apart go
// unanswered; the client probes the server the same way.
QStringList OpcoesSessaoPg()
{
    return {u"options='%1 -ctcp_keepalives_idle=60 -ctcp_keepalives_interval=10 -ctcp_keepalives_count=6'"_s.arg(
                kTextosPadraoPg),
            u"keepalives=1"_s, u"keepalives_idle=60"_s, u"keepalives_interval=10"_s, u"keepalives_count=6"_s};
}
} // namespace

const QString Connection::kSessaoPerdida =
    u"A conexão com o banco de dados foi encerrada pelo servidor (tempo ocioso esgotado ou servidor reiniciado) e "
    "já foi refeita, mas a operação em andamento não foi concluída. Tente de novo."_s;

const QString Connection::kSessaoNaoRefeita =
    u"A conexão com o banco de dados foi encerrada pelo servidor (tempo ocioso esgotado ou servidor reiniciado) e "
    "ainda não pôde ser refeita; a operação em andamento não foi concluída. Tente de novo em alguns instantes."_s;

const QString Connection::kTransacaoSemSessao =
    u"A conexão com o banco de dados foi encerrada pelo servidor (tempo ocioso esgotado ou servidor reiniciado) "
    "durante a operação em andamento, que foi desfeita: nada dela foi gravado. Tente de novo."_s;

const QString Connection::kTransacaoMisturada =
    u"O texto SQL inicia ou encerra uma transação junto com outros comandos, e nada dele foi executado: "
    "execute BEGIN, COMMIT e ROLLBACK cada um sozinho."_s;

const QString Connection::kTransacaoNaoAcompanhada =
    u"O comando SQL controla a transação de um modo que o sistema não acompanha (encadear ou preparar "
    "transações, encerrar a conexão, mudar o autocommit), e não foi executado: use BEGIN ou START "
    "TRANSACTION, COMMIT e ROLLBACK."_s;

const QString Connection::kTransacaoEmComentario =
    u"O comando SQL inicia, encerra ou muda a transação dentro de um comentário executável (/*! ... */ ou "
    "/*M! ... */), que o servidor executa ou não conforme a sua versão, e não foi executado: escreva BEGIN, "
    "COMMIT e ROLLBACK fora de comentários, cada um sozinho."_s;

const QString Connection::kModosEmTransacaoAberta =
    u"Já há uma transação aberta, e os modos pedidos (isolamento, somente leitura) só valem para uma "
    "transação nova: o comando não foi executado."_s;

QString OpcaoTextosPadraoPg()
{
    return u"options="_s + kTextosPadraoPg;
}

Connection::Connection() : m_comp(std::make_shared<Compartilhado>())
{
    static std::atomic<std::uint64_t> proximo{1};
    m_serial = proximo.fetch_add(1);
}

Connection::~Connection()
{
    try {
        Disconnect();
    } catch (...) {
        // a destructor reports nothing
    }
    std::lock_guard lock(m_comp->trava);
    for (Query *q : m_comp->queries)
        q->ConexaoLiberada();
    m_comp->queries.clear();
}

bool Connection::ProvedorMySQL(const QString &provedor)
{
    return provedor.toUpper() == u"MYSQL"_s;
}

void Connection::SetDatabase(const QString &banco)
{
    if (banco == m_banco)
        return;
    m_banco = banco;
    if (Connected()) {
        Disconnect();
        Connect();
    }
}

Connection::ErrosDoChamador::ErrosDoChamador(const Connection &conexao) : m_conexao(&conexao), m_comp(conexao.m_comp)
{
    std::lock_guard lock(m_comp->trava);
    ErrosDoChamador *&atual = m_comp->errosDoChamador[RegistroThreads::Atual()];
    m_anterior = atual;
    atual = this;
}

Connection::ErrosDoChamador::~ErrosDoChamador()
{
    {
        std::lock_guard lock(m_comp->trava);
        const auto it = m_comp->errosDoChamador.find(RegistroThreads::Atual());
        if (it != m_comp->errosDoChamador.end()) {
            if (m_anterior)
                it->second = m_anterior;
            else
                m_comp->errosDoChamador.erase(it);
        }
        if (m_anterior) {
            try {
                m_anterior->m_relatos += m_relatos;
                return;
            } catch (...) {
                // out of memory: logged here instead
            }
        }
    }
    for (const auto &[sql, erro] : std::as_const(m_relatos))
        m_conexao->ChamaGancho(sql, erro, false);
}

QStringList Connection::ErrosDoChamador::TomaRelatos()
{
    std::lock_guard lock(m_comp->trava);
    QStringList textos;
    for (const auto &relato : std::as_const(m_relatos))
        textos << relato.second;
    m_relatos.clear();
    return textos;
}

void Connection::ReportError(const QString &sql, const QString &erro) const
{
    try {
        std::lock_guard lock(m_comp->trava);
        const auto it = m_comp->errosDoChamador.find(RegistroThreads::Atual());
        if (it != m_comp->errosDoChamador.end()) {
            it->second->m_relatos.append({sql, erro});
            return;
        }
    } catch (...) {
        // out of memory: the report goes to the hook instead
    }
    ChamaGancho(sql, erro, true);
}

void Connection::ChamaGancho(const QString &sql, const QString &erro, bool mostra) const
{
    if (!m_gancho)
        return;
    try {
        m_gancho(sql, erro, mostra);
    } catch (...) {
        // the hook only logs; the caller gets the original failure
    }
}

void Connection::Falha(const QString &sql, const QString &mensagem, const QString &detalhe) const
{
    ReportError(sql, detalhe);
    throw EDatabaseError(detalhe.isEmpty() ? mensagem : mensagem + u"\n"_s + detalhe);
}

void Connection::Falha(const QString &sql, const QString &mensagem, const QSqlError &erro) const
{
    if (erro.nativeErrorCode() == QLatin1String(ERecusaRegraBanco::kEstadoRegra)) {
        // The server's first line, without its severity word ("ERROR:  ").
        static const QRegularExpression severidade(u"^\\s*[A-Za-z]+:\\s+"_s);
        throw ERecusaRegraBanco(erro.databaseText().section(u'\n', 0, 0).remove(severidade).trimmed());
    }
    if (SessaoEncerrada(erro)) {
        // The statement is not repeated, and the next one gets a new session. Inside a
        // transaction it went with the session; a statement that may write outside one, or the
        // COMMIT, may have been made before the session ended.
        bool emTransacao = false;
        std::optional<QStringList> sobrepostas;
        const auto atual = RegistroThreads::Atual();
        {
            std::lock_guard lock(m_comp->trava);
            const auto it = m_comp->transacoes.find(atual);
            emTransacao = it != m_comp->transacoes.end() && it->second.nivel > 0;
            if (const auto s = m_comp->sessoes.find(atual); s != m_comp->sessoes.end())
                sobrepostas = s->second.sobrepostas;
        }
        const QString semNovaSessao = RefazSessaoCalada();
        ReportError(sql, ComNovaSessao(TextoErroSql(erro), semNovaSessao));
        if (semNovaSessao.isEmpty()) {
            // What the database holds now, read by the new session.
            std::lock_guard lock(m_comp->trava);
            if (const auto s = m_comp->sessoes.find(atual); s != m_comp->sessoes.end())
                sobrepostas = s->second.sobrepostas;
        }
        if (!emTransacao && !SemEfeitoForaDaSessao(sql, sobrepostas))
            throw EResultadoIncerto(MensagemResultadoIncerto(sql, semNovaSessao.isEmpty()));
        throw EDatabaseError(semNovaSessao.isEmpty() ? kSessaoPerdida : kSessaoNaoRefeita);
    }
    Falha(sql, mensagem, TextoErroSql(erro));
}

bool Connection::SemEfeitoForaDaSessao(const QString &sql, const std::optional<QStringList> &sobrepostas) const
{
    QStringList chamadas;
    if (!AnaliseSql(sql, IsMySQL()).SemEfeitoForaDaSessao(&chamadas))
        return false;
    return chamadas.isEmpty()
        || (sobrepostas && std::none_of(chamadas.begin(), chamadas.end(), [&sobrepostas](const QString &nome) {
                return sobrepostas->contains(nome);
            }));
}

void Connection::Connect()
{
    if (Connected())
        return;
    QString driver;
    if (IsMySQL())
        driver = u"QMYSQL"_s;
    else if (m_provedor.toUpper() == u"POSTGRESQL"_s)
        driver = u"QPSQL"_s;
    else
        throw Exception(u"Provedor de banco de dados não suportado: \"%1\"."_s.arg(m_provedor));

    int geracao;
    {
        std::lock_guard lock(m_comp->trava);
        geracao = ++m_comp->geracao;
    }
    const QString nome = u"pandrivel_%1_%2"_s.arg(m_serial).arg(geracao);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, nome);
        db.setHostName(m_servidor);
        if (m_porta > 0)
            db.setPort(m_porta);
        db.setUserName(m_usuario);
        db.setPassword(m_senha);
        // PostgreSQL always needs a database; "postgres" is the one every server has.
        db.setDatabaseName(m_banco.isEmpty() && !IsMySQL() ? u"postgres"_s : m_banco);
        // The statements the program writes and the analyser reads are made for one reading
        // of quoted texts; AbreHandle checks that every session has it. The program's options
        // come last: they outrank what the caller gave.
        db.setConnectOptions((IsMySQL() ? m_opcoes : m_opcoes + OpcoesSessaoPg()).join(u';'));
    }
    AbreHandle(nome, false);
    std::lock_guard lock(m_comp->trava);
    m_comp->conectado = true;
    m_comp->threadDono = RegistroThreads::Atual();
    m_comp->nomeDono = nome;
}

// Opens the handle registered under the name as the calling thread's new session, the connection's
// first or not (AbreSessao); a handle that does not open is removed.
void Connection::AbreHandle(const QString &nome, bool confereParecidas) const
{
    QString erro;
    FusoDaSessao fuso;
    std::optional<QStringList> sobrepostas;
    const bool segueUF = m_segueUF && !IsMySQL();
    {
        QSqlDatabase db = QSqlDatabase::database(nome, false);
        erro = AbreSessao(db, IsMySQL(), segueUF, confereParecidas, fuso, sobrepostas);
    }
    if (!erro.isEmpty()) {
        QSqlDatabase::removeDatabase(nome);
        Falha({}, u"Não foi possível conectar ao banco de dados."_s, erro);
    }
    if (segueUF) {
        if (!t_handlesQueSeguemUF.contains(nome))
            t_handlesQueSeguemUF.append(nome);
        DefinirAntesDoAgoraDoPrograma(&RecebeUFNaThread);
    }
    std::lock_guard lock(m_comp->trava);
    m_comp->NovaSessao(RegistroThreads::Atual(), fuso, sobrepostas);
}

void Connection::Disconnect()
{
    QStringList fechar;
    {
        std::lock_guard lock(m_comp->trava);
        if (!m_comp->conectado)
            return;
        const auto atual = RegistroThreads::Atual();
        const QString nomeAtual = atual == m_comp->threadDono ? m_comp->nomeDono
            : m_comp->copias.contains(atual)                  ? m_comp->copias[atual]
                                                              : QString();
        if (!nomeAtual.isEmpty()) {
            m_comp->SoltaQueries(nomeAtual);
            fechar << nomeAtual;
        }
        m_comp->conectado = false;
        m_comp->transacoes.clear();
        m_comp->sessoes.clear();
        m_comp->copias.clear();
        m_comp->nomeDono.clear();
    }
    for (const QString &nome : fechar)
        FechaHandle(nome);
}

bool Connection::Connected() const
{
    std::lock_guard lock(m_comp->trava);
    return m_comp->conectado;
}

std::unique_ptr<Connection> Connection::Clone() const
{
    auto copia = std::make_unique<Connection>();
    copia->m_provedor = m_provedor;
    copia->m_servidor = m_servidor;
    copia->m_porta = m_porta;
    copia->m_usuario = m_usuario;
    copia->m_senha = m_senha;
    copia->m_banco = m_banco;
    return copia;
}

QSqlDatabase Connection::Handle() const
{
    QString nome;
    {
        std::lock_guard lock(m_comp->trava);
        if (!m_comp->conectado)
            throw EDatabaseError(u"Não há conexão com o banco de dados."_s);
        const auto atual = RegistroThreads::Atual();
        if (atual == m_comp->threadDono)
            nome = m_comp->nomeDono;
        else if (auto it = m_comp->copias.find(atual); it != m_comp->copias.end())
            nome = it->second;
    }
    return nome.isEmpty() ? AbreCopiaDaThread() : QSqlDatabase::database(nome, false);
}

QSqlDatabase Connection::AbreCopiaDaThread() const
{
    const auto atual = RegistroThreads::Atual();
    QString dono;
    {
        std::lock_guard lock(m_comp->trava);
        dono = m_comp->nomeDono;
    }
    const QString nome = u"%1_t%2"_s.arg(dono).arg(atual);
    QSqlDatabase::cloneDatabase(dono, nome);
    AbreHandle(nome, true);
    {
        std::lock_guard lock(m_comp->trava);
        m_comp->copias[atual] = nome;
    }
    std::weak_ptr<Compartilhado> fraco = m_comp;
    RegistroThreads::AoTerminar([fraco, atual, nome] {
        if (auto comp = fraco.lock()) {
            std::lock_guard lock(comp->trava);
            comp->SoltaQueries(nome);
            if (auto it = comp->copias.find(atual); it != comp->copias.end() && it->second == nome) {
                comp->copias.erase(it);
                comp->sessoes.erase(atual);
            }
        }
        FechaHandle(nome);
    });
    return QSqlDatabase::database(nome, false);
}

namespace {
std::atomic<Connection::StatementHook> g_ganchoComandoConexao{nullptr};
} // namespace

void Connection::SetStatementHook(StatementHook gancho)
{
    g_ganchoComandoConexao.store(gancho);
}

Connection::StatementHook Connection::GetStatementHook()
{
    return g_ganchoComandoConexao.load(std::memory_order_relaxed);
}

Connection::StatementScope::StatementScope() : m_gancho(GetStatementHook())
{
    if (m_gancho)
        m_gancho(true);
}

Connection::StatementScope::~StatementScope()
{
    if (m_gancho)
        m_gancho(false);
}

QSqlDatabase Connection::HandleDoComando() const
{
    bool semSessao;
    {
        std::lock_guard lock(m_comp->trava);
        semSessao = m_comp->TransacaoSemSessao(RegistroThreads::Atual());
    }
    if (semSessao) {
        // A transaction whose session ended refuses every statement until it is ended: on the
        // new session they would run outside it.
        ReportError({}, kTransacaoSemSessao);
        throw EDatabaseError(kTransacaoSemSessao);
    }
    QSqlDatabase db = Handle();
    if (!IsMySQL()) {
        // A change of the issuer's state another workstation committed, before this statement or
        // the transaction this begins. A session found ended there is made anew below.
        if (m_segueUF && db.isOpen())
            RecebeUFDoEmitente(db);
        if (db.isOpen() && SessaoPgViva(db))
            return AcertaFuso(db);
    } else {
        const auto agora = std::chrono::steady_clock::now();
        bool conferir = false;
        {
            std::lock_guard lock(m_comp->trava);
            Compartilhado::Sessao &sessao = m_comp->sessoes[RegistroThreads::Atual()];
            conferir = agora - sessao.ultimoUso >= kConfereSessaoApos;
            sessao.ultimoUso = agora;
        }
        if (db.isOpen()) {
            if (!conferir)
                return AcertaFuso(db);
            QSqlError erro;
            {
                QSqlQuery q(db);
                const StatementScope emCurso;
                if (q.exec(u"DO 0"_s))
                    return AcertaFuso(db);
                erro = q.lastError();
            }
            if (!SessaoEncerrada(erro))
                Falha(u"DO 0"_s, u"Erro no banco de dados."_s, erro);
        }
    }
    // Ended by the server before this statement was sent: a new session takes it, unless the
    // old one held what the statement may rely on.
    bool perdeuEstado = false;
    if (const QString falha = RefazSessao(perdeuEstado); !falha.isEmpty())
        Falha({}, u"Não foi possível conectar ao banco de dados."_s, falha);
    if (perdeuEstado) {
        ReportError({}, kSessaoPerdida);
        throw EDatabaseError(kSessaoPerdida);
    }
    return Handle();
}

QSqlDatabase Connection::AcertaFuso(const QSqlDatabase &db) const
{
    const auto atual = RegistroThreads::Atual();
    FusoDaSessao fuso;
    {
        std::lock_guard lock(m_comp->trava);
        const auto it = m_comp->sessoes.find(atual);
        if (it == m_comp->sessoes.end()
            || (it->second.fuso.versao == VersaoDoFusoDoPrograma()
                && QDateTime::currentMSecsSinceEpoch() < it->second.fuso.validoAte))
            return db;
        // Inside a transaction a setting would go with a rollback: it waits for the end.
        if (const auto t = m_comp->transacoes.find(atual); t != m_comp->transacoes.end() && t->second.nivel > 0)
            return db;
        fuso = it->second.fuso;
    }
    {
        const StatementScope emCurso;
        // A failure leaves the session as it was, to be set again before the next statement;
        // a session that ended shows in the statement that follows.
        if (!AjustaFusoHorario(db, IsMySQL(), fuso).isEmpty())
            return db;
    }
    std::lock_guard lock(m_comp->trava);
    if (auto it = m_comp->sessoes.find(atual); it != m_comp->sessoes.end())
        it->second.fuso = fuso;
    return db;
}

bool Connection::SessaoEncerrada(const QSqlError &erro) const
{
    return SessaoEncerrada(IsMySQL(), erro.nativeErrorCode(), HandleAberto());
}

bool Connection::SessaoEncerrada(bool mysql, const QString &codigoNativo, bool handleAberto)
{
    // The driver closes its handle when the client library sees the connection gone (on
    // PostgreSQL a lost socket carries no SQLSTATE).
    if (!handleAberto)
        return true;
    if (mysql) {
        // Server gone or lost, lost during the handshake, the client idle too long, killed.
        static const QStringList codigos{u"2006"_s, u"2013"_s, u"2055"_s, u"4031"_s, u"1927"_s};
        return codigos.contains(codigoNativo);
    }
    // Administrator or crash shutdown, the server not accepting connections, the database
    // dropped, the idle-session and idle-in-transaction limits, and the connection exceptions.
    static const QStringList estados{u"57P01"_s, u"57P02"_s, u"57P03"_s, u"57P04"_s, u"57P05"_s, u"25P03"_s};
    return estados.contains(codigoNativo) || (codigoNativo.size() == 5 && codigoNativo.startsWith(u"08"_s));
}

QString Connection::MensagemResultadoIncerto(const QString &sql, bool sessaoRefeita)
{
    static const QRegularExpression tabela(
        u"^(?:UPDATE(?:\\s+ONLY)?|INSERT(?:\\s+IGNORE)?\\s+INTO|DELETE\\s+FROM|REPLACE\\s+INTO)\\s+([A-Za-z0-9_.\"`]+)"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QString inicio = InicioDoComando(sql);
    QString quando;
    QString onde;
    if (const auto m = tabela.match(inicio); m.hasMatch()) {
        onde = QString(m.captured(1)).remove(u'"').remove(u'`');
        quando = u"durante uma gravação na tabela \"%1\""_s.arg(onde);
        onde = u" em \"%1\""_s.arg(onde);
    } else if (inicio.section(u' ', 0, 0).trimmed().compare(u"COMMIT"_s, Qt::CaseInsensitive) == 0) {
        quando = u"enquanto as alterações da operação eram confirmadas"_s;
    } else {
        quando = u"durante um comando que altera dados"_s;
    }
    return u"A conexão com o banco de dados foi encerrada pelo servidor %1 e %2 não se sabe se a "
           "alteração foi gravada: o servidor pode tê-la concluído antes de a conexão cair. Antes de repetir a "
           "operação, confira se ela já aparece%3 (abra o registro de novo ou atualize a lista); repetir sem "
           "conferir pode gravá-la duas vezes."_s.arg(
               quando, sessaoRefeita ? u"já foi refeita, mas"_s : u"ainda não pôde ser refeita, e"_s, onde);
}

bool Connection::HandleAberto() const
{
    QString nome;
    {
        std::lock_guard lock(m_comp->trava);
        if (!m_comp->conectado)
            return false;
        const auto atual = RegistroThreads::Atual();
        if (atual == m_comp->threadDono)
            nome = m_comp->nomeDono;
        else if (auto it = m_comp->copias.find(atual); it != m_comp->copias.end())
            nome = it->second;
    }
    return !nome.isEmpty() && QSqlDatabase::database(nome, false).isOpen();
}

QString Connection::RefazSessao(bool &perdeuEstado) const
{
    const auto atual = RegistroThreads::Atual();
    QString nome;
    perdeuEstado = false;
    {
        std::lock_guard lock(m_comp->trava);
        if (!m_comp->conectado)
            return {};
        if (atual == m_comp->threadDono)
            nome = m_comp->nomeDono;
        else if (auto it = m_comp->copias.find(atual); it != m_comp->copias.end())
            nome = it->second;
        if (nome.isEmpty())
            return {};
        m_comp->SoltaQueries(nome);
        if (auto it = m_comp->sessoes.find(atual); it != m_comp->sessoes.end())
            perdeuEstado = it->second.retida > 0;
        if (auto it = m_comp->transacoes.find(atual); it != m_comp->transacoes.end() && it->second.nivel > 0) {
            it->second.desfeita = true;
            it->second.semSessao = true;
            perdeuEstado = true;
        }
        m_comp->NovaSessao(atual);
    }
    QString erro;
    FusoDaSessao fuso;
    std::optional<QStringList> sobrepostas;
    {
        QSqlDatabase db = QSqlDatabase::database(nome, false);
        db.close();
        erro = AbreSessao(db, IsMySQL(), m_segueUF && !IsMySQL(), true, fuso, sobrepostas);
    }
    if (erro.isEmpty()) {
        std::lock_guard lock(m_comp->trava);
        if (auto it = m_comp->sessoes.find(atual); it != m_comp->sessoes.end()) {
            it->second.fuso = fuso;
            it->second.sobrepostas = sobrepostas;
        }
    }
    return erro;
}

QString Connection::RefazSessaoCalada() const
{
    bool perdeuEstado;
    return RefazSessao(perdeuEstado);
}

QString Connection::ComNovaSessao(const QString &erro, const QString &semNovaSessao)
{
    return semNovaSessao.isEmpty() ? erro
                                   : erro + u"\nNão foi possível conectar ao banco de dados.\n"_s + semNovaSessao;
}

void Connection::LeUFDoEmitente()
{
    if (IsMySQL())
        return;
    QString erro;
    {
        const QSqlDatabase db = HandleDoComando();
        const StatementScope emCurso;
        erro = ::LeUFDoEmitente(db);
    }
    if (!erro.isEmpty())
        Falha(u"SELECT "_s + ChamadaUFDoEmitente(), u"Não foi possível ler a UF do emitente."_s, erro);
}

std::uint64_t Connection::Sessao() const
{
    std::lock_guard lock(m_comp->trava);
    const auto it = m_comp->sessoes.find(RegistroThreads::Atual());
    return it == m_comp->sessoes.end() ? 0 : it->second.numero;
}

void Connection::RetemSessao()
{
    std::lock_guard lock(m_comp->trava);
    if (auto it = m_comp->sessoes.find(RegistroThreads::Atual()); it != m_comp->sessoes.end())
        ++it->second.retida;
}

void Connection::SoltaSessao()
{
    std::lock_guard lock(m_comp->trava);
    if (auto it = m_comp->sessoes.find(RegistroThreads::Atual()); it != m_comp->sessoes.end() && it->second.retida > 0)
        --it->second.retida;
}

void Connection::ExecSQL(const QString &sql)
{
    RecusaCaractereNulo(sql);
    if (ControlaTransacao(sql, AnaliseSql(sql, IsMySQL())))
        return;
    QSqlError erro;
    {
        QSqlQuery q(HandleDoComando());
        const StatementScope emCurso;
        if (q.exec(sql))
            return;
        erro = q.lastError();
    }
    Falha(sql, u"Erro no banco de dados."_s, erro);
}

// Only the transactions the connection knows are followed across a lost session, so the
// caller's own statements that begin or end one are made its calls.
bool Connection::ControlaTransacao(const QString &sql, const AnaliseSql &analise)
{
    using Transacao = AnaliseSql::Transacao;
    const AnaliseSql::ControleDoTexto texto = analise.TransacaoDoTexto();
    const Transacao controle = texto.transacao;
    if (controle == Transacao::Nenhuma)
        return false;
    if (texto.misturada || controle == Transacao::Outra) {
        const QString &mensagem = texto.emComentario ? kTransacaoEmComentario
            : texto.misturada                        ? kTransacaoMisturada
                                                     : kTransacaoNaoAcompanhada;
        ReportError(sql, mensagem);
        throw EDatabaseError(mensagem);
    }
    switch (controle) {
    case Transacao::Inicio: StartTransaction(); break;
    case Transacao::InicioComModos: IniciaTransacao(analise.TextoExecutavel()); break;
    case Transacao::Confirmacao: Commit(); break;
    default: Rollback(); break;
    }
    return true;
}

void Connection::StartTransaction()
{
    IniciaTransacao({});
}

void Connection::IniciaTransacao(const QString &comando)
{
    QSqlDatabase db = HandleDoComando();
    bool aberta;
    {
        std::lock_guard lock(m_comp->trava);
        Compartilhado::Transacao &t = m_comp->transacoes[RegistroThreads::Atual()];
        aberta = t.nivel > 0;
        if (aberta && comando.isEmpty()) {
            ++t.nivel;
            return;
        }
    }
    if (aberta) {
        // The server would ignore them (PostgreSQL) or commit the open transaction (MySQL).
        ReportError(comando, kModosEmTransacaoAberta);
        throw EDatabaseError(kModosEmTransacaoAberta);
    }
    bool ok;
    QSqlError erro;
    if (comando.isEmpty()) {
        ok = db.transaction();
        erro = db.lastError();
    } else {
        QSqlQuery q(db);
        const StatementScope emCurso;
        ok = q.exec(comando);
        erro = q.lastError();
    }
    if (!ok)
        Falha(comando.isEmpty() ? u"BEGIN"_s : comando, u"Não foi possível iniciar a transação."_s, erro);
    std::lock_guard lock(m_comp->trava);
    m_comp->transacoes[RegistroThreads::Atual()] = {1, false, false};
}

void Connection::Commit()
{
    bool semSessao = false;
    {
        // A transaction whose session ended is ended here without a statement.
        std::lock_guard lock(m_comp->trava);
        const auto it = m_comp->transacoes.find(RegistroThreads::Atual());
        if (it != m_comp->transacoes.end() && it->second.nivel > 0 && it->second.semSessao) {
            if (--it->second.nivel > 0)
                return;
            m_comp->transacoes.erase(it);
            semSessao = true;
        }
    }
    if (semSessao) {
        ReportError(u"COMMIT"_s, kTransacaoSemSessao);
        throw EDatabaseError(kTransacaoSemSessao);
    }
    QSqlDatabase db = HandleDoComando();
    bool desfeita = false;
    {
        std::lock_guard lock(m_comp->trava);
        const auto it = m_comp->transacoes.find(RegistroThreads::Atual());
        if (it != m_comp->transacoes.end() && it->second.nivel > 1) {
            --it->second.nivel;
            return;
        }
        if (it != m_comp->transacoes.end()) {
            desfeita = it->second.desfeita;
            m_comp->transacoes.erase(it);
        }
    }
    if (desfeita) {
        // An inner part failed: nothing of the whole may be kept.
        db.rollback();
        throw EDatabaseError(u"Não foi possível confirmar a transação: uma parte dela foi desfeita."_s);
    }
    if (!db.commit())
        Falha(u"COMMIT"_s, u"Não foi possível confirmar a transação."_s, db.lastError());
}

void Connection::Rollback()
{
    QSqlDatabase db = Handle();
    {
        std::lock_guard lock(m_comp->trava);
        const auto it = m_comp->transacoes.find(RegistroThreads::Atual());
        if (it != m_comp->transacoes.end() && it->second.nivel > 1) {
            --it->second.nivel;
            it->second.desfeita = true;
            return;
        }
        if (it != m_comp->transacoes.end()) {
            const bool semSessao = it->second.semSessao;
            m_comp->transacoes.erase(it);
            if (semSessao)
                return;
        }
    }
    if (db.rollback())
        return;
    const QSqlError erro = db.lastError();
    if (!SessaoEncerrada(erro))
        Falha(u"ROLLBACK"_s, u"Não foi possível desfazer a transação."_s, erro);
    // The server undid the transaction with the session: what was asked is done. A new session
    // that does not open yet is left to the next statement.
    ReportError(u"ROLLBACK"_s, ComNovaSessao(TextoErroSql(erro), RefazSessaoCalada()));
}

void Connection::Registra(Query *query) const
{
    std::lock_guard lock(m_comp->trava);
    m_comp->queries.insert(query);
}

void Connection::Desregistra(Query *query) const
{
    std::lock_guard lock(m_comp->trava);
    m_comp->queries.erase(query);
}
