#pragma once

#include "Exception.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// One statement of a script and the line (from 1) where it starts.
struct ComandoSql
{
    QString texto;
    int linha = 1;

    bool operator==(const ComandoSql &) const = default;
};

// Splits a script of PostgreSQL statements as AnaliseSql::Comandos does: at the ";" that lie
// outside text literals ('...' with doubled quotes, E'...' with backslash escapes), quoted
// identifiers, dollar-quoted bodies ($$...$$, $tag$...$tag$), comments ("--" to the end of the
// line, /* ... */) and BEGIN ATOMIC ... END bodies. Each comment becomes a blank; statements
// come out trimmed and without their ";", empty ones are skipped, and text after the last ";"
// is a statement of its own.
QList<ComandoSql> DivideScriptSql(const QString &script);

// A statement of a script that the server refused.
class EScriptSql : public Exception
{
public:
    // `codigo`: the server's code of the error (PostgreSQL's SQLSTATE), empty when unknown.
    EScriptSql(const ComandoSql &comando, const QString &erroServidor, const QString &codigo = {});

    const ComandoSql &Comando() const { return m_comando; }
    const QString &ErroServidor() const { return m_erroServidor; }
    const QString &Codigo() const { return m_codigo; }

private:
    ComandoSql m_comando;
    QString m_erroServidor;
    QString m_codigo;
};

// Runs the statements of a script one after the other on an open connection, each as plain
// text (no ":name" placeholders are bound). When a statement fails, `aoFalhar` decides: true
// goes on with the next statement, false (or no handler) stops and throws the EScriptSql.
// Inside a transaction a failed statement aborts it on the server, so going on only makes
// sense outside one. Returns the number of statements that succeeded.
int ExecutaScriptSql(QSqlDatabase conexao, const QString &script,
                     const std::function<bool(const EScriptSql &)> &aoFalhar = {});
