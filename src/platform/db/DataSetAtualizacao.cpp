/*
 * Writes the dataset's pending changes to its updating table and reads from the database catalogue
 * what that needs. ApplyUpdates() checks the table, its columns and its key first, then turns each
 * pending record into one INSERT, UPDATE or DELETE inside a transaction. The catalogue is loaded
 * on demand and held in m_catalogo; the writing methods use it directly, so it must be loaded
 * before they run. Keys the server generates are collected on the way and reach the rows only
 * after the commit. The same catalogue supplies the defaults evaluated for an appended record.
 */
#include "Connection.h"
#include "DataSet.h"
#include "DataSetCatalogo.h"
#include "DataSetValores.h"

#include "Exception.h"

#include <QRegularExpression>
#include <QSqlDriver>

using namespace Qt::StringLiterals;

namespace {

// Gives the name as the catalogue stores it, since it is compared there as a text value. On
// PostgreSQL "Pedido" between quotes stays Pedido, while a bare Pedido becomes pedido.
QString SemAspas(QString parte, bool mysql)
{
    const QChar aspa = mysql ? u'`' : u'"';
    if (parte.size() >= 2 && parte.startsWith(aspa) && parte.endsWith(aspa))
        return parte.mid(1, parte.size() - 2);
    // PostgreSQL folds unquoted names to lower case.
    return mysql ? parte : parte.toLower();
}

// The schema the catalogue queries filter on: the one named, else the one the name resolves to.
void ParametroDoEsquema(Query &q, const QString &esquema, const QString &nome, bool mysql)
{
    // Must agree with the schema filter chosen in CatalogoDaTabela(): :esquema exists only for a
    // named schema and :relacao only for an unqualified PostgreSQL name. MySQL then uses
    // DATABASE() and has nothing to bind.
    if (!esquema.isEmpty())
        q.ParamByName(u"esquema"_s).SetAsString(esquema);
    else if (!mysql)
        q.ParamByName(u"relacao"_s).SetAsString(nome);
}

// A value the server computed, as the field holds it; one the field's type cannot read stays
// as it came.
QVariant DoServidor(FieldType tipo, const QVariant &bruto)
{
    const auto valor = DataSetValores::Converte(tipo, bruto);
    return valor ? *valor : bruto;
}

// A column name between the dialect's quotes, an inner quote doubled.
QString Coluna(const Connection &conexao, const QString &nome)
{
    const QChar aspa = conexao.IsMySQL() ? u'`' : u'"';
    // QString(2, aspa) is the quote twice: on PostgreSQL the column a"b comes out as "a""b".
    return aspa + QString(nome).replace(aspa, QString(2, aspa)) + aspa;
}

// Table names go to the Qt driver, which treats the dot as a separator, so vendas.pedido becomes
// "vendas"."pedido" on PostgreSQL. A column name may itself contain a dot and must stay in one
// piece, so it is quoted by Coluna().
QString Identificador(Connection &conexao, const QString &nome, QSqlDriver::IdentifierType tipo)
{
    if (tipo == QSqlDriver::FieldName)
        return Coluna(conexao, nome);
    return conexao.Handle().driver()->escapeIdentifier(nome, tipo);
}

} // namespace

