#include "qxSQL.h"

#include "qxRTTIHelper.h"

using namespace Qt::StringLiterals;

namespace {
// Parameters added by a statement that then fails are taken back out.
class DesfazParametros
{
public:
    explicit DesfazParametros(TqxParams *params) : m_params(params), m_tamanho(params ? params->size() : 0) {}
    ~DesfazParametros()
    {
        if (m_params && !m_concluido)
            m_params->resize(m_tamanho);
    }
    void Concluido() { m_concluido = true; }

private:
    TqxParams *m_params;
    qsizetype m_tamanho;
    bool m_concluido = false;
};
} // namespace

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
    return juncao.trimmed().isEmpty() ? QString() : u' ' + juncao + u' ';
}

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
    m_rtti.WhereChave(aValue, true, chave);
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
    if (!chave.trimmed().isEmpty())
        aSQL += u" WHERE "_s + chave;
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::SelectAgrupado(const TCamposAgrupado &aCampos, QString &aSQL) const
{
    QString campos, grupo;
    m_rtti.FieldsSelect(aCampos, campos).GroupFields(aCampos, grupo);
    aSQL = DeTabela(campos);
    if (!grupo.trimmed().isEmpty())
        aSQL += u" GROUP BY "_s + grupo;
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::SelectPaginado(int Pagina, QString &aSQL) const
{
    QString campos, ordem;
    m_rtti.FieldsSelect(campos).OrderByPKs(ordem);
    aSQL += u' ' + DeTabela(campos) + u" ORDER BY "_s + ordem;
    const QString tamanho = QString::number(kTamanhoPagina);
    if (m_pg)
        aSQL += u"   LIMIT "_s + tamanho + u" OFFSET( "_s + QString::number(Pagina) + u" - 1) * "_s + tamanho + u"   "_s;
    else
        aSQL += u"   LIMIT "_s + tamanho + u" OFFSET "_s + QString::number(qint64(Pagina) * kTamanhoPagina - kTamanhoPagina)
            + u"   "_s;
    return *this;
}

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

const TqxSQLClasse &TqxSQLClasse::UltimoUpdate(QString &aSQL) const
{
    aSQL += u" SELECT max(updated_at) as updated_at FROM "_s + Tabela(true);
    return *this;
}

QString TqxSQLClasse::Insert(bool ignoreAutoInc, const QString &valores) const
{
    QString colunas, upsert;
    m_rtti.FieldsInsert(ignoreAutoInc, colunas).FieldsUpsert(ignoreAutoInc, upsert);
    QString texto = u"INSERT INTO "_s + Tabela(false) + u" ("_s + colunas + u") "_s + u" VALUES "_s + valores;
    if (!upsert.isEmpty())
        texto += u"  ON DUPLICATE KEY UPDATE  "_s + upsert;
    return texto;
}

const TqxSQLClasse &TqxSQLClasse::InsertList(bool IgnoreAutoInc, const TqxListaObjetos &Lista, QString &aSQL) const
{
    QString valores;
    m_rtti.ValuesInsert(IgnoreAutoInc, Lista, valores);
    aSQL += Insert(IgnoreAutoInc, valores);
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::InsertList(bool IgnoreAutoInc, const TqxListaObjetos &Lista, QString &aSQL,
                                             TqxParams &AParams) const
{
    QString valores;
    m_rtti.ValuesInsert(IgnoreAutoInc, Lista, valores, AParams);
    aSQL += Insert(IgnoreAutoInc, valores);
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::InsertItem(bool IgnoreAutoInc, const TqxObjeto &Item, QString &aSQL) const
{
    QString valores;
    m_rtti.ValuesInsert(IgnoreAutoInc, Item, valores);
    aSQL += Insert(IgnoreAutoInc, valores);
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::InsertItem(bool IgnoreAutoInc, const TqxObjeto &Item, QString &aSQL,
                                             TqxParams &AParams) const
{
    QString valores;
    m_rtti.ValuesInsert(IgnoreAutoInc, Item, valores, AParams);
    aSQL += Insert(IgnoreAutoInc, valores);
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::MontaTable(const TqxObjeto &aValue, QString &aSQL) const
{
    QString colunas, chave;
    m_rtti.FieldsInsert(false, colunas).WhereChave(aValue, false, chave);
    aSQL = u"SELECT "_s + colunas + u" from "_s + Tabela(false) + u" WHERE "_s + chave;
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::MontaTable(const TqxObjeto &aValue, QString &aSQL, TqxParams &AParams) const
{
    QString colunas, chave;
    m_rtti.FieldsInsert(false, colunas).WhereChave(aValue, false, chave, AParams);
    aSQL = u"SELECT "_s + colunas + u" from "_s + Tabela(false) + u" WHERE "_s + chave;
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::MontaVerificaExiste(const TqxObjeto &aValue, QString &aSQL) const
{
    QString colunas, chave;
    m_rtti.FieldsChave(colunas).WhereChave(aValue, true, chave);
    aSQL = u"SELECT "_s + colunas + u" from "_s + Tabela(true) + u" WHERE "_s + chave;
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::MontaVerificaExiste(const TqxObjeto &aValue, QString &aSQL,
                                                      TqxParams &AParams) const
{
    QString colunas, chave;
    m_rtti.FieldsChave(colunas).WhereChave(aValue, true, chave, AParams);
    aSQL = u"SELECT "_s + colunas + u" from "_s + Tabela(true) + u" WHERE "_s + chave;
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::Update(const TqxObjeto &aValue, QString &aSQL) const
{
    QString atribuicoes, chave;
    m_rtti.FieldsUpdate(aValue, atribuicoes).WhereChave(aValue, false, chave);
    aSQL += u"UPDATE "_s + Tabela(false) + u" SET "_s + atribuicoes + u" WHERE "_s + chave;
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::Update(const TqxObjeto &aValue, QString &aSQL, TqxParams &AParams) const
{
    QString atribuicoes, chave;
    m_rtti.FieldsUpdate(aValue, atribuicoes, AParams).WhereChave(aValue, false, chave, AParams);
    aSQL += u"UPDATE "_s + Tabela(false) + u" SET "_s + atribuicoes + u" WHERE "_s + chave;
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::Update(const TqxObjeto &aValue, const QStringList &aCampos, QString &aSQL) const
{
    QString atribuicoes, chave;
    m_rtti.FieldsUpdate(aValue, aCampos, atribuicoes).WhereChave(aValue, false, chave);
    aSQL += u"UPDATE "_s + Tabela(false) + u" SET "_s + atribuicoes + u" WHERE "_s + chave;
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::Update(const TqxObjeto &aValue, const QStringList &aCampos, QString &aSQL,
                                         TqxParams &AParams) const
{
    QString atribuicoes, chave;
    m_rtti.FieldsUpdate(aValue, aCampos, atribuicoes, AParams).WhereChave(aValue, false, chave, AParams);
    aSQL += u"UPDATE "_s + Tabela(false) + u" SET "_s + atribuicoes + u" WHERE "_s + chave;
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::Update(const TCamposValor &aCampos, const TCamposValor &aChaves,
                                         QString &aSQL) const
{
    QString atribuicoes, condicoes;
    m_rtti.FieldsUpdate(aCampos, atribuicoes).WhereUpdate(aChaves, condicoes);
    aSQL += u"UPDATE "_s + Tabela(false) + u" SET "_s + atribuicoes + u" WHERE "_s + condicoes;
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::Update(const TCamposValor &aCampos, const TCamposValor &aChaves, QString &aSQL,
                                         TqxParams &AParams) const
{
    DesfazParametros desfaz(&AParams);
    QString atribuicoes, condicoes;
    m_rtti.FieldsUpdate(aCampos, atribuicoes, AParams).WhereUpdate(aChaves, condicoes, AParams);
    aSQL += u"UPDATE "_s + Tabela(false) + u" SET "_s + atribuicoes + u" WHERE "_s + condicoes;
    desfaz.Concluido();
    return *this;
}

QString TqxSQLClasse::RegraEmpresa(int empresaId) const
{
    if (m_pg || empresaId <= 0)
        return {};
    return u" and empresa_id = "_s + QString::number(empresaId);
}

const TqxSQLClasse &TqxSQLClasse::Delete(const QString &aField, int aValue, int Empresa_Id, QString &aSQL) const
{
    const TqxPropriedade *p = FindProperty(m_rtti.Classe(), aField);
    if (!p || IsIgnore(*p, m_pg))
        throw Exception(u"O campo \"%1\" não corresponde a nenhuma coluna de %2; a exclusão foi recusada."_s.arg(
            aField, m_rtti.NomeDoTipo()));
    aSQL = u"DELETE FROM "_s + Tabela(false) + u" WHERE "_s + m_rtti.GetNomeCampo(aField) + u" = "_s
        + QString::number(aValue) + RegraEmpresa(Empresa_Id);
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::Delete(const TCamposValor &aCampos, int Empresa_Id, QString &aSQL) const
{
    QString condicoes;
    m_rtti.WhereUpdate(aCampos, condicoes);
    aSQL = u"DELETE FROM "_s + Tabela(false) + u" WHERE "_s + condicoes + RegraEmpresa(Empresa_Id);
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::Delete(const TCamposValor &aCampos, int Empresa_Id, QString &aSQL,
                                         TqxParams &AParams) const
{
    QString condicoes;
    m_rtti.WhereUpdate(aCampos, condicoes, AParams);
    aSQL = u"DELETE FROM "_s + Tabela(false) + u" WHERE "_s + condicoes + RegraEmpresa(Empresa_Id);
    return *this;
}

const TqxSQLClasse &TqxSQLClasse::Order(const TCamposOrder &aCampos, QString &aOrder) const
{
    m_rtti.FieldsOrder(aCampos, aOrder);
    return *this;
}
