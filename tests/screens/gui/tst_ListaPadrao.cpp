/*
 * Puts list forms through real key and mouse events against a database, then reads back status
 * panels, sort text, saved layout and messages. The fixture stores two orderings and builds the
 * module; each test shows a form over the module's data set, or over a query of its own, acts on
 * it and compares the result. The data set belongs to the module, so its rows and sort outlive a
 * form that is closed. The responder gathers the texts of messages, and an empty Textos() at the
 * end of a test means that no step raised one.
 */
#include "DBGridC.h"
#include "DBLookupComboBoxC.h"
#include "FormularioTeste.h"
#include "ModulosTeste.h"
#include "PeloDisplay.h"
#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "uEntradasRelatorio.h"
#include "uListaBasicoPadrao.h"
#include "uPaginacao.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The tests count on three regimes being stored before they start, and on the codes of the two
// orderings that SetUp adds.
class ListaPadraoTest : public TesteComEmpresaLogada
{
protected:
    void SetUp() override
    {
        TesteComEmpresaLogada::SetUp();
        // A skip or a failed ASSERT in the base SetUp returns from that function alone. Without
        // this check the lines below would run on a company that may not be open.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_modulo = std::make_unique<ModuloRegime>(Empresa().Conexao());
        // The flag after the name is posicionainiciolista: this ordering starts on the first row,
        // the next one on the last. In each field pair, true means descending.
        m_porNome = NovaOrdenacao(u"Por nome"_s, true, {{u"nomeregime"_s, false}});
        m_porAliquota = NovaOrdenacao(u"Alíquota e nome"_s, false, {{u"aliquota"_s, true}, {u"nomeregime"_s, false}});
        // This ordering must stay out of the combo, where the first test counts two entries
        // although the table has a third.
        Empresa().Executa(u"insert into ordenacao (modulo, nomeordenacao) values ('Cidade', 'De outro módulo')"_s);
        // Makes each rate equal to the regime's code, so the descending rate gives the regimes in
        // reverse order of their codes, with no ties left to the name.
        Empresa().Executa(u"update regimetributario set aliquota = codregime"_s);
        M().RotulaLista();
    }
    void TearDown() override
    {
        // The module works on the company's connection, and members are destroyed only after
        // TearDown has ended. It is released here so that it goes before the base class cleans up.
        m_modulo.reset();
        TesteComEmpresaLogada::TearDown();
    }

    int NovaOrdenacao(const QString &nome, bool inicio, const QList<std::pair<QString, bool>> &campos)
    {
        // The insert hands back the generated code, which ties the fields stored below to their
        // ordering.
        const int codigo =
            Empresa()
                .Valor(u"insert into ordenacao (modulo, nomeordenacao, posicionainiciolista) values"
                       " ('Regime', '%1', %2) returning codordenacao"_s.arg(nome, inicio ? u"true"_s : u"false"_s))
                .toInt();
        // Each arg() call fills the lowest markers still left: the code takes %1, the pair %2 and
        // %3, the position %4, so the calls must keep this order. Positions start at 1 while the
        // loop starts at 0.
        for (qsizetype i = 0; i < campos.size(); ++i)
            Empresa().Executa(u"insert into ordenacaocampo (codordenacao, campo, decrescente, posicao) values"
                              " (%1, '%2', %3, %4)"_s.arg(codigo)
                                  .arg(campos[i].first, campos[i].second ? u"true"_s : u"false"_s)
                                  .arg(i + 1));
        return codigo;
    }

    ModuloRegime &M() { return *m_modulo; }
    QString Painel(const TFListaPadrao &lista, int i) const { return lista.StatusBar()->Panels(i)->text(); }
    // Walking the rows moves the cursor, so the record number is noted first and put back at the
    // end. The F5 test relies on this when it checks RecNo() after calling Nomes().
    QStringList Nomes()
    {
        QStringList nomes;
        DataSet &ds = M().QLista;
        const int atual = ds.RecNo();
        for (ds.First(); !ds.Eof(); ds.Next())
            nomes << ds.FieldByName(u"nomeregime"_s).AsString();
        ds.SetRecNo(atual);
        return nomes;
    }
    static void Escolhe(TDBLookupComboBoxC &combo, int chave)
    {
        // findData gives -1 for a key that is not in the combo. The ASSERT then leaves just this
        // helper, and the calling test goes on with its next line.
        const int indice = combo.findData(chave);
        ASSERT_GE(indice, 0);
        combo.setCurrentIndex(indice);
        // QComboBox sends activated() for a choice made by the user and not for setCurrentIndex,
        // so the signal is emitted by hand to stand for that choice.
        Q_EMIT combo.activated(indice);
    }
    static void ClicaTitulo(TDBGridC &grid, int secao)
    {
        // The click lands five pixels inside the section, because QHeaderView treats a press right
        // at the border as the start of a resize.
        QHeaderView *h = grid.horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(secao) + 5, h->height() / 2));
    }

    RespondedorTeste m_respondedor;
    std::unique_ptr<ModuloRegime> m_modulo;
    int m_porNome = 0, m_porAliquota = 0;
};

