/*
 * Assembles the text of SELECT, INSERT, UPDATE and DELETE statements for one described class;
 * nothing here runs them. The member m_rtti supplies the fragments (table, joins, columns, keys,
 * conditions, values) and this code puts them in order. Overloads of inserts, updates, key lookups
 * and deletes by condition, with and without parameters, meet in one helper that takes a TqxParams
 * pointer, null when the caller gave none. The public builders return the object itself so calls
 * can chain. Some replace the output text and others append to it, so check which before reusing a
 * string.
 */
#include "qxSQL.h"

#include "qxRTTIHelper.h"

using namespace Qt::StringLiterals;

namespace {
// Parameters added by a statement that then fails are taken back out.
class DesfazParametros
{
public:
    // Remembers the length of the list at this moment, so parameters the caller put there earlier
    // survive a rollback. A null list is allowed and makes the guard do nothing.
    explicit DesfazParametros(TqxParams *params) : m_params(params), m_tamanho(params ? params->size() : 0) {}
    ~DesfazParametros()
    {
        // Also runs while an exception unwinds, which is the case it exists for. With 3 parameters
        // on entry and 2 added before the failure, the list is cut from 5 back to 3.
        if (m_params && !m_concluido)
            m_params->resize(m_tamanho);
    }
    // Must be called once the statement is complete; without it even a successful build loses its
    // parameters.
    void Concluido() { m_concluido = true; }

private:
    TqxParams *m_params;
    qsizetype m_tamanho;
    bool m_concluido = false;
};
} // namespace

// The pg flag goes to m_rtti as well as to m_pg, so the fragments and the syntax chosen here
// follow the same database.
TqxSQLClasse::TqxSQLClasse(const TqxClasse &classe, bool pg) : m_rtti(classe, pg), m_pg(pg)
{
}

QString TqxSQLClasse::Tabela(bool alias) const
{
    QString tabela;
    m_rtti.TableName(tabela, alias);
    return tabela;
}

QString TqxSQLClasse::Juncao() const
{
    QString juncao;
    m_rtti.JoinTables(juncao);
    // The spaces on both sides keep the joins apart from the table before them and the clause
    // after them. Blank join text becomes an empty string, so a class without joins adds nothing.
    return juncao.trimmed().isEmpty() ? QString() : u' ' + juncao + u' ';
}

// Common start of the selects that include joins. The table is asked for with its alias, and the
// clauses appended later follow the joins.
QString TqxSQLClasse::DeTabela(const QString &campos) const
{
    return u"SELECT "_s + campos + u" FROM "_s + Tabela(true) + Juncao();
}

