/*
 * Exercises the company screen TFEmitente and the routines that open it and the register lists.
 * Some tests open Empresa's TabEmitente, put it in Edit and show a local screen over it; the login
 * tests call AbreCadastroEmitente, which opens the screen modally, so QuandoModal is armed
 * beforehand. Both ways share the one dataset returned by Emitente(): values set there appear in
 * the screen, and what is typed in the screen is read back there. Tests about focus send keys
 * through the window, and the one about the invalid CNPJ also uses the real message dialogs,
 * closed by a timer.
 */
#include "CadastrosTeste.h"
#include "PeloDisplay.h"
#include "TestSupport.h"

#include "DBEditC.h"
#include "DBLookupComboBoxC.h"
#include "dbDMListaBancos.h"
#include "uAlerta.h"
#include "uEmitente.h"
#include "uRespondedorQt.h"
#include "uRotinasCadastros.h"
#include "util/uLogErro.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
class EmitenteTest : public CadastrosTest
{
protected:
    void SetUp() override
    {
        CadastrosTest::SetUp();
        // A skip or fatal failure in the base SetUp leaves only that function, so it has to be
        // checked here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegistraRotinasCadastros();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the routines go before the base releases the
        // modules' data modules.
        LimpaRotinas();
        CadastrosTest::TearDown();
    }

    DataSet &Emitente() { return Empresa().DM().TabEmitente; }
    // Every required field of the screen but those named.
    void Preenche(const QStringList &exceto = {})
    {
        // City and regime codes are read from the database, since they are keys of existing rows.
        // A field in `exceto` is skipped, not cleared, so it ends up empty only if it was empty
        // before. The dataset must already be in Edit or Insert.
        const QList<std::pair<QString, QVariant>> valores{
            {u"razaosocial"_s, u"Transportes Alfa Ltda"_s},
            {u"nomefantasia"_s, u"Alfa"_s},
            {u"logradouro"_s, u"Rua Um"_s},
            {u"numero"_s, u"10"_s},
            {u"bairro"_s, u"Centro"_s},
            {u"cep"_s, u"01001-000"_s},
            {u"codcidade"_s, Inteiro(u"select codcidade from cidade where codigomunicipio = 3550308"_s)},
            {u"telefone"_s, u"(11)3333-4444"_s},
            {u"responsavel"_s, u"Ana Souza"_s},
            {u"cnpjcpf"_s, u"11.222.333/0001-81"_s},
            {u"codregime"_s, Inteiro(u"select min(codregime) from regimetributario"_s)},
        };
        for (const auto &[campo, valor] : valores) {
            if (!exceto.contains(campo))
                Emitente().FieldByName(campo).SetValue(valor);
        }
    }
    // Counts rows in the table, not in the dataset, so a row that is only being typed does not
    // count.
    int Emitentes() { return Inteiro(u"select count(*) from emitente"_s); }
};

TEST_F(EmitenteTest, RotinasDoProgramaRegistradas)
{
    EXPECT_TRUE(RotinaDisponivel(TRotinaModulo::CadastroEmitente));
    // Each list entry opens its module's list.
    for (const auto &[rotina, tela] : QList<std::pair<TRotinaModulo, QString>>{
             {TRotinaModulo::ListaCidade, u"FListaCidade"_s},
             {TRotinaModulo::ListaVeiculo, u"FListaVeiculoMDFe"_s},
             {TRotinaModulo::ListaCondutor, u"FListaCondutorMDFE"_s},
             {TRotinaModulo::ListaModeloSerie, u"FListaModelo_Serie"_s},
             {TRotinaModulo::ListaInstituicaoPagamento, u"FListaInstituicaoPagamento_MDFE"_s},
             {TRotinaModulo::ListaTagPedagio, u"FListaTagPedagio"_s},
             {TRotinaModulo::ListaSeguradora, u"FListaSeguradora"_s},
             {TRotinaModulo::ListaApolice, u"FListaApoliceSeguro"_s},
             {TRotinaModulo::ListaContratante, u"FListaContratante"_s}}) {
        // Checked before ExecutaRotina, so a missing routine is reported by its name.
        ASSERT_TRUE(RotinaDisponivel(rotina)) << NomeRotina(rotina).toStdString();
        bool abriu = false;
        QuandoModal(
            tela, [](QWidget &w) { qobject_cast<TTelaPadrao *>(&w)->Fecha(); }, &abriu);
        ExecutaRotina(rotina);
        EXPECT_TRUE(abriu) << tela.toStdString();
    }
}

