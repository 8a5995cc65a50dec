#pragma once

#include "DTO.CampoAgrupado.h"
#include "DTO.CampoOrder.h"
#include "DTO.CampoValor.h"
#include "qxParam.h"
#include "qxReflexao.h"

#include <QString>
#include <QStringList>

#include <memory>

// How AddWhere joins its conditions.
enum TTipoAddWhere { tAddAnd, tAddOr };

// The process-wide cache of the clause texts that depend only on an entity class and a
// dialect. Keys are "<qualified class name>|True|<entry>" (False for MySQL). Safe to use
// from any thread; entries are kept until the program ends.
class TCacheMetaRTTI
{
public:
    TCacheMetaRTTI() = delete;
    // Empties AValor; true, with the stored text in AValor, when the key is present.
    static bool Obter(const QString &AChave, QString &AValor);
    // Adds the key or replaces its text.
    static void Guardar(const QString &AChave, const QString &AValor);
};

// The entity mapper of one described entity class and one dialect (pg true for PostgreSQL,
// false for MySQL): the clause texts statements are made of, and the texts made from an
// entity's values, inline or as parameters appended to a TqxParams list.
//
// Text operations take their output as an in/out argument, append to it (or replace it where
// said) and return the mapper, so calls chain. Lists end in one blank: "a, b " (an empty list
// gives " "). Entities passed in must be of the mapped class or derived from it (Exception
// otherwise). Holds no state besides the class and the dialect.
class TqxRTTIClasse
{
public:
    TqxRTTIClasse(const TqxClasse &classe, bool pg);
    virtual ~TqxRTTIClasse() = default;

    bool IsPg() const { return m_pg; }
    const TqxClasse &Classe() const { return m_classe; }

    // The class name (TMdfe).
    QString NomeDoTipo() const;
    // Whether a property maps "empresa_id", on any dialect.
    bool TemEmpresaID() const;
    // The unqualified column of the property aCampo names; aCampo lower-cased when none does.
    QString GetNomeCampo(const QString &aCampo) const;

    // ---- clause texts ----

    // Select list of every column not ignored on the dialect ("alias.col as nome, ...").
    const TqxRTTIClasse &FieldsSelect(QString &aFields) const;
    // Select list of a grouped select: min(...)/max(...)/sum(...) or the plain column, each
    // "as" its result name. Names that match no column are skipped.
    const TqxRTTIClasse &FieldsSelect(const TCamposAgrupado &aCampos, QString &aFields) const;
    // Select list of the named columns; names that match no column are skipped.
    const TqxRTTIClasse &FieldsSelect(const QStringList &aCampos, QString &aFields) const;
    // Replaces aTableName with the table (and " alias" when SetAlias); unchanged without Tabela.
    const TqxRTTIClasse &TableName(QString &aTableName, bool SetAlias) const;
    // Replaces aJoinTables with the dialect's join text, lower-cased ("" when none).
    const TqxRTTIClasse &JoinTables(QString &aJoinTables) const;
    // "(" conditions joined by " and " or " or " ")", columns qualified. A condition on a name
    // that matches no column, or one ignored on the dialect, is left out: "()" when none is left.
    const TqxRTTIClasse &AddWhere(const TCamposValor &aCampos, TTipoAddWhere aTipo, QString &aWhare) const;
    const TqxRTTIClasse &AddWhere(const TCamposValor &aCampos, TTipoAddWhere aTipo, QString &aWhare,
                                  TqxParams &AParams) const;
    // The conditions of an UPDATE or DELETE, joined by " and ", columns unqualified. Raises
    // Exception when there is no condition or one names no column of the dialect, since
    // leaving it out would reach more rows than asked.
    const TqxRTTIClasse &WhereUpdate(const TCamposValor &aCampos, QString &aWhareUpdate) const;
    const TqxRTTIClasse &WhereUpdate(const TCamposValor &aCampos, QString &aWhareUpdate,
                                     TqxParams &AParams) const;
    // "col asc, col2 desc "; orderings on unknown or ignored names are skipped; stays empty when
    // none is left.
    const TqxRTTIClasse &FieldsOrder(const TCamposOrder &aCampos, QString &aOrder) const;
    // The plain (TCATNenhum) columns of a grouped select, qualified.
    const TqxRTTIClasse &GroupFields(const TCamposAgrupado &aCampos, QString &aGroup) const;
    // Unqualified insert columns; the dialect's auto-increment key left out when IgnoreAutoInc.
    const TqxRTTIClasse &FieldsInsert(bool IgnoreAutoInc, QString &aFields) const;
    int QtdCamposInsert(bool IgnoreAutoInc) const;
    // The key columns, qualified.
    const TqxRTTIClasse &FieldsChave(QString &aFields) const;
    // MySQL's duplicate-key assignments ("col = VALUES(col)", an omitted auto-increment key as
    // "id = LAST_INSERT_ID(id)"); PostgreSQL empties aUpsert.
    const TqxRTTIClasse &FieldsUpsert(bool IgnoreAutoInc, QString &aUpsert) const;
    // Replaces aOrder with the key columns, qualified.
    const TqxRTTIClasse &OrderByPKs(QString &aOrder) const;

