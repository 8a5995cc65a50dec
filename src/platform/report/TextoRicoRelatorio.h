#pragma once

#include "report/RelatorioModelo.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QTextOption>

#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;

// Texts of controls that allow HTML (<b>, <i>, <u>, <br>, <font color=...>, &amp; ...): laid out
// as rich text in the control's font, alignment and width.

// A rich-text document that reads nothing: every resource it asks for (pictures, style sheets,
// backgrounds) comes back empty, and a picture takes no room and draws nothing. A report prints
// pictures only through its picture controls.
class TDocumentoTextoRelatorio : public QTextDocument
{
public:
    explicit TDocumentoTextoRelatorio(QObject *pai = nullptr);

protected:
    QVariant loadResource(int tipo, const QUrl &nome) override;
};

// Stands in for the layout's own picture handler, which would load the named file itself.
class TImagemVaziaRelatorio : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument *documento, int posicao, const QTextFormat &formato) override;
    void drawObject(QPainter *pintor, const QRectF &ret, QTextDocument *documento, int posicao,
                    const QTextFormat &formato) override;
};

// What a rich text's tables cost. Reading HTML builds every table as a full grid of rows times
// columns, spans included (one cell of colspan 20480 is 20480 cells to build and merge), and a
// table inside a table is laid out again for every level around it (about threefold a level).
// Lists, blocks and inline markup stay linear.
constexpr int ProfundidadeMaximaTabelasRelatorio = 4;
// The grid cells of all tables together, each counted threefold for every table around it.
constexpr qint64 LimiteCelulasTextoRicoRelatorio = 1000;
// Every element, inline ones included, as written (a table is three levels: table, row, cell).
// Reading nesting costs the square of its depth, small at this depth.
constexpr int ProfundidadeMaximaElementosRelatorio = 100;
// Reading matches the rules of the style sheets against every element after them and each of its
// ancestors: a rule kept under a plain element name only against elements of that name, any
// other ("*", ".c", "#a", one inside "@media") against all of them; one that then looks for an
// ancestor (a space, ">", "+", "~", or anything not a plain name) costs about the depth it is
// matched at. The bound is some ten milliseconds of reading.
constexpr qint64 LimiteCustoEstilosRelatorio = 200000;

struct TCustoTextoRicoRelatorio
{
    // Releitura: the written text, judged again, is not what was judged (the layout would build
    // other tables from it).
    enum class TExcesso { Nenhum, Profundidade, Celulas, Aninhamento, Estilos, Releitura };
    TExcesso excesso = TExcesso::Nenhum;
    // How deep tables nest (0: no table).
    int profundidade = 0;
    // The weighted grid cells of the document (it saturates a little past the bound).
    qint64 celulas = 0;
    // How deep elements nest as written (0: no element).
    int aninhamento = 0;
    // Style rules matched against elements and their ancestors (it saturates past the bound).
    qint64 estilos = 0;
    bool Dentro() const { return excesso == TExcesso::Nenhum; }
    // What the text has too much of: "tabelas aninhadas em mais de 4 níveis", "elementos
    // aninhados em mais de 100 níveis", "regras de estilo demais para os seus elementos".
    QString Excesso() const;
    // What it may have: "4" (empty where no amount says it).
    QString Limite() const;
};

// One table as judged and written: its level (1 outside any table), grid and cells with the
// spans they end up with once merged, row by row.
struct TTabelaJulgadaRelatorio
{
    struct TCelula
    {
        int linha = 0, coluna = 0, linhas = 1, colunas = 1;
        bool operator==(const TCelula &) const = default;
    };
    int nivel = 1;
    int linhas = 0;
    int colunas = 0;
    std::vector<TCelula> celulas;
    bool operator==(const TTabelaJulgadaRelatorio &) const = default;
};

// A rich text read once, judged and written back: `html` is the only text the layout is given.
struct TTextoRicoRelatorio
{
    TCustoTextoRicoRelatorio custo;
    // Within the bound: the text as read, written again with every table well formed and its
    // spans as judged; empty past the bound.
    QString html;
    // The tables of `html` in document order (within the bound).
    std::vector<TTabelaJulgadaRelatorio> tabelas;
};

// The one judgement of what a rich text costs: reads the HTML once (no resource, linear time,
// character references decoded as the layout's reader decodes them, also in tag and attribute
// names), judges its tables and writes it back, then judges the written text again, which must
// build the same tables. Past the bound the text prints as plain text.
TTextoRicoRelatorio JulgaTextoRicoRelatorio(const QString &html);
inline TCustoTextoRicoRelatorio AvaliaTextoRicoRelatorio(const QString &html)
{
    return JulgaTextoRicoRelatorio(html).custo;
}

// A value as HTML that prints as it is: "<" and "&" as themselves, spaces and line breaks kept.
QString EscapaHtmlRelatorio(const QString &valor);
// Fills the document with the HTML laid out at that width on that device (its units); HTML past
// the cost bound goes in as plain text, as typed.
void MontaDocumentoRelatorio(QTextDocument &documento, const QString &html, const TFonteRelatorio &fonte,
                             TAlinhamento alinhamento, bool quebraLinha, double largura, QPaintDevice *dispositivo);
// The height of the HTML in the control's font and width, in report units.
double AlturaHtmlRelatorio(const TControle &controle, const QString &html);

// A text as a growing control prints it: laid out once as a document in report units on the
// measuring device, rich text as the judge wrote it (MontaDocumentoRelatorio), plain text as it
// is. The engine sizes the control by it and the painter draws this same layout, scaled.
class TTextoDispostoRelatorio
{
public:
    TTextoDispostoRelatorio(const QString &texto, bool html, const TFonteRelatorio &fonte, TAlinhamento alinhamento,
                            bool quebraLinha, double largura);
    double Altura() const;
    // How far down the text shows in whole lines when it may show down to `limite`: the top of
    // the first line that `limite` would cut (and of those beside it that the cut then crosses).
    double AteLinhaInteira(double limite) const;
    // Draws it with its top left at the painter's origin, in report units, down to `ate`.
    void Desenha(QPainter &pintor, const QColor &cor, double ate) const;

private:
    double m_largura;
    // Plain text that holds on one line is laid out as that line alone, as the document lays
    // out its one block; everything else goes into the document.
    QString m_linha;
    QFont m_fonte;
    QTextOption m_opcao;
    bool m_umaLinha = false;
    double m_alturaLinha = 0;
    // Shared with the layouts made lately of the same text in the same font, alignment and width.
    std::shared_ptr<const TDocumentoTextoRelatorio> m_documento;
};
// What the HTML prints, as plain text (past the cost bound: the text as typed).
QString TextoSimplesHtmlRelatorio(const QString &html);
