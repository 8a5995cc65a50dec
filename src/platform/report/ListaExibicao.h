#pragma once

#include "report/RelatorioModelo.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

// A laid-out report: pages of named items at their place on the page, in report units, with
// their texts resolved. Every output (preview, printer, PDF) draws from it, and tests read it.
struct TItemExibicao
{
    QString nome;
    QString banda;
    TTipoControle tipo = TTipoControle::Texto;
    QRectF ret;             // on the page, margins included
    QString texto;          // texts; Code 128 and QR: the data encoded
    bool html = false;      // texto is HTML
    TFonteRelatorio fonte;
    TAlinhamento alinhamento = TAlinhamento::Esquerda;
    bool centroVertical = false;
    bool quebraLinha = true;
    // Laid out as the engine measured it (TTextoDispostoRelatorio), drawn scaled to the device.
    bool medido = false;
    // A measured text that ran past the page's end: it shows down to its last whole line that
    // leaves room for the mark, MarcaCorteRelatorio, which follows it.
    bool cortado = false;
    QColor preenchimento;
    TBordas bordas;
    QByteArray imagem;      // image: the picture data (empty: nothing drawn)
    TAjusteImagem ajuste = TAjusteImagem::Centralizar;
    double espessuraLinha = 1;
};

struct TPaginaExibicao
{
    QSizeF tamanho;          // report units
    bool paisagem = false;
    int relatorio = 0;       // which report of the job (0-based)
    int numero = 0;          // within its report, 1-based
    int total = 0;           // pages of its report
    std::vector<TItemExibicao> itens;

    // Items by name (without case), in drawing order.
    std::vector<const TItemExibicao *> Itens(const QString &nome) const;
    // The texts of the page's text items as they print (HTML as plain text; a cut text whole),
    // top to bottom, left to right.
    QStringList Textos() const;
};

struct TListaExibicao
{
    QString titulo;
    QString palavrasChave;
    std::vector<TPaginaExibicao> paginas;
};
