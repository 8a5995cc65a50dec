#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

// Reading a PDF the way a person would, with poppler's and zbar's tools. Each fails the test
// when the tool cannot run or refuses the file.

// The text, laid out as on the page (pdftotext -layout); pages end with a form feed.
QString TextoPdf(const QString &arquivo);
// pdfinfo's report; with metadados, the XMP metadata instead.
QString InfoPdf(const QString &arquivo, bool metadados = false);
// pdffonts' table of the fonts.
QString FontesPdf(const QString &arquivo);
// The data of every bar code and QR code that zbarimg reads on the pages rendered at that
// resolution.
QStringList CodigosPdf(const QString &arquivo, int dpi = 300);
// One page (from 1) as pdftoppm draws it at that resolution; a point of the page is dpi / 72
// pixels.
QImage PaginaPdf(const QString &arquivo, int pagina = 1, int dpi = 144);

// One picture of a PDF as pdfimages lists it: its size in pixels and the resolution it is
// drawn at on the page.
struct ImagemPdf
{
    int pagina = 0;
    int largura = 0;
    int altura = 0;
    double ppiX = 0;
    double ppiY = 0;
};
// The pictures of the pages (pdfimages -list), soft masks left out.
std::vector<ImagemPdf> ImagensPdf(const QString &arquivo);

// One word of a PDF as pdftotext places it: its page (from 1) and its box in points from the
// page's top left.
struct PalavraPdf
{
    int pagina = 0;
    QString texto;
    QRectF caixa;
};
// The words of the pages (pdftotext -bbox).
std::vector<PalavraPdf> PalavrasPdf(const QString &arquivo);
