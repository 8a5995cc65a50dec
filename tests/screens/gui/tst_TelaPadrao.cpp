/*
 * Checks the behaviour shared by the standard screens: key preview, ways of closing, focus after a
 * message, and the helpers that search, detect duplicates and edit grid columns. The first tests
 * use small screens that record or count what reaches them, and the key tests run twice, with the
 * key sent to the control and through the window. The later ones need a logged company and bind
 * screens to a module's datasets. Modal dialogs are answered by a timer queued before the call
 * that opens them, because that call blocks until the dialog closes.
 */
#include "DBGridC.h"
#include "DBLookupComboBoxC.h"
#include "FormularioTeste.h"
#include "ModulosTeste.h"
#include "RespondedorTeste.h"
#include "PeloDisplay.h"
#include "TestSupport.h"
#include "UFuncoesFormulariosPadrao.h"
#include "uEditarLista.h"
#include "uRespondedorQt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// A screen that writes down the keys it previews and takes some of them.
class TelaTeclas : public TTelaPadrao
{
public:
    // Both screens of a test write to the same registro, which shows the order between them; it
    // must outlive them. A toma of 0 takes no key.
    TelaTeclas(const QString &nome, QStringList &registro, int toma, QWidget *parent = nullptr)
        : TTelaPadrao(parent), m_registro(registro), m_toma(toma)
    {
        setObjectName(nome);
        edit = new QLineEdit(this);
        edit->setObjectName(nome + u"Edit"_s);
        (new QVBoxLayout(this))->addWidget(edit);
    }
    void FormKeyDown(int &Key, Qt::KeyboardModifiers) override
    {
        m_registro << objectName() + u':' + QKeySequence(Key).toString();
        // Key is a reference, so zeroing it tells the caller the key is taken: it goes neither to
        // an outer screen nor to the control.
        if (Key == m_toma)
            Key = 0;
    }
    QLineEdit *edit;

private:
    QStringList &m_registro;
    int m_toma;
};

class PreviaTest : public ::testing::TestWithParam<EntregaTecla>
{ };

// Each press is previewed once, innermost screen first, whether it reaches the control straight
// or through the window as a display delivers it (the window's event is the control's).
TEST_P(PreviaTest, UmaVezPorTeclaDaTelaEmbutidaPrimeiro)
{
    QStringList registro;
    TelaTeclas externa(u"Externa"_s, registro, Qt::Key_A);
    auto *interna = new TelaTeclas(u"Interna"_s, registro, Qt::Key_F6, &externa);
    // Plain widget flags make the inner screen part of the outer window instead of a window of its
    // own.
    interna->setWindowFlags(Qt::Widget);
    externa.layout()->addWidget(interna);
    ASSERT_TRUE(MostraAtiva(externa));

    // F5 and B pass through both screens. F6 stops at the inner one, so it has no "Externa" entry.
    // A is seen by both and taken by the outer one, which leaves only "b" in the edit.
    for (Qt::Key tecla : {Qt::Key_F5, Qt::Key_F6, Qt::Key_A, Qt::Key_B})
        Tecla(GetParam(), *interna->edit, tecla);
    EXPECT_EQ(registro,
              (QStringList{u"Interna:F5"_s, u"Externa:F5"_s, u"Interna:F6"_s, u"Interna:A"_s, u"Externa:A"_s,
                           u"Interna:B"_s, u"Externa:B"_s}));
    // A taken key never reaches the control.
    EXPECT_EQ(interna->edit->text(), u"b"_s);

    // With the focus on the screen itself, as after TiraFoco: the next keys still count, once each.
    registro.clear();
    externa.TiraFoco();
    ASSERT_EQ(QApplication::focusWidget(), &externa);
    // The same key twice: a second press must not be mistaken for the first one arriving again.
    // The focus is now outside the inner screen, so only the outer one sees them.
    for (Qt::Key tecla : {Qt::Key_F5, Qt::Key_F5}) {
        if (GetParam() == EntregaTecla::Janela)
            QTest::keyClick(externa.windowHandle(), tecla);
        else
            QTest::keyClick(&externa, tecla);
    }
    EXPECT_EQ(registro, (QStringList{u"Externa:F5"_s, u"Externa:F5"_s}));

    // The embedded screen is a component; its own controls are not.
    const QList<QObject *> componentes = externa.Componentes();
    EXPECT_TRUE(componentes.contains(externa.edit));
    EXPECT_TRUE(componentes.contains(interna));
    EXPECT_FALSE(componentes.contains(interna->edit));
    // The outer edit was created before the inner screen was attached, and the list keeps that
    // order.
    EXPECT_EQ(componentes.indexOf(externa.edit) < componentes.indexOf(interna), true);
}

