// The in-memory search of the lists on 100,000 rows, simple (the sorted column) and advanced
// (every word in any visible column), against the floor: a case-insensitive QString::contains
// loop over the same values. The goal is the median CPU-time ratio of the two run in pairs.
// Target: within 2x of the floor. Needs the PostgreSQL test server (PANDRIVEL_TEST_PG_HOST,
// _PORT, _USER, _PASSWORD); it makes a throwaway database and drops it.
#include "DBGridC.h"
#include "UFuncoesFormulariosPadrao.h"

#include "db/DataSource.h"

#include "BancoBench.h"
#include "BenchRelator.h"
#include "MedidaPareada.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Measures the list search against a hand-written scan and checks that both find the same number
// of rows. main builds the table and one shared list: a dataset wired to a grid, plus a plain copy
// of its texts that the scans read. Each search benchmark takes its expected count from the scan,
// filters the dataset, compares the record count and removes the filter before the next pass. The
// paired benchmarks also fill two global measurements, which main turns into the final ratios
// after the run. Since the list is shared, a benchmark that changes its sort order must put it
// back.
constexpr int kLinhas = 100000;

// The list under test and the floor's data. The copy is made while no filter is on, so it holds
// every row, and colunas[c][linha] is the same row in each column.
struct Lista
{
    DataSet ds;
    DataSource fonte;
    TDBGridC grid;
    // The shown texts of each column, for the floor.
    std::vector<QStringList> colunas;

    explicit Lista(Connection &conexao) : ds(&conexao)
    {
        ds.SetSQL(u"select codcidade, nomecidade, uf from cidadebench order by codcidade"_s);
        ds.Open();
        fonte.SetDataSet(&ds);
        grid.SetDataSource(&fonte);
        colunas.resize(3);
        // Values are fetched by row number and turned into text by their field, so the floor
        // compares text even for the integer codcidade.
        for (int linha = 0; linha < ds.RecordCount(); ++linha)
            for (int c = 0; c < 3; ++c)
                colunas[std::size_t(c)] << ds.FieldAt(c).TextoDe(ds.ValorNaLinha(linha, c));
    }
    // Runs before the members are destroyed, so the source lets go of the dataset while grid,
    // source and dataset are all still alive.
    ~Lista() { fonte.SetDataSet(nullptr); }
};

std::unique_ptr<BancoBench> g_banco;
std::unique_ptr<Lista> g_lista;

void Confere(benchmark::State &state, int esperado, int achado)
{
    if (achado != esperado)
        state.SkipWithError("contagem diferente do piso");
}

int PisoSimples(const QString &texto)
{
    int achados = 0;
    // Column 1 is nomecidade, the column the simple search benchmarks sort by. as_const keeps the
    // loop from detaching the shared list.
    for (const QString &v : std::as_const(g_lista->colunas[1]))
        achados += v.contains(texto, Qt::CaseInsensitive) ? 1 : 0;
    return achados;
}

// Counts the rows where every word occurs in at least one column, not necessarily the same one.
// For "paulo" and "sp", s = 12 gives "São Paulo 12" and SP and counts; s = 4 gives "São Paulo 4"
// and MG and does not. An empty word list would count every row.
int PisoAvancado(const QStringList &palavras)
{
    int achados = 0;
    for (qsizetype linha = 0; linha < g_lista->colunas[0].size(); ++linha) {
        bool todas = true;
        for (const QString &p : palavras) {
            bool alguma = false;
            // Once a column matches, the short circuit skips contains for the remaining ones.
            for (const QStringList &coluna : g_lista->colunas)
                alguma = alguma || coluna[linha].contains(p, Qt::CaseInsensitive);
            todas = todas && alguma;
        }
        achados += todas ? 1 : 0;
    }
    return achados;
}

void BM_Piso_Simples(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PisoSimples(u"SAO 1"_s));
    state.SetItemsProcessed(state.iterations() * kLinhas);
}

void BM_Pesquisa_Simples(benchmark::State &state)
{
    // Sorted before the loop, so the cost of sorting stays out of the search time.
    g_lista->ds.SetIndexFieldNames(u"nomecidade"_s);
    const int esperado = PisoSimples(u"SAO 1"_s);
    for (auto _ : state) {
        PesquisaFiltrarLista(g_lista->grid, g_lista->fonte, u"SAO 1"_s, 0);
        // Only applying the filter is timed. The check needs the filter still on, and clearing it
        // gives the next pass the full list again.
        state.PauseTiming();
        Confere(state, esperado, g_lista->ds.RecordCount());
        PesquisaFiltrarLista(g_lista->grid, g_lista->fonte, QString(), 0);
        state.ResumeTiming();
    }
    g_lista->ds.SetIndexFieldNames(QString());
    state.SetItemsProcessed(state.iterations() * kLinhas);
}

