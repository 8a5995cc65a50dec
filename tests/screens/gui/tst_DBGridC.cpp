/*
 * Exercises the data-bound grid against a PostgreSQL table of three rows, and then the dialog that
 * edits a column. The fixture creates the table, opens a dataset on it and attaches the grid; the
 * tests drive the grid through its model, its header and simulated mouse clicks, and check both
 * the cells and the dataset behind them. The marker tests extend the same fixture with a boolean
 * column that clicks toggle. Tests that click show the grid first, because click positions come
 * from its laid out sections and cells.
 */
#include "DBGridC.h"
#include "FormularioTeste.h"
#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "uEditarLista.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class DBGridCTest : public TesteComPostgres
{
protected:
    void SetUp() override
    {
        TesteComPostgres::SetUp();
        // A skip or fatal failure in the base SetUp only ends that function, so it is checked here
        // before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        Banco().Executa(u"DROP TABLE IF EXISTS item"_s);
        Banco().Executa(u"CREATE TABLE item (coditem SERIAL PRIMARY KEY, nome VARCHAR(40), preco INTEGER, marcado BOOLEAN)"_s);
        // Names and prices are out of order so that sorting has a visible effect, and marcado
        // covers null, true and false. SERIAL numbers the rows 1 to 3 in this order.
        Banco().Executa(u"INSERT INTO item (nome, preco, marcado) VALUES ('b', 30, NULL), ('a', 20, true), ('c', 10, false)"_s);
        m_dados = std::make_unique<DadosTeste>(Banco(), u"SELECT * FROM item ORDER BY coditem"_s);
        // The options are set while the dataset is still closed, so the grid finds them when it
        // builds its columns.
        m_dados->ds->FieldOptions(u"coditem"_s).visible = false;
        m_dados->ds->FieldOptions(u"nome"_s).displayLabel = u"Nome"_s;
        m_dados->ds->FieldOptions(u"preco"_s).displayLabel = u"Preço"_s;
        m_dados->Abre();
        m_grid = std::make_unique<TDBGridC>();
        m_grid->SetDataSource(&m_dados->fonte);
        m_grid->resize(400, 200);
    }

    void TearDown() override
    {
        // The grid goes first because it points at the data source inside m_dados, and the dataset
        // goes before the base class takes down the connection it was built on.
        m_grid.reset();
        m_dados.reset();
        TesteComPostgres::TearDown();
    }

    DataSet &Ds() { return *m_dados->ds; }
    // Column numbers here are those of the model, which leaves out hidden columns: 0 is nome, 1 is
    // preco and 2 is marcado.
    QString Titulo(int coluna) const { return m_grid->model()->headerData(coluna, Qt::Horizontal).toString(); }
    bool TituloNegrito(int coluna) const
    {
        return m_grid->model()->headerData(coluna, Qt::Horizontal, Qt::FontRole).value<QFont>().bold();
    }
    void ClicaTitulo(int coluna)
    {
        QHeaderView *titulos = m_grid->horizontalHeader();
        // The header receives its mouse events on the viewport. The point lies 5 pixels inside the
        // section's left edge and halfway down.
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
                          QPoint(titulos->sectionViewportPosition(coluna) + 5, titulos->height() / 2));
    }
    QPoint Celula(int linha, int coluna) const
    {
        // visualRect answers in viewport coordinates, so clicks at this point must be sent to the
        // grid's viewport.
        return m_grid->visualRect(m_grid->model()->index(linha, coluna)).center();
    }

    std::unique_ptr<DadosTeste> m_dados;
    std::unique_ptr<TDBGridC> m_grid;
};

TEST_F(DBGridCTest, ColunasPadraoSeguemOsCampos)
{
    ASSERT_EQ(m_grid->model()->columnCount(), 3) << "the hidden key has a hidden column";
    // Columns() also counts the hidden coditem, so its indexes run one ahead of the model's: nome
    // is 1 here and 0 in the model.
    ASSERT_EQ(m_grid->Columns().size(), 4u);
    EXPECT_FALSE(m_grid->Columns()[0].Visible);
    EXPECT_EQ(Titulo(0), u"Nome"_s);
    EXPECT_EQ(m_grid->model()->data(m_grid->model()->index(1, 1)).toString(), u"20"_s);
}

