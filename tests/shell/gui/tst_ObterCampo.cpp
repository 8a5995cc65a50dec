/*
 * Checks the one-field input dialog on three levels: the filter on typed and pasted text, the
 * modal run with its initial text, and the ObterCampo call answered by a test responder. The first
 * level works on a TFObterCampo shown without a modal loop, so the test can act on it directly.
 * The second has to queue its actions before ExecutaObterCampo blocks. The third opens no dialog
 * and looks only at the request and the returned value.
 */
#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "uObterCampo.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// What typing and pasting leave in the box, by kind.
struct CasoDigitacao
{
    const char *nome;
    TCOperacaoCampo operacao;
    // 0 means no limit: the free text case keeps all its 8 characters.
    int maximo;
    QString texto;
    QString digitado; // after typing the text key by key
    QString colado;   // after pasting it whole into the empty box
};

class DigitacaoTest : public ::testing::TestWithParam<CasoDigitacao>
{ };

TEST_P(DigitacaoTest, FiltraDigitadoEColado)
{
    const CasoDigitacao &c = GetParam();
    TFObterCampo tela;
    tela.Operacao = c.operacao;
    tela.TamanhoMaximo = c.maximo;
    tela.show();
    // The box may start with text such as "0", which would mix with the typed keys.
    tela.Edit1()->clear();
    QTest::keyClicks(tela.Edit1(), c.texto);
    EXPECT_EQ(tela.Edit1()->text(), c.digitado);
    // Backspace always passes.
    QTest::keyClick(tela.Edit1(), Qt::Key_Backspace);
    // "123" becomes "12". An empty box stays empty, hence the 0, since there is nothing to chop.
    EXPECT_EQ(tela.Edit1()->text(), c.digitado.chopped(c.digitado.isEmpty() ? 0 : 1));
    tela.Edit1()->clear();
    QApplication::clipboard()->setText(c.texto);
    // Typing drops the bad keys one by one, while a paste is taken whole or not at all.
    tela.Edit1()->paste();
    EXPECT_EQ(tela.Edit1()->text(), c.colado);
}

// One digit more than the 44 allowed in the limit cases.
const QString k45 = QString(45, u'7');

