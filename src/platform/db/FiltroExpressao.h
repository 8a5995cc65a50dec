#pragma once

#include "Param.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// An in-memory filter over the rows of a dataset, written as a condition text:
//   nome like '%sao%' or (codigo >= 10 and uf in ('SP', 'MG')) and not ativo = false
// Operators: and, or, not, parentheses, = <> != < > <= >=, [not] like with % and _, [not] in
// (...), is [not] null. Literals: 'text' (a quote inside doubled), numbers, true, false, null.
// A literal is read as the type of the field it is compared with ('10' against an integer is
// 10, '05/03/2024' against a date is that date), so values compare by type, never as SQL.
// A NULL field matches only "is null", "<>" and "not in"/"not like". With semCaixa, texts
// compare without regard to letter case. Parentheses and "not" nest at most
// kProfundidadeMaxima levels deep; and/or chains may be of any length.
class TFiltroExpressao
{
public:
    static constexpr int kProfundidadeMaxima = 512;

    struct CampoFiltro
    {
        int indice;
        FieldType tipo;
    };
    // Gives the row index and type of a field name; nullopt when the dataset has none.
    using Resolvedor = std::function<std::optional<CampoFiltro>(const QString &nome)>;

    // Throws Exception naming the fault: a syntax error, an unknown field, or a literal that
    // cannot be read as its field's type.
    TFiltroExpressao(const QString &texto, const Resolvedor &campos, bool semCaixa);
    ~TFiltroExpressao();
    TFiltroExpressao(const TFiltroExpressao &) = delete;
    TFiltroExpressao &operator=(const TFiltroExpressao &) = delete;

    // Whether a row (values by field index) passes. An empty text passes every row.
    bool Aceita(std::span<const QVariant> linha) const;
    // Asks the processor to bring in the texts of the row that Aceita will read, for a scan
    // that calls it some rows ahead of Aceita.
    void Antecipa(std::span<const QVariant> linha) const;

    struct No;

private:
    std::unique_ptr<No> m_raiz;
    bool m_semCaixa;
    std::vector<int> m_camposLidos;
};
