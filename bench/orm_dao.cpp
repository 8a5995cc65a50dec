// Reads 100,000 rows of an 8-column table into entities through TqxDAO::Find and through a
// hand-written forward-only QSqlQuery loop that fills the same entities, on the PostgreSQL
// server named by PANDRIVEL_TEST_PG_{HOST,PORT,USER,PASSWORD} (test.sh exports them), and
// prints the ratio of the median times and of the best times of the two read in turn.
// Target: TqxDAO within 1.3 of the hand-written loop.
#include "qxDAO.h"
#include "qxPoolQuery.h"

#include "db/Connection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>

#include "BancoBench.h"
#include "BenchRelator.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;

// The properties follow the columns of the table created in main and the positions read in LeAMao.
// A column added, removed or moved has to change in all three places.
#define QX_PROPS_TBenchDao(P) \
    P(Id, Integer, Campo(u"id"_s, u"id"_s, u"b"_s), PKPg{}, AutoIncPG{}) \
    P(I2, Integer, Campo(u"i2"_s, u"i2"_s, u"b"_s)) \
    P(G, Int64, Campo(u"g"_s, u"g"_s, u"b"_s)) \
    P(D, Double, Campo(u"d"_s, u"d"_s, u"b"_s)) \
    P(N, Currency, Campo(u"n"_s, u"n"_s, u"b"_s), FormatField(15, 4)) \
    P(T, String, Campo(u"t"_s, u"t"_s, u"b"_s), FormatField(40, 0)) \
    P(B, Boolean, Campo(u"b"_s, u"b"_s, u"b"_s)) \
    P(Ts, TDateTime, Campo(u"ts"_s, u"ts"_s, u"b"_s))

class TBenchDao : public TqxEntidade
{
    QX_PROPRIEDADES(TBenchDao, QX_PROPS_TBenchDao)
};
QX_DESCRITOR(TBenchDao, "DTO.BenchDao", QX_PROPS_TBenchDao, Tabela(u"bench_dao"_s, u"bench_dao"_s, u"b"_s))

namespace {
constexpr int kLinhas = 100000;
// Borrowed from the BancoBench that main's setup receives, and set there before the benchmarks
// run.
Connection *g_conexao = nullptr;

// Returns the number of entities built. The list is freed on return, so the timing covers
// destroying the entities too, as it does in LeComDao.
int LeAMao()
{
    QSqlQuery q(g_conexao->Handle());
    // Has to come before exec. It lets the driver hand rows over in sequence without keeping them
    // for moving back.
    q.setForwardOnly(true);
    q.exec(u"SELECT b.id, b.i2, b.g, b.d, b.n, b.t, b.b, b.ts FROM bench_dao b"_s);
    TObjectList<TBenchDao> lista;
    while (q.next()) {
        auto e = std::make_unique<TBenchDao>();
        e->Id = q.value(0).toInt();
        e->I2 = q.value(1).toInt();
        e->G = q.value(2).toLongLong();
        e->D = q.value(3).toDouble();
        // The NUMERIC column goes to Currency through its text; a text that does not convert gives
        // a default Currency.
        e->N = Currency::FromString(q.value(4).toString()).value_or(Currency());
        e->T = q.value(5).toString();
        e->B = q.value(6).toBool();
        e->Ts = TDateTime::FromDateTime(q.value(7).toDateTime());
        lista.Add(std::move(e));
    }
    return lista.Count();
}

// Find without a filter reads the whole table. The DAO object is created on each call, so its cost
// is part of the measured time.
int LeComDao()
{
    auto dao = TqxDAO<TBenchDao>::New(g_conexao);
    return dao->Find().Itens().Count();
}

void AMao(benchmark::State &state)
{
    for (auto _ : state)
        if (LeAMao() != kLinhas)
            state.SkipWithError("linhas faltando");
}

void ComDao(benchmark::State &state)
{
    for (auto _ : state)
        if (LeComDao() != kLinhas)
            state.SkipWithError("linhas faltando");
}

Alternados g_alternados;

// Each pass times one read of each kind in turn, so a change of load on the machine or server
// falls on both.
void AlternaLeituras(benchmark::State &state)
{
    for (auto _ : state)
        g_alternados.Mede(LeComDao, LeAMao);
}

BENCHMARK(AMao)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ComDao)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
// The 8 iterations match the 8 passed to Imprime in main; change them together.
BENCHMARK(AlternaLeituras)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char **argv)
{
    return RodaComBanco(
        argc, argv, u"pandrivel_bench_dao"_s,
        [](BancoBench &banco) {
            g_conexao = &banco.Conexao();
            // The last text gives each column as an expression of the row number s. Row 7 gets i2
            // = 7, d = 1.0, n = 2.3333, b = false and ts = 08:07. The bigint cast is needed
            // because s * 100000 passes the 32-bit limit from row 21,475 on.
            banco.CriaTabela(u"bench_dao"_s,
                             u"id INTEGER PRIMARY KEY, i2 INTEGER, g BIGINT, d DOUBLE PRECISION, n NUMERIC(15,4), "
                             "t VARCHAR(40), b BOOLEAN, ts TIMESTAMP"_s,
                             u"s, s % 1000, s::bigint * 100000, s / 7.0, s / 3.0, 'nome ' || s, s % 2 = 0, "
                             "TIMESTAMP '2026-01-01 08:00' + s * INTERVAL '1 minute'"_s,
                             kLinhas);
        },
        [](const Relator &relator) {
            const double dao = relator.Tempo("ComDao");
            const double aMao = relator.Tempo("AMao");
            // The medians are compared only when both benchmarks have a time, which also keeps the
            // division away from zero.
            if (dao > 0 && aMao > 0)
                ImprimeAlvo("TqxDAO / QSqlQuery à mão, medianas", dao / aMao, "1.3");
            g_alternados.Imprime("TqxDAO / QSqlQuery à mão", 8);
            // The pool lets go of the connection while the pointer still names it, so this comes
            // before the reset to null.
            TqxPoolQuery::LiberarConexao(g_conexao);
            g_conexao = nullptr;
        });
}
