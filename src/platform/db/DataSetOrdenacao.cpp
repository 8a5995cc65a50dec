/*
 * Turns a sort text into keys in the order written: "nome; data desc" gives nome ascending, then
 * data descending.
 */
#include "DataSetOrdenacao.h"

#include "Exception.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QList<TChaveOrdenacao> LeTextoOrdenacao(const QString &texto)
{
    QList<TChaveOrdenacao> chaves;
    if (texto.trimmed().isEmpty())
        return chaves;
    static const QRegularExpression separador(u"[,;]"_s);
    static const QRegularExpression brancos(u"\\s+"_s);
    // split keeps empty items, so "a,,b" or a trailing comma reaches the check below and throws
    // instead of being dropped.
    for (const QString &item : texto.split(separador)) {
        const QStringList partes = item.trimmed().split(brancos, Qt::SkipEmptyParts);
        if (partes.isEmpty() || partes.size() > 2)
            throw Exception(u"Ordenação inválida: \"%1\"."_s.arg(texto));
        TChaveOrdenacao chave{partes[0], false};
        // Without a direction word the key stays ascending, the same as with ASC.
        if (partes.size() == 2) {
            const QString direcao = partes[1].toUpper();
            if (direcao == u"DESC"_s)
                chave.decrescente = true;
            else if (direcao != u"ASC"_s)
                throw Exception(u"Ordenação inválida: \"%1\"."_s.arg(texto));
        }
        chaves.append(chave);
    }
    return chaves;
}
