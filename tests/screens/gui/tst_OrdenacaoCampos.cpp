/*
 * Checks the functions that number, move and describe the columns of an ordering, and the rule for
 * a chosen record that has vanished. SetUp builds both tables anew with fixed keys, and Lista()
 * opens the columns of ordering 1 as the screen would show them. The moves act on the current row
 * of that list and write to the database. Posicoes() then reads the table through a query of its
 * own, so the tests compare what was stored and not what the list still holds.
 */
#include "FormularioTeste.h"
#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "cFuncoesModuloCampos_Ordenacao.h"
#include "uRegistroEscolhido.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The codes used throughout come from SetUp: orderings 1, 2 and 3, and columns 10, 11 and 12 of
// the first and 20 of the second.
class OrdenacaoCamposTest : public TesteComPostgres
{
protected:
    void SetUp() override
    {
        TesteComPostgres::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The table of columns goes first, since its foreign key would stop PostgreSQL from
        // dropping ordenacao.
        Banco().Executa(u"DROP TABLE IF EXISTS ordenacaocampo"_s);
        Banco().Executa(u"DROP TABLE IF EXISTS ordenacao"_s);
        Banco().Executa(u"CREATE TABLE ordenacao (codordenacao serial PRIMARY KEY, modulo varchar(150) DEFAULT '',"
                        " nomeordenacao varchar(200) DEFAULT '', posicionainiciolista boolean DEFAULT false,"
                        " tipo varchar(30) DEFAULT 'ordenacao')"_s);
        Banco().Executa(u"CREATE TABLE ordenacaocampo (codordenacaocampo serial PRIMARY KEY,"
                        " codordenacao integer REFERENCES ordenacao (codordenacao), campo varchar(150) DEFAULT '',"
                        " caption varchar(150) DEFAULT '', decrescente boolean DEFAULT false, posicao integer)"_s);
        // The table is new, so the serial numbers these rows 1, 2 and 3. The third ordering gets
        // no columns and covers the empty case.
        Banco().Executa(u"INSERT INTO ordenacao (modulo, nomeordenacao) VALUES ('Cidade', 'Por nome'),"
                        " ('Cidade', 'Por UF'), ('Cidade', 'Vazia')"_s);
        // Ordering 1 has a gap at 3 (a column was deleted); ordering 2's column sits at 3.
        Banco().Executa(u"INSERT INTO ordenacaocampo (codordenacaocampo, codordenacao, campo, decrescente, posicao)"
                        " VALUES (10, 1, 'nome', false, 1), (11, 1, 'uf', true, 2), (12, 1, 'codcidade', false, 4),"
                        " (20, 2, 'uf', false, 3)"_s);
    }

    // codordenacaocampo:posicao of every column, by key.
    QString Posicoes()
    {
        // Gives texts such as "10:1 11:2 12:4 20:3". Sorting by key and not by position keeps each
        // column in the same place of the text, whatever moved.
        DadosTeste d(Banco(), u"SELECT codordenacaocampo, posicao FROM ordenacaocampo ORDER BY codordenacaocampo"_s);
        d.Abre();
        QStringList pares;
        for (d.ds->First(); !d.ds->Eof(); d.ds->Next())
            pares << d.ds->FieldByName(u"codordenacaocampo"_s).AsString() + u':'
                         + d.ds->FieldByName(u"posicao"_s).AsString();
        return pares.join(u' ');
    }

    std::unique_ptr<DadosTeste> Lista()
    {
        // The list holds ordering 1 alone, sorted by position, so the row above or below the
        // cursor is the neighbour of a move.
        auto d = std::make_unique<DadosTeste>(
            Banco(), u"Select opc.codordenacaocampo, opc.codordenacao, opc.campo, opc.caption, opc.decrescente,"
                     " opc.posicao From ordenacaocampo opc where opc.codordenacao = 1 order by posicao"_s);
        d->Abre();
        return d;
    }
};

