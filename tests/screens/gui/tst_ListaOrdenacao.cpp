/*
 * Exercises the saved orderings of a list: creating one with its columns, deleting it, seeing its
 * history and applying it to a grid. The screens are modal and nested, so each step is queued
 * before the click that opens its window and runs inside that window's event loop. Orderings and
 * their columns live in two tables, which the tests fill or inspect by SQL. Applying one sorts
 * either in memory or, when the grid has a pager, on the server.
 */
#include "DBCheckBoxC.h"
#include "DBEditC.h"
#include "DBGridC.h"
#include "DBLookupComboBoxC.h"
#include "FormularioTeste.h"
#include "ModulosTeste.h"
#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "cFuncoesModuloCampos_Ordenacao.h"
#include "cFuncoesModuloOrdenacao.h"
#include "uCadastroCampos_Ordenacao.h"
#include "uCadastroOrdenacao.h"
#include "uListaOrdenacao.h"
#include "uPaginacao.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs `corpo` on the next modal window of type T the program opens; a window of another type,
// or none, is left alone and counted as a failure.
template<typename T>
void NaProximaJanela(const std::function<void(T &)> &corpo)
{
    // The function returns before the window exists, so the callback is captured by value. Call it
    // just before the action that opens the window: the zero timer fires at the first turn of the
    // event loop.
    QTimer::singleShot(0, qApp, [corpo] {
        auto *janela = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!janela) {
            ADD_FAILURE() << "a janela esperada não abriu";
            return;
        }
        corpo(*janela);
    });
}

// Starts with one ordering for Regime, which has a column, and one for Cidade, which must not turn
// up in the Regime screens.
class ListaOrdenacaoTest : public TesteComEmpresaLogada
{
protected:
    void SetUp() override
    {
        TesteComEmpresaLogada::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Empresa().Executa(u"insert into ordenacao (modulo, nomeordenacao) values ('Regime', 'Por nome'),"
                          " ('Cidade', 'De outro módulo')"_s);
        m_porNome = Codigo(u"Por nome"_s);
        Empresa().Executa(
            u"insert into ordenacaocampo (codordenacao, campo, posicao) values (%1, 'nomeregime', 1)"_s.arg(m_porNome));
        // Gives each regime a different rate, so that sorting by aliquota has no ties.
        Empresa().Executa(u"update regimetributario set aliquota = codregime"_s);
        m_modulo = std::make_unique<ModuloRegime>(Empresa().Conexao());
        m_modulo->RotulaLista();
    }
    void TearDown() override
    {
        // The module works on the company's connection and is destroyed before the base closes it.
        m_modulo.reset();
        TesteComEmpresaLogada::TearDown();
    }

    QString Valor(const QString &sql) { return Empresa().Valor(sql); }
    int Codigo(const QString &nome)
    {
        return Valor(u"select codordenacao from ordenacao where nomeordenacao = '%1'"_s.arg(nome)).toInt();
    }
    // Picks an entry as a user would. Qt doesn't emit activated when the index is set from code,
    // so the signal is sent by hand to run the handlers behind it.
    static void Escolhe(TDBLookupComboBoxC &combo, const QString &texto)
    {
        const int indice = combo.findText(texto);
        ASSERT_GE(indice, 0) << texto.toStdString();
        combo.setCurrentIndex(indice);
        Q_EMIT combo.activated(indice);
    }

    RespondedorTeste m_respondedor;
    std::unique_ptr<ModuloRegime> m_modulo;
    int m_porNome = 0;
};

