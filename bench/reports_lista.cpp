// A list report of the 5,570 municipalities to PDF (layout, expressions, striping, page
// count, text drawing) against the floor: the same texts at the same places drawn on a
// QPdfWriter by a bare QPainter. Target: within 2x of the floor; with cells that grow with
// their text (each measured, then drawn as measured), within 3x.
// A cell that grows to 1,000 characters of plain text, or to a table of 220 cells, in each of
// 100 rows, measured and drawn (the plain text cut at the page's end): CPU time per row.
// A column caption of tables nested 10, 25 and 200 deep over 200 municipalities: past the
// layout's bound it prints as plain text. Target: each within a second.
// A caption and a cell of 55 table cells of colspan 99999 (1,001 characters) over 100
// municipalities: past the cost bound they print as plain text. Target: within a second.
// Character references with a sign in tag and attribute names: a caption of 127 characters over
// 100 municipalities, and a calculated column of 997 characters in one row (each of four and 34
// cells of 20,480 columns as the layout reads it), and 17 tables nested the same way in one row:
// judged on what the layout would read, they print as plain text. Targets: within a second for
// the caption, 100 ms for one row.
// Sixty style rules over 225 nested inline elements (994 characters, no table) in one row: past
// the bound of nesting and style cost it prints as plain text. Target: 100 ms.
// A style sheet of 342 selectors ending in a stray "}" over 99 nested inline elements (999
// characters) in 100 rows: within the bound, it prints with the sheet written back without the
// stray piece, which the layout reads with its rules kept under their names. Target: a second.
#include "CFuncoesModuloRelatorio.h"

#include "report/FontesRelatorio.h"
#include "report/MotorRelatorio.h"
#include "report/PdfRelatorio.h"
#include "util/TabelaMunicipios.h"

#include "BenchRelator.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<TFonteLista> g_municipios;

std::shared_ptr<TFonteLista> CarregaMunicipios()
{
    auto fonte = std::make_shared<TFonteLista>(QStringList{u"codigo"_s, u"nome"_s, u"uf"_s});
    const QStringList ufs{u"AC"_s, u"AL"_s, u"AM"_s, u"AP"_s, u"BA"_s, u"CE"_s, u"DF"_s, u"ES"_s, u"GO"_s,
                          u"MA"_s, u"MG"_s, u"MS"_s, u"MT"_s, u"PA"_s, u"PB"_s, u"PE"_s, u"PI"_s, u"PR"_s,
                          u"RJ"_s, u"RN"_s, u"RO"_s, u"RR"_s, u"RS"_s, u"SC"_s, u"SE"_s, u"SP"_s, u"TO"_s};
    for (const QString &uf : ufs)
        for (const TMunicipio &m : TTabelaMunicipios::Padrao().Buscar(QString(), uf))
            fonte->AdicionaLinha({m.codigo, m.nome, m.uf});
    return fonte;
}

TRelatorio RelatorioMunicipios(bool crescem = false)
{
    TRelatorio r = ModuloRelatorio::frxBasicoRetrato();
    r.titulo = u"Municípios"_s;
    r.Controle(u"TITULO"_s)->texto = r.titulo;
    r.dados = g_municipios;
    const std::pair<QString, double> colunas[] = {{u"codigo"_s, 80}, {u"nome"_s, 400}, {u"uf"_s, 40}};
    double x = 2;
    for (const auto &[campo, largura] : colunas) {
        TControle c;
        c.nome = u"Celula_"_s + campo;
        c.ret = QRectF(x, 0, largura, 17.00787402);
        c.fonteDados = ModuloRelatorio::NomeDados;
        c.campo = campo;
        c.cresce = crescem;
        c.esticaComBanda = crescem;
        r.Banda(TTipoBanda::Detalhe)->Adiciona(c);
        x += largura + 2;
    }
    return r;
}