TEST_F(DBGridCTest, CampoDeDinheiroMostraAMoeda)
{
    Banco().Executa(u"INSERT INTO item (nome, preco) VALUES ('d', NULL)"_s);
    // Currency is changed while the dataset is closed; reopening applies it and also fetches the
    // row just inserted, which becomes row 3.
    Ds().Close();
    Ds().FieldOptions(u"preco"_s).currency = true;
    Ds().Open();
    const auto texto = [&](int linha) { return m_grid->model()->data(m_grid->model()->index(linha, 1)).toString(); };
    EXPECT_EQ(texto(0), u"R$ 30,00"_s);
    EXPECT_EQ(texto(3), QString()) << "no value shows nothing";
    // Only the displayed text is formatted; the edit role still gives the plain number.
    EXPECT_EQ(m_grid->model()->data(m_grid->model()->index(0, 1), Qt::EditRole).toInt(), 30);
}

TEST_F(DBGridCTest, ListrasPeloNumeroDoRegistro)
{
    // The stripe follows the record number, which is the row plus one: rows 0 and 2 are records 1
    // and 3 and get the grey.
    const auto fundo = [&](int linha) {
        return m_grid->model()->data(m_grid->model()->index(linha, 0), Qt::BackgroundRole).value<QBrush>().color();
    };
    EXPECT_EQ(fundo(0), QColor(0xE9, 0xE9, 0xE9)) << "record 1 is odd";
    EXPECT_EQ(fundo(1), QColor(Qt::white));
    EXPECT_EQ(fundo(2), QColor(0xE9, 0xE9, 0xE9));
    EXPECT_EQ(m_grid->model()->data(m_grid->model()->index(1, 0), Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::black));
}

TEST_F(DBGridCTest, OrdenaPorTituloAscendenteDescendenteENovaColunaRecomeca)
{
    m_grid->_01OrdenaPorTitulo = true;
    QStringList eventos;
    // The first event logs FieldName and the second Caption, so the log also shows that the arrow
    // is already in the caption when the second one runs.
    m_grid->_03AntesdeOrdenarLista = [&](const TColumn &c) { eventos << u"antes "_s + c.FieldName; };
    m_grid->_04DepoisdeOrdenarLista = [&](const TColumn &c) { eventos << u"depois "_s + c.Caption; };
    ASSERT_TRUE(MostraAtiva(*m_grid));

    ClicaTitulo(0);   // A
    EXPECT_EQ(Ds().IndexFieldNames(), u"nome ASC"_s);
    EXPECT_EQ(Titulo(0), u"Nome \u2193"_s);
    EXPECT_TRUE(TituloNegrito(0));
    // After sorting, row 0 shows "a" while the dataset still stands on "b": the sort reorders the
    // rows without moving to another record.
    EXPECT_EQ(Ds().FieldByName(u"nome"_s).AsString(), u"b"_s) << "the current record stays";
    EXPECT_EQ(m_grid->model()->data(m_grid->model()->index(0, 0)).toString(), u"a"_s);

    ClicaTitulo(0);   // A again
    EXPECT_EQ(Ds().IndexFieldNames(), u"nome DESC"_s);
    EXPECT_EQ(Titulo(0), u"Nome \u2191"_s);

    ClicaTitulo(1);   // B
    EXPECT_EQ(Ds().IndexFieldNames(), u"preco ASC"_s);
    EXPECT_EQ(Titulo(0), u"Nome"_s);
    EXPECT_FALSE(TituloNegrito(0));
    EXPECT_EQ(Titulo(1), u"Preço \u2193"_s);

    ClicaTitulo(0);   // A starts ascending again
    EXPECT_EQ(Ds().IndexFieldNames(), u"nome ASC"_s);
    EXPECT_EQ(Titulo(0), u"Nome \u2193"_s);
    EXPECT_EQ(Titulo(1), u"Preço"_s);
    EXPECT_EQ(eventos.first(), u"antes nome"_s);
    EXPECT_EQ(eventos.at(1), u"depois Nome \u2193"_s);
    // Four title clicks, each with one event before and one after.
    EXPECT_EQ(eventos.size(), 8);

    m_grid->LimparTitulos();
    EXPECT_EQ(Titulo(0), u"Nome"_s);
    EXPECT_FALSE(TituloNegrito(0));
}

