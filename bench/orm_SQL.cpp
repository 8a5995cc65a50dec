// The statement texts the data-access object asks for on every call: the select list served
// from the metadata cache against the same list computed by reflection, and a whole UPDATE
// with parameters.
#include "qxEntidade.h"
#include "qxSQL.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

// Alias b is the entity's own table and c the joined one. Cidade reads c.nome under the alias
// cidade, because nome is already the column of the Nome property.
#define QX_PROPS_TBenchSql(P) \
    P(Codigo, Integer, Campo(u"codigo"_s, u"codigo"_s, u"b"_s), PKPg{}, AutoIncPG{}) \
    P(Nome, String, Campo(u"nome"_s, u"nome"_s, u"b"_s), FormatField(60, 0)) \
    P(Cnpj, String, Campo(u"cnpj"_s, u"cnpj"_s, u"b"_s), FormatField(14, 0)) \
    P(Codcidade, Integer, Campo(u"codcidade"_s, u"codcidade"_s, u"b"_s), FKPg{}) \
    P(Limite, Currency, Campo(u"limite"_s, u"limite"_s, u"b"_s), FormatField(15, 2)) \
    P(Ativo, Boolean, Campo(u"ativo"_s, u"ativo"_s, u"b"_s)) \
    P(Cadastro, TDateTime, Campo(u"cadastro"_s, u"cadastro"_s, u"b"_s)) \
    P(Obs, NullableString, Campo(u"obs"_s, u"obs"_s, u"b"_s)) \
    P(Cidade, String, Campo(u"nome"_s, u"nome"_s, u"c"_s), AliasCampo(u"cidade"_s), CampoJoinPg{})

class TBenchSql : public TqxEntidade
{
    QX_PROPRIEDADES(TBenchSql, QX_PROPS_TBenchSql)
};

// The join text has to define alias c, which the Cidade property selects from, and refer to the
// main table as b, the alias given in Tabela.
QX_DESCRITOR(TBenchSql, "DTO.BenchSql", QX_PROPS_TBenchSql, Tabela(u"cliente"_s, u"cliente"_s, u"b"_s),
             RelacionamentoPg(u" left join cidade c on c.codcidade = b.codcidade"_s))

static void ListaDeSelecaoDoCache(benchmark::State &state)
{
    const TqxRTTI<TBenchSql> rtti(true);
    for (auto _ : state) {
        // Declared inside the loop because the cache serves only an empty text: a string reused
        // from the previous pass would be filled already and would measure the computed path.
        QString campos;
        rtti.FieldsSelect(campos);
        benchmark::DoNotOptimize(campos);
    }
}
BENCHMARK(ListaDeSelecaoDoCache);

// The same call as in ListaDeSelecaoDoCache but for the initial space, so the gap between the two
// times is what the cache saves.
static void ListaDeSelecaoCalculada(benchmark::State &state)
{
    const TqxRTTI<TBenchSql> rtti(true);
    for (auto _ : state) {
        QString campos = u" "_s;   // a text that is not empty bypasses the cache
        rtti.FieldsSelect(campos);
        benchmark::DoNotOptimize(campos);
    }
}
BENCHMARK(ListaDeSelecaoCalculada);

// The entity is filled once, outside the loop. What is timed is building the statement and its
// parameters; nothing is sent to a database.
static void UpdateComParametros(benchmark::State &state)
{
    const TqxSQL<TBenchSql> sql(true);
    TBenchSql cliente;
    cliente.Codigo = 12;
    cliente.Nome = u"Transportes Exemplo Ltda"_s;
    cliente.Cnpj = u"11222333000181"_s;
    cliente.Limite = Currency::FromDouble(1500.75);
    cliente.Cadastro = TDateTime::Encode(2024, 5, 6, 7, 8, 9);
    for (auto _ : state) {
        // Text and parameters start empty on each pass, so none carries over from the one before.
        QString texto;
        TqxParams params;
        sql.Update(cliente, texto, params);
        benchmark::DoNotOptimize(texto);
    }
}
BENCHMARK(UpdateComParametros);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