INSTANTIATE_TEST_SUITE_P(Entregas, PreviaTest, ::testing::Values(EntregaTecla::Controle, EntregaTecla::Janela),
                         [](const auto &info) { return std::string(NomeEntrega(info.param)); });

TEST(TelaPadrao, SoOsBotoesFecham)
{
    QStringList registro;
    TelaTeclas tela(u"Tela"_s, registro, 0);
    // In this mode Esc, close, reject and even accept leave the screen open; Fecha is the call
    // that closes it and sets the result.
    tela.SetFechaSoPorBotoes(true);
    ASSERT_TRUE(MostraAtiva(tela));
    QTest::keyClick(tela.edit, Qt::Key_Escape);
    tela.close();
    tela.reject();
    tela.accept();
    EXPECT_TRUE(tela.isVisible());
    tela.Fecha(QDialog::Accepted);
    EXPECT_FALSE(tela.isVisible());
    EXPECT_EQ(tela.result(), QDialog::Accepted);

    // The same screen is shown again with the mode off, and Esc closes it as usual.
    tela.SetFechaSoPorBotoes(false);
    ASSERT_TRUE(MostraAtiva(tela));
    QTest::keyClick(tela.edit, Qt::Key_Escape);
    EXPECT_FALSE(tela.isVisible());
}

// Counts the calls and does not run the base handlers, so the test sees only which handler a key
// reaches.
class TFBasicoTeste : public TFCadastroBasicoPadrao
{
public:
    void BtnConfirmarClick() override { ++confirmar; }
    void BtnCancelarClick() override { ++cancelar; }
    int confirmar = 0, cancelar = 0;
};

class TeclasCadastroBasicoTest : public ::testing::TestWithParam<EntregaTecla>
{ };

TEST_P(TeclasCadastroBasicoTest, ChamamOsHandlersSemFechar)
{
    int suporte = 0;
    // The routine stays registered beyond this call and captures a local by reference, so
    // LimpaRotinas has to run before the test ends.
    RegistraRotina(TRotinaModulo::SuporteRemoto, [&] { ++suporte; });
    RespondedorTeste respondedor;
    TFBasicoTeste tela;
    auto *edit = new QLineEdit(tela.PainelSuperior());
    ASSERT_TRUE(MostraAtiva(tela));
    EXPECT_EQ(tela.focusWidget(), edit);
    // Disabling the button does not block its key: confirmar still reaches 1.
    tela.BtnConfirmar()->setEnabled(false);
    Tecla(GetParam(), *edit, Qt::Key_F9);
    Tecla(GetParam(), *edit, Qt::Key_F10);
    Tecla(GetParam(), *edit, Qt::Key_F7);
    // Alt+F4, Esc and close() neither close this screen nor add to the counts, which stay at one
    // for each handler.
    Tecla(GetParam(), *edit, Qt::Key_F4, Qt::AltModifier);
    Tecla(GetParam(), *edit, Qt::Key_Escape);
    tela.close();
    EXPECT_EQ(tela.confirmar, 1);
    EXPECT_EQ(tela.cancelar, 1);
    EXPECT_EQ(suporte, 1);
    EXPECT_TRUE(tela.isVisible());
    // The window manager's close is its exit, Cancelar: with no record being typed, no question.
    PedeFecharPelaJanela(tela);
    EXPECT_EQ(tela.cancelar, 2);
    EXPECT_TRUE(respondedor.Textos().isEmpty());
    LimpaRotinas();
}

