#include "uAtualizacao.h"

#include "Exception.h"
#include "db/ScriptSql.h"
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
    explicit ConexaoPropria(const QSqlDatabase &principal)
        : m_nome(u"pandrivel_atualizacao_%1"_s.arg(++s_contador))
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

QSqlQuery Executa(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw Exception(u"Erro ao consultar a versão do banco de dados: %1"_s.arg(q.lastError().text()));
    return q;
}

// Our scripts are recorded here, one row each, and never in configuracao.versaobanco: the
// maker's other programs count their own scripts there, to the thousands.
const QString kCriaTabelaScripts = uR"(CREATE TABLE atualizacaobancomdfe (
    numero integer PRIMARY KEY,
    nome varchar(100) NOT NULL,
    aplicadoem timestamp NOT NULL DEFAULT now()))"_s;

// The last script an earlier build recorded in versaobanco, which it used as its counter.
constexpr int kUltimoScriptContadorAntigo = 7;

bool ExisteTabelaScripts(QSqlDatabase &db)
{
    QSqlQuery q = Executa(db, u"SELECT to_regclass('atualizacaobancomdfe') IS NOT NULL"_s);
    return q.next() && q.value(0).toBool();
}

// The number an earlier build of ours left in versaobanco: 1 to kUltimoScriptContadorAntigo,
// else 0 (no configuracao, an empty value, or another program's count).
int LeContadorAntigo(QSqlDatabase &db, int &codconfiguracao)
{
    {
        QSqlQuery q = Executa(db, uR"(SELECT EXISTS (SELECT 1 FROM information_schema.columns
                                        WHERE table_schema = current_schema()
                                          AND table_name = 'configuracao' AND column_name = 'versaobanco'))"_s);
        if (!q.next() || !q.value(0).toBool())
            return 0;
    }
    QSqlQuery q = Executa(db, u"SELECT codconfiguracao, versaobanco FROM configuracao ORDER BY codconfiguracao LIMIT 1"_s);
    if (!q.next())
        return 0;
    bool ok = false;
    const int versao = q.value(1).toString().trimmed().toInt(&ok);
    if (!ok || versao < 1 || versao > kUltimoScriptContadorAntigo)
        return 0;
    codconfiguracao = q.value(0).toInt();
    return versao;
}

void ExecutaPreparado(QSqlQuery &q, const QString &erro)
{
    if (!q.exec())
        throw Exception(erro.arg(q.lastError().text()));
}

void RegistraScript(QSqlDatabase &db, const TScriptAtualizacao &script)
{
    QSqlQuery q(db);
    q.prepare(u"INSERT INTO atualizacaobancomdfe (numero, nome) VALUES (:numero, :nome)"_s);
    q.bindValue(u":numero"_s, script.numero);
    q.bindValue(u":nome"_s, script.nome);
    ExecutaPreparado(q, u"Erro ao registrar o script de atualização: %1"_s);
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
void PreparaTabelaScripts(QSqlDatabase &db, const QList<TScriptAtualizacao> &scripts)
{
    if (ExisteTabelaScripts(db))
        return;
    EmTransacao(db, [&] {
        Executa(db, kCriaTabelaScripts);
        int codconfiguracao = 0;
        const int antigo = LeContadorAntigo(db, codconfiguracao);
        for (const TScriptAtualizacao &script : scripts)
            if (script.numero <= antigo)
                RegistraScript(db, script);
        if (antigo > 0) {
            QSqlQuery q(db);
            q.prepare(u"UPDATE configuracao SET versaobanco = NULL WHERE codconfiguracao = :cod"_s);
            q.bindValue(u":cod"_s, codconfiguracao);
            ExecutaPreparado(q, u"Erro ao gravar a versão do banco de dados: %1"_s);
        }
    });
}

QSet<int> ScriptsRegistrados(QSqlDatabase &db)
{
    QSet<int> numeros;
    QSqlQuery q = Executa(db, u"SELECT numero FROM atualizacaobancomdfe"_s);
    while (q.next())
        numeros.insert(q.value(0).toInt());
    return numeros;
}

void AplicaScript(QSqlDatabase &db, const TScriptAtualizacao &script)
{
    EmTransacao(db, [&] {
        ExecutaScriptSql(db, script.sql);
        RegistraScript(db, script);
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
    Executa(db, u"SELECT pg_advisory_lock(%1)"_s.arg(kTravaAtualizacao));
    PreparaTabelaScripts(db, scripts);
    const QSet<int> registrados = ScriptsRegistrados(db);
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
            AplicaScript(db, script);
        } catch (const Exception &e) {
            return Falha(resultado, u"A atualização do banco de dados parou na etapa %1 de %2 (%3).\r\n%4"_s
                                        .arg(script.numero).arg(total).arg(script.nome, e.Message()));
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

TResultadoAtualizacao AtualizaBancoDados(const QSqlDatabase &conexaoPrincipal,
                                         const QList<TScriptAtualizacao> &scripts, bool silencioso)
{
    try {
        if (conexaoPrincipal.driverName() != u"QPSQL"_s)
            return Falha({}, u"A atualização do banco de dados exige uma conexão PostgreSQL."_s);
        ConexaoPropria conexao(conexaoPrincipal);
        if (!conexao.db().open())
            return Falha({}, u"Não foi possível conectar ao banco de dados para atualizá-lo:\r\n%1"_s
                                 .arg(conexao.db().lastError().text()));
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
