/*
 * Drives the standard search dialog over a real query on the tax regime table and checks what it
 * hands back to its caller. The fixture builds one DataSet that a test lends to a dialog; keys and
 * clicks change the dialog, and the checks read its public fields and the rows, SQL and ordering
 * left in that same DataSet. Because the DataSet is shared, a dialog is closed before the next one
 * uses the query. Messages go to a test responder, so a test can also check that none was shown.
 */
#include "DBGridC.h"
#include "DBLookupComboBoxC.h"
#include "FiltroTeste.h"
#include "FormularioTeste.h"
#include "ModulosTeste.h"
#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "uEntradasRelatorio.h"
#include "uPaginacao.h"

#include "db/ClausulasSql.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kSqlPesquisaRegime = u"select codregime, nomeregime, aliquota from regimetributario"_s;

class PesquisaPadraoTest : public TesteComEmpresaLogada
{
protected:
    void SetUp() override
    {
        TesteComEmpresaLogada::SetUp();
        // A skip or failed ASSERT in the base SetUp returns from that function only, so it is
        // checked here before the company is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Gives predictable rates: codes 1, 2 and 3 get 1.5, 3.0 and 4.5. The filter tests depend
        // on these numbers.
        Empresa().Executa(u"update regimetributario set aliquota = codregime * 1.5"_s);
        m_modulo = std::make_unique<ModuloRegime>(Empresa().Conexao());
        m_pesquisa = std::make_unique<DataSet>(&Empresa().Conexao());
        DefineSql(kSqlPesquisaRegime);
        // The tests pick columns in the filter combo by these labels, and the simple search label
        // shows them too.
        m_pesquisa->FieldOptions(u"codregime"_s).displayLabel = u"Código"_s;
        m_pesquisa->FieldOptions(u"nomeregime"_s).displayLabel = u"Nome Regime"_s;
        m_pesquisa->FieldOptions(u"aliquota"_s).displayLabel = u"Alíquota"_s;
    }
    void TearDown() override
    {
        // The query and the module were built on the company's connection, so they go before the
        // base class tears the company down.
        m_pesquisa.reset();
        m_modulo.reset();
        TesteComEmpresaLogada::TearDown();
    }

    void DefineSql(const QString &sql) { m_pesquisa->SetSQL(sql); }
    DataSet &Pesquisa() { return *m_pesquisa; }
    // Walks the whole query, so the cursor is left at the end. Sorting makes the comparison
    // independent of the ORDER BY in force.
    QList<int> Codigos()
    {
        QList<int> codigos;
        DataSet &ds = Pesquisa();
        for (ds.First(); !ds.Eof(); ds.Next())
            codigos << ds.FieldByName(u"codregime"_s).AsInteger();
        std::sort(codigos.begin(), codigos.end());
        return codigos;
    }
    // setCurrentIndex does not emit activated, which Qt reserves for a user's choice, so the
    // signal is sent by hand. A missing text fails here but returns from this helper only.
    static void Escolhe(TDBLookupComboBoxC &combo, const QString &texto)
    {
        const int indice = combo.findText(texto);
        ASSERT_GE(indice, 0) << texto.toStdString();
        combo.setCurrentIndex(indice);
        Q_EMIT combo.activated(indice);
    }
    // Adds a typed filter on the column shown as `coluna`, answering its dialog.
    static void AdicionaFiltro(TFPesquisaPadrao &tela, const QString &coluna, const QString &operador,
                               const QString &valor)
    {
        Escolhe(*tela.DBLookupComboBoxC1(), coluna);
        bool aberto = false;
        // Armed before the click, since the click is what opens the dialog. If it does not open,
        // aberto stays false and the check below names the column.
        RespondeFiltro(operador, valor, &aberto);
        tela.btnAdicionarFiltro()->click();
        EXPECT_TRUE(aberto) << coluna.toStdString();
    }

    RespondedorTeste m_respondedor;
    std::unique_ptr<ModuloRegime> m_modulo;
    std::unique_ptr<DataSet> m_pesquisa;
};

