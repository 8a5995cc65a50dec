/*
 * Drives the history screen over audit rows placed at chosen times, employees, records and
 * modules. The fixture numbers the rows 1 to 7 inside their report text, so that each test can
 * state which ones are visible after a filter changes. The screen reads a dataset owned by the
 * fixture and takes today's date from a replaceable function. The tests then work the period, user
 * and record filters, the text search and the Esc key.
 */
#include "DBGridC.h"
#include "DBMemoC.h"
#include "FormularioTeste.h"
#include "PeloDisplay.h"
#include "ModulosTeste.h"
#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "uHistoricoPadrao.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Owns both the screen and the dataset it shows; the data source between them is connected in
// SetUp and must be released before either goes.
class HistoricoTest : public TesteComEmpresaLogada
{
protected:
    void SetUp() override
    {
        TesteComEmpresaLogada::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const int ana = Empresa().CodFuncionario;
        const int bruno = Empresa().CriaFuncionario(u"Bruno"_s, u"bruno"_s, u"b"_s, false);
        // Rows of regime 2 at the edges of March 2026 and beyond, of another employee, of a
        // deleted regime and of another module.
        const QList<std::tuple<QString, int, int, QString>> linhas{
            {u"2026-03-01 00:00:00"_s, ana, 2, u"Regime"_s},        {u"2026-03-31 23:59:59.5"_s, ana, 2, u"Regime"_s},
            {u"2026-02-28 23:59:59.999999"_s, ana, 2, u"Regime"_s}, {u"2026-04-01 00:00:00"_s, ana, 2, u"Regime"_s},
            {u"2026-03-10 12:00:00"_s, bruno, 2, u"Regime"_s},      {u"2026-03-11 12:00:00"_s, ana, 99, u"Regime"_s},
            {u"2026-03-12 12:00:00"_s, ana, 2, u"Cidade"_s},
        };
        // Numbers the rows in list order, giving "relatorio 1" for the first of March up to
        // "relatorio 7" for the row of the Cidade module.
        int n = 0;
        for (const auto &[quando, funcionario, registro, modulo] : linhas)
            Empresa().Executa(
                u"insert into historicoregistro (codfuncionario, datahora, modulo, tabelabanco, codregistro, "
                u"sequenciaregistro, informacoes, tipoalteracao) values (%1, '%2', '%3', 'regimetributario', "
                u"%4, 0, 'relatorio %5', 'Alteração')"_s.arg(funcionario)
                    .arg(quando, modulo)
                    .arg(registro)
                    .arg(++n));
        m_consulta = std::make_unique<DataSet>(&Empresa().Conexao());
        PreparaConsultaHistorico(*m_consulta, u"regimetributario"_s, u"codregime"_s, u"nomeregime"_s, u"Regime"_s);
        m_tela = std::make_unique<TFHistoricoPadrao>();
        m_tela->setWindowTitle(u"Histórico Regime"_s);
        m_tela->dsHistoricoRegistro()->SetDataSet(m_consulta.get());
        m_tela->modulo = u"Regime"_s;
        m_tela->CodigoSelecionado = 2;
        // Pinning the date makes the default period March 2026 whenever the test is run; it must
        // be set before the screen is shown.
        m_tela->Hoje = [] { return QDate(2026, 3, 15); };
    }
    void TearDown() override
    {
        // The screen is missing when SetUp stopped early. Otherwise it lets go of the dataset,
        // then screen, dataset and connection are destroyed in that order.
        if (m_tela)
            m_tela->dsHistoricoRegistro()->SetDataSet(nullptr);
        m_tela.reset();
        m_consulta.reset();
        TesteComEmpresaLogada::TearDown();
    }

    // The report numbers of the rows shown, in order.
    QStringList Linhas()
    {
        QStringList linhas;
        DataSet &q = *m_consulta;
        // Values are read by row index rather than with First and Next, so the tests can go on
        // using the current record afterwards.
        for (int i = 0; i < q.RecordCount(); ++i)
            linhas << q.ValorNaLinha(i, q.FieldByName(u"informacoes"_s).Index()).toString().remove(u"relatorio "_s);
        return linhas;
    }
    // QList::value gives a null pointer for an index out of range, so a missing button fails at
    // the caller's click.
    QRadioButton *Item(TRadioGroupC *grupo, int indice) { return grupo->findChildren<QRadioButton *>().value(indice); }

    RespondedorTeste m_respondedor;
    std::unique_ptr<DataSet> m_consulta;
    std::unique_ptr<TFHistoricoPadrao> m_tela;
};

