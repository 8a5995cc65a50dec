// Validating a 3 KB and a 1,000-key manifest against mdfe_v3.00.xsd with TDFeSSL::Validar,
// next to its floor measured in the same run: libxml2 parsing the same UTF-8 bytes and
// validating them against the schema compiled once, with a validation context per document.
#include "ManifestoBench.h"
#include "ssl/DFeSSL.h"

#include "BenchRelator.h"
#include "MedidaPareada.h"

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstdio>

namespace {
QString g_schemaValidacao;
// main compiles it before any timing and frees it after the last pair. The floor calls all share
// it, so compiling the schema stays out of their time. It is null if the schema did not parse,
// which main rejects.
xmlSchemaPtr g_schemaCompilado = nullptr;
// The same two documents are held twice: as QString for Validar and, below, as UTF-8 bytes for
// libxml2. Both are empty until main fills them.
QString g_xml3KB, g_xmlMilChaves;
QByteArray g_bytes3KB, g_bytesMilChaves;

// Receives each validation error and drops it, so libxml2 does not spend time printing to stderr.
void SilenciaErro(void *, xmlErrorPtr)
{ }

// True when the bytes parse and match the schema. A failed parse leaves doc null: the && then
// skips validation, and xmlFreeDoc accepts the null.
bool ValidaPiso(const QByteArray &bytes)
{
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // A context carries the state of one validation, so making and freeing it for each document is
    // part of the floor.
    xmlSchemaValidCtxtPtr ctxt = xmlSchemaNewValidCtxt(g_schemaCompilado);
    xmlSchemaSetValidStructuredErrors(ctxt, SilenciaErro, nullptr);
    const bool ok = doc && xmlSchemaValidateDoc(ctxt, doc) == 0;
    xmlSchemaFreeValidCtxt(ctxt);
    xmlFreeDoc(doc);
    return ok;
}

// Takes a pointer because BENCHMARK_CAPTURE stores its arguments at static initialisation, when
// the documents are still empty; a copy taken then would stay empty.
void Piso(benchmark::State &state, const QByteArray *bytes)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ValidaPiso(*bytes));
}

void Validar(benchmark::State &state, const QString *xml)
{
    // Built before the loop, so its construction is not timed.
    TDFeSSL ssl;
    QString mensagem;
    for (auto _ : state)
        benchmark::DoNotOptimize(ssl.Validar(*xml, g_schemaValidacao, mensagem));
}
} // namespace

BENCHMARK_CAPTURE(Piso, 3KB, &g_bytes3KB)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK_CAPTURE(Validar, 3KB, &g_xml3KB)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK_CAPTURE(Piso, 1000chaves, &g_bytesMilChaves)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(Validar, 1000chaves, &g_xmlMilChaves)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char **argv)
{
    const QString pasta = PastaSchemasBench();
    if (pasta.isEmpty()) {
        std::fprintf(stderr, "Pasta dos schemas não encontrada (PANDRIVEL_SCHEMAS)\n");
        return 1;
    }
    g_schemaValidacao = pasta + QStringLiteral("/mdfe_v3.00.xsd");
    g_bytes3KB = XmlDoManifesto(2, true);
    g_bytesMilChaves = XmlDoManifesto(1000, true);
    g_xml3KB = QString::fromUtf8(g_bytes3KB);
    g_xmlMilChaves = QString::fromUtf8(g_bytesMilChaves);

    const QByteArray caminho = g_schemaValidacao.toUtf8();
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(caminho.constData());
    g_schemaCompilado = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    TDFeSSL ssl;
    // Both documents must be valid before anything is measured, as a rejected one would time a
    // different path from the one compared.
    for (const QString *xml : {&g_xml3KB, &g_xmlMilChaves}) {
        QString mensagem;
        if (!g_schemaCompilado || !ssl.Validar(*xml, g_schemaValidacao, mensagem)) {
            std::fprintf(stderr, "Manifesto inválido: %s\n", qPrintable(mensagem));
            return 1;
        }
    }
    std::printf("manifestos de %lld e %lld bytes\n", static_cast<long long>(g_bytes3KB.size()),
                static_cast<long long>(g_bytesMilChaves.size()));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The goals in pairs, back to back: the runs above go one after the other, and a change of
    // load between them would show as a change of ratio.
    const auto emPares = [&ssl](const QString &xml, const QByteArray &bytes, int vezes, int pares) {
        // The first lambda is Validar and the second the floor, so the result reads as Validar
        // over floor; swapping them would invert it. Each side repeats its call the same number of
        // times, which leaves the ratio per document.
        MedidaPareada medida;
        QString mensagem;
        for (int i = 0; i < pares; ++i)
            medida.Mede(
                [&] {
                    for (int k = 0; k < vezes; ++k)
                        benchmark::DoNotOptimize(ssl.Validar(xml, g_schemaValidacao, mensagem));
                },
                [&] {
                    for (int k = 0; k < vezes; ++k)
                        benchmark::DoNotOptimize(ValidaPiso(bytes));
                });
        return medida.Mediana();
    };
    // The small document runs 40 times per side, making each side long enough to time: 51 pairs
    // give 2,040 validations a side. The large one needs a single run per side.
    ImprimeAlvo("validação de um manifesto de 3 KB", emPares(g_xml3KB, g_bytes3KB, 40, 51), "1.3");
    ImprimeAlvo("validação de um manifesto de 1.000 chaves", emPares(g_xmlMilChaves, g_bytesMilChaves, 1, 51), "1.2");
    // Freed last, because the floor in the pairs above still validates against it.
    xmlSchemaFree(g_schemaCompilado);
    return 0;
}
