/*
 * Tests the pager that sits between a data set and the controls of a list: labels, page buttons,
 * search fields and grid titles. Opening the list fills the screen's parameters, counts the
 * matching rows, adds search, order and LIMIT to the original SQL, and loads one page. Page
 * changes, searches and title sorts load again in the same way. The first fixture wires a pager to
 * 60 products on PostgreSQL. The second repeats searches and sorts on each test dialect, with
 * selected columns whose result names cannot be used in a condition.
 */
#include "DBGridC.h"
#include "FormularioTeste.h"
#include "TestSupport.h"
#include "uPaginacao.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The controls are members with no screen around them. The pager gets pointers to them and is
// driven by their signals or by direct calls.
class PaginacaoTest : public TesteComPostgres
{
protected:
    void SetUp() override
    {
        TesteComPostgres::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Banco().Executa(u"DROP TABLE IF EXISTS produto"_s);
        Banco().Executa(u"CREATE TABLE produto (codproduto SERIAL PRIMARY KEY, descricao VARCHAR(40),"
                        " preco NUMERIC(10,2), grupo INTEGER)"_s);
        // 60 products of group 1 (preco = code), 5 of group 2.
        Banco().Executa(u"INSERT INTO produto (descricao, preco, grupo) SELECT 'item ' || n, n, 1"
                        " FROM generate_series(1, 60) n"_s);
        // The five rows of group 2 are there to be left out: a count that ignored the parameter
        // would give 65 instead of 60.
        Banco().Executa(u"INSERT INTO produto (descricao, preco, grupo) SELECT 'outro ' || n, n, 2"
                        " FROM generate_series(1, 5) n"_s);
        m_dados = std::make_unique<DadosTeste>(
            Banco(), u"SELECT p.codproduto, p.descricao, p.preco FROM produto p WHERE p.grupo = :grupo"_s);
        DataSet &ds = *m_dados->ds;
        // The first entry is the caption shown to the user and the last is the column as the SQL
        // must write it, which the pager uses for ORDER BY and for conditions.
        ds.FieldOptions(u"codproduto"_s) = {u"Código"_s, true, false, false, {}, {}, u"p.codproduto"_s};
        ds.FieldOptions(u"descricao"_s) = {u"Descrição"_s, true, false, false, {}, {}, u"p.descricao"_s};
        ds.FieldOptions(u"preco"_s) = {u"Preço"_s, true, false, false, {}, {}, u"p.preco"_s};
        m_dados->fonte.SetDataSet(&ds);

        m_pager.SetQuery(&ds);
        m_pager.SetLbRegistros(&m_lbRegistros);
        m_pager.SetLbPagina(&m_lbPagina);
        // The pager numbers its buttons from 1, the array from 0.
        for (int i = 1; i <= 5; ++i) {
            m_botoes[std::size_t(i - 1)] = std::make_unique<QPushButton>();
            m_pager.SetBtnPg(i, m_botoes[std::size_t(i - 1)].get());
        }
        m_pager.SetCbCampoPesquisa(&m_cbCampo);
        m_pager.SetCbOperadorPesquisa(&m_cbOperador);
        m_pager.SetEdtPesquisa(&m_edtPesquisa);
        // Runs on each load, so the count and the page both see group 1.
        m_pager.PreencherParametros = [&ds] { ds.ParamByName(u"grupo"_s).SetValue(1); };
        // Counts the loads, which lets a test tell a reload from a call that did nothing.
        m_pager.DepoisAbrirLista = [this] { ++m_cargas; };
    }

    void TearDown() override
    {
        m_dados.reset();
        TesteComPostgres::TearDown();
    }

    DataSet &Ds() { return *m_dados->ds; }
    // Writes a disabled button as "-" and marks a bold one, the current page, with "*". "1*" is
    // thus page 1, enabled and current.
    QStringList Botoes() const
    {
        QStringList textos;
        for (const auto &b : m_botoes)
            textos << (b->isEnabled() ? b->text() : u"-"_s) + (b->font().bold() ? u"*"_s : QString());
        return textos;
    }

    std::unique_ptr<DadosTeste> m_dados;
    TPaginacao m_pager;
    QLabel m_lbRegistros, m_lbPagina;
    std::array<std::unique_ptr<QPushButton>, 5> m_botoes;
    QComboBox m_cbCampo, m_cbOperador;
    QLineEdit m_edtPesquisa;
    int m_cargas = 0;
};