// A declared table wins over the statement. Otherwise "SELECT * FROM vendas.pedido p" gives
// vendas.pedido: the alias is left out and quotes, if present, are kept. The result is empty when
// nothing matches, and ApplyUpdates() refuses to write then.
QString DataSet::UpdatingTable() const
{
    if (!m_tabelaDeclarada.trimmed().isEmpty())
        return m_tabelaDeclarada.trimmed();
    static const QRegularExpression de(
        u"\\bfrom\\s+((?:\"[^\"]+\"|`[^`]+`|[A-Za-z_][\\w$]*)(?:\\.(?:\"[^\"]+\"|`[^`]+`|[A-Za-z_][\\w$]*))?)"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = de.match(SQLText());
    return m.hasMatch() ? m.captured(1) : QString();
}

// Declared keys may be separated by semicolons or commas: "a; b;" gives a and b, the empty piece
// after the last separator being dropped. Declared names are not checked here; ApplyUpdates()
// looks each one up among the fields.
QStringList DataSet::KeyFields()
{
    if (!m_chavesDeclaradas.trimmed().isEmpty()) {
        static const QRegularExpression separador(u"[;,]"_s);
        QStringList campos;
        for (const QString &c : m_chavesDeclaradas.split(separador, Qt::SkipEmptyParts))
            campos << c.trimmed();
        return campos;
    }
    return CatalogoDaTabela().chave;
}

// Keeps the last catalogue read and reads again when UpdatingTable() gives another name. A new
// reading replaces the object, so a returned reference must not be held across a change of table.
const DataSet::Catalogo &DataSet::CatalogoDaTabela()
{
    const QString tabela = UpdatingTable();
    if (m_catalogo && m_catalogo->tabela == tabela)
        return *m_catalogo;
    auto catalogo = std::make_unique<Catalogo>();
    catalogo->tabela = tabela;
    Connection *conexao = GetConnection();
    if (tabela.isEmpty() || !conexao) {
        m_catalogo = std::move(catalogo);
        return *m_catalogo;
    }
    const bool mysql = conexao->IsMySQL();
    // The last part is the table and the first, when there are two, the schema: vendas.pedido
    // gives pedido and vendas. nomeCompleto joins them again without quotes, because
    // Identificador() adds its own.
    const QStringList partes = tabela.split(u'.');
    const QString nome = SemAspas(partes.last(), mysql);
    const QString esquema = partes.size() > 1 ? SemAspas(partes.first(), mysql) : QString();
    catalogo->nomeCompleto = esquema.isEmpty() ? nome : esquema + u'.' + nome;
    // An unqualified name is the table the session's statements reach through its search path,
    // which may name first a schema that holds none of the tables.
    const QString filtroEsquema =
        !esquema.isEmpty() ? u":esquema"_s
        : mysql            ? u"DATABASE()"_s
                           : u"(SELECT n.nspname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                             "ON n.oid OPERATOR(pg_catalog.=) c.relnamespace "
                             "WHERE c.oid OPERATOR(pg_catalog.=) "
                             "pg_catalog.to_regclass(pg_catalog.quote_ident(:relacao)))"_s;

    // The empty text in the MySQL list keeps the same four result columns in both dialects; the
    // fourth is read only for PostgreSQL.
    Query colunas(conexao);
    colunas.SetSQL(u"SELECT column_name, column_default, %1 FROM information_schema.columns "
                   "WHERE table_schema = %2 AND table_name = :tabela ORDER BY ordinal_position"_s
                       .arg(mysql ? u"extra, ''"_s : u"is_identity, is_generated"_s, filtroEsquema));
    colunas.ParamByName(u"tabela"_s).SetAsString(nome);
    ParametroDoEsquema(colunas, esquema, nome, mysql);
    colunas.Open();
    for (; !colunas.Eof(); colunas.Next()) {
        Catalogo::Coluna c;
        c.nome = colunas.FieldAt(0).AsString();
        c.padrao = colunas.FieldAt(1).AsString().trimmed();
        const QString extra = colunas.FieldAt(2).AsString().toLower();
        if (mysql) {
            c.automatica = extra.contains(u"auto_increment"_s);
            c.gerada = extra.contains(u"generated"_s);
            // A default reported as the word NULL means the same as no default, so there is
            // nothing to evaluate.
            if (c.padrao.compare(u"NULL"_s, Qt::CaseInsensitive) == 0)
                c.padrao.clear();
        } else {
            // is_identity holds YES or NO and was lowered above, hence the comparison with yes.
            c.automatica = extra == u"yes"_s;
            c.gerada = colunas.FieldAt(3).AsString().compare(u"ALWAYS"_s, Qt::CaseInsensitive) == 0;
        }
        // The server fills these columns itself during the INSERT, so no default is left for
        // PreencheDefaults() to evaluate beforehand.
        if (c.automatica || c.gerada)
            c.padrao.clear();
        catalogo->colunas.push_back(c);
    }

    // The join compares the table as well as the constraint name because MySQL calls every primary
    // key PRIMARY; by name alone, the key columns of other tables in the schema would come too. A
    // composite key comes in the order of its definition.
    Query chave(conexao);
    chave.SetSQL(u"SELECT k.column_name FROM information_schema.table_constraints t "
                 "JOIN information_schema.key_column_usage k ON k.constraint_schema = t.constraint_schema "
                 "AND k.constraint_name = t.constraint_name AND k.table_schema = t.table_schema "
                 "AND k.table_name = t.table_name "
                 "WHERE t.constraint_type = 'PRIMARY KEY' AND t.table_schema = %1 AND t.table_name = :tabela "
                 "ORDER BY k.ordinal_position"_s.arg(filtroEsquema));
    chave.ParamByName(u"tabela"_s).SetAsString(nome);
    ParametroDoEsquema(chave, esquema, nome, mysql);
    chave.Open();
    for (; !chave.Eof(); chave.Next())
        catalogo->chave << chave.FieldAt(0).AsString();
    // Stored only after both queries have succeeded. If one throws, the previous catalogue stays
    // and the next call tries again.
    m_catalogo = std::move(catalogo);
    return *m_catalogo;
}

// Collects one expression per field, the field's own option before the column's default, and has
// the server evaluate them together. With nextval('s') for one field and now() for another, the
// statement is SELECT (nextval('s')), (now()). A sequence number drawn this way is used up even if
// the new record is cancelled.
void DataSet::PreencheDefaults()
{
    std::vector<std::pair<int, QString>> expressoes;
    const Catalogo *catalogo = nullptr;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField &campo = FieldAt(i);
        QString expressao = campo.Options().defaultExpression.trimmed();
        if (expressao.isEmpty()) {
            // The catalogue is asked for only when a field brings no expression of its own, which
            // spares its queries when every field has one.
            if (!catalogo)
                catalogo = &CatalogoDaTabela();
            if (const Catalogo::Coluna *coluna = catalogo->Busca(campo.FieldName()))
                expressao = coluna->padrao;
        }
        if (!expressao.isEmpty())
            expressoes.emplace_back(i, expressao);
    }
    if (expressoes.empty())
        return;
    QStringList colunas;
    for (const auto &[indice, expressao] : expressoes)
        colunas << u"(%1)"_s.arg(expressao);
    Query valores(GetConnection());
    valores.SetSQL(u"SELECT "_s + colunas.join(u", "_s));
    valores.Open();
    // Result column k belongs to expressoes[k], not to field k, since fields without a default
    // were left out of the SELECT.
    for (std::size_t k = 0; k < expressoes.size(); ++k) {
        const int indice = expressoes[k].first;
        m_buffer[std::size_t(indice)] = DoServidor(FieldAt(indice).DataType(), valores.FieldAt(int(k)).Value());
        // Marked as set so that EscreveInsercao() sends this very value. Left out of the INSERT,
        // the column would get its default evaluated again, and a sequence would give a number
        // other than the one the record shows.
        m_bufferAtribuidos[std::size_t(indice)] = true;
    }
}

