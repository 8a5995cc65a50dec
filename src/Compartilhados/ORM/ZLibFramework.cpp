/*
 * Compresses text, files and streams to base64 and decompresses them again, in zlib or gzip
 * format, through a chain of calls that starts at NewZLibBase64. The root object holds one branch
 * per operation, and each branch holds one method object per algorithm. The method objects turn
 * their input into bytes, call ZLibCore for the work and return a TZLibResult with the bytes and
 * the MD5 sums of input and result. Encoding, base64 and zlib failures are raised as
 * EZLibException with a hint.
 */
#include "ZLibFramework.h"

#include "util/GravacaoArquivo.h"
#include "util/LimitesEntrada.h"
#include "zip/Descompactacao.h"

#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {
// Input goes to zlib in slices of this many bytes, because avail_in is a uInt and a QByteArray can
// be longer than that type can count.
constexpr qsizetype kPedaco = 1048576;

const QString kHintCodificar = u"Verificar se o valor passado no parâmetro pode ser condificado."_s;
const QString kHintCompactar = u"Falha na compactação."_s;
const QString kHintGeral = u"Erro geral."_s;
const QString kHintBase64 = u"Falha na codificação!"_s;
const QString kHintDecodificar =
    u"Verificar se o valor passado no parâmetro está codificado para ser decoficado."_s;

// 15 asks zlib for its largest window with the zlib header; adding 16 selects the gzip header
// instead, hence 31. Deflate therefore means zlib format here, not a bare deflate stream, and both
// directions must use the same value.
int JanelaBits(TZLibAlgorithmType algoritmo)
{
    return algoritmo == TZLibAlgorithmType::GZip ? 31 : 15;
}

QString MensagemZlib(int codigo, const z_stream &z)
{
    return u"Erro do zlib %1: %2"_s.arg(codigo).arg(
        z.msg ? QString::fromLatin1(z.msg) : QString::fromLatin1(zError(codigo)));
}

QByteArray LeArquivo(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(u"Não foi possível abrir o arquivo \"%1\": %2"_s.arg(arquivo, f.errorString()));
    return f.readAll();
}

QByteArray LeStream(QIODevice &stream)
{
    // A random-access device is rewound, so its whole content is read wherever the caller left it.
    // A sequential one cannot seek and gives what it has from the current point on.
    if (!stream.isSequential())
        stream.seek(0);
    return stream.readAll();
}