// The first `linhas` municipalities of the table.
std::shared_ptr<TFonteLista> PrimeirosMunicipios(int linhas)
{
    auto fonte = std::make_shared<TFonteLista>(QStringList{u"codigo"_s, u"nome"_s, u"uf"_s});
    for (int i = 0; i < linhas && i < g_municipios->Linhas(); ++i)
        fonte->AdicionaLinha({g_municipios->Valor(i, u"codigo"_s), g_municipios->Valor(i, u"nome"_s),
                              g_municipios->Valor(i, u"uf"_s)});
    return fonte;
}

// The report laid out and written as PDF to memory; the PDF's size.
qint64 GravaPdf(TRelatorio &r)
{
    const TListaExibicao lista = PreparaRelatorio(r);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    GravaPdfRelatorio(lista, buffer);
    return buffer.size();
}

void BM_Relatorio_Pdf(benchmark::State &state)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        TRelatorio r = RelatorioMunicipios(state.range(0) != 0);
        bytes = GravaPdf(r);
    }
    state.counters["bytes"] = double(bytes);
}

// The floor: the display list's texts drawn page by page with a bare QPainter.
void BM_Piso_QPainter(benchmark::State &state)
{
    TRelatorio modelo = RelatorioMunicipios();
    const TListaExibicao lista = PreparaRelatorio(modelo);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(600);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF());
        QPainter p(&pdf);
        QFont fonte(u"Liberation Sans"_s);
        fonte.setPointSizeF(10);
        p.setFont(fonte);
        const double k = 600 / 96.0;
        for (std::size_t i = 0; i < lista.paginas.size(); ++i) {
            if (i > 0)
                pdf.newPage();
            for (const TItemExibicao &item : lista.paginas[i].itens) {
                if (item.texto.isEmpty())
                    continue;
                const QRectF r(item.ret.x() * k, item.ret.y() * k, item.ret.width() * k, item.ret.height() * k);
                p.drawText(r, Qt::AlignLeft | Qt::AlignTop, item.texto);
            }
        }
        p.end();
    }
}

// The first 200 municipalities under a caption of tables nested `state.range(0)` deep.
void BM_Relatorio_TituloTabelasAninhadas(benchmark::State &state)
{
    const auto fonte = PrimeirosMunicipios(200);
    const QString titulo = u"<table><tr><td>"_s.repeated(int(state.range(0))) + u"Nome"_s;
    for (auto _ : state) {
        TRelatorio r = RelatorioMunicipios();
        r.dados = fonte;
        TControle c;
        c.nome = u"TituloNome"_s;
        c.ret = QRectF(84, 0, 400, 17.00787402);
        c.texto = titulo;
        c.permiteHtml = true;
        r.Banda(TTipoBanda::CabecalhoPagina)->Adiciona(c);
        GravaPdf(r);
    }
}

// The first 100 municipalities with the wide text as the page header's caption and in every row.
void BM_Relatorio_TextoLargo(benchmark::State &state)
{
    const auto fonte = PrimeirosMunicipios(100);
    const QString largo = u"<table><tr>"_s + u"<td colspan=99999>"_s.repeated(55);
    for (auto _ : state) {
        TRelatorio r = RelatorioMunicipios();
        r.dados = fonte;
        for (const TTipoBanda banda : {TTipoBanda::CabecalhoPagina, TTipoBanda::Detalhe}) {
            TControle c;
            c.nome = u"Largo"_s;
            c.ret = QRectF(530, 0, 150, 17.00787402);
            c.texto = largo;
            c.permiteHtml = true;
            r.Banda(banda)->Adiciona(c);
        }
        GravaPdf(r);
    }
}

