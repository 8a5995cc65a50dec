#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

// Small query helpers for the schema tests: failures of statements that must work fail the test.
namespace consulta {

// Every row of the query, its columns joined with "|".
inline QStringList Linhas(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    QStringList linhas;
    while (q.next()) {
        QStringList campos;
        for (int i = 0; i < q.record().count(); ++i)
            campos << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
        linhas << campos.join(QLatin1Char('|'));
    }
    return linhas;
}

// The first column of the first row ("NULL" for SQL NULL, empty when there is no row).
inline QString Valor(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    if (!q.next())
        return {};
    return q.isNull(0) ? QStringLiteral("NULL") : q.value(0).toString();
}

inline void Executa(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

// True when the server refuses the statement.
inline bool Recusa(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return !q.exec(sql);
}

} // namespace consulta