TEST_F(PaginacaoTest, PaginasContamComOsParametrosDaTela)
{
    m_pager.AbrirLista();
    EXPECT_EQ(m_pager.TotalRegistros, 60) << "the count sees the screen's parameter";
    EXPECT_EQ(m_pager.CampoOrdenacao, u"p.codproduto"_s);
    EXPECT_EQ(m_pager.TextoCampoOrdenado, u"Código"_s);
    // 60 rows in pages of 25 make three pages: 25, 25 and 10.
    EXPECT_EQ(Ds().RecordCount(), 25);
    EXPECT_EQ(m_lbRegistros.text(), u"Mostrando de 1 até 25 de 60 registros"_s);
    EXPECT_EQ(m_lbPagina.text(), u"Pagina 1 / 3"_s);
    // Three pages fill the last three of the five buttons. The bold mark moves with the page while
    // the numbers stay where they are.
    EXPECT_EQ(Botoes(), (QStringList{u"-"_s, u"-"_s, u"1*"_s, u"2"_s, u"3"_s}));
    // The three columns of the query, preceded by an entry that searches all of them.
    EXPECT_EQ(m_cbCampo.count(), 4);
    EXPECT_EQ(m_cbCampo.itemText(0), u"Todos"_s);

    m_botoes[4]->click();   // page 3
    EXPECT_EQ(m_pager.PaginaAtual, 3);
    EXPECT_EQ(Ds().RecordCount(), 10);
    Ds().First();
    // Two full pages of 25 come before it, so page 3 starts at code 51.
    EXPECT_EQ(Ds().FieldByName(u"codproduto"_s).AsInteger(), 51);
    EXPECT_EQ(m_lbRegistros.text(), u"Mostrando de 51 até 60 de 60 registros"_s);
    EXPECT_EQ(Botoes(), (QStringList{u"-"_s, u"-"_s, u"1"_s, u"2"_s, u"3*"_s}));

    m_pager.Ir_Proxima();   // the last page reloads itself
    EXPECT_EQ(m_pager.PaginaAtual, 3);
    m_pager.Ir_Primeira();
    m_pager.Ir_Anterior();
    EXPECT_EQ(m_pager.PaginaAtual, 1);
    // AbrirLista, the click on page 3, and then Proxima, Primeira and Anterior. The calls made at
    // either end load again even though the page does not change.
    EXPECT_EQ(m_cargas, 5);
    EXPECT_EQ(Ds().SQLText().count(u"LIMIT"_s), 1) << "the original text comes back before each load";
}

TEST_F(PaginacaoTest, PesquisaEntreNumerosNaColunaEscolhida)
{
    m_pager.AbrirLista();
    // The combo lists captions, so the column is found by "Preço" and not by its field name.
    m_cbCampo.setCurrentIndex(m_cbCampo.findText(u"Preço"_s));   // as the user chooses it
    ASSERT_TRUE(m_cbOperador.isEnabled());
    EXPECT_EQ(m_cbOperador.count(), 6);
    m_cbOperador.setCurrentIndex(m_cbOperador.findText(u"Entre"_s));
    EXPECT_EQ(m_edtPesquisa.placeholderText(), u"De: Preço Até: Preço"_s);
    // The asterisk separates the two limits. Both are included, so prices 10 to 14 give five rows.
    m_edtPesquisa.setText(u"10*14"_s);
    m_pager.AdicionaPesquisa();
    EXPECT_EQ(m_pager.TotalRegistros, 5);
    EXPECT_EQ(m_pager.OperadorPesquisa, u"Entre"_s);
    // The condition uses the qualified column, and the numbers are written without quotes.
    EXPECT_TRUE(Ds().SQLText().contains(u" p.preco >= 10  and  p.preco <= 14 "_s));

    // A text with a quote over every column.
    m_cbCampo.setCurrentIndex(0);
    // A search over every column has no single type to choose an operator for, so that combo is
    // switched off.
    EXPECT_FALSE(m_cbOperador.isEnabled());
    m_edtPesquisa.setText(u"item' 5"_s);
    m_pager.AdicionaPesquisa();
    // The quote is part of the searched text: the statement still runs and simply finds nothing,
    // and the label then starts at 0 and not at 1.
    EXPECT_EQ(m_pager.TotalRegistros, 0);
    EXPECT_EQ(m_lbRegistros.text(), u"Mostrando de 0 até 0 de 0 registros"_s);
    m_edtPesquisa.setText(u"|item 5|"_s);
    m_pager.AdicionaPesquisa();
    EXPECT_EQ(m_pager.TotalRegistros, 11) << "one term with its blank: item 5 and item 50 to 59";
}