// Walks three levels of windows from the list's menu, then checks the stored rows and the effect
// of the new ordering. Results needed later are copied to local variables, since the windows are
// gone by the time they are compared.
TEST_F(ListaOrdenacaoTest, DaListaCriaOrdenacaoComColunasQueOComboPassaAOferecer)
{
    TFListaRegime lista(*m_modulo);
    ASSERT_TRUE(MostraAtiva(lista));
    ASSERT_EQ(lista.dblOrdenacao()->count(), 1);
    int linhasAntes = -1, linhasDepois = -1;
    QString colunasNaTela;
    // Starts as true so that the later check fails if the callback never ran.
    bool painelNaInsercao = true;

    NaProximaJanela<TFListaOrdenacao>([&](TFListaOrdenacao &lo) {
        EXPECT_EQ(lo.ModuloOrigem, u"Regime"_s);
        EXPECT_EQ(lo.Modulo, u"Ordenacao"_s);
        EXPECT_FALSE(lo.StatusBar()->isVisibleTo(&lo));
        DataSet *ds = lo.DGLista()->GetDataSource()->GetDataSet();
        linhasAntes = ds->RecordCount();
        NaProximaJanela<TFCadastroOrdenacao>([&](TFCadastroOrdenacao &cad) {
            // The columns panel stays disabled until the ordering itself is saved, as a column row
            // needs the code of its ordering.
            painelNaInsercao = cad.Panel1()->isEnabled();
            cad.DBEditC2()->setFocus();
            QTest::keyClicks(cad.DBEditC2(), u"Por taxa"_s);
            cad.DBCheckBox1()->click();
            cad.BtnConfirmar()->click();
            EXPECT_TRUE(cad.Panel1()->isEnabled());
            TFListaCampos_Ordenacao *campos = ModuloCampos_Ordenacao::ListaCampos_Ordenacao();
            if (!campos || !cad.Panel1()->isAncestorOf(campos)) {
                ADD_FAILURE() << "a lista de colunas não está no painel";
                // The window has to be closed before leaving, or the click that opened it would
                // never return.
                cad.Fecha();
                return;
            }
            for (const QString &coluna : {u"Alíquota"_s, u"Nome Regime"_s}) {
                NaProximaJanela<TFCadastroCampos_Ordenacao>([&, coluna](TFCadastroCampos_Ordenacao &col) {
                    Escolhe(*col.DBLookupComboBoxC1(), coluna);
                    // Only Alíquota is marked as descending, which later shows as "aliquota DESC"
                    // in the sort.
                    if (coluna == u"Alíquota"_s)
                        col.DBCheckBox1()->click();
                    col.BtnConfirmar()->click();
                    // If the confirmation is refused the window stays open, so it is cancelled to
                    // let the outer click return and the test report its failure.
                    if (col.isVisible())
                        col.BtnCancelar()->click();
                });
                campos->BtnNovo()->click();
            }
            // The second column moves up to the first place.
            campos->DGLista()->GetDataSource()->GetDataSet()->Last();
            // Nome Regime was added second; moving it up swaps the positions, giving nomeregime 1
            // and aliquota 2.
            campos->BtnSubir()->click();
            DataSet *cs = campos->DGLista()->GetDataSource()->GetDataSet();
            for (cs->First(); !cs->Eof(); cs->Next())
                colunasNaTela += cs->FieldByName(u"caption"_s).AsString() + u';';
            cad.BtnSair()->click();
        });
        lo.BtnNovo()->click();
        // The click above returns only after the register window has closed, so this count already
        // includes the new ordering.
        linhasDepois = ds->RecordCount();
        lo.BtnSair()->click();
    });
    lista.Ordenao1()->trigger();

    EXPECT_EQ(linhasAntes, 1);
    EXPECT_EQ(linhasDepois, 2);
    EXPECT_FALSE(painelNaInsercao);
    EXPECT_EQ(colunasNaTela, u"Nome Regime;Alíquota;"_s);
    const int codigo = Codigo(u"Por taxa"_s);
    EXPECT_EQ(Valor(u"select string_agg(campo || '/' || caption || '/' || decrescente || '/' || posicao, ' '"
                    " order by posicao) from ordenacaocampo where codordenacao = %1"_s.arg(codigo)),
              u"nomeregime/Nome Regime/false/1 aliquota/Alíquota/true/2"_s);
    EXPECT_EQ(
        Valor(u"select modulo || '/' || posicionainiciolista from ordenacao where codordenacao = %1"_s.arg(codigo)),
        u"Regime/true"_s);
    // The embedded columns list has gone with its window, and the shared accessor must not keep
    // pointing to it.
    EXPECT_EQ(ModuloCampos_Ordenacao::ListaCampos_Ordenacao(), nullptr);
    EXPECT_EQ(lista.dblOrdenacao()->count(), 2);
    Escolhe(*lista.dblOrdenacao(), u"Por taxa"_s);
    // Compared literally, so the spaces around the field names matter.
    EXPECT_EQ(m_modulo->QLista.IndexFieldNames(), u" nomeregime , aliquota DESC"_s);
    EXPECT_EQ(m_modulo->QLista.RecNo(), 1);
    EXPECT_EQ(lista.CodigoUltimaOrdenacao, codigo);
    // One message for the ordering and one for each of its two columns; moving a column shows
    // none.
    EXPECT_EQ(m_respondedor.Textos(), QStringList(3, u"Operação realizada com sucesso!"_s));
}

