/*
 * Builds the column lists, table names, joins and conditions of SQL statements from a class's
 * mapped properties, for PostgreSQL or MySQL as m_pg says. The clause builders write into the
 * caller's string and return the object, so calls chain. Texts that depend on the class, dialect
 * and flags alone can come from a process-wide cache; those built from the caller's field lists
 * are computed each time. Names without an active property are skipped in select, group and filter
 * lists, while Condicoes, behind WhereUpdate, refuses them.
 */
#include "qxRTTI.h"

#include "qxRTTIHelper.h"

#include "db/ClausulasSql.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace {
struct CacheMeta
{
    QMutex trava;
    QHash<QString, QString> textos;
};

CacheMeta &Cache()
{
    static CacheMeta cache;
    return cache;
}

QString Flag(bool valor)
{
    return valor ? u"True"_s : u"False"_s;
}

QString Agregado(TCAType tipo, const QString &coluna)
{
    // TCATNenhum leaves the column bare; fields of that kind are the ones GroupFields lists.
    switch (tipo) {
    case TCATMin: return u"min("_s + coluna + u')';
    case TCATMax: return u"max("_s + coluna + u')';
    case TCATSum: return u"sum("_s + coluna + u')';
    case TCATNenhum: break;
    }
    return coluna;
}

// Serves an entry from the cache, or computes and stores it.
template<class F>
QString DoCache(const QString &chave, F calcula)
{
    // The lock is held within Obter and Guardar but not while calcula runs, so two threads may
    // compute the same text and the second store repeats the first.
    QString texto;
    if (TCacheMetaRTTI::Obter(chave, texto))
        return texto;
    texto = calcula();
    TCacheMetaRTTI::Guardar(chave, texto);
    return texto;
}

// Operations that use the cache only for an empty output; otherwise they append.
template<class F>
void DoCacheSeVazio(QString &saida, const QString &chave, F calcula)
{
    // Text already in saida must not reach the cache, so in that case the new part is computed
    // afresh and appended: "a, " plus "b, c " gives "a, b, c ".
    if (saida.isEmpty())
        saida = DoCache(chave, calcula);
    else
        saida += calcula();
}
} // namespace

bool TCacheMetaRTTI::Obter(const QString &AChave, QString &AValor)
{
    AValor.clear();
    CacheMeta &cache = Cache();
    QMutexLocker trava(&cache.trava);
    const auto it = cache.textos.constFind(AChave);
    if (it == cache.textos.cend())
        return false;
    AValor = *it;
    return true;
}

void TCacheMetaRTTI::Guardar(const QString &AChave, const QString &AValor)
{
    CacheMeta &cache = Cache();
    QMutexLocker trava(&cache.trava);
    cache.textos.insert(AChave, AValor);
}

TqxRTTIClasse::TqxRTTIClasse(const TqxClasse &classe, bool pg) : m_classe(classe), m_pg(pg)
{
}

void TqxRTTIClasse::FechaLista(QString &texto, int n)
{
    // Drops the last separator and ends with a blank: "a, b, " with n = 2 becomes "a, b ". An
    // empty list becomes a single blank. qMax matters because left returns the whole string for a
    // negative length.
    texto = texto.left(qMax<qsizetype>(0, texto.size() - n)) + u' ';
}

QString TqxRTTIClasse::NomeDoTipo() const
{
    return m_classe.ClassName();
}

bool TqxRTTIClasse::TemEmpresaID() const
{
    return FindProperty(m_classe, u"empresa_id"_s) != nullptr;
}

QString TqxRTTIClasse::GetNomeCampo(const QString &aCampo) const
{
    const TqxPropriedade *p = FindProperty(m_classe, aCampo);
    return p ? GetFieldName(*p, m_pg, false) : aCampo.toLower();
}

QString TqxRTTIClasse::ChaveCache(const QString &entrada) const
{
    // The qualified name keeps classes of the same short name apart, and the flag keeps the
    // dialects apart. entrada must include each option that changes the text, as in TableNameTrue
    // and TableNameFalse.
    return m_classe.QualifiedName() + u'|' + Flag(m_pg) + u'|' + entrada;
}