void BM_Piso_Avancado(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PisoAvancado({u"paulo"_s, u"sp"_s}));
    state.SetItemsProcessed(state.iterations() * kLinhas);
}

void BM_Pesquisa_Avancada(benchmark::State &state)
{
    // The floor takes the words already split, the search takes them as one string; both must name
    // the same words for the counts to agree.
    const int esperado = PisoAvancado({u"paulo"_s, u"sp"_s});
    for (auto _ : state) {
        PesquisaFiltrarLista(g_lista->grid, g_lista->fonte, u"paulo sp"_s, 1);
        state.PauseTiming();
        Confere(state, esperado, g_lista->ds.RecordCount());
        PesquisaFiltrarLista(g_lista->grid, g_lista->fonte, QString(), 1);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLinhas);
}
MedidaPareada g_pareadaSimples;
MedidaPareada g_pareadaAvancada;

// The search and its floor in pairs; the filter is taken off between pairs, untimed.
void Pareia(benchmark::State &state, MedidaPareada &medida, const QString &texto, int tipo,
            const std::function<int()> &piso)
{
    const int esperado = piso();
    for (auto _ : state) {
        // The floor reads the copied texts, not the dataset, so the filter the search has just set
        // does not shrink its work.
        medida.Mede([&] { PesquisaFiltrarLista(g_lista->grid, g_lista->fonte, texto, tipo); },
                    [&] { benchmark::DoNotOptimize(piso()); });
        Confere(state, esperado, g_lista->ds.RecordCount());
        PesquisaFiltrarLista(g_lista->grid, g_lista->fonte, QString(), tipo);
    }
}

void BM_Pares_Simples(benchmark::State &state)
{
    g_lista->ds.SetIndexFieldNames(u"nomecidade"_s);
    Pareia(state, g_pareadaSimples, u"SAO 1"_s, 0, [] { return PisoSimples(u"SAO 1"_s); });
    g_lista->ds.SetIndexFieldNames(QString());
}

void BM_Pares_Avancada(benchmark::State &state)
{
    Pareia(state, g_pareadaAvancada, u"paulo sp"_s, 1, [] { return PisoAvancado({u"paulo"_s, u"sp"_s}); });
}
} // namespace

BENCHMARK(BM_Piso_Simples)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Pesquisa_Simples)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Piso_Avancado)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Pesquisa_Avancada)->Unit(benchmark::kMillisecond)->Repetitions(5);
// A fixed iteration count sets the number of pairs to 31; being odd, it has a single middle value.
BENCHMARK(BM_Pares_Simples)->Unit(benchmark::kMillisecond)->Iterations(31);
BENCHMARK(BM_Pares_Avancada)->Unit(benchmark::kMillisecond)->Iterations(31);

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so this comes first;
    // offscreen lets the grid exist without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        g_banco = std::make_unique<BancoBench>(u"pandrivel_bench_pesquisa"_s);
        g_banco->CriaTabela(u"cidadebench"_s, u"codcidade INTEGER PRIMARY KEY, nomecidade VARCHAR(41), uf CHAR(2)"_s,
                            u"s, (ARRAY['São Paulo', 'Sao Jose', 'Campinas', 'Santos'])[s % 4 + 1] || ' ' || s, "
                            u"(ARRAY['SP', 'MG', 'RJ'])[s % 3 + 1]"_s,
                            kLinhas);
        g_lista = std::make_unique<Lista>(g_banco->Conexao());
    } catch (const Exception &e) {
        // Without the table or the list there is nothing to measure, so the program ends here with
        // a failure code.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    benchmark::Shutdown();
    for (const auto &[oQue, medida] : {std::pair{"pesquisa simples em 100.000 linhas", &g_pareadaSimples},
                                       std::pair{"pesquisa avançada em 100.000 linhas", &g_pareadaAvancada}})
        if (medida->Mediana() > 0)
            ImprimeAlvo(oQue, medida->Mediana(), "2");
    // The list's dataset was given the address of the connection g_banco owns, so the list goes
    // first, and both go before the QApplication.
    g_lista.reset();
    g_banco.reset();
    return 0;
}