// Everything that can be checked without writing is checked before the transaction starts. A
// pending edit is posted first, so it takes part, and an error from that post leaves the database
// untouched.
void DataSet::ApplyUpdates()
{
    ExigeAberto();
    CheckBrowseMode();
    if (m_pendentes.empty())
        return;
    Connection *conexao = GetConnection();
    if (!conexao)
        throw Exception(u"A consulta não tem conexão com o banco de dados."_s);
    // Needed even where the keys are declared: this call fills m_catalogo, which the Escreve...
    // methods and CondicaoDaChave() dereference.
    const Catalogo &catalogo = CatalogoDaTabela();
    if (catalogo.tabela.isEmpty())
        throw Exception(u"Não foi possível gravar: a consulta não indica a tabela a atualizar."_s);
    if (catalogo.colunas.empty())
        throw Exception(u"Não foi possível gravar: a tabela \"%1\" não foi encontrada."_s.arg(catalogo.tabela));
    const QStringList chaves = KeyFields();
    if (chaves.isEmpty())
        throw Exception(u"Não foi possível gravar: a tabela \"%1\" não tem chave primária."_s.arg(catalogo.tabela));
    for (const QString &chave : chaves) {
        if (!FindField(chave))
            throw Exception(u"Não foi possível gravar: o campo-chave \"%1\" não está na consulta."_s.arg(chave));
    }

    std::vector<ChaveGerada> geradas;
    conexao->StartTransaction();
    try {
        // The order of the first changes matters to the server: when the record with key 5 was
        // deleted before another was appended with key 5, the DELETE goes first and the key is
        // free for the INSERT.
        for (int id : m_pendentes)
            EscreveAlteracao(id, LinhaDoId(id), *conexao, geradas);
        conexao->Commit();
    } catch (...) {
        try {
            conexao->Rollback();
        } catch (...) {
            // the first failure is the one to report
        }
        // The inner handler has ended by now, so this rethrows the exception that stopped the
        // writing, not one from Rollback().
        throw;
    }
    // Done only after the commit: had the transaction been rolled back, the rows would hold keys
    // the table does not have, and a retry would not ask for new ones. The pointers lead into the
    // row storage, so no row may be added, removed or moved between the writing and this loop.
    for (const ChaveGerada &g : geradas)
        (*g.linha)[std::size_t(g.campo)] = g.valor;
    ConfirmaCache();
    Notifica(TEventoDados::Conjunto);
}

