#pragma once

// A throwaway PostgreSQL database for a benchmark, on the server named by
// PANDRIVEL_TEST_PG_{HOST,PORT,USER,PASSWORD} (test.sh exports them). It is dropped when the
// object goes; the constructor throws Exception when the server is not named or refuses.
#include "Exception.h"
#include "db/Connection.h"

#include "BenchRelator.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

class BancoBench
{
public:
    explicit BancoBench(const QString &prefixo)
        : m_nome(QStringLiteral("%1_%2").arg(prefixo).arg(QCoreApplication::applicationPid()))
    {
        const QString host = qEnvironmentVariable("PANDRIVEL_TEST_PG_HOST");
        if (host.isEmpty())
            throw Exception(QStringLiteral("PANDRIVEL_TEST_PG_HOST não definido (rode com as variáveis do test.sh)"));
        m_admin.SetProviderName(QStringLiteral("postgreSQL"));
        m_admin.SetServer(host);
        m_admin.SetPort(qEnvironmentVariableIntValue("PANDRIVEL_TEST_PG_PORT"));
        m_admin.SetUsername(qEnvironmentVariable("PANDRIVEL_TEST_PG_USER"));
        m_admin.SetPassword(qEnvironmentVariable("PANDRIVEL_TEST_PG_PASSWORD"));
        m_admin.Connect();
        m_admin.ExecSQL(QStringLiteral("CREATE DATABASE ") + m_nome);
        try {
            m_conexao = m_admin.Clone();
            m_conexao->SetDatabase(m_nome);
            m_conexao->Connect();
        } catch (...) {
            Apaga();
            throw;
        }
    }

    ~BancoBench() { Apaga(); }

    BancoBench(const BancoBench &) = delete;
    BancoBench &operator=(const BancoBench &) = delete;

    Connection &Conexao() { return *m_conexao; }

    // Creates the table from its column list and fills it with `linhas` rows, each the select
    // list `valores` over s = 1..linhas.
    void CriaTabela(const QString &tabela, const QString &colunas, const QString &valores, int linhas)
    {
        m_conexao->ExecSQL(QStringLiteral("CREATE TABLE %1 (%2)").arg(tabela, colunas));
        m_conexao->ExecSQL(
            QStringLiteral("INSERT INTO %1 SELECT %2 FROM generate_series(1, %3) s").arg(tabela, valores).arg(linhas));
    }

private:
    void Apaga()
    {
        m_conexao.reset();
        try {
            m_admin.ExecSQL(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_nome));
        } catch (const Exception &e) {
            std::fprintf(stderr, "banco %s não foi apagado: %s\n", qPrintable(m_nome), e.what());
        }
    }

    QString m_nome;
    Connection m_admin;
    std::unique_ptr<Connection> m_conexao;
};

// Milliseconds one call takes.
inline double Cronometra(const std::function<void()> &chamada)
{
    QElapsedTimer relogio;
    relogio.start();
    chamada();
    return double(relogio.nsecsElapsed()) / 1e6;
}

// Keeps the smaller time; 0 means none yet.
inline void GuardaMelhor(double &melhor, double tempo)
{
    melhor = melhor == 0 ? tempo : std::min(melhor, tempo);
}

// Two reads timed in turn, so a busy machine slows both alike; the best time of each is kept.
struct Alternados
{
    double melhorNosso = 0;
    double melhorReferencia = 0;

    void Mede(const std::function<void()> &nosso, const std::function<void()> &referencia)
    {
        GuardaMelhor(melhorReferencia, Cronometra(referencia));
        GuardaMelhor(melhorNosso, Cronometra(nosso));
    }
    // "<what>, alternados, melhor de N: ratio (ours ms / reference ms)".
    void Imprime(const char *comparacao, int vezes) const
    {
        if (melhorReferencia > 0)
            std::printf("%s, alternados, melhor de %d: %.3f (%.0f ms / %.0f ms)\n", comparacao, vezes,
                        melhorNosso / melhorReferencia, melhorNosso, melhorReferencia);
    }
};

// The body of a benchmark program that needs a database: makes it, lets `prepara` fill it,
// runs the benchmarks with the median reporter and hands that to `relata`. 1 with the message
// when the database cannot be made.
inline int RodaComBanco(int argc, char **argv, const QString &prefixo, const std::function<void(BancoBench &)> &prepara,
                        const std::function<void(const Relator &)> &relata)
{
    QCoreApplication app(argc, argv);
    try {
        BancoBench banco(prefixo);
        prepara(banco);
        benchmark::Initialize(&argc, argv);
        Relator relator;
        benchmark::RunSpecifiedBenchmarks(&relator);
        benchmark::Shutdown();
        relata(relator);
        return 0;
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
