#pragma once

#include <QString>
#include <QtGlobal>

// Limits on input from outside (answers of peers, files the user imports, compressed payloads),
// so that a broken or hostile input ends with a clear refusal instead of exhausting the machine.
namespace LimitesEntrada {

// An answer held in memory, an imported data file or an XML text.
inline constexpr qint64 TamanhoMaximo = 50LL * 1024 * 1024;
// A compressed payload may inflate to at most this many times its own size (and never past TamanhoMaximo).
inline constexpr qint64 FatorCompressaoMaximo = 200;
// A download streamed to disk (also bounded by the size its version record announces).
inline constexpr qint64 DownloadMaximo = 500LL * 1024 * 1024;

// How far a payload of `tamanhoCompactado` bytes may inflate.
constexpr qint64 LimiteDescompactado(qint64 tamanhoCompactado)
{
    const qint64 proporcional = tamanhoCompactado > TamanhoMaximo / FatorCompressaoMaximo
        ? TamanhoMaximo
        : tamanhoCompactado * FatorCompressaoMaximo;
    return proporcional < TamanhoMaximo ? proporcional : TamanhoMaximo;
}

// "50 MB", the size in the words of the refusals.
inline QString TextoTamanho(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
}

} // namespace LimitesEntrada
