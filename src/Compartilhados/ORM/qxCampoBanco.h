#pragma once

#include "qxCampo.h"
#include "qxParam.h"

#include "db/Param.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class Query;

// The mapper's view of database fields: the platform's field types and values as IqxCampo
// reads them, and an edit buffer for one row that the data-access object writes back with
// its own INSERT or UPDATE.

TTipoCampo TipoCampoDe(FieldType tipo);
// The value of a column as the mapper reads it: Null for NULL, dates of their kind, exact
// decimals as money when they fit in four places.
TVariant ValorDoBanco(const QVariant &valor, FieldType tipo);

// One field of a row: a name, a database type and a value; while editing, whether it was
// assigned and the value the database holds.
class TqxCampoBanco final : public IqxCampo
{
public:
    TqxCampoBanco(const QString &nome, FieldType tipo, const TVariant &valor = TVariant::Null())
        : m_nome(nome), m_tipo(tipo), m_valor(valor), m_original(valor)
    {
    }

    QString Nome() const override { return m_nome; }
    TTipoCampo Tipo() const override { return TipoCampoDe(m_tipo); }
    TVariant Valor() const override { return m_valor; }
    FieldType TipoBanco() const { return m_tipo; }

    // For reading rows: the value of the current row, not an edit.
    void Carrega(const TVariant &valor) { m_valor = valor; }
    // Edits: the value, or SQL NULL.
    void SetValor(const TVariant &valor);
    void Clear() { SetValor(TVariant::Null()); }
    bool Atribuido() const { return m_atribuido; }
    const TVariant &Original() const { return m_original; }

private:
    QString m_nome;
    FieldType m_tipo;
    TVariant m_valor;
    TVariant m_original;
    bool m_atribuido = false;
};

// The edit buffer of one row of an open query: its current row (edit) or a new, empty row
// with the same columns (insert).
class TqxLinhaEdicao
{
public:
    TqxLinhaEdicao(const Query &query, bool nova);
    // A row of the given columns, with their values as stored.
    TqxLinhaEdicao(std::vector<TqxCampoBanco> campos, bool nova) : m_campos(std::move(campos)), m_nova(nova) {}

    bool Nova() const { return m_nova; }
    // Found without case; null when the row has no such column.
    [[nodiscard]] TqxCampoBanco *FindField(const QString &nome);
    [[nodiscard]] const TqxCampoBanco *FindField(const QString &nome) const;
    const std::vector<TqxCampoBanco> &Campos() const { return m_campos; }

    // The statement that stores the buffer in tabela, its values appended to params: an
    // INSERT of the assigned columns (the others take the server's defaults), or an UPDATE of
    // the columns whose value changed, where the key columns hold their stored values. Empty
    // when an edited row has nothing to change. Throws Exception when an edit has no key.
    QString Comando(const QString &tabela, const QStringList &chaves, TqxParams &params) const;

private:
    QString Insert(const QString &tabela, TqxParams &params) const;
    QString Update(const QString &tabela, const QStringList &chaves, TqxParams &params) const;

    std::vector<TqxCampoBanco> m_campos;
    bool m_nova;
};