// Holds the outcome of one operation, unchanged after construction. The bytes are base64 text
// after a compression and the restored content after a decompression, and SaveToFile writes them
// as they are.
class TZLibResult : public IZLibResult
{
public:
    TZLibResult(TZLibOperationType operacao, TZLibModeType modo, TZLibAlgorithmType algoritmo,
                QByteArray bytes, QString md5Entrada, QString md5Resultado)
        : m_operacao(operacao), m_modo(modo), m_algoritmo(algoritmo), m_bytes(std::move(bytes)),
          m_md5Entrada(std::move(md5Entrada)), m_md5Resultado(std::move(md5Resultado))
    {
    }
    TZLibModeType Mode() const override { return m_modo; }
    TZLibOperationType Operation() const override { return m_operacao; }
    TZLibAlgorithmType Algorithm() const override { return m_algoritmo; }
    QString MD5Input() const override { return m_md5Entrada; }
    QString MD5Result() const override { return m_md5Resultado; }
    const QByteArray &Stream() const override { return m_bytes; }
    void SaveToFile(const QString &arquivo) const override { GravaArquivo(arquivo, m_bytes); }
    QString ToString(QStringConverter::Encoding encoding) const override
    {
        // ConvertInitialBom keeps a leading byte order mark in the text instead of dropping it.
        QStringDecoder decodificador(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        QString texto = decodificador.decode(m_bytes);
        if (decodificador.hasError()) {
            const QString nome = QString::fromLatin1(QStringConverter::nameForEncoding(encoding));
            throw EZLibException(m_modo, m_operacao, m_algoritmo,
                                 u"Os bytes do resultado não são texto válido em %1."_s.arg(nome),
                                 u"%1[%2]"_s.arg(u"Verificar o Encoding."_s, nome), true);
        }
        return texto;
    }

private:
    TZLibOperationType m_operacao;
    TZLibModeType m_modo;
    TZLibAlgorithmType m_algoritmo;
    QByteArray m_bytes;
    QString m_md5Entrada;
    QString m_md5Resultado;
};

// Declared ahead because the method classes keep a pointer to the root, while the root contains
// them by value and so has to be defined after them.
class TZLibBase64;

class TZLibMethodsCompressionBase64 : public IZLibMethodsCompression
{
public:
    TZLibMethodsCompressionBase64(TZLibBase64 *raiz, TZLibAlgorithmType algoritmo)
        : m_raiz(raiz), m_algoritmo(algoritmo)
    {
    }
    std::shared_ptr<IZLibMethodsCompression> Level(TZLibCompressionLevelType nivel) override;
    IZLibResultPtr FromText(const QString &texto) override
    {
        return FromText(texto, QStringConverter::Utf8);
    }
    IZLibResultPtr FromText(const QString &texto, QStringConverter::Encoding encoding) override
    {
        QStringEncoder codificador(encoding, QStringConverter::Flag::Stateless);
        const QByteArray bytes = codificador.encode(texto);
        // Some encoders replace what they cannot write without flagging it; reading back tells.
        if (codificador.hasError()
            || QStringDecoder(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom).decode(bytes) != texto)
            throw EZLibException(TZLibModeType::Base64, TZLibOperationType::Compress, m_algoritmo,
                                 u"O texto tem caracteres que não cabem na codificação %1."_s.arg(
                                     QString::fromLatin1(QStringConverter::nameForEncoding(encoding))),
                                 kHintCodificar, true);
        return DeBytes(bytes);
    }
    IZLibResultPtr FromTextToFile(const QString &texto, const QString &arquivo) override
    {
        IZLibResultPtr r = FromText(texto);
        r->SaveToFile(arquivo);
        return r;
    }
    IZLibResultPtr FromFile(const QString &arquivo) override { return DeBytes(LeArquivo(arquivo)); }
    IZLibResultPtr FromStream(QIODevice &stream) override { return DeBytes(LeStream(stream)); }

private:
    IZLibResultPtr DeBytes(const QByteArray &bytes) const
    {
        // The input sum is taken over the bytes before compression, and the result sum over the
        // base64 text, not over the compressed bytes.
        const QByteArray comprimido = ZLibCore::Comprime(bytes, m_nivel, m_algoritmo);
        const QByteArray base64 = comprimido.toBase64();
        return std::make_shared<TZLibResult>(TZLibOperationType::Compress, TZLibModeType::Base64,
                                             m_algoritmo, base64, ZLibCore::MD5(bytes),
                                             ZLibCore::MD5(base64));
    }

    // A plain pointer is enough, since the root contains this object and outlives it; a shared one
    // would make the root keep itself alive.
    TZLibBase64 *m_raiz;
    TZLibAlgorithmType m_algoritmo;
    TZLibCompressionLevelType m_nivel = TZLibCompressionLevelType::Max;
};

class TZLibMethodsDecompressionBase64 : public IZLibMethodsDecompression
{
public:
    // The root is accepted but not kept: TZLibAlgoritmoBase64 builds both method classes with the
    // same arguments, and nothing here hands out another part of the tree.
    TZLibMethodsDecompressionBase64(TZLibBase64 *, TZLibAlgorithmType algoritmo) : m_algoritmo(algoritmo) {}