TEST_F(ListaPadraoTest, MostraSemMolduraComOsDadosEAsOrdenacoesDoModulo)
{
    TFListaRegime lista(M());
    ASSERT_TRUE(MostraAtiva(lista));
    EXPECT_TRUE(lista.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(lista.size(), QSize(999, 619));
    EXPECT_EQ(lista.dblOrdenacao()->count(), 2);
    EXPECT_EQ(Painel(lista, 0), u"Lista Regime"_s);
    EXPECT_EQ(Painel(lista, 1), u"Registros : 3"_s);
    // Esc does not close a list.
    QTest::keyClick(lista.DGLista(), Qt::Key_Escape);
    EXPECT_TRUE(lista.isVisible());
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());
}

// The count follows rows stored and deleted while the list is shown, not only its loads. Before,
// it said 0 with rows listed, and 5570 after the 5,571st city was saved.
TEST_F(ListaPadraoTest, RegistrosSegueAsLinhasGravadasEExcluidas)
{
    TFListaRegime lista(M());
    ASSERT_TRUE(MostraAtiva(lista));
    EXPECT_EQ(Painel(lista, 1), u"Registros : 3"_s);
    // A save refreshes the calling list.
    Empresa().Executa(u"insert into regimetributario (nomeregime) values ('Arbitrado')"_s);
    M().QLista.Refresh();
    EXPECT_EQ(Painel(lista, 1), u"Registros : 4"_s);
    // Delete removes the current row, so the cursor must first be on the new one.
    ASSERT_TRUE(M().QLista.Locate(u"nomeregime"_s, u"Arbitrado"_s));
    M().QLista.Delete();
    EXPECT_EQ(Painel(lista, 1), u"Registros : 3"_s);
    // The delete was pending in the data set and is dropped here without reaching the table. That
    // is why the count goes 3, then 0 when closed, then 4 when opened again.
    M().QLista.CancelUpdates();
    M().QLista.Close();
    EXPECT_EQ(Painel(lista, 1), u"Registros : 0"_s);
    M().QLista.Open();
    EXPECT_EQ(Painel(lista, 1), u"Registros : 4"_s);
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());
}

TEST_F(ListaPadraoTest, ParametroDesconhecidoOuVazioEIgnorado)
{
    DataSet consulta(&Empresa().Conexao());
    // Parametros holds texts, so the cast is needed to compare the value with an integer column.
    consulta.SetSQL(u"select codregime, nomeregime from regimetributario where codregime >= cast(:minimo as integer)"
                    " order by codregime"_s);
    DataSource fonte;
    fonte.SetDataSet(&consulta);
    {
        TFListaRegime lista(M());
        // The grid is moved from the module's data set to this query, which nobody opens by hand:
        // showing the form has to open it.
        lista.DGLista()->SetDataSource(&fonte);
        // Entry 1 names a parameter that the query lacks, and entry 2 has no name. Entry 3 sets
        // the lower limit to 2, and entry 4, for the same parameter but with no value, must not
        // overwrite it. With 2 still in force, two of the three regimes remain.
        lista.Parametros[1] = {u"naoexiste"_s, u"9"_s};
        lista.Parametros[2] = {QString(), u"1"_s};
        lista.Parametros[3] = {u"minimo"_s, u"2"_s};
        lista.Parametros[4] = {u"minimo"_s, QString()};
        ASSERT_TRUE(MostraAtiva(lista));
        ASSERT_TRUE(consulta.Active());
        EXPECT_EQ(consulta.RecordCount(), 2);
        EXPECT_EQ(consulta.FieldByName(u"codregime"_s).AsInteger(), 2);
        // The form is taken off the source while both still exist; the inner block then ends the
        // form before the query.
        lista.DGLista()->SetDataSource(nullptr);
    }
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());
    fonte.SetDataSet(nullptr);
}

