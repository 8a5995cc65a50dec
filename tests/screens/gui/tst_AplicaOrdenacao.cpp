/*
 * Runs the saved-ordering functions against a real PostgreSQL list shown in a grid. The fixture
 * creates the ordering tables and a four-row city list, then ties the grid, the combo and the
 * column query to them. Each test sets m_codigo or the combo's key, applies the ordering and reads
 * back the index fields, the current row, the code and the column titles. The list dataset is
 * shared by the grid and the helpers, so moving its cursor affects them all.
 */
#include "DBGridC.h"
#include "DBLookupComboBoxC.h"
#include "FormularioTeste.h"
#include "TestSupport.h"
#include "cFuncoesModuloOrdenacao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class AplicaOrdenacaoTest : public TesteComPostgres
{
protected:
    void SetUp() override
    {
        TesteComPostgres::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The column table goes first because its foreign key refers to ordenacao, which could not
        // be dropped while that reference exists.
        Banco().Executa(u"DROP TABLE IF EXISTS ordenacaocampo"_s);
        Banco().Executa(u"DROP TABLE IF EXISTS ordenacao"_s);
        Banco().Executa(u"DROP TABLE IF EXISTS ord_cidade"_s);
        Banco().Executa(u"CREATE TABLE ordenacao (codordenacao serial PRIMARY KEY, modulo varchar(150) DEFAULT '',"
                        " nomeordenacao varchar(200) DEFAULT '', posicionainiciolista boolean DEFAULT false,"
                        " tipo varchar(30) DEFAULT 'ordenacao')"_s);
        Banco().Executa(u"CREATE TABLE ordenacaocampo (codordenacaocampo serial PRIMARY KEY,"
                        " codordenacao integer REFERENCES ordenacao (codordenacao), campo varchar(150) DEFAULT '',"
                        " caption varchar(150) DEFAULT '', decrescente boolean DEFAULT false, posicao integer)"_s);
        Banco().Executa(u"CREATE TABLE ord_cidade (codcidade integer PRIMARY KEY, nome varchar(40), uf char(2))"_s);
        // Two cities are named Rio, so the second ordering column has to decide between RJ and RS.
        Banco().Executa(u"INSERT INTO ord_cidade VALUES (1, 'Rio', 'RJ'), (2, 'Natal', 'RN'), (3, 'Bauru', 'SP'),"
                        " (4, 'Rio', 'RS')"_s);
        // Ordering 3 gets no column rows, and ordering 4 belongs to another module and must stay
        // out of the combo for Cidade.
        Banco().Executa(u"INSERT INTO ordenacao (codordenacao, modulo, nomeordenacao, posicionainiciolista) VALUES"
                        " (1, 'Cidade', 'Nome e UF', true), (2, 'Cidade', 'UF no fim', false),"
                        " (3, 'Cidade', 'Sem colunas', true), (4, 'Produto', 'Outro', true)"_s);
        // Ordering 1 has uf inserted before nome but at position 2, so only sorting by posicao
        // gives the right sequence. Ordering 2 has a column with an empty field name.
        Banco().Executa(u"INSERT INTO ordenacaocampo (codordenacao, campo, decrescente, posicao) VALUES"
                        " (1, 'uf', true, 2), (1, 'nome', false, 1), (2, 'uf', false, 1), (2, '', false, 2)"_s);

        m_lista = std::make_unique<DadosTeste>(Banco(), u"SELECT codcidade, nome, uf FROM ord_cidade"_s);
        m_lista->Abre();
        m_grid.SetDataSource(&m_lista->fonte);
        m_ordenacoes = std::make_unique<DadosTeste>(
            Banco(), u"Select op.codordenacao, op.nomeordenacao, op.posicionainiciolista From ordenacao op"
                     " where op.modulo =:modulo"_s);
        // The source is connected by hand because Abre would also open the query, whose :modulo
        // has no value yet.
        m_ordenacoes->fonte.SetDataSet(m_ordenacoes->ds.get());
        m_combo.SetListSource(&m_ordenacoes->fonte);
        m_combo.SetKeyField(u"codordenacao"_s);
        m_combo.SetListField(u"nomeordenacao"_s);
        m_campos = std::make_unique<Query>(m_lista->conexao.get());
        m_campos->SetSQL(u"SELECT codordenacaocampo, codordenacao, campo, caption, decrescente, posicao"
                         " FROM ordenacaocampo where codordenacao =:codordenacao order by posicao"_s);
    }

    void TearDown() override
    {
        // The grid and combo are members that outlive the datasets, so they are detached first.
        // m_campos runs on m_lista's connection and must be released before it.
        m_grid.SetDataSource(nullptr);
        m_combo.SetListSource(nullptr);
        m_campos.reset();
        m_ordenacoes.reset();
        m_lista.reset();
        TesteComPostgres::TearDown();
    }

    void AplicaUltima(const QString &modulo)
    {
        ModuloOrdenacao::AplicaUltimaOrdenacao(modulo, *m_ordenacoes->ds, m_combo, m_grid, m_codigo, *m_campos);
    }

    // Reads the keys in the list's current order, then puts the cursor back so that a later check
    // of RecNo sees the row the ordering chose.
    QList<int> Codigos()
    {
        DataSet &ds = *m_lista->ds;
        const int atual = ds.RecNo();
        QList<int> codigos;
        for (ds.First(); !ds.Eof(); ds.Next())
            codigos << ds.FieldByName(u"codcidade"_s).AsInteger();
        ds.SetRecNo(atual);
        return codigos;
    }

    // Columns count from 0 in select order, so 1 is nome.
    QString Titulo(int coluna) const
    {
        return m_grid.model()->headerData(coluna, Qt::Horizontal).toString();
    }

    std::unique_ptr<DadosTeste> m_lista, m_ordenacoes;
    std::unique_ptr<Query> m_campos;
    TDBGridC m_grid;
    TDBLookupComboBoxC m_combo;
    int m_codigo = 0;
};