TEST_F(OrdenacaoCamposTest, ProximaSequenciaETextoDaOrdenacao)
{
    auto conexao = ConexaoDeTeste(Banco());
    EXPECT_EQ(ModuloCampos_Ordenacao::NumeroProximaSequencia(*conexao, 3), 1);
    // The next number is the highest position plus one, not the count of columns: ordering 1 has
    // three columns but its last is at 4, which gives 5. Ordering 2 has one column at 3, which
    // gives 4, and an ordering without columns starts at 1.
    EXPECT_EQ(ModuloCampos_Ordenacao::NumeroProximaSequencia(*conexao, 1), 5);
    EXPECT_EQ(ModuloCampos_Ordenacao::NumeroProximaSequencia(*conexao, 2), 4);

    // This column, added at position 5, must not show up in the text expected for ordering 1. Its
    // key comes from the serial, which the explicit keys 10 to 20 never advanced, so it does not
    // clash with them.
    Banco().Executa(u"INSERT INTO ordenacaocampo (codordenacao, campo, posicao) VALUES (1, '', 5)"_s);
    Query campos(conexao.get());
    campos.SetSQL(u"SELECT codordenacaocampo, codordenacao, campo, caption, decrescente, posicao FROM ordenacaocampo"
                  " where codordenacao =:codordenacao order by posicao"_s);
    // Each field is preceded by a blank, the separator is " ,", and DESC appears only on
    // descending fields. An ordering without columns gives no text.
    for (const auto &[codigo, texto] : {std::pair{1, u" nome , uf DESC , codcidade"_s}, std::pair{2, u" uf"_s},
                                        std::pair{3, QString()}}) {
        campos.Close();
        campos.ParamByName(u"codordenacao"_s).SetValue(codigo);
        campos.Open();
        EXPECT_EQ(ModuloCampos_Ordenacao::TextoOrdenacao(campos), texto) << codigo;
    }
}