TEST_F(ListaPadraoTest, F5RecarregaEAplicaDeNovoAOrdenacao)
{
    TFListaRegime lista(M());
    lista.CodigoUltimaOrdenacao = m_porNome;
    ASSERT_TRUE(MostraAtiva(lista));
    // The sort text built from an ordering begins with a blank and gives an ascending field no
    // suffix. A title click writes "nomeregime ASC" instead, so the two can be told apart.
    EXPECT_EQ(M().QLista.IndexFieldNames(), u" nomeregime"_s);
    EXPECT_EQ(lista.dblOrdenacao()->KeyValue().toInt(), m_porNome);

    Empresa().Executa(u"insert into regimetributario (nomeregime, aliquota) values ('Arbitrado', 9)"_s);
    // Changes the sort without the form's knowledge. F5 then has two things to prove: that it
    // reads the new row, and that it puts the sort by name back.
    M().QLista.SetIndexFieldNames(u"codregime DESC"_s);
    QTest::keyClick(lista.DGLista(), Qt::Key_F5);
    EXPECT_TRUE(lista.isVisible());
    EXPECT_EQ(M().QLista.IndexFieldNames(), u" nomeregime"_s);
    EXPECT_EQ(Nomes(), (QStringList{u"Arbitrado"_s, u"Lucro Presumido"_s, u"Lucro Real"_s, u"Simples Nacional"_s}));
    // The ordering by name is flagged to start at the top, so the reload ends on row 1, here the
    // new regime.
    EXPECT_EQ(M().QLista.RecNo(), 1);
    EXPECT_EQ(Painel(lista, 1), u"Registros : 4"_s);
    EXPECT_EQ(lista.CodigoUltimaOrdenacao, m_porNome);
}

TEST_F(ListaPadraoTest, TituloZeraAOrdenacaoEEscolherOrdenacaoMantemOPainel)
{
    TFListaRegime lista(M());
    lista.CodigoUltimaOrdenacao = m_porNome;
    ASSERT_TRUE(MostraAtiva(lista));
    // While a stored ordering is in use, the combo shows it and this panel stays blank.
    EXPECT_TRUE(Painel(lista, 2).isEmpty());

    ClicaTitulo(*lista.DGLista(), 1);
    // A title sort replaces the stored ordering, so its code falls to 0 and the combo shows no
    // choice.
    EXPECT_EQ(lista.CodigoUltimaOrdenacao, 0);
    EXPECT_EQ(lista.dblOrdenacao()->KeyValue().toInt(), 0);
    EXPECT_EQ(M().QLista.IndexFieldNames(), u"nomeregime ASC"_s);
    EXPECT_EQ(Painel(lista, 2), u"Ordenação :  Nome Regime"_s);

    // The ordering starts on the list's last row.
    Escolhe(*lista.dblOrdenacao(), m_porAliquota);
    EXPECT_EQ(lista.CodigoUltimaOrdenacao, m_porAliquota);
    EXPECT_EQ(M().QLista.IndexFieldNames(), u" aliquota DESC , nomeregime"_s);
    // Each rate equals its code, so descending order puts the lowest code on row 3. This ordering
    // is not flagged to start at the top, and the cursor goes there.
    EXPECT_EQ(M().QLista.RecNo(), 3);
    EXPECT_EQ(M().QLista.FieldByName(u"nomeregime"_s).AsString(), u"Simples Nacional"_s);
    // Choosing an ordering changes the sort but leaves this text from the title click as it was.
    EXPECT_EQ(Painel(lista, 2), u"Ordenação :  Nome Regime"_s);

    // A sort by several fields without an ordering in use names its first field.
    lista.CodigoUltimaOrdenacao = 0;
    lista.PreencheStatusBar();
    EXPECT_EQ(Painel(lista, 2), u"Ordenação :  Alíquota"_s);
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());
}

