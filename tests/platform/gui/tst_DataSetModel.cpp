/*
 * Checks, against a real PostgreSQL table, that a Qt item model over a dataset shows its fields
 * and that a table view and the dataset follow each other. The fixture fills five vehicles, opens
 * the dataset and hangs it on a data source; each test builds its own model on that source. Cursor
 * moves, filters, edits and sorts go in through the dataset and are read back from the model or
 * the grid, while keys and clicks go the other way. Record numbers count from 1 and model rows
 * from 0, so record 3 is row 2.
 */
#include "ConexaoTeste.h"
#include "TestSupport.h"

#include "db/DataSet.h"
#include "db/DataSetModel.h"
#include "db/DataSource.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class DataSetModelTest : public TesteComPostgres
{
protected:
    void SetUp() override
    {
        TesteComPostgres::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so without
        // this check the lines below would run with no database.
        if (IsSkipped() || HasFatalFailure())
            return;
        Banco().Executa(u"DROP TABLE IF EXISTS veiculo"_s);
        Banco().Executa(u"CREATE TABLE veiculo (codveiculo SERIAL PRIMARY KEY, placa VARCHAR(8) NOT NULL,"
                        " tara INTEGER, ativo BOOLEAN, obs TEXT)"_s);
        // The serial key gives 1 to 5 in this order, so codveiculo equals the record number until
        // a row is deleted or the order changes. DDD4D44 has a NULL ativo, and obs is NULL in
        // every row.
        Banco().Executa(u"INSERT INTO veiculo (placa, tara, ativo) VALUES ('AAA1A11', 1000, true),"
                        " ('BBB2B22', 2000, false), ('CCC3C33', 3000, true), ('DDD4D44', 4000, NULL),"
                        " ('EEE5E55', 5000, true)"_s);
        m_conexao = ConexaoDeTeste(Banco());
        m_ds = std::make_unique<DataSet>(m_conexao.get());
        m_ds->SetSQL(u"SELECT * FROM veiculo ORDER BY codveiculo"_s);
        m_ds->FieldOptions(u"placa"_s).displayLabel = u"Placa"_s;
        m_ds->FieldOptions(u"ativo"_s).displayValues = u"Sim;Não"_s;
        m_ds->FieldOptions(u"obs"_s).visible = false;
        m_ds->Open();
        m_fonte.SetDataSet(m_ds.get());
    }

    void TearDown() override
    {
        // The source lets go of the dataset before it is destroyed, and the dataset goes before
        // the connection whose raw pointer it was given.
        m_fonte.SetDataSet(nullptr);
        m_ds.reset();
        TesteComPostgres::TearDown();
    }

    // The grid over the dataset, shown and bound to its selection as a list binds it.
    static void MostraGrade(QTableView &grade, DataSetModel &modelo)
    {
        grade.setSelectionBehavior(QAbstractItemView::SelectRows);
        grade.setModel(&modelo);
        // setModel gives the view a new selection model, so the binding has to come after it.
        modelo.LigaSelecao(grade.selectionModel());
        grade.resize(500, 300);
        grade.show();
        // A fatal assertion returns from this helper alone, hence the ASSERT_NO_FATAL_FAILURE
        // around its calls.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grade));
    }

    std::unique_ptr<Connection> m_conexao;
    std::unique_ptr<DataSet> m_ds;
    DataSource m_fonte;
};

