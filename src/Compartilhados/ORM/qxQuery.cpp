/*
 * Passes a data-access object's calls to one DataSet, with ClausulasSql rewriting the statement
 * text for the dialect fixed at construction. Many methods return the wrapper, so calls chain;
 * edits made after Open and InsertOrEdit stay in the data set until ApplyUpdates.
 */
#include "qxQuery.h"

#include "qxFuncoesTexto.h"
#include "qxPoolQuery.h"

#include "db/ClausulasSql.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/DataSetField.h"

TqxQuery::TqxQuery(Connection *aConnection, bool CriaConMy)
    : FQuery(std::make_unique<::DataSet>(nullptr))
{
    // A null connection leaves FMysql false, so nothing is cloned and the PostgreSQL rules apply.
    FMysql = aConnection && aConnection->IsMySQL();
    if (FMysql && CriaConMy) {
        FConexaoPropria = ClonaConexao(*aConnection);
        FFinalizarConnection = true;
        FConnection = FConexaoPropria.get();
    } else {
        FConnection = aConnection;
    }
    FQuery->SetConnection(FConnection);
    FQuery->ClearSQL();
}

std::unique_ptr<TqxQuery> TqxQuery::New(Connection *aConnection, bool CriaConMy)
{
    return std::make_unique<TqxQuery>(aConnection, CriaConMy);
}

TqxQuery::~TqxQuery()
{
    // The data set goes first because it runs on the connection; the pool then lets go of the
    // clone's queries before the clone disconnects and is freed.
    FQuery.reset();
    if (FMysql && FFinalizarConnection && FConexaoPropria) {
        TqxPoolQuery::LiberarConexao(FConexaoPropria.get());
        try {
            FConexaoPropria->Disconnect();
        } catch (...) {
            // a destructor reports nothing
        }
        FConexaoPropria.reset();
    }
}

std::unique_ptr<Connection> TqxQuery::ClonaConexao(const Connection &aSource)
{
    std::unique_ptr<Connection> copia = aSource.Clone();
    // If this throws, copia frees the clone on the way out.
    copia->Connect();
    return copia;
}

TqxQuery &TqxQuery::AddWhere(const QString &aValue)
{
    // Works on the current text and stores the result, so successive calls build on each other.
    FQuery->SetSQL(ClausulasSql::AdicionaWhere(FQuery->SQLText(), aValue, FMysql));
    return *this;
}

TqxQuery &TqxQuery::DeleteWhere()
{
    FQuery->SetSQL(ClausulasSql::RemoveWhere(FQuery->SQLText(), FMysql));
    return *this;
}

Query &TqxQuery::DataSet() const
{
    return *FQuery;
}

const QStringList &TqxQuery::SQL() const
{
    return FQuery->SQL();
}

TqxQuery &TqxQuery::Open(const QString &aSQL)
{
    FQuery->Close();
    // A blank argument keeps the current text, so a statement changed by AddWhere or OrderBy can
    // be opened again.
    if (!EmBranco(aSQL))
        FQuery->SetSQL(QStringList{aSQL});
    FQuery->Open();
    return *this;
}

void TqxQuery::Close()
{
    FQuery->Close();
}

TField *TqxQuery::FieldByName(const QString &aName) const
{
    return FQuery->FindField(aName);
}

TqxQuery &TqxQuery::OrderBy(const QString &aOrder)
{
    FQuery->SetSQL(ClausulasSql::DefineOrderBy(FQuery->SQLText(), aOrder, FMysql));
    return *this;
}

TqxQuery &TqxQuery::ExecSQL(const QString &aSQL)
{
    if (!EmBranco(aSQL))
        FQuery->SetSQL(QStringList{aSQL});
    FQuery->ExecSQL();
    return *this;
}

TqxQuery &TqxQuery::InsertOrEdit()
{
    if (FQuery->IsEmpty())
        FQuery->Append();
    else
        FQuery->Edit();
    return *this;
}

TqxQuery &TqxQuery::ApplyUpdates()
{
    FQuery->ApplyUpdates();
    return *this;
}

int TqxQuery::UltimoId() const
{
    return FQuery->LastInsertId().toInt();
}
