#pragma once

// A report's style sheets as the rich-text judge reads them, and what matching them against its
// elements costs (internal to the rich-text judge).

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// A style sheet read in a small grammar: rules of selectors made of an element name or "*" with
// ".class", "#id" and ":state" parts, joined by " ", ">", "+" or "~", each with declarations
// "property: value" whose values are names, numbers (with a unit or "%"), "#" colours and colour
// functions; the rules of "@media" blocks of plain media names. Anything else (a stray brace,
// ";" or ")", a string, an escape, another at-rule, a selector or declaration of another shape)
// is left out, the rule or declaration it stands in with it; comments are spaces. The layout is
// given the sheet written back from what was read, so it reads the rules priced, all of them.
struct TFolhaEstiloRelatorio
{
    struct TSeletor
    {
        // As written back: "td.total", "p > i".
        QString texto;
        // The element name of its last part, lower-case; empty for "*", ".c" and the like.
        QString nome;
        // One part only: it looks at no ancestor or sibling.
        bool simples = true;
        bool porId = false;
        // Joined by "+" (the sibling just before) or "~" (any sibling before).
        bool adjacente = false;
        bool irmaos = false;
    };
    struct TRegra
    {
        std::vector<TSeletor> seletores;
        // "color:red", as written back.
        QStringList declaracoes;
    };
    struct TBloco
    {
        // The media of an "@media" block ("screen,print"); empty for rules outside one.
        QString meios;
        std::vector<TRegra> regras;
    };
    std::vector<TBloco> blocos;

    static TFolhaEstiloRelatorio Le(QStringView css);
    // The sheet as the layout is given it; read again, it is the same sheet.
    QString Escrita() const;
};

// The layout's reader matches, for every element, the rules of every sheet against the element
// and each of its ancestors. A rule whose selector is a plain element name ("b", "td.total",
// "p:hover") is kept under that name and tried only on elements of that name; every other rule
// ("*", ".c", "#a", one inside "@media") is tried on every element. A selector that looks for an
// ancestor or sibling ("i b", "p > i") costs about the depth of the element it is tried on; one with
// a sibling combinator also what stepping back over the siblings costs.
class TRegrasEstiloRelatorio
{
public:
    void Acrescenta(const TFolhaEstiloRelatorio &folha);

    bool Vazio() const { return m_total == 0; }

    // What an element of that name `profundidade` levels deep adds to itself and to every element
    // under it: the rules kept under its name, tried on it from each of them.
    qint64 CustoDoNome(const QString &nome, int profundidade) const;
    // Matching the sheets against an element `profundidade` levels deep and its ancestors, given
    // the sum of `CustoDoNome` over the element and its ancestors.
    qint64 Custo(int profundidade, qint64 dosNomes) const;
    // What the sibling combinators cost on an element, given the siblings before it and before
    // each of its ancestors (`passos`) and the sum of their squares: Qt finds each earlier
    // sibling by searching its parent's children, so a "+" pays about the element's place among
    // them and a "~", stepping back over all of them, about its square.
    qint64 CustoDosIrmaos(qint64 passos, qint64 quadrados) const;

private:
    struct TContagem
    {
        qint64 simples = 0;
        qint64 compostos = 0;
    };

    void Acrescenta(const TFolhaEstiloRelatorio::TSeletor &seletor, bool emBloco);

    qint64 m_total = 0;
    qint64 m_adjacentes = 0;
    qint64 m_irmaos = 0;
    TContagem m_todos;
    QHash<QString, TContagem> m_porNome;
};