    IZLibResultPtr FromText(const QString &base64) override
    {
        QByteArray ascii;
        ascii.reserve(base64.size());
        // Line breaks and blanks are dropped because the strict decoder below would reject them.
        // The range test comes first, as the cast to char would otherwise turn a character such as
        // U+0141 into the letter A.
        for (const QChar c : base64) {
            if (c.unicode() > 127)
                throw Erro(u"O texto não é base64: tem o caractere '%1'."_s.arg(c));
            if (!c.isSpace())
                ascii += static_cast<char>(c.unicode());
        }
        const auto decodificado =
            QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
        if (!decodificado)
            throw Erro(u"O texto não é base64 válido."_s);
        // The sum covers the text as received, blanks included. For text passed on untouched it
        // equals the MD5Result of the compression that made it.
        return Resultado(*decodificado, ZLibCore::MD5(base64.toUtf8()));
    }
    IZLibResultPtr FromTextToFile(const QString &base64, const QString &arquivo) override
    {
        IZLibResultPtr r = FromText(base64);
        r->SaveToFile(arquivo);
        return r;
    }
    IZLibResultPtr FromFile(const QString &arquivo) override
    {
        // Files and streams are taken as raw compressed bytes; only FromText decodes base64.
        const QByteArray bytes = LeArquivo(arquivo);
        return Resultado(bytes, ZLibCore::MD5(bytes));
    }
    IZLibResultPtr FromStream(QIODevice &stream) override
    {
        const QByteArray bytes = LeStream(stream);
        return Resultado(bytes, ZLibCore::MD5(bytes));
    }

private:
    EZLibException Erro(const QString &mensagem) const
    {
        return EZLibException(TZLibModeType::Base64, TZLibOperationType::Decompress, m_algoritmo,
                              mensagem, kHintDecodificar, true);
    }
    IZLibResultPtr Resultado(const QByteArray &comprimido, const QString &md5Entrada) const
    {
        const QByteArray bytes = ZLibCore::Descomprime(comprimido, m_algoritmo);
        return std::make_shared<TZLibResult>(TZLibOperationType::Decompress, TZLibModeType::Base64,
                                             m_algoritmo, bytes, md5Entrada, ZLibCore::MD5(bytes));
    }

    TZLibAlgorithmType m_algoritmo;
};

// One side of the operation (compression or decompression) with its two algorithms.
template<class IAlgoritmo, class IMetodos, class TMetodos>
class TZLibAlgoritmoBase64 : public IAlgoritmo
{
public:
    explicit TZLibAlgoritmoBase64(TZLibBase64 *raiz)
        : m_raiz(raiz), m_deflate(raiz, TZLibAlgorithmType::Deflate), m_gzip(raiz, TZLibAlgorithmType::GZip)
    {
    }
    std::shared_ptr<IMetodos> Deflate() override;
    std::shared_ptr<IMetodos> GZip() override;
    std::shared_ptr<IZLibOperation> End() override;

private:
    TZLibBase64 *m_raiz;
    TMetodos m_deflate;
    TMetodos m_gzip;
};
using TZLibAlgorithmCompressionBase64 =
    TZLibAlgoritmoBase64<IZLibAlgorithmCompression, IZLibMethodsCompression, TZLibMethodsCompressionBase64>;
using TZLibAlgorithmDecompressionBase64 =
    TZLibAlgoritmoBase64<IZLibAlgorithmDecompression, IZLibMethodsDecompression, TZLibMethodsDecompressionBase64>;

// The root owns the whole tree; every object handed out shares the root's ownership.
class TZLibBase64 : public IZLibOperation, public std::enable_shared_from_this<TZLibBase64>
{
public:
    // The parts may only store this pointer during construction: Parte relies on shared_from_this,
    // which works once a shared_ptr owns the root.
    TZLibBase64() : m_compress(this), m_decompress(this) {}
    std::shared_ptr<IZLibAlgorithmCompression> Compress() override { return Parte(&m_compress); }
    std::shared_ptr<IZLibAlgorithmDecompression> Decompress() override { return Parte(&m_decompress); }

