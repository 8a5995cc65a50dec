/*
 * Words the refusals of oversized input and throws them as EEntradaExcedida, so the callers of the
 * two Recusa functions never get control back from them.
 */
#include "LimitesEntrada.h"

using namespace Qt::StringLiterals;

namespace LimitesEntrada {

QString TextoTamanho(qint64 bytes)
{
    // Whole division rounds down: 1572864 bytes read "1 MB".
    if (bytes >= 1024 * 1024)
        return u"%1 MB"_s.arg(bytes / (1024 * 1024));
    if (bytes >= 1024)
        return u"%1 KB"_s.arg(bytes / 1024);
    return u"%1 bytes"_s.arg(bytes);
}

QString TextoRecusaTamanho(const QString &oQue, qint64 limite)
{
    return u"%1 passa de %2, o tamanho máximo aceito."_s.arg(oQue, TextoTamanho(limite));
}

void RecusaTamanho(const QString &oQue, qint64 limite)
{
    throw EEntradaExcedida(TextoRecusaTamanho(oQue, limite));
}

void RecusaDescompactado(const QString &oQue, qint64 tamanhoCompactado)
{
    // A payload of 1000 bytes may inflate to 200000, which the message shows as "195 KB".
    throw EEntradaExcedida(
        u"%1 passaria de %2 ao descompactar (o máximo aceito é %3 vezes o tamanho compactado, até %4)."_s
            .arg(oQue, TextoTamanho(LimiteDescompactado(tamanhoCompactado)))
            .arg(FatorCompressaoMaximo)
            .arg(TextoTamanho(TamanhoMaximo)));
}

} // namespace LimitesEntrada
