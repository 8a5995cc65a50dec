#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class Connection;
class DataSet;
class Field;
class Query;
class TField;

// The query of one data-access object together with the connection it runs on. The
// dialect follows the connection's provider ("MySQL" in any letter case is MySQL, anything
// else PostgreSQL). On MySQL, with CriaConMy, the wrapper runs on a copy of the connection
// that it owns: connected at construction, and released from the query pool, disconnected
// and freed with the wrapper. The query holds its edits until ApplyUpdates (cached updates),
// and a row it appends takes the table's server defaults. Database failures propagate
// unchanged.
class TqxQuery
{
public:
    // Throws when the MySQL copy cannot connect; nothing is left behind.
    TqxQuery(Connection *aConnection, bool CriaConMy);
    static std::unique_ptr<TqxQuery> New(Connection *aConnection, bool CriaConMy);
    ~TqxQuery();
    TqxQuery(const TqxQuery &) = delete;
    TqxQuery &operator=(const TqxQuery &) = delete;

    Connection *Conn() const { return FConnection; }
    bool IsMySQL() const { return FMysql; }
    // On MySQL every wrapper counts as ephemeral (its statements are not pooled).
    bool ConexaoEfemera() const { return FFinalizarConnection || FMysql; }

    // Adds a condition to the statement's own WHERE clause / removes that clause.
    TqxQuery &AddWhere(const QString &aValue);
    TqxQuery &DeleteWhere();
    const QStringList &SQL() const;
    Query &DataSet() const;

    // Closes, replaces the statement by aSQL (as one line) unless it is blank, and opens.
    TqxQuery &Open(const QString &aSQL = {});
    void Close();
    // nullptr when the open result has no such field. The field takes new values while the
    // query edits or appends a row.
    TField *FieldByName(const QString &aName) const;
    // Sets the ORDER BY list of the statement.
    TqxQuery &OrderBy(const QString &aOrder);
    // Replaces the statement by aSQL unless it is blank, and executes it (without closing).
    TqxQuery &ExecSQL(const QString &aSQL = {});
    // Edits the current row, or appends one when the result is empty.
    TqxQuery &InsertOrEdit();
    // Writes the held edits to the statement's table (posting a row being edited first), in
    // one transaction; on failure every edit stays held and the error propagates.
    TqxQuery &ApplyUpdates();
    // The key the server generated for the last INSERT (MySQL); 0 when none.
    int UltimoId() const;

private:
    static std::unique_ptr<Connection> ClonaConexao(const Connection &aSource);

    bool FMysql = false;
    Connection *FConnection = nullptr;
    std::unique_ptr<Connection> FConexaoPropria;
    std::unique_ptr<::DataSet> FQuery;
    bool FFinalizarConnection = false;
};
