/*
 * Lays out plain and HTML text with Qt, so that a report measures and draws from the same layout.
 * HTML passes through JulgaTextoRicoRelatorio first; a text outside its limits is shown as plain
 * text, tags included. TTextoDispostoRelatorio works in report units on the measuring device: a
 * short plain text is kept as a single line, and the others share recently built documents. A
 * caller reads the height, asks where the last whole line ends if the text must be cut, and then
 * draws down to there.
 */
#include "report/TextoRicoRelatorio.h"

#include "report/FontesRelatorio.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// With wrapping on, a word wider than the whole line is broken inside rather than left to pass the
// edge.
QTextOption OpcaoTextoRelatorio(TAlinhamento alinhamento, bool quebraLinha)
{
    QTextOption opcao;
    switch (alinhamento) {
    case TAlinhamento::Esquerda: opcao.setAlignment(Qt::AlignLeft); break;
    case TAlinhamento::Centro: opcao.setAlignment(Qt::AlignHCenter); break;
    case TAlinhamento::Direita: opcao.setAlignment(Qt::AlignRight); break;
    case TAlinhamento::Justificado: opcao.setAlignment(Qt::AlignJustify); break;
    }
    opcao.setWrapMode(quebraLinha ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return opcao;
}

} // namespace

TDocumentoTextoRelatorio::TDocumentoTextoRelatorio(QObject *pai) : QTextDocument(pai)
{
    // Image objects go to a handler that draws nothing. The document is its parent and deletes it.
    documentLayout()->registerHandler(QTextFormat::ImageObject, new TImagemVaziaRelatorio(this));
}

// Gives nothing for any address, where the base class would try to read a local file.
QVariant TDocumentoTextoRelatorio::loadResource(int, const QUrl &)
{
    return {};
}

QSizeF TImagemVaziaRelatorio::intrinsicSize(QTextDocument *, int, const QTextFormat &)
{
    return {};
}

void TImagemVaziaRelatorio::drawObject(QPainter *, const QRectF &, QTextDocument *, int, const QTextFormat &)
{
}

QString EscapaHtmlRelatorio(const QString &valor)
{
    const QString escapado = valor.toHtmlEscaped();
    // HTML joins runs of blanks and drops those at the ends, so a value that has them needs the
    // pre-wrap span. "a < b" is only escaped; "a  b", with two spaces, is also wrapped.
    const bool espacos = valor.contains(u"  "_s) || valor.contains(u'\n') || valor.contains(u'\t')
        || valor.startsWith(u' ') || valor.endsWith(u' ');
    if (!espacos)
        return escapado;
    QString semRetorno = escapado;
    // Leaves one line break, not two characters, for each "\r\n".
    semRetorno.remove(u'\r');
    return u"<span style=\"white-space: pre-wrap\">"_s + semRetorno + u"</span>"_s;
}

QString TCustoTextoRicoRelatorio::Excesso() const
{
    switch (excesso) {
    case TExcesso::Profundidade:
        return u"tabelas aninhadas em mais de %1 níveis"_s.arg(ProfundidadeMaximaTabelasRelatorio);
    case TExcesso::Celulas:
        return u"tabelas grandes demais"_s;
    case TExcesso::Aninhamento:
        return u"elementos aninhados em mais de %1 níveis"_s.arg(ProfundidadeMaximaElementosRelatorio);
    case TExcesso::Estilos:
        return u"regras de estilo demais para os seus elementos"_s;
    case TExcesso::Releitura:
        return u"tabelas ou listas que se montariam de outra forma na impressão"_s;
    case TExcesso::Nenhum:
        break;
    }
    return {};
}

QString TCustoTextoRicoRelatorio::Limite() const
{
    switch (excesso) {
    case TExcesso::Celulas:
        return u"%1 células, contadas as colunas e linhas mescladas"_s.arg(LimiteCelulasTextoRicoRelatorio);
    case TExcesso::Aninhamento:
        return QString::number(ProfundidadeMaximaElementosRelatorio);
    case TExcesso::Estilos:
        return u"%1 combinações de regra de estilo, elemento e nível de aninhamento"_s.arg(LimiteCustoEstilosRelatorio);
    case TExcesso::Releitura:
        // This excess has no number to show.
        return {};
    // Nenhum shares the table depth with Profundidade, so the result means something only when a
    // limit was passed.
    case TExcesso::Profundidade:
    case TExcesso::Nenhum:
        break;
    }
    return QString::number(ProfundidadeMaximaTabelasRelatorio);
}

