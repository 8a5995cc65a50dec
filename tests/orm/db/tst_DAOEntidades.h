#pragma once

// Entities and tables of the data-access object's database tests. No entity of the program has
// a MySQL key, so these have both PKPg and PKMy/AutoIncMy to run the MySQL paths too.

#include "ConexaoTeste.h"
#include "qxDAO.h"
#include "qxEntidade.h"
#include "qxPoolQuery.h"

#include "db/Connection.h"
#include "db/Field.h"
#include "db/Query.h"

using namespace Qt::StringLiterals;

// A customer with a joined city, a column the server fills (situacao, read-only here), a
// company column only MySQL has, and the change time.
#define QX_PROPS_TClienteDao(P) \
    P(Codigo, Integer, Campo(u"codigo"_s, u"codigo"_s, u"c"_s), PKPg{}, AutoIncPG{}, PKMy{}, AutoIncMy{}) \
    P(Nome, String, Campo(u"nome"_s, u"nome"_s, u"c"_s), FormatField(60, 0)) \
    P(Codcidade, Integer, Campo(u"codcidade"_s, u"codcidade"_s, u"c"_s), FKPg{}, FKMy{}) \
    P(Limite, Currency, Campo(u"limite"_s, u"limite"_s, u"c"_s), FormatField(15, 2)) \
    P(Ativo, Boolean, Campo(u"ativo"_s, u"ativo"_s, u"c"_s)) \
    P(Nascimento, NullableDate, Campo(u"nascimento"_s, u"nascimento"_s, u"c"_s)) \
    P(Obs, NullableString, Campo(u"obs"_s, u"obs"_s, u"c"_s)) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s, u"c"_s), IgnorePg{}) \
    P(Updated_at, TDateTime, Campo(u"updated_at"_s, u"updated_at"_s, u"c"_s)) \
    P(Situacao, String, Campo(u"situacao"_s, u"situacao"_s, u"c"_s), CampoJoinPg{}, CampoJoinMy{}) \
    P(NomeCidade, String, Campo(u"nome"_s, u"nome"_s, u"d"_s), AliasCampo(u"nomecidade"_s), CampoJoinPg{}, \
      CampoJoinMy{})

class TClienteDao : public TqxEntidade
{
    QX_PROPRIEDADES(TClienteDao, QX_PROPS_TClienteDao)
};

inline QX_DESCRITOR(TClienteDao, "DTO.ClienteDao", QX_PROPS_TClienteDao,
                    Tabela(u"cliente_dao"_s, u"cliente_dao"_s, u"c"_s),
                    RelacionamentoPg(u" left join cidade_dao d on d.codcidade = c.codcidade"_s),
                    RelacionamentoMy(u" left join cidade_dao d on d.codcidade = c.codcidade"_s))

// One row of a bulk insert: six values of different kinds.
#define QX_PROPS_TLoteDao(P) \
    P(Lado, Integer, Campo(u"lado"_s, u"lado"_s)) \
    P(Idx, Integer, Campo(u"idx"_s, u"idx"_s)) \
    P(Texto, String, Campo(u"texto"_s, u"texto"_s), FormatField(40, 0), VazioNull{}) \
    P(Valor, Currency, Campo(u"valor"_s, u"valor"_s), FormatField(15, 2)) \
    P(Quando, TDateTime, Campo(u"quando"_s, u"quando"_s)) \
    P(Flag, Boolean, Campo(u"flag"_s, u"flag"_s), BooleanFalseNull{})

class TLoteDao : public TqxEntidade
{
    QX_PROPRIEDADES(TLoteDao, QX_PROPS_TLoteDao)
};

inline QX_DESCRITOR(TLoteDao, "DTO.LoteDao", QX_PROPS_TLoteDao, Tabela(u"lote_dao"_s, u"lote_dao"_s))

// Creates (again) the tables of the entities above.
inline void CriaTabelasDao(BancoTeste &banco)
{
    const bool pg = banco.dialeto() == Dialeto::PostgreSQL;
    for (const QString &tabela : {u"cliente_dao"_s, u"cidade_dao"_s, u"lote_dao"_s})
        banco.Executa(u"DROP TABLE IF EXISTS "_s + tabela);
    banco.Executa(u"CREATE TABLE cidade_dao (codcidade INTEGER PRIMARY KEY, nome VARCHAR(40))"_s);
    banco.Executa(u"INSERT INTO cidade_dao VALUES (1, 'Campinas'), (2, 'Santos')"_s);
    banco.Executa(pg ? u"CREATE TABLE cliente_dao (codigo SERIAL PRIMARY KEY, nome VARCHAR(60) NOT NULL, "
                       "codcidade INTEGER, limite NUMERIC(15,2), ativo BOOLEAN, nascimento DATE, obs TEXT, "
                       "updated_at TIMESTAMP, situacao VARCHAR(1) NOT NULL DEFAULT 'A')"_s
                     : u"CREATE TABLE cliente_dao (codigo INTEGER AUTO_INCREMENT PRIMARY KEY, "
                       "nome VARCHAR(60) NOT NULL, codcidade INTEGER, limite DECIMAL(15,2), ativo BOOLEAN, "
                       "nascimento DATE, obs TEXT, empresa_id INTEGER, updated_at DATETIME, "
                       "situacao VARCHAR(1) NOT NULL DEFAULT 'A')"_s);
    banco.Executa(pg ? u"CREATE TABLE lote_dao (lado INTEGER, idx INTEGER, texto VARCHAR(40), "
                       "valor NUMERIC(15,2), quando TIMESTAMP, flag BOOLEAN)"_s
                     : u"CREATE TABLE lote_dao (lado INTEGER, idx INTEGER, texto VARCHAR(40), "
                       "valor DECIMAL(15,2), quando DATETIME, flag BOOLEAN)"_s);
}

// A database test with the tables above and a connection of the program's kind.
class TesteDao : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CriaTabelasDao(Banco());
        m_conexao = ConexaoDeTeste(Banco());
    }
    void TearDown() override
    {
        if (m_conexao)
            TqxPoolQuery::LiberarConexao(m_conexao.get());
    }

    bool Pg() const { return GetParam() == Dialeto::PostgreSQL; }
    template<class T>
    std::shared_ptr<TqxDAO<T>> Dao()
    {
        return TqxDAO<T>::New(m_conexao.get());
    }
    void Executa(const QString &sql) { Banco().Executa(sql); }
    // The first column of the first row of a statement, as text.
    QString Valor(const QString &sql);

    std::unique_ptr<Connection> m_conexao;
};

inline QString TesteDao::Valor(const QString &sql)
{
    Query q(m_conexao.get());
    q.SetSQL(sql);
    q.Open();
    return q.IsEmpty() || q.FieldAt(0).IsNull() ? QString() : q.FieldAt(0).Value().toString();
}