TEST_F(DBGridCTest, TituloNaoOrdenaSemAPropriedadeEOrdenarAchaOCampoSemCaixa)
{
    bool chamou = false;
    m_grid->_03AntesdeOrdenarLista = [&](const TColumn &) { chamou = true; };
    ASSERT_TRUE(MostraAtiva(*m_grid));
    ClicaTitulo(0);
    EXPECT_FALSE(chamou);
    EXPECT_EQ(Ds().IndexFieldNames(), QString());
    EXPECT_EQ(Titulo(0), u"Nome"_s);

    // The property only governs title clicks. A direct call sorts anyway, fires the event and
    // stores the field's own spelling, "preco" for "PRECO"; an unknown name leaves the order as it
    // was.
    m_grid->Ordenar(u"PRECO"_s);
    EXPECT_EQ(Ds().IndexFieldNames(), u"preco ASC"_s);
    EXPECT_TRUE(chamou);
    m_grid->Ordenar(u"naoexiste"_s);
    EXPECT_EQ(Ds().IndexFieldNames(), u"preco ASC"_s);
}

// Adds a marker column on marcado and logs both grid events into m_log, so that tests can check
// their order as well as their number.
class MarcadorTest : public DBGridCTest
{
protected:
    void SetUp() override
    {
        DBGridCTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QPixmap verdadeiro(8, 8), falso(8, 8);
        verdadeiro.fill(Qt::green);
        falso.fill(Qt::red);
        m_grid->_10UsaCampoMarcador = true;
        m_grid->_11CampoMarcador = u"marcado"_s;
        m_grid->_12ImgTrue = verdadeiro;
        m_grid->_13ImgFalse = falso;
        m_grid->_OnDepoisExecutarMarcador = [this] { m_log << u"depois"_s; };
        m_grid->_OnMouseUP = [this](QObject *, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
            m_log << (b == Qt::LeftButton ? u"up esquerdo"_s : u"up direito"_s);
        };
        ASSERT_TRUE(MostraAtiva(*m_grid));
    }

    QVariant Marcado() { return Ds().FieldByName(u"marcado"_s).Value(); }

    QStringList m_log;
};

TEST_F(MarcadorTest, CliqueEsquerdoAlternaENuloViraVerdadeiro)
{
    ASSERT_TRUE(m_grid->ColunaMarcador(2));
    EXPECT_FALSE(m_grid->ColunaMarcador(0));
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, Celula(0, 2));
    // The toggle leaves the record in edit and does not post it, so the second click works on the
    // same pending edit: null becomes true, then false.
    EXPECT_EQ(Ds().State(), TDataSetState::Edit);
    EXPECT_EQ(Marcado(), QVariant(true));
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, Celula(0, 2));
    EXPECT_EQ(Marcado(), QVariant(false));
    EXPECT_EQ(m_log, (QStringList{u"depois"_s, u"up esquerdo"_s, u"depois"_s, u"up esquerdo"_s}));

    // Another row: the grid moves the dataset first (posting the edit), then toggles that row.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, Celula(1, 2));
    // Record 2 starts as true, so one toggle gives false.
    EXPECT_EQ(Ds().RecNo(), 2);
    EXPECT_EQ(Marcado(), QVariant(false));
    EXPECT_EQ(m_grid->currentIndex(), m_grid->model()->index(1, 2));
}

TEST_F(MarcadorTest, CliqueDireitoNuncaAlterna)
{
    QTest::mouseClick(m_grid->viewport(), Qt::RightButton, {}, Celula(1, 2));
    EXPECT_EQ(Ds().State(), TDataSetState::Browse);
    // True is the value of record 2, while record 1 holds null: the right click still moves to the
    // clicked row but does not toggle it.
    EXPECT_EQ(Marcado(), QVariant(true));
    EXPECT_EQ(m_log, QStringList{u"up direito"_s});
}

