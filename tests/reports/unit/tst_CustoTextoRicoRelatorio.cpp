#include "TestSupport.h"

#include "report/FontesRelatorio.h"
#include "report/TextoRicoRelatorio.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

#include <algorithm>
#include <functional>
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

// 994 characters: 100 rules inside "@media screen" over 108 elements, 40 of them nested, read in
// a tenth of a second while the rules were priced as kept under their name.
QString RegrasEmMedia()
{
    return u"<style>@media screen{"_s + u"b{}"_s.repeated(100) + u"}</style>"_s + u"<i>"_s.repeated(40)
        + u"<i>x</i>"_s.repeated(68);
}

// An item of an emptied table in an item: written inside it, the reader's extra end tag closed
// the table around it and the rows after it went into the table outside. 882 characters judged
// at 973 weighted cells, read as 78,891.
QString ItemDeTabelaEsvaziada()
{
    return u"<th colspan=490></tr><li><td><li><table style=\"-qt-table-type: frame\"><li></table>"_s
        + u"<tr/>"_s.repeated(160);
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
        // Style rules matched against deep inline nesting: 994 characters that held a row for a minute.
        {"RegrasSobreNegritosAninhados", u"<style>"_s + u"i b{}"_s.repeated(60) + u"</style>"_s + u"<b>"_s.repeated(225) + u"x"_s,
         TExcesso::Aninhamento},
        {"RegrasSobreAninhamentoRaso", u"<style>"_s + u"i b{}"_s.repeated(60) + u"</style>"_s + u"<b>"_s.repeated(40) + u"x"_s,
         TExcesso::Estilos},
        {"RegrasNaCabeca", u"<head><style>"_s + u"p b{}"_s.repeated(60) + u"</style></head>"_s + u"<b>"_s.repeated(40),
         TExcesso::Estilos},
        {"RegrasEmLista", u"<style>"_s + u"i b,"_s.repeated(60) + u"i b{}</style>"_s + u"<i>"_s.repeated(40), TExcesso::Estilos},
        {"RegrasSimplesSobreAninhamento", u"<style>"_s + u"b{}"_s.repeated(150) + u"</style>"_s + u"<b>"_s.repeated(40),
         TExcesso::Estilos},
        // Rules the reader cannot keep under a name are tried on every element and its ancestors;
        // those kept under a name also on every element under one of that name.
        {"RegrasEmMedia", RegrasEmMedia(), TExcesso::Estilos},
        {"RegrasComIdSobreOutrosNomes", u"<style>"_s + u"p#a{}"_s.repeated(150) + u"</style>"_s + u"<b id=a>"_s.repeated(40),
         TExcesso::Estilos},
        {"RegrasComNomeSobreOsDeBaixo", u"<style>"_s + u"b{}"_s.repeated(60) + u"</style>"_s + u"<b>"_s.repeated(25)
         + u"<i>x</i>"_s.repeated(100), TExcesso::Estilos},
        // A sibling combinator steps back over the siblings before the element: "~" over all of
        // them, each found by searching the parent's children (1,000 characters that took Qt 70 ms).
        {"IrmaosSobreQuebras", u"<style>"_s + u"x~br,"_s.repeated(29) + u"x~br{}</style>"_s + u"<br>"_s.repeated(207),
         TExcesso::Estilos},
        {"AdjacentesSobreQuebras", u"<style>"_s + u"x+br,"_s.repeated(29) + u"x+br{}</style>"_s + u"<br>"_s.repeated(207),
         TExcesso::Nenhum},
        {"IrmaosEmListaComum", u"<style>li ~ li { color: gray }</style><ul>"_s + u"<li>x</li>"_s.repeated(100) + u"</ul>"_s,
         TExcesso::Nenhum},
        {"MediaEUniversalComuns", u"<style>@media screen { b { color: red } } * { color: blue } #n { color: green }</style>"
                                  "<p id=n><b>x</b> <i>y</i></p>"_s, TExcesso::Nenhum},
        {"MuitasRegrasSobreElementosPlanos", u"<style>"_s + u"i *{}"_s.repeated(300) + u"</style>"_s + u"<b>x</b>"_s.repeated(200),
         TExcesso::Estilos},
        {"RegrasSobreCelulasAninhadas", u"<style>"_s + u"td b{}"_s.repeated(40) + u"</style>"_s + u"<table><tr><td>"_s.repeated(4)
         + u"<b><i><u>x</u></i></b>"_s.repeated(20), TExcesso::Estilos},
        {"NegritosAninhadosSemEstilo", u"<b>"_s.repeated(101) + u"x"_s, TExcesso::Aninhamento},
        {"SpansAninhadosSemEstilo", u"<span><font color=red>"_s.repeated(300), TExcesso::Aninhamento},
        {"CemNiveisSemEstilo", u"<b>"_s.repeated(100) + u"x"_s, TExcesso::Nenhum},
        {"EstiloComum", u"<style>b { color: red } td.total { font-weight: bold } .nota i, p > i { color: gray }</style>"
                        "<table><tr><td class=total><b>Total</b> <i>x</i></td><td><u><b><i>y</i></b></u></td></tr></table>"
                        "<p class=nota><i>obs</i></p>"_s, TExcesso::Nenhum},
        {"HtmlCompletoComEstilos", u"<html><head><title>t</title><style>"_s
                                   + u"body p span b { color: red } "_s.repeated(12)
                                   + u"</style></head><body>"_s + u"<div><p><span><b><i>linha</i></b></span></p></div>"_s.repeated(15)
                                   + u"</body></html>"_s, TExcesso::Nenhum},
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
    const TCustoTextoRicoRelatorio fundo = AvaliaTextoRicoRelatorio(u"<b>"_s.repeated(101));
    EXPECT_EQ(fundo.Excesso(), u"elementos aninhados em mais de 100 níveis"_s);
    EXPECT_EQ(fundo.Limite(), u"100"_s);
    const TCustoTextoRicoRelatorio estilos =
        AvaliaTextoRicoRelatorio(u"<style>"_s + u"i b{}"_s.repeated(60) + u"</style>"_s + u"<b>"_s.repeated(40));
    EXPECT_EQ(estilos.Excesso(), u"regras de estilo demais para os seus elementos"_s);
    EXPECT_EQ(estilos.Limite(), u"200000 combinações de regra de estilo, elemento e nível de aninhamento"_s);
}