// Makes the current values the stored ones by forgetting the old values and the marks of set
// columns. A deleted record becomes Provisoria instead of Inalterada, as no stored record stands
// behind its id any more. m_info is indexed by id, so its entries stay in place.
void DataSet::ConfirmaCache()
{
    for (int id : m_pendentes) {
        InfoLinha &info = m_info[std::size_t(id)];
        info.situacao = info.situacao == Situacao::Excluida ? Situacao::Provisoria : Situacao::Inalterada;
        info.original.clear();
        info.atribuidos.clear();
    }
    m_pendentes.clear();
}

// A deletion needs no current row, because its key comes from the stored values in info.original.
// The other two write from the current row and are skipped without one. The remaining situations
// have nothing to write.
void DataSet::EscreveAlteracao(int id, Linha *atual, Connection &conexao, std::vector<ChaveGerada> &geradas)
{
    const InfoLinha &info = m_info[std::size_t(id)];
    switch (info.situacao) {
    case Situacao::Inserida:
        if (atual)
            EscreveInsercao(info, *atual, conexao, geradas);
        break;
    case Situacao::Modificada:
        if (atual)
            EscreveAtualizacao(info, *atual, conexao);
        break;
    case Situacao::Excluida: EscreveExclusao(info, conexao); break;
    default: break;
    }
}

// One value to bind: the parameter name without its colon, the field's type and the value. The
// type travels along so that a NULL is bound with a type too.
struct DataSet::Vinculo
{
    QString nome;
    FieldType tipo;
    QVariant valor;
};

void DataSet::PreparaComando(Query &comando, const QString &sql, const std::vector<Vinculo> &vinculos)
{
    comando.SetSQL(sql);
    for (const Vinculo &v : vinculos) {
        Param &p = comando.ParamByName(v.nome);
        p.SetDataType(v.tipo);
        p.SetValue(v.valor);
    }
}

// Sends only the columns that were set, leaving the others to the server. With id as field 0,
// empty and not set, and nome as field 1, PostgreSQL gets INSERT INTO "cliente" ("nome") VALUES
// (:p1) RETURNING "id". Parameters are named by field index, so unusual column names do not
// matter.
void DataSet::EscreveInsercao(const InfoLinha &info, Linha &atual, Connection &conexao,
                              std::vector<ChaveGerada> &geradas)
{
    const Catalogo &catalogo = *m_catalogo;
    const bool mysql = conexao.IsMySQL();
    QStringList colunas, valores;
    std::vector<Vinculo> vinculos;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField &campo = FieldAt(i);
        const Catalogo::Coluna *coluna = catalogo.Busca(campo.FieldName());
        // Fields the table does not have, such as those of a joined table, are left out, and so
        // are generated columns, which the server does not let a statement fill.
        if (!coluna || coluna->gerada || campo.ReadOnly() || !info.atribuidos.at(std::size_t(i)))
            continue;
        colunas << Identificador(conexao, coluna->nome, QSqlDriver::FieldName);
        valores << u":p%1"_s.arg(i);
        vinculos.push_back({u"p%1"_s.arg(i), campo.DataType(), atual[std::size_t(i)]});
    }
    const QString tabela = Identificador(conexao, catalogo.nomeCompleto, QSqlDriver::TableName);
    // A record with no column set is still a record, and each dialect has its own form for an
    // INSERT without columns.
    QString sql = colunas.isEmpty()
        ? (mysql ? u"INSERT INTO %1 () VALUES ()"_s.arg(tabela) : u"INSERT INTO %1 DEFAULT VALUES"_s.arg(tabela))
        : u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(tabela, colunas.join(u", "_s), valores.join(u", "_s));
    // Keys the row does not hold yet come back from the server.
    std::vector<int> chavesVazias;
    QStringList retorno;
    for (const QString &chave : KeyFields()) {
        const TField &campo = FieldByName(chave);
        if (atual[std::size_t(campo.Index())].isNull()) {
            chavesVazias.push_back(campo.Index());
            const Catalogo::Coluna *coluna = catalogo.Busca(campo.FieldName());
            retorno << Identificador(conexao, coluna ? coluna->nome : campo.FieldName(), QSqlDriver::FieldName);
        }
    }
    Query comando(&conexao);
    // This INSERT returns a row, so it runs through Open(). The RETURNING list was built along
    // with chavesVazias, so result column k is the key at chavesVazias[k].
    if (!mysql && !retorno.isEmpty()) {
        PreparaComando(comando, sql + u" RETURNING "_s + retorno.join(u", "_s), vinculos);
        comando.Open();
        for (std::size_t k = 0; k < chavesVazias.size(); ++k)
            geradas.push_back({&atual, chavesVazias[k],
                               DoServidor(FieldAt(chavesVazias[k]).DataType(), comando.FieldAt(int(k)).Value())});
        return;
    }
    PreparaComando(comando, sql, vinculos);
    comando.ExecSQL();
    // MySQL reports a single generated number per statement, so it can be assigned only when
    // exactly one key field is empty.
    if (mysql && chavesVazias.size() == 1 && !comando.LastInsertId().isNull())
        geradas.push_back(
            {&atual, chavesVazias[0], DoServidor(FieldAt(chavesVazias[0]).DataType(), comando.LastInsertId())});
}

