#pragma once

#include "Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringConverter>

#include <memory>

class QIODevice;

// Compression of texts, files and streams with zlib into base64 text and back. Every call
// goes down a chain of small interfaces, e.g.
//   NewZLibBase64()->Compress()->GZip()->Level(TZLibCompressionLevelType::Max)->FromText(t)->ToString()
// Every object of the chain keeps the whole tree alive; nothing is shared between trees.
// Failures inside the framework raise EZLibException; file errors raise Exception.

enum class TZLibCompressionLevelType { None, Fastest, Default, Max };
enum class TZLibModeType { Base64, Data };
enum class TZLibOperationType { Compress, Decompress };
enum class TZLibAlgorithmType { Deflate, GZip };

QString ZLibTexto(TZLibModeType modo);
QString ZLibTexto(TZLibOperationType operacao);
QString ZLibTexto(TZLibAlgorithmType algoritmo);

class EZLibException : public Exception
{
public:
    EZLibException(TZLibModeType modo, TZLibOperationType operacao, TZLibAlgorithmType algoritmo,
                   const QString &mensagem, const QString &hint, bool encodingFail);

    TZLibModeType Mode() const { return m_modo; }
    TZLibOperationType Operation() const { return m_operacao; }
    TZLibAlgorithmType Algorithm() const { return m_algoritmo; }
    const QString &Hint() const { return m_hint; }
    bool EncodingFail() const { return m_encodingFail; }
    // Six lines joined by CR LF: Mode, Operation, Algorithm, Encoding Fail, Message, Hint.
    QString ToString() const;

private:
    TZLibModeType m_modo;
    TZLibOperationType m_operacao;
    TZLibAlgorithmType m_algoritmo;
    QString m_hint;
    bool m_encodingFail;
};

class IZLibResult
{
public:
    virtual ~IZLibResult() = default;
    virtual TZLibModeType Mode() const = 0;
    virtual TZLibOperationType Operation() const = 0;
    virtual TZLibAlgorithmType Algorithm() const = 0;
    virtual QString MD5Input() const = 0;    // 32 lower-case hexadecimal characters
    virtual QString MD5Result() const = 0;
    // The result bytes decoded; EZLibException ("Verificar o Encoding.[UTF-8]") when they
    // are not valid in the encoding.
    virtual QString ToString(QStringConverter::Encoding encoding) const = 0;
    QString ToString() const { return ToString(QStringConverter::Utf8); }
    virtual const QByteArray &Stream() const = 0;
    virtual void SaveToFile(const QString &arquivo) const = 0;
};
using IZLibResultPtr = std::shared_ptr<IZLibResult>;

class IZLibOperation;
class IZLibAlgorithmCompression;
class IZLibAlgorithmDecompression;

class IZLibMethodsCompression
{
public:
    virtual ~IZLibMethodsCompression() = default;
    // The level stays on this object for every later call through it.
    virtual std::shared_ptr<IZLibMethodsCompression> Level(TZLibCompressionLevelType nivel) = 0;
    virtual IZLibResultPtr FromText(const QString &texto) = 0;   // UTF-8
    virtual IZLibResultPtr FromText(const QString &texto, QStringConverter::Encoding encoding) = 0;
    virtual IZLibResultPtr FromTextToFile(const QString &texto, const QString &arquivo) = 0;
    virtual IZLibResultPtr FromFile(const QString &arquivo) = 0;
    virtual IZLibResultPtr FromStream(QIODevice &stream) = 0;
};

class IZLibMethodsDecompression
{
public:
    virtual ~IZLibMethodsDecompression() = default;
    virtual IZLibResultPtr FromText(const QString &base64) = 0;
    virtual IZLibResultPtr FromTextToFile(const QString &base64, const QString &arquivo) = 0;
    // Compressed bytes directly, without base64.
    virtual IZLibResultPtr FromFile(const QString &arquivo) = 0;
    virtual IZLibResultPtr FromStream(QIODevice &stream) = 0;
};

class IZLibAlgorithmCompression
{
public:
    virtual ~IZLibAlgorithmCompression() = default;
    virtual std::shared_ptr<IZLibMethodsCompression> Deflate() = 0;
    virtual std::shared_ptr<IZLibMethodsCompression> GZip() = 0;
    virtual std::shared_ptr<IZLibOperation> End() = 0;
};

class IZLibAlgorithmDecompression
{
public:
    virtual ~IZLibAlgorithmDecompression() = default;
    virtual std::shared_ptr<IZLibMethodsDecompression> Deflate() = 0;
    virtual std::shared_ptr<IZLibMethodsDecompression> GZip() = 0;
    virtual std::shared_ptr<IZLibOperation> End() = 0;
};

class IZLibOperation
{
public:
    virtual ~IZLibOperation() = default;
    virtual std::shared_ptr<IZLibAlgorithmCompression> Compress() = 0;
    virtual std::shared_ptr<IZLibAlgorithmDecompression> Decompress() = 0;
};

std::shared_ptr<IZLibOperation> NewZLibBase64();

// The byte-level steps, for the other users of zlib in the data layer.
namespace ZLibCore {
int NivelZlib(TZLibCompressionLevelType nivel);
QString MD5(const QByteArray &bytes);
// Raise EZLibException with the stage's hint.
QByteArray Comprime(const QByteArray &dados, TZLibCompressionLevelType nivel,
                    TZLibAlgorithmType algoritmo, TZLibModeType modo = TZLibModeType::Base64);
QByteArray Descomprime(const QByteArray &dados, TZLibAlgorithmType algoritmo,
                       TZLibModeType modo = TZLibModeType::Base64);
} // namespace ZLibCore
