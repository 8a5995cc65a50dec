// Opening the NF-e batch page of a manifest over 100,000 transmitted sales, 20,000 of them on
// authorised manifests: the sales lookup (open sorted by rank since the dialog was shown) closed,
// given the page's week filter and opened again under its grid, as the dialog does; against the same SELECT read whole by a
// plain forward-only QSqlQuery in the same run. Target: within 1.5 times. Needs the PostgreSQL
// test server (PANDRIVEL_TEST_PG_HOST, _PORT, _USER, _PASSWORD); it makes a throwaway database
// and drops it.
#include "cFuncoesModuloNFe_MDFe.h"
#include "uFiltroDocumentosMDFe.h"

#include "DBGridC.h"

#include "BancoBench.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
constexpr int kVendas = 100000;
constexpr int kEmManifestoAutorizado = 20000;
// The page opens on this day's week.
const QDate kHoje(2026, 6, 10);

struct PaginaLote
{
    TDMNFe_MDFe dm;
    TDBGridC grade;
    TPainelFiltroDocumentos painel{u" Filtro Por Número NF "_s, u"Número NF-e"_s};

    explicit PaginaLote(Connection &conexao) : dm(&conexao)
    {
        grade._10UsaCampoMarcador = true;
        grade._11CampoMarcador = u"marcador"_s;
        grade.SetDataSource(&dm.DSListaLoockupVendas);
        painel.SemanaAtual(kHoje);
    }
    ~PaginaLote() { grade.SetDataSource(nullptr); }

    // The "Número NF" combo's opening when the dialog is shown.
    void MostraDialogo()
    {
        DataSet &vendas = dm.QListaLoockupVendas;
        vendas.SetIndexFieldNames(u"rank"_s);
        vendas.Open();
    }
    // The switch to the batch page: the lookup read again under the week's filter.
    int Abre()
    {
        DataSet &vendas = dm.QListaLoockupVendas;
        vendas.Close();
        vendas.SetFilter(u"codvenda > 0 and "_s + painel.TextoFiltro(u"dataemisao"_s, u"numeronf"_s, false).trimmed());
        vendas.SetFiltered(true);
        vendas.Open();
        return vendas.RecordCount();
    }
};

std::unique_ptr<BancoBench> g_banco;
std::unique_ptr<PaginaLote> g_pagina;
int g_oferecidas = 0;

// The lookup's SELECT by plain QSqlQuery, every value read; the rows of the page's week counted.
int PisoQSqlQuery()
{
    QSqlQuery q(g_banco->Conexao().Handle());
    q.setForwardOnly(true);
    q.exec(g_pagina->dm.QListaLoockupVendas.SQLText());
    const int colunas = q.record().count();
    const QDate inicio = kHoje.addDays(1 - kHoje.dayOfWeek());
    const QDate fim = inicio.addDays(6);
    int naSemana = 0;
    while (q.next()) {
        for (int i = 0; i < colunas; ++i)
            benchmark::DoNotOptimize(q.value(i));
        const QDate data = q.value(2).toDate();
        naSemana += q.value(7).toInt() > 0 && data >= inicio && data <= fim ? 1 : 0;
    }
    return naSemana;
}

void BM_Piso_QSqlQuery(benchmark::State &state)
{
    for (auto _ : state)
        if (PisoQSqlQuery() != g_oferecidas)
            state.SkipWithError("contagem diferente da página");
    state.SetItemsProcessed(state.iterations() * kVendas);
}

void BM_PaginaLote_Abre(benchmark::State &state)
{
    for (auto _ : state)
        if (g_pagina->Abre() != g_oferecidas)
            state.SkipWithError("contagem diferente do piso");
    state.SetItemsProcessed(state.iterations() * kVendas);
}

void Preenche(Connection &c)
{
    c.ExecSQL(u"create table cidade (codcidade integer primary key, nomecidade varchar(41), uf varchar(2))"_s);
    c.ExecSQL(u"insert into cidade select s, 'Cidade ' || s, (array['MG', 'SP', 'SC'])[s % 3 + 1] "
              "from generate_series(1, 500) s"_s);
    c.ExecSQL(u"create table cliente (codcliente integer primary key, codcidade integer, "
              "razaosocialnome varchar(65), cnpjcpf varchar(18))"_s);
    c.ExecSQL(u"insert into cliente select s, s % 500 + 1, 'Cliente ' || s, lpad(s::text, 14, '0') "
              "from generate_series(1, 5000) s"_s);
    c.ExecSQL(u"create table venda (codvenda integer primary key, codcliente integer, numeronf integer, "
              "dataemisao date, valortotalnf double precision, valortotalproduto double precision, "
              "pesobruto double precision)"_s);
    c.ExecSQL(u"insert into venda select s, s % 5000 + 1, s, date '2026-01-01' + s % 365, s, s, s "
              "from generate_series(1, %1) s"_s.arg(kVendas));
    c.ExecSQL(u"create table nfe (codnfe integer primary key, codvenda integer, idnfe varchar(44), "
              "status varchar(20))"_s);
    c.ExecSQL(u"insert into nfe select s, s, lpad(s::text, 44, '3'), 'Transmitida' "
              "from generate_series(1, %1) s"_s.arg(kVendas));
    c.ExecSQL(u"create index on nfe (codvenda)"_s);
    c.ExecSQL(u"create table xmlmdfe (codxmlmdfe integer primary key, codmdfe integer, status varchar(20))"_s);
    c.ExecSQL(u"insert into xmlmdfe select s, s, 'Autorizado' from generate_series(1, %1) s"_s.arg(
        kEmManifestoAutorizado / 10));
    c.ExecSQL(u"create index on xmlmdfe (codmdfe)"_s);
    c.ExecSQL(u"create table nfemdfe (codnfemdfe integer primary key, codmdfe integer, codvenda integer)"_s);
    // Every fifth sale, ten to a manifest.
    c.ExecSQL(u"insert into nfemdfe select s, (s - 1) / 10 + 1, s * 5 from generate_series(1, %1) s"_s.arg(
        kEmManifestoAutorizado));
    c.ExecSQL(u"create index on nfemdfe (codvenda)"_s);
    c.ExecSQL(u"analyze"_s);
}
} // namespace

BENCHMARK(BM_Piso_QSqlQuery)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_PaginaLote_Abre)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        g_banco = std::make_unique<BancoBench>(u"pandrivel_bench_lote"_s);
        Preenche(g_banco->Conexao());
        g_pagina = std::make_unique<PaginaLote>(g_banco->Conexao());
        g_pagina->MostraDialogo();
        g_oferecidas = g_pagina->Abre();
        if (g_oferecidas == 0 || g_oferecidas != PisoQSqlQuery()) {
            std::fprintf(stderr, "a página e o piso não oferecem as mesmas vendas\n");
            return 1;
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    benchmark::Shutdown();
    const double piso = relator.Tempo("BM_Piso_QSqlQuery");
    std::printf("%d vendas na semana\n", g_oferecidas);
    if (piso > 0)
        ImprimeAlvo("página do lote / QSqlQuery", relator.Tempo("BM_PaginaLote_Abre") / piso, "1.5");
    g_pagina.reset();
    g_banco.reset();
    return 0;
}