// A page header's caption over `linhas` municipalities, or, with `naLinha`, a cell in every row.
void ImprimeComTextoHostil(benchmark::State &state, const QString &texto, int linhas, bool naLinha)
{
    const auto fonte = PrimeirosMunicipios(linhas);
    for (auto _ : state) {
        TRelatorio r = RelatorioMunicipios();
        r.dados = fonte;
        TControle c;
        c.nome = u"Hostil"_s;
        c.ret = QRectF(530, 0, 150, 17.00787402);
        c.texto = texto;
        c.permiteHtml = true;
        r.Banda(naLinha ? TTipoBanda::Detalhe : TTipoBanda::CabecalhoPagina)->Adiciona(c);
        GravaPdf(r);
    }
}

// The first 100 municipalities, each row with a cell that grows to its text, another in each row:
// 0, 1,000 characters of plain text (70 lines, cut at the page's end); 1, a table of 22 rows of
// 10 cells.
void BM_Relatorio_CelulaQueCresce(benchmark::State &state)
{
    const auto fonte = PrimeirosMunicipios(100);
    // The row's number makes every text another one.
    const QString texto = state.range(0) == 0
        ? u"[LINE#] "_s + u"palavra "_s.repeated(125)
        : u"[LINE#]<table>"_s + (u"<tr>"_s + u"<td>k"_s.repeated(10)).repeated(22);
    for (auto _ : state) {
        TRelatorio r = RelatorioMunicipios();
        r.dados = fonte;
        TControle c;
        c.nome = u"Cresce"_s;
        c.ret = QRectF(530, 0, 150, 17.00787402);
        c.texto = texto;
        c.permiteHtml = true;
        c.cresce = true;
        c.esticaComBanda = true;
        r.Banda(TTipoBanda::Detalhe)->Adiciona(c);
        GravaPdf(r);
    }
}

const QString CelulaComSinal = u"<t&#+100; colspan=&#+57;9999>"_s;

void BM_Relatorio_TituloReferenciasComSinal(benchmark::State &state)
{
    ImprimeComTextoHostil(state, u"<table><tr>"_s + CelulaComSinal.repeated(4), 100, false);
}

void BM_Relatorio_ColunaReferenciasComSinal(benchmark::State &state)
{
    ImprimeComTextoHostil(state, u"<table><tr>"_s + CelulaComSinal.repeated(34), 1, true);
}

void BM_Relatorio_ColunaAninhadaComSinal(benchmark::State &state)
{
    ImprimeComTextoHostil(state, u"<t&#+97;ble><t&#+114;><t&#+100; colspan=&#+57;>"_s.repeated(17), 1, true);
}

void BM_Relatorio_ColunaEstilosSobreAninhamento(benchmark::State &state)
{
    ImprimeComTextoHostil(state, u"<style>"_s + u"i b{}"_s.repeated(60) + u"</style>"_s + u"<b>"_s.repeated(225) + u"x"_s, 1, true);
}

// 994 characters: 100 rules inside "@media screen" over 108 elements, 40 of them nested.
void BM_Relatorio_ColunaRegrasEmMedia(benchmark::State &state)
{
    ImprimeComTextoHostil(state, u"<style>@media screen{"_s + u"b{}"_s.repeated(100) + u"}</style>"_s + u"<i>"_s.repeated(40)
                              + u"<i>x</i>"_s.repeated(68), 1, true);
}

// 999 characters: one rule of 342 selectors "b" and a stray "}" over 99 nested elements.
void BM_Relatorio_ColunaChaveSobrandoNoEstilo(benchmark::State &state)
{
    ImprimeComTextoHostil(state, u"<style>"_s + u"b,"_s.repeated(341) + u"b{}}</style>"_s + u"<i>"_s.repeated(99) + u"x"_s,
                          100, true);
}

// 1,000 characters: 30 selectors "x~br" over 207 line breaks.
void BM_Relatorio_ColunaIrmaosSobreQuebras(benchmark::State &state)
{
    ImprimeComTextoHostil(state, u"<style>"_s + u"x~br,"_s.repeated(29) + u"x~br{}</style>"_s + u"<br>"_s.repeated(207),
                          100, true);
}

} // namespace

