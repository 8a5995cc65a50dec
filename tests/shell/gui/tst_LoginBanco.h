/*
 * Shared ground for the tests that need a company database and the login's data modules. A test
 * first calls EXIGE_POSTGRES, which provides the server, then builds an EmpresaTeste on it, writes
 * the INI and creates ModulosLogin. That order lets the modules go away before the database they
 * are connected to.
 */
#pragma once

#include "ArquivoIniTeste.h"
#include "BancoTeste.h"
#include "RespondedorTeste.h"
#include "TestSupport.h"

#include "dbDMListaBancos.h"
#include "ini/IniFile.h"
#include "uDM1.h"
#include "uDMConexao.h"
#include "uModulos.h"

#include <QSqlQuery>
#include <QVariant>

#include <memory>

using namespace Qt::StringLiterals;

// Company databases for the login tests: copies of the schema template on the PostgreSQL
// test server, with an optional issuing company and employee.
class EmpresaTeste
{
public:
    EmpresaTeste(const ServidorTeste &servidor, const QString &razaoSocial = QString())
        : m_banco(servidor, ModeloComEsquema(servidor))
    {
        // Only a null name skips the issuing company; an empty but non-null string would create
        // one with a blank name.
        if (!razaoSocial.isNull())
            CriaEmitente(razaoSocial);
    }

    const QString &Nome() const { return m_banco.Nome(); }
    void Executa(const QString &sql) { m_banco.Executa(sql); }
    // Gives the first column of the first row as text. No row and NULL both come back as an empty
    // string.
    QString Valor(const QString &sql)
    {
        QSqlQuery q(m_banco.Conexao());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0).toString() : QString();
    }
    void CriaEmitente(const QString &razaoSocial)
    {
        Executa(u"insert into regimetributario (nomeregime) values ('Simples Nacional')"_s);
        QSqlQuery q(m_banco.Conexao());
        // Takes the regime inserted just above as the highest code and the city with the lowest
        // code. The aggregates yield exactly one row, and the bound name may hold quotes, as in
        // D'Ávila.
        q.prepare(u"insert into emitente (codregime, codcidade, razaosocial) select max(codregime), "
                  u"(select min(codcidade) from cidade), :razao from regimetributario"_s);
        q.bindValue(u":razao"_s, razaoSocial);
        EXPECT_TRUE(q.exec());
    }
    void CriaFuncionario(const QString &nome, const QString &usuario, const QString &senha)
    {
        QSqlQuery q(m_banco.Conexao());
        q.prepare(u"insert into funcionario (nome, usuario, senha) values (:n, :u, :s)"_s);
        q.bindValue(u":n"_s, nome);
        q.bindValue(u":u"_s, usuario);
        q.bindValue(u":s"_s, senha);
        EXPECT_TRUE(q.exec());
    }

private:
    BancoTeste m_banco;
};

// The PostgreSQL test server, or a failed/skipped test.
inline std::optional<ServidorTeste> ServidorPostgres()
{
    return ServidorDoAmbiente(Dialeto::PostgreSQL);
}

// The long-lived data modules as the start-up creates them.
struct ModulosLogin
{
    TDM1 dm1;
    TDMListaBancos listaBancos;
    TDMConexao conexao;
    // The body runs before the members are destroyed, so registered routines and the replaced
    // clock, which may refer to a test's locals or to these modules, go first.
    ~ModulosLogin() { LimpaRotinas(); DefineRelogioReforma({}); }
};

// Declares servidor in the calling scope. FAIL and GTEST_SKIP return from the function, so it fits
// only directly in a test body or another void function, once per scope. A missing server fails
// the test when ServidoresExigidos says so and skips it otherwise.
#define EXIGE_POSTGRES()                                                                        \
    const auto servidorOpt = ServidorPostgres();                                                \
    if (!servidorOpt) {                                                                         \
        if (ServidoresExigidos())                                                               \
            FAIL() << "sem servidor PostgreSQL de teste";                                       \
        GTEST_SKIP() << "sem servidor de teste (rode ./test.sh)";                               \
    }                                                                                           \
    const ServidorTeste &servidor = *servidorOpt