// Builds the WHERE part and adds its values to the caller's list. The names start with k so that
// they do not meet the p names of the SET part: changing key field 0 from 5 to 7 gives SET "id" =
// :p0 WHERE "id" = :k0, with p0 = 7 and k0 = 5. Callers must therefore pass the stored values, not
// the edited ones.
QString DataSet::CondicaoDaChave(const Linha &valores, std::vector<Vinculo> &vinculos)
{
    Connection &conexao = *GetConnection();
    QStringList condicoes;
    for (const QString &chave : KeyFields()) {
        const TField &campo = FieldByName(chave);
        const Catalogo::Coluna *coluna = m_catalogo->Busca(campo.FieldName());
        const QString nome = u"k%1"_s.arg(campo.Index());
        condicoes << u"%1 = :%2"_s.arg(
            Identificador(conexao, coluna ? coluna->nome : campo.FieldName(), QSqlDriver::FieldName), nome);
        vinculos.push_back({nome, campo.DataType(), valores[std::size_t(campo.Index())]});
    }
    return condicoes.join(u" AND "_s);
}

void DataSet::EscreveAtualizacao(const InfoLinha &info, const Linha &atual, Connection &conexao)
{
    QStringList atribuicoes;
    std::vector<Vinculo> vinculos;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField &campo = FieldAt(i);
        const Catalogo::Coluna *coluna = m_catalogo->Busca(campo.FieldName());
        // A column is written only if its value differs from the stored one under the field's
        // type, so columns left alone here keep what another user may have saved in them
        // meanwhile.
        if (!coluna || coluna->gerada || campo.ReadOnly()
            || MesmoValor(campo.DataType(), info.original[std::size_t(i)], atual[std::size_t(i)]))
            continue;
        atribuicoes << u"%1 = :p%2"_s.arg(Identificador(conexao, coluna->nome, QSqlDriver::FieldName)).arg(i);
        vinculos.push_back({u"p%1"_s.arg(i), campo.DataType(), atual[std::size_t(i)]});
    }
    // A record edited back to its stored values needs no statement; ConfirmaCache() still clears
    // its pending state.
    if (atribuicoes.isEmpty())
        return;
    const QString condicao = CondicaoDaChave(info.original, vinculos);
    Query comando(&conexao);
    PreparaComando(comando,
                   u"UPDATE %1 SET %2 WHERE %3"_s.arg(Identificador(conexao, m_catalogo->nomeCompleto, QSqlDriver::TableName),
                                                     atribuicoes.join(u", "_s), condicao),
                   vinculos);
    // On PostgreSQL no affected row means the old key is no longer in the table, and the exception
    // makes ApplyUpdates() roll back the whole batch. On MySQL a count of zero proves nothing and
    // is accepted.
    comando.ExecSQL();
    // MySQL counts only rows whose values really changed.
    if (comando.RowsAffected() == 0 && !conexao.IsMySQL())
        throw Exception(RegistroSumiu());
}

void DataSet::EscreveExclusao(const InfoLinha &info, Connection &conexao)
{
    std::vector<Vinculo> vinculos;
    const QString condicao = CondicaoDaChave(info.original, vinculos);
    Query comando(&conexao);
    PreparaComando(comando,
                   u"DELETE FROM %1 WHERE %2"_s.arg(Identificador(conexao, m_catalogo->nomeCompleto, QSqlDriver::TableName),
                                                   condicao),
                   vinculos);
    comando.ExecSQL();
    // Unlike in an UPDATE, zero has one meaning in both dialects here, since a deleted row is
    // always counted: no record had that key.
    if (comando.RowsAffected() == 0)
        throw Exception(RegistroSumiu());
}

QString DataSet::RegistroSumiu() const
{
    return u"Não foi possível gravar: o registro não existe mais em \"%1\"; ele pode ter sido alterado ou excluído "
           "por outro usuário."_s.arg(m_catalogo->tabela);
}