    // ---- texts from an entity's values ----

    // "col = value, ..." of every updatable column (not a key, not ignored, not joined).
    const TqxRTTIClasse &FieldsUpdate(const TqxObjeto &aValue, QString &aFieldsUpdate) const;
    const TqxRTTIClasse &FieldsUpdate(const TqxObjeto &aValue, QString &aFieldsUpdate, TqxParams &AParams) const;
    // The same for the named updatable columns, in the order given; other names are skipped.
    const TqxRTTIClasse &FieldsUpdate(const TqxObjeto &aValue, const QStringList &aCampos,
                                      QString &aFieldsUpdate) const;
    const TqxRTTIClasse &FieldsUpdate(const TqxObjeto &aValue, const QStringList &aCampos,
                                      QString &aFieldsUpdate, TqxParams &AParams) const;
    // Assignments given by conditions (column = value); conditions on unknown or ignored names
    // are skipped.
    const TqxRTTIClasse &FieldsUpdate(const TCamposValor &aCampos, QString &aFieldsUpdate) const;
    const TqxRTTIClasse &FieldsUpdate(const TCamposValor &aCampos, QString &aFieldsUpdate,
                                      TqxParams &AParams) const;
    // "(v1, v2), (v1, v2) " for every entity of the list, in the columns of FieldsInsert.
    const TqxRTTIClasse &ValuesInsert(bool IgnoreAutoInc, const TqxListaObjetos &Lista, QString &aValues) const;
    const TqxRTTIClasse &ValuesInsert(bool IgnoreAutoInc, const TqxListaObjetos &Lista, QString &aValues,
                                      TqxParams &AParams) const;
    // "(v1, v2)" of one entity.
    const TqxRTTIClasse &ValuesInsert(bool IgnoreAutoInc, const TqxObjeto &Item, QString &aValues) const;
    const TqxRTTIClasse &ValuesInsert(bool IgnoreAutoInc, const TqxObjeto &Item, QString &aValues,
                                      TqxParams &AParams) const;
    // "key = value and key2 = value " of the entity; " " without a key.
    const TqxRTTIClasse &WhereChave(const TqxObjeto &aEntity, bool AliasTable, QString &aWhereChave) const;
    const TqxRTTIClasse &WhereChave(const TqxObjeto &aEntity, bool AliasTable, QString &aWhereChave,
                                    TqxParams &AParams) const;
    // The display text of the named property ("Sim", "12,50", "31/12/2024"); "" for no property.
    QString GetValueFromName(const TqxObjeto &aEntity, const QString &aNome) const;

private:
    // The builder uses the forms below, where a null params means inline literals.
    friend class TqxSQLClasse;

    // Ends a list: its last separator of n characters becomes one blank.
    static void FechaLista(QString &texto, int n);
    QString ChaveCache(const QString &entrada) const;
    // The property a condition, ordering or caller names, when it maps a column of the dialect.
    const TqxPropriedade *PropriedadeAtiva(const QString &nome) const;
    void ConfereEntidade(const TqxObjeto &entidade) const;
    void AdicionaCondicoes(const TCamposValor &aCampos, TTipoAddWhere aTipo, QString &texto,
                           TqxParams *params) const;
    QString ColunasChave() const;
    const TqxRTTIClasse &Condicoes(const TCamposValor &aCampos, QString &texto, TqxParams *params) const;
    // The literal of the property's value, or the placeholder of a new parameter when params is set.
    QString Valor(const TqxPropriedade &p, const TqxObjeto &entidade, TqxParams *params) const;
    const TqxRTTIClasse &Atribuicoes(const TqxObjeto &entidade, const QStringList *nomes, QString &texto,
                                     TqxParams *params) const;
    const TqxRTTIClasse &AtribuicoesDeCondicoes(const TCamposValor &aCampos, QString &texto,
                                                TqxParams *params) const;
    const TqxRTTIClasse &Linha(bool ignoreAutoInc, const TqxObjeto &item, QString &texto, TqxParams *params) const;
    const TqxRTTIClasse &Linhas(bool ignoreAutoInc, const TqxListaObjetos &lista, QString &texto,
                                TqxParams *params) const;
    const TqxRTTIClasse &Chave(const TqxObjeto &entidade, bool alias, QString &texto, TqxParams *params) const;
    QString LinhaInsert(const std::vector<const TqxPropriedade *> &colunas, const TqxObjeto &item,
                        TqxParams *params) const;
    std::vector<const TqxPropriedade *> ColunasInsert(bool ignoreAutoInc) const;

    const TqxClasse &m_classe;
    bool m_pg;
};

// The mapper of the entity class T (a described class: T::ClasseEstatica()).
template<class T>
class TqxRTTI : public TqxRTTIClasse
{
public:
    explicit TqxRTTI(bool Pg) : TqxRTTIClasse(T::ClasseEstatica(), Pg) {}
    static std::unique_ptr<TqxRTTI> New(bool Pg) { return std::make_unique<TqxRTTI>(Pg); }
};
