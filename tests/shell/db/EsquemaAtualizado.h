#pragma once

#include "uAtualizacao.h"

#include "BancoTeste.h"
#include "ConsultaTeste.h"

// A database of the suite brought from nothing to the carried scripts, once per process.
class EsquemaAtualizado : public TesteComPostgres
{
protected:
    void SetUp() override
    {
        TesteComPostgres::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (s_atualizado)
            return;
        const TResultadoAtualizacao r = VerificaAtualizacao(Banco().Conexao());
        ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
        ASSERT_EQ(r.versaoAnterior, 0);
        s_atualizado = true;
    }
    static void TearDownTestSuite()
    {
        s_atualizado = false;
        TesteComPostgres::TearDownTestSuite();
    }

    QSqlDatabase Db() { return Banco().Conexao(); }
    // The key of a city by its IBGE code.
    QString Cidade(int codigoIbge)
    {
        return consulta::Valor(Db(), QStringLiteral("SELECT codcidade FROM cidade WHERE codigomunicipio = %1").arg(codigoIbge));
    }

    static inline bool s_atualizado = false;
};
