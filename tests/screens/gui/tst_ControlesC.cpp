/*
 * Checks the data-bound edits, memo, combo boxes and lookup against a live PostgreSQL table. A
 * fixture builds small tables of people and cities and opens a dataset on each; the tests bind
 * controls to them, then type, click, move the focus or raise signals by hand. They then compare
 * three things that must agree: what the control shows, what the field holds and the dataset's
 * state. A control's text reaches the field when the focus leaves it or when the dataset posts, so
 * the order of those steps matters in nearly all the typing tests. The digit filter cases run
 * without a database.
 */
#include "DBComboBoxC.h"
#include "DBDateEditC.h"
#include "DBEditC.h"
#include "DBLookupComboBoxC.h"
#include "DBMemoC.h"
#include "FormularioTeste.h"
#include "RespondedorTeste.h"
#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Rebuilds both tables before each test, so a test may change or post rows without affecting the
// next one.
class ControlesCTest : public TesteComPostgres
{
protected:
    void SetUp() override
    {
        TesteComPostgres::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked about here; otherwise the statements below would run without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Dropping first clears what an earlier test left and restarts the SERIAL, so Ana is
        // codpessoa 1 again, which the UPDATE statements further down rely on.
        Banco().Executa(u"DROP TABLE IF EXISTS pessoa; DROP TABLE IF EXISTS cidade"_s);
        Banco().Executa(u"CREATE TABLE cidade (codcidade INTEGER PRIMARY KEY, nomecidade VARCHAR(60))"_s);
        Banco().Executa(u"INSERT INTO cidade VALUES (1, 'Curitiba'), (2, 'Londrina'), (3, 'Maringá')"_s);
        Banco().Executa(u"CREATE TABLE pessoa (codpessoa SERIAL PRIMARY KEY, nome VARCHAR(60), valor NUMERIC(12,2),"
                        " nascimento DATE, fone VARCHAR(20), obs TEXT, codcidade INTEGER, chegada TIMESTAMP)"_s);
        // The rows are picked for the lookup tests: the city keys run 1, 2, 2, NULL, which gives a
        // change, a move without a change and a move to null. Columns not listed here, such as obs
        // and chegada, start null.
        Banco().Executa(u"INSERT INTO pessoa (nome, valor, nascimento, fone, codcidade) VALUES"
                        " ('Ana', 10.5, '1990-03-05', '(11) 98765-4321', 1), ('Bia', 2, NULL, NULL, 2),"
                        " ('Caio', 3, NULL, NULL, 2), ('Davi', 4, NULL, NULL, NULL)"_s);
        // The ORDER BY keeps Next() going Ana, Bia, Caio, Davi; without it the server could return
        // an updated row in another place.
        m_pessoas = std::make_unique<DadosTeste>(Banco(), u"SELECT * FROM pessoa ORDER BY codpessoa"_s);
        m_pessoas->Abre();
        m_cidades = std::make_unique<DadosTeste>(Banco(), u"SELECT * FROM cidade ORDER BY codcidade"_s);
        m_cidades->Abre();
    }

    void TearDown() override
    {
        // The datasets were built on the base class's connection, so they go before the base tears
        // down. Resetting an empty pointer is harmless, which covers a SetUp that returned early.
        m_pessoas.reset();
        m_cidades.reset();
        TesteComPostgres::TearDown();
    }

    // Valid only after SetUp has run to its end, since it dereferences m_pessoas unchecked.
    DataSet &Pessoas() { return *m_pessoas->ds; }

    std::unique_ptr<DadosTeste> m_pessoas;
    std::unique_ptr<DadosTeste> m_cidades;
};

// Typed key by key, or pasted at once.
struct CasoFiltro
{
    const char *nome;
    bool data;       // TDBDateEditC, else TDBEditC
    bool colado;
    // Sent as key presses, or put on the clipboard when `colado` is true.
    QString entrada;
    QString esperado;   // text() afterwards
};

