#include "report/TextoRicoRelatorio.h"

#include "report/FontesRelatorio.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextOption>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

TDocumentoTextoRelatorio::TDocumentoTextoRelatorio(QObject *pai) : QTextDocument(pai)
{
    documentLayout()->registerHandler(QTextFormat::ImageObject, new TImagemVaziaRelatorio(this));
}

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
    const bool espacos = valor.contains(u"  "_s) || valor.contains(u'\n') || valor.contains(u'\t')
        || valor.startsWith(u' ') || valor.endsWith(u' ');
    if (!espacos)
        return escapado;
    QString semRetorno = escapado;
    semRetorno.remove(u'\r');
    return u"<span style=\"white-space: pre-wrap\">"_s + semRetorno + u"</span>"_s;
}

namespace {

// A "<" that starts no tag ("Peso < 10") is text, not the start of a tag that swallows the rest.
QString HtmlTolerante(const QString &html)
{
    QString resultado;
    resultado.reserve(html.size());
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar proximo = i + 1 < html.size() ? html.at(i + 1) : QChar();
        const bool tag = proximo.isLetter() || proximo == u'/' || proximo == u'!';
        if (html.at(i) == u'<' && !tag)
            resultado += u"&lt;"_s;
        else
            resultado += html.at(i);
    }
    return resultado;
}

// The document as the HTML builds it, with no layout: reading the structure costs no layout time.
class TEstruturaHtmlRelatorio : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

int ProfundidadeQuadros(const QTextFrame *quadro)
{
    int maior = 0;
    for (const QTextFrame *filho : quadro->childFrames())
        maior = std::max(maior, ProfundidadeQuadros(filho) + 1);
    return maior;
}

} // namespace

int ProfundidadeTabelasHtmlRelatorio(const QString &html)
{
    // Only tables make frames; a text without the word has none.
    if (!html.contains(u"table"_s, Qt::CaseInsensitive))
        return 0;
    TEstruturaHtmlRelatorio documento;
    documento.setHtml(HtmlTolerante(html));
    return ProfundidadeQuadros(documento.rootFrame());
}

bool HtmlDentroDoLimiteRelatorio(const QString &html)
{
    return ProfundidadeTabelasHtmlRelatorio(html) <= ProfundidadeMaximaTabelasRelatorio;
}

void MontaDocumentoRelatorio(QTextDocument &documento, const QString &html, const TFonteRelatorio &fonte,
                             TAlinhamento alinhamento, bool quebraLinha, double largura, QPaintDevice *dispositivo)
{
    documento.documentLayout()->setPaintDevice(dispositivo);
    documento.setDocumentMargin(0);
    documento.setDefaultFont(FonteQtRelatorio(fonte));
    QTextOption opcao;
    switch (alinhamento) {
    case TAlinhamento::Esquerda: opcao.setAlignment(Qt::AlignLeft); break;
    case TAlinhamento::Centro: opcao.setAlignment(Qt::AlignHCenter); break;
    case TAlinhamento::Direita: opcao.setAlignment(Qt::AlignRight); break;
    case TAlinhamento::Justificado: opcao.setAlignment(Qt::AlignJustify); break;
    }
    opcao.setWrapMode(quebraLinha ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    documento.setDefaultTextOption(opcao);
    documento.setHtml(HtmlTolerante(html));
    documento.setTextWidth(std::max(1.0, largura));
}

double AlturaHtmlRelatorio(const TControle &controle, const QString &html)
{
    TDocumentoTextoRelatorio documento;
    MontaDocumentoRelatorio(documento, html, controle.fonte, controle.alinhamento, controle.quebraLinha,
                            controle.ret.width(), DispositivoMedidaRelatorio());
    return documento.size().height();
}

QString TextoSimplesHtmlRelatorio(const QString &html)
{
    TDocumentoTextoRelatorio documento;
    documento.setHtml(HtmlTolerante(html));
    return documento.toPlainText();
}
