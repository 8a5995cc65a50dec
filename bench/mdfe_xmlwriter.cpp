// Writes and serialises a road manifest of 100, 1,000 and 10,000 unloading municipalities,
// each with two CT-e carrying a transport unit, a load unit and their seals, and prints the
// time per municipality of each size: it stays flat while the writer grows linearly.
#include "REZaVOvUtil.h"
#include "ROZaZEDo.XmlWriter.h"

#include "TempoCpu.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;

namespace {
void Preenche(TMDFe &m, int municipios)
{
    const TDateTime emissao = TDateTime::Encode(2024, 3, 5, 14, 7, 9);
    m.infMDFe.versao = 3.0;
    m.Ide.cUF = 35;
    m.Ide.modelo = u"58"_s;
    m.Ide.serie = 1;
    m.Ide.nMDF = 123;
    m.Ide.cMDF = 45678;
    m.Ide.dhEmi = emissao;
    m.Ide.verProc = u"Pandrivel"_s;
    m.Ide.UFIni = u"SP"_s;
    m.Ide.UFFim = u"RJ"_s;
    auto &carrega = m.Ide.infMunCarrega.New();
    carrega.cMunCarrega = 3550308;
    carrega.xMunCarrega = u"SAO PAULO"_s;
    m.emit_.CNPJCPF = u"12345678000195"_s;
    m.emit_.IE = u"111222333444"_s;
    m.emit_.xNome = u"TRANSPORTES TESTE LTDA"_s;
    m.rodo.veicTracao.placa = u"ABC1D23"_s;
    m.rodo.veicTracao.tara = 5000;
    auto &condutor = m.rodo.veicTracao.condutor.New();
    condutor.xNome = u"JOSE DA SILVA"_s;
    condutor.CPF = u"12345678909"_s;
    for (int i = 0; i < municipios; ++i) {
        auto &municipio = m.infDoc.infMunDescarga.New();
        municipio.cMunDescarga = 3304557;
        municipio.xMunDescarga = u"RIO DE JANEIRO"_s;
        for (int d = 0; d < 2; ++d) {
            auto &cte = municipio.infCTe.New();
            cte.chCTe = MontarChaveDFe(33, emissao, u"11222333000181"_s, 1, i * 2 + d + 1, 1, 12345678, 57);
            auto &unidade = cte.infUnidTransp.New();
            unidade.idUnidTransp = u"ABC1234"_s;
            unidade.lacUnidTransp.New().nLacre = u"L1"_s;
            auto &carga = unidade.infUnidCarga.New();
            carga.idUnidCarga = u"CONT1"_s;
            carga.lacUnidCarga.New().nLacre = u"L2"_s;
            carga.qtdRat = 1;
        }
    }
    m.tot.qCTe = 2 * municipios;
    m.tot.vCarga = 150000;
    m.tot.qCarga = 25000;
}

// Microseconds of CPU per municipality, by number of municipalities.
std::map<int, double> g_usPorMunicipio;

void EscreveManifesto(benchmark::State &state)
{
    const int municipios = int(state.range(0));
    TMDFe mdfe;
    Preenche(mdfe, municipios);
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double base = g_usPorMunicipio.empty() ? 0 : g_usPorMunicipio.begin()->second;
    for (const auto &[municipios, us] : g_usPorMunicipio)
        std::printf("%6d municípios: %.2f us de CPU por município (%.2f vezes o de %d)\n", municipios, us,
                    base > 0 ? us / base : 0, g_usPorMunicipio.begin()->first);
    return 0;
}
