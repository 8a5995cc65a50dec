#include "uAtualizacao.h"

#include "Exception.h"
#include "db/ScriptSql.h"
#include "db/SessaoServidor.h"
#include "uModulos.h"
#include "uStatusAtualizacao.h"
#include "util/uLogErro.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// Q_INIT_RESOURCE may not sit inside a namespace.
static void CarregaRecursoScripts()
{
    Q_INIT_RESOURCE(uAtualizacao);
}

namespace {
// Serialises upgrades of one database started by several workstations at once.
constexpr qint64 kTravaAtualizacao = 0x50414E4456524C31; // any fixed key

// A connection of the upgrade's own, with the main connection's settings; removed on exit.
class ConexaoPropria
{
public:
    explicit ConexaoPropria(const QSqlDatabase &principal) : m_nome(u"pandrivel_atualizacao_%1"_s.arg(++s_contador))
    {
        m_db = QSqlDatabase::cloneDatabase(principal, m_nome);
    }
    ~ConexaoPropria()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_nome);
    }
    ConexaoPropria(const ConexaoPropria &) = delete;
    ConexaoPropria &operator=(const ConexaoPropria &) = delete;

    QSqlDatabase &db() { return m_db; }

private:
    static inline std::atomic<int> s_contador = 0;
    QString m_nome;
    QSqlDatabase m_db;
};

// What the server refused, in the upgrade's words: refused for want of a privilege (the server's
// words name it), who can run the upgrade.
[[noreturn]] void Recusa(const QSqlDatabase &db, const QString &texto, const QString &codigo)
{
    if (codigo != u"42501"_s)
        throw Exception(texto);
    throw Exception(u"O papel \"%1\", com que o sistema entrou, não tem um privilégio que a atualização exige (o "
                    u"servidor diz qual, abaixo). Quem pode fazer a atualização: o dono do que o servidor cita, ou um "
                    u"superusuário, entrando no sistema com ele.\r\n%2"_s.arg(db.userName(), texto));
}

QSqlQuery Executa(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        Recusa(db, u"Erro ao consultar a versão do banco de dados: %1"_s.arg(q.lastError().text()),
               q.lastError().nativeErrorCode());
    return q;
}

// Our scripts are recorded in the tables' schema (%1, quoted), one row each, and never in
// configuracao.versaobanco: the maker's other programs count their own scripts there, to the
// thousands.
const QString kCriaTabelaScripts = uR"(CREATE TABLE %1.atualizacaobancomdfe (
    numero integer PRIMARY KEY,
    nome varchar(100) NOT NULL,
    aplicadoem timestamp NOT NULL DEFAULT pg_catalog.now()))"_s;

// The last script an earlier build recorded in versaobanco, which it used as its counter.
constexpr int kUltimoScriptContadorAntigo = 7;

bool ExisteTabelaScripts(QSqlDatabase &db)
{
    QSqlQuery q = Executa(db, uR"(SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_class c
            WHERE c.relnamespace OPERATOR(pg_catalog.=) CAST(pg_catalog.current_schema() AS pg_catalog.regnamespace)
              AND c.relname OPERATOR(pg_catalog.=) CAST('atualizacaobancomdfe' AS pg_catalog.name)))"_s);
    return q.next() && q.value(0).toBool();
}

// The number an earlier build of ours left in versaobanco: 1 to kUltimoScriptContadorAntigo,
// else 0 (no configuracao, an empty value, or another program's count).
int LeContadorAntigo(QSqlDatabase &db, const QString &tabelas, int &codconfiguracao)
{
    {
        QSqlQuery q = Executa(db, uR"(SELECT EXISTS (SELECT 1 FROM information_schema.columns
                                        WHERE table_schema = current_schema()
                                          AND table_name = 'configuracao' AND column_name = 'versaobanco'))"_s);
        if (!q.next() || !q.value(0).toBool())
            return 0;
    }
    QSqlQuery q = Executa(
        db,
        u"SELECT codconfiguracao, versaobanco FROM %1.configuracao ORDER BY codconfiguracao LIMIT 1"_s.arg(tabelas));
    if (!q.next())
        return 0;
    bool ok = false;
    const int versao = q.value(1).toString().trimmed().toInt(&ok);
    if (!ok || versao < 1 || versao > kUltimoScriptContadorAntigo)
        return 0;
    codconfiguracao = q.value(0).toInt();
    return versao;
}

