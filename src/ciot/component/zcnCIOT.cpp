/*
 * Stores a plate without separators, keeping the letter case: "abc-1 234" becomes "abc1234".
 */
#include "zcnCIOT.h"

void TVeiculoCollectionItem::SetPlaca(const QString &placa)
{
    QString limpa;
    limpa.reserve(placa.size());
    for (const QChar c : placa)
        if (c != u' ' && c != u'-' && c != u'/' && c != u'\\' && c != u'*' && c != u'_')
            limpa += c;
    m_placa = limpa;
}
