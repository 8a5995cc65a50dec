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

// Tables inside tables are laid out again for every level around them: the layout's time grows
// about threefold with each level (19 levels take half a minute). Lists, blocks and inline markup
// stay linear. A text whose tables nest deeper than this prints as plain text.
constexpr int ProfundidadeMaximaTabelasRelatorio = 4;
// How deep tables nest in the HTML as the layout would build them (0: no table).
int ProfundidadeTabelasHtmlRelatorio(const QString &html);
// Whether the HTML lays out as rich text in bounded time.
bool HtmlDentroDoLimiteRelatorio(const QString &html);

// A value as HTML that prints as it is: "<" and "&" as themselves, spaces and line breaks kept.
QString EscapaHtmlRelatorio(const QString &valor);
// Fills the document with the HTML laid out at that width on that device (its units).
void MontaDocumentoRelatorio(QTextDocument &documento, const QString &html, const TFonteRelatorio &fonte,
                             TAlinhamento alinhamento, bool quebraLinha, double largura, QPaintDevice *dispositivo);
// The height of the HTML in the control's font and width, in report units.
double AlturaHtmlRelatorio(const TControle &controle, const QString &html);
// What the HTML prints, as plain text.
QString TextoSimplesHtmlRelatorio(const QString &html);
