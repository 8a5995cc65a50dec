#pragma once

// What matching a report's style sheets against its elements costs (internal to the rich-text
// judge).

#include <QHash>
#include <QString>
#include <QStringView>

// The layout's reader matches, for every element, the rules of every sheet against the element
// and each of its ancestors. A rule whose selector ends in a plain element name ("b", "td.total",
// "p:hover") is kept under that name and tried only on elements of that name; every other rule
// ("*", ".c", "#a", "[x]", one inside "@media" or any other block) is tried on every element.
// A selector that then looks for an ancestor ("i b", "p > i") costs about the depth of the
// element it is tried on.
class TRegrasEstiloRelatorio
{
public:
    // Each selector is read from the text before a "{" up to the "}", "{" or "," before it, so
    // pieces of strings, comments and at-rules count as selectors of their own, never fewer than
    // the reader's; one read inside a block is tried on every element.
    void Le(QStringView css);

    bool Vazio() const { return m_total == 0; }

    // What an element of that name `profundidade` levels deep adds to itself and to every element
    // under it: the rules kept under its name, tried on it from each of them.
    qint64 CustoDoNome(const QString &nome, int profundidade) const;
    // Matching the sheets against an element `profundidade` levels deep and its ancestors, given
    // the sum of `CustoDoNome` over the element and its ancestors.
    qint64 Custo(int profundidade, qint64 dosNomes) const;

private:
    struct TContagem
    {
        qint64 simples = 0;
        qint64 compostos = 0;
    };

    void Acrescenta(QStringView seletor, bool emBloco);

    qint64 m_total = 0;
    TContagem m_todos;
    QHash<QString, TContagem> m_porNome;
};