const TqxPropriedade *TqxRTTIClasse::PropriedadeAtiva(const QString &nome) const
{
    const TqxPropriedade *p = FindProperty(m_classe, nome);
    return p && !IsIgnore(*p, m_pg) ? p : nullptr;
}

const TqxRTTIClasse &TqxRTTIClasse::FieldsSelect(QString &aFields) const
{
    const auto calcula = [this] {
        QString texto;
        for (const TqxPropriedade *p : m_classe.Propriedades()) {
            if (IsFieldSelect(*p, m_pg))
                texto += GetSelectItem(*p, m_pg) + u", "_s;
        }
        FechaLista(texto, 2);
        return texto;
    };
    DoCacheSeVazio(aFields, ChaveCache(u"FieldsSelect"_s), calcula);
    return *this;
}

const TqxRTTIClasse &TqxRTTIClasse::FieldsSelect(const TCamposAgrupado &aCampos, QString &aFields) const
{
    // Depends on the caller's list, so it bypasses the cache. An unknown name is skipped; a sum
    // over column c with result name r gives "sum(c) as r".
    for (const TCampoAgrupado &campo : aCampos) {
        if (const TqxPropriedade *p = PropriedadeAtiva(campo.Nome()))
            aFields += Agregado(campo.Tipo(), GetFieldName(*p, m_pg, true)) + u" as "_s + GetResultName(*p, m_pg)
                + u", "_s;
    }
    FechaLista(aFields, 2);
    return *this;
}

const TqxRTTIClasse &TqxRTTIClasse::FieldsSelect(const QStringList &aCampos, QString &aFields) const
{
    for (const QString &nome : aCampos) {
        if (const TqxPropriedade *p = PropriedadeAtiva(nome))
            aFields += GetSelectItem(*p, m_pg) + u", "_s;
    }
    FechaLista(aFields, 2);
    return *this;
}

const TqxRTTIClasse &TqxRTTIClasse::TableName(QString &aTableName, bool SetAlias) const
{
    // Takes a copy of the caller's text: a class without Tabela returns it as it came, and one
    // with Tabela replaces it rather than appending.
    const auto calcula = [this, SetAlias](QString texto) {
        if (const Tabela *tabela = m_classe.GetAttribute<Tabela>()) {
            texto = (m_pg ? tabela->NamePg() : tabela->NameMy()).toLower();
            if (SetAlias && !tabela->Alias().isEmpty())
                texto += u' ' + tabela->Alias().toLower();
        }
        return texto;
    };
    if (aTableName.isEmpty())
        aTableName = DoCache(ChaveCache(u"TableName"_s + Flag(SetAlias)), [&] { return calcula({}); });
    else
        aTableName = calcula(aTableName);
    return *this;
}

const TqxRTTIClasse &TqxRTTIClasse::JoinTables(QString &aJoinTables) const
{
    // Overwrites the argument whatever it held. A class without a join gives an empty text, which
    // is cached too.
    aJoinTables = DoCache(ChaveCache(u"JoinTables"_s), [this] {
        if (m_pg) {
            const RelacionamentoPg *r = m_classe.GetAttribute<RelacionamentoPg>();
            return r ? r->Join.toLower() : QString();
        }
        const RelacionamentoMy *r = m_classe.GetAttribute<RelacionamentoMy>();
        return r ? r->Join.toLower() : QString();
    });
    return *this;
}

const TqxRTTIClasse &TqxRTTIClasse::AddWhere(const TCamposValor &aCampos, TTipoAddWhere aTipo,
                                             QString &aWhare) const
{
    AdicionaCondicoes(aCampos, aTipo, aWhare, nullptr);
    return *this;
}

const TqxRTTIClasse &TqxRTTIClasse::AddWhere(const TCamposValor &aCampos, TTipoAddWhere aTipo, QString &aWhare,
                                             TqxParams &AParams) const
{
    AdicionaCondicoes(aCampos, aTipo, aWhare, &AParams);
    return *this;
}

