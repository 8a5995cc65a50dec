#include "TestSupport.h"

#include "report/TextoRicoRelatorio.h"

#include <QRandomGenerator>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextCursor>
#include <QTextTable>

#include <algorithm>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using TExcesso = TCustoTextoRicoRelatorio::TExcesso;

// The text of the report that held every user: 1,001 characters, 55 cells of colspan 99999.
QString LarguraHostil()
{
    return u"<table><tr>"_s + u"<td colspan=99999>"_s.repeated(55);
}

// Hostile texts of every shape judged out, before or after reading; ordinary ones stay rich.
TEST(CustoTextoRicoRelatorio, TextosHostisForaTextosComunsDentro)
{
    const QString tabela10x10 = u"<table>"_s + (u"<tr>"_s + u"<td>c</td>"_s.repeated(10) + u"</tr>"_s).repeated(10)
        + u"</table>"_s;
    const struct
    {
        const char *nome;
        QString html;
        TExcesso excesso;
    } casos[] = {
        {"LargurasMescladas", LarguraHostil(), TExcesso::Celulas},
        {"LargurasSemTable", u"<tr>"_s + u"<td colspan=99999>"_s.repeated(55), TExcesso::Celulas},
        {"LargurasComReferencias", u"<table><tr>"_s + u"<t&#100; col&#x73;pan=&#57;9999>"_s.repeated(30), TExcesso::Celulas},
        {"LargurasComAspasEEspacos", u"<table><tr>"_s + u"<TD title=\">\" COLSPAN = '+99999'>"_s.repeated(30), TExcesso::Celulas},
        {"AlturasMescladas", u"<table>"_s + u"<tr><td rowspan=99999>x"_s.repeated(40), TExcesso::Celulas},
        {"MescladasEmTabelaAninhada", u"<table><tr><td><table><tr>"_s + u"<td colspan=99999>"_s.repeated(50), TExcesso::Celulas},
        // Read, and the table around it triples the cost of the inner one: 3 * 400 + 1.
        {"LargaDentroDeOutra", u"<table><tr><td><table><tr><td colspan=400>x</td></tr></table></td></tr></table>"_s, TExcesso::Celulas},
        {"DuasLargasSomam", u"<table><tr><td colspan=600>a</td></tr></table>"_s.repeated(2), TExcesso::Celulas},
        {"MuitasPequenas", u"<table><tr><td>x</td></tr></table>"_s.repeated(1001), TExcesso::Celulas},
        {"SinalNasMarcas", u"<table><tr>"_s + u"<t&#+100; colspan=&#+57;9999>"_s.repeated(6), TExcesso::Celulas},
        {"HexaNasMarcas", u"<table><tr>"_s + u"<t&#x64; col&#X73;pan=&#x39;9999>"_s.repeated(6), TExcesso::Celulas},
        {"TabelasPorReferencia", u"<t&#+97;ble><t&#x72;><t&#+100;>"_s.repeated(5), TExcesso::Profundidade},
        {"MescladasAninhadas", u"<table><tr><td colspan=300>"_s.repeated(2), TExcesso::Celulas},
        {"TrezentasPequenas", u"<table><tr><td>x</td></tr></table>"_s.repeated(300), TExcesso::Nenhum},
        {"CincoNiveis", u"<table><tr><td>"_s.repeated(5) + u"x"_s, TExcesso::Profundidade},
        {"Comum", u"<b>Valor</b> &amp; <i>Total</i><br><font color=red>x</font>"_s, TExcesso::Nenhum},
        {"Larga400", u"<table><tr><td colspan=400>x</td></tr></table>"_s, TExcesso::Nenhum},
        {"Tabela10x10", tabela10x10, TExcesso::Nenhum},
        {"QuatroNiveis", u"<table><tr><td>"_s.repeated(4) + u"x"_s, TExcesso::Nenhum},
        {"MenorQueSemTag", u"Peso < 10 e <tr>"_s, TExcesso::Nenhum},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const TCustoTextoRicoRelatorio custo = AvaliaTextoRicoRelatorio(caso.html);
        EXPECT_EQ(custo.excesso, caso.excesso) << custo.celulas << " células, " << custo.profundidade << " níveis";
        EXPECT_EQ(custo.Dentro(), caso.excesso == TExcesso::Nenhum);
        if (caso.excesso == TExcesso::Nenhum) {
            // Within the bound, what prints as plain text is the words, not the tags.
            EXPECT_FALSE(TextoSimplesHtmlRelatorio(caso.html).contains(u"<td"_s));
        } else {
            EXPECT_EQ(TextoSimplesHtmlRelatorio(caso.html), caso.html);
        }
    }
    EXPECT_EQ(AvaliaTextoRicoRelatorio(u"<table><tr><td>"_s.repeated(5)).Excesso(),
              u"tabelas aninhadas em mais de 4 níveis"_s);
    EXPECT_EQ(AvaliaTextoRicoRelatorio(LarguraHostil()).Excesso(), u"tabelas grandes demais"_s);
    EXPECT_EQ(AvaliaTextoRicoRelatorio(LarguraHostil()).Limite(),
              u"1000 células, contadas as colunas e linhas mescladas"_s);
}

