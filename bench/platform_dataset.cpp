// Opening and scanning a 100,000-row result: the editable dataset against a plain QSqlQuery.
// Needs the PostgreSQL test server (PANDRIVEL_TEST_PG_HOST, _PORT, _USER, _PASSWORD); it makes
// a throwaway database and drops it at the end.
#include "db/Connection.h"
#include "db/DataSet.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLinhas = 100000;
const QString kConsulta = u"SELECT codigo, nome, uf, valor, ativo, criado FROM grande ORDER BY codigo"_s;

struct Banco
{
    QString nome;
    std::unique_ptr<Connection> conexao;
    QString erro;
};

QString Ambiente(const char *nome)
{
    return qEnvironmentVariable(nome);
}

QSqlDatabase Abre(const QString &nomeConexao, const QString &banco)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, nomeConexao);
    db.setHostName(Ambiente("PANDRIVEL_TEST_PG_HOST"));
    db.setPort(qEnvironmentVariableIntValue("PANDRIVEL_TEST_PG_PORT"));
    db.setUserName(Ambiente("PANDRIVEL_TEST_PG_USER"));
    db.setPassword(Ambiente("PANDRIVEL_TEST_PG_PASSWORD"));
    db.setDatabaseName(banco);
    db.open();
    return db;
}

Banco &BancoDeTeste()
{
    static Banco banco = [] {
        Banco b;
        if (Ambiente("PANDRIVEL_TEST_PG_HOST").isEmpty()) {
            b.erro = u"PANDRIVEL_TEST_PG_HOST não informado"_s;
            return b;
        }
        b.nome = u"pandrivel_bench_%1"_s.arg(QCoreApplication::applicationPid());
        {
            QSqlDatabase admin = Abre(u"admin"_s, u"postgres"_s);
            QSqlQuery q(admin);
            if (!q.exec(u"CREATE DATABASE "_s + b.nome)) {
                b.erro = q.lastError().text();
                return b;
            }
        }
        QSqlDatabase db = Abre(u"carga"_s, b.nome);
        QSqlQuery q(db);
        q.exec(u"CREATE TABLE grande (codigo INTEGER PRIMARY KEY, nome VARCHAR(60), uf CHAR(2),"
               " valor NUMERIC(15,2), ativo BOOLEAN, criado TIMESTAMP)"_s);
        if (!q.exec(u"INSERT INTO grande SELECT g, 'Cidade ' || g, 'SP', g * 1.25, g % 2 = 0,"
                     " TIMESTAMP '2024-01-01' + g * INTERVAL '1 minute' FROM generate_series(1, %1) g"_s.arg(kLinhas))) {
            b.erro = q.lastError().text();
            return b;
        }
        b.conexao = std::make_unique<Connection>();
        b.conexao->SetProviderName(u"postgreSQL"_s);
        b.conexao->SetServer(Ambiente("PANDRIVEL_TEST_PG_HOST"));
        b.conexao->SetPort(qEnvironmentVariableIntValue("PANDRIVEL_TEST_PG_PORT"));
        b.conexao->SetUsername(Ambiente("PANDRIVEL_TEST_PG_USER"));
        b.conexao->SetPassword(Ambiente("PANDRIVEL_TEST_PG_PASSWORD"));
        b.conexao->SetDatabase(b.nome);
        b.conexao->Connect();
        return b;
    }();
    return banco;
}

void ApagaBanco()
{
    Banco &b = BancoDeTeste();
    if (b.nome.isEmpty())
        return;
    b.conexao.reset();
    QSqlDatabase::removeDatabase(u"carga"_s);
    QSqlDatabase admin = QSqlDatabase::database(u"admin"_s);
    QSqlQuery q(admin);
    if (!q.exec(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(b.nome)))
        std::fprintf(stderr, "banco %s não foi apagado: %s\n", qPrintable(b.nome), qPrintable(q.lastError().text()));
}

bool Pronto(benchmark::State &state)
{
    if (!BancoDeTeste().erro.isEmpty()) {
        state.SkipWithError(qPrintable(BancoDeTeste().erro));
        return false;
    }
    return true;
}

// The big result, open; nullptr (the benchmark skipped) without the server.
std::unique_ptr<DataSet> Aberto(benchmark::State &state)
{
    if (!Pronto(state))
        return nullptr;
    auto ds = std::make_unique<DataSet>(BancoDeTeste().conexao.get());
    ds->SetSQL(kConsulta);
    ds->Open();
    return ds;
}

void BM_QSqlQuery_AbreELeTudo(benchmark::State &state)
{
    if (!Pronto(state))
        return;
    QSqlDatabase db = QSqlDatabase::database(u"carga"_s);
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(kConsulta);
        int linhas = 0;
        while (q.next()) {
            for (int i = 0; i < 6; ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++linhas;
        }
        if (linhas != kLinhas)
            state.SkipWithError("linhas faltando");
    }
    state.SetItemsProcessed(state.iterations() * kLinhas);
}

// The query the dataset is built on, for the share of opening that is the dataset's own.
void BM_Query_Abre(benchmark::State &state)
{
    if (!Pronto(state))
        return;
    Query q(BancoDeTeste().conexao.get());
    q.SetSQL(kConsulta);
    for (auto _ : state) {
        q.Close();
        q.Open();
    }
    state.SetItemsProcessed(state.iterations() * kLinhas);
}

void BM_DataSet_Abre(benchmark::State &state)
{
    if (!Pronto(state))
        return;
    DataSet ds(BancoDeTeste().conexao.get());
    ds.SetSQL(kConsulta);
    for (auto _ : state) {
        ds.Close();
        ds.Open();
        if (ds.RecordCount() != kLinhas)
            state.SkipWithError("linhas faltando");
    }
    state.SetItemsProcessed(state.iterations() * kLinhas);
}

void BM_DataSet_PercorreTudo(benchmark::State &state)
{
    const auto ds = Aberto(state);
    if (!ds)
        return;
    for (auto _ : state) {
        for (ds->First(); !ds->Eof(); ds->Next()) {
            for (int i = 0; i < ds->FieldCount(); ++i)
                benchmark::DoNotOptimize(ds->FieldAt(i).Value());
        }
    }
    state.SetItemsProcessed(state.iterations() * kLinhas);
}

void BM_DataSet_OrdenaPorTexto(benchmark::State &state)
{
    const auto ds = Aberto(state);
    if (!ds)
        return;
    for (auto _ : state) {
        ds->SetIndexFieldNames(u"nome DESC"_s);
        ds->SetIndexFieldNames(QString());
    }
    state.SetItemsProcessed(state.iterations() * kLinhas);
}

void BM_DataSet_Filtra(benchmark::State &state)
{
    const auto ds = Aberto(state);
    if (!ds)
        return;
    ds->SetFilterCaseInsensitive(true);
    ds->SetFilter(u"nome like '%99%' or valor > 100000"_s);
    for (auto _ : state) {
        ds->SetFiltered(true);
        ds->SetFiltered(false);
    }
    state.SetItemsProcessed(state.iterations() * kLinhas);
}

} // namespace

BENCHMARK(BM_QSqlQuery_AbreELeTudo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query_Abre)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSet_Abre)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSet_PercorreTudo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSet_OrdenaPorTexto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSet_Filtra)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ApagaBanco();
    return 0;
}
