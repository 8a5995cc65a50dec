/*
 * Paints one page of the display list through a QPainter, taking the items in list order, so a
 * later item covers an earlier one where they overlap. Each rectangle goes from report units to
 * device units first; then come the fill, the content by kind and the borders. Text has three
 * paths: the measured layout, an HTML document, or plain drawText. Only the measured path scales
 * the painter, inside a save and restore; the others work in coordinates already converted.
 */
#include "report/PinturaRelatorio.h"

#include "Exception.h"
#include "report/CodigoBarrasRelatorio.h"
#include "report/FontesRelatorio.h"
#include "report/TextoRicoRelatorio.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>

namespace {

// Holds the device units per report unit on each axis. At 1200 dpi the factor is 1200 / 96 = 12.5,
// so a rectangle 96 units wide becomes 1200 wide.
class Escala
{
public:
    explicit Escala(const QPainter &p)
        : m_x(p.device()->logicalDpiX() / 96.0), m_y(p.device()->logicalDpiY() / 96.0) {}
    QRectF operator()(const QRectF &r) const { return QRectF(r.x() * m_x, r.y() * m_y, r.width() * m_x, r.height() * m_y); }
    // Uses the horizontal factor for lines in both directions. A negative thickness becomes 0,
    // which Qt draws as a one-pixel line at any scale.
    double Traco(double unidades) const { return std::max(0.0, unidades * m_x); }
    // From report units to the device's, about the painter's origin.
    void Aplica(QPainter &p) const { p.scale(m_x, m_y); }

private:
    double m_x, m_y;
};

// Each side is its own line centred on the rectangle's edge, so half the thickness falls outside
// it. The square caps lengthen each line by half its thickness, which fills the corner where two
// sides meet.
void DesenhaBordasRelatorio(QPainter &p, const QRectF &r, const TBordas &b, const Escala &e)
{
    if (!b.Alguma())
        return;
    p.setPen(QPen(b.cor, e.Traco(b.espessura), Qt::SolidLine, Qt::SquareCap));
    if (b.topo)
        p.drawLine(r.topLeft(), r.topRight());
    if (b.base)
        p.drawLine(r.bottomLeft(), r.bottomRight());
    if (b.esquerda)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (b.direita)
        p.drawLine(r.topRight(), r.bottomRight());
}

// Laid out on the painter's device, clipped to the item like plain text.
void DesenhaHtmlRelatorio(QPainter &p, const TItemExibicao &item, const QRectF &r)
{
    TDocumentoTextoRelatorio documento;
    MontaDocumentoRelatorio(documento, item.texto, item.fonte, item.alinhamento, item.quebraLinha, r.width(),
                            p.device());
    // A document taller than the item gives a negative offset, and the clip then cuts it equally
    // at both ends: 140 high in 100 starts 20 above the top.
    const double topo = item.centroVertical ? r.top() + (r.height() - documento.size().height()) / 2 : r.top();
    p.save();
    // Set before the translate, because r is in the coordinates that hold until then.
    p.setClipRect(r, Qt::IntersectClip);
    p.translate(r.left(), topo);
    QAbstractTextDocumentLayout::PaintContext contexto;
    contexto.palette.setColor(QPalette::Text, item.fonte.cor);
    documento.documentLayout()->draw(&p, contexto);
    p.restore();
}

// The layout the engine measured, in report units; a cut text down to its last whole line that
// leaves room for the mark, and the mark under it.
void DesenhaTextoMedidoRelatorio(QPainter &p, const TItemExibicao &item, const QRectF &r, const Escala &e)
{
    // Laid out at the item's width in report units, not at r's, so the line breaks do not depend
    // on the device's resolution.
    const TTextoDispostoRelatorio texto(item.texto, item.html, item.fonte, item.alinhamento, item.quebraLinha,
                                        item.ret.width());
    p.save();
    // The move comes before the scale because r is already in device units; after it, the offset
    // would be scaled twice.
    p.translate(r.topLeft());
    e.Aplica(p);
    if (!item.cortado) {
        const double sobra = item.ret.height() - texto.Altura();
        // Only spare height is shared out; a text slightly taller than the item keeps its first
        // line at the top.
        if (item.centroVertical && sobra > 0)
            p.translate(0, sobra / 2);
        texto.Desenha(p, item.fonte.cor, item.ret.height());
        p.restore();
        return;
    }
    TFonteRelatorio fonteMarca = item.fonte;
    fonteMarca.italico = true;
    const QString marca = MarcaCorteRelatorio(fonteMarca, item.ret.width());
    // In a column narrower than the mark, the mark passes its edge rather than be cut.
    const double larguraMarca = std::max(
        item.ret.width(),
        QFontMetricsF(FonteQtRelatorio(fonteMarca), DispositivoMedidaRelatorio()).horizontalAdvance(marca) + 1);
    // The extra unit in the width is the slack that the one-line test of TTextoDispostoRelatorio
    // asks for.
    const TTextoDispostoRelatorio textoMarca(marca, false, fonteMarca, item.alinhamento, false, larguraMarca);
    // With an item 100 high, a mark of 15 and lines of 20, the limit is 85, the text stops at 80
    // and the mark takes 80 to 95. When the mark is taller than the item the limit is 0 and the
    // mark stands alone, at its full height.
    const double ate = texto.AteLinhaInteira(std::max(0.0, item.ret.height() - textoMarca.Altura()));
    texto.Desenha(p, item.fonte.cor, ate);
    p.translate(0, ate);
    textoMarca.Desenha(p, item.fonte.cor, textoMarca.Altura());
    p.restore();
}

// A measured item goes first, whether HTML or not, since its layout handles both.
void DesenhaTextoRelatorio(QPainter &p, const TItemExibicao &item, const QRectF &r, const Escala &e)
{
    if (item.texto.isEmpty())
        return;
    if (item.medido) {
        DesenhaTextoMedidoRelatorio(p, item, r, e);
        return;
    }
    if (item.html) {
        DesenhaHtmlRelatorio(p, item, r);
        return;
    }
    p.setFont(FonteQtRelatorio(item.fonte));
    p.setPen(item.fonte.cor);
    QTextOption opcao;
    Qt::Alignment alinhamento = item.centroVertical ? Qt::AlignVCenter : Qt::AlignTop;
    switch (item.alinhamento) {
    case TAlinhamento::Esquerda:
        alinhamento |= Qt::AlignLeft;
        break;
    case TAlinhamento::Centro:
        alinhamento |= Qt::AlignHCenter;
        break;
    case TAlinhamento::Direita:
        alinhamento |= Qt::AlignRight;
        break;
    case TAlinhamento::Justificado:
        alinhamento |= Qt::AlignJustify;
        break;
    }
    opcao.setAlignment(alinhamento);
    opcao.setWrapMode(item.quebraLinha ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    p.drawText(r, item.texto, opcao);
}

void DesenhaImagemRelatorio(QPainter &p, const TItemExibicao &item, const QRectF &r)
{
    const QImage imagem = QImage::fromData(item.imagem);
    if (imagem.isNull())
        return;
    QRectF destino = r;
    // Esticar fills the rectangle and ignores proportions, Escalar fits the image by enlarging or
    // reducing it, and Centralizar only reduces one that is too large. In a 100 by 100 rectangle,
    // a 200 by 100 image becomes 100 by 50, starting 25 below the top.
    if (item.ajuste != TAjusteImagem::Esticar) {
        QSizeF tamanho = imagem.size();
        if (item.ajuste == TAjusteImagem::Escalar || tamanho.width() > r.width() || tamanho.height() > r.height())
            tamanho.scale(r.size(), Qt::KeepAspectRatio);
        destino = QRectF(QPointF(), tamanho);
        destino.moveCenter(r.center());
    }
    p.drawImage(destino, imagem);
}

void DesenhaCodigoRelatorio(QPainter &p, const TItemExibicao &item, const QRectF &r)
{
    if (item.texto.isEmpty())
        return;
    TSimboloCodigo simbolo;
    try {
        simbolo = item.tipo == TTipoControle::QRCode ? SimboloQRCode(item.texto.toUtf8())
                                                     : SimboloCode128(item.texto.toLatin1());
    } catch (const Exception &) {
        // A text the encoder refuses leaves only the symbol out; the item's fill and borders and
        // the rest of the page are still drawn.
        return;
    }
    // An empty size would make the divisions below divide by zero.
    if (simbolo.tamanho.isEmpty())
        return;
    QRectF destino = r;
    // A QR code keeps its proportions and is centred; a Code 128 stretches over the whole
    // rectangle.
    if (item.tipo == TTipoControle::QRCode) {
        QSizeF tamanho = simbolo.tamanho;
        tamanho.scale(r.size(), Qt::KeepAspectRatio);
        destino = QRectF(QPointF(), tamanho);
        destino.moveCenter(r.center());
    }
    // A symbol 25 modules wide in a space of 100 gives sx = 4, so a module at x = 3 starts 12 from
    // the left edge.
    const double sx = destino.width() / simbolo.tamanho.width();
    const double sy = destino.height() / simbolo.tamanho.height();
    // An outline would widen the bars and narrow the gaps between them.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const QRectF &m : simbolo.modulos)
        p.drawRect(QRectF(destino.x() + m.x() * sx, destino.y() + m.y() * sy, m.width() * sx, m.height() * sy));
    p.setBrush(Qt::NoBrush);
}

} // namespace

QString MarcaCorteRelatorio(const TFonteRelatorio &fonte, double largura)
{
    const QString marca = QStringLiteral("(cortado)");
    const QFontMetricsF medida(FonteQtRelatorio(fonte), DispositivoMedidaRelatorio());
    return medida.horizontalAdvance(marca) <= largura ? marca : QStringLiteral("\u2026");
}

void DesenhaPaginaRelatorio(QPainter &painter, const TPaginaExibicao &pagina)
{
    const Escala escala(painter);
    for (const TItemExibicao &item : pagina.itens) {
        const QRectF r = escala(item.ret);
        if (item.preenchimento.isValid())
            painter.fillRect(r, item.preenchimento);
        switch (item.tipo) {
        case TTipoControle::Texto:
        case TTipoControle::Memo:
        case TTipoControle::TextoSistema:
            DesenhaTextoRelatorio(painter, item, r, escala);
            break;
        case TTipoControle::Imagem:
            DesenhaImagemRelatorio(painter, item, r);
            break;
        case TTipoControle::Caixa:
            painter.setPen(QPen(item.bordas.cor, escala.Traco(item.espessuraLinha)));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
            break;
        case TTipoControle::Linha:
            painter.setPen(QPen(item.bordas.cor, escala.Traco(item.espessuraLinha)));
            // The longer side gives the direction: 200 by 2 is a horizontal line along the top, 2
            // by 200 a vertical one along the left. Equal sides count as horizontal.
            if (r.width() >= r.height())
                painter.drawLine(r.topLeft(), r.topRight());
            else
                painter.drawLine(r.topLeft(), r.bottomLeft());
            break;
        case TTipoControle::Code128:
        case TTipoControle::QRCode:
            DesenhaCodigoRelatorio(painter, item, r);
            break;
        }
        // Borders come last so that neither the fill nor the content covers them.
        DesenhaBordasRelatorio(painter, r, item.bordas, escala);
    }
}
