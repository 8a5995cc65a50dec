#pragma once

// What the masking of CIOT texts shares between its two readers: the JSON reader's side, and the
// routine that takes a text to either.

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <optional>

namespace SegredosCiot {

// UTF-8 as text, a leading byte-order mark kept, and a character cut at the end left out.
inline QString DeUtf8(QByteArrayView bytes)
{
    QStringDecoder decodificador(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decodificador(bytes);
}

// The value of a digit of a character reference or escape, in base 10 or 16; -1 when it is none.
inline int ValorDigito(char16_t c, int base)
{
    const int valor = c >= u'0' && c <= u'9' ? c - u'0'
        : c >= u'a' && c <= u'f'             ? c - u'a' + 10
        : c >= u'A' && c <= u'F'             ? c - u'A' + 10
                                             : -1;
    return valor < base ? valor : -1;
}

// Whether a text as written holds a word of a key whose value the JSON side hides (any letter
// case); escapes that spell one are not decoded here.
bool PodeEscreverChaveSegredoJson(QByteArrayView texto);

// What a reader made of a text: whether it read it whole, how much of it it read (the text's
// own units), and that much with its secrets hidden; whether it found a secret there.
template<typename Texto>
struct TLeituraSegredos
{
    bool inteiro = false;
    qsizetype lido = 0;
    Texto saida;
};

// Where a JSON text opens ("{" or "["), past the byte-order marks and JSON white space before it;
// -1 when the text does not open as JSON.
qsizetype AberturaJson(const QString &texto);

// A text carried inside a text `nivel` deep (in a JSON string, an element's text, a CDATA section
// or an attribute value), masked as a text of its own when it reads as one.
QString OcultaTextoDentro(const QString &texto, int nivel);

// What the JSON reader made of a text that opens as JSON, its secrets hidden; nothing when the
// text does not open as JSON.
std::optional<TLeituraSegredos<QString>> LerJson(const QString &texto, int nivel);

// The text masked as OcultarSegredosCIOT does, `nivel` strings deep.
QString OcultaTexto(const QString &texto, int nivel);

} // namespace SegredosCiot
