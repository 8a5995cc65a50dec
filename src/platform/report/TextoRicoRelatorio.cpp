#include "report/TextoRicoRelatorio.h"

#include "report/FontesRelatorio.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextOption>
#include <QTextTable>

#include <algorithm>
#include <vector>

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

// Character references as the characters they stand for: the reader takes "<t&#100;>" as a cell
// and "col&#115;pan" as a span. Read with or without ";": one read too many only counts more.
QString SemReferenciasNumericas(const QString &html)
{
    if (!html.contains(u"&#"_s))
        return html;
    QString resultado;
    resultado.reserve(html.size());
    for (qsizetype i = 0; i < html.size(); ++i) {
        if (html.at(i) == u'&' && i + 2 < html.size() && html.at(i + 1) == u'#') {
            const bool hexa = html.at(i + 2) == u'x' || html.at(i + 2) == u'X';
            qsizetype fim = i + (hexa ? 3 : 2);
            char32_t codigo = 0;
            const qsizetype inicio = fim;
            for (; fim < html.size(); ++fim) {
                const char16_t c = html.at(fim).unicode();
                int digito = -1;
                if (c >= u'0' && c <= u'9')
                    digito = c - u'0';
                else if (hexa && c >= u'a' && c <= u'f')
                    digito = c - u'a' + 10;
                else if (hexa && c >= u'A' && c <= u'F')
                    digito = c - u'A' + 10;
                if (digito < 0)
                    break;
                codigo = std::min<char32_t>(codigo * (hexa ? 16 : 10) + char32_t(digito), 0x110000);
            }
            if (fim > inicio) {
                resultado += codigo < 0x110000 ? QString::fromUcs4(&codigo, 1) : QString(QChar::ReplacementCharacter);
                i = fim < html.size() && html.at(fim) == u';' ? fim : fim - 1;
                continue;
            }
        }
        resultado += html.at(i);
    }
    return resultado;
}

// "<td", "< TH ...": the tag opens at the "<" at i (the reader skips spaces after "<"; a letter after the
// name makes another tag).
bool AbreMarcaRelatorio(QStringView texto, qsizetype i, QStringView nome)
{
    qsizetype inicio = i + 1;
    while (inicio < texto.size() && texto.at(inicio).isSpace())
        ++inicio;
    if (inicio + nome.size() > texto.size() || texto.mid(inicio, nome.size()).compare(nome, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype depois = inicio + nome.size();
    return depois == texto.size() || !texto.at(depois).isLetter();
}

// The most the reading can build, from the markup alone: each table has at most as many rows as
// "<tr" tags in it (one when none), and at most as many columns as its cells with their colspans.
// Summed over any tables, that is at most (rows + 1) times all cells with all colspans. Rows,
// cells and spans are counted wherever they stand (comments, attribute values, outside a table):
// one counted that the reading does not build only makes the bound larger.
qint64 LimiteMarcacaoRelatorio(QStringView texto)
{
    constexpr qint64 teto = LimiteLeituraTextoRicoRelatorio + 1;
    qint64 linhas = 0;
    qint64 celulas = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c == u'<') {
            if (AbreMarcaRelatorio(texto, i, u"tr"))
                linhas = std::min(linhas + 1, teto);
            else if (AbreMarcaRelatorio(texto, i, u"td") || AbreMarcaRelatorio(texto, i, u"th"))
                celulas = std::min(celulas + 1, teto);
        } else if ((c == u'c' || c == u'C') && texto.mid(i, 7).compare(u"colspan", Qt::CaseInsensitive) == 0) {
            qsizetype k = i + 7;
            while (k < texto.size() && texto.at(k).isSpace())
                ++k;
            if (k == texto.size() || texto.at(k) != u'=')
                continue;
            // Quotes, spaces and a sign before the number: the reader takes "+7" and ' 7 ' as 7.
            ++k;
            while (k < texto.size() && (texto.at(k).isSpace() || QStringView(u"\"'+").contains(texto.at(k))))
                ++k;
            qint64 span = 0;
            for (; k < texto.size() && texto.at(k) >= u'0' && texto.at(k) <= u'9'; ++k)
                span = std::min(span * 10 + (texto.at(k).unicode() - u'0'), teto);
            celulas = std::min(celulas + span, teto);
        }
    }
    return (linhas + 1) * celulas;
}

