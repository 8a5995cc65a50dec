/*
 * Cuts a script into statements with their starting lines and runs them in order on one
 * connection; a refused one becomes an EScriptSql, thrown unless the caller's handler accepts it.
 */
#include "ScriptSql.h"

#include "AnaliseSql.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

QList<ComandoSql> DivideScriptSql(const QString &script)
{
    const AnaliseSql analise(script, false);
    QList<ComandoSql> comandos;
    int linha = 1;
    qsizetype contadoAte = 0;
    for (const AnaliseSql::Comando &comando : analise.Comandos()) {
        linha += int(QStringView(script).mid(contadoAte, comando.inicio - contadoAte).count(u'\n'));
        contadoAte = comando.inicio;
        comandos.append({analise.Texto(comando), linha});
    }
    return comandos;
}

// Both texts go through one arg call, so a "%3" inside the server's message stays as it is.
EScriptSql::EScriptSql(const ComandoSql &comando, const QString &erroServidor, const QString &codigo)
    : Exception(u"Erro no comando da linha %1 do script: %2\n%3"_s.arg(comando.linha).arg(erroServidor, comando.texto))
    , m_comando(comando)
    , m_erroServidor(erroServidor)
    , m_codigo(codigo)
{
}

int ExecutaScriptSql(QSqlDatabase conexao, const QString &script,
                     const std::function<bool(const EScriptSql &)> &aoFalhar)
{
    int executados = 0;
    for (const ComandoSql &comando : DivideScriptSql(script)) {
        QSqlQuery q(conexao);
        if (q.exec(comando.texto)) {
            ++executados;
            continue;
        }
        const EScriptSql erro(comando, q.lastError().text(), q.lastError().nativeErrorCode());
        if (!aoFalhar || !aoFalhar(erro))
            throw erro;
    }
    return executados;
}
