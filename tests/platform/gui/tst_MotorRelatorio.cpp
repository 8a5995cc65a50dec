/*
 * Exercises a banded report engine from the report definition to its outputs. A test builds a
 * report of bands and controls over an in-memory list, has it prepared into a display list of
 * pages and positioned items, and checks that list; several then paint it on an image or write a
 * PDF and read the text, fonts, pictures and codes back out of the file. The last tests cover the
 * view and print calls, whose output policy and list of kept outputs are shared by the whole
 * process, so they clear or reset them around their work.
 */
#include "EscritaCortada.h"
#include "TestSupport.h"
#include "TestePdf.h"

#include "report/FontesRelatorio.h"
#include "report/MotorRelatorio.h"
#include "report/PdfRelatorio.h"
#include "report/PinturaRelatorio.h"
#include "report/SaidaRelatorio.h"
#include "report/TextoRicoRelatorio.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sets the name, box and text and leaves the rest at the defaults; callers change type, field or
// alignment on the copy before adding it to a band, since the tests add controls by value.
TControle TextoMotorTeste(const QString &nome, const QRectF &ret, const QString &texto)
{
    TControle c;
    c.nome = nome;
    c.ret = ret;
    c.texto = texto;
    return c;
}

// A list report over `linhas` rows of (codigo, nome): title, captions, zebra detail, totals,
// page footer "[PAGE#] de [TOTALPAGES#]".
TRelatorio ListaMotorTeste(int linhas)
{
    TRelatorio r;
    r.titulo = u"Lista de Cidades"_s;
    r.nomeDados = u"DS"_s;
    auto dados = std::make_shared<TFonteLista>(QStringList{u"codigo"_s, u"nome"_s});
    for (int i = 1; i <= linhas; ++i)
        dados->AdicionaLinha({i, u"Cidade %1"_s.arg(i)});
    // Rows are numbered from 1, so SUM over codigo is n(n+1)/2: 6 for three rows, 5050 for a
    // hundred.
    r.dados = dados;
    // Gives CheckBox1.Checked its value for the zebra condition below; a report has no form of its
    // own to read it from.
    r.DefineCaixa(u"CheckBox1"_s, true);
    r.AdicionaBanda(TTipoBanda::Titulo, u"ReportTitle1"_s, 64).Adiciona(
        TextoMotorTeste(u"TITULO"_s, {300, 4, 100, 22}, u"Lista de Cidades"_s));
    r.AdicionaBanda(TTipoBanda::CabecalhoPagina, u"PageHeader1"_s, 21).Adiciona(
        TextoMotorTeste(u"Cab"_s, {2, 0, 100, 17}, u"Cidade"_s));
    TBanda &detalhe = r.AdicionaBanda(TTipoBanda::Detalhe, u"MasterData1"_s, 25);
    TControle zebra = TextoMotorTeste(u"MemoZebra"_s, {0, 0, 700, 25}, QString());
    zebra.condicaoDestaque = u"(CheckBox1.Checked) and (Frac(<Line> /2) = 0.5)"_s;
    zebra.corDestaque = QColor(0xE4E4E4);
    detalhe.Adiciona(zebra);
    TControle celula = TextoMotorTeste(u"Celula"_s, {2, 0, 200, 17}, QString());
    celula.campo = u"nome"_s;
    detalhe.Adiciona(celula);
    detalhe.Adiciona(TextoMotorTeste(u"PaginaDaLinha"_s, {300, 0, 50, 17}, u"[PAGE#]"_s));
    r.AdicionaBanda(TTipoBanda::RodapeColuna, u"Footer1"_s, 17).Adiciona(
        TextoMotorTeste(u"Total"_s, {2, 0, 200, 17}, u"Soma [SUM(<DS.\"codigo\">,MasterData1)]"_s));
    TControle pagina = TextoMotorTeste(u"SysMemo3"_s, {600, 0, 94, 17}, u"[PAGE#] de [TOTALPAGES#]"_s);
    pagina.tipo = TTipoControle::TextoSistema;
    pagina.alinhamento = TAlinhamento::Direita;
    r.AdicionaBanda(TTipoBanda::RodapePagina, u"PageFooter1"_s, 17).Adiciona(pagina);
    return r;
}

// A line "Nome:   valor" of pdfinfo's report.
QString CampoInfoMotorTeste(const QString &info, const QString &nome)
{
    // The colon is part of the match, so a label that merely begins with the same word is not
    // taken. A label that is absent gives an empty string, which the comparisons then show as a
    // mismatch.
    for (const QString &linha : info.split(u'\n'))
        if (linha.startsWith(nome + u':'))
            return linha.mid(nome.size() + 1).trimmed();
    return {};
}

// Gathers the text of every item made from the control of that name, page by page, so the size of
// the result is also the number of times the control printed. A memo split over two pages counts
// twice.
QStringList TextosDe(const TListaExibicao &lista, const QString &nome)
{
    QStringList textos;
    for (const TPaginaExibicao &p : lista.paginas)
        for (const TItemExibicao *item : p.Itens(nome))
            textos << item->texto;
    return textos;
}

