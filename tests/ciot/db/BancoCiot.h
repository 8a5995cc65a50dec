#pragma once

#include "BancoTeste.h"
#include "../BridgeCiotTeste.h"
#include "RespondedorTeste.h"

#include "uDM1.h"
#include "uDMConexao.h"

#include <QSqlDatabase>
#include <QString>

// A PostgreSQL test database with the program's schema, the program's main connection on it
// and a fixed clock.
class BancoCiot : public TesteComEsquema
{
protected:
    void SetUp() override;
    void TearDown() override;

    QSqlDatabase Db() { return Banco().Conexao(); }
    // The first column of the first row ("" without a row, "NULL" for SQL NULL); fails the
    // test when the server refuses the statement.
    QString Valor(const QString &sql);
    void Executa(const QString &sql) { Valor(sql); }
    // The key (codcidade) of a city by its IBGE code.
    int Cidade(int codigoIbge);
    // A ciot row of a manifest; returns its key.
    int InsereCiot(int codDocumento, const QString &status, const QString &numero = {});
    void Configura(const QString &rota, const QString &ipef);

    static const QDateTime kAgora;

    TDM1 m_dm1;
    TDMConexao m_dm;
    RespondedorTeste m_respondedor;
};
