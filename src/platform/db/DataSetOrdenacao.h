#pragma once

#include <QList>
#include <QString>

// One key of an in-memory sort.
struct TChaveOrdenacao
{
    QString campo;
    bool decrescente = false;

    friend bool operator==(const TChaveOrdenacao &, const TChaveOrdenacao &) = default;
};

// Reads a sort text of the form "f1, f2 DESC": field names separated by "," or ";", each
// optionally followed by ASC or DESC in any letter case. An empty text gives no key. Throws
// Exception for an empty item, a name with blanks or an unknown direction word.
QList<TChaveOrdenacao> LeTextoOrdenacao(const QString &texto);
