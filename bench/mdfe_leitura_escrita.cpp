// Reading (TMDFeXmlReader::LerXml) and writing (GerarXml and serialising) a road manifest of
// 1,000 and 10,000 CT-e keys, each next to its libxml2 floor measured in the same run: parsing
// the same UTF-8 bytes into a tree and freeing it, and serialising that tree parsed once.
// Then the peak resident memory of reading the 10,000-key manifest above that of a 2 KB one,
// each read in a child process of its own, and the same for libxml2's tree alone.
#include "ManifestoBench.h"
#include "documento/ROZaZEDo.XmlReader.h"

#include "BenchRelator.h"

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>

namespace {
std::map<int, QByteArray> g_bytesLeitura;
std::map<int, QString> g_textoLeitura;

const QByteArray &Bytes(int chaves)
{
    QByteArray &b = g_bytesLeitura[chaves];
    if (b.isEmpty())
        b = XmlDoManifesto(chaves, false);
    return b;
}

void PisoLeitura(benchmark::State &state)
{
    const QByteArray &bytes = Bytes(int(state.range(0)));
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8", XML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
}

void LerXml(benchmark::State &state)
{
    const int chaves = int(state.range(0));
    QString &texto = g_textoLeitura[chaves];
    texto = QString::fromUtf8(Bytes(chaves));
    for (auto _ : state) {
        TMDFe mdfe;
        TMDFeXmlReader reader(&mdfe);
        reader.SetArquivo(texto);
        benchmark::DoNotOptimize(reader.LerXml());
    }
}

void PisoEscrita(benchmark::State &state)
{
    const QByteArray &bytes = Bytes(int(state.range(0)));
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    for (auto _ : state) {
        xmlChar *saida = nullptr;
        int tamanho = 0;
        xmlDocDumpMemory(doc, &saida, &tamanho);
        benchmark::DoNotOptimize(saida);
        xmlFree(saida);
    }
    xmlFreeDoc(doc);
}

void GerarXml(benchmark::State &state)
{
    TMDFe mdfe;
    PreencheManifesto(mdfe, int(state.range(0)) / 2);
    TMDFeXmlWriter writer(mdfe);
    for (auto _ : state) {
        writer.GerarXml();
        benchmark::DoNotOptimize(writer.Document().Xml());
    }
}

// Peak resident kilobytes of a child that reads the manifest of the given number of keys: with
// the reader, or (piso) into libxml2's tree alone.
long PicoDaLeitura(int chaves, bool piso = false)
{
    const QByteArray &bytes = Bytes(chaves);
    const QString texto = QString::fromUtf8(bytes);
    malloc_trim(0);
    const pid_t filho = fork();
    if (filho == 0 && piso)
        _exit(xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8", XML_PARSE_NONET) ? 0 : 1);
    if (filho == 0) {
        TMDFe mdfe;
        TMDFeXmlReader reader(&mdfe);
        reader.SetArquivo(texto);
        _exit(reader.LerXml() ? 0 : 1);
    }
    int status = 0;
    rusage uso{};
    if (filho < 0 || wait4(filho, &status, 0, &uso) != filho || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return uso.ru_maxrss;
}
} // namespace

BENCHMARK(PisoLeitura)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LerXml)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PisoEscrita)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(GerarXml)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char **argv)
{
    for (int chaves : {2, 1000, 10000})
        Bytes(chaves);
    // The memory first, before the timed runs leave their pages in the heap.
    const long pequeno = PicoDaLeitura(2);
    const long grande = PicoDaLeitura(10000);
    const long pisoPequeno = PicoDaLeitura(2, true);
    const long pisoGrande = PicoDaLeitura(10000, true);

    benchmark::Initialize(&argc, argv);
    Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    benchmark::Shutdown();
    relator.ImprimeRazaoCpu("leitura de 1.000 chaves", "LerXml/1000/", "PisoLeitura/1000/", "3");
    relator.ImprimeRazaoCpu("leitura de 10.000 chaves", "LerXml/10000/", "PisoLeitura/10000/", "3");
    relator.ImprimeRazaoCpu("escrita de 1.000 chaves", "GerarXml/1000/", "PisoEscrita/1000/", "12");
    relator.ImprimeRazaoCpu("escrita de 10.000 chaves", "GerarXml/10000/", "PisoEscrita/10000/", "12");
    // The goal is the reader's memory against libxml2's own tree of the same text: 8 MB over a
    // tree of about 5 MB for a manifest of bare keys; this one carries units and seals per key.
    if (pequeno > 0 && grande > 0 && pisoPequeno > 0 && pisoGrande > 0) {
        const double nosso = double(grande - pequeno) / 1024.0;
        const double piso = double(pisoGrande - pisoPequeno) / 1024.0;
        std::printf("memória de ler 10.000 chaves acima de um manifesto de %lld bytes: %.1f MB; árvore da "
                    "libxml2 do mesmo texto: %.1f MB\n",
                    static_cast<long long>(Bytes(2).size()), nosso, piso);
        ImprimeAlvo("memória de ler 10.000 chaves / árvore da libxml2", nosso / piso, "1.6");
    } else {
        std::printf("memória de ler 10.000 chaves: falha ao ler no processo filho\n");
    }
    return 0;
}
