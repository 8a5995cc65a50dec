/*
 * Turns the bytes of a text file into a QString, trying strict UTF-8 first and Windows-1252 after.
 * The order matters: the Windows-1252 reading accepts any bytes, so it can't tell the two apart.
 */
#include "TextoArquivo.h"

#include <QStringDecoder>

namespace {
// Windows-1252 code points of bytes 0x80 to 0x9F; the five unassigned ones map to themselves.
constexpr char16_t kAlto1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

QString Cp1252ParaTexto(const QByteArray &bytes)
{
    QString s;
    s.reserve(bytes.size());
    for (const char c : bytes) {
        // Plain char may be signed, and a negative value would miss the range test below.
        const auto b = static_cast<unsigned char>(c);
        // Byte 0x80 takes entry 0, the euro sign U+20AC; 0xE9 is outside the table and is already
        // the code point of "é".
        s.append(b >= 0x80 && b <= 0x9F ? QChar(kAlto1252[b - 0x80]) : QChar(b));
    }
    return s;
}

bool EhUtf8Valido(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs when its result becomes a QString, so this variable is needed before
    // hasError is asked.
    const QString ignorado = decoder.decode(bytes);
    return !decoder.hasError();
}

QString DecodificaTextoArquivo(const QByteArray &bytes)
{
    QByteArray corpo = bytes;
    if (corpo.startsWith("\xEF\xBB\xBF"))
        corpo.remove(0, 3);
    if (EhUtf8Valido(corpo))
        return QString::fromUtf8(corpo);
    return Cp1252ParaTexto(bytes);
}