TEST(MotorRelatorio, ListaDeCemLinhas)
{
    TRelatorio r = ListaMotorTeste(100);
    const TListaExibicao lista = PreparaRelatorio(r);
    ASSERT_EQ(lista.paginas.size(), 3u);
    EXPECT_EQ(TextosDe(lista, u"TITULO"_s), QStringList{u"Lista de Cidades"_s});
    EXPECT_EQ(TextosDe(lista, u"Cab"_s).size(), 3);
    // The total is known only when all pages are laid out, so page 1 showing "1 de 3" proves that
    // the placeholder was filled in afterwards.
    EXPECT_EQ(TextosDe(lista, u"SysMemo3"_s), (QStringList{u"1 de 3"_s, u"2 de 3"_s, u"3 de 3"_s}));
    const QStringList celulas = TextosDe(lista, u"Celula"_s);
    ASSERT_EQ(celulas.size(), 100);
    EXPECT_EQ(celulas.front(), u"Cidade 1"_s);
    EXPECT_EQ(celulas.back(), u"Cidade 100"_s);
    // The totals come once, on the last page, after the last row and above the page footer.
    const TPaginaExibicao &ultima = lista.paginas.back();
    ASSERT_EQ(ultima.Itens(u"Total"_s).size(), 1u);
    EXPECT_EQ(ultima.Itens(u"Total"_s).front()->texto, u"Soma 5050"_s);
    EXPECT_GT(ultima.Itens(u"Total"_s).front()->ret.top(), ultima.Itens(u"Celula"_s).back()->ret.top());
    EXPECT_LT(ultima.Itens(u"Total"_s).front()->ret.bottom(), ultima.Itens(u"SysMemo3"_s).front()->ret.top() + 0.01);
    // Odd lines are shaded, even ones not.
    std::vector<bool> sombra;
    // An item whose condition was false carries an invalid colour instead of a fill, so validity
    // alone tells shaded from plain.
    for (const TItemExibicao *z : lista.paginas.front().Itens(u"MemoZebra"_s))
        sombra.push_back(z->preenchimento.isValid());
    ASSERT_GE(sombra.size(), 4u);
    EXPECT_EQ(std::vector<bool>(sombra.begin(), sombra.begin() + 4), (std::vector<bool>{true, false, true, false}));
    // Nothing crosses into the reserved page footer; a row names the page it is on.
    for (const TPaginaExibicao &p : lista.paginas) {
        for (const TItemExibicao *c : p.Itens(u"PaginaDaLinha"_s))
            EXPECT_EQ(c->texto, QString::number(p.numero));
        // The top of the page footer's item marks the limit for the rows; the 0.01 absorbs
        // rounding in the floating-point positions.
        const double rodape = p.Itens(u"SysMemo3"_s).front()->ret.top();
        for (const TItemExibicao *c : p.Itens(u"Celula"_s))
            EXPECT_LE(c->ret.bottom(), rodape + 0.01);
    }
}

TEST(MotorRelatorio, MemoDivididoEntrePaginas)
{
    TRelatorio r;
    // A single data row, so more than one page can come only from splitting the memo itself.
    r.dados = std::make_shared<TFonteLista>(QStringList{u"x"_s}, QList<QVariantList>{{1}});
    TBanda &detalhe = r.AdicionaBanda(TTipoBanda::Detalhe, u"Detalhe"_s, 20);
    TControle memo = TextoMotorTeste(u"Obs"_s, {0, 0, 300, 20}, QString());
    memo.tipo = TTipoControle::Memo;
    QStringList linhas;
    // Numbered lines make a loss, a repeat or a swap at the page break visible when the parts are
    // joined again.
    for (int i = 1; i <= 120; ++i)
        linhas << u"linha %1"_s.arg(i);
    memo.texto = linhas.join(u'\n');
    detalhe.Adiciona(memo);
    r.AdicionaBanda(TTipoBanda::RodapePagina, u"Rodape"_s, 17)
        .Adiciona(TextoMotorTeste(u"Pag"_s, {0, 0, 100, 17}, u"[PAGE#]"_s));
    const TListaExibicao lista = PreparaRelatorio(r);
    ASSERT_GE(lista.paginas.size(), 2u);
    QStringList juntas;
    // Each part holds whole lines joined by line breaks. Splitting the parts and putting them end
    // to end must give the 120 lines back exactly, with no empty line added at a break.
    for (const QString &parte : TextosDe(lista, u"Obs"_s))
        juntas << parte.split(u'\n');
    EXPECT_EQ(juntas, linhas);
    for (const TPaginaExibicao &p : lista.paginas)
        EXPECT_LE(p.Itens(u"Obs"_s).front()->ret.bottom(), p.Itens(u"Pag"_s).front()->ret.top() + 0.01);
}

TEST(MotorRelatorio, BandaERodapeSoNaPrimeiraPaginaESubDetalhes)
{
    TRelatorio r = ListaMotorTeste(60);
    // The flag is set on the bands already in the report, after ListaMotorTeste built it and
    // before it is prepared. The band lookup returns a pointer into the report, so the change
    // sticks.
    r.Banda(TTipoBanda::CabecalhoPagina)->somentePrimeiraPagina = true;
    r.Banda(TTipoBanda::RodapePagina)->somentePrimeiraPagina = true;
    TBanda &sub = r.AdicionaBanda(TTipoBanda::SubDetalhe, u"Filhos"_s, 15);
    TControle filho = TextoMotorTeste(u"Filho"_s, {20, 0, 200, 15}, QString());
    filho.fonteDados = u"Filhos"_s;
    filho.campo = u"item"_s;
    sub.Adiciona(filho);
    // The master row counts from 0 here while the handler's ctx.linha counts from 1. Row 0 gets no
    // children, row 1 gets "2.1", row 2 gets "3.1" and "3.2", row 3 none again.
    sub.fonteSubDetalhe = [](int linhaMestre) {
        auto fonte = std::make_shared<TFonteLista>(QStringList{u"item"_s});
        for (int j = 0; j < linhaMestre % 3; ++j)
            fonte->AdicionaLinha({u"%1.%2"_s.arg(linhaMestre + 1).arg(j + 1)});
        return fonte;
    };
    // A before-print handler hides even lines and changes the text of the others.
    r.Banda(TTipoBanda::Detalhe)->antesImprimir = [](TBanda &banda, TRelatorio &, const TContextoBanda &ctx) {
        // The handler hides the band but has no line that shows it again. That 30 of 60 cells
        // still print shows that the change holds for one row and does not carry over to the next.
        // The control is named "Celula" and found as "celula", so the lookup ignores case.
        if (ctx.linha % 2 == 0)
            banda.visivel = false;
        else
            banda.Controle(u"celula"_s)->formato.clear();
    };
    const TListaExibicao lista = PreparaRelatorio(r);
    ASSERT_GE(lista.paginas.size(), 2u);
    EXPECT_EQ(TextosDe(lista, u"Cab"_s).size(), 1);
    EXPECT_EQ(lista.paginas.front().Itens(u"Cab"_s).size(), 1u);
    EXPECT_EQ(TextosDe(lista, u"SysMemo3"_s).size(), 1);
    EXPECT_EQ(TextosDe(lista, u"Celula"_s).size(), 30);
    const QStringList filhos = TextosDe(lista, u"Filho"_s);
    EXPECT_EQ(filhos.size(), 60);   // 20 masters each with 0, 1 and 2 rows
    // "2.1" belongs to the second master, whose own band the handler hid: hiding a master row does
    // not drop its children.
    EXPECT_EQ(filhos.mid(0, 3), (QStringList{u"2.1"_s, u"3.1"_s, u"3.2"_s}));
}