    // Uses the aliasing constructor: the pointer leads to the part but counts as an owner of the
    // root, so a caller who keeps just the result of Deflate() keeps the whole tree alive.
    template<typename T>
    std::shared_ptr<T> Parte(T *parte) { return std::shared_ptr<T>(shared_from_this(), parte); }

private:
    TZLibAlgorithmCompressionBase64 m_compress;
    TZLibAlgorithmDecompressionBase64 m_decompress;
};

// The level is stored in the method object inside the root, so it stays in force for later calls
// on the same root and algorithm until it is set again. Returning the same object lets the call be
// chained.
std::shared_ptr<IZLibMethodsCompression> TZLibMethodsCompressionBase64::Level(TZLibCompressionLevelType nivel)
{
    m_nivel = nivel;
    return m_raiz->Parte<IZLibMethodsCompression>(this);
}

// These bodies stand after TZLibBase64 because they call its Parte, which needs the complete
// class.
template<class IAlgoritmo, class IMetodos, class TMetodos>
std::shared_ptr<IMetodos> TZLibAlgoritmoBase64<IAlgoritmo, IMetodos, TMetodos>::Deflate()
{
    return m_raiz->template Parte<IMetodos>(&m_deflate);
}
template<class IAlgoritmo, class IMetodos, class TMetodos>
std::shared_ptr<IMetodos> TZLibAlgoritmoBase64<IAlgoritmo, IMetodos, TMetodos>::GZip()
{
    return m_raiz->template Parte<IMetodos>(&m_gzip);
}
template<class IAlgoritmo, class IMetodos, class TMetodos>
std::shared_ptr<IZLibOperation> TZLibAlgoritmoBase64<IAlgoritmo, IMetodos, TMetodos>::End()
{
    return m_raiz->template Parte<IZLibOperation>(m_raiz);
}
} // namespace

QString ZLibTexto(TZLibModeType modo)
{
    return modo == TZLibModeType::Base64 ? u"Base64"_s : u"Data"_s;
}

QString ZLibTexto(TZLibOperationType operacao)
{
    return operacao == TZLibOperationType::Compress ? u"Compress"_s : u"Decompress"_s;
}

QString ZLibTexto(TZLibAlgorithmType algoritmo)
{
    return algoritmo == TZLibAlgorithmType::Deflate ? u"Deflate"_s : u"GZip"_s;
}

EZLibException::EZLibException(TZLibModeType modo, TZLibOperationType operacao,
                               TZLibAlgorithmType algoritmo, const QString &mensagem,
                               const QString &hint, bool encodingFail)
    : Exception(mensagem), m_modo(modo), m_operacao(operacao), m_algoritmo(algoritmo), m_hint(hint),
      m_encodingFail(encodingFail)
{
}

QString EZLibException::ToString() const
{
    return QStringList{u"Mode: "_s + ZLibTexto(m_modo),
                       u"Operation: "_s + ZLibTexto(m_operacao),
                       u"Algorithm: "_s + ZLibTexto(m_algoritmo),
                       u"Encoding Fail: "_s + (m_encodingFail ? u"True"_s : u"False"_s),
                       u"Message: "_s + Message(),
                       u"Hint: "_s + m_hint}
        .join(u"\r\n"_s);
}

std::shared_ptr<IZLibOperation> NewZLibBase64()
{
    // The root has to be created under a shared_ptr; on the stack, Parte would throw
    // std::bad_weak_ptr at the first call.
    return std::make_shared<TZLibBase64>();
}

int ZLibCore::NivelZlib(TZLibCompressionLevelType nivel)
{
    switch (nivel) {
    case TZLibCompressionLevelType::None: return 0;
    case TZLibCompressionLevelType::Fastest: return 1;
    case TZLibCompressionLevelType::Default: return Z_DEFAULT_COMPRESSION;
    case TZLibCompressionLevelType::Max: return 9;
    }
    return Z_DEFAULT_COMPRESSION;
}