TEST_F(AplicaOrdenacaoTest, UltimaOrdenacaoOrdenaEPosiciona)
{
    m_codigo = 1;
    AplicaUltima(u"Cidade"_s);
    EXPECT_EQ(m_combo.count(), 3);
    EXPECT_EQ(m_combo.KeyValue().toInt(), 1);
    EXPECT_EQ(m_lista->ds->IndexFieldNames(), u" nome , uf DESC"_s);
    // By name come Bauru (3) and Natal (2); the two Rios follow by uf descending, RS (4) before RJ
    // (1).
    EXPECT_EQ(Codigos(), (QList<int>{3, 2, 4, 1}));
    EXPECT_EQ(m_lista->ds->RecNo(), 1);
    EXPECT_EQ(m_codigo, 1);

    // Picking another ordering: its empty column is left out, the list goes to its last row.
    m_combo.SetKeyValue(2);
    // The ordering now comes from the combo, and its key 2 ends up in m_codigo. By uf the rows are
    // RJ, RN, RS, SP, and since ordering 2 does not position at the start, the cursor lands on row
    // 4.
    ModuloOrdenacao::AplicaOrdenacao(false, m_combo, m_grid, m_codigo, *m_campos);
    EXPECT_EQ(m_lista->ds->IndexFieldNames(), u" uf"_s);
    EXPECT_EQ(m_lista->ds->RecNo(), 4);
    EXPECT_EQ(m_codigo, 2);
}

// The combo starts with key 4 and the list with an order of its own: the key must be cleared and
// the order must survive. Estado has no orderings, so the combo ends empty.
TEST_F(AplicaOrdenacaoTest, CodigoZeroLimpaOCombo)
{
    m_combo.SetKeyValue(4);
    m_lista->ds->SetIndexFieldNames(u"nome DESC"_s);
    m_codigo = 0;
    AplicaUltima(u"Estado"_s);
    EXPECT_EQ(m_combo.count(), 0);
    EXPECT_EQ(m_combo.KeyValue().toInt(), 0);
    EXPECT_EQ(m_lista->ds->IndexFieldNames(), u"nome DESC"_s);
}

TEST_F(AplicaOrdenacaoTest, OrdenacaoApagadaOuSemColunasLimpaMarcasEMantemOrdemECodigo)
{
    // 99 is a code with no ordering row, and 3 is an ordering without columns; both must behave
    // alike.
    for (const int codigo : {99, 3}) {
        SCOPED_TRACE(codigo);
        m_grid._01OrdenaPorTitulo = true;
        m_grid.Ordenar(u"nome"_s);
        const QString rotulo = m_lista->ds->FieldByName(u"nome"_s).DisplayLabel();
        // Makes sure that sorting by title really changed the heading; otherwise the later check
        // that the plain label is back would prove nothing.
        ASSERT_NE(Titulo(1), rotulo);
        // Read again on each round, after Ordenar, so the comparison does not rely on both rounds
        // sorting the same way.
        const QString ordem = m_lista->ds->IndexFieldNames();
        m_codigo = codigo;
        AplicaUltima(u"Cidade"_s);
        EXPECT_EQ(Titulo(1), rotulo);
        EXPECT_EQ(m_lista->ds->IndexFieldNames(), ordem);
        EXPECT_EQ(m_codigo, codigo);
    }
}

} // namespace