TEST_F(OrdenacaoCamposTest, SobeEDesceNasPontasEAtravesDoBuraco)
{
    auto lista = Lista();
    DataSet &ds = *lista->ds;
    const QString inicial = u"10:1 11:2 12:4 20:3"_s;

    // Moving the first column up or the last one down has no neighbour to trade with and must
    // leave the table as it was.
    ds.First();
    ModuloCampos_Ordenacao::SobeCampo(ds);
    EXPECT_EQ(Posicoes(), inicial);
    ds.Last();
    ModuloCampos_Ordenacao::DesceCampo(ds);
    EXPECT_EQ(Posicoes(), inicial);

    // Across the gap only the moved column changes; the other ordering's 3 is not touched.
    ModuloCampos_Ordenacao::SobeCampo(ds);
    // Column 12 goes from 4 to the free 3, and 11 stays at 2.
    EXPECT_EQ(Posicoes(), u"10:1 11:2 12:3 20:3"_s);
    EXPECT_EQ(ds.FieldByName(u"codordenacaocampo"_s).AsInteger(), 12);

    ds.First();
    ModuloCampos_Ordenacao::DesceCampo(ds);
    // With no gap between them, 10 and 11 trade positions.
    EXPECT_EQ(Posicoes(), u"10:2 11:1 12:3 20:3"_s);
    EXPECT_EQ(ds.FieldByName(u"codordenacaocampo"_s).AsInteger(), 10);
    // The cursor follows the moved column and not the row number, so the SobeCampo below acts on
    // column 10 again and undoes the move.
    EXPECT_EQ(ds.RecNo(), 2);

    ModuloCampos_Ordenacao::SobeCampo(ds);
    EXPECT_EQ(Posicoes(), u"10:1 11:2 12:3 20:3"_s);
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(OrdenacaoCamposTest, FalhaNaSegundaAtualizacaoDesfazAPrimeira)
{
    // Column 11 may not go below 2: its update fails after the neighbour's moved up.
    Banco().Executa(u"UPDATE ordenacaocampo SET posicao = 3 WHERE codordenacaocampo = 12"_s);
    // Column 11 stands at 2, so the table accepts the constraint now. The update before it closed
    // the gap, which makes the move a trade with 12 that needs two updates.
    Banco().Executa(u"ALTER TABLE ordenacaocampo ADD CONSTRAINT onze_no_topo"
                    " CHECK (codordenacaocampo <> 11 OR posicao < 3)"_s);
    auto lista = Lista();
    DataSet &ds = *lista->ds;
    ds.SetRecNo(2);
    EXPECT_ANY_THROW(ModuloCampos_Ordenacao::DesceCampo(ds));
    // Column 12 is back at 3 although its own update had gone through, so both updates share one
    // transaction.
    EXPECT_EQ(Posicoes(), u"10:1 11:2 12:3 20:3"_s);
    // The connection is usable again: no transaction was left open.
    ds.First();
    // This move takes column 11 up to 1, which the constraint allows.
    ModuloCampos_Ordenacao::DesceCampo(ds);
    EXPECT_EQ(Posicoes(), u"10:2 11:1 12:3 20:3"_s);
}

// Another workstation deletes the chosen column while the list still shows it: moving it up or
// down reads it again, says which one went, chooses none and moves nothing.
TEST_F(OrdenacaoCamposTest, CampoExcluidoPorOutraEstacaoNaoMoveOVizinho)
{
    RespondedorTeste respondedor;
    // Both directions go through the same steps, by a pointer to the function.
    for (const auto &[nome, move] : {std::pair{"SobeCampo", &ModuloCampos_Ordenacao::SobeCampo},
                                     std::pair{"DesceCampo", &ModuloCampos_Ordenacao::DesceCampo}}) {
        SCOPED_TRACE(nome);
        // Puts back the column that the previous round deleted. In the first round it is still
        // there, and ON CONFLICT leaves it alone.
        Banco().Executa(u"INSERT INTO ordenacaocampo (codordenacaocampo, codordenacao, campo, posicao) VALUES "
                        "(11, 1, 'uf', 2) ON CONFLICT DO NOTHING"_s);
        auto lista = Lista();
        DataSet &ds = *lista->ds;
        ds.SetRecNo(2);
        ASSERT_EQ(ds.FieldByName(u"codordenacaocampo"_s).AsInteger(), 11);
        // Deleted outside the list, which was read earlier and still shows the column on its
        // second row.
        Banco().Executa(u"DELETE FROM ordenacaocampo WHERE codordenacaocampo = 11"_s);
        const QString antes = Posicoes();
        // The responder keeps the messages of both rounds, so the number held so far marks where
        // this round's begin.
        const qsizetype alertas = respondedor.Alertas().size();
        move(ds);
        EXPECT_EQ(Posicoes(), antes);
        EXPECT_EQ(respondedor.Textos().mid(alertas),
                  QStringList{u"O registro código 11 não está mais na lista: outra estação o excluiu ou o alterou. A "
                              "lista foi lida de novo.\r\nSelecione um campo na lista."_s});
        // No row counts as chosen after the reload, so a second press cannot act on whichever
        // column now stands there.
        EXPECT_TRUE(ds.SemEscolha());
    }
}

// A list whose rows are found again by their number (its table has no key): the chosen record gone,
// the row now at its number is not taken for it.
TEST_F(OrdenacaoCamposTest, ListaSemChaveNaoTomaAVizinhaPelaEscolhida)
{
    RespondedorTeste respondedor;
    Banco().Executa(u"DROP TABLE IF EXISTS lista_sem_chave"_s);
    Banco().Executa(u"CREATE TABLE lista_sem_chave (cod integer, nome varchar(20))"_s);
    Banco().Executa(u"INSERT INTO lista_sem_chave VALUES (1, 'um'), (2, 'dois'), (3, 'tres')"_s);
    DadosTeste lista(Banco(), u"SELECT cod, nome FROM lista_sem_chave ORDER BY cod"_s);
    lista.Abre();
    // The case depends on this: with key fields the row would be looked up by key and not by its
    // number.
    ASSERT_TRUE(lista.ds->KeyFields().isEmpty());
    // The function supplies the words that name the record in the message. The text says "dois"
    // when that row is already gone from the table, so the name has to be taken before the list is
    // read again.
    const TEscolhaNaLista escolha{u"cod"_s, {}, u"Selecione um registro na lista."_s, [](const DataSet &ds) {
                                      return u"item %1"_s.arg(ds.FieldByName(u"nome"_s).AsString());
                                  }};
    lista.ds->SetRecNo(2);
    // While the record still exists, the same data set comes back with the cursor on it.
    EXPECT_EQ(RegistroEscolhido(lista.ds.get(), escolha), lista.ds.get());
    EXPECT_EQ(lista.ds->FieldByName(u"cod"_s).AsInteger(), 2);
    Banco().Executa(u"DELETE FROM lista_sem_chave WHERE cod = 2"_s);
    // After the reload, record number 2 is "tres". Returning it would let the caller act on a
    // record that the user never chose.
    EXPECT_EQ(RegistroEscolhido(lista.ds.get(), escolha), nullptr);
    EXPECT_TRUE(lista.ds->SemEscolha());
    EXPECT_EQ(respondedor.Textos(),
              QStringList{u"O item dois não está mais na lista: outra estação o excluiu ou o alterou. A lista foi lida "
                          "de novo.\r\nSelecione um registro na lista."_s});
    Banco().Executa(u"DROP TABLE lista_sem_chave"_s);
}

} // namespace
