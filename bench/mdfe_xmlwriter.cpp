// Writes and serialises a road manifest of 100, 1,000 and 10,000 unloading municipalities,
// each with two CT-e carrying a transport unit, a load unit and their seals, and prints the
// time per municipality of each size: it stays flat while the writer grows linearly. The goal
// line compares the largest size with the smallest.
#include "ManifestoBench.h"
#include "BenchRelator.h"
#include "TempoCpu.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>

namespace {
// Microseconds of CPU per municipality, by number of municipalities.
std::map<int, double> g_usPorMunicipio;

void EscreveManifesto(benchmark::State &state)
{
    const int municipios = int(state.range(0));
    TMDFe mdfe;
    PreencheManifesto(mdfe, municipios);
    TMDFeXmlWriter writer(mdfe);
    // One untimed document first: the heap then holds the pages a document takes, and the
    // sizes compare the writer, not the first touch of fresh memory.
    writer.GerarXml();
    benchmark::DoNotOptimize(writer.Document().Xml());
    double segundos = 0;
    for (auto _ : state) {
        const double inicio = SegundosDeCpu();
        writer.GerarXml();
        benchmark::DoNotOptimize(writer.Document().Xml());
        segundos += SegundosDeCpu() - inicio;
    }
    const double us = segundos * 1e6 / double(state.iterations()) / municipios;
    state.counters["us_por_municipio"] = us;
    g_usPorMunicipio[municipios] = us;
}
} // namespace

BENCHMARK(EscreveManifesto)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2);

int main(int argc, char **argv)
{
    // The heap keeps what a freed document gave back: without this, freeing a large document
    // returns its pages to the system and the next one touches fresh memory again, which the
    // untimed first document is there to leave out. Setting the trim threshold turns off the
    // C library's rising mmap threshold, so the serialised text (megabytes) would be mapped and
    // unmapped on every document: it is raised by hand, as the library raises it by itself.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double base = g_usPorMunicipio.empty() ? 0 : g_usPorMunicipio.begin()->second;
    for (const auto &[municipios, us] : g_usPorMunicipio)
        std::printf("%6d municípios: %.2f us de CPU por município (%.2f vezes o de %d)\n", municipios, us,
                    base > 0 ? us / base : 0, g_usPorMunicipio.begin()->first);
    if (base > 0 && g_usPorMunicipio.size() > 1)
        ImprimeAlvo("custo por município com " + std::to_string(g_usPorMunicipio.rbegin()->first) + " contra "
                        + std::to_string(g_usPorMunicipio.begin()->first),
                    g_usPorMunicipio.rbegin()->second / base, "1.1");
    return 0;
}