// A table of `linhas` rows of `colunas` cells.
QString Tabela(int linhas, int colunas)
{
    return u"<table border=1>"_s + (u"<tr>"_s + u"<td>c</td>"_s.repeated(colunas) + u"</tr>"_s).repeated(linhas)
        + u"</table>"_s;
}

// The tables the layout builds from a text, in document order, as the judge describes them.
std::vector<TTabelaJulgadaRelatorio> TabelasDoLayout(const QString &html)
{
    TDocumentoTextoRelatorio documento;
    documento.setHtml(html);
    std::vector<TTabelaJulgadaRelatorio> tabelas;
    std::vector<std::pair<const QTextFrame *, int>> pendentes{{documento.rootFrame(), 0}};
    while (!pendentes.empty()) {
        const auto [quadro, nivel] = pendentes.back();
        pendentes.pop_back();
        int nivelFilhos = nivel;
        if (const auto *tabela = qobject_cast<const QTextTable *>(quadro)) {
            TTabelaJulgadaRelatorio t;
            t.nivel = nivelFilhos = nivel + 1;
            t.linhas = tabela->rows();
            t.colunas = tabela->columns();
            for (int l = 0; l < t.linhas; ++l)
                for (int c = 0; c < t.colunas; ++c) {
                    const QTextTableCell celula = tabela->cellAt(l, c);
                    if (celula.row() == l && celula.column() == c)
                        t.celulas.push_back({l, c, celula.rowSpan(), celula.columnSpan()});
                }
            tabelas.push_back(std::move(t));
        }
        const QList<QTextFrame *> filhos = quadro->childFrames();
        for (auto f = filhos.rbegin(); f != filhos.rend(); ++f)
            pendentes.emplace_back(*f, nivelFilhos);
    }
    return tabelas;
}

void ComparaTabelas(const std::vector<TTabelaJulgadaRelatorio> &julgadas,
                    const std::vector<TTabelaJulgadaRelatorio> &lidas)
{
    ASSERT_EQ(julgadas.size(), lidas.size());
    for (std::size_t i = 0; i < lidas.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(julgadas[i].nivel, lidas[i].nivel);
        EXPECT_EQ(julgadas[i].linhas, lidas[i].linhas);
        EXPECT_EQ(julgadas[i].colunas, lidas[i].colunas);
        EXPECT_EQ(julgadas[i].celulas, lidas[i].celulas);
    }
}