// For an integer, typing "1a2,3" leaves "123" but pasting it leaves nothing. A decimal keeps the
// comma and loses the letter and the point, so "1a2,5." becomes "12,5". Of 45 sevens typed, 44
// stay; pasted together they are refused, while exactly 44 fit.
INSTANTIATE_TEST_SUITE_P(
    Casos, DigitacaoTest,
    ::testing::Values(CasoDigitacao{"texto_livre", TCOperacaoCampo::tcString, 0, u"Ab 1,2-x"_s, u"Ab 1,2-x"_s,
                                    u"Ab 1,2-x"_s},
                      CasoDigitacao{"inteiro", TCOperacaoCampo::tcInteger, 0, u"1a2,3"_s, u"123"_s, QString()},
                      CasoDigitacao{"inteiro_limpo", TCOperacaoCampo::tcInteger, 0, u"42"_s, u"42"_s, u"42"_s},
                      CasoDigitacao{"decimal", TCOperacaoCampo::tcDouble, 0, u"1a2,5."_s, u"12,5"_s, QString()},
                      CasoDigitacao{"decimal_limpo", TCOperacaoCampo::tcDouble, 0, u"12,5"_s, u"12,5"_s, u"12,5"_s},
                      CasoDigitacao{"maximo_44", TCOperacaoCampo::tcString, 44, k45, QString(44, u'7'), QString()},
                      CasoDigitacao{"maximo_44_cabe", TCOperacaoCampo::tcString, 44, QString(44, u'7'),
                                    QString(44, u'7'), QString(44, u'7')}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(ObterCampoTela, MinimoRecusaConfirmarMasNaoCancelar)
{
    RespondedorTeste respondedor;
    TFObterCampo tela;
    tela.TamanhoMinimo = 15;
    tela.show();
    // 14 letters and 4 spaces make 18 characters, yet the minimum of 15 refuses them, so the outer
    // spaces do not count.
    tela.Edit1()->setText(u"  "_s + QString(14, u'x') + u"  "_s);
    tela.btnConfirmar()->click();
    EXPECT_TRUE(tela.isVisible());
    EXPECT_EQ(respondedor.Textos(), QStringList{u"O Tamanho Mínimo para este campo e: 15"_s});
    // Exactly the minimum is accepted.
    tela.Edit1()->setText(QString(15, u'x'));
    tela.btnConfirmar()->click();
    EXPECT_FALSE(tela.isVisible());
    EXPECT_EQ(tela.result(), QDialog::Accepted);

    tela.Edit1()->clear();
    tela.show();
    tela.btnCancelar()->click();
    EXPECT_FALSE(tela.isVisible());
    // The box was empty when cancelled, and the only message is still the one from the refused
    // confirmation.
    EXPECT_EQ(respondedor.Textos().size(), 1);
}

// The dialog as the real responder shows it: initial text by kind and the size without the
// on-screen keyboard.
struct CasoInicial
{
    const char *nome;
    TCOperacaoCampo operacao;
    QString valor;
    QString mostrado;
    bool mascarado;
};

class InicialTest : public ::testing::TestWithParam<CasoInicial>
{ };

TEST_P(InicialTest, MostraEConfirma)
{
    const CasoInicial &c = GetParam();
    QString mostrado;
    bool mascarado = false;
    QSize tamanho;
    // ExecutaObterCampo blocks in the dialog's own event loop, so this call is queued first and
    // runs once the dialog is the active modal window.
    QTimer::singleShot(0, [&] {
        auto *tela = qobject_cast<TFObterCampo *>(QApplication::activeModalWidget());
        if (!tela)
            return;
        mostrado = tela->Edit1()->text();
        mascarado = tela->Edit1()->echoMode() == QLineEdit::Password;
        tamanho = tela->size();
        // The outer spaces must be gone from the answer, which is "fim".
        tela->Edit1()->setText(u" fim "_s);
        tela->btnConfirmar()->click();
    });
    const auto resposta = ExecutaObterCampo(TPedidoCampo{u"Janela"_s, u"Pergunta"_s, c.valor, 0, 0, c.operacao});
    EXPECT_EQ(mostrado, c.mostrado);
    EXPECT_EQ(mascarado, c.mascarado);
    EXPECT_EQ(tamanho, QSize(617, 177));
    EXPECT_EQ(resposta, std::optional<QString>(u"fim"_s));
}

// A decimal that is zero or cannot be read is shown as "0,00", and an empty integer as "0". A
// password box hides its text and starts empty even when the request carries a value.
INSTANTIATE_TEST_SUITE_P(
    Casos, InicialTest,
    ::testing::Values(CasoInicial{"decimal_brasileiro", TCOperacaoCampo::tcDouble, u"12,5"_s, u"12,5"_s, false},
                      CasoInicial{"decimal_zero", TCOperacaoCampo::tcDouble, u"0"_s, u"0,00"_s, false},
                      CasoInicial{"decimal_ilegivel", TCOperacaoCampo::tcDouble, u"abc"_s, u"0,00"_s, false},
                      CasoInicial{"inteiro_vazio", TCOperacaoCampo::tcInteger, QString(), u"0"_s, false},
                      CasoInicial{"texto", TCOperacaoCampo::tcString, u"motivo"_s, u"motivo"_s, false},
                      CasoInicial{"senha_vazia", TCOperacaoCampo::tcSenha, u"segredo"_s, QString(), true}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(ObterCampo, PeloRespondedor)
{
    RespondedorTeste respondedor;
    // After trimming, this answer has 9 characters and still passes a minimum of 44: the limits
    // are handed on in the request, and the dialog that enforces them is not involved.
    respondedor.RespondeCampo(u"  Chave 123  "_s);
    QString valor = u"inicial"_s;
    EXPECT_TRUE(
        ObterCampo(u"Consultar MDFe"_s, u"Chave de acesso (44 digitos)"_s, valor, 44, 44, TCOperacaoCampo::tcString));
    EXPECT_EQ(valor, u"Chave 123"_s);
    ASSERT_EQ(respondedor.PedidosCampo().size(), 1);
    // The request must carry the value from before the call, since valor itself has been
    // overwritten by now.
    const TPedidoCampo &p = respondedor.PedidosCampo()[0];
    EXPECT_EQ(p.tituloJanela, u"Consultar MDFe"_s);
    EXPECT_EQ(p.valor, u"inicial"_s);
    EXPECT_EQ(p.tamanhoMaximo, 44);
    EXPECT_EQ(p.tamanhoMinimo, 44);
    // Cancelled: False and an empty value.
    EXPECT_FALSE(ObterCampo(u"a"_s, u"b"_s, valor, 0, 0, TCOperacaoCampo::tcSenha));
    EXPECT_TRUE(valor.isEmpty());
}
} // namespace