INSTANTIATE_TEST_SUITE_P(Entregas, TeclasCadastroBasicoTest,
                         ::testing::Values(EntregaTecla::Controle, EntregaTecla::Janela),
                         [](const auto &info) { return std::string(NomeEntrega(info.param)); });

// A register whose Confirmar finds a field missing, as the standard save tells it.
class TFFaltaCampo : public TFCadastroBasicoPadrao
{
public:
    TFFaltaCampo()
    {
        auto *layout = new QVBoxLayout(PainelSuperior());
        edit = new QLineEdit(PainelSuperior());
        edit->setObjectName(u"edit"_s);
        combo = new QComboBox(PainelSuperior());
        combo->setObjectName(u"combo"_s);
        // Adding to an empty combo selects its first item, "Rodoviário". "Ferroviário" is the only
        // entry starting with F, so a stray F in the combo would show.
        combo->addItems({u"Rodoviário"_s, u"Aquaviário"_s, u"Aereo"_s, u"Ferroviário"_s});
        layout->addWidget(edit);
        layout->addWidget(combo);
    }
    void BtnConfirmarClick() override
    {
        // The base handler runs first and the alert comes last, so the focus is whatever both
        // leave behind.
        TFCadastroBasicoPadrao::BtnConfirmarClick();
        ExibeAlerta(u"UND. Peso Não Informado"_s, TTipoAlerta::TAPressioneESC);
    }
    QLineEdit *edit;
    QComboBox *combo;
};

// With the real message dialog: after Esc closes it, the keys typed change no control. Before,
// the focus landed on the next combo box and "F" made it "Ferroviário".
TEST(CadastroBasicoPadrao, DepoisDaMensagemADigitacaoNaoMudaOCombo)
{
    // Declared before the object that puts it in use, so it is destroyed after it.
    TRespondedorQt dialogos;
    const ComRespondedor reais(dialogos);
    TFFaltaCampo tela;
    ASSERT_TRUE(MostraAtiva(tela));
    tela.edit->setFocus();
    bool fechou = false;
    // Queued before F9 because that key press does not return until the alert closes; the timer
    // fires inside the alert's own event loop.
    QTimer::singleShot(0, qApp, [&] {
        QWidget *alerta = QApplication::activeModalWidget();
        // If another dialog or none is active, nothing is pressed and fechou stays false, which
        // fails the test.
        if (!alerta || alerta->objectName() != u"FAlerta"_s)
            return;
        QTest::keyClick(alerta->focusWidget() ? alerta->focusWidget() : alerta, Qt::Key_Escape);
        fechou = !alerta->isVisible();
    });
    QTest::keyClick(tela.edit, Qt::Key_F9);
    EXPECT_TRUE(fechou);
    // The register is active again, as the window manager makes it.
    ASSERT_TRUE(MostraAtiva(tela));
    QWidget *foco = QApplication::focusWidget();
    EXPECT_TRUE(!foco || foco == &tela) << "nenhum controle fica com o foco: "
                                        << (foco ? foco->objectName().toStdString() : std::string());
    // The letter goes wherever the focus really is, as a user's typing would, and must change
    // neither the combo nor the edit.
    QTest::keyClick(foco ? foco : &tela, Qt::Key_F);
    EXPECT_EQ(tela.combo->currentText(), u"Rodoviário"_s);
    EXPECT_TRUE(tela.edit->text().isEmpty());
    tela.Fecha();
}

class FormularioLogadoTest : public TesteComEmpresaLogada
{
protected:
    void SetUp() override
    {
        TesteComEmpresaLogada::SetUp();
        // Without this check a skipped or failed base SetUp would still go on to build the module,
        // since it returns only from itself.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_modulo = std::make_unique<ModuloRegime>(Empresa().Conexao());
    }
    void TearDown() override
    {
        // The module uses the company's connection, so it is released before the base class takes
        // the company down.
        m_modulo.reset();
        TesteComEmpresaLogada::TearDown();
    }
    ModuloRegime &M() { return *m_modulo; }

