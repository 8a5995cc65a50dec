// Opening and scanning a 100,000-row result: the editable dataset against a plain QSqlQuery.
// Needs the PostgreSQL test server (PANDRIVEL_TEST_PG_HOST, _PORT, _USER, _PASSWORD); it makes
// a throwaway database and drops it at the end.
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Query.h"

#include "BancoBench.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Times opening, walking, sorting and filtering one fixed result, with plain Qt and the
// lower-level query class as yardsticks. main builds the table once and keeps its owner in a
// global, which the benchmarks reach only after a check that it exists. Some benchmarks time the
// opening itself; the others open before their loop and time only the work on the open result. A
// failed setup does not end the run: its message is kept and becomes the skip reason of each
// benchmark.
constexpr int kLinhas = 100000;
// Six columns: the plain QSqlQuery loop has that count written in, so the two must change
// together.
const QString kConsulta = u"SELECT codigo, nome, uf, valor, ativo, criado FROM grande ORDER BY codigo"_s;

std::unique_ptr<BancoBench> g_banco;
QString g_erro;

// Dereferences the global unchecked, so callers go through Pronto first.
Connection *Conexao()
{
    return &g_banco->Conexao();
}

bool Pronto(benchmark::State &state)
{
    if (!g_banco) {
        state.SkipWithError(qPrintable(g_erro));
        return false;
    }
    return true;
}

// The big result, open; nullptr (the benchmark skipped) without the server.
std::unique_ptr<DataSet> Aberto(benchmark::State &state)
{
    if (!Pronto(state))
        return nullptr;
    auto ds = std::make_unique<DataSet>(Conexao());
    ds->SetSQL(kConsulta);
    ds->Open();
    return ds;
}

void BM_QSqlQuery_AbreELeTudo(benchmark::State &state)
{
    if (!Pronto(state))
        return;
    const QSqlDatabase db = Conexao()->Handle();
    for (auto _ : state) {
        QSqlQuery q(db);
        // Must precede exec to take effect; the driver then need not keep rows already read.
        q.setForwardOnly(true);
        q.exec(kConsulta);
        int linhas = 0;
        while (q.next()) {
            for (int i = 0; i < 6; ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++linhas;
        }
        // A failed exec makes next return false, so an error also lands here, as zero rows.
        if (linhas != kLinhas)
            state.SkipWithError("linhas faltando");
    }
    state.SetItemsProcessed(state.iterations() * kLinhas);
}

// The query the dataset is built on, for the share of opening that is the dataset's own.
void BM_Query_Abre(benchmark::State &state)
{
    if (!Pronto(state))
        return;
    Query q(Conexao());
    q.SetSQL(kConsulta);
    for (auto _ : state) {
        // Close sits inside the timed loop, so its cost is part of the figure.
        q.Close();
        q.Open();
    }
    state.SetItemsProcessed(state.iterations() * kLinhas);
}

void BM_DataSet_Abre(benchmark::State &state)
{
    if (!Pronto(state))
        return;
    DataSet ds(Conexao());
    ds.SetSQL(kConsulta);
    for (auto _ : state) {
        ds.Close();
        ds.Open();
        if (ds.RecordCount() != kLinhas)
            state.SkipWithError("linhas faltando");
    }
    state.SetItemsProcessed(state.iterations() * kLinhas);
}

void BM_DataSet_PercorreTudo(benchmark::State &state)
{
    const auto ds = Aberto(state);
    if (!ds)
        return;
    for (auto _ : state) {
        // The previous pass stopped at Eof; First takes the cursor back for another full walk.
        for (ds->First(); !ds->Eof(); ds->Next()) {
            for (int i = 0; i < ds->FieldCount(); ++i)
                benchmark::DoNotOptimize(ds->FieldAt(i).Value());
        }
    }
    state.SetItemsProcessed(state.iterations() * kLinhas);
}

void BM_DataSet_OrdenaPorTexto(benchmark::State &state)
{
    const auto ds = Aberto(state);
    if (!ds)
        return;
    for (auto _ : state) {
        ds->SetIndexFieldNames(u"nome DESC"_s);
        // Dropping the order makes the next pass sort from the same starting state; both calls are
        // timed.
        ds->SetIndexFieldNames(QString());
    }
    state.SetItemsProcessed(state.iterations() * kLinhas);
}

void BM_DataSet_Filtra(benchmark::State &state)
{
    const auto ds = Aberto(state);
    if (!ds)
        return;
    ds->SetFilterCaseInsensitive(true);
    // valor is s * 1.25, so the second condition starts to hold at s = 80001 (100001.25); s =
    // 80000 gives exactly 100000 and fails it.
    ds->SetFilter(u"nome like '%99%' or valor > 100000"_s);
    for (auto _ : state) {
        ds->SetFiltered(true);
        ds->SetFiltered(false);
    }
    state.SetItemsProcessed(state.iterations() * kLinhas);
}

} // namespace

BENCHMARK(BM_QSqlQuery_AbreELeTudo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query_Abre)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSet_Abre)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSet_PercorreTudo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSet_OrdenaPorTexto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSet_Filtra)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        g_banco = std::make_unique<BancoBench>(u"pandrivel_bench_dataset"_s);
        g_banco->CriaTabela(u"grande"_s,
                            u"codigo INTEGER PRIMARY KEY, nome VARCHAR(60), uf CHAR(2), valor NUMERIC(15,2), "
                            "ativo BOOLEAN, criado TIMESTAMP"_s,
                            u"s, 'Cidade ' || s, 'SP', s * 1.25, s % 2 = 0, TIMESTAMP '2024-01-01' + s * INTERVAL "
                            "'1 minute'"_s,
                            kLinhas);
    } catch (const Exception &e) {
        g_erro = QString::fromUtf8(e.what());
        // CriaTabela can throw after g_banco is set; without this reset Pronto would let the
        // benchmarks run without their table.
        g_banco.reset();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Releases the database while the application object still exists, not at static destruction
    // after main.
    g_banco.reset();
    return 0;
}