// Derives from the plain gtest base: the edits have no data source here, so no database is needed.
class FiltroDigitosTest : public ::testing::TestWithParam<CasoFiltro> {};

TEST_P(FiltroDigitosTest, SoAceitaOsCaracteresPermitidos)
{
    const CasoFiltro &c = GetParam();
    QWidget janela;
    auto *layout = new QVBoxLayout(&janela);
    QLineEdit *edit;
    if (c.data) {
        auto *d = new TDBDateEditC;
        // The setter is called on the concrete type; from here on both controls are handled as a
        // QLineEdit.
        d->Set_03SomenteNumeros(true);
        edit = d;
    } else {
        auto *e = new TDBEditC;
        e->Set_03SomenteNumeros(true);
        edit = e;
    }
    layout->addWidget(edit);
    ASSERT_TRUE(MostraAtiva(janela));
    edit->setFocus();
    // The date edit has a mask, so typing must start at its first position for the digits to fall
    // into day, month and year.
    edit->setCursorPosition(0);
    if (c.colado) {
        QApplication::clipboard()->setText(c.entrada);
        edit->paste();
    } else {
        QTest::keyClicks(edit, c.entrada);
    }
    EXPECT_EQ(edit->text(), c.esperado);
}

// Typing is filtered key by key, so "1a-+2" leaves "12", while a paste is taken whole or not at
// all: "12a" leaves the edit empty. Digits, dot and comma pass in the plain edit. An empty date
// edit still reads "//", as text() keeps the mask's separators and drops its blanks.
INSTANTIATE_TEST_SUITE_P(
    Casos, FiltroDigitosTest,
    ::testing::Values(CasoFiltro{"edit_digita_decimal", false, false, u"1.234,56"_s, u"1.234,56"_s},
                      CasoFiltro{"edit_digita_letras_e_sinais", false, false, u"1a-+2"_s, u"12"_s},
                      CasoFiltro{"edit_cola_decimal", false, true, u"1.234,56"_s, u"1.234,56"_s},
                      CasoFiltro{"edit_cola_letras", false, true, u"12a"_s, QString()},
                      CasoFiltro{"edit_cola_sinal", false, true, u"-5"_s, QString()},
                      CasoFiltro{"data_digita_digitos", true, false, u"05032024"_s, u"05/03/2024"_s},
                      CasoFiltro{"data_digita_ponto_e_barra", true, false, u"05.03/2024"_s, u"05/03/2024"_s},
                      CasoFiltro{"data_cola_letras", true, true, u"ab"_s, u"//"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(ControlesCTest, TituloNegritoNoFocoEObrigatorioAoSair)
{
    QStringList eventos;   // outlives the window, whose closing still leaves a control
    QWidget janela;
    auto *layout = new QVBoxLayout(&janela);
    auto *rotulo = new QLabel(u"Nome"_s);
    auto *edit = new TDBEditC;
    auto *outro = new TDBMemoC;
    layout->addWidget(rotulo);
    layout->addWidget(edit);
    layout->addWidget(outro);
    edit->Set_02Titulo(rotulo);
    edit->Set_01Obrigatorio(true);
    // The label takes the required style at once, before any control has had the focus.
    EXPECT_EQ(EstiloDoWidget(*rotulo), kEstiloObrigatorio);
    edit->_OnEnter = [&](QObject *s) {
        eventos << u"enter"_s;
        EXPECT_EQ(s, static_cast<QObject *>(edit));
    };
    edit->_OnExit = [&](QObject *) { eventos << u"exit"_s; };
    // A control without a label still raises its events.
    outro->_OnEnter = [&](QObject *) { eventos << u"memo-enter"_s; };
    outro->_OnExit = [&](QObject *) { eventos << u"memo-exit"_s; };
    ASSERT_TRUE(MostraAtiva(janela));

    edit->setFocus();
    EXPECT_EQ(EstiloDoWidget(*rotulo), kEstiloFoco);
    outro->setFocus();
    EXPECT_EQ(EstiloDoWidget(*rotulo), kEstiloObrigatorio);
    edit->setFocus();
    // The control being left raises its exit before the next one raises its enter. The last
    // "enter" comes from the return to the edit, which has not been left again at this point.
    EXPECT_EQ(eventos, (QStringList{u"enter"_s, u"exit"_s, u"memo-enter"_s, u"memo-exit"_s, u"enter"_s}));

    // The edit still has the focus here; dropping the requirement brings the label back to the
    // plain style all the same.
    edit->Set_01Obrigatorio(false);
    EXPECT_EQ(EstiloDoWidget(*rotulo), TFontStyles{});
}

TEST_F(ControlesCTest, EditDigitadoEditaEGravaAoSairEAntesDoPost)
{
    QWidget janela;
    auto *layout = new QVBoxLayout(&janela);
    auto *nome = new TDBEditC;
    auto *obs = new TDBMemoC;
    auto *nascimento = new TDBDateEditC;
    layout->addWidget(nome);
    layout->addWidget(obs);
    layout->addWidget(nascimento);
    // Binding is enough to load the current record: the texts are checked below before the window
    // is shown and without moving the dataset.
    nome->SetDataSource(&m_pessoas->fonte);
    nome->SetDataField(u"nome"_s);
    obs->SetDataSource(&m_pessoas->fonte);
    obs->SetDataField(u"obs"_s);
    nascimento->SetDataSource(&m_pessoas->fonte);
    nascimento->SetDataField(u"nascimento"_s);
    EXPECT_EQ(nome->text(), u"Ana"_s);
    EXPECT_EQ(nascimento->text(), u"05/03/1990"_s);
    // The limit comes from the column, VARCHAR(60); the test sets none itself.
    EXPECT_EQ(nome->maxLength(), 60);
    ASSERT_TRUE(MostraAtiva(janela));

    nome->setFocus();
    nome->selectAll();
    QTest::keyClicks(nome, u"Alice"_s);
    // Typing alone puts the dataset in Edit, while the field gets the text only when the focus
    // moves on.
    EXPECT_EQ(Pessoas().State(), TDataSetState::Edit);
    obs->setFocus();
    EXPECT_EQ(Pessoas().FieldByName(u"nome"_s).AsString(), u"Alice"_s) << "written when the edit was left";

    QTest::keyClicks(obs, u"nota"_s);
    nascimento->setFocus();
    nascimento->setCursorPosition(0);
    // The digits overwrite 05/03/1990 from the left and skip the slashes, giving 07/08/1991, which
    // is 7 August.
    QTest::keyClicks(nascimento, u"07081991"_s);
    Pessoas().Post();   // the focused date edit writes its text first
    EXPECT_EQ(Pessoas().FieldByName(u"obs"_s).AsString(), u"nota"_s);
    EXPECT_EQ(Pessoas().FieldByName(u"nascimento"_s).AsDateTime().Date(), QDate(1991, 8, 7));

    // A record move shows the new record.
    Pessoas().Next();
    EXPECT_EQ(nome->text(), u"Bia"_s);
    // Bia has no birth date. TextoInformado() is asked instead of text(), because text() of an
    // empty date edit still holds the mask's slashes.
    EXPECT_EQ(nascimento->TextoInformado(), QString());
}

TEST_F(ControlesCTest, DataInvalidaERecusadaAoGravar)
{
    TDBDateEditC nascimento;
    nascimento.SetDataSource(&m_pessoas->fonte);
    nascimento.SetDataField(u"nascimento"_s);
    Pessoas().Edit();
    nascimento.setText(u"31/02/2024"_s);
    // setText() does not emit textEdited, the signal for user typing, so it is raised by hand to
    // make the control treat the text as typed.
    Q_EMIT nascimento.textEdited(nascimento.text());
    EXPECT_EQ(mensagemDe([&] { Pessoas().Post(); }), u"'31/02/2024' não é uma data válida."_s);
    // A refused Post leaves the record open for correction, with the field still at its stored
    // date.
    EXPECT_EQ(Pessoas().State(), TDataSetState::Edit);
    EXPECT_EQ(Pessoas().FieldByName(u"nascimento"_s).AsDateTime().Date(), QDate(1990, 3, 5));
}

// A date-time edit is typed through its mask; what does not fit is refused naming the format.
TEST_F(ControlesCTest, DataHoraTemMascaraERecusaDizendoOFormato)
{
    struct Caso
    {
        const char *nome;
        QString digitado; // typed over the whole text
        QString gravado;  // the field afterwards, ISO; empty: null
        bool recusado;
    };
    // Only the end of the message is compared with this, so its beginning may differ from case to
    // case.
    const QString kFormato = u"Informe no formato DD/MM/AAAA HH:MM:SS."_s;
    // 31/02 and hour 25 fill the mask but name no real date or time; "1003" fills only day and
    // month. With nothing typed, the Delete below is the whole edit, and an emptied text is
    // accepted as null.
    const Caso casos[] = {
        {"valida", u"10032026183000"_s, u"2026-03-10T18:30:00"_s, false},
        {"dia_inexistente", u"31022026100000"_s, u"2026-01-02T08:15:00"_s, true},
        {"hora_invalida", u"10032026250000"_s, u"2026-01-02T08:15:00"_s, true},
        {"incompleta", u"1003"_s, u"2026-01-02T08:15:00"_s, true},
        {"apagada", QString(), QString(), false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Gives the record a stored time for the refused cases to fall back on. The Refresh is
        // needed because the UPDATE bypasses the dataset.
        Banco().Executa(u"UPDATE pessoa SET chegada = '2026-01-02 08:15:00' WHERE codpessoa = 1"_s);
        Pessoas().Refresh();
        Pessoas().First();
        // Gathers the messages shown in this round. A new one per case keeps the count below from
        // including earlier rounds.
        RespondedorTeste respondedor;
        QWidget janela;
        auto *layout = new QVBoxLayout(&janela);
        auto *chegada = new TDBEditC;
        auto *nome = new TDBEditC;
        layout->addWidget(chegada);
        layout->addWidget(nome);
        chegada->SetDataSource(&m_pessoas->fonte);
        chegada->SetDataField(u"chegada"_s);
        EXPECT_FALSE(chegada->inputMask().isEmpty());
        EXPECT_EQ(chegada->text(), u"02/01/2026 08:15:00"_s);
        ASSERT_TRUE(MostraAtiva(janela));
        chegada->setFocus();
        chegada->selectAll();
        // Under a mask, Delete over the whole selection blanks the digits and keeps the
        // separators, so the caret must then go back to the start.
        QTest::keyClick(chegada, Qt::Key_Delete);
        chegada->setCursorPosition(0);
        QTest::keyClicks(chegada, c.digitado);
        // Leaving the edit is what writes its text or has it refused; nothing is posted in this
        // test.
        nome->setFocus();
        const TField &campo = Pessoas().FieldByName(u"chegada"_s);
        EXPECT_EQ(campo.IsNull() ? QString() : campo.AsDateTime().ToDateTime().toString(Qt::ISODate), c.gravado);
        if (c.recusado) {
            ASSERT_EQ(respondedor.Textos().size(), 1);
            EXPECT_TRUE(respondedor.Textos()[0].endsWith(kFormato)) << respondedor.Textos()[0].toStdString();
            EXPECT_EQ(chegada->text(), u"02/01/2026 08:15:00"_s) << "the stored value comes back";
        } else {
            EXPECT_TRUE(respondedor.Textos().isEmpty());
        }
        EXPECT_EQ(chegada->TextoInformado().isEmpty(), c.gravado.isEmpty());
        // Drops the pending change, so the next round's Refresh and First start from a record that
        // is not being edited.
        Pessoas().Cancel();
    }
}

// Clicking into an empty date-time field anywhere put the caret after the mask, where typed
// digits were dropped; the caret now goes to the first blank.
TEST_F(ControlesCTest, CliqueNaDataHoraVaziaDigitaDoPrimeiroBranco)
{
    Pessoas().First();
    QWidget janela;
    auto *layout = new QVBoxLayout(&janela);
    auto *chegada = new TDBEditC;
    auto *nome = new TDBEditC;
    layout->addWidget(chegada);
    layout->addWidget(nome);
    chegada->SetDataSource(&m_pessoas->fonte);
    chegada->SetDataField(u"chegada"_s);
    nome->SetDataSource(&m_pessoas->fonte);
    nome->SetDataField(u"nome"_s);
    ASSERT_TRUE(MostraAtiva(janela));
    // The focus starts elsewhere so that the click is what brings it to the date-time edit.
    nome->setFocus();
    // Close to the right edge, well away from the first blank, so a caret placed by the mouse
    // position alone would not end at 0.
    const QPoint fim(chegada->width() - 4, chegada->height() / 2);
    QTest::mouseClick(chegada, Qt::LeftButton, {}, fim);
    EXPECT_EQ(chegada->cursorPosition(), 0);
    QTest::keyClicks(chegada, u"1003"_s);
    // Half typed, a click further on goes back to where typing stopped.
    QTest::mouseClick(chegada, Qt::LeftButton, {}, fim);
    // "1003" fills "10/03/" in positions 0 to 5, so the next blank is position 6, just past the
    // second slash.
    EXPECT_EQ(chegada->cursorPosition(), 6);
    QTest::keyClicks(chegada, u"2026183000"_s);
    EXPECT_EQ(chegada->text(), u"10/03/2026 18:30:00"_s);
    // A full field keeps the caret where the click lands.
    QTest::mouseClick(chegada, Qt::LeftButton, {}, QPoint(2, chegada->height() / 2));
    // Two pixels from the left edge the click falls on the first character; either side of it is
    // accepted.
    EXPECT_LE(chegada->cursorPosition(), 1);
    nome->setFocus();
    EXPECT_EQ(Pessoas().FieldByName(u"chegada"_s).AsDateTime().ToDateTime(),
              QDateTime(QDate(2026, 3, 10), QTime(18, 30)));
    Pessoas().Cancel();
}

// The CEP mask "00000\-999;1;_": five digits required, three optional, the hyphen stored.
TEST_F(ControlesCTest, MascaraDeCepRecusaLetrasEAceitaCepParcial)
{
    struct Caso
    {
        const char *nome;
        QString digitado;
        QString gravado; // null: the field cleared
        bool recusado;
    };
    // Letters are dropped as they are typed, so "8a0b010c01d0" leaves the digits 80010010. "80010"
    // meets the required part and is stored with its hyphen. "800" is refused and the phone stays,
    // while "abcde" leaves the edit blank, which clears the field.
    const Caso casos[] = {
        {"completo", u"80010010"_s, u"80010-010"_s, false},
        {"letras_recusadas", u"8a0b010c01d0"_s, u"80010-010"_s, false},
        {"so_os_obrigatorios", u"80010"_s, u"80010-"_s, false},
        {"parcial_demais", u"800"_s, u"(11) 98765-4321"_s, true},
        {"so_letras", u"abcde"_s, QString(), false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Pessoas().Refresh();
        Pessoas().First();
        RespondedorTeste respondedor;
        QWidget janela;
        auto *layout = new QVBoxLayout(&janela);
        auto *cep = new TDBEditC;
        auto *nome = new TDBEditC;
        layout->addWidget(cep);
        layout->addWidget(nome);
        cep->SetDataSource(&m_pessoas->fonte);
        // The table has no CEP column, so the mask is tried on fone. Its stored phone number does
        // not fit the mask, which makes it easy to see whether a refused text was written.
        cep->SetDataField(u"fone"_s);
        cep->SetEditMask(u"00000\\-999;1;_"_s);
        ASSERT_TRUE(MostraAtiva(janela));
        cep->setFocus();
        cep->selectAll();
        QTest::keyClick(cep, Qt::Key_Delete);
        cep->setCursorPosition(0);
        QTest::keyClicks(cep, c.digitado);
        nome->setFocus();
        const TField &campo = Pessoas().FieldByName(u"fone"_s);
        EXPECT_EQ(campo.IsNull() ? QString() : campo.AsString(), c.gravado);
        if (c.recusado) {
            ASSERT_EQ(respondedor.Textos().size(), 1);
            // The message names the field, shows the typed text with its blanks as underscores,
            // and gives the format with zeros for optional digits too.
            EXPECT_EQ(respondedor.Textos()[0], u"fone incompleto: \"800__-___\". Informe no formato 00000-000."_s);
        } else {
            EXPECT_TRUE(respondedor.Textos().isEmpty()) << respondedor.Textos().join(u'|').toStdString();
        }
        Pessoas().Cancel();
    }
    // A stored CEP without the hyphen is shown through the mask.
    Banco().Executa(u"UPDATE pessoa SET fone = '80010010' WHERE codpessoa = 1"_s);
    Pessoas().Refresh();
    Pessoas().First();
    TDBEditC cep;
    cep.SetDataSource(&m_pessoas->fonte);
    cep.SetDataField(u"fone"_s);
    // The mask is set after the value has been loaded, so setting it has to reformat the text
    // already shown.
    cep.SetEditMask(u"00000\\-999;1;_"_s);
    EXPECT_EQ(cep.text(), u"80010-010"_s);
}

TEST_F(ControlesCTest, ComboBoxGravaAEscolha)
{
    TDBComboBoxC combo;
    combo.addItems({u"Ana"_s, u"Zeca"_s});
    combo.SetDataSource(&m_pessoas->fonte);
    combo.SetDataField(u"nome"_s);
    EXPECT_EQ(combo.currentText(), u"Ana"_s);
    combo.setCurrentIndex(1);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the signal
    // is raised by hand. The field gets the value at once, without a focus change or a Post.
    Q_EMIT combo.activated(1);
    EXPECT_EQ(Pessoas().State(), TDataSetState::Edit);
    EXPECT_EQ(Pessoas().FieldByName(u"nome"_s).AsString(), u"Zeca"_s);
}

// Adds a lookup that lists the cities and is bound to the person's codcidade, and records the key
// at each _OnChange.
class LookupTest : public ControlesCTest
{
protected:
    void SetUp() override
    {
        ControlesCTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_lookup = std::make_unique<TDBLookupComboBoxC>();
        m_lookup->SetListSource(&m_cidades->fonte);
        m_lookup->SetKeyField(u"codcidade"_s);
        m_lookup->SetListField(u"nomecidade"_s);
        m_lookup->SetDataSource(&m_pessoas->fonte);
        m_lookup->SetDataField(u"codcidade"_s);
        // Assigned after the binding, so loading Ana's key 1 is not recorded and m_mudancas starts
        // empty.
        m_lookup->_OnChange = [this](QObject *s) {
            EXPECT_EQ(s, static_cast<QObject *>(m_lookup.get()));
            m_mudancas << m_lookup->KeyValue();
        };
    }

    void TearDown() override
    {
        // The lookup is bound to both datasets, so it is destroyed before the base TearDown
        // releases them.
        m_lookup.reset();
        ControlesCTest::TearDown();
    }

    std::unique_ptr<TDBLookupComboBoxC> m_lookup;
    QVariantList m_mudancas;
};

TEST_F(LookupTest, MudancaDoCampoNaMovimentacaoDispara_OnChange)
{
    EXPECT_EQ(m_lookup->currentText(), u"Curitiba"_s);
    Pessoas().Next();   // key 1 -> 2
    Pessoas().Next();   // 2 -> 2: no change
    Pessoas().Next();   // 2 -> NULL
    // Three moves give two entries: Bia to Caio keeps key 2 and raises nothing.
    ASSERT_EQ(m_mudancas.size(), 2);
    EXPECT_EQ(m_mudancas[0].toInt(), 2);
    EXPECT_TRUE(m_mudancas[1].isNull());
    EXPECT_EQ(m_lookup->currentText(), QString());

    m_lookup->SetKeyValue(3);   // set by code
    // A key set by code raises the event as well, just as a record move does.
    EXPECT_EQ(m_mudancas.size(), 3);
    EXPECT_EQ(m_lookup->currentText(), u"Maringá"_s);
}

TEST_F(LookupTest, EscolhaNaListaGravaOCampo)
{
    // Cities are ordered by code, so row 2 of the list is Maringá, key 3.
    m_lookup->setCurrentIndex(2);
    Q_EMIT m_lookup->activated(2);
    EXPECT_EQ(Pessoas().State(), TDataSetState::Edit);
    EXPECT_EQ(Pessoas().FieldByName(u"codcidade"_s).AsInteger(), 3);
    EXPECT_EQ(m_lookup->KeyValue().toInt(), 3);
    // Only that the choice raised the event is checked, not how many times.
    EXPECT_FALSE(m_mudancas.isEmpty());
}

TEST_F(LookupTest, LimparForaDeEdicaoAvisaENaoMudaOCampo)
{
    RespondedorTeste respondedor;
    QAction *limpar = m_lookup->PopupMenu1()->findChild<QAction *>(u"Limpar1"_s);
    ASSERT_TRUE(limpar);
    EXPECT_EQ(limpar->text(), u"Limpar"_s);
    limpar->trigger();
    EXPECT_EQ(respondedor.Textos(), QStringList{u"O campo \"codcidade\" só pode ser alterado em edição ou inclusão."_s});
    // The control's own key goes to 0 even though the change was refused; the field keeps 1 and
    // the dataset stays in Browse.
    EXPECT_EQ(m_lookup->KeyValue(), QVariant(0));
    EXPECT_EQ(Pessoas().FieldByName(u"codcidade"_s).AsInteger(), 1);
    EXPECT_EQ(Pessoas().State(), TDataSetState::Browse);

    Pessoas().Edit();
    limpar->trigger();
    EXPECT_TRUE(Pessoas().FieldByName(u"codcidade"_s).IsNull());
    // Still the one message from the first attempt: clearing while in Edit raises none.
    EXPECT_EQ(respondedor.Textos().size(), 1);
}

// A narrow box cut the chosen text ("Rio de Ja"): its tooltip then holds the whole text.
TEST_F(LookupTest, TextoCortadoApareceInteiroNaDica)
{
    Banco().Executa(u"UPDATE cidade SET nomecidade = 'Rio de Janeiro - RJ' WHERE codcidade = 3"_s);
    // The name was changed directly in the database; the lookup can list it only after its dataset
    // is read again.
    m_cidades->ds->Refresh();
    struct Caso
    {
        const char *nome;
        int largura;
        int chave;
        QString dica;
    };
    // The cases share one window and run in order, so each also checks that the previous tooltip
    // was replaced or removed. Key 0 matches no city and leaves nothing chosen.
    const QList<Caso> casos{
        {"estreita, texto longo", 130, 3, u"Rio de Janeiro - RJ"_s},
        {"larga, texto longo", 400, 3, QString()},
        {"estreita, texto curto", 130, 1, QString()},
        {"estreita, nada escolhido", 130, 0, QString()},
        {"estreita de novo", 130, 3, u"Rio de Janeiro - RJ"_s},
    };
    QWidget janela;
    auto *layout = new QVBoxLayout(&janela);
    m_lookup->setParent(&janela);
    layout->addWidget(m_lookup.get());
    janela.show();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        janela.setFixedWidth(c.largura);
        // Lets the layout give the box its new width before the key is set, as the tooltip depends
        // on how much of the text fits.
        QCoreApplication::processEvents();
        m_lookup->SetKeyValue(c.chave);
        EXPECT_EQ(m_lookup->toolTip(), c.dica);
    }
    // Chosen in the list, and the box widened with the text chosen.
    janela.setFixedWidth(130);
    QCoreApplication::processEvents();
    // Starts from a short name that fits, so the tooltip expected next can only come from the
    // choice in the list.
    m_lookup->SetKeyValue(1);
    m_lookup->setCurrentIndex(2);
    Q_EMIT m_lookup->activated(2);
    EXPECT_EQ(m_lookup->toolTip(), u"Rio de Janeiro - RJ"_s);
    // Here the width alone changes; the tooltip must go without a new key being set.
    janela.setFixedWidth(400);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_lookup->toolTip(), QString());
    // A tooltip the screen gave the box stays.
    m_lookup->setToolTip(u"Cidade do cliente"_s);
    // The same width and key that gave the city's name as tooltip above, so keeping the screen's
    // own text is a real test.
    janela.setFixedWidth(130);
    QCoreApplication::processEvents();
    m_lookup->SetKeyValue(3);
    EXPECT_EQ(m_lookup->toolTip(), u"Cidade do cliente"_s);
    // m_lookup owns the box. Left as a child of janela it would be deleted with the window at the
    // end of this test, and again by the reset in TearDown.
    m_lookup->setParent(nullptr);
}

struct CasoTelefone
{
    const char *nome;
    QString entrada;
    QString esperado;
};

class FormataTelefoneTest : public ControlesCTest, public ::testing::WithParamInterface<CasoTelefone> {};

TEST_P(FormataTelefoneTest, FormataPeloNumeroDeDigitos)
{
    // FormataTelefone leaves a browsed record alone, so the record must be in Edit for it to have
    // an effect.
    Pessoas().Edit();
    TField &fone = Pessoas().FieldByName(u"fone"_s);
    fone.SetAsString(GetParam().entrada);
    FormataTelefone(fone);
    EXPECT_EQ(fone.AsString(), GetParam().esperado);
}

// The count of digits decides the format, whatever punctuation came with them. Eleven or ten give
// an area code and a number with four digits after the hyphen; nine or eight get two spaces in the
// parentheses. Seven and twelve digits come back as they were.
INSTANTIATE_TEST_SUITE_P(Casos, FormataTelefoneTest,
                         ::testing::Values(CasoTelefone{"onze", u"(11) 98765-4321"_s, u"(11)98765-4321"_s},
                                           CasoTelefone{"dez", u"4133334444"_s, u"(41)3333-4444"_s},
                                           CasoTelefone{"nove", u"98765-4321"_s, u"(  )98765-4321"_s},
                                           CasoTelefone{"oito", u"3333.4444"_s, u"(  )3333-4444"_s},
                                           CasoTelefone{"sete", u"1234567"_s, u"1234567"_s},
                                           CasoTelefone{"doze", u"123456789012"_s, u"123456789012"_s}),
                         [](const auto &info) { return std::string(info.param.nome); });

// The stored phone has a space after the parenthesis that formatting would remove, so an unwanted
// change would show in the text as well as in the state.
TEST_F(ControlesCTest, FormataTelefoneNaoMexeEmRegistroNavegando)
{
    FormataTelefone(Pessoas().FieldByName(u"fone"_s));
    EXPECT_EQ(Pessoas().FieldByName(u"fone"_s).AsString(), u"(11) 98765-4321"_s);
    EXPECT_EQ(Pessoas().State(), TDataSetState::Browse);
}

} // namespace