// The code chosen in each search window must reach the record, and for the city the drop-down must
// show it too.
TEST_F(EmitenteTest, BotoesDePesquisaEscrevemOCodigoEscolhido)
{
    Emitente().Open();
    Emitente().Edit();
    TFEmitente tela;
    ASSERT_TRUE(MostraTelaAtiva(tela));
    const int cidade = Inteiro(u"select codcidade from cidade where codigomunicipio = 2600609"_s);
    const int regime = Inteiro(u"select max(codregime) from regimetributario"_s);
    // Builds the callback for a search window. It copies `campo` and `codigo`, because it runs
    // from a timer after this call has returned and its parameters are gone.
    auto escolhe = [](const QString &campo, int codigo) {
        return [=](QWidget &w) {
            auto &pesquisa = *qobject_cast<TFPesquisaPadrao *>(&w);
            // The confirm button takes the current row, so the wanted one is located first.
            ASSERT_TRUE(pesquisa.DSPesquisa()->GetDataSet()->Locate(campo, codigo));
            pesquisa.BtnConfirma()->click();
        };
    };
    QuandoModal(u"FPesquisaCidade"_s, escolhe(u"codcidade"_s, cidade));
    tela.btnPesquisaCidade->click();
    EXPECT_EQ(Emitente().FieldByName(u"codcidade"_s).AsInteger(), cidade);
    EXPECT_EQ(tela.cbCidade->currentText(), u"Alagoinha - PE"_s);
    QuandoModal(u"FPesquisaRegime_Tributario"_s, escolhe(u"codregime"_s, regime));
    tela.btnPesquisaRegime->click();
    EXPECT_EQ(Emitente().FieldByName(u"codregime"_s).AsInteger(), regime);
    tela.btnCancelar->click();
}

TEST_F(EmitenteTest, TelefoneFormatadoAoSairConformeOsDigitos)
{
    // Eight to eleven digits are formatted: the last four follow the hyphen, four or five stand
    // before it, and the area code is left as two blanks when only eight or nine were typed. Seven
    // and twelve digits fit no pattern and stay as typed.
    const QList<std::pair<QString, QString>> casos{
        {u"1234567"_s, u"1234567"_s},
        {u"12345678"_s, u"(  )1234-5678"_s},
        {u"123456789"_s, u"(  )12345-6789"_s},
        {u"1234567890"_s, u"(12)3456-7890"_s},
        {u"12345678901"_s, u"(12)34567-8901"_s},
        {u"123456789012"_s, u"123456789012"_s},
    };
    Emitente().Open();
    Emitente().Edit();
    TFEmitente tela;
    ASSERT_TRUE(MostraTelaAtiva(tela));
    for (const auto &[digitado, gravado] : casos) {
        tela.edtTelefone->setFocus();
        tela.edtTelefone->selectAll();
        QTest::keyClicks(tela.edtTelefone, digitado);
        // Moving to the fax box is what triggers the formatting, so the field is read only after
        // it.
        tela.edtFax->setFocus();
        EXPECT_EQ(Emitente().FieldByName(u"telefone"_s).AsString(), gravado) << digitado.toStdString();
    }
    tela.btnCancelar->click();
}

TEST_F(EmitenteTest, BairroVazioImpedeGravar)
{
    Emitente().Open();
    Emitente().Edit();
    TFEmitente tela;
    ASSERT_TRUE(MostraTelaAtiva(tela));
    Preenche({u"bairro"_s});
    tela.btnConfirmar->click();
    EXPECT_TRUE(tela.isVisible());
    // Comparing the whole list also proves that no other field was complained about.
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Bairro Não Informado"_s});
    EXPECT_EQ(Emitentes(), 0);
    tela.btnCancelar->click();
}

