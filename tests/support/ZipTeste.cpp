/*
 * Produces the compressed files that tests feed to readers: ZIP archives through libzip, small
 * .xlsx workbooks, gzip streams through zlib, and streams of zeros that inflate to a huge size.
 * GravaXlsx composes the XML parts of a workbook and hands them to GravaZip. GzipDeZeros and
 * ZipDeZeros both wrap the output of ZerosDeflate, which repeats one compressed block and combines
 * checksums, so memory grows with the compressed size and not with the inflated one.
 */
#include "ZipTeste.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;

QString ArquivoTeste(const QString &nome)
{
    return QDir(PastaBaseTeste()).filePath(nome);
}

// The ASSERT macros record a failure and return from this function alone, so the calling test goes
// on unless it checks for fatal failures.
void GravaZip(const QString &caminho, const EntradasZip &entradas)
{
    int erro = 0;
    // An archive already at that path is emptied, not added to.
    zip_t *z = zip_open(QFile::encodeName(caminho).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    ASSERT_NE(z, nullptr) << "zip_open " << erro;
    for (const auto &[nome, dados] : entradas) {
        const QByteArray n = nome.toUtf8();
        // A name ending in a slash becomes a directory entry, and its data is ignored.
        if (nome.endsWith(u'/')) {
            ASSERT_GE(zip_dir_add(z, n.constData(), ZIP_FL_ENC_UTF_8), 0) << zip_strerror(z);
            continue;
        }
        // libzip reads the buffer at zip_close; it gets a copy that it frees itself.
        void *copia = dados.isEmpty() ? nullptr : malloc(size_t(dados.size()));
        if (copia)
            memcpy(copia, dados.constData(), size_t(dados.size()));
        // An empty entry passes a null buffer of length 0 with nothing to free.
        zip_source_t *fonte = zip_source_buffer(z, copia, zip_uint64_t(dados.size()), copia ? 1 : 0);
        ASSERT_NE(fonte, nullptr);
        ASSERT_GE(zip_file_add(z, n.constData(), fonte, ZIP_FL_ENC_UTF_8), 0) << zip_strerror(z);
    }
    // libzip compresses and writes the file here, so an unwritable path or a full disk can surface
    // as late as this call.
    ASSERT_EQ(zip_close(z), 0) << zip_strerror(z);
}

namespace {
QByteArray Xml(const QString &corpo)
{
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"_s + corpo).toUtf8();
}

// The ampersand goes first, or it would escape the entities added after it: "a<b" has to give
// "a&lt;b", not "a&amp;lt;b".
QString EscapaXmlZip(QString texto)
{
    return texto.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
}

const QString kMain = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main"_s;
const QString kRel = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"_s;
const QString kPkg = u"http://schemas.openxmlformats.org/package/2006/relationships"_s;

// The two-argument arg() substitutes in one pass, so a "%1" inside `linhas` is left as it is.
QByteArray Aba(const QString &linhas)
{
    return Xml(u"<worksheet xmlns=\"%1\"><sheetData>%2</sheetData></worksheet>"_s.arg(kMain, linhas));
}
} // namespace

void GravaXlsx(const QString &caminho, const XlsxTeste &p)
{
    // The shared strings are plain text and are escaped here; the rows, number formats and cell
    // formats of `p` go in as ready XML, so the test has to escape them itself.
    QString textos;
    for (const QString &t : p.textos)
        textos += u"<si><t xml:space=\"preserve\">%1</t></si>"_s.arg(EscapaXmlZip(t));
    // A reader has to follow the relationship ids: the first sheet, "Dados", has rId7, which leads
    // to sheet2.xml and so to `p.linhas`. That target starts with a slash and counts from the
    // package root, while rId1 gives a path relative to xl/, so both forms get exercised.
    EntradasZip partes{
        {u"[Content_Types].xml"_s,
         Xml(u"<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"_s)},
        {u"_rels/.rels"_s,
         Xml(u"<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" Type=\"%2/officeDocument\" "
             "Target=\"xl/workbook.xml\"/></Relationships>"_s.arg(kPkg, kRel))},
        {u"xl/workbook.xml"_s,
         Xml(u"<workbook xmlns=\"%1\" xmlns:r=\"%2\"><workbookPr date1904=\"%3\"/><sheets>"
             "<sheet name=\"Dados\" sheetId=\"1\" r:id=\"rId7\"/><sheet name=\"Outra\" sheetId=\"2\" r:id=\"rId1\"/>"
             "</sheets></workbook>"_s.arg(kMain, kRel, p.data1904 ? u"1"_s : u"0"_s))},
        {u"xl/_rels/workbook.xml.rels"_s,
         Xml(u"<Relationships xmlns=\"%1\">"
             "<Relationship Id=\"rId1\" Type=\"%2/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "<Relationship Id=\"rId7\" Type=\"%2/worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>"
             "<Relationship Id=\"rId3\" Type=\"%2/sharedStrings\" Target=\"sharedStrings.xml\"/>"
             "<Relationship Id=\"rId4\" Type=\"%2/styles\" Target=\"styles.xml\"/>"
             "</Relationships>"_s.arg(kPkg, kRel))},
        {u"xl/sharedStrings.xml"_s,
         Xml(u"<sst xmlns=\"%1\" count=\"%2\" uniqueCount=\"%2\">%3</sst>"_s.arg(kMain).arg(p.textos.size()).arg(textos))},
        {u"xl/styles.xml"_s,
         Xml(u"<styleSheet xmlns=\"%1\"><numFmts>%2</numFmts><cellXfs>%3</cellXfs></styleSheet>"_s.arg(
             kMain, p.numFmts, p.cellXfs))},
        {u"xl/worksheets/sheet1.xml"_s, Aba(p.linhasSegundaAba)},
        {u"xl/worksheets/sheet2.xml"_s, Aba(p.linhas)},
    };
    GravaZip(caminho, partes);
}

QByteArray GzipTeste(const QByteArray &dados)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    gz_header cabecalho{};
    cabecalho.os = 255;
    // Has to come after deflateInit2 and before the first deflate call, which writes the header.
    deflateSetHeader(&z, &cabecalho);
    // The bound plus some slack lets the single Z_FINISH call below complete the stream; the array
    // is then cut to what was written.
    QByteArray saida(int(deflateBound(&z, uLong(dados.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.constData()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef *>(saida.data());
    z.avail_out = uInt(saida.size());
    deflate(&z, Z_FINISH);
    saida.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return saida;
}

// Inflates in blocks of 16384 bytes until zlib reports something other than Z_OK: 40000 bytes come
// out as 16384, 16384 and 7232. Z_STREAM_END arrives only after the trailer's checksum and length
// have matched. A truncated stream ends the loop with another code, and the partial output is
// dropped. Bytes after the first gzip member are not read.
QByteArray GunzipTeste(const QByteArray &dados, bool *ok)
{
    z_stream z{};
    int r = inflateInit2(&z, 16 + MAX_WBITS);
    QByteArray saida;
    if (r == Z_OK) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.constData()));
        z.avail_in = uInt(dados.size());
        char bloco[16384];
        do {
            z.next_out = reinterpret_cast<Bytef *>(bloco);
            z.avail_out = sizeof bloco;
            r = inflate(&z, Z_NO_FLUSH);
            saida.append(bloco, int(sizeof bloco - z.avail_out));
        } while (r == Z_OK);
        inflateEnd(&z);
    }
    if (ok)
        *ok = r == Z_STREAM_END;
    return r == Z_STREAM_END ? saida : QByteArray();
}

namespace {
// Raw deflate of one mebibyte of zeros ending in a full flush: it refers to nothing before it,
// so copies of it one after another inflate to that many mebibytes.
QByteArray MebibyteDeZerosDeflate()
{
    // Compressed on the first call and kept, since each later use needs the same bytes.
    static const QByteArray bloco = [] {
        const QByteArray zeros(1 << 20, '\0');
        z_stream z{};
        // Negative window bits give raw deflate with no header or trailer, without which the
        // pieces could not be joined.
        deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        QByteArray saida(int(deflateBound(&z, zeros.size())) + 64, Qt::Uninitialized);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = uInt(zeros.size());
        z.next_out = reinterpret_cast<Bytef *>(saida.data());
        z.avail_out = uInt(saida.size());
        // The flush ends on a byte boundary and does not mark the block as final, so another copy
        // or the closing block can follow directly.
        deflate(&z, Z_FULL_FLUSH);
        saida.resize(qsizetype(z.total_out));
        deflateEnd(&z);
        return saida;
    }();
    return bloco;
}

// A complete raw deflate stream and the CRC-32 of what it inflates to, the two things both
// containers need.
struct TZerosDeflate
{
    QByteArray dados;
    quint32 crc = 0;
};

TZerosDeflate ZerosDeflate(qint64 mebibytes)
{
    TZerosDeflate z;
    const QByteArray bloco = MebibyteDeZerosDeflate();
    z.dados.reserve(bloco.size() * mebibytes + 2);
    const QByteArray zeros(1 << 20, '\0');
    const uLong crcBloco = crc32(0, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(zeros.size()));
    uLong crc = crc32(0, nullptr, 0);
    for (qint64 i = 0; i < mebibytes; ++i) {
        z.dados += bloco;
        // Derives the checksum of the joined data from the two checksums and the length of the
        // second part, so the zeros of one mebibyte are summed once however many are asked for.
        crc = crc32_combine(crc, crcBloco, 1 << 20);
    }
    z.dados += QByteArray("\x03\x00", 2);   // the last block, empty
    z.crc = quint32(crc);
    return z;
}

// Writes the low `bytes` bytes of the value, least significant first, as gzip and ZIP store
// numbers: 0x04034b50 in four bytes gives 50 4b 03 04. Higher bits are dropped.
void Acrescenta(QByteArray &saida, quint32 valor, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        saida += char((valor >> (8 * i)) & 0xFF);
}
} // namespace

QByteArray GzipDeZeros(qint64 mebibytes)
{
    const TZerosDeflate z = ZerosDeflate(mebibytes);
    // The length is explicit because the header holds zero bytes, at which a plain string
    // constructor would stop.
    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);
    gzip += z.dados;
    Acrescenta(gzip, z.crc, 4);
    // The trailer is the checksum and then the inflated size modulo 2^32: 3 mebibytes are stored
    // as 3145728.
    Acrescenta(gzip, quint32(mebibytes << 20), 4);
    return gzip;
}