TEST(MotorRelatorio, SomaDeSubDetalhe)
{
    // Three masters with 0, 1 and 2 items of value 10 * master + item.
    TRelatorio r = ListaMotorTeste(3);
    TBanda &sub = r.AdicionaBanda(TTipoBanda::SubDetalhe, u"Itens"_s, 15);
    // With the master row from 0: row 1 gives 10 * 2 + 1 = 21, row 2 gives 31 and 32. Row 0 has no
    // items, which tests the sum of an empty set.
    sub.fonteSubDetalhe = [](int linhaMestre) {
        auto fonte = std::make_shared<TFonteLista>(QStringList{u"valor"_s});
        for (int j = 1; j <= linhaMestre; ++j)
            fonte->AdicionaLinha({10 * (linhaMestre + 1) + j});
        return fonte;
    };
    sub.Adiciona(TextoMotorTeste(u"SomaNoItem"_s, {20, 0, 200, 15}, u"[SUM(<Itens.\"valor\">,Itens)]"_s));
    TBanda &detalhe = *r.Banda(TTipoBanda::Detalhe);
    // This band prints before the items of its master, so the sum cannot be gathered from items
    // already printed; it has to be worked out ahead.
    detalhe.Adiciona(TextoMotorTeste(u"SomaDoMestre"_s, {400, 0, 100, 17}, u"[SUM(<Itens.\"valor\">,Itens)]"_s));
    TBanda &rodape = *r.Banda(TTipoBanda::RodapeColuna);
    // The footer sums run over all masters: 21 + 31 + 32 = 84, doubled inside the sum to 168, with
    // the band name matched regardless of case. Without a band the sum takes the detail rows, 1 +
    // 2 + 3 = 6. A band that does not exist leaves the expression empty, while the text around it
    // still prints.
    const std::tuple<const char *, QString, QString> totais[] = {
        {"TotalItens", u"[SUM(<Itens.\"valor\"> * 2, itens)]"_s, u"168"_s},
        {"TotalMestres", u"[SUM(<DS.\"codigo\">,MasterData1)]"_s, u"6"_s},
        {"SemBanda", u"[SUM(<DS.\"codigo\">)]"_s, u"6"_s},
        {"BandaDesconhecida", u"x[SUM(<DS.\"codigo\">,Nenhuma)]"_s, u"x"_s},
    };
    for (const auto &[nome, texto, esperado] : totais)
        rodape.Adiciona(TextoMotorTeste(QString::fromUtf8(nome), {0, 0, 100, 17}, texto));
    const TListaExibicao lista = PreparaRelatorio(r);
    // Items: 21 | 31, 32.
    EXPECT_EQ(TextosDe(lista, u"SomaDoMestre"_s), (QStringList{u"0"_s, u"21"_s, u"63"_s}));
    // Each item shows the full sum for its master, not a running one: 63 stands beside 31 as well
    // as beside 32.
    EXPECT_EQ(TextosDe(lista, u"SomaNoItem"_s), (QStringList{u"21"_s, u"63"_s, u"63"_s}));
    for (const auto &[nome, texto, esperado] : totais)
        EXPECT_EQ(TextosDe(lista, QString::fromUtf8(nome)), QStringList{esperado}) << nome;
}

// Texts of controls that allow HTML, with the data value "Peso<Bruto & Cia", through the display list
// and the PDF.
TEST(MotorRelatorio, TextoHtml)
{
    struct CasoHtml
    {
        const char *nome;
        QString texto;
        bool html;
        QString impresso; // as printed
        bool rico;        // laid out as rich text
    };
    // Markup counts only in the design text. "DadoSemTag" has a "<" in its data but no tag of its
    // own and stays plain, whereas a lone "<" typed in the design, as in "MenorSolto", is enough
    // for rich layout and still prints as typed. "EspacosDoDado" checks that double spaces and
    // line breaks from the data survive, which HTML would otherwise fold into one space.
    const CasoHtml casos[] = {
        {"Tags", u"<b>Valor</b> &amp; Total"_s, true, u"Valor & Total"_s, true},
        {"Varias", u"<i>um</i> <u>dois</u><br><font color=\"#ff0000\">três</font>"_s, true, u"um dois\ntrês"_s, true},
        {"DadoEscapado", u"<b>Nome:</b> [DS.\"nome\"]"_s, true, u"Nome: Peso<Bruto & Cia"_s, true},
        {"DadoSemTag", u"Nome: [DS.\"nome\"]"_s, true, u"Nome: Peso<Bruto & Cia"_s, false},
        {"EspacosDoDado", u"<b>Obs:</b>[DS.\"obs\"]"_s, true, u"Obs: um  dois\ntrês"_s, true},
        {"SemHtml", u"<b>Nome:</b> [DS.\"nome\"] &amp;"_s, false, u"<b>Nome:</b> Peso<Bruto & Cia &amp;"_s, false},
        {"Simples", u"Total do dia"_s, true, u"Total do dia"_s, false},
        {"MenorSolto", u"Peso < 10 & mais"_s, true, u"Peso < 10 & mais"_s, true},
    };
    TRelatorio r;
    r.nomeDados = u"DS"_s;
    r.dados = std::make_shared<TFonteLista>(QStringList{u"nome"_s, u"obs"_s},
                                            QList<QVariantList>{{u"Peso<Bruto & Cia"_s, u" um  dois\ntrês"_s}});
    TBanda &detalhe = r.AdicionaBanda(TTipoBanda::Detalhe, u"MasterData1"_s, 20);
    double y = 0;
    for (const CasoHtml &caso : casos) {
        TControle c = TextoMotorTeste(QString::fromUtf8(caso.nome), {0, y, 500, 40}, caso.texto);
        c.permiteHtml = caso.html;
        detalhe.Adiciona(c);
        // Boxes are 40 high and 50 apart, so no case overlaps the next and the PDF text comes out
        // separately for each.
        y += 50;
    }
    // Bound to its field the value prints as it is.
    TControle campo = TextoMotorTeste(u"Campo"_s, {0, y, 500, 40}, QString());
    campo.permiteHtml = true;
    campo.campo = u"nome"_s;
    detalhe.Adiciona(campo);
    const TListaExibicao lista = PreparaRelatorio(r);
    const TPaginaExibicao &pagina = lista.paginas.front();
    const QStringList textos = pagina.Textos();
    for (const CasoHtml &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const TItemExibicao &item = *pagina.Itens(QString::fromUtf8(caso.nome)).front();
        // The flag tells how the item is laid out; the printed words are checked apart from it,
        // through Textos, because a rich item keeps its markup in its own text.
        EXPECT_EQ(item.html, caso.rico);
        EXPECT_TRUE(textos.contains(caso.impresso)) << textos.join(u" | "_s).toStdString();
    }
    EXPECT_FALSE(pagina.Itens(u"Campo"_s).front()->html);
    EXPECT_EQ(pagina.Itens(u"Campo"_s).front()->texto, u"Peso<Bruto & Cia"_s);

    const QString pdf = TextoPdf(GravaPdfRelatorioArquivo(lista, u"saida/html.pdf"_s));
    for (const char *impresso : {"Valor & Total", "um dois", "três", "Nome: Peso<Bruto & Cia",
                                 "<b>Nome:</b> Peso<Bruto & Cia &amp;", "Total do dia", "Peso < 10 & mais"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(impresso))) << impresso << "\n" << pdf.toStdString();
    // The data value prints in "DadoEscapado", "DadoSemTag", "SemHtml" and "Campo", four times in
    // all. A lower count would mean that some "<Bruto" was swallowed as a tag.
    EXPECT_EQ(pdf.count(u"Peso<Bruto & Cia"_s), 4) << pdf.toStdString();
    EXPECT_FALSE(pdf.contains(u"<i>"_s) || pdf.contains(u"<br>"_s) || pdf.contains(u"color"_s));
}