TEST_F(HistoricoTest, MesAtualDoLogadoNoRegistroComDiasInteiros)
{
    ASSERT_TRUE(MostraAtiva(*m_tela));
    EXPECT_EQ(m_tela->dtInicial()->date(), QDate(2026, 3, 1));
    EXPECT_EQ(m_tela->dtFinal()->date(), QDate(2026, 3, 31));
    // Row 2, at 23:59:59.5 on the 31st, is included: the final date covers its whole day,
    // fractions of a second too. Rows 3 and 4 lie just outside the month.
    EXPECT_EQ(Linhas(), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(m_consulta->FieldByName(u"datahora"_s).AsString(), u"01/03/2026 00:00:00"_s);
    EXPECT_EQ(m_consulta->FieldByName(u"fhnome"_s).AsString(), u"Ana Souza"_s);
    EXPECT_EQ(m_consulta->FieldByName(u"nomeregime"_s).AsString(), u"Lucro Presumido"_s);
    EXPECT_FALSE(m_consulta->FieldByName(u"informacoes"_s).Visible());

    // One more day at each end brings the rows a microsecond outside.
    m_tela->dtInicial()->setDate(QDate(2026, 2, 28));
    m_tela->dtFinal()->setDate(QDate(2026, 4, 1));
    m_tela->findChild<QPushButton *>(u"btnFiltroData"_s)->click();
    // Row 3 is the oldest yet comes third, so the order follows the insertion and not the time.
    EXPECT_EQ(Linhas(), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
}

// Seeing other employees' rows needs an authorisation; without one the choice goes back to the
// logged-in user.
TEST_F(HistoricoTest, TodosOsUsuariosPedeAutorizacao)
{
    ASSERT_TRUE(MostraAtiva(*m_tela));
    Item(m_tela->rgUsuario(), 1)->click();
    // No answer was queued, so the request is recorded but not granted, and both the selection and
    // the rows stay as they were.
    ASSERT_EQ(m_respondedor.PedidosAutorizacao().size(), 1);
    EXPECT_EQ(m_respondedor.PedidosAutorizacao()[0].modo, 0);
    EXPECT_EQ(m_tela->rgUsuario()->ItemIndex(), 0);
    EXPECT_EQ(Linhas(), (QStringList{u"1"_s, u"2"_s}));

    m_respondedor.RespondeAutorizacao(TRespostaAutorizacao{false, QString(), Empresa().CodFuncionario, u"Segredo1"_s});
    Item(m_tela->rgUsuario(), 1)->click();
    EXPECT_EQ(m_tela->rgUsuario()->ItemIndex(), 1);
    // Bruno's row 5 joins in; record 99 and module Cidade are still held back by the other
    // filters.
    EXPECT_EQ(Linhas(), (QStringList{u"1"_s, u"2"_s, u"5"_s}));
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());
}

TEST_F(HistoricoTest, TodosOsRegistrosMostraExcluidos)
{
    ASSERT_TRUE(MostraAtiva(*m_tela));
    Item(m_tela->rgFiltroRegistro(), 1)->click();
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Será Exibido o Histórico de todos os Itens deste Módulo!"_s});
    // Row 6 belongs to regime 99, which has no record to take a name from, and so it is shown as
    // "Excluído".
    EXPECT_EQ(Linhas(), (QStringList{u"1"_s, u"2"_s, u"6"_s}));
    m_consulta->Last();
    EXPECT_EQ(m_consulta->FieldByName(u"nomeregime"_s).AsString(), u"Excluído"_s);

    // The search filters in memory; the period button reloads and clears it.
    QTest::keyClicks(m_tela->edtFiltro(), u"exclu"_s);
    EXPECT_EQ(Linhas(), QStringList{u"6"_s});
    m_tela->findChild<QPushButton *>(u"btnFiltroData"_s)->click();
    EXPECT_TRUE(m_tela->edtFiltro()->text().isEmpty());
    EXPECT_EQ(Linhas().size(), 3);
}

// Runs the Esc test once for each way of delivering the key listed below.
class EscHistoricoTest : public HistoricoTest, public ::testing::WithParamInterface<EntregaTecla>
{ };

// "Pressione ESC para Sair": Esc closes the viewer, then the history screen.
TEST_P(EscHistoricoTest, VisualizaERelatorioEEscFecha)
{
    ASSERT_TRUE(MostraAtiva(*m_tela));
    m_consulta->Last();
    QString visto;
    // Queued beforehand because VisualizaHistorico does not return until the viewer closes; the
    // timer fires inside the viewer's own event loop.
    QTimer::singleShot(0, m_tela.get(), [&] {
        auto *v = m_tela->findChild<TFVisualizaHistoricoRegistro *>();
        if (!v)
            return;
        visto = v->dbmHistorico()->toPlainText();
        Tecla(GetParam(), *v->dbmHistorico(), Qt::Key_Escape);
    });
    m_tela->VisualizaHistorico();
    EXPECT_EQ(visto, u"relatorio 2"_s);
    // The first Esc must close the viewer only, without reaching the screen behind it.
    EXPECT_TRUE(m_tela->isVisible());
    Tecla(GetParam(), *m_tela->edtFiltro(), Qt::Key_Escape);
    EXPECT_FALSE(m_tela->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Entregas, EscHistoricoTest, ::testing::Values(EntregaTecla::Controle, EntregaTecla::Janela),
                         [](const auto &info) { return std::string(NomeEntrega(info.param)); });
} // namespace
