// Splitting a large upgrade script: the municipality script is one statement of about 200 kB
// with thousands of quoted texts.
#include "db/ScriptSql.h"

#include <benchmark/benchmark.h>

namespace {
QString ScriptGrande()
{
    QString s = QStringLiteral("-- municípios\nINSERT INTO cidade (codigomunicipio, nomecidade, uf) VALUES\n");
    for (int i = 0; i < 5570; ++i)
        s += QStringLiteral("    (%1, 'Nome D''Oeste; %1', 'SP'),\n").arg(1100000 + i);
    return s + QStringLiteral("    (0, '', '');\ndo $$ begin perform 1; end $$;\nselect 1;");
}

void DivideScriptGrande(benchmark::State &state)
{
    const QString script = ScriptGrande();
    for (auto _ : state)
        benchmark::DoNotOptimize(DivideScriptSql(script));
    state.SetBytesProcessed(int64_t(state.iterations()) * script.size() * int64_t(sizeof(QChar)));
}
BENCHMARK(DivideScriptGrande)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