void MontaDocumentoRelatorio(QTextDocument &documento, const QString &html, const TFonteRelatorio &fonte,
                             TAlinhamento alinhamento, bool quebraLinha, double largura, QPaintDevice *dispositivo)
{
    // Font metrics come from this device, so the sizes the document reports are in that device's
    // units.
    documento.documentLayout()->setPaintDevice(dispositivo);
    documento.setDocumentMargin(0);
    documento.setDefaultFont(FonteQtRelatorio(fonte));
    documento.setDefaultTextOption(OpcaoTextoRelatorio(alinhamento, quebraLinha));
    // The layout reads only the text the judge wrote.
    const TTextoRicoRelatorio julgado = JulgaTextoRicoRelatorio(html);
    if (julgado.custo.Dentro())
        documento.setHtml(julgado.html);
    else
        documento.setPlainText(html);
    // The floor of 1 also keeps out -1, which tells QTextDocument not to break lines at all.
    documento.setTextWidth(std::max(1.0, largura));
}

// Uses the same settings and device as TTextoDispostoRelatorio, so the same HTML, font and width
// give the same height in both.
double AlturaHtmlRelatorio(const TControle &controle, const QString &html)
{
    TDocumentoTextoRelatorio documento;
    MontaDocumentoRelatorio(documento, html, controle.fonte, controle.alinhamento, controle.quebraLinha,
                            controle.ret.width(), DispositivoMedidaRelatorio());
    return documento.size().height();
}

namespace {

// The height of one line in the font as the document lays it out, by the font it resolves to.
double AlturaUmaLinhaRelatorio(const QFont &fonteQt, const TFonteRelatorio &fonte)
{
    // Kept for the life of the process, one entry per resolved font. The colour is no part of the
    // key, as it does not change the height.
    static QHash<QFont, double> alturas;
    if (const auto it = alturas.constFind(fonteQt); it != alturas.constEnd())
        return *it;
    TDocumentoTextoRelatorio documento;
    MontaDocumentoRelatorio(documento, QString(), fonte, TAlinhamento::Esquerda, false, 1000,
                            DispositivoMedidaRelatorio());
    documento.setPlainText(u"X"_s);
    const double altura = documento.size().height();
    alturas.insert(fonteQt, altura);
    return altura;
}

} // namespace

TTextoDispostoRelatorio::TTextoDispostoRelatorio(const QString &texto, bool html, const TFonteRelatorio &fonte,
                                                 TAlinhamento alinhamento, bool quebraLinha, double largura)
    : m_largura(std::max(1.0, largura)), m_fonte(FonteQtRelatorio(fonte), DispositivoMedidaRelatorio()),
      m_opcao(OpcaoTextoRelatorio(alinhamento, quebraLinha))
{
    QString simples = texto;
    simples.remove(u'\r');
    // Well inside the width, away from where a rounding could wrap it.
    m_umaLinha = !html && !simples.contains(u'\n') && !simples.contains(u'\t')
        && !simples.contains(QChar::LineSeparator) && !simples.contains(QChar::ParagraphSeparator)
        && QFontMetricsF(m_fonte, DispositivoMedidaRelatorio()).horizontalAdvance(simples) <= m_largura - 1;
    // No document is set on this path, so the other methods test m_umaLinha before they touch
    // m_documento. At a width of 100, a text 99 wide is kept as one line and one of 99.5 goes to a
    // document.
    if (m_umaLinha) {
        m_linha = simples;
        m_alturaLinha = AlturaUmaLinhaRelatorio(m_fonte, fonte);
        return;
    }
    // A report measures each text and draws it again, and repeats texts from row to row: the last
    // layouts are kept (a table of a few hundred cells takes milliseconds).
    struct TDisposto
    {
        QString chave;
        std::shared_ptr<const TDocumentoTextoRelatorio> documento;
    };
    // Ordered from the most to the least recently used.
    static std::vector<TDisposto> recentes;
    static const bool limpaAoSair = [] {
        // Documents go before the application that their fonts need.
        qAddPostRoutine([] { recentes.clear(); });
        return true;
    }();
    Q_UNUSED(limpaAoSair);
    constexpr std::size_t MaximoRecentes = 16;
    // The width has 17 digits so that two different doubles never share a layout. The text is
    // appended after the arg calls, so a "%1" inside it stays as it is. The colour is left out
    // because Desenha receives it.
    const QString chave = u"%1|%2|%3|%4|%5|%6|%7|%8|%9|"_s.arg(html).arg(fonte.familia).arg(fonte.tamanho).arg(
                              fonte.emPixels).arg(fonte.negrito).arg(fonte.italico).arg(int(alinhamento)).arg(
                              quebraLinha).arg(m_largura, 0, 'g', 17)
        + (html ? texto : simples);
    const auto achado = std::find_if(recentes.begin(), recentes.end(),
                                     [&](const TDisposto &d) { return d.chave == chave; });
    if (achado != recentes.end()) {
        m_documento = achado->documento;
        // Brings the entry found to the front and keeps the order of the rest: A B C with C found
        // becomes C A B. The document is taken before this, since afterwards achado points at
        // another entry.
        std::rotate(recentes.begin(), achado, achado + 1);
        return;
    }
    auto documento = std::make_shared<TDocumentoTextoRelatorio>();
    // Plain text goes in under the same options, read as it is.
    MontaDocumentoRelatorio(*documento, html ? texto : QString(), fonte, alinhamento, quebraLinha, m_largura,
                            DispositivoMedidaRelatorio());
    if (!html)
        documento->setPlainText(simples);
    documento->size();   // laid out now, once
    m_documento = documento;
    recentes.insert(recentes.begin(), {chave, m_documento});
    // Dropping the last entry does not destroy a layout still in use, because each
    // TTextoDispostoRelatorio shares ownership of its document.
    if (recentes.size() > MaximoRecentes)
        recentes.pop_back();
}

