#pragma once

#include "report/RelatorioModelo.h"

#include <QObject>
#include <QString>
#include <QTextDocument>
#include <QTextObjectInterface>

class QPaintDevice;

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

// What a rich text's tables cost, judged before anything lays it out. Reading HTML builds every
// table as a full grid of rows times columns, spans included (one cell of colspan 20480 is 20480
// cells to build and merge), and a table inside a table is laid out again for every level around
// it (about threefold a level). Lists, blocks and inline markup stay linear.
constexpr int ProfundidadeMaximaTabelasRelatorio = 4;
// The grid cells of all tables together, each counted threefold for every table around it.
constexpr qint64 LimiteCelulasTextoRicoRelatorio = 1000;
// What the markup may let the reading build before it is read: rows (plus one) times every cell
// with its colspan, whatever table each belongs to. A text past it is not read at all.
constexpr qint64 LimiteLeituraTextoRicoRelatorio = 5 * LimiteCelulasTextoRicoRelatorio;

struct TCustoTextoRicoRelatorio
{
    enum class TExcesso { Nenhum, Profundidade, Celulas };
    TExcesso excesso = TExcesso::Nenhum;
    // How deep tables nest as the reading builds them (0: no table; not known when not read).
    int profundidade = 0;
    // The weighted grid cells of the document as read, or the markup's bound when not read.
    qint64 celulas = 0;
    bool Dentro() const { return excesso == TExcesso::Nenhum; }
    // What the text has too much of: "tabelas aninhadas em mais de 4 níveis".
    QString Excesso() const;
    // What it may have: "4".
    QString Limite() const;
};
// The most grid cells reading the HTML can build, from its markup alone (no reading): rows plus
// one, times every cell with its colspan; it saturates a little past LimiteLeituraTextoRicoRelatorio.
qint64 CelulasPossiveisHtmlRelatorio(const QString &html);
// The one judgement of what a rich text costs: whether it prints as rich text in bounded time.
// Within it, reading the HTML and laying it out stay cheap; past it the text prints as plain text.
TCustoTextoRicoRelatorio AvaliaTextoRicoRelatorio(const QString &html);

// A value as HTML that prints as it is: "<" and "&" as themselves, spaces and line breaks kept.
QString EscapaHtmlRelatorio(const QString &valor);
// Fills the document with the HTML laid out at that width on that device (its units); HTML past
// the cost bound goes in as plain text, as typed.
void MontaDocumentoRelatorio(QTextDocument &documento, const QString &html, const TFonteRelatorio &fonte,
                             TAlinhamento alinhamento, bool quebraLinha, double largura, QPaintDevice *dispositivo);
// The height of the HTML in the control's font and width, in report units.
double AlturaHtmlRelatorio(const TControle &controle, const QString &html);
// What the HTML prints, as plain text (past the cost bound: the text as typed).
QString TextoSimplesHtmlRelatorio(const QString &html);