TEST_F(PaginacaoTest, GradeEntregaAOrdenacaoAoPaginador)
{
    TDBGridC grade;
    grade.SetDataSource(&m_dados->fonte);
    grade._01OrdenaPorTitulo = true;
    grade._Paginacao = &m_pager;
    m_pager.AbrirLista();
    // Leaves page 1, so that the return to it after sorting can be seen.
    m_pager.Ir_Proxima();

    grade.Ordenar(u"preco"_s);
    EXPECT_EQ(m_pager.CampoOrdenacao, u"p.preco ASC"_s);
    // The ascending sort carries the down arrow and the descending one the up arrow.
    EXPECT_EQ(m_pager.TextoCampoOrdenado, u"Preço \u2193"_s);
    EXPECT_EQ(m_pager.PaginaAtual, 1);
    EXPECT_TRUE(grade.model()->headerData(2, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());

    // Sorting again by the same field turns the direction around.
    grade.Ordenar(u"preco"_s);
    EXPECT_EQ(m_pager.CampoOrdenacao, u"p.preco DESC"_s);
    Ds().First();
    // The sort covers the 60 rows and not just the loaded page, so the highest price comes first.
    EXPECT_EQ(Ds().FieldByName(u"preco"_s).AsInteger(), 60);
    EXPECT_EQ(grade.model()->headerData(2, Qt::Horizontal).toString(), u"Preço \u2191"_s);
}

TEST_F(PaginacaoTest, TrocarOTamanhoDaPaginaVoltaParaAPrimeira)
{
    QComboBox limite;
    limite.addItems({u"25"_s, u"10"_s});
    m_pager.SetCbLimit(&limite);
    m_pager.AbrirLista();
    m_pager.Ir_Ultima();
    EXPECT_EQ(m_pager.PaginaAtual, 3);
    // Changing the combo is enough to reload. Six pages of 10 replace three of 25, and the pager
    // goes back to page 1, since the old page number would point to other rows.
    limite.setCurrentIndex(1);
    EXPECT_EQ(m_pager.PaginaAtual, 1);
    EXPECT_EQ(m_pager.PaginaTotal, 6);
    EXPECT_EQ(Ds().RecordCount(), 10);
}

TEST_F(PaginacaoTest, PadroesDeUmaVez)
{
    // The defaults must be set before the first load, which applies them to the sort and to the
    // search combos.
    m_pager.OrdenacaoPadrao = u"p.descricao desc"_s;
    m_pager.CampoPesquisaPadrao = u"Descrição"_s;
    m_pager.OperadorPadrao = u"Igual"_s;
    m_pager.AbrirLista();
    EXPECT_EQ(m_pager.CampoOrdenacao, u"p.descricao desc"_s);
    EXPECT_EQ(m_cbCampo.currentText(), u"Descrição"_s);
    EXPECT_EQ(m_cbOperador.currentText(), u"Igual"_s);
    // The default sort is emptied once used, so later loads do not bring it back over a sort
    // chosen since.
    EXPECT_TRUE(m_pager.OrdenacaoPadrao.isEmpty());
    Ds().First();
    // The column is text, so "item 9" sorts above "item 60" in descending order.
    EXPECT_EQ(Ds().FieldByName(u"descricao"_s).AsString(), u"item 9"_s);
}

// Statements whose result names are not what a condition can name: an alias, a column that
// both joined tables have, a computed column. Searches and title sorts must write the select
// list's column.
struct CasoOrigem
{
    const char *nome;
    QString sql;
    QString campo, operador, texto;   // a search over one column
    // Rows the search must find among the six cities.
    int encontrados;
    QString ordenar, ordenacao;       // a title sort: field and the ORDER BY it writes
    QString primeiroCrescente, primeiroDecrescente;   // the sorted field on the first row
};

// Runs once for each dialect, with tables that share the column names nome and codestado, so an
// unqualified name in a condition would be ambiguous.
class PaginacaoOrigemTest : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Banco().Executa(u"DROP TABLE IF EXISTS cidade_pag"_s);
        Banco().Executa(u"DROP TABLE IF EXISTS estado_pag"_s);
        Banco().Executa(u"CREATE TABLE estado_pag (codestado INTEGER PRIMARY KEY, sigla VARCHAR(2), nome VARCHAR(40))"_s);
        Banco().Executa(u"CREATE TABLE cidade_pag (codcidade INTEGER PRIMARY KEY, nomecidade VARCHAR(40),"
                        " nome VARCHAR(40), codestado INTEGER)"_s);
        Banco().Executa(u"INSERT INTO estado_pag VALUES (1, 'SP', 'São Paulo'), (2, 'RJ', 'Rio de Janeiro'),"
                        " (3, 'RS', 'Rio Grande do Sul')"_s);
        // Three cities in SP, two in RJ and one in RS; the expected counts below rest on this
        // spread. Searching "R" in the state, for example, finds RJ twice and RS once, which makes
        // three.
        Banco().Executa(u"INSERT INTO cidade_pag VALUES (1, 'Campinas', 'Campinas', 1), (2, 'Santos', 'Santos', 1),"
                        " (3, 'São Carlos', 'São Carlos', 1), (4, 'Niterói', 'Niterói', 2),"
                        " (5, 'Campos', 'Campos', 2), (6, 'Pelotas', 'Pelotas', 3)"_s);
    }
};