TEST_F(ListaPadraoTest, GridPaginadoCarregaPeloPaginadorEMostraAColunaOrdenada)
{
    TFListaRegime lista(M());
    TPaginacao pager;
    pager.SetQuery(&M().QLista);
    // Three regimes in pages of two make two pages, and the first load brings two rows.
    pager.ItensPorPaginaDefault = 2;
    lista.DGLista()->_Paginacao = &pager;
    ASSERT_TRUE(MostraAtiva(lista));
    EXPECT_EQ(pager.PaginaTotal, 2);
    EXPECT_EQ(M().QLista.RecordCount(), 2);
    // With a pager the count is every row the query matches, not the page's.
    EXPECT_EQ(Painel(lista, 1), u"Registros : 3"_s);
    // With no sort chosen, the pager orders by the first column, and the panel shows that column's
    // caption.
    EXPECT_EQ(Painel(lista, 2), u"Ordenação :  Código"_s);

    ClicaTitulo(*lista.DGLista(), 1);
    EXPECT_EQ(pager.CampoOrdenacao, u"nomeregime ASC"_s);
    EXPECT_EQ(Painel(lista, 2), u"Ordenação :  Nome Regime"_s);
    Empresa().Executa(u"insert into regimetributario (nomeregime) values ('Arbitrado')"_s);
    // F5 has to go through the pager, which counts again (3 becomes 4) and keeps the sort by name,
    // so the new regime comes first on the page.
    QTest::keyClick(lista.DGLista(), Qt::Key_F5);
    EXPECT_EQ(pager.TotalRegistros, 4);
    EXPECT_EQ(Painel(lista, 1), u"Registros : 4"_s);
    EXPECT_EQ(M().QLista.FieldByName(u"nomeregime"_s).AsString(), u"Arbitrado"_s);
    // The pager is declared after the form and so is destroyed before it. The grid must let go of
    // the pointer first.
    lista.DGLista()->_Paginacao = nullptr;
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());
}

struct CasoTeclaLista
{
    const char *nome;
    Qt::Key tecla;
    // Points to the accessor of the button that the key stands for, so one test body serves every
    // case.
    QPushButton *(TFListaPadrao::*botao)() const;
    QString clique;
};

// Adds the parameters on top of the fixture, so the tests written with TEST_F go on using it
// without any.
class TeclasListaTest : public ListaPadraoTest,
                        public ::testing::WithParamInterface<std::tuple<CasoTeclaLista, EntregaTecla>>
{ };

// Each key once per press, typed in the grid or delivered through the window as a display does.
TEST_P(TeclasListaTest, SoComOBotaoVisivel)
{
    const auto &[caso, entrega] = GetParam();
    TFListaRegime lista(M());
    ASSERT_TRUE(MostraAtiva(lista));
    QPushButton *botao = (lista.*caso.botao)();
    // First half: with the button hidden, the key must record nothing. The same key is sent again
    // after show(), and comparing with a list of one entry catches a lost press as well as a
    // double one.
    botao->hide();
    Tecla(entrega, *lista.DGLista(), caso.tecla);
    EXPECT_TRUE(lista.Cliques.isEmpty());
    botao->show();
    Tecla(entrega, *lista.DGLista(), caso.tecla);
    EXPECT_EQ(lista.Cliques, QStringList{caso.clique});
}

// Seven keys by two ways of delivery give fourteen tests. F5 and F7 are not here, as they have
// tests of their own.
INSTANTIATE_TEST_SUITE_P(
    Teclas, TeclasListaTest,
    ::testing::Combine(::testing::Values(CasoTeclaLista{"F1", Qt::Key_F1, &TFListaPadrao::BtnNovo, u"Novo"_s},
                      CasoTeclaLista{"F2", Qt::Key_F2, &TFListaPadrao::BtnAlterar, u"Alterar"_s},
                      CasoTeclaLista{"F3", Qt::Key_F3, &TFListaPadrao::BtnApagar, u"Excluir"_s},
                      CasoTeclaLista{"F4", Qt::Key_F4, &TFListaPadrao::BtnPesquisa, u"Pesquisar"_s},
                      CasoTeclaLista{"F6", Qt::Key_F6, &TFListaPadrao::BtnHistorico, u"Histórico"_s},
                      // Contato shares the hint but has no key.
                      CasoTeclaLista{"F8", Qt::Key_F8, &TFListaPadrao::BtnSuporte, u"Suporte"_s},
                      CasoTeclaLista{"F9", Qt::Key_F9, &TFListaPadrao::BtnSair, u"Sair"_s}),
                       ::testing::Values(EntregaTecla::Controle, EntregaTecla::Janela)),
    [](const auto &info) {
        // GoogleTest wants a unique name for each test, made of letters, digits and underscores:
        // the key comes first, then the delivery.
        return std::string(std::get<0>(info.param).nome) + '_' + NomeEntrega(std::get<1>(info.param));
    });