TEST_F(PesquisaPadraoTest, EscFecharEConfirmarSemLinhasDevolvemZero)
{
    {
        TFPesquisaRegime tela(Pesquisa());
        ASSERT_TRUE(MostraAtiva(tela));
        EXPECT_EQ(tela.frameGeometry().size(), QSize(917, 482));
        // Rests on the last row, so a zero in codigo shows that leaving does not pick up the
        // current record.
        Pesquisa().Last();
        QTest::keyClick(tela.DGLista(), Qt::Key_Escape);
        EXPECT_FALSE(tela.isVisible());
        EXPECT_EQ(tela.codigo, 0);
    }
    {
        TFPesquisaRegime tela(Pesquisa());
        ASSERT_TRUE(MostraAtiva(tela));
        Pesquisa().Last();
        tela.close();
        EXPECT_FALSE(tela.isVisible());
        EXPECT_EQ(tela.codigo, 0);
    }
    // No code is negative, so the dialog opens on an empty result; confirming it closes quietly
    // with zero.
    DefineSql(kSqlPesquisaRegime + u" where codregime < 0"_s);
    TFPesquisaRegime tela(Pesquisa());
    ASSERT_TRUE(MostraAtiva(tela));
    tela.BtnConfirma()->click();
    EXPECT_FALSE(tela.isVisible());
    EXPECT_EQ(tela.codigo, 0);
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());
}

TEST_F(PesquisaPadraoTest, ConfirmaDevolveChaveEValorDoCampo)
{
    // Enter and F9 both confirm, each on a new dialog over the same query, which the previous one
    // has already closed.
    for (const Qt::Key tecla : {Qt::Key_Return, Qt::Key_F9}) {
        SCOPED_TRACE(int(tecla));
        TFPesquisaRegime tela(Pesquisa());
        // Names the field whose value comes back in ValorCampo; the key still comes back in
        // codigo.
        tela.Campo = u"nomeregime"_s;
        ASSERT_TRUE(MostraAtiva(tela));
        ASSERT_TRUE(Pesquisa().Locate(u"codregime"_s, 2));
        tela.DGLista()->setFocus();
        QTest::keyClick(tela.DGLista(), tecla);
        EXPECT_FALSE(tela.isVisible());
        EXPECT_EQ(tela.result(), int(QDialog::Accepted));
        EXPECT_EQ(tela.codigo, 2);
        EXPECT_EQ(tela.ValorCampo, u"Lucro Presumido"_s);
    }
    // Closing gave the query its SQL back, unfiltered and closed.
    EXPECT_FALSE(Pesquisa().Active());
    EXPECT_EQ(Pesquisa().SQLText().trimmed(), kSqlPesquisaRegime);
}

TEST_F(PesquisaPadraoTest, PesquisaSimplesPedeColunaEDepoisFiltraPelaOrdenada)
{
    TFPesquisaRegime tela(Pesquisa());
    ASSERT_TRUE(MostraAtiva(tela));
    EXPECT_EQ(tela.lbPesquisaSimples()->text(), u"Pesquisas Simples"_s);
    // No column is sorted yet, so each of the two letters typed brings one warning.
    QTest::keyClicks(tela.edtPesquisaSimples(), u"lu"_s);
    EXPECT_EQ(m_respondedor.Textos(), QStringList(2, u"Selecione uma Coluna a ser Pesquisada!"_s));

    tela.edtPesquisaSimples()->clear();
    // Sorting picks the column to search. From here "real" matches only regime 3, and the message
    // count stays at two.
    tela.DGLista()->Ordenar(u"nomeregime"_s);
    EXPECT_EQ(tela.lbPesquisaSimples()->text(), u"Nome Regime"_s);
    EXPECT_EQ(tela.CodigoUltimaOrdenacao, 0);
    QTest::keyClicks(tela.edtPesquisaSimples(), u"real"_s);
    EXPECT_EQ(Codigos(), QList<int>{3});
    EXPECT_EQ(m_respondedor.Textos().size(), 2);

    // The advanced page searches every visible column for every word, on Enter.
    tela.PcTipoPesquisa()->setCurrentWidget(tela.TabPesquisaAvancada());
    QTest::keyClicks(tela.edtPesquisaAvancada(), u"lucro presumido"_s);
    // Typing alone leaves the earlier result in place. Enter then finds regime 2, whose name has
    // no "real", so the simple search no longer narrows the rows.
    EXPECT_EQ(Codigos(), QList<int>{3});
    QTest::keyClick(tela.edtPesquisaAvancada(), Qt::Key_Return);
    EXPECT_EQ(Codigos(), QList<int>{2});
}

// One way a column title can be marked, with the ordering and search label expected from it. nome
// becomes part of the test name, so it must hold only letters, digits and underscores.
struct CasoTituloMarcado
{
    const char *nome;
    QString seta;
    bool negrito;
    bool paginado;
    QString ordenacao;
    QString rotulo;
};

class TituloMarcadoTest : public PesquisaPadraoTest, public ::testing::WithParamInterface<CasoTituloMarcado>
{ };