// Only tables nest in the layout's tables; lists, blocks and a cell without its row do not, and
// count as elements (at most 100 levels). Two hundred levels are read to the end, in linear
// time, and judged too deep.
TEST(MotorRelatorio, ProfundidadeDeTabelasComoOLayoutMonta)
{
    using TExcesso = TCustoTextoRicoRelatorio::TExcesso;
    // The elements stay open, as in a text whose closing tags are missing; the depth must come out
    // right without them.
    const auto aninha = [](const QString &abre, int n) { return abre.repeated(n) + u"x"_s; };
    // Four nested tables pass and five exceed the depth. Lists and blocks open two elements per
    // repeat, so 50 repeats make exactly the 100 levels allowed and 200 make 400. "Duzentas"
    // passes both limits, with 200 tables in 600 elements, and is reported for its table depth.
    // Thirty sibling tables stay at depth 1, since depth is not a count of tables.
    const std::tuple<const char *, QString, int, TExcesso> casos[] = {
        {"SemTabela", u"<b>Valor</b> &amp; <i>Total</i>"_s, 0, TExcesso::Nenhum},
        {"Uma", u"<table><tr><td>a</td><td>b</td></tr></table>"_s, 1, TExcesso::Nenhum},
        {"QuatroFechadas", u"<table><tr><td>"_s.repeated(4) + u"x"_s + u"</td></tr></table>"_s.repeated(4), 4, TExcesso::Nenhum},
        {"CincoAbertas", aninha(u"<TABLE><TR><TD>"_s, 5), 5, TExcesso::Profundidade},
        {"IrmasNaoSomam", u"<table><tr><td>a</td></tr></table>"_s.repeated(30), 1, TExcesso::Nenhum},
        {"CelulaSemLinha", aninha(u"<table><td>"_s, 30), 1, TExcesso::Nenhum},
        {"Listas", aninha(u"<ul><li>"_s, 50), 0, TExcesso::Nenhum},
        {"Blocos", aninha(u"<div><blockquote>"_s, 50), 0, TExcesso::Nenhum},
        {"DuzentasListas", aninha(u"<ul><li>"_s, 200), 0, TExcesso::Aninhamento},
        {"DuzentosBlocos", aninha(u"<div><blockquote>"_s, 200), 0, TExcesso::Aninhamento},
        {"VinteECinco", aninha(u"<table><tr><td>"_s, 25), 25, TExcesso::Profundidade},
        {"Duzentas", aninha(u"<table><tr><td>"_s, 200), 200, TExcesso::Profundidade},
    };
    for (const auto &[nome, html, profundidade, excesso] : casos) {
        SCOPED_TRACE(nome);
        const TCustoTextoRicoRelatorio custo = AvaliaTextoRicoRelatorio(html);
        // The depth is the real one even past the limit, 200 and not the first value that was too
        // much.
        EXPECT_EQ(custo.profundidade, profundidade);
        EXPECT_EQ(custo.excesso, excesso);
    }
}

// A caption past the cost bound (tables nested too deep, or too wide) prints as plain text, and
// the rest of the report as always; within it the caption stays rich text.
TEST(MotorRelatorio, TituloComTabelasAninhadasAlemDoLimite)
{
    // The first case takes its depth from the constant, so it tests the last value allowed
    // whatever the limit is. The colspan pair does the same for width: one cell of 400 columns
    // passes, 55 cells of 99999 do not, although the tables are a single level deep.
    const std::pair<QString, bool> titulos[] = {
        {u"<table><tr><td>"_s.repeated(ProfundidadeMaximaTabelasRelatorio), true},
        {u"<table><tr><td>"_s.repeated(10), false},
        {u"<table><tr><td>"_s.repeated(25), false},
        {u"<table><tr><td>"_s.repeated(200), false},
        {u"<table><tr><td colspan=400>"_s, true},
        {u"<table><tr>"_s + u"<td colspan=99999>"_s.repeated(55), false},
    };
    int n = 0;
    for (const auto &[abre, rico] : titulos) {
        SCOPED_TRACE(abre.left(40).toStdString());
        TRelatorio r = ListaMotorTeste(3);
        // The reference changes the control inside the report, so it has to be set before the
        // report is prepared.
        TControle &cab = *r.Banda(TTipoBanda::CabecalhoPagina)->Controle(u"Cab"_s);
        cab.texto = abre + u"Cidade <b>atendida</b>"_s;
        cab.permiteHtml = true;
        const TListaExibicao lista = PreparaRelatorio(r);
        const TItemExibicao &item = *lista.paginas.front().Itens(u"Cab"_s).front();
        EXPECT_EQ(item.html, rico);
        // The item keeps the text as typed in both outcomes; what differs is the flag, and through
        // it the way the text is drawn. That is why the PDF is read as well.
        EXPECT_EQ(item.texto, cab.texto);
        const QString pdf = TextoPdf(GravaPdfRelatorioArquivo(lista, u"saida/tabelas%1.pdf"_s.arg(++n)));
        // Title, first and last row, total and page number: one text from each other part of the
        // report, to show that a refused caption costs nothing beyond itself.
        for (const char *texto : {"Lista de Cidades", "Cidade 1", "Cidade 3", "Soma 6", "1 de 1"})
            EXPECT_TRUE(pdf.contains(QString::fromUtf8(texto))) << texto << "\n" << pdf.toStdString();
        // As typed, the tags wrap in the caption's box; as rich text, only the words print.
        EXPECT_EQ(pdf.contains(u"<table><tr>"_s), !rico) << pdf.toStdString();
        if (rico) {
            EXPECT_TRUE(pdf.contains(u"atendida"_s)) << pdf.toStdString();
        }
    }
}