double TTextoDispostoRelatorio::Altura() const
{
    return m_umaLinha ? m_alturaLinha : m_documento->size().height();
}

double TTextoDispostoRelatorio::AteLinhaInteira(double limite) const
{
    // A single line is all or nothing: the limit comes back unchanged if the line fits, otherwise
    // 0.
    if (m_umaLinha)
        return limite + 0.01 >= m_alturaLinha ? limite : 0;
    const QAbstractTextDocumentLayout *layout = m_documento->documentLayout();
    double ate = limite;
    // Raising the cut to the start of one line may split a line beside it in another table cell,
    // so the blocks are read again until no line is split. With a limit of 50, a line from 30 to
    // 55 moves the cut to 30; a neighbour from 20 to 35, whole until then, moves it to 20.
    for (bool cortou = true; cortou;) {
        cortou = false;
        for (QTextBlock bloco = m_documento->begin(); bloco.isValid(); bloco = bloco.next()) {
            const QTextLayout *linhas = bloco.layout();
            if (!linhas)
                continue;
            // Line positions are relative to the block's own layout; this is that layout's origin
            // in the document.
            const double topo = layout->blockBoundingRect(bloco).top() - linhas->boundingRect().top();
            for (int i = 0; i < linhas->lineCount(); ++i) {
                const QTextLine linha = linhas->lineAt(i);
                const double inicio = topo + linha.y();
                // The 0.01 on each side keeps a line that ends right at the limit from counting as
                // cut through rounding.
                if (inicio < ate - 0.01 && inicio + linha.height() > ate + 0.01) {
                    ate = std::max(0.0, inicio);
                    cortou = true;
                }
            }
        }
    }
    return ate;
}

void TTextoDispostoRelatorio::Desenha(QPainter &pintor, const QColor &cor, double ate) const
{
    // Lines under `ate` are not drawn at all, so the page holds no hidden text; a clip only where
    // something would pass the area (a cut, a table wider than the width).
    const QRectF area(0, 0, m_largura, std::max(0.0, ate));
    // Both height and width must fit, with the same tolerance, for the clip to be skipped.
    const bool cabe = ate + 0.01 >= Altura() && (m_umaLinha || m_documento->size().width() <= m_largura + 0.01);
    pintor.save();
    if (!cabe)
        pintor.setClipRect(area, Qt::IntersectClip);
    if (m_umaLinha) {
        QTextLayout layout(m_linha, m_fonte, DispositivoMedidaRelatorio());
        layout.setTextOption(m_opcao);
        layout.beginLayout();
        QTextLine linha = layout.createLine();
        if (linha.isValid()) {
            // The alignment is applied within this width; it is the full one, so centred and
            // right-aligned text lands where it should.
            linha.setLineWidth(m_largura);
            linha.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
        pintor.setPen(cor);
        layout.draw(&pintor, QPointF(0, 0));
    } else {
        QAbstractTextDocumentLayout::PaintContext contexto;
        contexto.palette.setColor(QPalette::Text, cor);
        // Ends just above the cut, so a line that starts exactly there is not taken as touching
        // the area: for a cut at 80 the clip ends at 79.98.
        contexto.clip = area.adjusted(0, 0, 0, -0.02);
        m_documento->documentLayout()->draw(&pintor, contexto);
    }
    pintor.restore();
}

// Beyond the limits the text comes back with its tags, the same text that MontaDocumentoRelatorio
// would show. No font or width is set, as only the characters are read.
QString TextoSimplesHtmlRelatorio(const QString &html)
{
    const TTextoRicoRelatorio julgado = JulgaTextoRicoRelatorio(html);
    if (!julgado.custo.Dentro())
        return html;
    TDocumentoTextoRelatorio documento;
    documento.setHtml(julgado.html);
    return documento.toPlainText();
}
