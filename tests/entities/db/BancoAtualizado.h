#pragma once

#include "BancoTeste.h"
#include "ConexaoTeste.h"

#include "db/Connection.h"

#include <memory>

// A PostgreSQL test database with the program's schema and a platform Connection to it.
class BancoAtualizado : public TesteComEsquema
{
protected:
    void SetUp() override;

    QSqlDatabase Db() { return Banco().Conexao(); }
    Connection &Conexao() { return *m_conexao; }
    // Runs one statement and answers the first column of its first row ("" without a row,
    // "NULL" for SQL NULL); fails the test when the server refuses it.
    QString Valor(const QString &sql);
    void Executa(const QString &sql) { Valor(sql); }
    // The key (codcidade) of a city by its IBGE code.
    int Cidade(int codigoIbge);

private:
    std::unique_ptr<Connection> m_conexao;
};

#include "uDM1.h"
#include "uDMConexao.h"

// The program's data modules, with the main connection connected to the test database.
class ConexaoPrincipalTeste : public BancoAtualizado
{
protected:
    void SetUp() override
    {
        BancoAtualizado::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const ServidorTeste &s = Banco().Servidor();
        m_dm.DBPostgres.SetServer(s.host);
        m_dm.DBPostgres.SetPort(s.porta);
        m_dm.DBPostgres.SetUsername(s.usuario);
        m_dm.DBPostgres.SetPassword(s.senha);
        m_dm.DBPostgres.SetDatabase(Banco().Nome());
    }
    void Conecta() { ASSERT_NO_THROW(m_dm.DBPostgres.Connect()); }

    TDM1 m_dm1;
    TDMConexao m_dm;
};
