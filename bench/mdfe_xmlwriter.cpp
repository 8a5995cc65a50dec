// Writes and serialises a road manifest of 100, 1,000 and 10,000 unloading municipalities,
// each with two CT-e carrying a transport unit, a load unit and their seals, and prints the
// time per municipality of each size: it stays flat while the writer grows linearly. The goal
// line compares the largest size with the smallest, measured in pairs.
#include "BenchRelator.h"
#include "ManifestoBench.h"
#include "MedidaPareada.h"
#include "TempoCpu.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>

namespace {
// Microseconds of CPU per municipality, by number of municipalities.
std::map<int, double> g_usPorMunicipio;

void Escreve(TMDFeXmlWriter &escritor)
{
    escritor.GerarXml();
    benchmark::DoNotOptimize(escritor.Document().Xml());
}

void EscreveManifesto(benchmark::State &state)
{
    const int municipios = int(state.range(0));
    TMDFe mdfe;
    PreencheManifesto(mdfe, municipios);
    TMDFeXmlWriter writer(mdfe);
    // One untimed document first: the heap then holds the pages a document takes, and the
    // sizes compare the writer, not the first touch of fresh memory.
    Escreve(writer);
    double segundos = 0;
    for (auto _ : state) {
        const double inicio = SegundosDeCpu();
        Escreve(writer);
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
    // The goal in pairs, as the sizes run one after the other above and a change of load between
    // them would show as a change of cost: one document of 10,000 municipalities against a
    // hundred of 100, the same number of municipalities, back to back.
    TMDFe pequeno;
    TMDFe grande;
    PreencheManifesto(pequeno, 100);
    PreencheManifesto(grande, 10000);
    TMDFeXmlWriter escritorPequeno(pequeno);
    TMDFeXmlWriter escritorGrande(grande);
    Escreve(escritorPequeno);
    Escreve(escritorGrande);
    MedidaPareada medida;
    for (int i = 0; i < 9; ++i)
        medida.Mede([&] { Escreve(escritorGrande); },
                    [&] {
                        for (int k = 0; k < 100; ++k)
                            Escreve(escritorPequeno);
                    });
    ImprimeAlvo("custo por município com 10000 contra 100", medida.Mediana(), "1.1");
    return 0;
}