void ExecutaPreparado(QSqlDatabase &db, QSqlQuery &q, const QString &erro)
{
    if (!q.exec())
        Recusa(db, erro.arg(q.lastError().text()), q.lastError().nativeErrorCode());
}

void RegistraScript(QSqlDatabase &db, const QString &tabelas, const TScriptAtualizacao &script)
{
    QSqlQuery q(db);
    q.prepare(u"INSERT INTO %1.atualizacaobancomdfe (numero, nome) VALUES (:numero, :nome)"_s.arg(tabelas));
    q.bindValue(u":numero"_s, script.numero);
    q.bindValue(u":nome"_s, script.nome);
    ExecutaPreparado(db, q, u"Erro ao registrar o script de atualização: %1"_s);
}

// Runs the work in one transaction: committed when it ends, rolled back when it throws.
void EmTransacao(QSqlDatabase &db, const std::function<void()> &trabalho)
{
    if (!db.transaction())
        throw Exception(u"Erro ao iniciar a transação: %1"_s.arg(db.lastError().text()));
    try {
        trabalho();
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        const QString erro = db.lastError().text();
        db.rollback();
        throw Exception(u"Erro ao confirmar a transação: %1"_s.arg(erro));
    }
}

// Creates the table of our scripts, once. A database that an earlier build of ours upgraded
// has its scripts 1 to N counted in versaobanco: they are recorded as done, and versaobanco
// goes back to empty, as it stood before that build counted there, so the other programs
// still run all of theirs. Any other value of versaobanco stays as it is.
void PreparaTabelaScripts(QSqlDatabase &db, const QString &tabelas, const QList<TScriptAtualizacao> &scripts)
{
    if (ExisteTabelaScripts(db))
        return;
    EmTransacao(db, [&] {
        Executa(db, kCriaTabelaScripts.arg(tabelas));
        int codconfiguracao = 0;
        const int antigo = LeContadorAntigo(db, tabelas, codconfiguracao);
        for (const TScriptAtualizacao &script : scripts)
            if (script.numero <= antigo)
                RegistraScript(db, tabelas, script);
        if (antigo > 0) {
            QSqlQuery q(db);
            q.prepare(u"UPDATE %1.configuracao SET versaobanco = NULL WHERE codconfiguracao = :cod"_s.arg(tabelas));
            q.bindValue(u":cod"_s, codconfiguracao);
            ExecutaPreparado(db, q, u"Erro ao gravar a versão do banco de dados: %1"_s);
        }
    });
}

QSet<int> ScriptsRegistrados(QSqlDatabase &db, const QString &tabelas)
{
    QSet<int> numeros;
    QSqlQuery q = Executa(db, u"SELECT numero FROM %1.atualizacaobancomdfe"_s.arg(tabelas));
    while (q.next())
        numeros.insert(q.value(0).toInt());
    return numeros;
}

// The first row of a query on the catalog; the built-ins and operators in it are named by their
// schema, so no function of another role is called by the upgrade's check.
QSqlQuery LinhaDoCatalogo(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q = Executa(db, sql);
    if (!q.next())
        throw Exception(u"Erro ao consultar o catálogo do banco de dados: nenhuma linha"_s);
    return q;
}