TEST_F(ListaPadraoTest, DuploCliqueAlteraMesmoComOBotaoOculto)
{
    TFListaRegime lista(M());
    ASSERT_TRUE(MostraAtiva(lista));
    lista.BtnAlterar()->hide();
    // Pressed with the button hidden, F2 must add nothing. The single entry expected below can
    // then come only from the double click.
    QTest::keyClick(lista.DGLista(), Qt::Key_F2);
    QWidget *celulas = lista.DGLista()->viewport();
    // Row index 1 is the second row, which is why the record number ends at 2.
    const QRect celula = lista.DGLista()->visualRect(lista.DGLista()->model()->index(1, 1));
    QTest::mouseClick(celulas, Qt::LeftButton, {}, celula.center());
    QTest::mouseDClick(celulas, Qt::LeftButton, {}, celula.center());
    EXPECT_EQ(lista.Cliques, QStringList{u"Alterar"_s});
    EXPECT_EQ(M().QLista.RecNo(), 2);
}

TEST_F(ListaPadraoTest, ReabertaRestauraColunasFonteEOrdenacao)
{
    {
        TFListaRegime lista(M());
        ASSERT_TRUE(MostraAtiva(lista));
        std::vector<TColumn> colunas = lista.DGLista()->Columns();
        colunas[0].Visible = false;
        // Columns was copied into a local vector, so the change takes effect only when the vector
        // is handed back to the grid.
        lista.DGLista()->SetColumns(colunas);
        QFont fonte = lista.DGLista()->font();
        fonte.setPointSize(13);
        lista.DGLista()->setFont(fonte);
        Escolhe(*lista.dblOrdenacao(), m_porAliquota);
        QTest::keyClick(lista.DGLista(), Qt::Key_F9);
        EXPECT_FALSE(lista.isVisible());
    }
    // The data set still holds the sort left by the first form. It is cleared so that the sort
    // found below can come only from what was saved.
    M().QLista.SetIndexFieldNames(QString());
    TFListaRegime lista(M());
    ASSERT_TRUE(MostraAtiva(lista));
    EXPECT_FALSE(lista.DGLista()->Columns()[0].Visible);
    EXPECT_TRUE(lista.DGLista()->Columns()[1].Visible);
    EXPECT_EQ(lista.DGLista()->font().pointSize(), 13);
    EXPECT_EQ(lista.CodigoUltimaOrdenacao, m_porAliquota);
    EXPECT_EQ(lista.dblOrdenacao()->KeyValue().toInt(), m_porAliquota);
    EXPECT_EQ(M().QLista.IndexFieldNames(), u" aliquota DESC , nomeregime"_s);
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());
}

TEST_F(ListaPadraoTest, RelatorioPelaEntradaRegistradaOuAvisaQueNaoHa)
{
    TFListaRegime lista(M());
    ASSERT_TRUE(MostraAtiva(lista));
    QTest::keyClick(lista.DGLista(), Qt::Key_F7);
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Esta função não está disponível nesta instalação."_s});

    QString modulo;
    TDBGridC *grid = nullptr;
    // The callback writes to local variables by reference, so it must be taken out again before
    // the test ends, as happens right after the click.
    RegistraEntradasRelatorio(
        [&](const QString &m, TDBGridC *g) {
            modulo = m;
            grid = g;
        },
        {});
    lista.BtnRelatorio()->click();
    RegistraEntradasRelatorio({}, {});
    EXPECT_EQ(modulo, u"Regime"_s);
    EXPECT_EQ(grid, lista.DGLista());
    // Still the one message from F7: with an entry registered, the button calls it and shows no
    // notice.
    EXPECT_EQ(m_respondedor.Textos().size(), 1);
}

