/*
 * Keeps binary content as bytes beside their Base64 text, optionally as a zlib stream, and turns
 * it into images. Loads from a field or file pass through Armazenado and then SetBytes, which
 * refreshes both forms together. The picture readers go the other way through Conteudo, so they
 * need the same compressao flag that was used on loading, because the object does not record it.
 */
#include "qxBlob.h"

#include "ZLibFramework.h"
#include "qxCampo.h"
#include "util/GravacaoArquivo.h"

#include <QFile>
#include <QImage>

using namespace Qt::StringLiterals;

namespace {
// Little-endian read: bytes 2A 00 give 42. The casts to quint8 stop a byte of 0x80 or more from
// being sign-extended, and the caller must ensure that pos + 1 is within the array.
quint16 Palavra16(const QByteArray &b, int pos)
{
    return static_cast<quint8>(b[pos]) | (static_cast<quint8>(b[pos + 1]) << 8);
}

quint32 Palavra32(const QByteArray &b, int pos)
{
    return Palavra16(b, pos) | (static_cast<quint32>(Palavra16(b, pos + 2)) << 16);
}

const char *NomeFormatoQt(TFormatoImagem formato)
{
    switch (formato) {
    case TFormatoImagem::Tiff: return "TIFF";
    case TFormatoImagem::Bmp: return "BMP";
    case TFormatoImagem::Jpeg: return "JPEG";
    case TFormatoImagem::Png: return "PNG";
    case TFormatoImagem::Gif: return "GIF";
    case TFormatoImagem::Icone: return "ICO";
    case TFormatoImagem::Wmf: return "WMF";
    case TFormatoImagem::Emf: return "EMF";
    case TFormatoImagem::Nenhum: break;
    }
    return "";
}

QByteArray Conteudo(const QByteArray &bytes, bool compressao)
{
    return compressao ? ZLibCore::Descomprime(bytes, TZLibAlgorithmType::Deflate) : bytes;
}

QByteArray Armazenado(const QByteArray &bytes, bool compressao)
{
    return compressao ? ZLibCore::Comprime(bytes, TZLibCompressionLevelType::Default, TZLibAlgorithmType::Deflate)
                      : bytes;
}
} // namespace

QString Base64ComQuebras(const QByteArray &bytes)
{
    // Only whole groups of three are encoded in the loop, so padding can appear only in the tail.
    // With 58 bytes, 57 give 76 characters and a line break, and the last byte gives four more
    // characters.
    const qsizetype completos = bytes.size() / 3 * 3;
    QString texto;
    texto.reserve(bytes.size() * 4 / 3 + bytes.size() / 57 * 2 + 4);
    for (qsizetype i = 0; i < completos; i += 57) {
        const qsizetype n = std::min<qsizetype>(57, completos - i);
        texto += QString::fromLatin1(bytes.mid(i, n).toBase64());
        if (n == 57)
            texto += u"\r\n"_s;
    }
    if (completos < bytes.size())
        texto += QString::fromLatin1(bytes.mid(completos).toBase64());
    return texto;
}

TFormatoImagem FormatoImagem(const QByteArray &b)
{
    // The EMF test reads bytes 40 to 43, so 44 bytes is the least that keeps every read below in
    // bounds.
    if (b.size() < 44)
        return TFormatoImagem::Nenhum;
    if (b.startsWith("II"))
        return Palavra16(b, 2) == 42 ? TFormatoImagem::Tiff : TFormatoImagem::Nenhum;
    if (b.startsWith("BM"))
        return TFormatoImagem::Bmp;
    if (b.startsWith("MM"))
        return b[2] == 0 && b[3] == 0x2A ? TFormatoImagem::Tiff : TFormatoImagem::Nenhum;
    if (b.startsWith("\xFF\xD8"))
        return TFormatoImagem::Jpeg;
    if (b.startsWith("\x89PNG\r\n\x1A\n"))
        return TFormatoImagem::Png;
    if (Palavra32(b, 0) == 0x9AC6CDD7)
        return TFormatoImagem::Wmf;
    if (Palavra32(b, 0) == 1 && Palavra32(b, 40) == 0x464D4520)
        return TFormatoImagem::Emf;
    if (b.startsWith("GIF"))
        return TFormatoImagem::Gif;
    // The loosest test, a single word, comes last so that the more specific signatures win.
    if (Palavra16(b, 2) == 1)
        return TFormatoImagem::Icone;
    return TFormatoImagem::Nenhum;
}

void TBlob::SetBlobField(const IqxCampo &campo, bool compressao)
{
    if (!IsTipoCampoBlob(campo.Tipo()))
        throw Exception(u"Column [%1] must have blob value"_s.arg(campo.Nome()));
    // Compression may raise, so it runs before any member changes; a failure leaves the old name
    // and content in place.
    const QByteArray bytes = Armazenado(campo.IsNull() ? QByteArray() : campo.AsBytes(), compressao);
    m_nomeCampo = campo.Nome();
    SetBytes(bytes);
}

void TBlob::SetBytes(const QByteArray &bytes)
{
    m_bytes = bytes;
    m_base64 = Base64ComQuebras(bytes);
}

void TBlob::LoadFromFile(const QString &arquivo, bool compressao)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(u"Não foi possível abrir o arquivo \"%1\": %2"_s.arg(arquivo, f.errorString()));
    SetBytes(Armazenado(f.readAll(), compressao));
}

void TBlob::SaveToFile(const QString &arquivo) const
{
    GravaArquivo(arquivo, m_bytes);
}

void TBlob::ToPicture(QImage &picture, bool compressao) const
{
    if (m_bytes.isEmpty()) {
        picture = QImage();
        return;
    }
    const QByteArray conteudo = Conteudo(m_bytes, compressao);
    const TFormatoImagem formato = FormatoImagem(conteudo);
    if (formato == TFormatoImagem::Nenhum)
        throw EInvalidGraphic(u"Invalid image"_s);
    // Decoding goes into a local image, so the caller's picture stays as it was when loading
    // fails.
    QImage imagem;
    if (!imagem.loadFromData(conteudo, NomeFormatoQt(formato)))
        throw EInvalidGraphic(u"Não foi possível carregar a imagem (%1)."_s.arg(
            QString::fromLatin1(NomeFormatoQt(formato))));
    picture = imagem;
}

void TBlob::ToBitmap(QImage &bitmap, bool compressao) const
{
    if (m_bytes.isEmpty()) {
        bitmap = QImage();
        return;
    }
    QImage imagem;
    if (!imagem.loadFromData(Conteudo(m_bytes, compressao), "BMP"))
        throw EInvalidGraphic(u"Imagem bitmap inválida."_s);
    bitmap = imagem;
}

QString TBlob::ToBytesString() const
{
    return Base64ComQuebras(m_bytes);
}

bool TBlob::ToStringBytes(const QString &base64)
{
    QByteArray ascii;
    ascii.reserve(base64.size());
    // Drops the line breaks that Base64ComQuebras inserts before decoding.
    for (const QChar c : base64) {
        if (c != u'\r' && c != u'\n')
            ascii += c.toLatin1();
    }
    m_bytes = QByteArray::fromBase64(ascii);
    // The text is kept exactly as given, so ToString may break lines differently from
    // ToBytesString, which encodes the bytes again.
    m_base64 = base64;
    return true;
}
