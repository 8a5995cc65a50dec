#pragma once

#include <QList>
#include <QString>

enum TCOType { tcoCrescente, tcoDecrescente };

// One ordering column of a query. A plain value.
class TCampoOrder
{
public:
    // The name is stored lower-cased; the column is qualified by its table alias; not raw.
    TCampoOrder(const QString &aNome, TCOType aTipo);

    const QString &Nome() const { return m_nome; }
    void SetNome(const QString &nome) { m_nome = nome; }
    TCOType Tipo() const { return m_tipo; }
    void SetTipo(TCOType tipo) { m_tipo = tipo; }
    bool AdicionaAlias() const { return m_adicionaAlias; }
    void SetAdicionaAlias(bool adicionaAlias) { m_adicionaAlias = adicionaAlias; }
    // Raw: Nome is written into the ORDER BY unchanged instead of being resolved to a column;
    // it must still be a column name, qualified or not (anything else is refused).
    bool Raw() const { return m_raw; }
    void SetRaw(bool raw) { m_raw = raw; }

private:
    QString m_nome;
    TCOType m_tipo;
    bool m_adicionaAlias = true;
    bool m_raw = false;
};

using TCamposOrder = QList<TCampoOrder>;

TCampoOrder NovoCampoOrder(const QString &aNome, TCOType aTipo, bool aAdicionaAlias);