    RespondedorTeste m_respondedor;
    std::unique_ptr<ModuloRegime> m_modulo;
};

TEST_F(FormularioLogadoTest, TiraFocoGravaOTextoPendente)
{
    // The table is closed to change its parameter and reopened on the single row with code 1.
    M().TabCadastro.Close();
    M().TabCadastro.ParamByName(u"codregime"_s).SetAsInteger(1);
    M().TabCadastro.Open();
    TFCadastroRegime tela(M().m);
    ASSERT_TRUE(MostraAtiva(tela));
    tela.edtNome->setFocus();
    // Selecting the loaded name makes the typing replace it instead of adding to it.
    tela.edtNome->selectAll();
    QTest::keyClicks(tela.edtNome, u"Novo Nome"_s);
    // The typed text is still only in the control. Taking the focus away is what writes it to the
    // field, which a key handler that saves would otherwise miss.
    EXPECT_EQ(M().TabCadastro.FieldByName(u"nomeregime"_s).AsString(), u"Simples Nacional"_s);
    tela.TiraFoco();
    EXPECT_EQ(M().TabCadastro.FieldByName(u"nomeregime"_s).AsString(), u"Novo Nome"_s);
    EXPECT_NE(tela.focusWidget(), tela.edtNome);
}

// The lookup's list rests on the chosen key's row, where the duplicate check reads the value.
TEST_F(FormularioLogadoTest, DuplicadoDeLookupLeALinhaDaChave)
{
    Empresa().Executa(u"create table vinculo (codvinculo serial primary key, codregime integer)"_s);
    // The one existing row, code 1 with regime 2, is what the check below should find.
    Empresa().Executa(u"insert into vinculo (codregime) values (2)"_s);
    DataSet tab(&Empresa().Conexao());
    tab.SetSQL(u"select codvinculo, codregime from vinculo where codvinculo = :codvinculo"_s);
    tab.FieldOptions(u"codvinculo"_s).defaultExpression = u"nextval('vinculo_codvinculo_seq'::regclass)"_s;
    tab.FieldOptions(u"codvinculo"_s).displayLabel = u"Código"_s;
    // Serial codes start at 1, so 0 opens the table empty, ready for the new record.
    tab.ParamByName(u"codvinculo"_s).SetAsInteger(0);
    tab.Open();
    M().QLista.FieldOptions(u"codregime"_s).displayLabel = u"Regime"_s;
    TFCadastroPadrao tela;
    tela.DSTabela()->SetDataSet(&tab);
    auto *lookup = new TDBLookupComboBoxC(tela.PainelSuperior());
    lookup->SetListSource(&M().DSLista);
    lookup->SetKeyField(u"codregime"_s);
    lookup->SetListField(u"nomeregime"_s);
    lookup->SetDataSource(tela.DSTabela());
    lookup->SetDataField(u"codregime"_s);
    lookup->Set_04VerificaDuplicado(true);
    ASSERT_TRUE(MostraAtiva(tela));
    tab.Append();
    EXPECT_EQ(M().QLista.RecNo(), 1);
    // Setting the field moves the lookup's list from row 1 to row 2, the row the duplicate check
    // reads.
    tab.FieldByName(u"codregime"_s).SetAsInteger(2);
    EXPECT_EQ(lookup->currentText(), u"Lucro Presumido"_s);
    EXPECT_EQ(M().QLista.RecNo(), 2);
    // False means the value is already in use. The message is built from the labels and values:
    // "Regime" 2 is held by "Código" 1. Regime 3 is in no row, so the second check returns true.
    EXPECT_FALSE(VerificaRegistroExistente(u"vinculo"_s, u"codvinculo"_s, QString(), tela));
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Regime 2 já Informado no Código 1"_s});
    tab.FieldByName(u"codregime"_s).SetAsInteger(3);
    EXPECT_TRUE(VerificaRegistroExistente(u"vinculo"_s, u"codvinculo"_s, QString(), tela));
    // Detaches the screen from the local dataset before both are destroyed.
    tela.DSTabela()->SetDataSet(nullptr);
}

