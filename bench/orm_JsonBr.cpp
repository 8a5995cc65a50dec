/*
 * Measures the time TJsonBr takes to turn a list of 1,000 entities into JSON text and to build the
 * list back from that text. One property list feeds both the entity class and its descriptor, and
 * Linhas fills the entities with values derived from the row number, so each run handles the same
 * data. Both benchmarks prepare their input before the timed loop; the reading one takes its text
 * from the writer it is paired with.
 */
#include "Json/jsonbr.h"
#include "qxEntidade.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

// Writing and reading a page of 1,000 mid-sized entities: the per-class key cache means each
// object only appends cached keys and values.

#define QX_PROPS_TBenchLinha(P) \
    P(Codigo, Integer, Campo(u"codigo"_s, u"codigo"_s), PKPg{}) \
    P(Nome, String, Campo(u"nome"_s, u"nome"_s)) \
    P(Cnpj, String, Campo(u"cnpj"_s, u"cnpj"_s)) \
    P(Valor, Double, Campo(u"valor"_s, u"valor"_s)) \
    P(Total, Currency, Campo(u"total"_s, u"total"_s)) \
    P(Ativo, Boolean, Campo(u"ativo"_s, u"ativo"_s)) \
    P(Emissao, TDateTime, Campo(u"emissao"_s, u"emissao"_s)) \
    P(Obs, NullableString, Campo(u"obs"_s, u"obs"_s)) \
    P(Qtd, NullableInteger, Campo(u"qtd"_s, u"qtd"_s)) \
    P(Entrega, NullableDateTime, Campo(u"entrega"_s, u"entrega"_s)) \
    P(Cidade, Integer, Campo(u"codcidade"_s, u"codcidade"_s)) \
    P(Uf, String, Campo(u"uf"_s, u"uf"_s))

class TBenchLinha : public TqxEntidade
{
    QX_PROPRIEDADES(TBenchLinha, QX_PROPS_TBenchLinha)
};
QX_DESCRITOR(TBenchLinha, "Bench.Linha", QX_PROPS_TBenchLinha, Tabela(u"linha"_s, u"linha"_s))

namespace {
// Entrega is not set on any row, so the page also carries a nullable property without a value.
TObjectList<TBenchLinha> Linhas(int quantas)
{
    TObjectList<TBenchLinha> lista;
    for (int i = 0; i < quantas; ++i) {
        auto l = std::make_unique<TBenchLinha>();
        l->Codigo = i;
        l->Nome = u"Transportadora número %1"_s.arg(i);
        l->Cnpj = u"11222333000181"_s;
        l->Valor = i * 1.25;
        l->Total = Currency::FromRaw(i * 10001);
        l->Ativo = i % 2;
        // The day cycles through 1 to 28: row 27 gets day 28 and row 28 is back at day 1.
        l->Emissao = TDateTime::Encode(2026, 1, 1 + i % 28, 10, 30);
        // Rows divisible by 3 keep Obs unset: 334 of the 1,000 (0, 3, ... 999), which mixes null
        // and filled values.
        if (i % 3)
            l->Obs = u"observação"_s;
        l->Qtd = i;
        l->Cidade = 3550308;
        l->Uf = u"SP"_s;
        lista.Add(std::move(l));
    }
    return lista;
}

void EscreveMilLinhas(benchmark::State &estado)
{
    const TObjectList<TBenchLinha> lista = Linhas(1000);
    for (auto _ : estado)
        benchmark::DoNotOptimize(TJsonBr::ObjectListToJsonString(&lista));
}
BENCHMARK(EscreveMilLinhas)->Unit(benchmark::kMillisecond);

void LeMilLinhas(benchmark::State &estado)
{
    const TObjectList<TBenchLinha> lista = Linhas(1000);
    const QString json = TJsonBr::ObjectListToJsonString(&lista);
    // The list built on each pass is also destroyed inside the loop, so the time includes freeing
    // 1,000 entities.
    for (auto _ : estado)
        benchmark::DoNotOptimize(TJsonBr::JsonToObjectList<TBenchLinha>(json));
}
BENCHMARK(LeMilLinhas)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
