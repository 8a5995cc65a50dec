/*
 * Runs command-line PDF and bar code tools and turns what they print or draw into Qt values. Every
 * call goes through RodaFerramentaPdf, which records a test failure and returns empty bytes when a
 * tool fails, so the readers carry on with an empty result. CodigosPdf and PaginaPdf have the
 * pages drawn into a temporary folder that is removed when they return.
 */
#include "TestePdf.h"

#include "proc/Processo.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray RodaFerramentaPdf(const QString &programa, const QStringList &argumentos, bool aceitaSaida4 = false)
{
    TOpcoesProcesso opcoes;
    // Two minutes for each run of a tool.
    opcoes.tempoLimiteMs = 120000;
    const TResultadoProcesso r = ExecutaProcesso(programa, argumentos, opcoes);
    // zbarimg ends with 4 when it found no code: an empty answer, not a failure.
    if (!r.iniciou || (r.codigoSaida != 0 && !(aceitaSaida4 && r.codigoSaida == 4))) {
        // ADD_FAILURE does not stop the test, hence the empty answer for the caller to go on with.
        ADD_FAILURE() << programa.toStdString() << " falhou: " << r.erro.toStdString() << r.erros.toStdString();
        return {};
    }
    return r.saida;
}

} // namespace

QString TextoPdf(const QString &arquivo)
{
    return QString::fromUtf8(RodaFerramentaPdf(u"pdftotext"_s, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, arquivo, u"-"_s}));
}

QString InfoPdf(const QString &arquivo, bool metadados)
{
    QStringList argumentos{u"-enc"_s, u"UTF-8"_s};
    if (metadados)
        argumentos << u"-meta"_s;
    return QString::fromUtf8(RodaFerramentaPdf(u"pdfinfo"_s, argumentos << arquivo));
}

QString FontesPdf(const QString &arquivo)
{
    return QString::fromUtf8(RodaFerramentaPdf(u"pdffonts"_s, {arquivo}));
}

QStringList CodigosPdf(const QString &arquivo, int dpi)
{
    QTemporaryDir pasta;
    const QString prefixo = QDir(pasta.path()).filePath(u"pagina"_s);
    // Writes one PNG per page, with page numbers padded to equal length, so the name order used
    // below is the page order.
    RodaFerramentaPdf(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-png"_s, arquivo, prefixo});
    QStringList codigos;
    for (const QString &png : QDir(pasta.path()).entryList({u"*.png"_s}, QDir::Files, QDir::Name)) {
        const QString saida = QString::fromUtf8(
            RodaFerramentaPdf(u"zbarimg"_s, {u"-q"_s, u"--raw"_s, QDir(pasta.path()).filePath(png)}, true));
        // Codes are told apart by line, so one whose data contains a line break comes back as
        // several entries.
        for (const QString &linha : saida.split(u'\n', Qt::SkipEmptyParts))
            codigos << linha;
    }
    return codigos;
}

QImage PaginaPdf(const QString &arquivo, int pagina, int dpi)
{
    QTemporaryDir pasta;
    const QString prefixo = QDir(pasta.path()).filePath(u"pagina"_s);
    const QString numero = QString::number(pagina);
    // Equal first and last pages draw just this one, and -singlefile keeps the number out of the
    // file name, which is therefore the prefix plus .png.
    RodaFerramentaPdf(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-f"_s, numero, u"-l"_s, numero, u"-singlefile"_s,
                                      u"-png"_s, arquivo, prefixo});
    QImage imagem(prefixo + u".png"_s);
    if (imagem.isNull())
        ADD_FAILURE() << "pdftoppm não desenhou a página " << pagina << " de " << arquivo.toStdString();
    return imagem.convertToFormat(QImage::Format_RGB32);
}

std::vector<ImagemPdf> ImagensPdf(const QString &arquivo)
{
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    const QString saida = QString::fromUtf8(RodaFerramentaPdf(u"pdfimages"_s, {u"-list"_s, arquivo}));
    std::vector<ImagemPdf> imagens;
    // Skips the two heading lines, the column titles and the dashes.
    for (const QString &linha : saida.split(u'\n', Qt::SkipEmptyParts).mid(2)) {
        // "object ID" fills two columns, so in "1 0 image 640 480 rgb 3 8 jpeg no 12 0 144 144 50K
        // 6%" the resolutions are at 12 and 13. Shorter lines are dropped before those are read.
        const QStringList c = linha.simplified().split(u' ');
        if (c.size() < 14 || c[2] == u"smask"_s)
            continue;
        imagens.push_back({c[0].toInt(), c[3].toInt(), c[4].toInt(), c[12].toDouble(), c[13].toDouble()});
    }
    return imagens;
}

std::vector<PalavraPdf> PalavrasPdf(const QString &arquivo)
{
    const QString saida = QString::fromUtf8(
        RodaFerramentaPdf(u"pdftotext"_s, {u"-bbox"_s, u"-enc"_s, u"UTF-8"_s, arquivo, u"-"_s}));
    // One pattern finds both page starts and words, in document order, so counting the page tags
    // tells which page a word is on.
    static const QRegularExpression marca(
        u"<page\\b|<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"_s);
    std::vector<PalavraPdf> palavras;
    int pagina = 0;
    for (auto it = marca.globalMatch(saida); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(u"<page"_s)) {
            ++pagina;
            continue;
        }
        const QPointF inicio(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF fim(m.captured(3).toDouble(), m.captured(4).toDouble());
        QString texto = m.captured(5);
        // The ampersand is decoded last: "&amp;lt;" stands for the text "&lt;", and decoding it
        // first would turn it into "<".
        texto.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s);
        texto.replace(u"&apos;"_s, u"'"_s).replace(u"&amp;"_s, u"&"_s);
        palavras.push_back({pagina, texto, QRectF(inicio, fim)});
    }
    return palavras;
}
