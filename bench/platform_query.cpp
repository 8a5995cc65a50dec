// Reads 100,000 rows of a 10-column table through Query and through plain QSqlQuery (in its
// default mode, /0, and forward-only, /1, its fastest) on the PostgreSQL server named by
// PANDRIVEL_TEST_PG_{HOST,PORT,USER,PASSWORD} (test.sh exports them), and prints the ratios of
// their median CPU times (what the client does) and, for the goal, the median of the CPU-time
// ratios of the two read back to back (the steadiest figure on a busy machine). Target: Query
// within 1.1 of the forward-only QSqlQuery.
#include "db/Connection.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "BancoBench.h"
#include "BenchRelator.h"
#include "MedidaPareada.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {
constexpr int kLinhas = 100000;
const QString kSelect = u"SELECT id, i2, g, d, n, t, m, b, dt, ts FROM bench_query"_s;

Connection *g_conexao = nullptr;

int LeQSqlQuery(bool soParaFrente)
{
    QSqlQuery q(g_conexao->Handle());
    q.setForwardOnly(soParaFrente);
    q.exec(kSelect);
    int linhas = 0;
    while (q.next()) {
        for (int i = 0; i < 10; ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++linhas;
    }
    return linhas;
}

int LeQuery()
{
    Query q(g_conexao);
    q.SetSQL(kSelect);
    q.Open();
    int linhas = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        for (int i = 0; i < q.FieldCount(); ++i)
            benchmark::DoNotOptimize(q.FieldAt(i).Value());
        ++linhas;
    }
    return linhas;
}

void LeComQSqlQuery(benchmark::State &state)
{
    for (auto _ : state)
        if (LeQSqlQuery(state.range(0) != 0) != kLinhas)
            state.SkipWithError("linhas faltando");
}

void LeComQuery(benchmark::State &state)
{
    for (auto _ : state)
        if (LeQuery() != kLinhas)
            state.SkipWithError("linhas faltando");
}

MedidaPareada g_pareada;

void AlternaLeituras(benchmark::State &state)
{
    for (auto _ : state)
        g_pareada.Mede([] { LeQuery(); }, [] { LeQSqlQuery(true); });
}

BENCHMARK(LeComQSqlQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(LeComQuery)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(AlternaLeituras)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char **argv)
{
    return RodaComBanco(
        argc, argv, u"pandrivel_bench"_s,
        [](BancoBench &banco) {
            g_conexao = &banco.Conexao();
            banco.CriaTabela(u"bench_query"_s,
                             u"id INTEGER PRIMARY KEY, i2 INTEGER, g BIGINT, d DOUBLE PRECISION, n NUMERIC(15,4), "
                             "t VARCHAR(40), m TEXT, b BOOLEAN, dt DATE, ts TIMESTAMP"_s,
                             u"s, s % 1000, s::bigint * 100000, s / 7.0, s / 3.0, 'nome ' || s, repeat('x', 20) || s, "
                             "s % 2 = 0, DATE '2026-01-01' + s % 365, TIMESTAMP '2026-01-01 08:00' + s * INTERVAL "
                             "'1 minute'"_s,
                             kLinhas);
        },
        [](const Relator &relator) {
            const double padrao = relator.TempoCpu("LeComQSqlQuery/0/");
            const double avante = relator.TempoCpu("LeComQSqlQuery/1/");
            const double nosso = relator.TempoCpu("LeComQuery/");
            if (padrao > 0 && avante > 0)
                std::printf("Query / QSqlQuery só para frente, medianas de CPU: %.3f; padrão: %.3f\n", nosso / avante,
                            nosso / padrao);
            if (g_pareada.Mediana() > 0)
                ImprimeAlvo("Query / QSqlQuery só para frente", g_pareada.Mediana(), "1.1");
            g_conexao = nullptr;
        });
}