void TqxRTTIClasse::AdicionaCondicoes(const TCamposValor &aCampos, TTipoAddWhere aTipo, QString &texto,
                                      TqxParams *params) const
{
    const QString juncao = aTipo == tAddAnd ? u" and "_s : u" or "_s;
    for (const TCampoValor &cv : aCampos) {
        const TqxPropriedade *p = PropriedadeAtiva(cv.Nome());
        if (!p)
            continue;
        texto += (params ? cv.GetWhere(m_pg, *p, true, *params) : cv.GetWhere(m_pg, *p, true)) + juncao;
    }
    // Cuts the last joiner by its own length, five for " and " and four for " or ": "c1 or c2 or "
    // becomes "(c1 or c2)".
    texto = u'(' + texto.left(qMax<qsizetype>(0, texto.size() - juncao.size())) + u')';
}

const TqxRTTIClasse &TqxRTTIClasse::WhereUpdate(const TCamposValor &aCampos, QString &aWhareUpdate) const
{
    return Condicoes(aCampos, aWhareUpdate, nullptr);
}

const TqxRTTIClasse &TqxRTTIClasse::WhereUpdate(const TCamposValor &aCampos, QString &aWhareUpdate,
                                                TqxParams &AParams) const
{
    return Condicoes(aCampos, aWhareUpdate, &AParams);
}

// Unlike AdicionaCondicoes it refuses an empty list or an unknown name, since a dropped condition
// would make an update or delete reach more rows.
const TqxRTTIClasse &TqxRTTIClasse::Condicoes(const TCamposValor &aCampos, QString &texto, TqxParams *params) const
{
    if (aCampos.isEmpty())
        throw Exception(u"Nenhuma condição foi informada para alterar ou excluir registros de %1; "
                        "a operação foi recusada para não atingir a tabela inteira."_s.arg(NomeDoTipo()));
    // Every name is checked before any parameter is added, so a refusal leaves the list as it was.
    std::vector<const TqxPropriedade *> propriedades;
    for (const TCampoValor &cv : aCampos) {
        const TqxPropriedade *p = PropriedadeAtiva(cv.Nome());
        if (!p)
            throw Exception(u"A condição sobre \"%1\" não corresponde a nenhuma coluna de %2; a alteração "
                            "ou exclusão foi recusada para não atingir outros registros."_s.arg(cv.Nome(), NomeDoTipo()));
        // No name is skipped, so position i here matches aCampos[i] in the second loop.
        propriedades.push_back(p);
    }
    for (qsizetype i = 0; i < aCampos.size(); ++i) {
        const TqxPropriedade &p = *propriedades[std::size_t(i)];
        texto += (params ? aCampos[i].GetWhere(m_pg, p, false, *params) : aCampos[i].GetWhere(m_pg, p, false))
            + u" and "_s;
    }
    FechaLista(texto, 5);
    return *this;
}

const TqxRTTIClasse &TqxRTTIClasse::FieldsOrder(const TCamposOrder &aCampos, QString &aOrder) const
{
    for (const TCampoOrder &campo : aCampos) {
        QString item;
        if (campo.Raw()) {
            // Raw text goes into the clause as written, so ConfereOrdem is called on it before it
            // is used.
            ClausulasSql::ConfereOrdem(campo.Nome());
            item = campo.Nome();
        } else if (const TqxPropriedade *p = PropriedadeAtiva(campo.Nome())) {
            item = GetFieldName(*p, m_pg, campo.AdicionaAlias());
        } else {
            continue;
        }
        aOrder += item + (campo.Tipo() == tcoCrescente ? u" asc"_s : u" desc"_s) + u", "_s;
    }
    // The test keeps an order with no usable field empty; FechaLista would turn it into a blank.
    if (!aOrder.isEmpty())
        FechaLista(aOrder, 2);
    return *this;
}

const TqxRTTIClasse &TqxRTTIClasse::GroupFields(const TCamposAgrupado &aCampos, QString &aGroup) const
{
    for (const TCampoAgrupado &campo : aCampos) {
        // Aggregated fields stay out of GROUP BY; the plain ones that FieldsSelect shows beside
        // them must be listed.
        if (campo.Tipo() != TCATNenhum)
            continue;
        if (const TqxPropriedade *p = PropriedadeAtiva(campo.Nome()))
            aGroup += GetFieldName(*p, m_pg, true) + u", "_s;
    }
    FechaLista(aGroup, 2);
    return *this;
}

