#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

struct TMunicipio
{
    int codigo = 0;   // 7-digit IBGE code
    QString nome;     // official name
    QString uf;       // two-letter state

    friend bool operator==(const TMunicipio &, const TMunicipio &) = default;
};

// The IBGE municipality table: code by name and state, name and state by code.
class TTabelaMunicipios
{
public:
    // Reads CSV text in UTF-8: the header "codigo;nome;uf", then one municipality a line.
    // Throws Exception naming the line when a line is malformed.
    static TTabelaMunicipios DeCsv(const QByteArray &csv);

    // The program's own table, compiled in as a resource and read on first use. Throws
    // Exception when the resource is missing or malformed.
    static const TTabelaMunicipios &Padrao();

    [[nodiscard]] std::optional<TMunicipio> PorCodigo(int codigo) const;

    // The municipality of that name within the state. Letter case, accents and blanks at
    // both ends do not count; when no name is equal, the first whose name begins with the
    // text is taken, then the first whose name contains it.
    [[nodiscard]] std::optional<TMunicipio> PorNome(const QString &nome, const QString &uf) const;

    // Every municipality of the state whose name contains the text (compared as above), in
    // table order.
    QList<TMunicipio> Buscar(const QString &nome, const QString &uf) const;

    qsizetype Count() const { return m_municipios.size(); }

private:
    QList<TMunicipio> m_municipios;
    QList<QString> m_chaves;        // normalised names, parallel to m_municipios
    QHash<int, qsizetype> m_porCodigo;
};
