#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// ZIP containers and .xlsx workbooks written by hand for tests (libzip, deflated entries).

using EntradasZip = std::vector<std::pair<QString, QByteArray>>;

// A path in the running test's base folder.
QString ArquivoTeste(const QString &nome);

// Writes the entries in the given order; fails the test when the file cannot be written.
void GravaZip(const QString &caminho, const EntradasZip &entradas);

// One workbook. The first sheet (in the workbook's order) is stored as
// "xl/worksheets/sheet2.xml" and the second as "sheet1.xml", so a reader that takes the
// file names for the order reads the wrong one.
struct XlsxTeste
{
    QString linhas;               // the <row> elements of the first sheet's <sheetData>
    QString linhasSegundaAba;     // same for a second sheet, which must never be read
    QStringList textos;           // shared strings, plain
    QString numFmts;              // <numFmt> elements
    QString cellXfs = QStringLiteral("<xf numFmtId=\"0\"/>");   // <xf> elements
    bool data1904 = false;
};

void GravaXlsx(const QString &caminho, const XlsxTeste &planilha);

// A gzip stream with modification time 0 and operating system 255, as the tax authority sends.
QByteArray GzipTeste(const QByteArray &dados);
// The contents of a gzip stream; *ok false (and an empty result) when it is not a whole one.
QByteArray GunzipTeste(const QByteArray &dados, bool *ok = nullptr);

// A gzip stream of that many mebibytes of zeros, about a kilobyte per mebibyte, built without
// holding the zeros.
QByteArray GzipDeZeros(qint64 mebibytes);
// A ZIP container of one deflated entry of that many mebibytes of zeros, sizes and CRC as
// they are (up to 4 GiB less one byte).
QByteArray ZipDeZeros(const QByteArray &nome, qint64 mebibytes);