// A child list: the columns of one ordering; its buttons write into Cliques.
class TFListaFilhaTeste : public TFListaBasicoPadrao
{
public:
    TFListaFilhaTeste(const QString &nome, DataSource &fonte)
    {
        // The object name is the key under which the list's settings are saved; the end of the
        // test counts the rows stored for it.
        setObjectName(nome);
        DGLista()->SetDataSource(&fonte);
        // Names the query parameter that receives CodigoPai, so it must match :codordenacao in the
        // data set's SQL.
        CampoPai = u"codordenacao"_s;
    }
    ~TFListaFilhaTeste() override { DGLista()->SetDataSource(nullptr); }
    void BtnNovoClick() override
    {
        TFListaBasicoPadrao::BtnNovoClick();
        Cliques << u"Novo"_s;
    }
    void BtnApagarClick() override
    {
        TFListaBasicoPadrao::BtnApagarClick();
        Cliques << u"Excluir"_s;
    }
    QStringList Cliques;
};

// The register screen around a child list: its keys go into Teclas.
class TFTelaMaeTeste : public TTelaPadrao
{
public:
    TFTelaMaeTeste()
    {
        auto *layout = new QVBoxLayout(this);
        Painel = new QWidget(this);
        layout->addWidget(Painel);
    }
    void FormKeyDown(int &Key, Qt::KeyboardModifiers) override
    {
        // Notes the key and then clears it through the reference, so that the caller is left with
        // no key to act on.
        Teclas << Key;
        Key = 0;
    }
    QWidget *Painel;
    QList<int> Teclas;
};

TEST_F(ListaPadraoTest, ListaFilhaMostraSoOsDoPaiERecebeSuasTeclasPrimeiro)
{
    // The query and its source live outside the inner block, because the lists destroyed inside it
    // are still attached to the source.
    DataSet campos(&Empresa().Conexao());
    campos.SetSQL(u"select codordenacaocampo, campo, posicao from ordenacaocampo where codordenacao = :codordenacao"
                  " order by posicao"_s);
    DataSource fonte;
    fonte.SetDataSet(&campos);
    const auto salvos = [&](const QString &nome) {
        return Empresa().Valor(u"select count(*) from configuracaoformulario where formulario = '%1'"_s.arg(nome));
    };
    {
        TFTelaMaeTeste mae;
        // Created with new and never deleted here: once shown in the panel, the list belongs to
        // the mother screen, which frees it.
        auto *filha = new TFListaFilhaTeste(u"FListaFilhaFechada"_s, fonte);
        filha->CodigoPai = m_porAliquota;
        filha->MostraEm(*mae.Painel);
        EXPECT_FALSE(filha->isWindow());
        ASSERT_TRUE(MostraAtiva(mae));
        ASSERT_TRUE(filha->isVisible());
        EXPECT_EQ(campos.RecordCount(), 2);
        EXPECT_EQ(campos.FieldByName(u"campo"_s).AsString(), u"aliquota"_s);

        filha->DGLista()->setFocus();
        QTest::keyClick(filha->DGLista(), Qt::Key_F1);
        QTest::keyClick(filha->DGLista(), Qt::Key_F3);
        QTest::keyClick(filha->DGLista(), Qt::Key_F9);
        EXPECT_EQ(filha->Cliques, (QStringList{u"Novo"_s, u"Excluir"_s}));
        // The child keeps F1 and F3 for its own buttons and lets F9 through, so the mother
        // receives that one key alone.
        EXPECT_EQ(mae.Teclas, QList<int>{Qt::Key_F9});

        Empresa().Executa(
            u"insert into ordenacaocampo (codordenacao, campo, posicao) values (%1, 'codregime', 3)"_s.arg(
                m_porAliquota));
        QTest::keyClick(filha->DGLista(), Qt::Key_F5);
        // The reload keeps the parent's code: two columns plus the one just inserted for the same
        // ordering.
        EXPECT_EQ(campos.RecordCount(), 3);
        filha->close();
        EXPECT_TRUE(mae.isVisible());

        // Freed with its parent, the other list saves nothing.
        auto *outra = new TFListaFilhaTeste(u"FListaFilhaLiberada"_s, fonte);
        outra->CodigoPai = m_porNome;
        outra->MostraEm(*mae.Painel);
        EXPECT_EQ(campos.RecordCount(), 1);
        mae.Fecha();
    }
    // close() writes the settings once, while the list that is freed along with its mother leaves
    // no row.
    EXPECT_EQ(salvos(u"FListaFilhaFechada"_s), u"1"_s);
    EXPECT_EQ(salvos(u"FListaFilhaLiberada"_s), u"0"_s);
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());
    fonte.SetDataSet(nullptr);
}

} // namespace