// Covers three targets: a list is moved to the row with the key, a bound edit has its dataset put
// in Edit and the field set, and a plain edit just receives the text.
TEST_F(FormularioLogadoTest, PesquisaPadraoDevolveOValor)
{
    M().QLista.First();
    PesquisaPadrao(u"codregime"_s, 3, M().DSLista);
    EXPECT_EQ(M().QLista.FieldByName(u"codregime"_s).AsInteger(), 3);
    // A row the list does not hold yet: refreshed, then found.
    Empresa().Executa(u"insert into regimetributario (nomeregime) values ('MEI')"_s);
    // The database assigns the new code, so it is read back instead of assumed.
    const int novo = Empresa().Valor(u"select max(codregime) from regimetributario"_s).toInt();
    PesquisaPadrao(u"codregime"_s, novo, M().DSLista);
    EXPECT_EQ(M().QLista.FieldByName(u"codregime"_s).AsInteger(), novo);

    M().TabCadastro.Close();
    M().TabCadastro.ParamByName(u"codregime"_s).SetAsInteger(1);
    M().TabCadastro.Open();
    TFCadastroRegime tela(M().m);
    PesquisaPadrao(u"Lucro Arbitrado"_s, *tela.edtNome);
    EXPECT_EQ(M().TabCadastro.State(), TDataSetState::Edit);
    EXPECT_EQ(M().TabCadastro.FieldByName(u"nomeregime"_s).AsString(), u"Lucro Arbitrado"_s);
    QLineEdit simples;
    PesquisaPadrao(u"texto"_s, simples);
    EXPECT_EQ(simples.text(), u"texto"_s);
}

TEST_F(FormularioLogadoTest, ColunasDaPesquisaEEditarLista)
{
    TDBGridC grid;
    grid.SetDataSource(&M().DSLista);
    // The columns are built from the dataset's fields, so this is repeated below once the labels
    // change.
    grid.RebuildColumns();
    DataSet colunas(&Empresa().Conexao());
    PreencheListaColunas(colunas, grid);
    QStringList linhas;
    for (colunas.First(); !colunas.Eof(); colunas.Next())
        linhas << colunas.FieldByName(u"campo"_s).AsString() + u'|' + colunas.FieldByName(u"caption"_s).AsString()
                + u'|' + colunas.FieldByName(u"tipo"_s).AsString();
    EXPECT_EQ(linhas,
              (QStringList{u"codregime|codregime|TIntegerField"_s, u"nomeregime|nomeregime|TStringField"_s,
                           u"aliquota|aliquota|TFloatField"_s}));

    // Only columns titled otherwise than their field are offered.
    M().QLista.FieldOptions(u"nomeregime"_s).displayLabel = u"Nome"_s;
    M().QLista.FieldOptions(u"aliquota"_s).displayLabel = u"Alíquota"_s;
    grid.RebuildColumns();
    QStringList oferecidas;
    QTimer::singleShot(0, &grid, [&] {
        auto *dialogo = qobject_cast<TFEditarLista *>(QApplication::activeModalWidget());
        // If the dialog did not open, oferecidas stays empty and the comparison below fails.
        if (!dialogo)
            return;
        for (int i = 0; i < dialogo->ListaColunas()->count(); ++i)
            oferecidas << dialogo->ListaColunas()->item(i)->text();
        // Positions here count offered columns only: item 1 is "Alíquota", which is column 2 of
        // the grid because codregime is not listed.
        dialogo->ListaColunas()->item(1)->setCheckState(Qt::Unchecked);
        dialogo->EdtFonte()->setText(u"12"_s);
        dialogo->CBNegrito()->setChecked(true);
        dialogo->accept();
    });
    EditarLista(u"Regime"_s, grid);
    EXPECT_EQ(oferecidas, (QStringList{u"Nome"_s, u"Alíquota"_s}));
    EXPECT_FALSE(grid.Columns()[2].Visible);
    EXPECT_TRUE(grid.Columns()[1].Visible);
    EXPECT_EQ(grid.font().pointSize(), 12);
    EXPECT_TRUE(grid.font().bold());
}
} // namespace