// FieldsInsert and QtdCamposInsert both use this list, so the count matches the columns for the
// same ignoreAutoInc.
std::vector<const TqxPropriedade *> TqxRTTIClasse::ColunasInsert(bool ignoreAutoInc) const
{
    std::vector<const TqxPropriedade *> colunas;
    for (const TqxPropriedade *p : m_classe.Propriedades()) {
        if (IsFieldInsert(*p, ignoreAutoInc, m_pg))
            colunas.push_back(p);
    }
    return colunas;
}

const TqxRTTIClasse &TqxRTTIClasse::FieldsInsert(bool IgnoreAutoInc, QString &aFields) const
{
    const auto calcula = [this, IgnoreAutoInc] {
        QString texto;
        for (const TqxPropriedade *p : ColunasInsert(IgnoreAutoInc))
            texto += GetFieldName(*p, m_pg, false) + u", "_s;
        FechaLista(texto, 2);
        return texto;
    };
    DoCacheSeVazio(aFields, ChaveCache(u"FieldsInsert"_s + Flag(IgnoreAutoInc)), calcula);
    return *this;
}

int TqxRTTIClasse::QtdCamposInsert(bool IgnoreAutoInc) const
{
    // The cache holds text only, so the count is stored as digits and parsed back.
    const QString texto = DoCache(ChaveCache(u"QtdCamposInsert"_s + Flag(IgnoreAutoInc)), [this, IgnoreAutoInc] {
        return QString::number(ColunasInsert(IgnoreAutoInc).size());
    });
    bool ok = false;
    const int quantidade = texto.toInt(&ok);
    return ok ? quantidade : 0;
}

// Key columns come in property order, joined by commas; a class without a key gives a single
// blank.
QString TqxRTTIClasse::ColunasChave() const
{
    QString texto;
    for (const TqxPropriedade *p : m_classe.Propriedades()) {
        if (IsPK(*p, m_pg))
            texto += GetFieldName(*p, m_pg, true) + u", "_s;
    }
    FechaLista(texto, 2);
    return texto;
}

const TqxRTTIClasse &TqxRTTIClasse::FieldsChave(QString &aFields) const
{
    DoCacheSeVazio(aFields, ChaveCache(u"FieldsChave"_s), [this] { return ColunasChave(); });
    return *this;
}

const TqxRTTIClasse &TqxRTTIClasse::FieldsUpsert(bool IgnoreAutoInc, QString &aUpsert) const
{
    if (m_pg) {
        // The clause is MySQL's own, so PostgreSQL gets an empty text whatever the caller passed.
        aUpsert.clear();
        return *this;
    }
    // For a generated key id left out of the insert and a column nome, the text is "id =
    // LAST_INSERT_ID(id), nome = VALUES(nome) ". Passing the column to LAST_INSERT_ID makes MySQL
    // report the existing row's key when the insert turns into an update.
    const auto calcula = [this, IgnoreAutoInc] {
        QString texto;
        for (const TqxPropriedade *p : m_classe.Propriedades()) {
            const QString n = GetNomeCampoMy(*p);
            if (IsFieldInsert(*p, IgnoreAutoInc, false))
                texto += n + u" = VALUES("_s + n + u"), "_s;
            else if (IsAutoIncMy(*p))
                texto += n + u" = LAST_INSERT_ID("_s + n + u"), "_s;
        }
        FechaLista(texto, 2);
        return texto;
    };
    DoCacheSeVazio(aUpsert, ChaveCache(u"FieldsUpsert"_s + Flag(IgnoreAutoInc)), calcula);
    return *this;
}

const TqxRTTIClasse &TqxRTTIClasse::OrderByPKs(QString &aOrder) const
{
    // Shares ColunasChave with FieldsChave but replaces the argument, where FieldsChave appends to
    // a non-empty one.
    aOrder = DoCache(ChaveCache(u"OrderByPKs"_s), [this] { return ColunasChave(); });
    return *this;
}
