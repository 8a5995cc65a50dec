#include "report/TextoRicoRelatorio.h"

#include "report/FontesRelatorio.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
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
        return {};
    case TExcesso::Profundidade:
    case TExcesso::Nenhum:
        break;
    }
    return QString::number(ProfundidadeMaximaTabelasRelatorio);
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
    // The layout reads only the text the judge wrote.
    const TTextoRicoRelatorio julgado = JulgaTextoRicoRelatorio(html);
    if (julgado.custo.Dentro())
        documento.setHtml(julgado.html);
    else
        documento.setPlainText(html);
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
    const TTextoRicoRelatorio julgado = JulgaTextoRicoRelatorio(html);
    if (!julgado.custo.Dentro())
        return html;
    TDocumentoTextoRelatorio documento;
    documento.setHtml(julgado.html);
    return documento.toPlainText();
}
