#pragma once

#include <QList>
#include <QString>

// How a column of a grouped select is taken: plain (and grouped by), minimum, maximum or sum.
enum TCAType { TCATNenhum, TCATMin, TCATMax, TCATSum };

// One column of a grouped select. A plain value.
class TCampoAgrupado
{
public:
    // The name is stored lower-cased.
    TCampoAgrupado(const QString &aNome, TCAType aTipo) : m_nome(aNome.toLower()), m_tipo(aTipo) {}

    const QString &Nome() const { return m_nome; }
    void SetNome(const QString &nome) { m_nome = nome; }
    TCAType Tipo() const { return m_tipo; }
    void SetTipo(TCAType tipo) { m_tipo = tipo; }

private:
    QString m_nome;
    TCAType m_tipo;
};

using TCamposAgrupado = QList<TCampoAgrupado>;