TEST_F(MarcadorTest, ColunaNaoListadaNaoMudaMasChamaOsEventos)
{
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, Celula(0, 0));
    EXPECT_EQ(Ds().State(), TDataSetState::Browse);
    EXPECT_TRUE(Marcado().isNull());
    EXPECT_EQ(m_log, (QStringList{u"depois"_s, u"up esquerdo"_s}));
}

TEST_F(MarcadorTest, AplicaAposMarcadorGravaNoBanco)
{
    m_grid->_11ApplyAposMarcador = true;
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, Celula(2, 2));
    EXPECT_FALSE(Ds().UpdatesPending());
    // A second dataset reads the row again, so the true must come from the table and not from the
    // grid's own dataset. Row c starts as false.
    DadosTeste releitura(Banco(), u"SELECT marcado FROM item WHERE nome = 'c'"_s);
    releitura.Abre();
    EXPECT_TRUE(releitura.ds->FieldByName(u"marcado"_s).AsBoolean());
}

TEST_F(DBGridCTest, LayoutDasColunasEmBytesVoltaIgual)
{
    std::vector<TColumn> colunas = m_grid->Columns();
    // The order becomes coditem, marcado, preco, nome. With preco hidden as well, the model shows
    // marcado as 0 and nome as 1.
    std::swap(colunas[1], colunas[3]);
    colunas[2].Visible = false;
    colunas[1].Width = 77;
    colunas[3].Caption = u"Nome do item"_s;
    m_grid->SetColumns(colunas);
    EXPECT_EQ(Titulo(0), u"marcado"_s);
    EXPECT_EQ(m_grid->model()->columnCount(), 2);
    const QByteArray bytes = m_grid->SalvaColunas();

    TDBGridC outra;
    outra.SetDataSource(&m_dados->fonte);
    outra.CarregaColunas(bytes);
    EXPECT_EQ(outra.Columns(), colunas);
    EXPECT_EQ(outra.horizontalHeader()->sectionSize(0), 77);
    EXPECT_EQ(outra.model()->headerData(1, Qt::Horizontal).toString(), u"Nome do item"_s);

    EXPECT_FALSE(mensagemDe([&] { outra.CarregaColunas("{nada"); }).isEmpty());
    EXPECT_EQ(outra.Columns(), colunas) << "unreadable bytes leave the columns";

    // A column of a field the dataset no longer has is kept but not shown.
    colunas.push_back({u"sumiu"_s, u"Sumiu"_s, {}, 0, true});
    outra.SetColumns(colunas);
    EXPECT_EQ(outra.model()->columnCount(), 2);

    // Rebuilding drops the custom layout, including the column without a field, and returns to the
    // four columns of the dataset.
    outra.RebuildColumns();
    EXPECT_EQ(outra.Columns().size(), 4u);
    EXPECT_EQ(outra.model()->headerData(0, Qt::Horizontal).toString(), u"Nome"_s);
}

TEST(EditarListaTest, RestaurarPadraoMarcaEFecha)
{
    TFEditarLista dialogo;
    EXPECT_EQ(dialogo.windowTitle(), u"Alterar Coluna"_s);
    // exec() blocks until the dialog closes, so the click is queued beforehand and runs inside the
    // dialog's own event loop.
    QTimer::singleShot(0, &dialogo, [&] {
        EXPECT_EQ(dialogo.focusWidget(), dialogo.ListaColunas());
        dialogo.findChild<QPushButton *>(u"btnLimparXXX"_s)->click();
    });
    dialogo.exec();
    EXPECT_TRUE(dialogo.Restaurar);
}

TEST(EditarListaTest, EnterNoTamanhoFechaSemRestaurar)
{
    TFEditarLista dialogo;
    dialogo.Restaurar = false;
    QTimer::singleShot(0, &dialogo, [&] {
        dialogo.EdtFonte()->setFocus();
        // The letter is refused while typing, which leaves "12".
        QTest::keyClicks(dialogo.EdtFonte(), u"1a2"_s);
        QTest::keyClick(dialogo.EdtFonte(), Qt::Key_Return);
    });
    dialogo.exec();
    EXPECT_FALSE(dialogo.isVisible());
    EXPECT_FALSE(dialogo.Restaurar);
    EXPECT_EQ(dialogo.EdtFonte()->text(), u"12"_s);
}

} // namespace
