#pragma once

#include "Exception.h"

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

// "50 MB", the size in the words of the refusals ("300 KB", "12 bytes" below a megabyte).
QString TextoTamanho(qint64 bytes);

// An input refused for passing one of the limits. Nothing of it was kept.
class EEntradaExcedida : public Exception
{
public:
    using Exception::Exception;
};

// "<oQue> passa de 50 MB, o tamanho máximo aceito." (oQue: "A resposta do servidor", ...).
QString TextoRecusaTamanho(const QString &oQue, qint64 limite = TamanhoMaximo);
// Throws that text.
[[noreturn]] void RecusaTamanho(const QString &oQue, qint64 limite = TamanhoMaximo);
// Throws the refusal of a payload of tamanhoCompactado bytes that inflates past
// LimiteDescompactado(tamanhoCompactado).
[[noreturn]] void RecusaDescompactado(const QString &oQue, qint64 tamanhoCompactado);

} // namespace LimitesEntrada