// The program's functions live in kEsquemaDoPrograma, which the upgrade takes only when the role
// upgrading owns it and everything in it (a superuser too: the schema of another role is never
// taken), or makes when it may create in the database. Throws Exception saying what the role lacks
// and who can run the upgrade.
void ConfereEsquemaDoPrograma(QSqlDatabase &db)
{
    const QString esquema = kEsquemaDoPrograma;
    const QString literal = u"CAST('%1' AS pg_catalog.text)"_s.arg(esquema);
    QSqlQuery papel = LinhaDoCatalogo(db,
                                      uR"(SELECT CAST(CURRENT_USER AS pg_catalog.text),
            (SELECT pg_catalog.pg_get_userbyid(n.nspowner) FROM pg_catalog.pg_namespace n
              WHERE n.nspname OPERATOR(pg_catalog.=) %1),
            pg_catalog.has_database_privilege(pg_catalog.current_database(), CAST('CREATE' AS pg_catalog.text)),
            CAST(pg_catalog.current_database() AS pg_catalog.text), pg_catalog.pg_get_userbyid(d.datdba),
            pg_catalog.format(CAST('GRANT CREATE ON DATABASE %I TO %I' AS pg_catalog.text),
                              pg_catalog.current_database(), CURRENT_USER)
       FROM pg_catalog.pg_database d WHERE d.datname OPERATOR(pg_catalog.=) pg_catalog.current_database())"_s.arg(
                                          literal));
    const QString usuario = papel.value(0).toString();
    if (papel.isNull(1)) {
        if (papel.value(2).toBool())
            return;
        throw Exception(
            u"Para guardar as funções do sistema, a atualização cria o esquema \"%1\" no banco de dados "
            u"\"%2\", e o papel \"%3\", com que o sistema entrou, não tem o privilégio CREATE nesse banco. "
            u"Quem pode fazer a atualização: o dono do banco, o papel \"%4\", ou um superusuário, entrando "
            u"no sistema uma vez com ele; ou um deles concede o privilégio ao papel \"%3\": %5;"_s.arg(
                esquema, papel.value(3).toString(), usuario, papel.value(4).toString(), papel.value(5).toString()));
    }
    const QString dono = papel.value(1).toString();
    if (dono != usuario)
        throw Exception(u"O esquema \"%1\", onde ficam as funções do sistema, pertence ao papel \"%2\", e não ao papel "
                        u"\"%3\", com que o sistema entrou. A atualização só usa esse esquema quando ele e tudo o que "
                        u"há nele são do papel que a faz: quem pode fazê-la é o papel \"%2\", entrando no sistema com "
                        u"ele. Se o esquema não foi criado pela atualização do sistema, um administrador do banco deve "
                        u"examiná-lo e removê-lo."_s.arg(esquema, dono, usuario));
    // Every kind of object a schema holds, with its owner.
    QSqlQuery alheio = Executa(db, uR"(SELECT (pg_catalog.pg_identify_object(o.classe, o.objeto, 0)).identity,
            pg_catalog.pg_get_userbyid(o.dono)
       FROM (SELECT CAST('pg_catalog.pg_class' AS pg_catalog.regclass), oid, relowner, relnamespace
               FROM pg_catalog.pg_class
             UNION ALL SELECT CAST('pg_catalog.pg_proc' AS pg_catalog.regclass), oid, proowner, pronamespace
                         FROM pg_catalog.pg_proc
             UNION ALL SELECT CAST('pg_catalog.pg_type' AS pg_catalog.regclass), oid, typowner, typnamespace
                         FROM pg_catalog.pg_type
             UNION ALL SELECT CAST('pg_catalog.pg_operator' AS pg_catalog.regclass), oid, oprowner, oprnamespace
                         FROM pg_catalog.pg_operator
             UNION ALL SELECT CAST('pg_catalog.pg_collation' AS pg_catalog.regclass), oid, collowner, collnamespace
                         FROM pg_catalog.pg_collation
             UNION ALL SELECT CAST('pg_catalog.pg_conversion' AS pg_catalog.regclass), oid, conowner, connamespace
                         FROM pg_catalog.pg_conversion
             UNION ALL SELECT CAST('pg_catalog.pg_opclass' AS pg_catalog.regclass), oid, opcowner, opcnamespace
                         FROM pg_catalog.pg_opclass
             UNION ALL SELECT CAST('pg_catalog.pg_opfamily' AS pg_catalog.regclass), oid, opfowner, opfnamespace
                         FROM pg_catalog.pg_opfamily
             UNION ALL SELECT CAST('pg_catalog.pg_ts_config' AS pg_catalog.regclass), oid, cfgowner, cfgnamespace
                         FROM pg_catalog.pg_ts_config
             UNION ALL SELECT CAST('pg_catalog.pg_ts_dict' AS pg_catalog.regclass), oid, dictowner, dictnamespace
                         FROM pg_catalog.pg_ts_dict
             UNION ALL SELECT CAST('pg_catalog.pg_statistic_ext' AS pg_catalog.regclass), oid, stxowner, stxnamespace
                         FROM pg_catalog.pg_statistic_ext
             UNION ALL SELECT CAST('pg_catalog.pg_extension' AS pg_catalog.regclass), oid, extowner, extnamespace
                         FROM pg_catalog.pg_extension) AS o (classe, objeto, dono, esquema)
       JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) o.esquema
      WHERE n.nspname OPERATOR(pg_catalog.=) %1
        AND pg_catalog.pg_get_userbyid(o.dono) OPERATOR(pg_catalog.<>) CURRENT_USER
      ORDER BY 1 LIMIT 1)"_s.arg(literal));
    if (alheio.next())
        throw Exception(
            u"O esquema \"%1\", onde ficam as funções do sistema, contém \"%2\", do papel \"%3\", e não do "
            u"papel \"%4\", com que o sistema entrou. A atualização só usa esse esquema quando ele e tudo o "
            u"que há nele são do papel que a faz: um administrador do banco deve examinar esse objeto e "
            u"removê-lo; depois a atualização pode ser feita com o papel \"%4\"."_s.arg(
                esquema, alheio.value(0).toString(), alheio.value(1).toString(), usuario));
}

