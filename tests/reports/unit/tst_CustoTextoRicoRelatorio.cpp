#include "TestSupport.h"

#include "report/TextoRicoRelatorio.h"

#include <QRandomGenerator>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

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
        {"MuitasPequenas", u"<table><tr><td>x</td></tr></table>"_s.repeated(300), TExcesso::Celulas},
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

// Every grid cell a table builds as the reader reads it, spans included.
qint64 CelulasLidas(const QString &html)
{
    QTextDocument documento;
    documento.setHtml(html);
    qint64 celulas = 0;
    std::vector<const QTextFrame *> pendentes{documento.rootFrame()};
    while (!pendentes.empty()) {
        const QTextFrame *quadro = pendentes.back();
        pendentes.pop_back();
        if (const auto *tabela = qobject_cast<const QTextTable *>(quadro))
            celulas += qint64(tabela->rows()) * tabela->columns();
        for (const QTextFrame *filho : quadro->childFrames())
            pendentes.push_back(filho);
    }
    return celulas;
}

// The bound taken from the markup is never below what the reader builds, whatever the order of
// tags, missing ends, comments, quoted values, references and tables the reader makes on its own.
TEST(CustoTextoRicoRelatorio, MarcacaoNuncaAbaixoDaLeitura)
{
    const QStringList pecas{u"<table>"_s, u"</table>"_s, u"<tr>"_s, u"</tr>"_s, u"<td>"_s, u"</td>"_s, u"<th>"_s,
                            u"<td colspan=3>"_s, u"<td rowspan=4>"_s, u"<td colspan=2 rowspan=3>"_s, u"x"_s, u"<p>"_s,
                            u"<ul><li>"_s, u"</li></ul>"_s, u"<!-- "_s, u" -->"_s, u"<TD COLSPAN=\"5\">"_s,
                            u"<tbody>"_s, u"<thead>"_s, u"</tbody>"_s, u"<caption>"_s, u"<div>"_s, u"</div>"_s,
                            u"<t&#100; colspan=&#52;>"_s, u"<td title=\">\" colspan=6>"_s, u"<br>"_s,
                            u"<tr><td>"_s, u"</td></tr>"_s, u"<table border=1>"_s, u"<td colspan = ' 7 '>"_s,
                            u"<th col&#115;pan=2>"_s, u"<t&#x72;>"_s, u"< td>"_s};
    QRandomGenerator gerador(20261215);
    for (int i = 0; i < 2000; ++i) {
        QString html;
        for (int n = 1 + int(gerador.bounded(40)); n > 0; --n)
            html += pecas.at(int(gerador.bounded(qsizetype(pecas.size()))));
        const qint64 lidas = CelulasLidas(html);
        ASSERT_GE(CelulasPossiveisHtmlRelatorio(html), lidas) << html.toStdString();
    }
}

} // namespace