QString ZLibCore::MD5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QByteArray ZLibCore::Comprime(const QByteArray &dados, TZLibCompressionLevelType nivel,
                              TZLibAlgorithmType algoritmo, TZLibModeType modo)
{
    auto erro = [&](int codigo, const z_stream &z) {
        return EZLibException(modo, TZLibOperationType::Compress, algoritmo, MensagemZlib(codigo, z),
                              codigo == Z_STREAM_ERROR || codigo == Z_DATA_ERROR ? kHintCompactar : kHintGeral,
                              false);
    };
    // Zeroed so that zalloc and zfree are null, which makes zlib use its own allocator;
    // deflateInit2 reads both.
    z_stream z{};
    int rc = deflateInit2(&z, NivelZlib(nivel), Z_DEFLATED, JanelaBits(algoritmo), 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK)
        throw erro(rc, z);
    QByteArray saida;
    char buffer[65536];
    qsizetype lido = 0;
    // The body runs at least once, so empty input still gets its Z_FINISH and gives a valid empty
    // stream. An input of 2500000 bytes goes in as 1048576, 1048576 and 402848; only with the last
    // slice does lido reach the size and the flush become Z_FINISH.
    do {
        const qsizetype pedaco = std::min(kPedaco, dados.size() - lido);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.constData() + lido));
        z.avail_in = static_cast<uInt>(pedaco);
        lido += pedaco;
        const int flush = lido >= dados.size() ? Z_FINISH : Z_NO_FLUSH;
        // A full buffer means zlib may hold more output, so it is called again until some room is
        // left; by then the slice is used up and next_in can move on. Z_BUF_ERROR can occur when
        // the output fills the buffer exactly and is not fatal, so only Z_STREAM_ERROR stops the
        // loop.
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) {
                // The zlib state must be freed before the throw, since z_stream has no destructor
                // to do it.
                const EZLibException e = erro(rc, z);
                deflateEnd(&z);
                throw e;
            }
            saida.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    } while (lido < dados.size());
    deflateEnd(&z);
    // After Z_FINISH only Z_STREAM_END says that the stream is complete with its trailer.
    if (rc != Z_STREAM_END)
        throw erro(rc, z);
    return saida;
}

QByteArray ZLibCore::Descomprime(const QByteArray &dados, TZLibAlgorithmType algoritmo, TZLibModeType modo)
{
    const QString hintAlgoritmo =
        u"Verificar se o valor passado no parâmetro para ser descompactado foi compactado utilizando o algoritimo \"%1\"."_s
            .arg(ZLibTexto(algoritmo));
    // Through the one inflater that stops at the limits of outside input.
    TFalhaInflacao falha;
    std::optional<QByteArray> saida;
    try {
        // There are three outcomes: the content; an exception for an exceeded limit, turned here
        // into EZLibException; or an empty optional with the zlib code and message in falha.
        saida = InflaComLimite(dados, u"O conteúdo compactado"_s, JanelaBits(algoritmo), falha);
    } catch (const LimitesEntrada::EEntradaExcedida &e) {
        throw EZLibException(modo, TZLibOperationType::Decompress, algoritmo, e.Message(), kHintGeral, false);
    }
    if (saida)
        return std::move(*saida);
    if (falha.codigo == Z_BUF_ERROR)
        throw EZLibException(modo, TZLibOperationType::Decompress, algoritmo,
                             u"Erro do zlib: os dados compactados terminam antes do fim."_s, hintAlgoritmo, false);
    // These two codes point at the data itself, so the hint asks about the algorithm; others, such
    // as lack of memory, get the general hint.
    const bool dadosErrados = falha.codigo == Z_DATA_ERROR || falha.codigo == Z_NEED_DICT;
    throw EZLibException(modo, TZLibOperationType::Decompress, algoritmo,
                         u"Erro do zlib %1: %2"_s.arg(falha.codigo).arg(falha.mensagem),
                         dadosErrados ? hintAlgoritmo : kHintGeral, false);
}
