// The DAMDFE of a road manifest with 2,000 NF-e to PDF, against the same display list's
// texts drawn into a QPdfWriter by a bare QPainter (the floor). Target: within 3 times the
// floor.
#include "REZaVOvUtil.h"
#include "documento/ROZaZEDo.Classes.h"
#include "impressao/ROZaZEDoDAMDFeRLClass.h"
#include "impressao/ROZaZEDoDAMDFeRLRetrato.h"
#include "report/MotorRelatorio.h"

#include "BenchRelator.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Fills the one manifest both benchmarks draw: a single unloading municipality holding all 2,000
// NF-e, plus the QR code text and a protocol number and status.
void PreencheDAMDFeBench(TMDFe &m)
{
    const TDateTime emissao = TDateTime::Encode(2025, 3, 5, 14, 35, 20);
    m.infMDFe.versao = 3.0;
    m.infMDFe.Id = u"MDFe"_s + MontarChaveDFe(35, emissao, u"11222333000181"_s, 1, 123, 1, 12345678, 58);
    m.Ide.cUF = 35;
    m.Ide.modelo = u"58"_s;
    m.Ide.serie = 1;
    m.Ide.nMDF = 123;
    m.Ide.dhEmi = emissao;
    m.Ide.UFIni = u"SP"_s;
    m.Ide.UFFim = u"MG"_s;
    m.emit_.CNPJCPF = u"11222333000181"_s;
    m.emit_.IE = u"111222333444"_s;
    m.emit_.xNome = u"TRANSPORTES TESTE LTDA"_s;
    m.rodo.veicTracao.placa = u"ABC1234"_s;
    m.rodo.veicTracao.UF = u"SP"_s;
    auto &condutor = m.rodo.veicTracao.condutor.New();
    condutor.xNome = u"JOSE DA SILVA"_s;
    condutor.CPF = u"12345678909"_s;
    auto &municipio = m.infDoc.infMunDescarga.New();
    municipio.cMunDescarga = 3106200;
    municipio.xMunDescarga = u"BELO HORIZONTE"_s;
    // The number i + 1 runs from 1 to 2000 and is the only part that varies, so the keys differ
    // from each other. qNFe below repeats the count by hand and must change with this loop.
    for (int i = 0; i < 2000; ++i)
        municipio.infNFe.New().chNFe = MontarChaveDFe(35, emissao, u"11222333000181"_s, 1, i + 1, 1, 12345678, 55);
    m.tot.qNFe = 2000;
    // mid(4) drops the "MDFe" prefix and leaves the bare key, so Id must be filled before this.
    m.infMDFeSupl.qrCodMDFe = u"https://exemplo.gov.br/mdfe/qrCode?chMDFe="_s + m.infMDFe.Id.mid(4) + u"&tpAmb=1"_s;
    m.procMDFe.cStat = 100;
    m.procMDFe.nProt = u"935250000012345"_s;
}

// Not owned: it points at the manifest local to main, which sets it before the benchmarks run.
TMDFe *g_mdfe = nullptr;

void BM_DAMDFe_Pdf(benchmark::State &state)
{
    TROZaZEDoDAMDFeRL damdfe;
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        damdfe.ImprimirDAMDFePDF(buffer, g_mdfe);
        bytes = buffer.size();
    }
    state.counters["bytes"] = double(bytes);
}

// The floor: the display list's texts drawn page by page with a bare QPainter.
void BM_Piso_QPainter(benchmark::State &state)
{
    TROZaZEDoDAMDFeRL damdfe;
    const std::unique_ptr<TRelatorio> relatorio = CriaDAMDFeRetrato(*g_mdfe, damdfe);
    // The display list is made once, outside the timed loop, so the floor pays for drawing alone
    // and not for layout.
    const TListaExibicao lista = PreparaRelatorio(*relatorio);
    state.counters["paginas"] = double(lista.paginas.size());
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(600);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF());
        QPainter p(&pdf);
        QFont fonte(u"Liberation Sans"_s);
        // Integer arithmetic: 11 * 600 / 96 is 68.75, cut to 68 pixels.
        fonte.setPixelSize(11 * 600 / 96);
        p.setFont(fonte);
        // Scales the list's coordinates from 96 to 600 per inch, a factor of 6.25: an x of 96
        // lands at 600.
        const double k = 600 / 96.0;
        for (std::size_t i = 0; i < lista.paginas.size(); ++i) {
            // The writer starts with its first page open, so a new one is asked for only from the
            // second on; otherwise the PDF would begin with a blank page.
            if (i > 0)
                pdf.newPage();
            for (const TItemExibicao &item : lista.paginas[i].itens) {
                if (item.texto.isEmpty())
                    continue;
                const QRectF r(item.ret.x() * k, item.ret.y() * k, item.ret.width() * k, item.ret.height() * k);
                p.drawText(r, Qt::AlignLeft | Qt::AlignTop, item.texto);
            }
        }
        // Ending the painter finishes the PDF within the timed iteration, while the writer and
        // buffer still exist.
        p.end();
    }
}

} // namespace

// The repetitions make the library report a median, the only figure Relator keeps.
BENCHMARK(BM_Piso_QPainter)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_DAMDFe_Pdf)->Unit(benchmark::kMillisecond)->Repetitions(3);

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TMDFe mdfe;
    PreencheDAMDFeBench(mdfe);
    g_mdfe = &mdfe;
    benchmark::Initialize(&argc, argv);
    Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    benchmark::Shutdown();
    // Tempo finds names by prefix and gives 0 when the floor did not run, as under a filter; no
    // ratio is printed then.
    const double piso = relator.Tempo("BM_Piso_QPainter");
    if (piso > 0)
        ImprimeAlvo("BM_DAMDFe_Pdf / BM_Piso_QPainter", relator.Tempo("BM_DAMDFe_Pdf") / piso, "3");
    return 0;
}
