// Writes and serialises a large road manifest: 1,000 unloading municipalities, each with two
// CT-e carrying a transport unit, a load unit and their seals. Reports the time per document.
#include "REZaVOvUtil.h"
#include "ROZaZEDo.XmlWriter.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {
void Preenche(TMDFe &m)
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
    for (int i = 0; i < 1000; ++i) {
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
    m.tot.qCTe = 2000;
    m.tot.vCarga = 150000;
    m.tot.qCarga = 25000;
}

void EscreveManifestoGrande(benchmark::State &state)
{
    TMDFe mdfe;
    Preenche(mdfe);
    TMDFeXmlWriter writer(mdfe);
    for (auto _ : state) {
        writer.GerarXml();
        benchmark::DoNotOptimize(writer.Document().Xml());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("1 documento por iteração");
}
} // namespace

BENCHMARK(EscreveManifestoGrande)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
