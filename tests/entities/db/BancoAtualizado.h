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
