#pragma once

// Header only: for the test programs of the shell and the layers above it, which link the
// connection module.

#include "BancoTeste.h"

#include "Exception.h"
#include "uDM1.h"
#include "uDMConexao.h"
#include "uDMUteis.h"
#include "uModulos.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// A company database copied from the schema template, DMConexao connected to it with its
// queries, DMUteis, and the employee "Ana Souza" (an administrator) logged in. Throws
// Exception when the database cannot be made or reached.
class EmpresaLogada
{
public:
    explicit EmpresaLogada(const ServidorTeste &servidor) : m_banco(servidor, ModeloComEsquema(servidor))
    {
        CodFuncionario =
            CriaFuncionario(QStringLiteral("Ana Souza"), QStringLiteral("ana"), QStringLiteral("Segredo1"), true);
        Connection &c = m_conexao.DBPostgres;
        c.SetServer(servidor.host);
        c.SetPort(servidor.porta);
        c.SetUsername(servidor.usuario);
        c.SetPassword(servidor.senha);
        c.SetDatabase(m_banco.Nome());
        c.Connect();
        m_conexao.QFuncionarioLogado.ParamByName(QStringLiteral("usuario")).SetAsString(QStringLiteral("ana"));
        m_conexao.QFuncionarioLogado.ParamByName(QStringLiteral("senha")).SetAsString(QStringLiteral("Segredo1"));
        m_conexao.QFuncionarioLogado.Open();
        if (m_conexao.QFuncionarioLogado.IsEmpty())
            throw Exception(QStringLiteral("O funcionário de teste não entrou."));
        m_uteis = std::make_unique<TDMUteis>();
    }
    ~EmpresaLogada()
    {
        m_uteis.reset();
        m_conexao.DBPostgres.Disconnect();
        DefineRotinasLayout({}, {});
    }
    EmpresaLogada(const EmpresaLogada &) = delete;
    EmpresaLogada &operator=(const EmpresaLogada &) = delete;

    Connection &Conexao() { return m_conexao.DBPostgres; }
    TDMConexao &DM() { return m_conexao; }
    BancoTeste &Banco() { return m_banco; }

    // Straight on the test database, outside the program's connection.
    void Executa(const QString &sql) { m_banco.Executa(sql); }
    QString Valor(const QString &sql)
    {
        QSqlQuery q(m_banco.Conexao());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toString() : QString();
    }
    int CriaFuncionario(const QString &nome, const QString &usuario, const QString &senha, bool administrador,
                        bool inativo = false)
    {
        QSqlQuery q(m_banco.Conexao());
        q.prepare(QStringLiteral("insert into funcionario (nome, usuario, senha, administrador, inativo) "
                                 "values (:n, :u, :s, :a, :i) returning codfuncionario"));
        q.bindValue(QStringLiteral(":n"), nome);
        q.bindValue(QStringLiteral(":u"), usuario);
        q.bindValue(QStringLiteral(":s"), senha);
        q.bindValue(QStringLiteral(":a"), administrador);
        q.bindValue(QStringLiteral(":i"), inativo);
        EXPECT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
        return q.value(0).toInt();
    }

    int CodFuncionario = 0;

private:
    BancoTeste m_banco;
    TDM1 m_dm1;
    TDMConexao m_conexao;
    std::unique_ptr<TDMUteis> m_uteis;
};

// Base of the suites that need a logged-in company: Empresa() is made in SetUp.
class TesteComEmpresaLogada : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto servidor = ServidorDoAmbiente(Dialeto::PostgreSQL);
        if (!servidor) {
            if (ServidoresExigidos())
                FAIL() << "sem servidor PostgreSQL de teste";
            GTEST_SKIP() << "sem servidor de teste (rode ./test.sh)";
        }
        try {
            m_empresa = std::make_unique<EmpresaLogada>(*servidor);
        } catch (const Exception &e) {
            FAIL() << e.what();
        }
    }
    void TearDown() override { m_empresa.reset(); }

    EmpresaLogada &Empresa() { return *m_empresa; }

private:
    std::unique_ptr<EmpresaLogada> m_empresa;
};