BENCHMARK(BM_Relatorio_TextoLargo)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Relatorio_TituloReferenciasComSinal)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Relatorio_ColunaReferenciasComSinal)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Relatorio_ColunaAninhadaComSinal)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Relatorio_ColunaEstilosSobreAninhamento)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Relatorio_ColunaRegrasEmMedia)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Relatorio_ColunaChaveSobrandoNoEstilo)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Relatorio_ColunaIrmaosSobreQuebras)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Relatorio_TituloTabelasAninhadas)->Arg(10)->Arg(25)->Arg(200)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Relatorio_CelulaQueCresce)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Piso_QPainter)->Unit(benchmark::kMillisecond)->Repetitions(3);
// 1: the cells grow with their text (every name fits its line).
BENCHMARK(BM_Relatorio_Pdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_municipios = CarregaMunicipios();
    std::printf("municípios: %d\n", g_municipios->Linhas());
    benchmark::Initialize(&argc, argv);
    Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    benchmark::Shutdown();
    for (const char *profundidade : {"10", "25", "200"})
        ImprimeAlvo(std::string("BM_Relatorio_TituloTabelasAninhadas/") + profundidade + " (ms)",
                    relator.Tempo(std::string("BM_Relatorio_TituloTabelasAninhadas/") + profundidade), "1000");
    // In CPU time: the work never waits, and a busy machine stretches the real time.
    ImprimeAlvo("texto de 1.001 caracteres em 100 linhas (ms)", relator.TempoCpu("BM_Relatorio_TextoLargo"), "1000");
    ImprimeAlvo("título de 127 caracteres com referências de sinal em 100 linhas (ms)",
                relator.TempoCpu("BM_Relatorio_TituloReferenciasComSinal"), "1000");
    ImprimeAlvo("coluna de 997 caracteres com referências de sinal em uma linha (ms)",
                relator.TempoCpu("BM_Relatorio_ColunaReferenciasComSinal"), "100");
    ImprimeAlvo("17 tabelas aninhadas com referências de sinal em uma linha (ms)",
                relator.TempoCpu("BM_Relatorio_ColunaAninhadaComSinal"), "100");
    ImprimeAlvo("60 regras de estilo sobre 225 elementos aninhados em uma linha (ms)",
                relator.TempoCpu("BM_Relatorio_ColunaEstilosSobreAninhamento"), "100");
    ImprimeAlvo("100 regras de estilo em @media sobre 108 elementos em uma linha (ms)",
                relator.TempoCpu("BM_Relatorio_ColunaRegrasEmMedia"), "100");
    ImprimeAlvo("célula que cresce a 1.000 caracteres, por linha (ms)",
                relator.TempoCpu("BM_Relatorio_CelulaQueCresce/0") / 100, "5");
    ImprimeAlvo("célula que cresce a uma tabela de 220 células, por linha (ms)",
                relator.TempoCpu("BM_Relatorio_CelulaQueCresce/1") / 100, "30");
    ImprimeAlvo("estilo de 342 seletores com \"}\" sobrando sobre 99 elementos aninhados em 100 linhas (ms)",
                relator.TempoCpu("BM_Relatorio_ColunaChaveSobrandoNoEstilo"), "1000");
    ImprimeAlvo("30 seletores \"x~br\" sobre 207 quebras de linha em 100 linhas (ms)",
                relator.TempoCpu("BM_Relatorio_ColunaIrmaosSobreQuebras"), "1000");
    const double piso = relator.Tempo("BM_Piso_QPainter");
    if (piso > 0) {
        ImprimeAlvo("BM_Relatorio_Pdf / BM_Piso_QPainter", relator.Tempo("BM_Relatorio_Pdf/0") / piso, "2");
        ImprimeAlvo("BM_Relatorio_Pdf com células que crescem / BM_Piso_QPainter",
                    relator.Tempo("BM_Relatorio_Pdf/1") / piso, "3");
    }
    return 0;
}