// The regime was not marked as required, and saving without it named the column "codregime".
TEST_F(EmitenteTest, RegimeVazioMarcadoENomeadoPeloTitulo)
{
    Emitente().Open();
    Emitente().Edit();
    TFEmitente tela;
    ASSERT_TRUE(MostraTelaAtiva(tela));
    auto *regime = tela.findChild<QLabel *>(u"lblRegime"_s);
    auto *bairro = tela.findChild<QLabel *>(u"lblBairro"_s);
    // findChild gives null for an unknown name, and both labels are dereferenced below.
    ASSERT_TRUE(regime && bairro);
    EXPECT_EQ(EstiloDoWidget(*regime), kEstiloObrigatorio);
    // Compared with a label of another required field as well, so the regime cannot differ from
    // its neighbours even if the constant changes.
    EXPECT_EQ(EstiloDoWidget(*regime), EstiloDoWidget(*bairro));
    Preenche({u"codregime"_s});
    tela.btnConfirmar->click();
    EXPECT_TRUE(tela.isVisible());
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Regime Tributário Não Informado"_s});
    EXPECT_EQ(Emitentes(), 0);
    // The record itself names its required fields by the screen's captions.
    EXPECT_EQ(mensagemDe([&] { Emitente().Post(); }), u"O campo \"Regime Tributário\" deve ser informado."_s);
    // The regime is filled before the city is cleared, so only one field is missing and the
    // message can name no other.
    Emitente().FieldByName(u"codregime"_s).SetValue(Inteiro(u"select min(codregime) from regimetributario"_s));
    Emitente().FieldByName(u"codcidade"_s).Clear();
    EXPECT_EQ(mensagemDe([&] { Emitente().Post(); }), u"O campo \"Cidade\" deve ser informado."_s);
    tela.btnCancelar->click();
}