const TqxSQLClasse &TqxSQLClasse::Select(QString &aSQL) const
{
    QString campos;
    m_rtti.FieldsSelect(campos);
    aSQL = DeTabela(campos);
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::Select(const QStringList &aCampos, QString &aSQL) const
{
    QString campos;
    m_rtti.FieldsSelect(aCampos, campos);
    aSQL = DeTabela(campos);
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::SelectItem(const TqxObjeto &aValue, QString &aSQL) const
{
    QString chave;
    // The key is built before aSQL is touched, so a failure here leaves the caller's text as it
    // was.
    m_rtti.WhereChave(aValue, true, chave);
    // Select replaces aSQL, so the key condition can only be appended after this call.
    Select(aSQL);
    if (!chave.trimmed().isEmpty())
        aSQL += u" where "_s + chave + u' ';
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::SelectItem(const TqxObjeto &aValue, QString &aSQL, TqxParams &AParams) const
{
    QString chave;
    m_rtti.WhereChave(aValue, true, chave, AParams);
    Select(aSQL);
    // A blank key leaves the select without a WHERE, and so without a filter on the row.
    if (!chave.trimmed().isEmpty())
        aSQL += u" WHERE "_s + chave;
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::SelectAgrupado(const TCamposAgrupado &aCampos, QString &aSQL) const
{
    QString campos, grupo;
    m_rtti.FieldsSelect(aCampos, campos).GroupFields(aCampos, grupo);
    aSQL = DeTabela(campos);
    // GROUP BY followed by nothing is a syntax error, so the clause is left out when there is no
    // grouping column.
    if (!grupo.trimmed().isEmpty())
        aSQL += u" GROUP BY "_s + grupo;
    return *this;
}

// Appends to aSQL instead of replacing it. Pages count from 1, and the order by primary key keeps
// the rows in a stable sequence from one page to the next.
const TqxSQLClasse &TqxSQLClasse::SelectPaginado(int Pagina, QString &aSQL) const
{
    QString campos, ordem;
    m_rtti.FieldsSelect(campos).OrderByPKs(ordem);
    aSQL += u' ' + DeTabela(campos) + u" ORDER BY "_s + ordem;
    const QString tamanho = QString::number(kTamanhoPagina);
    // PostgreSQL accepts an expression after OFFSET, so the subtraction is left to the server. The
    // other branch needs a plain number and computes it here: with a page size of 50, page 3 gives
    // 3 * 50 - 50 = 100. The qint64 cast widens the product before it could overflow an int.
    if (m_pg)
        aSQL += u"   LIMIT "_s + tamanho + u" OFFSET( "_s + QString::number(Pagina) + u" - 1) * "_s + tamanho + u"   "_s;
    else
        aSQL += u"   LIMIT "_s + tamanho + u" OFFSET "_s + QString::number(qint64(Pagina) * kTamanhoPagina - kTamanhoPagina)
            + u"   "_s;
    return *this;
}

// Reads the main table without the joins of Select, so the result is the number of its own rows,
// not of joined rows.
const TqxSQLClasse &TqxSQLClasse::Count(QString &aSQL) const
{
    aSQL = u" SELECT count(*) as qtd from "_s + Tabela(true);
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::MaxUpdate(QString &aSQL) const
{
    aSQL = u" SELECT max(updated_at) as max from "_s + Tabela(true);
    return *this;
}

// Differs from MaxUpdate in two ways the caller sees: the result column is called updated_at
// instead of max, and the text is appended to aSQL.
const TqxSQLClasse &TqxSQLClasse::UltimoUpdate(QString &aSQL) const
{
    aSQL += u" SELECT max(updated_at) as updated_at FROM "_s + Tabela(true);
    return *this;
}

// Expects valores to hold the finished row or rows, parentheses included, since none are added
// around it. The same ignoreAutoInc must have been used to build them, or columns and values would
// not line up.
QString TqxSQLClasse::Insert(bool ignoreAutoInc, const QString &valores) const
{
    QString colunas, upsert;
    m_rtti.FieldsInsert(ignoreAutoInc, colunas).FieldsUpsert(ignoreAutoInc, upsert);
    QString texto = u"INSERT INTO "_s + Tabela(false) + u" ("_s + colunas + u") "_s + u" VALUES "_s + valores;
    // This clause turns the insert into an update when a key already exists. An empty FieldsUpsert
    // result leaves a plain INSERT.
    if (!upsert.isEmpty())
        texto += u"  ON DUPLICATE KEY UPDATE  "_s + upsert;
    return texto;
}

const TqxSQLClasse &TqxSQLClasse::InsertList(bool IgnoreAutoInc, const TqxListaObjetos &Lista, QString &aSQL) const
{
    return InsereLista(IgnoreAutoInc, Lista, aSQL, nullptr);
}

const TqxSQLClasse &TqxSQLClasse::InsertList(bool IgnoreAutoInc, const TqxListaObjetos &Lista, QString &aSQL,
                                             TqxParams &AParams) const
{
    return InsereLista(IgnoreAutoInc, Lista, aSQL, &AParams);
}

const TqxSQLClasse &TqxSQLClasse::InsereLista(bool ignoreAutoInc, const TqxListaObjetos &lista, QString &sql,
                                              TqxParams *params) const
{
    QString valores;
    // The whole list becomes the values of a single INSERT. The rows are built before sql is
    // touched, so a failure in them adds no partial statement.
    m_rtti.Linhas(ignoreAutoInc, lista, valores, params);
    // Appended with no separator, so a caller joining several statements must supply its own.
    sql += Insert(ignoreAutoInc, valores);
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::InsertItem(bool IgnoreAutoInc, const TqxObjeto &Item, QString &aSQL) const
{
    return InsereItem(IgnoreAutoInc, Item, aSQL, nullptr);
}

const TqxSQLClasse &TqxSQLClasse::InsertItem(bool IgnoreAutoInc, const TqxObjeto &Item, QString &aSQL,
                                             TqxParams &AParams) const
{
    return InsereItem(IgnoreAutoInc, Item, aSQL, &AParams);
}

const TqxSQLClasse &TqxSQLClasse::InsereItem(bool ignoreAutoInc, const TqxObjeto &item, QString &sql,
                                             TqxParams *params) const
{
    QString valores;
    m_rtti.Linha(ignoreAutoInc, item, valores, params);
    sql += Insert(ignoreAutoInc, valores);
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::MontaTable(const TqxObjeto &aValue, QString &aSQL) const
{
    return LinhaPorChave(aValue, aSQL, nullptr);
}

const TqxSQLClasse &TqxSQLClasse::MontaTable(const TqxObjeto &aValue, QString &aSQL, TqxParams &AParams) const
{
    return LinhaPorChave(aValue, aSQL, &AParams);
}

const TqxSQLClasse &TqxSQLClasse::LinhaPorChave(const TqxObjeto &entidade, QString &sql, TqxParams *params) const
{
    QString colunas, chave;
    // Chave receives the same false as Tabela below, so key and table agree on going without the
    // alias.
    m_rtti.FieldsInsert(false, colunas).Chave(entidade, false, chave, params);
    sql = u"SELECT "_s + colunas + u" from "_s + Tabela(false) + u" WHERE "_s + chave;
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::MontaVerificaExiste(const TqxObjeto &aValue, QString &aSQL) const
{
    return ChavePorChave(aValue, aSQL, nullptr);
}

const TqxSQLClasse &TqxSQLClasse::MontaVerificaExiste(const TqxObjeto &aValue, QString &aSQL,
                                                      TqxParams &AParams) const
{
    return ChavePorChave(aValue, aSQL, &AParams);
}

const TqxSQLClasse &TqxSQLClasse::ChavePorChave(const TqxObjeto &entidade, QString &sql, TqxParams *params) const
{
    QString colunas, chave;
    // Here both Chave and Tabela receive true, the aliased counterpart of LinhaPorChave. Only the
    // key columns are selected, which is enough to tell whether the row exists.
    m_rtti.FieldsChave(colunas).Chave(entidade, true, chave, params);
    sql = u"SELECT "_s + colunas + u" from "_s + Tabela(true) + u" WHERE "_s + chave;
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::Update(const TqxObjeto &aValue, QString &aSQL) const
{
    return AlteraPorChave(aValue, nullptr, aSQL, nullptr);
}

const TqxSQLClasse &TqxSQLClasse::Update(const TqxObjeto &aValue, QString &aSQL, TqxParams &AParams) const
{
    return AlteraPorChave(aValue, nullptr, aSQL, &AParams);
}

const TqxSQLClasse &TqxSQLClasse::Update(const TqxObjeto &aValue, const QStringList &aCampos, QString &aSQL) const
{
    return AlteraPorChave(aValue, &aCampos, aSQL, nullptr);
}

const TqxSQLClasse &TqxSQLClasse::Update(const TqxObjeto &aValue, const QStringList &aCampos, QString &aSQL,
                                         TqxParams &AParams) const
{
    return AlteraPorChave(aValue, &aCampos, aSQL, &AParams);
}

// A null nomes means the caller gave no list of fields, as in the Update overloads without
// aCampos.
const TqxSQLClasse &TqxSQLClasse::AlteraPorChave(const TqxObjeto &entidade, const QStringList *nomes, QString &sql,
                                                 TqxParams *params) const
{
    QString atribuicoes, chave;
    // The assignments are built before the key, so parameters are added in the order the text uses
    // them: SET first, then WHERE.
    m_rtti.Atribuicoes(entidade, nomes, atribuicoes, params).Chave(entidade, false, chave, params);
    sql += u"UPDATE "_s + Tabela(false) + u" SET "_s + atribuicoes + u" WHERE "_s + chave;
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::Update(const TCamposValor &aCampos, const TCamposValor &aChaves,
                                         QString &aSQL) const
{
    return AlteraPorCondicoes(aCampos, aChaves, aSQL, nullptr);
}

const TqxSQLClasse &TqxSQLClasse::Update(const TCamposValor &aCampos, const TCamposValor &aChaves, QString &aSQL,
                                         TqxParams &AParams) const
{
    return AlteraPorCondicoes(aCampos, aChaves, aSQL, &AParams);
}

const TqxSQLClasse &TqxSQLClasse::AlteraPorCondicoes(const TCamposValor &campos, const TCamposValor &chaves,
                                                     QString &sql, TqxParams *params) const
{
    // Two steps below add parameters. If the conditions fail after the assignments have added
    // theirs, this guard removes them, and the caller's list still matches its unchanged SQL.
    DesfazParametros desfaz(params);
    QString atribuicoes, condicoes;
    m_rtti.AtribuicoesDeCondicoes(campos, atribuicoes, params).Condicoes(chaves, condicoes, params);
    sql += u"UPDATE "_s + Tabela(false) + u" SET "_s + atribuicoes + u" WHERE "_s + condicoes;
    desfaz.Concluido();
    return *this;
}

// Extra condition that limits a delete to one company. It is empty for PostgreSQL and for an id of
// zero or less; otherwise an id of 7 gives " and empresa_id = 7". It starts with "and", so it must
// follow another condition.
QString TqxSQLClasse::RegraEmpresa(int empresaId) const
{
    if (m_pg || empresaId <= 0)
        return {};
    return u" and empresa_id = "_s + QString::number(empresaId);
}

const TqxSQLClasse &TqxSQLClasse::Delete(const QString &aField, int aValue, int Empresa_Id, QString &aSQL) const
{
    // The field must be a property of the class that is not ignored for this database. Otherwise
    // the delete is refused by an exception before aSQL changes.
    const TqxPropriedade *p = FindProperty(m_rtti.Classe(), aField);
    if (!p || IsIgnore(*p, m_pg))
        throw Exception(u"O campo \"%1\" não corresponde a nenhuma coluna de %2; a exclusão foi recusada."_s.arg(
            aField, m_rtti.NomeDoTipo()));
    // The caller's name is translated to its column by GetNomeCampo, and the value is an int, so
    // it can be written into the text without quoting.
    aSQL = u"DELETE FROM "_s + Tabela(false) + u" WHERE "_s + m_rtti.GetNomeCampo(aField) + u" = "_s
        + QString::number(aValue) + RegraEmpresa(Empresa_Id);
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::Delete(const TCamposValor &aCampos, int Empresa_Id, QString &aSQL) const
{
    return ExcluiPorCondicoes(aCampos, Empresa_Id, aSQL, nullptr);
}

const TqxSQLClasse &TqxSQLClasse::Delete(const TCamposValor &aCampos, int Empresa_Id, QString &aSQL,
                                         TqxParams &AParams) const
{
    return ExcluiPorCondicoes(aCampos, Empresa_Id, aSQL, &AParams);
}

const TqxSQLClasse &TqxSQLClasse::ExcluiPorCondicoes(const TCamposValor &campos, int empresaId, QString &sql,
                                                     TqxParams *params) const
{
    QString condicoes;
    // The conditions are completed before sql is replaced, so an exception here leaves the earlier
    // text in place.
    m_rtti.Condicoes(campos, condicoes, params);
    sql = u"DELETE FROM "_s + Tabela(false) + u" WHERE "_s + condicoes + RegraEmpresa(empresaId);
    return *this;
}

// Fills only the ordering text; putting it after a select is left to the caller.
const TqxSQLClasse &TqxSQLClasse::Order(const TCamposOrder &aCampos, QString &aOrder) const
{
    m_rtti.FieldsOrder(aCampos, aOrder);
    return *this;
}
