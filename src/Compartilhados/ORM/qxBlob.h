#pragma once

#include "Exception.h"

#include <QByteArray>
#include <QString>

class IqxCampo;
class QImage;

// Content that is no picture the program can show.
class EInvalidGraphic : public Exception
{
public:
    using Exception::Exception;
};

// Binary content (a picture, a file, a database blob) held as bytes with their Base64 text.
// An empty TBlob has no bytes; there is no separate null state.
class TBlob
{
public:
    // Raises Exception "Column [nome] must have blob value" for a field that is no blob field
    // (and keeps its content). With compressao the content is stored as a zlib stream.
    void SetBlobField(const IqxCampo &campo, bool compressao);
    void SetBytes(const QByteArray &bytes);
    // Raises Exception when the file cannot be read; the content is kept then.
    void LoadFromFile(const QString &arquivo, bool compressao);
    // Writes the bytes as held (still compressed, if they are).
    void SaveToFile(const QString &arquivo) const;
    // Recognises the picture by its first bytes and loads it; an empty TBlob clears the
    // picture. Raises EInvalidGraphic "Invalid image" for content of no known format.
    void ToPicture(QImage &picture, bool compressao) const;
    // The bytes as a Windows bitmap; an empty TBlob clears the image.
    void ToBitmap(QImage &bitmap, bool compressao) const;
    const QByteArray &ToBytes() const { return m_bytes; }
    // Base64 with a line break after every 76 characters, computed afresh.
    QString ToBytesString() const;
    bool ToStringBytes(const QString &base64);
    const QString &ToString() const { return m_base64; }
    int ToSize() const { return static_cast<int>(m_bytes.size()); }

    // The name of the field last loaded by SetBlobField; "" when none.
    const QString &NomeCampo() const { return m_nomeCampo; }

    friend bool operator==(const TBlob &a, const TBlob &b) { return a.m_bytes == b.m_bytes; }

private:
    QString m_base64;
    QByteArray m_bytes;
    QString m_nomeCampo;
};

// Base64 with a CR LF after every 76th output character, counted over the complete groups of
// three bytes (so 57 bytes end with a line break and 56 do not).
QString Base64ComQuebras(const QByteArray &bytes);

// The picture formats TBlob recognises by their first bytes.
enum class TFormatoImagem { Nenhum, Tiff, Bmp, Jpeg, Png, Wmf, Emf, Gif, Icone };
TFormatoImagem FormatoImagem(const QByteArray &bytes);
