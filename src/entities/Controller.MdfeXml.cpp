/*
 * Finds, saves and updates the XML-status rows of a manifest. A read takes two steps: a database
 * function picks the key of the row that counts, then the entity is loaded by that key. The
 * function call is built in one place, SqlLinhaDoManifesto, so single reads and SQL that embeds
 * the expression agree on the row. Updating the status bypasses that choice and filters by
 * manifest instead.
 */
#include "Controller.MdfeXml.h"

#include "uControllerBase.h"

#include "db/Query.h"
#include "db/SessaoServidor.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeXml {

std::shared_ptr<iqxDAO<TMdfeXml>> DAO()
{
    return ControllerBase::DAO<TMdfeXml>();
}

// Runs two queries: one for the key, one for the row. A manifest without a status row gives key 0,
// and looking up codxmlmdfe 0 yields the blank entity, so no separate branch is needed.
std::unique_ptr<TMdfeXml> Obter(qint32 codmdfe)
{
    return ControllerBase::ObterPor<TMdfeXml>(u"codxmlmdfe"_s, CodigoDaLinha(codmdfe));
}

qint32 CodigoDaLinha(qint32 codmdfe)
{
    // The manifest code travels as a bound parameter; only the text ":codmdfe" is placed in the
    // SQL, giving select coalesce(f(:codmdfe), 0) as linha, where f is the database function.
    Query q(TDM1::GetConn());
    q.SetSQL(u"select coalesce(%1, 0) as linha"_s.arg(SqlLinhaDoManifesto(u":codmdfe"_s)));
    q.ParamByName(u"codmdfe"_s).SetAsInteger(codmdfe);
    q.Open();
    // The coalesce turns the function's null into 0, and the IsEmpty test gives the same 0 if no
    // row comes back, so callers have one value to test for "none".
    const qint32 linha = q.IsEmpty() ? 0 : q.FieldByName(u"linha"_s).AsInteger();
    q.Close();
    return linha;
}

// The argument is pasted into the SQL as it stands, so pass a column name or a parameter marker,
// never a value typed by a user. For a column m.codmdfe the result is f(m.codmdfe), with f the
// name FuncaoDoPrograma returns. There is no coalesce here: an outer query sees null when the
// manifest has no status row.
QString SqlLinhaDoManifesto(const QString &codmdfe)
{
    return u"%1(%2)"_s.arg(FuncaoDoPrograma("mdfe_linha_de_status"_L1), codmdfe);
}

// Takes a non-const reference because an insert writes the new key back into the caller's object.
void Gravar(TMdfeXml &entidade)
{
    ControllerBase::Gravar(entidade);
}

void AtualizarStatus(qint32 codmdfe, const QString &status)
{
    // The first list holds the values to set and the second the filter; swapping them would change
    // which rows are touched. The filter is codmdfe rather than the key from CodigoDaLinha, so a
    // manifest with three XML-status rows gets all three updated, not just the one Obter returns.
    DAO()->Update({NovoCampoValor(u"status"_s, status, twIgual)}, {NovoCampoValor(u"codmdfe"_s, codmdfe, twIgual)});
}

} // namespace ControllerMdfeXml
