#include "uAtualizacao.h"

#include "Exception.h"
#include "db/ScriptSql.h"
#include "uModulos.h"
#include "uStatusAtualizacao.h"
#include "util/uLogErro.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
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

// 0 for a database without configuracao, without versaobanco or with an empty version.
int LeVersao(QSqlDatabase &db)
{
    {
        QSqlQuery q = Executa(db, uR"(SELECT EXISTS (SELECT 1 FROM information_schema.columns
                                        WHERE table_schema = current_schema()
                                          AND table_name = 'configuracao' AND column_name = 'versaobanco'))"_s);
        if (!q.next() || !q.value(0).toBool())
            return 0;
    }
    QSqlQuery q = Executa(db, u"SELECT versaobanco FROM configuracao ORDER BY codconfiguracao LIMIT 1"_s);
    const QString texto = q.next() ? q.value(0).toString().trimmed() : QString();
    if (texto.isEmpty())
        return 0;
    bool ok = false;
    const int versao = texto.toInt(&ok);
    if (!ok || versao < 0)
        throw Exception(u"A versão do banco de dados gravada na configuração (\"%1\") não é válida."_s.arg(texto));
    return versao;
}

void GravaVersao(QSqlDatabase &db, int versao)
{
    QSqlQuery q(db);
    q.prepare(u"UPDATE configuracao SET versaobanco = :versao"
              u" WHERE codconfiguracao = (SELECT min(codconfiguracao) FROM configuracao)"_s);
    q.bindValue(u":versao"_s, QString::number(versao));
    if (!q.exec())
        throw Exception(u"Erro ao gravar a versão do banco de dados: %1"_s.arg(q.lastError().text()));
    if (q.numRowsAffected() != 1)
        throw Exception(u"A tabela configuracao não tem registro para gravar a versão do banco de dados."_s);
}

void AplicaScript(QSqlDatabase &db, const TScriptAtualizacao &script)
{
    if (!db.transaction())
        throw Exception(u"Erro ao iniciar a transação: %1"_s.arg(db.lastError().text()));
    try {
        ExecutaScriptSql(db, script.sql);
        GravaVersao(db, script.numero);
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
    resultado.versaoAnterior = resultado.versaoAtual = LeVersao(db);
    const int total = scripts.isEmpty() ? 0 : scripts.constLast().numero;
    if (resultado.versaoAnterior >= total)
        return resultado;

    std::unique_ptr<TFStatusAtualizacao> janela;
    if (!silencioso) {
        janela = std::make_unique<TFStatusAtualizacao>();
        janela->show();
        janela->MostraEtapa(u"Atualizando Banco de Dados"_s, 0, total);
    }
    for (const TScriptAtualizacao &script : scripts) {
        if (script.numero <= resultado.versaoAtual)
            continue;
        if (janela)
            janela->MostraEtapa(u"Atualizando Banco de Dados Etapa : %1 De : %2"_s.arg(script.numero).arg(total),
                                script.numero, total);
        try {
            AplicaScript(db, script);
        } catch (const Exception &e) {
            return Falha(resultado, u"A atualização do banco de dados parou na etapa %1 de %2 (%3).\r\n%4"_s
                                        .arg(script.numero).arg(total).arg(script.nome, e.Message()));
        }
        resultado.versaoAtual = script.numero;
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