QByteArray ZipDeZeros(const QByteArray &nome, qint64 mebibytes)
{
    const TZerosDeflate z = ZerosDeflate(mebibytes);
    // The local and central headers repeat the same fields, so one lambda writes both: 30 bytes
    // for the local one and 46 for the central one, followed by the name.
    const auto cabecalho = [&](bool central) {
        QByteArray h;
        Acrescenta(h, central ? 0x02014b50 : 0x04034b50, 4);
        if (central)
            Acrescenta(h, 20, 2);   // made by
        Acrescenta(h, 20, 2);       // needed
        Acrescenta(h, 0, 2);        // flags
        Acrescenta(h, 8, 2);        // deflated
        Acrescenta(h, 0, 2);        // time
        Acrescenta(h, 0x21, 2);     // 1980-01-01
        Acrescenta(h, z.crc, 4);
        Acrescenta(h, quint32(z.dados.size()), 4);
        // The field has 32 bits and no ZIP64 record is written, so 4095 mebibytes (4293918720
        // bytes) is the largest count that fits.
        Acrescenta(h, quint32(mebibytes << 20), 4);
        Acrescenta(h, quint32(nome.size()), 2);
        Acrescenta(h, 0, 2);        // extra
        if (central) {
            Acrescenta(h, 0, 2);    // comment
            Acrescenta(h, 0, 2);    // disk
            Acrescenta(h, 0, 2);    // internal attributes
            Acrescenta(h, 0, 4);    // external attributes
            Acrescenta(h, 0, 4);    // offset of the local header
        }
        return h + nome;
    };
    QByteArray zip = cabecalho(false) + z.dados;
    const QByteArray central = cabecalho(true);
    // Taken before the central directory is appended, because the end record needs the offset
    // where it starts: a 5-byte name and 1000 bytes of data give 30 + 5 + 1000 = 1035.
    const quint32 inicioCentral = quint32(zip.size());
    zip += central;
    // The end record: two disk numbers, the entry count on this disk and in total, the size and
    // offset of the central directory, and an empty comment.
    Acrescenta(zip, 0x06054b50, 4);
    Acrescenta(zip, 0, 2);
    Acrescenta(zip, 0, 2);
    Acrescenta(zip, 1, 2);
    Acrescenta(zip, 1, 2);
    Acrescenta(zip, quint32(central.size()), 4);
    Acrescenta(zip, inicioCentral, 4);
    Acrescenta(zip, 0, 2);
    return zip;
}
