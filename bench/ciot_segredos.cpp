// Masking the secrets of a stored CIOT text, next to the floor of reading it: Qt's JSON reader on
// the same text. Two texts of 1 MB: an array of short strings (one in ten with an escape) and an
// object of keys, one in ten a secret. Masking reads the text once (twice when it hid something)
// and walks it twice, so its goal is a few times the reading's; a cost that grew with the square
// of the strings (each written back through its array) took 20 s for 160 KB.
#include "component/RORuVUVOSegredos.h"

#include <QJsonDocument>
#include <QString>

#include "BenchRelator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
enum { kLista, kObjeto };

QString Texto(int caso)
{
    static QString textos[2];
    QString &t = textos[caso];
    if (!t.isEmpty())
        return t;
    t = caso == kLista ? u"["_s : u"{"_s;
    for (int i = 0; t.size() < 1024 * 1024; ++i) {
        if (i > 0)
            t += u',';
        const QString valor = i % 10 == 0 ? u"\"a\\u00e7%1\""_s.arg(i) : u"\"v%1\""_s.arg(i % 1000);
        if (caso == kLista)
            t += valor;
        else
            t += (i % 10 == 5 ? u"\"senha%1\":"_s : u"\"campo%1\":"_s).arg(i) + valor;
    }
    t += caso == kLista ? u"]"_s : u"}"_s;
    return t;
}

void Piso(benchmark::State &state)
{
    const QString texto = Texto(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(texto.toUtf8()));
}
BENCHMARK(Piso)->Arg(kLista)->Arg(kObjeto)->Unit(benchmark::kMillisecond)->Repetitions(5);

void Mascara(benchmark::State &state)
{
    const QString texto = Texto(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(OcultarSegredosCIOT(texto));
}
BENCHMARK(Mascara)->Arg(kLista)->Arg(kObjeto)->Unit(benchmark::kMillisecond)->Repetitions(5);
} // namespace

int main(int argc, char **argv)
{
    // The JSON reader grows its buffers a step at a time: extended in place they cost nothing, moved
    // they cost a copy each, and which happens depends on what the heap held before and on the
    // allocator's moving threshold between the heap and mapped memory. Both sides run with that
    // threshold fixed at its default, so the ratio does not depend on the order of the runs.
    if (!std::getenv("GLIBC_TUNABLES")) {
        setenv("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=131072", 1);
        execv("/proc/self/exe", argv);
    }
    // The texts are checked before they are timed: read whole, and the object's secrets masked.
    const QString objeto = OcultarSegredosCIOT(Texto(kObjeto));
    if (QJsonDocument::fromJson(Texto(kLista).toUtf8()).isNull() || !objeto.contains(u"\"senha5\":\"***\""_s)
        || objeto.contains(u"\"senha5\":\"v5\""_s)) {
        std::printf("os textos do benchmark não se leem como esperado\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    benchmark::Shutdown();
    relator.ImprimeRazaoCpu("mascarar uma lista de 1 MB de textos / leitura do JSON", "Mascara/0", "Piso/0", "6");
    relator.ImprimeRazaoCpu("mascarar um objeto de 1 MB / leitura do JSON", "Mascara/1", "Piso/1", "6");
    return 0;
}
