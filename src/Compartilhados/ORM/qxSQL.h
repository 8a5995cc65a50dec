#pragma once

#include "qxRTTI.h"

#include <QString>
#include <QStringList>

#include <memory>

// The SQL builder of one entity class and one dialect: the whole text of every statement the
// data-access object runs. Operations take the statement as an in/out text and either replace
// it or append to it (as said), and return the builder. The forms with AParams write every
// entity value as a parameter appended to that list, in the order of the placeholders; the
// others write inline literals. Selects and counts come without the caller's WHERE and ORDER BY.
class TqxSQLClasse
{
public:
    // Rows per page of SelectPaginado.
    static constexpr int kTamanhoPagina = 300;

    TqxSQLClasse(const TqxClasse &classe, bool pg);
    virtual ~TqxSQLClasse() = default;

    bool IsPg() const { return m_pg; }
    const TqxRTTIClasse &Rtti() const { return m_rtti; }

    // Replaced: every mapped column with the joins.
    const TqxSQLClasse &Select(QString &aSQL) const;
    // Replaced: the named columns with the joins.
    const TqxSQLClasse &Select(const QStringList &aCampos, QString &aSQL) const;
    // Replaced: the entity's row by its key (every row for a class without key).
    const TqxSQLClasse &SelectItem(const TqxObjeto &aValue, QString &aSQL) const;
    const TqxSQLClasse &SelectItem(const TqxObjeto &aValue, QString &aSQL, TqxParams &AParams) const;
    // Replaced: a grouped select with its GROUP BY.
    const TqxSQLClasse &SelectAgrupado(const TCamposAgrupado &aCampos, QString &aSQL) const;
    // Appended: page Pagina (from 1) of every row, ordered by the key.
    const TqxSQLClasse &SelectPaginado(int Pagina, QString &aSQL) const;
    // Replaced: "qtd", the number of rows.
    const TqxSQLClasse &Count(QString &aSQL) const;
    // Replaced: "max", the newest updated_at.
    const TqxSQLClasse &MaxUpdate(QString &aSQL) const;
    // Appended: "updated_at", the newest updated_at.
    const TqxSQLClasse &UltimoUpdate(QString &aSQL) const;
    // Appended: one INSERT of every entity (MySQL adds its duplicate-key update).
    const TqxSQLClasse &InsertList(bool IgnoreAutoInc, const TqxListaObjetos &Lista, QString &aSQL) const;
    const TqxSQLClasse &InsertList(bool IgnoreAutoInc, const TqxListaObjetos &Lista, QString &aSQL,
                                   TqxParams &AParams) const;
    const TqxSQLClasse &InsertItem(bool IgnoreAutoInc, const TqxObjeto &Item, QString &aSQL) const;
    const TqxSQLClasse &InsertItem(bool IgnoreAutoInc, const TqxObjeto &Item, QString &aSQL,
                                   TqxParams &AParams) const;
    // Replaced: the insert columns (the auto-increment key included) of the entity's row.
    const TqxSQLClasse &MontaTable(const TqxObjeto &aValue, QString &aSQL) const;
    const TqxSQLClasse &MontaTable(const TqxObjeto &aValue, QString &aSQL, TqxParams &AParams) const;
    // Replaced: the key columns of the entity's row, if it exists.
    const TqxSQLClasse &MontaVerificaExiste(const TqxObjeto &aValue, QString &aSQL) const;
    const TqxSQLClasse &MontaVerificaExiste(const TqxObjeto &aValue, QString &aSQL, TqxParams &AParams) const;
    // Appended: every updatable column of the entity's row, by key.
    const TqxSQLClasse &Update(const TqxObjeto &aValue, QString &aSQL) const;
    const TqxSQLClasse &Update(const TqxObjeto &aValue, QString &aSQL, TqxParams &AParams) const;
    // Appended: the named updatable columns of the entity's row, by key.
    const TqxSQLClasse &Update(const TqxObjeto &aValue, const QStringList &aCampos, QString &aSQL) const;
    const TqxSQLClasse &Update(const TqxObjeto &aValue, const QStringList &aCampos, QString &aSQL,
                               TqxParams &AParams) const;
    // Appended: the assignments of aCampos where every condition of aChaves holds. Raises
    // Exception when aChaves is empty or names a column the entity does not map.
    const TqxSQLClasse &Update(const TCamposValor &aCampos, const TCamposValor &aChaves, QString &aSQL) const;
    const TqxSQLClasse &Update(const TCamposValor &aCampos, const TCamposValor &aChaves, QString &aSQL,
                               TqxParams &AParams) const;
    // Replaced: the rows whose column aField equals aValue; on MySQL only those of the company
    // Empresa_Id when it is above 0. Raises Exception when aField names no column of the dialect.
    const TqxSQLClasse &Delete(const QString &aField, int aValue, int Empresa_Id, QString &aSQL) const;
    // Replaced: the rows where every condition holds (refused as in Update by conditions).
    const TqxSQLClasse &Delete(const TCamposValor &aCampos, int Empresa_Id, QString &aSQL) const;
    const TqxSQLClasse &Delete(const TCamposValor &aCampos, int Empresa_Id, QString &aSQL,
                               TqxParams &AParams) const;
    // Appended: the ORDER BY list of the orderings.
    const TqxSQLClasse &Order(const TCamposOrder &aCampos, QString &aOrder) const;

private:
    QString Tabela(bool alias) const;
    // " join " or nothing.
    QString Juncao() const;
    QString DeTabela(const QString &campos) const;
    QString Insert(bool ignoreAutoInc, const QString &valores) const;
    QString RegraEmpresa(int empresaId) const;
    // The statements with a null params write inline literals.
    const TqxSQLClasse &InsereLista(bool ignoreAutoInc, const TqxListaObjetos &lista, QString &sql,
                                    TqxParams *params) const;
    const TqxSQLClasse &InsereItem(bool ignoreAutoInc, const TqxObjeto &item, QString &sql, TqxParams *params) const;
    const TqxSQLClasse &LinhaPorChave(const TqxObjeto &entidade, QString &sql, TqxParams *params) const;
    const TqxSQLClasse &ChavePorChave(const TqxObjeto &entidade, QString &sql, TqxParams *params) const;
    const TqxSQLClasse &AlteraPorChave(const TqxObjeto &entidade, const QStringList *nomes, QString &sql,
                                       TqxParams *params) const;
    const TqxSQLClasse &AlteraPorCondicoes(const TCamposValor &campos, const TCamposValor &chaves, QString &sql,
                                           TqxParams *params) const;
    const TqxSQLClasse &ExcluiPorCondicoes(const TCamposValor &campos, int empresaId, QString &sql,
                                           TqxParams *params) const;

    TqxRTTIClasse m_rtti;
    bool m_pg;
};

// The builder of the entity class T.
template<class T>
class TqxSQL : public TqxSQLClasse
{
public:
    explicit TqxSQL(bool Pg) : TqxSQLClasse(T::ClasseEstatica(), Pg) {}
    static std::unique_ptr<TqxSQL> New(bool Pg) { return std::make_unique<TqxSQL>(Pg); }
};