// Character references as the layout's reader decodes them: with a sign, hex, without ";" at the
// end, the Windows code page for 128 to 159, named ones; in tag and attribute names and in
// double-quoted values, not in single-quoted ones; a "<" that starts no tag is text.
TEST(CustoTextoRicoRelatorio, ReferenciasLidasComoOLayout)
{
    const struct
    {
        const char *nome;
        QString html;
        int linhas, colunas;
    } casos[] = {
        {"Sinal", u"<t&#+100; colspan=&#+57;>a"_s, 1, 9},
        {"Hexa", u"<t&#x64; col&#X73;pan=&#x0x39;>a"_s, 1, 9},
        {"LinhaPorReferencia", u"<table><t&#+114;><td>a<t&#x72;><td>b</table>"_s, 2, 1},
        {"TabelaPorReferencia", u"<t&#97;ble><tr><td>a</td></tr></table>"_s, 1, 1},
        {"SemPontoEVirgulaNoFim", u"<td>a<td colspan=&#51"_s, 1, 4},
        {"AspasSimplesNaoDecodificam", u"<td colspan='&#51;'>a"_s, 1, 1},
        {"AspasDuplasDecodificam", u"<td colspan=\"&#51;\">a"_s, 1, 3},
        {"NomeEntreAspas", u"<td \"colspan\"=2>a"_s, 1, 2},
        {"SpanForaDoInteiro", u"<td colspan=99999999999>a<td>b"_s, 1, 2},
        {"MenorSemMarca", u"<td>Peso < 10 e > 2</td>"_s, 1, 1},
        {"MarcaEngoleOResto", u"<x<td>a"_s, 0, 0},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const TTextoRicoRelatorio julgado = JulgaTextoRicoRelatorio(caso.html);
        ASSERT_TRUE(julgado.custo.Dentro());
        ASSERT_EQ(julgado.tabelas.size(), caso.linhas ? 1u : 0u) << julgado.html.toStdString();
        if (caso.linhas) {
            EXPECT_EQ(julgado.tabelas[0].linhas, caso.linhas);
            EXPECT_EQ(julgado.tabelas[0].colunas, caso.colunas);
        }
        ComparaTabelas(julgado.tabelas, TabelasDoLayout(julgado.html));
        // What the old way gave the layout (the whole text as it stands) builds the same tables.
        QString tolerante = caso.html;
        tolerante.replace(u"< "_s, u"&lt; "_s);
        ComparaTabelas(julgado.tabelas, TabelasDoLayout(tolerante));
    }
    for (int codigo = 1; codigo < 0x2FF; ++codigo) {
        const QString referencia = u"&#%1;"_s.arg(codigo);
        TDocumentoTextoRelatorio documento;
        documento.setHtml(referencia);
        TDocumentoTextoRelatorio escrito;
        escrito.setHtml(JulgaTextoRicoRelatorio(referencia).html);
        ASSERT_EQ(escrito.toRawText(), documento.toRawText()) << codigo;
    }
    for (const QString &nomeada : {u"&amp;"_s, u"&lt;b&gt;"_s, u"&nbsp;x"_s, u"&eacute;&Ccedil;"_s, u"&quot;&apos;"_s,
                                   u"&naoexiste;"_s, u"&amp"_s, u"&ampx"_s, u"&#1234567890;"_s, u"& #100;"_s}) {
        TDocumentoTextoRelatorio documento;
        documento.setHtml(nomeada);
        TDocumentoTextoRelatorio escrito;
        escrito.setHtml(JulgaTextoRicoRelatorio(nomeada).html);
        EXPECT_EQ(escrito.toRawText(), documento.toRawText()) << nomeada.toStdString();
    }
}

