#pragma once

#include <QString>

class DataSet;
class QPlainTextEdit;

// The filters of the search screen. Where holds the conditions confirmed so far joined by
// " and "; the query runs SqlOriginal with them added to its WHERE clause, so a query that
// has its own WHERE, OR or ORDER BY stays valid.
namespace FuncoesModuloFiltro {

// Opens the dialog of the field's class ("TStringField", "TIntegerField" ...; another class
// opens none) and, when it gives a condition, adds it to Where and reruns the query. The
// query's errors propagate after the refused condition was taken back: the query, the memo and
// Where are as before. Coluna is the SQL column the condition tests.
void AplicaFiltro(const QString &Coluna, const QString &Caption, const QString &TipoCampo, DataSet &Query,
                  const QString &SqlOriginal, QPlainTextEdit *mFiltro, QString &Where);
// Reruns the query with SqlOriginal, empties the memo and Where.
void LimpaFiltro(DataSet &Query, const QString &SqlOriginal, QPlainTextEdit *mFiltro, QString &Where);

// The dialogs: each gives the condition confirmed, or empty. MySql picks the dialect.
QString FiltraString(const QString &Coluna, const QString &Caption, QPlainTextEdit *mFiltro, bool MySql = false);
QString FiltraInteger(const QString &Coluna, const QString &Caption, QPlainTextEdit *mFiltro, bool MySql = false);
QString FiltraDouble(const QString &Coluna, const QString &Caption, QPlainTextEdit *mFiltro, bool MySql = false);
QString FiltraData(const QString &Coluna, const QString &Caption, QPlainTextEdit *mFiltro, bool MySql = false);
QString FiltraBoolean(const QString &Coluna, const QString &Caption, QPlainTextEdit *mFiltro, bool MySql = false);

} // namespace FuncoesModuloFiltro