// The schema of the program's tables, quoted: the first of the session's search path
// (AjustaCaminhoDeBusca) that exists.
QString EsquemaDasTabelas(QSqlDatabase &db)
{
    QSqlQuery q = LinhaDoCatalogo(db, u"SELECT pg_catalog.quote_ident(pg_catalog.current_schema())"_s);
    if (q.isNull(0))
        throw Exception(TextoSemEsquemaDasTabelas());
    return q.value(0).toString();
}

// Another role's look-alike in a schema of the tables (ProcuraParecida) stops the upgrade. Throws
// Exception naming the first and who may remove it.
void ConfereParecidasNasTabelas(QSqlDatabase &db)
{
    QSqlError erro;
    const std::optional<TParecida> parecida = ProcuraParecida(db, erro);
    if (erro.isValid())
        Recusa(db, u"Erro ao consultar o catálogo do banco de dados: %1"_s.arg(erro.text()), erro.nativeErrorCode());
    if (parecida)
        throw Exception(TextoParecida(*parecida, u"A atualização não continua enquanto ele existir."_s));
}

void AplicaScript(QSqlDatabase &db, const QString &tabelas, const TScriptAtualizacao &script)
{
    EmTransacao(db, [&] {
        ConfereEsquemaDoPrograma(db);
        try {
            ExecutaScriptSql(db, script.sql);
        } catch (const EScriptSql &e) {
            Recusa(db, e.Message(), e.Codigo());
        }
        ConfereEsquemaDoPrograma(db);
        RegistraScript(db, tabelas, script);
    });
}

TResultadoAtualizacao Falha(TResultadoAtualizacao resultado, const QString &mensagem)
{
    resultado.sucesso = false;
    resultado.mensagem = mensagem;
    GravaLogFuncao(u"AtualizaBancoDados"_s, mensagem, false);
    return resultado;
}