TEST_P(PaginacaoOrigemTest, PesquisaEOrdenaPelaColunaDaSelecao)
{
    const QString juncao = u" FROM cidade_pag c JOIN estado_pag e ON e.codestado = c.codestado"_s;
    // Each first and last value is taken among the rows the search found. In the last case the
    // lengths are 8, 6, 10, 7, 6 and 7, so "7 or more" keeps four cities, running from 7 to 10.
    const CasoOrigem casos[] = {
        {"apelido", u"SELECT c.codcidade, c.nomecidade AS cidade, e.sigla uf"_s + juncao, u"cidade"_s, u"Contém"_s,
         u"camp"_s, 2, u"cidade"_s, u"c.nomecidade"_s, u"Campinas"_s, u"Campos"_s},
        {"apelido_sem_as", u"SELECT c.codcidade, c.nomecidade AS cidade, e.sigla uf"_s + juncao, u"uf"_s, u"Contém"_s,
         u"R"_s, 3, u"uf"_s, u"e.sigla"_s, u"RJ"_s, u"RS"_s},
        // The city's name, not the state's ("São Paulo" would bring three).
        {"coluna_das_duas_tabelas", u"SELECT c.codcidade, c.nome, e.codestado, e.nome AS estado"_s + juncao, u"nome"_s,
         u"Contém"_s, u"São"_s, 1, u"nome"_s, u"c.nome"_s, u"São Carlos"_s, u"São Carlos"_s},
        {"numero_das_duas_tabelas", u"SELECT c.codcidade, c.nome, e.codestado, e.nome AS estado"_s + juncao,
         u"codestado"_s, u"Maior ou Igual"_s, u"2"_s, 3, u"codestado"_s, u"e.codestado"_s, u"2"_s, u"3"_s},
        // Computed columns: the first one, which the list opens sorted by, and a sorted one.
        {"primeira_coluna_calculada", u"SELECT upper(c.nomecidade) AS cidade, c.codcidade, e.sigla uf"_s + juncao,
         u"cidade"_s, u"Contém"_s, u"CAMP"_s, 2, u"cidade"_s, u"upper(c.nomecidade)"_s, u"CAMPINAS"_s, u"CAMPOS"_s},
        {"ordenacao_calculada", u"SELECT c.codcidade, c.nomecidade, char_length(c.nomecidade) AS tamanho"_s + juncao,
         u"tamanho"_s, u"Maior ou Igual"_s, u"7"_s, 4, u"tamanho"_s, u"char_length(c.nomecidade)"_s, u"7"_s, u"10"_s},
    };
    // Each case gets its own data set, pager and controls, so no search or sort carries over. A
    // failed ASSERT leaves just this lambda, and the loop goes on with the next case.
    const auto confere = [this](const CasoOrigem &caso) {
        DadosTeste dados(Banco(), caso.sql);
        DataSet &ds = *dados.ds;
        dados.fonte.SetDataSet(&ds);
        TPaginacao pager;
        QComboBox cbCampo, cbOperador;
        QLineEdit edtPesquisa;
        pager.SetQuery(&ds);
        pager.SetCbCampoPesquisa(&cbCampo);
        pager.SetCbOperadorPesquisa(&cbOperador);
        pager.SetEdtPesquisa(&edtPesquisa);
        TDBGridC grade;
        grade.SetDataSource(&dados.fonte);
        grade._01OrdenaPorTitulo = true;
        grade._Paginacao = &pager;

        pager.AbrirLista();
        EXPECT_EQ(pager.TotalRegistros, 6);
        // These queries set no captions, so the combo shows the field names.
        cbCampo.setCurrentIndex(cbCampo.findText(caso.campo));
        cbOperador.setCurrentIndex(cbOperador.findText(caso.operador));
        // A name missing from the combo gives index -1 and an empty text. Stopping here keeps that
        // from looking like a wrong count.
        ASSERT_EQ(cbOperador.currentText(), caso.operador);
        edtPesquisa.setText(caso.texto);
        pager.AdicionaPesquisa();
        EXPECT_EQ(pager.TotalRegistros, caso.encontrados);
        EXPECT_EQ(ds.RecordCount(), caso.encontrados);

        grade.Ordenar(caso.ordenar);
        // The grid knows the result's name, but the order must carry the expression from the
        // select list: sorting by "cidade" writes "c.nomecidade ASC".
        EXPECT_EQ(pager.CampoOrdenacao, caso.ordenacao + u" ASC"_s);
        ds.First();
        EXPECT_EQ(ds.FieldByName(caso.ordenar).AsString(), caso.primeiroCrescente);
        grade.Ordenar(caso.ordenar);
        EXPECT_EQ(pager.CampoOrdenacao, caso.ordenacao + u" DESC"_s);
        ds.First();
        EXPECT_EQ(ds.FieldByName(caso.ordenar).AsString(), caso.primeiroDecrescente);
        EXPECT_EQ(pager.TotalRegistros, caso.encontrados) << "the search stays while sorting";
    };
    for (const CasoOrigem &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // An exception from one statement is noted as a failure of its case, so the remaining
        // cases still run.
        try {
            confere(caso);
        } catch (const Exception &e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dialetos, PaginacaoOrigemTest, DialetosDeTeste(), NomeDialeto);


// On a database whose sessions would read a backslash in '...' as an escape, a typed search
// finds exactly what was typed, wildcards included, and an ORDER BY text that is not a list of
// columns is refused; neither runs anything else.
TEST_F(PaginacaoTest, PesquisaEOrdenacaoHostisEmBancoSemTextosPadrao)
{
    Banco().Executa(u"DROP TABLE IF EXISTS canario"_s);
    // Any statement that slipped through from the texts below would turn "vivo" into "VIVO", which
    // the end of the test would see.
    Banco().Executa(u"CREATE TABLE canario (v VARCHAR(10))"_s);
    Banco().Executa(u"INSERT INTO canario VALUES ('vivo')"_s);
    const QString injecao = u"x\\'; UPDATE canario SET v = upper(v); --"_s;
    // The values are bound, so they are stored exactly as written, and group 1 places them among
    // the rows that the screen lists.
    for (const QString &descricao : {injecao, u"50%"_s, u"a_b"_s, u"a\\b"_s}) {
        QSqlQuery q(Banco().Conexao());
        q.prepare(u"INSERT INTO produto (descricao, preco, grupo) VALUES (:d, 0, 1)"_s);
        q.bindValue(u":d"_s, descricao);
        ASSERT_TRUE(q.exec());
    }
    // A database setting applies to sessions opened afterwards, so the connection is closed and
    // opened again before the pager uses it.
    Banco().Executa(u"ALTER DATABASE \"%1\" SET standard_conforming_strings = off"_s.arg(Banco().Nome()));
    m_dados->conexao->Disconnect();
    m_dados->conexao->Connect();

    m_pager.AbrirLista();
    // The bars keep the first text, which has blanks, together as one term.
    for (const QString &termo : {u"|"_s + injecao + u"|"_s, u"50%"_s, u"a_b"_s, u"a\\b"_s}) {
        m_edtPesquisa.setText(termo);
        m_pager.AdicionaPesquisa();
        // As a wildcard, "50%" would also find "item 50", and "a_b" would also match "a\b". One
        // row each shows that the characters are taken literally.
        EXPECT_EQ(m_pager.TotalRegistros, 1) << termo.toStdString();
        Ds().First();
        EXPECT_EQ(Ds().FieldByName(u"descricao"_s).AsString(), QString(termo).remove(u'|'));
    }

    // Set directly, as no title click could produce this text. The load must raise the exception
    // before anything is run.
    m_pager.CampoOrdenacao = u"p.preco; UPDATE canario SET v = upper(v); SELECT 1"_s;
    EXPECT_EQ(mensagemDe<Exception>([&] { m_pager.AbrirLista(); }),
              u"Ordenação inválida: \"p.preco; UPDATE canario SET v = upper(v); SELECT 1\". Informe nomes de "
              "coluna, cada um com ASC ou DESC opcional, separados por vírgula."_s);

    // Reads the table over the test database's own connection, apart from the one the pager used.
    QSqlQuery canario(Banco().Conexao());
    ASSERT_TRUE(canario.exec(u"SELECT v FROM canario"_s) && canario.next());
    EXPECT_EQ(canario.value(0).toString(), u"vivo"_s);
}

} // namespace