// A table of `linhas` rows of `colunas` cells.
QString Tabela(int linhas, int colunas)
{
    return u"<table border=1>"_s + (u"<tr>"_s + u"<td>c</td>"_s.repeated(colunas) + u"</tr>"_s).repeated(linhas)
        + u"</table>"_s;
}

// The tables of a document, in document order, as the judge describes them.
std::vector<TTabelaJulgadaRelatorio> TabelasDeDocumento(const QTextDocument &documento)
{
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

// The tables the layout builds from a text.
std::vector<TTabelaJulgadaRelatorio> TabelasDoLayout(const QString &html)
{
    TDocumentoTextoRelatorio documento;
    documento.setHtml(html);
    return TabelasDeDocumento(documento);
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

// The text the layout builds, each run with the colour, weight, slant and underline it prints in.
QString FormatosDoLayout(const QString &html)
{
    TDocumentoTextoRelatorio documento;
    documento.setHtml(html);
    QString formatos;
    QString anterior;
    for (QTextBlock bloco = documento.begin(); bloco.isValid(); bloco = bloco.next()) {
        formatos += u'\n';
        for (auto f = bloco.begin(); !f.atEnd(); ++f) {
            const QTextCharFormat formato = f.fragment().charFormat();
            const QString atual = u"[%1 %2%3%4]"_s.arg(formato.foreground().color().name()).arg(formato.fontWeight())
                                      .arg(formato.fontItalic() ? u" i"_s : QString(), formato.fontUnderline() ? u" u"_s : QString());
            if (atual != anterior)
                formatos += atual;
            anterior = atual;
            formatos += f.fragment().text();
        }
    }
    return formatos;
}

// Style sheets print as the layout's own reading of the text prints them: in the head, after the
// text they stand before, with markup or comments inside, more than one.
TEST(CustoTextoRicoRelatorio, EstilosImpressosComoOLayoutLe)
{
    const struct
    {
        const char *nome;
        QString html;
        QString vermelho;   // a word printed red
    } casos[] = {
        {"NaCabeca", u"<head><style>b { color: red }</style></head><p><b>um</b> dois</p>"_s, u"um"_s},
        {"NaCabecaDentroDeOutro", u"<html><head><title>t</title><b><style>b{color:red}</style></b></head><body><b>um</b></body></html>"_s,
         u"um"_s},
        {"DepoisDoTexto", u"<b>um</b><style>b{color:red}</style><b>dois</b>"_s, u"dois"_s},
        {"ComentarioDentro", u"<style>i{color:blue}<!-- x -->b{color:red}</style><b>um</b><i>d</i>"_s, u"um"_s},
        {"FechamentoSemAbertura", u"<style>b{color:red}</x>i{color:blue}</style><b>um</b><i>d</i>"_s, u"um"_s},
        {"ElementoDentroAnula", u"<style>b{color:red}<br>i{color:blue}</style><b>um</b><i>d</i>"_s, QString()},
        {"EstiloDentroDeEstilo", u"<style>i{color:blue}<style>b{color:red}</style></style><b>um</b><i>d</i>"_s, u"um"_s},
        {"Descendente", u"<style>i b{color:red}</style><i>a<b>um</b></i><b>c</b>"_s, u"um"_s},
        {"Referencia", u"<style>b{color:&#114;ed}</style><b>um</b>"_s, u"um"_s},
        {"EmTabela", u"<style>td b{color:red}</style><table><tr><td>a <b>um</b></td></tr></table><b>c</b>"_s, u"um"_s},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const TTextoRicoRelatorio julgado = JulgaTextoRicoRelatorio(caso.html);
        ASSERT_TRUE(julgado.custo.Dentro());
        const QString lido = FormatosDoLayout(caso.html);
        EXPECT_EQ(FormatosDoLayout(julgado.html), lido) << julgado.html.toStdString();
        EXPECT_EQ(lido.contains(u"[#ff0000"_s), !caso.vermelho.isEmpty()) << lido.toStdString();
        if (!caso.vermelho.isEmpty()) {
            EXPECT_TRUE(lido.contains(QRegularExpression(u"\\[#ff0000 700[ iu]*\\]"_s + caso.vermelho))) << lido.toStdString();
        }
    }
}

// The style sheets the layout is given in a written text, as written (HTML-escaped).
QStringList FolhasEscritas(const QString &html)
{
    static const QRegularExpression estilo(u"<style>(.*?)</style>"_s);
    QStringList folhas;
    for (const QRegularExpressionMatch &achado : estilo.globalMatch(html))
        folhas.append(achado.captured(1));
    return folhas;
}

// Whether the layout reads a written sheet to its end, so that it keeps the sheet's rules under
// their names as they were priced: a rule after it still applies. A sheet it stops reading keeps
// the rules read before, tried on every element, and none after.
bool OLayoutLeAFolhaInteira(const QString &folha)
{
    return FormatosDoLayout(u"<style>"_s + folha + u" u.fim{color:#123456}</style><u class=fim>fim</u>"_s)
        .contains(u"[#123456"_s);
}

// A style sheet reaches the layout written back from the rules the judge read and priced: what
// stands after the rules or hides where an "@media" block ends (a stray brace, ";", ")", a string,
// an escape, a comment, a reference to "}") is left out or read as the layout reads the written
// sheet, and the text costs what that sheet costs.
TEST(CustoTextoRicoRelatorio, FolhasEscritasDasRegrasLidas)
{
    // 342 selectors of one rule over 99 nested elements: 999 characters with a stray piece of
    // one, read by the layout as priced (about a millisecond) only without the stray piece.
    const QString lista = u"b,"_s.repeated(341) + u"b{}"_s;
    const QString italicos = u"<i>"_s.repeated(99) + u"x"_s;
    const QString regras = u"b{}"_s.repeated(100);
    const QString sobMedia = u"<i>"_s.repeated(40) + u"<i>x</i>"_s.repeated(68);
    const QString tabela = u"<table><tr><td class=total><b>Total</b> <i>x</i></td></tr></table><p><i>y</i> <u>z</u></p>"_s;
    const struct
    {
        const char *nome;
        QString folha, escrita, corpo;
        TExcesso excesso;
    } casos[] = {
        {"ChaveSobrando", lista + u"}"_s, lista, italicos, TExcesso::Nenhum},
        {"PontoEVirgulaSobrando", lista + u";"_s, lista, italicos, TExcesso::Nenhum},
        {"ParenteseSobrando", lista + u")"_s, lista, italicos, TExcesso::Nenhum},
        {"AspasSobrando", lista + u"\""_s, lista, italicos, TExcesso::Nenhum},
        {"ChaveAbertaSobrando", lista + u"{"_s, lista, italicos, TExcesso::Nenhum},
        {"EscapeSobrando", lista + u"\\}"_s, lista, italicos, TExcesso::Nenhum},
        {"ComentarioSobrando", lista + u"/*}*/"_s, lista, italicos, TExcesso::Nenhum},
        {"ReferenciaSobrando", lista + u"&#125;"_s, lista, italicos, TExcesso::Nenhum},
        // Inside "@media": a comment or an escape does not end the block, a stray brace does.
        {"ComentarioEmMedia", u"@media screen{b{}/*}*/"_s + regras + u"}"_s, u"@media screen{b{}"_s + regras + u"}"_s,
         sobMedia, TExcesso::Estilos},
        {"EscapeEmMedia", u"@media screen{b{}\\}"_s + regras + u"}"_s,
         u"@media screen{b{}"_s + u"b{}"_s.repeated(99) + u"}"_s, sobMedia, TExcesso::Estilos},
        {"PontoEVirgulaEmMedia", u"@media screen{b{};"_s + regras + u"}"_s, u"@media screen{b{}"_s + regras + u"}"_s,
         sobMedia, TExcesso::Estilos},
        {"ParenteseEmMedia", u"@media screen{b{})"_s + regras + u"}"_s,
         u"@media screen{b{}"_s + u"b{}"_s.repeated(99) + u"}"_s, sobMedia, TExcesso::Estilos},
        {"ReferenciaEmMedia", u"@media screen{b{}&#125;"_s + regras + u"}"_s, u"@media screen{b{}}"_s + regras, sobMedia,
         TExcesso::Nenhum},
        {"ChaveAntesDeRegraEmMedia", u"@media screen{x}"_s + regras + u"}"_s, regras, sobMedia, TExcesso::Nenhum},
        {"ChaveSobrandoEmMedia", u"@media screen{b{}}"_s + regras + u"}"_s, u"@media screen{b{}}"_s + regras, sobMedia,
         TExcesso::Nenhum},
        {"AspasEmMedia", u"@media screen{b{}\""_s + regras + u"}"_s, u"@media screen{b{}}"_s, sobMedia, TExcesso::Nenhum},
        {"ChaveAbertaEmMedia", u"@media screen{b{}{"_s + regras + u"}"_s, u"@media screen{b{}}"_s, sobMedia, TExcesso::Nenhum},
        // Ordinary sheets keep their rules; spaces and comments go, and so does what the grammar
        // does not hold, with the declaration, rule or at-rule it stands in.
        {"Comum", u"b { color : red } /* nota */ i b, TD.total { font-weight: bold; color: #00F }\n p > i:hover"
                  "{margin-left:-2px ;color:rgb(0, 0, 255)} @media screen, print { *.c, #n { color: green } }"_s,
         u"b{color:red}i b,td.total{font-weight:bold;color:#00F}p > i:hover{margin-left:-2px;color:rgb(0,0,255)}"
         "@media screen,print{*.c,#n{color:green}}"_s,
         tabela, TExcesso::Nenhum},
        {"ForaDaGramatica", u"@import \"x.css\"; b{font-family:\"Arial\";color:red} a[href]{color:blue} "
                            "i{color:red !important;font-size:12pt;background:url(x.png)} @page{margin:0} "
                            "@supports (x:y){u{color:red}} @media print and (x){u{}} p::before{color:red} "
                            "u{color:bl\\75 e;color:#0f0}"_s,
         u"b{color:red}i{font-size:12pt}u{color:#0f0}"_s, tabela, TExcesso::Nenhum},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString escrita = caso.escrita.toHtmlEscaped();
        // The layout reads the written sheet whole.
        ASSERT_TRUE(OLayoutLeAFolhaInteira(escrita));
        EXPECT_EQ(FolhasEscritas(JulgaTextoRicoRelatorio(u"<style>"_s + caso.folha + u"</style><i>x</i>"_s).html),
                  QStringList{escrita});
        // Priced as the sheet written.
        const TTextoRicoRelatorio julgado = JulgaTextoRicoRelatorio(u"<style>"_s + caso.folha + u"</style>"_s + caso.corpo);
        const TTextoRicoRelatorio limpo = JulgaTextoRicoRelatorio(u"<style>"_s + caso.escrita + u"</style>"_s + caso.corpo);
        EXPECT_EQ(julgado.custo.excesso, caso.excesso) << julgado.custo.estilos;
        EXPECT_EQ(julgado.custo.estilos, limpo.custo.estilos);
        EXPECT_EQ(julgado.html, limpo.html);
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
        // A double quote in a single-quoted value stays inside the value when written back.
        {"AspasDuplasEmValorDeAspasSimples", u"<table><tr><td title='x\" colspan=\"900\"'>a</td></tr></table>"_s, 1, 1},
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
        if (caso.html.contains(u"title='"_s)) {
            EXPECT_TRUE(julgado.html.contains(u"title=\"x&quot; colspan=&quot;900&quot;\""_s)) << julgado.html.toStdString();
        }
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

// Items, paragraphs and definitions are written where the reader places them: an item or
// paragraph that stood in an emptied table is never written right in another, so the layout
// builds the tables judged, and the written text is judged and written the same again.
TEST(CustoTextoRicoRelatorio, ItensEParagrafosEscritosOndeOLeitorOsPoe)
{
    const struct
    {
        const char *nome;
        QString html;
        qint64 celulas;
    } casos[] = {
        {"ItemDeTabelaEsvaziada", u"<th><t&#100;></tr><li><td rowspan=4><tr/><li><table style=\"-qt-table-type: frame\"><li>"_s, 8},
        {"ItemDeTabelaEsvaziadaAmpliado", ItemDeTabelaEsvaziada(), 973},
        {"ItemComTextoAntes", u"<table><tr><td><li>x<table><li>y</table><tr><td>z</table>"_s, 2},
        {"ParagrafoDaLegendaEmInline", u"<td><p><span><t&#+97;ble><caption><p/><tr><td>a</td></tr></table>b<tr><td>c"_s, 5},
        // A definition goes beside the term it was opened in: the term's end tag closes no other.
        {"DefinicaoEmTermo", u"<dt><td><dl><dt><dd><th>"_s, 2},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const TTextoRicoRelatorio julgado = JulgaTextoRicoRelatorio(caso.html);
        ASSERT_TRUE(julgado.custo.Dentro()) << julgado.custo.celulas;
        SCOPED_TRACE(julgado.html.toStdString());
        EXPECT_EQ(julgado.custo.celulas, caso.celulas);
        ComparaTabelas(julgado.tabelas, TabelasDoLayout(julgado.html));
        const TTextoRicoRelatorio denovo = JulgaTextoRicoRelatorio(julgado.html);
        EXPECT_EQ(denovo.html, julgado.html);
        EXPECT_EQ(denovo.custo.celulas, julgado.custo.celulas);
        EXPECT_EQ(denovo.custo.aninhamento, julgado.custo.aninhamento);
        EXPECT_FALSE(julgado.html.contains(u"<li><li>"_s));
    }
    // The wide table and the long one stay apart in what the layout builds.
    const std::vector<TTabelaJulgadaRelatorio> lidas = TabelasDoLayout(JulgaTextoRicoRelatorio(ItemDeTabelaEsvaziada()).html);
    qint64 celulas = 0;
    for (const TTabelaJulgadaRelatorio &t : lidas)
        celulas += qint64(t.linhas) * t.colunas;
    EXPECT_EQ(celulas, 490 + 161);
    // Printed, the layout reads the written text.
    TDocumentoTextoRelatorio documento;
    MontaDocumentoRelatorio(documento, ItemDeTabelaEsvaziada(), TFonteRelatorio{}, TAlinhamento::Esquerda, true, 150,
                            DispositivoMedidaRelatorio());
    ComparaTabelas(JulgaTextoRicoRelatorio(ItemDeTabelaEsvaziada()).tabelas, TabelasDeDocumento(documento));
}

// Generated texts of tables, rows, cells, spans, misplaced pieces, references and style sheets
// with stray pieces, strings, escapes and comments: the tables the layout builds from the written
// text are the tables judged, the layout reads every written sheet whole, and the written text
// judged again is written the same.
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
                            u"<font color=red>"_s, u"</font>"_s, u"<head>"_s, u"</head>"_s, u"<x&#62;y>"_s,
                            u"<style>b{color:red} i b{color:#00f}</style>"_s, u"<head><style>td i, th{color:green}</style></head>"_s,
                            u"<style>"_s, u"</style>"_s, u"<span>"_s, u"</span>"_s, u"<i>"_s, u"</i>"_s, u"<u>"_s,
                            u"<span style=\"color:#0f0\">"_s, u"<style>p > u, td u{color:red}</style>"_s, u"</u>"_s,
                            u"<li>"_s, u"</li>"_s, u"<table><li>"_s, u"<tr/>"_s, u"<p/>"_s, u"<ol>"_s, u"</ol>"_s,
                            u"<dt>"_s, u"</dl>"_s, u"<hr>"_s, u"<style>@media screen{b{color:red}} li *{color:blue}</style>"_s,
                            // Sheets with stray pieces, strings, escapes and comments.
                            u"<style>b{color:red}}i{color:blue}</style>"_s, u"<style>td b{};\\}i{color:&#125;}</style>"_s,
                            u"<style>@media screen{b{}/*}*/ td b{color:red}}\"x</style>"_s, u"<style>{td{}} b{color:red})</style>"_s,
                            u"<style>@media print{i{}&#125;u b{color:red}}</style>"_s, u"}{"_s, u"/*"_s, u"\\"_s, u"'"_s};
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
        for (const QString &folha : FolhasEscritas(julgado.html))
            EXPECT_TRUE(OLayoutLeAFolhaInteira(folha)) << folha.toStdString();
        int profundidade = 0;
        for (const TTabelaJulgadaRelatorio &t : julgado.tabelas)
            profundidade = std::max(profundidade, t.nivel);
        EXPECT_EQ(julgado.custo.profundidade, profundidade);
        // The written text is a fixed point: judged again, it is written and judged the same.
        const TTextoRicoRelatorio denovo = JulgaTextoRicoRelatorio(julgado.html);
        EXPECT_EQ(denovo.html, julgado.html);
        EXPECT_EQ(denovo.custo.celulas, julgado.custo.celulas);
        EXPECT_EQ(denovo.custo.profundidade, julgado.custo.profundidade);
        EXPECT_EQ(denovo.custo.aninhamento, julgado.custo.aninhamento);
        EXPECT_EQ(denovo.custo.estilos, julgado.custo.estilos);
        ComparaTabelas(denovo.tabelas, julgado.tabelas);
    }
    // Most generated texts are within the bound, so the comparison is not vacuous.
    EXPECT_GT(dentro, 300);
    // Inline nesting with style sheets between its elements, without tables: the written text
    // prints every word in the colour, weight, slant and underline of the layout's own reading.
    // Where a sheet holds comments or ends in a stray piece it prints as the sheet without them
    // (the layout's reading of a sheet it stops in takes no rule after it and loses the order of
    // those before), and the layout reads every written sheet whole.
    const std::pair<QString, QString> estilos[]{
        {u"<style>b{color:red} i b{color:#00f}</style>"_s, {}},
        {u"<style>p > u, span u{color:red}</style>"_s, {}},
        {u"<style>b{color:&#114;ed}</x>i{color:blue}</style>"_s, {}},
        {u"<style>u{color:blue}<!--x-->b b{color:red}</style>"_s, {}},
        {u"<style>div * i, .c{color:#0f0}</style>"_s, {}},
        {u"<style>i{color:blue}u b{color:red}}</style>"_s, u"<style>i{color:blue}u b{color:red}</style>"_s},
        {u"<style>b{color:red} /* } */ i b{color:#00f};</style>"_s, u"<style>b{color:red} i b{color:#00f}</style>"_s},
        {u"<style>@media screen{u{color:red}/*}*/ b i{color:blue}}\\}</style>"_s,
         u"<style>@media screen{u{color:red} b i{color:blue}}</style>"_s},
        {u"<style>span i{color:#0f0}\"}</style>"_s, u"<style>span i{color:#0f0}</style>"_s},
        {u"<style>u{color:blue})</style>"_s, u"<style>u{color:blue}</style>"_s},
        {u"<style>b{color:red}{i{color:blue}}</style>"_s, u"<style>b{color:red}</style>"_s},
        {u"<style>i u{color:red}&#125;</style>"_s, u"<style>i u{color:red}</style>"_s},
    };
    const QStringList abre{u"<b>"_s, u"<i>"_s, u"<u>"_s, u"<span>"_s, u"<span class=c>"_s, u"<font color=red>"_s,
                           u"<span style=\"color:#0f0\">"_s, u"<p>"_s, u"<div>"_s};
    // The text, and the same text with its sheets without stray pieces and comments.
    const std::function<std::pair<QString, QString>(int)> arvore = [&](int nivel) {
        std::pair<QString, QString> html;
        for (int n = 1 + int(gerador.bounded(3)); n > 0; --n) {
            const int escolha = int(gerador.bounded(10));
            if (escolha < 2 || nivel == 0) {
                const QString texto = escolha % 2 ? u"x"_s : u"y "_s;
                html.first += texto;
                html.second += texto;
            } else if (escolha < 4) {
                const auto &[estilo, limpo] = estilos[gerador.bounded(quint32(std::size(estilos)))];
                html.first += estilo;
                html.second += limpo.isEmpty() ? estilo : limpo;
            } else {
                const QString tag = abre.at(int(gerador.bounded(qsizetype(abre.size()))));
                const QString fecha = u"</"_s + tag.mid(1, tag.indexOf(QRegularExpression(u"[ >]"_s)) - 1) + u'>';
                const auto [dentro, limpo] = arvore(nivel - 1);
                html.first += tag + dentro + fecha;
                html.second += tag + limpo + fecha;
            }
        }
        return html;
    };
    int coloridos = 0;
    for (int i = 0; i < 400; ++i) {
        // Half of them open with a head of their own.
        const QString cabeca = i % 2 ? u"<head><style>i, u{color:green}</style></head>"_s : QString();
        const auto [corpo, limpo] = arvore(8);
        const QString html = cabeca + u"<span>"_s + corpo + u"</span>"_s;
        SCOPED_TRACE(html.toStdString());
        const TTextoRicoRelatorio julgado = JulgaTextoRicoRelatorio(html);
        if (!julgado.custo.Dentro())
            continue;
        SCOPED_TRACE(julgado.html.toStdString());
        const QString lido = FormatosDoLayout(cabeca + u"<span>"_s + limpo + u"</span>"_s);
        EXPECT_EQ(FormatosDoLayout(julgado.html), lido);
        for (const QString &folha : FolhasEscritas(julgado.html))
            EXPECT_TRUE(OLayoutLeAFolhaInteira(folha)) << folha.toStdString();
        coloridos += lido.contains(u"[#ff0000"_s) || lido.contains(u"[#0000ff"_s) || lido.contains(u"[#008000"_s) ? 1 : 0;
    }
    EXPECT_GT(coloridos, 200);
}

} // namespace
