/*
 * Moves an entity between its properties and its text forms, with TJsonBr doing the mapping and
 * each compressed or file form layered on the JSON one. Reading back from gzip or from a file ends
 * in Parse, so properties whose keys are absent keep their values. The two free functions hold the
 * file steps and know nothing of entities, so they work on any JSON text.
 */
#include "qxEntidade.h"

#include "Json/jsonbr.h"
#include "qxFuncoesTexto.h"
#include "util/GravacaoArquivo.h"
#include "util/PastaBase.h"
#include "util/TextoArquivo.h"

#include <QDateTime>
#include <QFile>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {
QString DecodificaComBom(const QByteArray &bytes)
{
    // A byte order mark settles the encoding before DecodificaTextoArquivo gets the bytes; its two
    // bytes are cut off so that the text starts at the first real character.
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    return DecodificaTextoArquivo(bytes);
}

// Every line ended by CR LF, the last one too; line ends inside the text become CR LF.
QString LinhasComCrLf(QString texto)
{
    if (texto.isEmpty())
        return texto;
    // Line ends are first reduced to LF, otherwise the last step would turn an existing CR LF into
    // CR CR LF: "a\r\nb\rc" becomes "a\nb\nc\n", then "a\r\nb\r\nc\r\n".
    texto.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    if (!texto.endsWith(u'\n'))
        texto += u'\n';
    return texto.replace(u"\n"_s, u"\r\n"_s);
}
} // namespace

QString TqxEntidade::ToJSON() const
{
    return TJsonBr::ObjectToJsonString(this, false);
}

void TqxEntidade::Parse(const QString &json)
{
    TJsonBr::JsonToObject(json, this);
}

QString TqxEntidade::ToGzip() const
{
    return CompactarTexto(ToJSON());
}

void TqxEntidade::ParseGzip(const QString &gzip)
{
    const QString json = DescompactarTexto(gzip);
    if (!EmBranco(json))
        Parse(json);
}

QString TqxEntidade::SaveToFile(const QString &nome) const
{
    // The file is no full copy: the properties it omits keep their current values when
    // LoadFromFile reads it back.
    return GravaJsonNaPastaBase(nome, TJsonBr::Instancia().ObjectToJson(this, false, true));
}

void TqxEntidade::LoadFromFile(const QString &arquivo)
{
    Parse(LeArquivoJson(arquivo));
}

QString GravaJsonNaPastaBase(const QString &nome, const QString &json)
{
    // The stamp stops at the minute, so two saves under one nome within the same minute share a
    // file and the later one wins.
    const QString arquivo = nome + u'_' + QDateTime::currentDateTime().toString(u"dd_MM_yyyy-HH_mm"_s) + u".json"_s;
    const QString caminho = CaminhoBase(arquivo);
    const QByteArray dados = (json + u"\r\n"_s).toUtf8();
    GravaArquivo(caminho, dados);
    return arquivo;
}

QString LeArquivoJson(const QString &arquivo)
{
    QFile entrada(arquivo);
    if (!entrada.open(QIODevice::ReadOnly))
        throw Exception(u"Não foi possível ler o arquivo \"%1\": %2"_s.arg(arquivo, entrada.errorString()));
    const QByteArray bytes = entrada.readAll();
    // readAll reports a failure only through error(); without this check a partly read file would
    // pass as complete.
    if (entrada.error() != QFileDevice::NoError)
        throw Exception(u"Não foi possível ler o arquivo \"%1\": %2"_s.arg(arquivo, entrada.errorString()));
    return LinhasComCrLf(DecodificaComBom(bytes));
}