TEST_F(DataSetModelTest, MostraOsCamposVisiveisComRotulos)
{
    DataSetModel modelo(&m_fonte);
    QAbstractItemModelTester testador(&modelo, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(modelo.rowCount(), 5);
    ASSERT_EQ(modelo.columnCount(), 4) << "obs is hidden";
    EXPECT_EQ(modelo.headerData(1, Qt::Horizontal).toString(), u"Placa"_s);
    EXPECT_EQ(modelo.headerData(2, Qt::Horizontal).toString(), u"tara"_s);
    // Row 1 is BBB2B22, whose false picks the second half of "Sim;Não".
    EXPECT_EQ(modelo.data(modelo.index(1, 3)).toString(), u"Não"_s);
    EXPECT_EQ(modelo.data(modelo.index(3, 3)).toString(), QString()) << "NULL shows as nothing";
    EXPECT_EQ(modelo.data(modelo.index(2, 2), Qt::EditRole), QVariant(3000));
    EXPECT_EQ(modelo.ColunaDoCampo(u"TARA"_s), 2);
    EXPECT_EQ(modelo.ColunaDoCampo(u"obs"_s), -1);

    m_ds->SetFilter(u"tara >= 3000"_s);
    m_ds->SetFiltered(true);
    EXPECT_EQ(modelo.rowCount(), 3);
    EXPECT_EQ(modelo.data(modelo.index(0, 1)).toString(), u"CCC3C33"_s);

    // An edit shows in the current row at once.
    QSignalSpy mudou(&modelo, &QAbstractItemModel::dataChanged);
    m_ds->Edit();
    m_ds->FieldByName(u"placa"_s).SetAsString(u"XYZ9Z99"_s);
    ASSERT_FALSE(mudou.isEmpty());
    EXPECT_EQ(mudou.last().at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(modelo.data(modelo.index(0, 1)).toString(), u"XYZ9Z99"_s);
    m_ds->Cancel();
    EXPECT_EQ(modelo.data(modelo.index(0, 1)).toString(), u"CCC3C33"_s);
    m_ds->Close();
    EXPECT_EQ(modelo.rowCount(), 0);
}

TEST_F(DataSetModelTest, GradeEDataSetAndamJuntos)
{
    DataSetModel modelo(&m_fonte);
    QTableView grade;
    ASSERT_NO_FATAL_FAILURE(MostraGrade(grade, modelo));
    EXPECT_EQ(grade.currentIndex().row(), 0);

    // Dataset to grid.
    m_ds->SetRecNo(3);
    EXPECT_EQ(grade.currentIndex().row(), 2);
    m_ds->Last();
    EXPECT_EQ(grade.currentIndex().row(), 4);
    EXPECT_TRUE(grade.selectionModel()->isRowSelected(4, {}));

    // Grid to dataset, by the keyboard and by a click.
    QTest::keyClick(grade.viewport(), Qt::Key_Up);
    EXPECT_EQ(m_ds->RecNo(), 4);
    const QRect celula = grade.visualRect(modelo.index(1, 1));
    QTest::mouseClick(grade.viewport(), Qt::LeftButton, {}, celula.center());
    EXPECT_EQ(m_ds->RecNo(), 2);
    EXPECT_EQ(m_ds->FieldByName(u"placa"_s).AsString(), u"BBB2B22"_s);

    // Sorting the dataset keeps the grid on the same record.
    m_ds->SetIndexFieldNames(u"tara DESC"_s);
    // Descending by tara gives 5000, 4000, 3000, 2000, 1000, so BBB2B22 with 2000 moves from
    // record 2 to record 4.
    EXPECT_EQ(m_ds->RecNo(), 4);
    EXPECT_EQ(grade.currentIndex().row(), 3);
}

// The chosen record deleted by another session, or given up (Desescolhe): the grid shows no row as
// current or selected, not the neighbour left under the cursor; picking that row chooses it.
TEST_F(DataSetModelTest, SemEscolhaAGradeNaoMostraOVizinho)
{
    DataSetModel modelo(&m_fonte);
    QTableView grade;
    ASSERT_NO_FATAL_FAILURE(MostraGrade(grade, modelo));
    const auto semLinha = [&] {
        EXPECT_FALSE(grade.currentIndex().isValid()) << grade.currentIndex().row();
        EXPECT_TRUE(grade.selectionModel()->selectedRows().isEmpty());
    };
    // Both passes share one table: the first deletes CCC3C33, so in the second record 3 is
    // DDD4D44, among four rows.
    for (const bool outraSessao : {true, false}) {
        SCOPED_TRACE(outraSessao ? "excluído por outra sessão" : "Desescolhe");
        m_ds->SetRecNo(3);
        ASSERT_EQ(grade.currentIndex().row(), 2);
        if (outraSessao) {
            // The delete goes through Banco(), not the dataset, which learns of it at the Refresh
            // below.
            Banco().Executa(u"DELETE FROM veiculo WHERE codveiculo = %1"_s.arg(
                m_ds->FieldByName(u"codveiculo"_s).AsInteger()));
            m_ds->Refresh();
        } else {
            m_ds->Desescolhe();
        }
        ASSERT_TRUE(m_ds->SemEscolha());
        semLinha();
        // A refresh keeps none chosen.
        m_ds->Refresh();
        semLinha();

        // The clerk picks the row under the cursor: it is chosen and shown.
        const QRect celula = grade.visualRect(modelo.index(m_ds->RecNo() - 1, 1));
        // With none chosen RecNo still gives the cursor's position, and that is the row clicked.
        QTest::mouseClick(grade.viewport(), Qt::LeftButton, {}, celula.center());
        EXPECT_FALSE(m_ds->SemEscolha());
        EXPECT_EQ(grade.currentIndex().row(), m_ds->RecNo() - 1);
        EXPECT_TRUE(grade.selectionModel()->isRowSelected(m_ds->RecNo() - 1, {}));
    }
}

TEST_F(DataSetModelTest, EdicaoQueNaoGravaSeguraAGrade)
{
    DataSetModel modelo(&m_fonte);
    QTableView grade;
    grade.setModel(&modelo);
    modelo.LigaSelecao(grade.selectionModel());
    QSignalSpy falhas(&modelo, &DataSetModel::FalhaAoMover);
    m_ds->FieldByName(u"placa"_s).SetRequired(true);
    m_ds->Edit();
    m_ds->FieldByName(u"placa"_s).Clear();
    // Leaving the row makes the dataset post its edit first. The required field is empty, so the
    // post fails, FalhaAoMover carries the message, and the grid goes back to row 0 with the edit
    // still open.
    grade.setCurrentIndex(modelo.index(3, 0));
    ASSERT_EQ(falhas.count(), 1);
    EXPECT_EQ(falhas.first().first().toString(), u"O campo \"Placa\" deve ser informado."_s);
    EXPECT_EQ(m_ds->RecNo(), 1);
    EXPECT_EQ(m_ds->State(), TDataSetState::Edit);
    EXPECT_EQ(grade.currentIndex().row(), 0);
}

} // namespace