TResultadoAtualizacao Atualiza(QSqlDatabase &db, const QList<TScriptAtualizacao> &scripts, bool silencioso)
{
    TResultadoAtualizacao resultado;
    Executa(db, u"SELECT pg_catalog.pg_advisory_lock(%1)"_s.arg(kTravaAtualizacao));
    const QString tabelas = EsquemaDasTabelas(db);
    ConfereParecidasNasTabelas(db);
    PreparaTabelaScripts(db, tabelas, scripts);
    const QSet<int> registrados = ScriptsRegistrados(db, tabelas);
    for (const TScriptAtualizacao &script : scripts)
        if (registrados.contains(script.numero))
            resultado.versaoAnterior = std::max(resultado.versaoAnterior, script.numero);
    resultado.versaoAtual = resultado.versaoAnterior;
    QList<TScriptAtualizacao> pendentes;
    for (const TScriptAtualizacao &script : scripts)
        if (!registrados.contains(script.numero))
            pendentes.append(script);
    if (pendentes.isEmpty())
        return resultado;

    const int total = scripts.constLast().numero;
    std::unique_ptr<TFStatusAtualizacao> janela;
    if (!silencioso) {
        janela = std::make_unique<TFStatusAtualizacao>();
        janela->show();
        janela->MostraEtapa(u"Atualizando Banco de Dados"_s, 0, total);
    }
    for (const TScriptAtualizacao &script : std::as_const(pendentes)) {
        if (janela)
            janela->MostraEtapa(u"Atualizando Banco de Dados Etapa : %1 De : %2"_s.arg(script.numero).arg(total),
                                script.numero, total);
        try {
            AplicaScript(db, tabelas, script);
        } catch (const Exception &e) {
            return Falha(resultado,
                         u"A atualização do banco de dados parou na etapa %1 de %2 (%3).\r\n%4"_s.arg(script.numero)
                             .arg(total)
                             .arg(script.nome, e.Message()));
        }
        resultado.versaoAtual = std::max(resultado.versaoAtual, script.numero);
    }
    return resultado;
}
} // namespace

QList<TScriptAtualizacao> ScriptsAtualizacao()
{
    CarregaRecursoScripts();
    static const QRegularExpression nomeScript(u"^(\\d+)_.*\\.sql$"_s);
    QList<TScriptAtualizacao> scripts;
    const QDir pasta(u":/sql"_s);
    for (const QString &arquivo : pasta.entryList({u"*.sql"_s}, QDir::Files, QDir::Name)) {
        const auto m = nomeScript.match(arquivo);
        QFile f(pasta.filePath(arquivo));
        if (!m.hasMatch() || !f.open(QIODevice::ReadOnly))
            throw Exception(u"Script de atualização inválido: %1"_s.arg(arquivo));
        const int numero = m.captured(1).toInt();
        if (numero != scripts.size() + 1)
            throw Exception(u"Os scripts de atualização não seguem a numeração: %1"_s.arg(arquivo));
        scripts.append({numero, arquivo, QString::fromUtf8(f.readAll())});
    }
    return scripts;
}

TResultadoAtualizacao AtualizaBancoDados(const QSqlDatabase &conexaoPrincipal, const QList<TScriptAtualizacao> &scripts,
                                         bool silencioso)
{
    try {
        if (conexaoPrincipal.driverName() != u"QPSQL"_s)
            return Falha({}, u"A atualização do banco de dados exige uma conexão PostgreSQL."_s);
        ConexaoPropria conexao(conexaoPrincipal);
        if (!conexao.db().open())
            return Falha({},
                         u"Não foi possível conectar ao banco de dados para atualizá-lo:\r\n%1"_s.arg(
                             conexao.db().lastError().text()));
        // Names the scripts leave unqualified find only the tables' schema.
        if (const QString erro = AjustaCaminhoDeBusca(conexao.db(), false); !erro.isEmpty())
            return Falha({}, u"Não foi possível preparar a conexão para atualizar o banco de dados:\r\n%1"_s.arg(erro));
        return Atualiza(conexao.db(), scripts, silencioso);
    } catch (...) {
        return Falha({}, MensagemExcecao(std::current_exception()));
    }
}

TResultadoAtualizacao VerificaAtualizacao(const QSqlDatabase &conexaoPrincipal, [[maybe_unused]] int versaoPrograma,
                                          [[maybe_unused]] bool pulaVerificacaoVersao, bool pulaAtualizacao,
                                          bool offline)
{
    if (offline || pulaAtualizacao)
        return {};
    try {
        return AtualizaBancoDados(conexaoPrincipal, ScriptsAtualizacao(), false);
    } catch (const Exception &e) {
        return Falha({}, e.Message());
    }
}