TEST_P(TituloMarcadoTest, RefazAOrdenacaoPeloTitulo)
{
    const CasoTituloMarcado &caso = GetParam();
    TFPesquisaRegime tela(Pesquisa());
    ASSERT_TRUE(MostraAtiva(tela));
    TPaginacao pager;
    if (caso.paginado)
        tela.DGLista()->_Paginacao = &pager;
    const int aliquota = 2;
    ASSERT_EQ(tela.DGLista()->Columns()[aliquota].FieldName, u"aliquota"_s);
    tela.DGLista()->Modelo()->AlteraTitulo(aliquota, u"Alíquota"_s + caso.seta,
                                           caso.negrito ? kEstiloFoco : TFontStyles{});
    // Clears the ordering first, so whatever is read below was rebuilt from the title by
    // MudaLabelPesquisar.
    Pesquisa().SetIndexFieldNames(QString());
    tela.MudaLabelPesquisar();
    EXPECT_EQ(Pesquisa().IndexFieldNames(), caso.ordenacao);
    EXPECT_EQ(tela.lbPesquisaSimples()->text(), caso.rotulo);
    // pager is declared after tela and so is destroyed first; the grid must not keep pointing at
    // it.
    tela.DGLista()->_Paginacao = nullptr;
}

// An up arrow gives DESC; a down arrow or bold alone gives ASC. With no mark, or with a pager on
// the grid, the ordering stays empty and the label keeps its default text.
INSTANTIATE_TEST_SUITE_P(
    Titulos, TituloMarcadoTest,
    ::testing::Values(CasoTituloMarcado{"seta_para_cima_e_decrescente", u" \u2191"_s, false, false, u"aliquota DESC"_s,
                                        u"Alíquota"_s},
                      CasoTituloMarcado{"seta_para_baixo", u" \u2193"_s, false, false, u"aliquota ASC"_s,
                                        u"Alíquota"_s},
                      CasoTituloMarcado{"negrito_sem_seta", QString(), true, false, u"aliquota ASC"_s, u"Alíquota"_s},
                      CasoTituloMarcado{"sem_marca", QString(), false, false, QString(), u"Pesquisas Simples"_s},
                      CasoTituloMarcado{"grid_paginado", u" \u2191"_s, true, true, QString(), u"Pesquisas Simples"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(PesquisaPadraoTest, FiltrosTipadosEstreitamConsultaSimplesEComWhereEOrderBy)
{
    // The OR tests grouping: "a or b and filter" would let all three rows through, because a is
    // true for each. The filter narrows only if the old condition is bracketed.
    const QString composta = kSqlPesquisaRegime + u" where aliquota >= 0 or codregime < 0 order by codregime desc"_s;
    for (const QString &sql : {kSqlPesquisaRegime, composta}) {
        SCOPED_TRACE(sql.toStdString());
        DefineSql(sql);
        TFPesquisaRegime tela(Pesquisa());
        ASSERT_TRUE(MostraAtiva(tela));
        tela.PcTipoPesquisa()->setCurrentWidget(tela.TabFiltro());
        EXPECT_EQ(tela.DBLookupComboBoxC1()->count(), 3);

        AdicionaFiltro(tela, u"Nome Regime"_s, u"Contém"_s, u"lucro"_s);
        EXPECT_EQ(Codigos(), (QList<int>{2, 3}));
        // The value uses a decimal comma. Of the rows left, 3.0 fails and 4.5 passes, so the
        // second filter adds to the first and leaves regime 3.
        AdicionaFiltro(tela, u"Alíquota"_s, u"Maior"_s, u"3,5"_s);
        EXPECT_EQ(Codigos(), QList<int>{3});
        // Whitespace is collapsed on both sides, so only the clauses are compared, not their
        // layout.
        EXPECT_EQ(Pesquisa().SQLText().simplified(),
                  ClausulasSql::AdicionaWhere(sql, tela.parametro, false).simplified());
        // The applied filters are listed one per line.
        EXPECT_EQ(tela.mFiltroAplicado()->toPlainText().split(u'\n').size(), 2);
        if (sql == composta) {
            EXPECT_EQ(Pesquisa().FieldByName(u"codregime"_s).AsInteger(), 3);
        }

        tela.btnLimparFiltro()->click();
        EXPECT_EQ(Pesquisa().SQLText().trimmed(), tela.SqlOriginal.trimmed());
        EXPECT_TRUE(tela.mFiltroAplicado()->toPlainText().isEmpty());
        EXPECT_TRUE(tela.parametro.isEmpty());
        EXPECT_EQ(Codigos(), (QList<int>{1, 2, 3}));

        // Closing drops a filter still applied.
        AdicionaFiltro(tela, u"Código"_s, u"Igual"_s, u"1"_s);
        EXPECT_EQ(Codigos(), QList<int>{1});
        tela.close();
        EXPECT_EQ(Pesquisa().SQLText().trimmed(), sql);
    }
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());
}

// The calling list is a separate DataSet. It keeps its 3 rows while the dialog already shows 4,
// and reloads when the dialog closes, even through Esc with nothing chosen.
TEST_F(PesquisaPadraoTest, NovoFazAListaChamadoraRecarregarAoFechar)
{
    DataSet &lista = m_modulo->QLista;
    ASSERT_EQ(lista.RecordCount(), 3);
    TFPesquisaRegime tela(Pesquisa());
    tela.ListaChamada = &m_modulo->DSLista;
    tela.AoNovo = [&] {
        Empresa().Executa(u"insert into regimetributario (nomeregime) values ('Arbitrado')"_s);
        Pesquisa().Refresh();
    };
    ASSERT_TRUE(MostraAtiva(tela));
    QTest::keyClick(tela.DGLista(), Qt::Key_F1);
    EXPECT_EQ(Pesquisa().RecordCount(), 4);
    EXPECT_EQ(lista.RecordCount(), 3);
    QTest::keyClick(tela.DGLista(), Qt::Key_Escape);
    EXPECT_EQ(lista.RecordCount(), 4);
}

TEST_F(PesquisaPadraoTest, ImprimirRecebeOsDoisTextosJuntosEOsFiltros)
{
    TFPesquisaRegime tela(Pesquisa());
    ASSERT_TRUE(MostraAtiva(tela));
    tela.PcTipoPesquisa()->setCurrentWidget(tela.TabFiltro());
    AdicionaFiltro(tela, u"Nome Regime"_s, u"Contém"_s, u"lucro"_s);
    tela.edtPesquisaSimples()->setText(u"Lucro"_s);
    tela.edtPesquisaAvancada()->setText(u"Real"_s);

    // With no report entry registered, the button only tells the user that the function is
    // unavailable.
    tela.BtnImprimir()->click();
    EXPECT_EQ(m_respondedor.Textos().last(), u"Esta função não está disponível nesta instalação."_s);

    QStringList recebido;
    TDBGridC *grid = nullptr;
    RegistraEntradasRelatorio({}, [&](TDBGridC *g, const QString &modulo, const QString &texto, const QString &filtro) {
        grid = g;
        recebido = {modulo, texto, filtro};
    });
    tela.BtnImprimir()->click();
    // The registration outlives the call and the lambda holds references to locals, so it is
    // replaced before they go out of scope.
    RegistraEntradasRelatorio({}, {});
    EXPECT_EQ(grid, tela.DGLista());
    // The simple and advanced texts arrive joined with no space, "Lucro" and "Real" as
    // "LucroReal".
    EXPECT_EQ(recebido, (QStringList{u"Regime"_s, u"LucroReal"_s, tela.mFiltroAplicado()->toPlainText()}));
    EXPECT_FALSE(recebido.value(2).isEmpty());
}

TEST_F(PesquisaPadraoTest, ParametroInexistenteFalhaAntesDeAbrir)
{
    // Parameter values are given as text, so the cast makes the comparison numeric. With minimo at
    // 2, regimes 2 and 3 remain.
    DefineSql(kSqlPesquisaRegime + u" where codregime >= cast(:minimo as integer)"_s);
    {
        TFPesquisaRegime tela(Pesquisa());
        tela.Parametros[1] = {u"minimo"_s, u"2"_s};
        ASSERT_TRUE(MostraAtiva(tela));
        EXPECT_EQ(Codigos(), (QList<int>{2, 3}));
        tela.close();
    }
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());
    TFPesquisaRegime tela(Pesquisa());
    tela.Parametros[1] = {u"minimo"_s, u"2"_s};
    // The query has no such parameter: it stays closed, the message names the culprit, and
    // confirming still returns zero.
    tela.Parametros[7] = {u"naoexiste"_s, u"1"_s};
    ASSERT_TRUE(MostraAtiva(tela));
    EXPECT_FALSE(Pesquisa().Active());
    ASSERT_FALSE(m_respondedor.Textos().isEmpty());
    EXPECT_TRUE(m_respondedor.Textos().first().contains(u"naoexiste"_s));
    tela.BtnConfirma()->click();
    EXPECT_EQ(tela.codigo, 0);
}

} // namespace