// Each table's grid (rows times columns, spans included) counted threefold for every table
// around it, and how deep they nest, as the reading built them.
TCustoTextoRicoRelatorio CustoDocumentoRelatorio(const QTextDocument &documento)
{
    TCustoTextoRicoRelatorio custo;
    constexpr qint64 teto = LimiteCelulasTextoRicoRelatorio + 1;
    std::vector<std::pair<const QTextFrame *, int>> pendentes{{documento.rootFrame(), 0}};
    while (!pendentes.empty()) {
        const auto [quadro, nivel] = pendentes.back();
        pendentes.pop_back();
        custo.profundidade = std::max(custo.profundidade, nivel);
        if (const auto *tabela = qobject_cast<const QTextTable *>(quadro)) {
            qint64 peso = 1;
            for (int i = 1; i < nivel && peso < teto; ++i)
                peso *= 3;
            custo.celulas = std::min(custo.celulas + peso * qint64(tabela->rows()) * tabela->columns(), teto);
        }
        for (const QTextFrame *filho : quadro->childFrames())
            pendentes.emplace_back(filho, nivel + 1);
    }
    return custo;
}

} // namespace

QString TCustoTextoRicoRelatorio::Excesso() const
{
    switch (excesso) {
    case TExcesso::Profundidade:
        return u"tabelas aninhadas em mais de %1 níveis"_s.arg(ProfundidadeMaximaTabelasRelatorio);
    case TExcesso::Celulas:
        return u"tabelas grandes demais"_s;
    case TExcesso::Nenhum:
        break;
    }
    return {};
}

QString TCustoTextoRicoRelatorio::Limite() const
{
    if (excesso == TExcesso::Celulas)
        return u"%1 células, contadas as colunas e linhas mescladas"_s.arg(LimiteCelulasTextoRicoRelatorio);
    return QString::number(ProfundidadeMaximaTabelasRelatorio);
}

qint64 CelulasPossiveisHtmlRelatorio(const QString &html)
{
    // The text as written: the reading takes no more tags from the tolerant text than from it.
    return LimiteMarcacaoRelatorio(SemReferenciasNumericas(html));
}

TCustoTextoRicoRelatorio AvaliaTextoRicoRelatorio(const QString &html)
{
    const qint64 limite = CelulasPossiveisHtmlRelatorio(html);
    // Only tables cost more than their length, and the reader makes none without a cell.
    if (limite == 0)
        return {};
    TCustoTextoRicoRelatorio custo;
    // Past this the reading alone would take long: not read.
    if (limite > LimiteLeituraTextoRicoRelatorio) {
        custo.excesso = TCustoTextoRicoRelatorio::TExcesso::Celulas;
        custo.celulas = limite;
        return custo;
    }
    TEstruturaHtmlRelatorio documento;
    documento.setHtml(HtmlTolerante(html));
    custo = CustoDocumentoRelatorio(documento);
    if (custo.profundidade > ProfundidadeMaximaTabelasRelatorio)
        custo.excesso = TCustoTextoRicoRelatorio::TExcesso::Profundidade;
    else if (custo.celulas > LimiteCelulasTextoRicoRelatorio)
        custo.excesso = TCustoTextoRicoRelatorio::TExcesso::Celulas;
    return custo;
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
    // Judged on its own reading, before this document (whose layout is live) reads it.
    if (AvaliaTextoRicoRelatorio(html).Dentro())
        documento.setHtml(HtmlTolerante(html));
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
    if (!AvaliaTextoRicoRelatorio(html).Dentro())
        return html;
    TDocumentoTextoRelatorio documento;
    documento.setHtml(HtmlTolerante(html));
    return documento.toPlainText();
}