// Types the text key by key as a keyboard would; unlike QTest::keyClicks it also types
// accented letters (Qt's key codes of Latin-1 letters are their capital's code point).
void DigitaTexto(QWidget *alvo, const QString &texto)
{
    // For "ã" (U+00E3) the key code is that of "Ã" (U+00C3), while the text sent stays "ã".
    for (const QChar c : texto)
        QTest::sendKeyEvent(QTest::Click, alvo, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

// Typing in the city box went no further than the first word ("São" of "São Paulo").
TEST_F(EmitenteTest, CidadeDigitadaComAcentoEEspacos)
{
    struct Caso
    {
        const char *nome;
        // Typed in full after entering the box anew, so no case builds on the keys of the one
        // before.
        QString digitado;
        QString escolhida;
    };
    // Case and accents do not matter. In "Rio dex Janeiro" no city continues with the x, so that
    // key is dropped and the rest still leads to Rio de Janeiro. A "d" after "São Paulo " moves on
    // from the SP city to São Paulo das Missões.
    const QList<Caso> casos{
        {"acento e duas palavras", u"São Paulo"_s, u"São Paulo - SP"_s},
        {"sem acento, minúsculas", u"sao paulo"_s, u"São Paulo - SP"_s},
        {"três palavras", u"Rio de Janeiro"_s, u"Rio de Janeiro - RJ"_s},
        {"tecla sem cidade ignorada", u"Rio dex Janeiro"_s, u"Rio de Janeiro - RJ"_s},
        {"palavra seguinte", u"São Paulo d"_s, u"São Paulo das Missões - RS"_s},
    };
    Emitente().Open();
    Emitente().Edit();
    TFEmitente tela;
    ASSERT_TRUE(MostraTelaAtiva(tela));
    TDBLookupComboBoxC &cidade = *tela.cbCidade;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each search starts when the box is entered.
        tela.edtCep->setFocus();
        cidade.setFocus();
        DigitaTexto(&cidade, c.digitado);
        EXPECT_EQ(cidade.currentText(), c.escolhida);
        // The text shown, the box's key and the record must agree, not just the text.
        EXPECT_EQ(Emitente().FieldByName(u"codcidade"_s).AsInteger(), cidade.KeyValue().toInt());
    }
    // Looks the stored code up in the table, so the last case is also confirmed without relying on
    // the box.
    EXPECT_EQ(Valor(u"select nomecidade || ' - ' || uf from cidade where codcidade = %1"_s.arg(
                  Emitente().FieldByName(u"codcidade"_s).AsInteger())),
              u"São Paulo das Missões - RS"_s);

    // In the open list the row found becomes current, Backspace takes back a key, Enter chooses.
    tela.edtCep->setFocus();
    cidade.setFocus();
    cidade.showPopup();
    ASSERT_TRUE(cidade.view()->isVisible());
    // With the list open the keys go to its view, not to the box. The x matches nothing and leaves
    // the row found by the "d".
    DigitaTexto(cidade.view(), u"sao paulo dx"_s);
    EXPECT_EQ(cidade.view()->currentIndex().data().toString(), u"São Paulo das Missões - RS"_s);
    QTest::keyClick(cidade.view(), Qt::Key_Backspace);
    QTest::keyClick(cidade.view(), Qt::Key_Backspace);
    // After two Backspaces the "d" is gone, so the row goes back from São Paulo das Missões to São
    // Paulo.
    EXPECT_EQ(cidade.view()->currentIndex().data().toString(), u"São Paulo - SP"_s);
    QTest::keyClick(cidade.view(), Qt::Key_Return);
    EXPECT_FALSE(cidade.view()->isVisible());
    EXPECT_EQ(cidade.currentText(), u"São Paulo - SP"_s);
    EXPECT_EQ(Valor(u"select codigomunicipio from cidade where codcidade = %1"_s.arg(
                  Emitente().FieldByName(u"codcidade"_s).AsInteger())),
              u"3550308"_s);
    tela.btnCancelar->click();
}

// An empty CPF of the person responsible gives one message but does not hold the focus: the next
// box keeps it.
TEST_F(EmitenteTest, CpfResponsavelVazioAvisaMasDeixaSair)
{
    Emitente().Open();
    Emitente().Edit();
    TFEmitente tela;
    ASSERT_TRUE(MostraTelaAtiva(tela));
    tela.edtCpfResponsavel->setFocus();
    tela.edtCei->setFocus();
    EXPECT_TRUE(tela.edtCei->hasFocus());
    EXPECT_EQ(m_respondedor.Textos().size(), 1);
    tela.btnCancelar->click();
}

// With no company in the table, the login routine must open the screen on a new row, and
// confirming it must save that row and return the dataset to Browse.
TEST_F(EmitenteTest, NoLoginEmBancoVazioCriaAEmpresa)
{
    ASSERT_EQ(Emitentes(), 0);
    bool abriu = false;
    QuandoModal(
        u"FEmitente"_s,
        [&](QWidget &w) {
            auto &tela = *qobject_cast<TFEmitente *>(&w);
            EXPECT_EQ(Emitente().State(), TDataSetState::Insert);
            // The drop-downs list the cities and regimes.
            EXPECT_GT(tela.cbCidade->count(), 5000);
            EXPECT_GE(tela.cbRegime->count(), 3);
            Preenche();
            tela.btnConfirmar->click();
            EXPECT_FALSE(tela.isVisible());
        },
        &abriu);
    AbreCadastroEmitente();
    EXPECT_TRUE(abriu);
    EXPECT_EQ(Emitentes(), 1);
    EXPECT_EQ(Emitente().State(), TDataSetState::Browse);
    // Preenche sets only the city's code, so the name must have been fetched for the saved row.
    EXPECT_EQ(Emitente().FieldByName(u"nomecidade"_s).AsString(), u"São Paulo"_s);
    EXPECT_TRUE(m_respondedor.Textos().contains(u"Operação realizada com sucesso!"_s));
}

TEST_F(EmitenteTest, CancelarNoLoginNaoDeixaEmpresa)
{
    QuandoModal(u"FEmitente"_s, [&](QWidget &w) {
        Preenche();
        qobject_cast<TFEmitente *>(&w)->btnCancelar->click();
        EXPECT_FALSE(w.isVisible());
    });
    AbreCadastroEmitente();
    EXPECT_EQ(Emitentes(), 0);
    // The table has no row, and the dataset must not keep the cancelled one either.
    EXPECT_TRUE(Emitente().IsEmpty());
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Operação Cancelada Com Sucesso!"_s});
}

// The window manager's close asks about the typed row: Não keeps the screen, Sim cancels as
// C&ancelar does.
TEST_F(EmitenteTest, FecharDoGerenciadorPerguntaECancela)
{
    const QString pergunta = u"Deseja sair sem salvar as informações digitadas?"_s;
    // The answers are used in order: Não to the first question, Sim to the second.
    m_respondedor.Responde({false, true});
    QuandoModal(u"FEmitente"_s, [&](QWidget &w) {
        Preenche();
        PedeFecharPelaJanela(w);
        EXPECT_TRUE(w.isVisible());
        // The row typed so far must survive the Não, not just the window.
        EXPECT_EQ(Emitente().FieldByName(u"razaosocial"_s).AsString(), u"Transportes Alfa Ltda"_s);
        PedeFecharPelaJanela(w);
        EXPECT_FALSE(w.isVisible());
    });
    AbreCadastroEmitente();
    EXPECT_EQ(Emitentes(), 0);
    // The question comes once for each close, and the cancel message only after the Sim.
    EXPECT_EQ(m_respondedor.Textos(), (QStringList{pergunta, pergunta, u"Operação Cancelada Com Sucesso!"_s}));
}

TEST_F(EmitenteTest, RecusaDoBancoDeixaATelaAbertaEmEdicao)
{
    // A regime made for this test, so it can be deleted without touching those other tests use.
    Empresa().Executa(u"insert into regimetributario (nomeregime) values ('Regime Apagado')"_s);
    const int apagado = Inteiro(u"select codregime from regimetributario where nomeregime = 'Regime Apagado'"_s);
    Emitente().Open();
    Emitente().Edit();
    TFEmitente tela;
    ASSERT_TRUE(MostraTelaAtiva(tela));
    Preenche();
    // A regime the drop-down offers, deleted since by another workstation.
    Emitente().FieldByName(u"codregime"_s).SetAsInteger(apagado);
    // Makes sure that the box really offers the regime before it is deleted.
    ASSERT_EQ(tela.cbRegime->currentText(), u"Regime Apagado"_s);
    // Deleted directly in the table, so the record still holds a code and passes the check for
    // empty fields; the refusal comes only when the database is asked to save.
    Empresa().Executa(u"delete from regimetributario where codregime = %1"_s.arg(apagado));
    tela.btnConfirmar->click();
    EXPECT_TRUE(tela.isVisible());
    // Still in Edit, so the user can correct the row and confirm again without reopening the
    // screen, as done below.
    EXPECT_EQ(Emitente().State(), TDataSetState::Edit);
    EXPECT_EQ(Emitentes(), 0);
    // The log must name the operation that failed.
    EXPECT_TRUE(QString::fromUtf8(LeArquivo(CaminhoLogErro())).contains(u"GravarEmitente"_s));
    // Corrected, it saves.
    Emitente().FieldByName(u"codregime"_s).SetAsInteger(Inteiro(u"select min(codregime) from regimetributario"_s));
    tela.btnConfirmar->click();
    EXPECT_FALSE(tela.isVisible());
    EXPECT_EQ(Emitentes(), 1);
}

// The real message dialog, closed by Esc or by a click on its text once it shows.
class FechaMensagens : public QObject
{
public:
    // False closes with Esc, true with a click on the message; it is read at each closing, so it
    // may be set after construction.
    bool porClique = false;
    QStringList textos;

    FechaMensagens()
    {
        // The timer starts at once and keeps firing inside the dialogs' own event loops, where the
        // test's code is waiting.
        m_timer.callOnTimeout(this, &FechaMensagens::Fecha);
        m_timer.start(5);
    }

private:
    void Fecha()
    {
        // The cast gives null both when nothing is modal and when the modal window is the company
        // screen, which must not receive the Esc.
        auto *alerta = qobject_cast<TFAlerta *>(QApplication::activeModalWidget());
        if (!alerta || !alerta->isVisible())
            return;
        // Taken before the closing key or click, since the dialog may not outlive it.
        textos << alerta->Texto()->text();
        if (porClique)
            QTest::mouseClick(alerta->Texto(), Qt::LeftButton);
        else
            QTest::keyClick(alerta, Qt::Key_Escape);
    }
    // A member, so the closing of messages ends with this object's scope.
    QTimer m_timer;
};

// Keys as the window system hands them out: to the window, which passes them to its focus.
void TeclaNaJanela(QWidget &tela, Qt::Key tecla, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // windowHandle() is null until the window has been created, so the screen must be shown first.
    QTest::keyClick(tela.windowHandle(), tecla, mods);
}

void DigitaNaJanela(QWidget &tela, const QString &texto)
{
    // Meant for plain characters such as digits: toLatin1 gives 0 for a character outside Latin-1.
    for (const QChar c : texto)
        QTest::keyClick(tela.windowHandle(), c.toLatin1());
}

// Typed through the window, accented letters included.
void DigitaTextoNaJanela(QWidget &tela, const QString &texto)
{
    for (const QChar c : texto)
        QTest::sendKeyEvent(QTest::Click, tela.windowHandle(), Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
}

// Tab and Enter landed on the city's "..." button, whose Space then opened the search.
TEST_F(EmitenteTest, CidadePeloTecladoParaNaCaixaAntesDoBotao)
{
    Emitente().Open();
    Emitente().Edit();
    TFEmitente tela;
    ASSERT_TRUE(MostraTelaAtiva(tela));
    const auto foco = [] { return QApplication::focusWidget(); };
    for (const Qt::Key tecla : {Qt::Key_Tab, Qt::Key_Return}) {
        SCOPED_TRACE(tecla == Qt::Key_Tab ? "Tab" : "Enter");
        // Each round starts from the CEP box, the field before the city in the tab order.
        tela.edtCep->setFocus();
        TeclaNaJanela(tela, tecla);
        // Stops the test if the focus is elsewhere, as the text typed next would go to the wrong
        // control.
        ASSERT_EQ(foco(), tela.cbCidade);
        DigitaTextoNaJanela(tela, u"São Paulo"_s);
        TeclaNaJanela(tela, tecla);
        EXPECT_EQ(foco(), tela.btnPesquisaCidade);
        EXPECT_EQ(tela.cbCidade->currentText(), u"São Paulo - SP"_s);
        EXPECT_EQ(Emitente().FieldByName(u"codcidade"_s).AsInteger(),
                  Inteiro(u"select codcidade from cidade where codigomunicipio = 3550308"_s));
        // From the button, Tab goes on to the phone; two Shift+Tab then go back over the button to
        // the box, so the order holds both ways.
        TeclaNaJanela(tela, Qt::Key_Tab);
        EXPECT_EQ(foco(), tela.edtTelefone);
        TeclaNaJanela(tela, Qt::Key_Tab, Qt::ShiftModifier);
        TeclaNaJanela(tela, Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(foco(), tela.cbCidade);
        // The regime box too, its button after it.
        tela.edtSite->setFocus();
        TeclaNaJanela(tela, tecla);
        EXPECT_EQ(foco(), tela.cbRegime);
        TeclaNaJanela(tela, tecla);
        EXPECT_EQ(foco(), tela.btnPesquisaRegime);
        // Emptied so the Enter round must find the city itself and not pass on what the Tab round
        // stored.
        Emitente().FieldByName(u"codcidade"_s).Clear();
    }
    // No search window and no message came up.
    EXPECT_TRUE(m_respondedor.Textos().isEmpty()) << m_respondedor.Textos().join(u'|').toStdString();
    tela.btnCancelar->click();
}

// The city list opened about 1,000 pixels tall, past the bottom of a 768-pixel screen.
TEST_F(EmitenteTest, ListaAbertaCabeNaTelaAcimaOuAbaixoDaCaixa)
{
    struct Caso
    {
        const char *nome;
        bool cidade;       // else the regime box (a few rows)
        bool pertoDoFundo; // the box 40 pixels from the screen's bottom, else from its top
        bool escolhido;    // a row chosen before the list opens
    };
    const QList<Caso> casos{
        {"cidades, caixa no alto", true, false, false},
        {"cidades, caixa embaixo", true, true, false},
        {"cidades, caixa embaixo, São Paulo escolhida", true, true, true},
        {"cidades, caixa no alto, São Paulo escolhida", true, false, true},
        {"regimes, caixa embaixo", false, true, false},
        {"regimes, caixa no alto, um escolhido", false, false, true},
    };
    Emitente().Open();
    Emitente().Edit();
    TFEmitente tela;
    ASSERT_TRUE(MostraTelaAtiva(tela));
    // The part of the screen that the desktop leaves to windows, without panels or task bars.
    const QRect area = tela.screen()->availableGeometry();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TDBLookupComboBoxC &caixa = c.cidade ? *tela.cbCidade : *tela.cbRegime;
        const QVariant chave = c.cidade ? Inteiro(u"select codcidade from cidade where codigomunicipio = 3550308"_s)
                                        : Inteiro(u"select min(codregime) from regimetributario"_s);
        // A null value empties the field, so no choice from the previous case remains.
        Emitente().FieldByName(c.cidade ? u"codcidade"_s : u"codregime"_s).SetValue(c.escolhido ? chave : QVariant());
        const int dentro = caixa.mapTo(&tela, QPoint(0, 0)).y();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. With an area from 0
        // to 767 and a box 24 high, the top is 767 - 40 - 24 + 1 = 704; the box ends at 727, 40
        // above the bottom.
        const int topo = c.pertoDoFundo ? area.bottom() - 40 - caixa.height() + 1 : area.top() + 40;
        // The window is moved so that the box, `dentro` pixels below the window's top, lands on
        // `topo`; the window itself may reach past the screen.
        tela.move(area.left(), topo - dentro);
        QCoreApplication::processEvents();
        // The window's frame, if any, shifts the box by a few pixels.
        const QRect lugar(caixa.mapToGlobal(QPoint(0, 0)), caixa.size());
        // 60 is the 40 asked for plus room for a frame. Further away, the case would no longer
        // test a box near the edge.
        ASSERT_LT(c.pertoDoFundo ? area.bottom() - lugar.bottom() : lugar.top() - area.top(), 60);
        ASSERT_TRUE(area.contains(lugar));
        caixa.setFocus();
        caixa.showPopup();
        QCoreApplication::processEvents();
        QWidget *lista = caixa.view()->window();
        ASSERT_TRUE(lista->isVisible());
        // Includes the list's own frame, which must fit on the screen as well.
        const QRect g = lista->geometry() + lista->windowHandle()->frameMargins();
        EXPECT_TRUE(area.contains(g)) << "lista fora da tela";
        EXPECT_FALSE(g.intersects(lugar)) << "a lista cobre a caixa";
        // Below the box near the top, above it near the bottom.
        EXPECT_EQ(c.pertoDoFundo, g.bottom() < lugar.top());
        if (!c.cidade) {
            // A short list is shown whole.
            const QAbstractItemView &v = *caixa.view();
            // If the last row ends inside the viewport, nothing has to be scrolled to reach it.
            const QModelIndex ultima = v.model()->index(v.model()->rowCount() - 1, 0);
            EXPECT_LE(v.visualRect(ultima).bottom(), v.viewport()->rect().bottom());
        }
        if (c.escolhido) {
            const QAbstractItemView &v = *caixa.view();
            // The box keeps each row's key under Qt::UserRole, so the current row is compared by
            // code, not by text.
            EXPECT_EQ(v.currentIndex().data(Qt::UserRole).toInt(), chave.toInt());
            // Being current is not enough in a list of thousands of cities: the row must also be
            // scrolled into view.
            EXPECT_TRUE(v.viewport()->rect().intersects(v.visualRect(v.currentIndex()))) << "escolhido à vista";
        } else {
            EXPECT_FALSE(caixa.view()->currentIndex().isValid());
        }
        // Closed before the next case moves the window.
        caixa.hidePopup();
    }
    tela.btnCancelar->click();
}

// The invalid-CNPJ message interrupts a change of focus, and the state registration (IE) typed
// before or after it must still reach the box, the record and the table.
TEST_F(EmitenteTest, InscricaoDigitadaFicaComAMensagemDeCnpjInvalido)
{
    // It has the right length, but the check digits for 12345678/0001 are 95, not 00.
    const QString cnpjInvalido = u"12345678000100"_s;
    const QString ie = u"123456789"_s;
    struct Caso
    {
        const char *nome;
        bool fechaPorClique;
        // Runs on the open screen and must leave the CNPJ box at least once, so that the message
        // appears.
        std::function<void(TFEmitente &)> passos;
    };
    // The CNPJ left with `tecla`, the message closed, the IE typed next and left the same way.
    const auto depoisDaMensagem = [&](Qt::Key tecla) {
        // `tecla` is copied because this function outlives the call that makes it; `cnpjInvalido`
        // and `ie` last for the whole test and can be referred to.
        return [&, tecla](TFEmitente &tela) {
            tela.edtCnpjCpf->setFocus();
            DigitaNaJanela(tela, cnpjInvalido);
            TeclaNaJanela(tela, tecla);
            // Once the message is closed, the focus must be in the box the key was leading to, or
            // the IE would be typed elsewhere.
            EXPECT_EQ(QApplication::focusWidget(), tela.edtInscricaoEstadualRg);
            DigitaNaJanela(tela, ie);
            TeclaNaJanela(tela, tecla);
            EXPECT_EQ(QApplication::focusWidget(), tela.edtInscricaoMunicipal);
        };
    };
    const QList<Caso> casos{
        {"CNPJ inválido, Tab, mensagem fechada com Esc, IE digitada depois, Tab", false, depoisDaMensagem(Qt::Key_Tab)},
        {"CNPJ inválido, Enter, mensagem fechada com clique, IE, Enter", true, depoisDaMensagem(Qt::Key_Return)},
        {"IE digitada antes, clique no CNPJ, CNPJ inválido, Tab", false,
         [&](TFEmitente &tela) {
             // Here the IE is already filled when the message comes, so this case catches a
             // message that wipes it.
             tela.edtInscricaoEstadualRg->setFocus();
             DigitaNaJanela(tela, ie);
             QTest::mouseClick(tela.edtCnpjCpf, Qt::LeftButton);
             DigitaNaJanela(tela, cnpjInvalido);
             TeclaNaJanela(tela, Qt::Key_Tab);
         }},
        {"CNPJ inválido, Tab, IE, Shift+Tab de volta ao CNPJ, Tab", false,
         [&](TFEmitente &tela) {
             tela.edtCnpjCpf->setFocus();
             DigitaNaJanela(tela, cnpjInvalido);
             TeclaNaJanela(tela, Qt::Key_Tab);
             DigitaNaJanela(tela, ie);
             // Going back and leaving the CNPJ again repeats the check while the IE already holds
             // text.
             TeclaNaJanela(tela, Qt::Key_Tab, Qt::ShiftModifier);
             EXPECT_EQ(QApplication::focusWidget(), tela.edtCnpjCpf);
             TeclaNaJanela(tela, Qt::Key_Tab);
         }},
    };
    TRespondedorQt dialogos;
    const ComRespondedor real(dialogos);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // New for each case, so the texts seen belong to that case; it must be running before the
        // keys raise a message that waits to be closed.
        FechaMensagens mensagens;
        mensagens.porClique = c.fechaPorClique;
        bool abriu = false;
        QuandoModal(
            u"FEmitente"_s,
            [&](QWidget &w) {
                auto &tela = *qobject_cast<TFEmitente *>(&w);
                // The modal call has already shown the screen, so it only needs to be made active
                // before keys are sent to it.
                QApplication::setActiveWindow(&tela);
                tela.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
                c.passos(tela);
                EXPECT_TRUE(mensagens.textos.contains(u"CNPJ inválido."_s))
                    << mensagens.textos.join(u'|').toStdString();
                EXPECT_EQ(tela.edtInscricaoEstadualRg->text(), ie);
                EXPECT_EQ(Emitente().FieldByName(u"inscricaoestadualrg"_s).AsString(), ie);
                // Replaces the invalid CNPJ with a valid one so the row can be saved. It does not
                // touch the IE, so the value found in the table later is the one typed.
                Preenche();
                tela.btnConfirmar->click();
            },
            &abriu);
        AbreCadastroEmitente();
        ASSERT_TRUE(abriu);
        EXPECT_EQ(Valor(u"select inscricaoestadualrg from emitente"_s), ie);
        // The next case starts on an empty database again.
        Empresa().Executa(u"delete from emitente"_s);
        // The row was deleted behind the dataset's back, so it is closed to make the next case
        // read the table anew.
        Emitente().Close();
    }
}
} // namespace
