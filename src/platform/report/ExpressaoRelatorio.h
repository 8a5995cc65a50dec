#pragma once

#include <QString>
#include <QVariant>

#include <memory>

struct TNoExpressao;

// What an expression reads while it is evaluated.
class IContextoExpressao
{
public:
    virtual ~IContextoExpressao() = default;
    // A field of a named source on the current line; throws Exception when there is none.
    virtual QVariant Campo(const QString &fonte, const QString &campo) const = 0;
    // The text a list shows for that field.
    virtual QString TextoCampo(const QString &fonte, const QString &campo) const = 0;
    // "DATE", "TIME", "PAGE#", "TOTALPAGES#", "LINE#" (upper case); throws Exception otherwise.
    virtual QVariant Sistema(const QString &nome) const = 0;
    // "Nome.Checked"; false for an unknown box.
    virtual bool Caixa(const QString &nome) const = 0;
    // The sum of the expression over the lines of the band (empty: the report's data).
    virtual double Soma(const TNoExpressao &expressao, const QString &banda) const = 0;
};

// A compiled expression of the report language: numbers, 'texts', fields <Fonte."campo"> or
// Fonte."campo", <Line>, system names, + - * /, = <> < > <= >=, and/or/not, parentheses,
// SUM(expr[, Banda]) and Frac(x) (function names without case), Nome.Checked. Evaluation
// throws Exception on any failure (an unknown name, a wrong type, a division by zero).
// Parentheses, function calls, "-" and "not" nest at most kProfundidadeMaxima levels deep;
// operator chains may be of any length.
class TExpressaoRelatorio
{
public:
    static constexpr int kProfundidadeMaxima = 512;

    // Throws Exception when the text does not parse.
    explicit TExpressaoRelatorio(const QString &texto);
    ~TExpressaoRelatorio();
    TExpressaoRelatorio(TExpressaoRelatorio &&) noexcept;

    QVariant Avalia(const IContextoExpressao &contexto) const;
    // The text shown for the result: a lone field shows its display text; numbers go through
    // the format when one is given.
    QString Texto(const IContextoExpressao &contexto, const QString &formato = QString()) const;
    bool Verdadeira(const IContextoExpressao &contexto) const;

private:
    std::unique_ptr<TNoExpressao> m_raiz;
};

QVariant AvaliaNo(const TNoExpressao &no, const IContextoExpressao &contexto);

// Replaces every [expression] of the text by its result's text; an expression that fails,
// or does not parse, prints empty. Text outside brackets stays as it is.
QString ExpandeTextoRelatorio(const QString &texto, const IContextoExpressao &contexto,
                              const QString &formato = QString());
// For a text that is HTML: the same, with each result escaped so that it prints as it is.
QString ExpandeHtmlRelatorio(const QString &texto, const IContextoExpressao &contexto,
                             const QString &formato = QString());
// Whether the text outside brackets holds markup ("<" or "&"); field names like <DS."campo">
// inside brackets do not count.
bool TemHtmlRelatorio(const QString &texto);
// Whether the condition holds; false when it fails.
bool CondicaoRelatorio(const QString &condicao, const IContextoExpressao &contexto);