// An ordering that still has columns can't be deleted, while an empty one can, and its deletion is
// kept in the history.
TEST_F(ListaOrdenacaoTest, ExcluiSoSemColunasEOHistoricoMostraExcluido)
{
    Empresa().Executa(u"insert into ordenacao (modulo, nomeordenacao) values ('Regime', 'Vazia')"_s);
    const int vazia = Codigo(u"Vazia"_s);
    TDMOrdenacao &dm = ModuloOrdenacao::CriarDMOrdenacao();
    TFListaOrdenacao lo(dm);
    lo.Modulo = u"Ordenacao"_s;
    lo.ModuloOrigem = u"Regime"_s;
    lo.Parametros[1] = {u"modulo"_s, u"Regime"_s};
    ASSERT_TRUE(MostraAtiva(lo));
    DataSet &lista = dm.QListaOrdenacao;
    ASSERT_EQ(lista.RecordCount(), 2);

    ASSERT_TRUE(lista.Locate(u"codordenacao"_s, m_porNome));
    // Queues a yes to the confirmation, so the refusal that follows is due to the column row and
    // not to the answer.
    m_respondedor.Responde({true});
    QTest::keyClick(lo.DGLista(), Qt::Key_F3);
    EXPECT_EQ(m_respondedor.Textos().last(), u"Não Foi Possível Excluir o Registro Selecionado!"_s);
    EXPECT_EQ(Valor(u"select count(*) from historicoregistro"_s), u"0"_s);

    ASSERT_TRUE(lista.Locate(u"codordenacao"_s, vazia));
    m_respondedor.Responde({true});
    QTest::keyClick(lo.DGLista(), Qt::Key_F3);
    EXPECT_EQ(lista.RecordCount(), 1);
    EXPECT_EQ(Valor(u"select count(*) from ordenacao where codordenacao = %1"_s.arg(vazia)), u"0"_s);

    QStringList nomes;
    NaProximaJanela<TFHistoricoOrdenacao>([&](TFHistoricoOrdenacao &h) {
        EXPECT_EQ(h.modulo, u"Ordenacao"_s);
        // After the deletion the remaining ordering is the selected one, so the history opens on
        // its code.
        EXPECT_EQ(h.CodigoSelecionado, m_porNome);
        // Widening to all records is needed because the selected ordering has no history; the
        // single row belongs to the deleted one, whose name can no longer be looked up.
        h.rgFiltroRegistro()->SetItemIndex(1);
        h.rgFiltroRegistroClick();
        DataSet *ds = h.dsHistoricoRegistro()->GetDataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            nomes << ds->FieldByName(u"nomeordenacao"_s).AsString() + u'/'
                    + ds->FieldByName(u"tipoalteracao"_s).AsString();
        h.Fecha();
    });
    QTest::keyClick(lo.DGLista(), Qt::Key_F6);
    EXPECT_EQ(nomes, QStringList{u"Excluído/Exclusão"_s});
}

TEST_F(ListaOrdenacaoTest, GridPaginadoOrdenaNoServidorEVaiAPrimeiraOuUltimaPagina)
{
    Empresa().Executa(u"insert into regimetributario (nomeregime, aliquota) values ('Arbitrado', 7), ('Imune', 8)"_s);
    DataSet consulta(&Empresa().Conexao());
    consulta.SetSQL(u"select r.codregime, r.nomeregime as nome, r.aliquota from regimetributario r"_s);
    // The ordering names the alias "nome", but the server must sort by the real column, so the
    // field carries its qualified origin.
    consulta.FieldOptions(u"nome"_s).origin = u"r.nomeregime"_s;
    DataSource fonte;
    fonte.SetDataSet(&consulta);
    TPaginacao pager;
    pager.SetQuery(&consulta);
    pager.ItensPorPaginaDefault = 2;
    TDBGridC grid;
    grid.SetDataSource(&fonte);
    grid._Paginacao = &pager;
    pager.AbrirLista();
    // The two added regimes make five rows, and at two per page that is three pages.
    ASSERT_EQ(pager.PaginaTotal, 3);

    Empresa().Executa(
        u"update ordenacaocampo set campo = 'nome', decrescente = true where codordenacao = %1"_s.arg(m_porNome));
    TDBLookupComboBoxC combo;
    DataSet ordenacoes(&Empresa().Conexao());
    ordenacoes.SetSQL(u"select codordenacao, nomeordenacao from ordenacao"_s);
    ordenacoes.Open();
    DataSource fonteOrdenacoes;
    fonteOrdenacoes.SetDataSet(&ordenacoes);
    combo.SetListSource(&fonteOrdenacoes);
    combo.SetKeyField(u"codordenacao"_s);
    combo.SetListField(u"nomeordenacao"_s);
    combo.SetKeyValue(m_porNome);
    int codigo = 0;
    const auto nomes = [&] {
        QStringList n;
        for (consulta.First(); !consulta.Eof(); consulta.Next())
            n << consulta.FieldByName(u"nome"_s).AsString();
        return n;
    };

    // The first argument chooses the end to go to: true opens the first page, false the last. In
    // both calls the code of the ordering comes back in codigo.
    ModuloOrdenacao::AplicaOrdenacao(true, combo, grid, codigo, Empresa().DM().QCamposOrdenacao);
    EXPECT_EQ(codigo, m_porNome);
    EXPECT_EQ(pager.CampoOrdenacao, u"r.nomeregime DESC"_s);
    EXPECT_EQ(pager.PaginaAtual, 1);
    EXPECT_EQ(nomes(), (QStringList{u"Simples Nacional"_s, u"Lucro Real"_s}));
    // The dataset has no local sort, as that would only arrange the two rows of the current page.
    EXPECT_TRUE(consulta.IndexFieldNames().isEmpty());

    ModuloOrdenacao::AplicaOrdenacao(false, combo, grid, codigo, Empresa().DM().QCamposOrdenacao);
    EXPECT_EQ(pager.PaginaAtual, 3);
    // Names run in descending order, so the fifth row, alone on page 3, is the alphabetically
    // first.
    EXPECT_EQ(nomes(), QStringList{u"Arbitrado"_s});

    // The combo was declared before its list source and would outlive it on the way out, so the
    // links are undone by hand first.
    combo.SetListSource(nullptr);
    grid.SetDataSource(nullptr);
    fonte.SetDataSet(nullptr);
    fonteOrdenacoes.SetDataSet(nullptr);
}

} // namespace