// Flat tables up to 1,000 cells are rich text, whatever their shape; one cell more is not.
TEST(CustoTextoRicoRelatorio, TabelasComunsAteOLimite)
{
    for (const auto &[linhas, colunas] : {std::pair{22, 10}, {50, 2}, {71, 1}, {40, 25}, {1, 1000}, {1000, 1}}) {
        SCOPED_TRACE(std::to_string(linhas) + "x" + std::to_string(colunas));
        const TTextoRicoRelatorio julgado = JulgaTextoRicoRelatorio(Tabela(linhas, colunas));
        ASSERT_TRUE(julgado.custo.Dentro()) << julgado.custo.celulas;
        EXPECT_EQ(julgado.custo.celulas, linhas * colunas);
        ComparaTabelas(julgado.tabelas, TabelasDoLayout(julgado.html));
        EXPECT_EQ(TextoSimplesHtmlRelatorio(Tabela(linhas, colunas)).count(u'c'), linhas * colunas);
    }
    EXPECT_FALSE(AvaliaTextoRicoRelatorio(Tabela(1, 1001)).Dentro());
    EXPECT_FALSE(AvaliaTextoRicoRelatorio(u"<table><tr><td colspan=1001>x</td></tr></table>"_s).Dentro());
    EXPECT_FALSE(AvaliaTextoRicoRelatorio(Tabela(1, 1) + Tabela(20, 50)).Dentro());
}

// Generated texts of tables, rows, cells, spans, misplaced pieces and references: the tables the
// layout builds from the written text are the tables judged, and the written text judged again
// is written the same.
TEST(CustoTextoRicoRelatorio, OLayoutConstroiOQueFoiJulgado)
{
    const QStringList pecas{u"<table>"_s, u"</table>"_s, u"<tr>"_s, u"</tr>"_s, u"<td>"_s, u"</td>"_s, u"<th>"_s,
                            u"<td colspan=3>"_s, u"<td rowspan=4>"_s, u"<td colspan=2 rowspan=3>"_s, u"x"_s, u"<p>"_s,
                            u"</p>"_s, u"<ul><li>"_s, u"</li></ul>"_s, u"<!-- "_s, u" -->"_s, u"<TD COLSPAN=\"5\">"_s,
                            u"<tbody>"_s, u"<thead>"_s, u"</tbody>"_s, u"<caption>"_s, u"<div>"_s, u"</div>"_s,
                            u"<t&#100; colspan=&#+52;>"_s, u"<td title=\">\" colspan=6>"_s, u"<br>"_s, u" "_s,
                            u"<tr><td>"_s, u"</td></tr>"_s, u"<table border=1>"_s, u"<td colspan = ' 7 '>"_s,
                            u"<th col&#x73;pan=2>"_s, u"<t&#x72;>"_s, u"< td>"_s, u"<b>"_s, u"</b>"_s, u"<td/>"_s,
                            u"<td rowspan=+2>"_s, u"<center>"_s, u"</center>"_s, u"<t&#+97;ble>"_s, u"<dl><dd>"_s,
                            u"<font color=red>"_s, u"</font>"_s, u"<head>"_s, u"</head>"_s, u"<x&#62;y>"_s};
    QRandomGenerator gerador(20261215);
    int dentro = 0;
    for (int i = 0; i < 400; ++i) {
        QString html;
        for (int n = 1 + int(gerador.bounded(40)); n > 0; --n)
            html += pecas.at(int(gerador.bounded(qsizetype(pecas.size()))));
        SCOPED_TRACE(html.toStdString());
        const TTextoRicoRelatorio julgado = JulgaTextoRicoRelatorio(html);
        if (!julgado.custo.Dentro()) {
            EXPECT_TRUE(julgado.html.isEmpty());
            continue;
        }
        ++dentro;
        SCOPED_TRACE(julgado.html.toStdString());
        ComparaTabelas(julgado.tabelas, TabelasDoLayout(julgado.html));
        int profundidade = 0;
        for (const TTabelaJulgadaRelatorio &t : julgado.tabelas)
            profundidade = std::max(profundidade, t.nivel);
        EXPECT_EQ(julgado.custo.profundidade, profundidade);
        const TTextoRicoRelatorio denovo = JulgaTextoRicoRelatorio(julgado.html);
        EXPECT_EQ(denovo.html, julgado.html);
    }
    // Most generated texts are within the bound, so the comparison is not vacuous.
    EXPECT_GT(dentro, 300);
}

} // namespace
