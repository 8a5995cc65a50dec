/*
 * Runs the filter dialogs and reruns a query with the conditions they return. AplicaFiltro picks a
 * dialog by field class, joins its condition to those in Where and rebuilds the SQL from
 * SqlOriginal each time, so earlier filters are not added twice. The query, the memo and Where
 * must describe the same filters; a failed open therefore restores the first two and leaves Where
 * alone.
 */
#include "uFuncoesModuloFiltro.h"

#include "uFiltroPadrao.h"

#include "db/ClausulasSql.h"
#include "db/Connection.h"
#include "db/DataSet.h"

#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace FuncoesModuloFiltro {

namespace {
// The result of exec() is not needed: a dialog that is cancelled or confirmed without a value
// leaves Retorno empty, and callers test only for that.
template<typename TDialogo>
QString ExecutaFiltro(const QString &Coluna, const QString &Caption, QPlainTextEdit *mFiltro, bool MySql)
{
    TDialogo dialogo;
    dialogo.Coluna = Coluna;
    dialogo.Caption = Caption;
    dialogo.mFiltro = mFiltro;
    dialogo.MySql = MySql;
    dialogo.exec();
    return dialogo.Retorno;
}
} // namespace

QString FiltraString(const QString &Coluna, const QString &Caption, QPlainTextEdit *mFiltro, bool MySql)
{
    return ExecutaFiltro<TFFiltroString>(Coluna, Caption, mFiltro, MySql);
}

QString FiltraInteger(const QString &Coluna, const QString &Caption, QPlainTextEdit *mFiltro, bool MySql)
{
    return ExecutaFiltro<TFFiltroInteger>(Coluna, Caption, mFiltro, MySql);
}

QString FiltraDouble(const QString &Coluna, const QString &Caption, QPlainTextEdit *mFiltro, bool MySql)
{
    return ExecutaFiltro<TFFiltroDouble>(Coluna, Caption, mFiltro, MySql);
}

QString FiltraData(const QString &Coluna, const QString &Caption, QPlainTextEdit *mFiltro, bool MySql)
{
    return ExecutaFiltro<TFFiltroDate>(Coluna, Caption, mFiltro, MySql);
}

QString FiltraBoolean(const QString &Coluna, const QString &Caption, QPlainTextEdit *mFiltro, bool MySql)
{
    return ExecutaFiltro<TFFiltroBoolean>(Coluna, Caption, mFiltro, MySql);
}

void AplicaFiltro(const QString &Coluna, const QString &Caption, const QString &TipoCampo, DataSet &Query,
                  const QString &SqlOriginal, QPlainTextEdit *mFiltro, QString &Where)
{
    // A query without a connection is treated as not MySQL.
    const bool mysql = Query.GetConnection() && Query.GetConnection()->IsMySQL();
    // Taken before the dialog runs, because confirming writes the memo line before the query has
    // been tried.
    const QString memoAntes = mFiltro ? mFiltro->toPlainText() : QString();
    QString condicao;
    if (TipoCampo == u"TStringField"_s)
        condicao = FiltraString(Coluna, Caption, mFiltro, mysql);
    else if (TipoCampo == u"TIntegerField"_s || TipoCampo == u"TSmallintField"_s || TipoCampo == u"TLargeintField"_s)
        condicao = FiltraInteger(Coluna, Caption, mFiltro, mysql);
    else if (TipoCampo == u"TFloatField"_s || TipoCampo == u"TBCDField"_s)
        condicao = FiltraDouble(Coluna, Caption, mFiltro, mysql);
    else if (TipoCampo == u"TDateField"_s)
        condicao = FiltraData(Coluna, Caption, mFiltro, mysql);
    else if (TipoCampo == u"TBooleanField"_s)
        condicao = FiltraBoolean(Coluna, Caption, mFiltro, mysql);
    // Covers a cancelled dialog as well as a field class with no dialog; the open query is not
    // touched.
    if (condicao.isEmpty())
        return;
    // Kept in a local until the query opens, so Where still holds the last working filters if it
    // fails.
    const QString where = Where.isEmpty() ? condicao : Where + u" and "_s + condicao;
    Query.Close();
    Query.SetSQL(ClausulasSql::AdicionaWhere(SqlOriginal, where, mysql));
    try {
        Query.Open();
    } catch (...) {
        // A condition the database refuses does not stay: the list goes back to the filters
        // applied before it, and the error goes on to the screen.
        Query.Close();
        Query.SetSQL(Where.isEmpty() ? SqlOriginal : ClausulasSql::AdicionaWhere(SqlOriginal, Where, mysql));
        if (mFiltro)
            mFiltro->setPlainText(memoAntes);
        try {
            Query.Open();
        } catch (...) {
            // the first failure is the one to report
        }
        // The inner handler has ended here, so this rethrows the error of the first Open, not that
        // of the retry.
        throw;
    }
    Where = where;
}

// The memo and Where are emptied before the query opens, so they stay empty even if Open throws.
void LimpaFiltro(DataSet &Query, const QString &SqlOriginal, QPlainTextEdit *mFiltro, QString &Where)
{
    Query.Close();
    Query.SetSQL(SqlOriginal);
    if (mFiltro)
        mFiltro->clear();
    Where.clear();
    Query.Open();
}

} // namespace FuncoesModuloFiltro