// Rich text keeps the control's alignment, font colour and width, and a memo grows with it.
TEST(MotorRelatorio, TextoHtmlAlinhadoEMemoQueCresce)
{
    TRelatorio r;
    TBanda &titulo = r.AdicionaBanda(TTipoBanda::Titulo, u"Titulo"_s, 20);
    TControle direita = TextoMotorTeste(u"Direita"_s, {0, 0, 400, 20}, u"<b>1</b>"_s);
    direita.permiteHtml = true;
    direita.alinhamento = TAlinhamento::Direita;
    direita.fonte.cor = Qt::blue;
    titulo.Adiciona(direita);
    TControle memo = TextoMotorTeste(u"Memo"_s, {0, 20, 100, 15},
                                     u"<i>a</i><br>b<br>c<br>"_s
                                     u"palavras que quebram na largura do memo"_s);
    memo.tipo = TTipoControle::Memo;
    memo.permiteHtml = true;
    titulo.Adiciona(memo);
    TBanda &depois = r.AdicionaBanda(TTipoBanda::Sumario, u"Depois"_s, 17);
    depois.Adiciona(TextoMotorTeste(u"Depois"_s, {0, 0, 100, 17}, u"fim"_s));
    const TListaExibicao lista = PreparaRelatorio(r);
    const TPaginaExibicao &p = lista.paginas.front();
    const TItemExibicao &m = *p.Itens(u"Memo"_s).front();
    ASSERT_TRUE(m.html);
    // Line spacing is taken with the control's own font on the device the engine measures with, so
    // it is in the same units as the item's height.
    const double linha = QFontMetricsF(FonteQtRelatorio(memo.fonte), DispositivoMedidaRelatorio()).lineSpacing();
    EXPECT_GT(m.ret.height(), 5.5 * linha); // four lines and the wrapped words
    // The memo was designed 15 high; its final height must equal what the measuring function gives
    // for the same control and text, so that layout and measuring cannot drift apart.
    EXPECT_NEAR(m.ret.height(), AlturaHtmlRelatorio(memo, memo.texto), 0.01);
    EXPECT_GE(p.Itens(u"Depois"_s).front()->ret.top(), m.ret.bottom() - 0.01);

    QImage imagem(QSize(900, 300), QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter painter(&imagem);
    DesenhaPaginaRelatorio(painter, p);
    painter.end();
    // Item boxes are in units of 1/96 inch while the image has its own resolution, so positions
    // and sizes are scaled by dpi / 96 before pixels are read.
    const QRect alvo = QRectF(p.Itens(u"Direita"_s).front()->ret.topLeft() * imagem.logicalDpiX() / 96.0,
                              p.Itens(u"Direita"_s).front()->ret.size() * imagem.logicalDpiX() / 96.0)
                           .toRect();
    // Starts at the right edge and moves left to the first column that is not white. If nothing
    // were drawn it would stay at the edge and pass the position check, which is why the blue
    // pixel is required too.
    int esquerda = alvo.right();
    bool azul = false;
    for (int x = alvo.left(); x <= alvo.right(); ++x)
        for (int yy = alvo.top(); yy <= alvo.bottom(); ++yy) {
            const QColor c = imagem.pixelColor(x, yy);
            if (c != Qt::white) {
                esquerda = std::min(esquerda, x);
                // Smoothing blends the strokes with the white ground, so a range is accepted
                // instead of pure blue.
                azul = azul || (c.blue() > 200 && c.red() < 80);
            }
        }
    // The box is 400 wide, so the digit has to begin in its last 40 units.
    EXPECT_GT(esquerda, alvo.left() + alvo.width() * 0.9);
    EXPECT_TRUE(azul);
}

TEST(MotorRelatorio, TrabalhoNumeraPorRelatorio)
{
    TRelatorio a = ListaMotorTeste(60);
    TRelatorio b = ListaMotorTeste(5);
    b.paisagem = true;
    // The two reports become one list, in the order given. Sixty rows take two pages and five take
    // one, and both number and total start again with the second report.
    const TListaExibicao lista = PreparaTrabalho({&a, &b});
    QStringList numeros;
    for (const TPaginaExibicao &p : lista.paginas)
        numeros << u"%1/%2"_s.arg(p.numero).arg(p.total);
    EXPECT_EQ(numeros, (QStringList{u"1/2"_s, u"2/2"_s, u"1/1"_s}));
    EXPECT_EQ(TextosDe(lista, u"SysMemo3"_s), (QStringList{u"1 de 2"_s, u"2 de 2"_s, u"1 de 1"_s}));
    // Orientation belongs to the page, not to the whole job: it is set on the second report alone,
    // and the last page comes out wider than it is high.
    EXPECT_TRUE(lista.paginas.back().paisagem);
    EXPECT_GT(lista.paginas.back().tamanho.width(), lista.paginas.back().tamanho.height());
}

TEST(MotorRelatorio, ImagensCaixasELinhas)
{
    QImage quadrado(20, 10, QImage::Format_RGB32);
    quadrado.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    quadrado.save(&buffer, "PNG");
    const QString arquivo = QDir(PastaBaseTeste()).filePath(u"logo.png"_s);
    ASSERT_TRUE(quadrado.save(arquivo));
    TRelatorio r;
    TBanda &titulo = r.AdicionaBanda(TTipoBanda::Titulo, u"Titulo"_s, 100);
    // The same picture comes once as bytes and once as a file, followed by bytes that are no image
    // and a path that does not exist. All four share one box, so anything painted for the last two
    // would cover the red checked below.
    const std::tuple<const char *, QByteArray, QString, TAjusteImagem> imagens[] = {
        {"Bytes", png, QString(), TAjusteImagem::Escalar},
        {"Arquivo", QByteArray(), arquivo, TAjusteImagem::Esticar},
        {"Ilegivel", QByteArray("não é imagem"), QString(), TAjusteImagem::Centralizar},
        {"Sumido", QByteArray(), arquivo + u".x"_s, TAjusteImagem::Centralizar}};
    for (const auto &[nome, bytes, caminho, ajuste] : imagens) {
        TControle c = TextoMotorTeste(QString::fromUtf8(nome), {0, 0, 80, 80}, QString());
        c.tipo = TTipoControle::Imagem;
        c.imagem = bytes;
        c.arquivoImagem = caminho;
        c.ajuste = ajuste;
        titulo.Adiciona(c);
    }
    TControle caixa = TextoMotorTeste(u"Caixa"_s, {100, 0, 50, 50}, QString());
    caixa.tipo = TTipoControle::Caixa;
    titulo.Adiciona(caixa);
    TControle texto = TextoMotorTeste(u"Texto"_s, {200, 10, 20, 20}, u"largo demais para vinte"_s);
    // With wrapping off the text needs more than its 20 units, and growing about the centre has to
    // add the same on both sides.
    texto.cresceCentro = true;
    texto.quebraLinha = false;
    texto.bordas.base = true;
    texto.preenchimento = Qt::yellow;
    titulo.Adiciona(texto);
    const TListaExibicao lista = PreparaRelatorio(r);
    const TPaginaExibicao &p = lista.paginas.front();
    EXPECT_EQ(p.Itens(u"Bytes"_s).front()->imagem, png);
    // The file was read while the report was prepared: the item carries the bytes and not just the
    // path. Bytes that cannot be read as an image are dropped at the same stage.
    EXPECT_FALSE(p.Itens(u"Arquivo"_s).front()->imagem.isEmpty());
    EXPECT_TRUE(p.Itens(u"Ilegivel"_s).front()->imagem.isEmpty());
    EXPECT_TRUE(p.Itens(u"Sumido"_s).front()->imagem.isEmpty());
    // The text grew about its centre.
    const QRectF largo = p.Itens(u"Texto"_s).front()->ret;
    EXPECT_GT(largo.width(), 20);
    // The box runs from 200 to 220, so its centre is 210, counted from the left edge of the usable
    // page area.
    EXPECT_NEAR(largo.center().x(), r.AreaUtil().left() + 210, 0.01);
    // All of it draws, the unreadable image as nothing.
    QImage pagina(400, 200, QImage::Format_RGB32);
    pagina.fill(Qt::white);
    QPainter painter(&pagina);
    DesenhaPaginaRelatorio(painter, p);
    painter.end();
    // Offset 40, 40 is the middle of the 80 by 80 box, scaled from 1/96 inch to the pixels of the
    // image.
    const QPoint dentroDaImagem = QPointF((r.AreaUtil().left() + 40) * pagina.logicalDpiX() / 96.0,
                                          (r.AreaUtil().top() + 40) * pagina.logicalDpiY() / 96.0).toPoint();
    EXPECT_EQ(pagina.pixelColor(dentroDaImagem), QColor(Qt::red));
}

// While it lives, watches a FIFO that nobody writes to: whoever opens it for reading would hang,
// so the watcher counts the opening and lets the reader go with an empty read.
class VigiaFifoMotorTeste
{
public:
    explicit VigiaFifoMotorTeste(const QString &caminho) : m_caminho(caminho.toLocal8Bit())
    {
        // The FIFO is made before the thread starts, so the first open finds it. Should mkfifo
        // fail, the thread still runs and its opens simply fail, as there is no O_CREAT; Criado
        // tells the test.
        m_ok = mkfifo(m_caminho.constData(), 0600) == 0;
        m_fio = std::thread([this] {
            while (!m_fim) {
                // A non-blocking open for writing fails while no reader has the FIFO open, so
                // success means that somebody is reading. Closing the descriptor at once gives
                // that reader end of file.
                const int fd = open(m_caminho.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ++m_aberturas;
                    close(fd);
                }
                // Short enough to free a blocked reader quickly, long enough not to keep a
                // processor busy. A reader that still holds the FIFO on the next pass is counted
                // again, so the count is useful for comparing with zero, not as an exact number.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~VigiaFifoMotorTeste()
    {
        // The flag has to be set before the join, or the loop would not end. The join comes before
        // the members go, since the thread uses them, and destroying a thread that is still
        // joinable ends the program.
        m_fim = true;
        m_fio.join();
    }
    bool Criado() const { return m_ok; }
    int Aberturas() const { return m_aberturas; }

private:
    QByteArray m_caminho;
    bool m_ok = false;
    // Both are shared between the test's thread and the watcher without a lock, hence atomic; the
    // path needs none, as it does not change after construction.
    std::atomic<bool> m_fim{false};
    std::atomic<int> m_aberturas{0};
    std::thread m_fio;
};

// Design texts and data values that name local files: nothing is read (a picture that would show,
// /dev/zero, a FIFO that would hang), on screen and in the PDF, and the text still prints.
TEST(MotorRelatorio, TextoHtmlNaoLeArquivos)
{
    const QDir base(PastaBaseTeste());
    QImage verde(31, 17, QImage::Format_RGB32);
    // A flat colour found nowhere else in the report, so one pixel of it on the page proves that
    // the picture was shown, at any size.
    verde.fill(QColor(0, 200, 0));
    const QString figura = base.filePath(u"figura.png"_s);
    ASSERT_TRUE(verde.save(figura));
    const QString fifo = base.filePath(u"fifo.css"_s);
    VigiaFifoMotorTeste vigia(fifo);
    ASSERT_TRUE(vigia.Criado());
    const QString url = QUrl::fromLocalFile(figura).toString();
    // Each text prints its own name in bold, which is looked for later in the PDF. The cases cover
    // pictures by path and by URL, style sheets by import and by link, and backgrounds of a
    // paragraph, a table, a cell and the body. "Dados" takes its paths from the data row, and
    // "Data" carries the picture inside the text itself.
    const std::pair<const char *, QString> casos[] = {
        {"Img", u"<b>Img</b><img src=\"%1\" width=\"200\" height=\"100\">"_s.arg(figura)},
        {"ImgUrl", u"<b>ImgUrl</b><img src=\"%1\">"_s.arg(url)},
        {"ImgZero", u"<b>ImgZero</b><img src=\"/dev/zero\">"_s},
        {"ImgFifo", u"<b>ImgFifo</b><img src=\"%1\">"_s.arg(fifo)},
        {"Import", u"<style>@import url(%1);</style><b>Import</b>"_s.arg(fifo)},
        {"Link", u"<b>Link</b><link rel=\"stylesheet\" href=\"%1\">"_s.arg(fifo)},
        {"CssUrl", u"<p style=\"background-image: url(%1)\"><b>CssUrl</b></p>"_s.arg(figura)},
        {"CssZero", u"<p style=\"background-image: url(/dev/zero)\"><b>CssZero</b></p>"_s},
        {"Tabela", u"<table background=\"%1\" width=\"300\"><tr><td><b>Tabela</b></td></tr></table>"_s.arg(figura)},
        {"Celula", u"<table><tr><td background=\"%1\"><b>Celula</b></td></tr></table>"_s.arg(fifo)},
        {"Corpo", u"<body background=\"%1\"><b>Corpo</b></body>"_s.arg(figura)},
        {"Dados", u"<b>Dados</b><img src=\"[DS.\"figura\"]\"><img src=\"[DS.\"fifo\"]\">"_s},
        {"Data", u"<b>Data</b><img src=\"data:image/png;base64,%1\">"_s.arg(
                     QString::fromLatin1([&] {
                         // Encodes the same green picture in memory, so that this case fails on
                         // the same pixel check as the ones that name the file.
                         QByteArray png;
                         QBuffer buffer(&png);
                         buffer.open(QIODevice::WriteOnly);
                         verde.save(&buffer, "PNG");
                         return png.toBase64();
                     }()))},
    };
    TRelatorio r;
    r.nomeDados = u"DS"_s;
    r.dados = std::make_shared<TFonteLista>(QStringList{u"figura"_s, u"fifo"_s}, QList<QVariantList>{{figura, fifo}});
    TBanda &detalhe = r.AdicionaBanda(TTipoBanda::Detalhe, u"MasterData1"_s, 20);
    double y = 0;
    for (const auto &[nome, texto] : casos) {
        TControle c = TextoMotorTeste(QString::fromUtf8(nome), {0, y, 400, 60}, texto);
        c.permiteHtml = true;
        detalhe.Adiciona(c);
        // Boxes 60 high at steps of 70 keep the names apart on the page.
        y += 70;
    }
    const TListaExibicao lista = PreparaRelatorio(r);
    QImage tela(1000, 1400, QImage::Format_RGB32);
    tela.fill(Qt::white);
    QPainter pintor(&tela);
    // All pages are painted on the same image, one over the other, and the search then covers
    // whatever any of them left visible.
    for (const TPaginaExibicao &p : lista.paginas)
        DesenhaPaginaRelatorio(pintor, p);
    pintor.end();
    bool verdeNaTela = false;
    for (int yy = 0; yy < tela.height() && !verdeNaTela; ++yy)
        for (int xx = 0; xx < tela.width() && !verdeNaTela; ++xx)
            verdeNaTela = tela.pixelColor(xx, yy) == QColor(0, 200, 0);
    EXPECT_FALSE(verdeNaTela);

    const QString arquivo = GravaPdfRelatorioArquivo(lista, u"saida/recursos.pdf"_s);
    // The PDF is written by a separate step from the drawing on screen, so it is checked on its
    // own for pictures.
    EXPECT_TRUE(ImagensPdf(arquivo).empty());
    const QString texto = TextoPdf(arquivo);
    for (const auto &[nome, html] : casos)
        EXPECT_TRUE(texto.contains(QString::fromUtf8(nome))) << nome << "\n" << texto.toStdString();
    // Checked last, after preparing, painting and writing the PDF, so that an opening in any of
    // the three is counted.
    EXPECT_EQ(vigia.Aberturas(), 0);
}

TEST(PdfRelatorio, InformacoesFontesECodigos)
{
    TRelatorio r = ListaMotorTeste(3);
    // The accented title and the keywords must reach the document information unharmed, so both
    // contain characters outside ASCII.
    r.titulo = u"DAMDFe - MDFe nº 000.000.123"_s;
    r.palavrasChave = u"Número:000.000.123; CNPJ: 11222333000181"_s;
    TBanda &sumario = r.AdicionaBanda(TTipoBanda::Sumario, u"Sumario"_s, 300);
    // The text is not ASCII on purpose: the code has to be read back with its accent, not just
    // found on the page.
    TControle qr = TextoMotorTeste(u"QR"_s, {20, 10, 150, 150}, u"São Paulo"_s);
    qr.tipo = TTipoControle::QRCode;
    sumario.Adiciona(qr);
    TControle barras = TextoMotorTeste(u"Barras"_s, {220, 40, 480, 60}, u"35201211222333000181580010000001231000001230"_s);
    barras.tipo = TTipoControle::Code128;
    sumario.Adiciona(barras);
    TControle serif = TextoMotorTeste(u"Serif"_s, {20, 200, 300, 20}, u"Times em negrito"_s);
    // The family asked for is replaced by a Liberation font, and the bold weight must survive the
    // replacement; LiberationSerif-Bold is looked for below.
    serif.fonte.familia = u"Times New Roman"_s;
    serif.fonte.negrito = true;
    sumario.Adiciona(serif);
    const TListaExibicao lista = PreparaRelatorio(r);
    EXPECT_EQ(lista.paginas.back().Itens(u"QR"_s).front()->texto, u"São Paulo"_s);

    const QString arquivo = GravaPdfRelatorioArquivo(lista, u"saida/lista.pdf"_s);
    // The path was given relative and has to land under the test's base folder, not in the current
    // directory.
    EXPECT_TRUE(arquivo.startsWith(PastaBaseTeste()));
    const QString info = InfoPdf(arquivo);
    EXPECT_EQ(CampoInfoMotorTeste(info, u"Title"_s), u"DAMDFe - MDFe nº 000.000.123"_s);
    EXPECT_EQ(CampoInfoMotorTeste(info, u"Pages"_s), u"1"_s);
    EXPECT_TRUE(InfoPdf(arquivo, true).contains(u"<pdf:Keywords>Número:000.000.123; CNPJ: 11222333000181</pdf:Keywords>"_s));
    // The first two lines are the heading of the font table and are dropped; one line per font
    // remains. The list must not be empty, or the loop below would check nothing.
    const QStringList fontes = FontesPdf(arquivo).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fontes.isEmpty());
    for (const QString &linha : fontes) {
        EXPECT_TRUE(linha.contains(u"Liberation"_s)) << linha.toStdString();
        EXPECT_TRUE(linha.contains(u" yes "_s)) << linha.toStdString();   // embedded
    }
    EXPECT_TRUE(FontesPdf(arquivo).contains(u"LiberationSerif-Bold"_s));
    const QString texto = TextoPdf(arquivo);
    EXPECT_TRUE(texto.contains(u"Cidade 3"_s));
    EXPECT_TRUE(texto.contains(u"1 de 1"_s));
    QStringList codigos = CodigosPdf(arquivo, 300);
    // The order in which the codes are found on the page is not part of the test, so both sides
    // are sorted; digits come before letters.
    codigos.sort();
    EXPECT_EQ(codigos, (QStringList{u"35201211222333000181580010000001231000001230"_s, u"São Paulo"_s}));
}

TEST(PdfRelatorio, ErrosDeArquivo)
{
    // An empty list is enough, because both calls fail on the path before any page matters.
    const TListaExibicao lista;
    // A name made of blanks counts as no name at all.
    EXPECT_EQ(mensagemDe([&] { GravaPdfRelatorioArquivo(lista, u"  "_s); }),
              u"Erro ao gerar PDF. Arquivo não informado"_s);
    // A plain file stands where the path needs a folder, so "arquivo/sub" cannot be created
    // whatever the user's rights, even for an administrator.
    QFile bloqueio(QDir(PastaBaseTeste()).filePath(u"arquivo"_s));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    const QString pasta = QDir(PastaBaseTeste()).filePath(u"arquivo/sub"_s);
    EXPECT_EQ(mensagemDe([&] { GravaPdfRelatorioArquivo(lista, pasta + u"/x.pdf"_s); }),
              u"Erro ao gerar PDF. Diretório: %1 não pode ser criado\nNão foi possível criar a pasta \"%1\": parte do "
              "caminho não é uma pasta."_s.arg(pasta));
}

// A PDF the disk cuts: the older file of that name stays, the message names the file and the
// reason, and no output is kept as made.
TEST(SaidaRelatorio, DiscoCheioGuardaOPdfAntigoENadaRegistra)
{
    // The kept outputs outlive a single test, so they are cleared first; otherwise the check for
    // none at the end could see those of an earlier test.
    LimpaSaidasGuardadas();
    TRelatorio r = ListaMotorTeste(2);
    const TListaExibicao lista = PreparaRelatorio(r);
    // The old file sits under the name that the view below is about to write, so a writer that
    // truncated its target first would destroy it.
    const QString arquivo = QDir(PastaSaidaRelatorio()).filePath(u"relatorio-0001.pdf"_s);
    const QByteArray antigo = "%PDF-1.4 antigo";
    PlantaArquivo(arquivo, antigo);
    QString mensagem;
    {
        // The limit lives in its own block, so it is lifted before the checks and before anything
        // else writes a file. At 4096 bytes the PDF is cut part of the way through.
        LimiteTamanhoArquivo limite(4096);
        mensagem = mensagemDe([&] { VisualizaRelatorio(lista); });
    }
    EXPECT_TRUE(mensagem.startsWith(u"Erro ao gerar PDF. Não foi possível gravar o arquivo "_s)) << mensagem.toStdString();
    ConfereEscritaCortada(arquivo, antigo, mensagem);
    // The output is kept only after its file is complete, so a failed write leaves no entry that
    // points to a missing or old PDF.
    EXPECT_TRUE(SaidasGuardadas().empty());
}

TEST(SaidaRelatorio, SemPoliticaGravaPdfEGuardaALista)
{
    LimpaSaidasGuardadas();
    TRelatorio r = ListaMotorTeste(2);
    const TListaExibicao lista = PreparaRelatorio(r);
    VisualizaRelatorio(lista);
    // Printing without a policy also writes a PDF in place of using a printer, and keeps the
    // options with it; the two copies are checked below.
    ImprimeRelatorio(lista, {u"Nenhuma"_s, 2, false});
    ASSERT_EQ(SaidasGuardadas().size(), 2u);
    EXPECT_FALSE(SaidasGuardadas()[0].impressao);
    EXPECT_TRUE(SaidasGuardadas()[1].impressao);
    EXPECT_EQ(SaidasGuardadas()[1].opcoes.copias, 2);
    EXPECT_TRUE(QFile::exists(SaidasGuardadas()[0].arquivoPdf));
    EXPECT_TRUE(SaidasGuardadas()[0].arquivoPdf.startsWith(PastaSaidaRelatorio()));
    EXPECT_TRUE(TextoPdf(SaidasGuardadas()[1].arquivoPdf).contains(u"Cidade 2"_s));
    int chamadas = 0;
    // Only the view handler is set. It takes the place of the default, so the call is counted
    // while the number of kept outputs stays at two.
    RegistraPoliticaSaidaRelatorio({[&](const TListaExibicao &) { ++chamadas; }, {}});
    VisualizaRelatorio(lista);
    // The handler holds a reference to the local counter, so it has to be taken out before this
    // test returns; an empty policy brings the default back.
    RegistraPoliticaSaidaRelatorio({});
    EXPECT_EQ(chamadas, 1);
    EXPECT_EQ(SaidasGuardadas().size(), 2u);
    LimpaSaidasGuardadas();
}

} // namespace
