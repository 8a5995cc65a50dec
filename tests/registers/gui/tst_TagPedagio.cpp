/*
 * Exercises the toll-tag register, its list, its search and the tag selection dialog through their
 * windows, against rows in a test database. A window that is opened modally blocks its caller, so
 * each test first arms a QuandoModal handler under the window's object name and then makes the
 * call; the handler checks the controls and clicks the button that lets the call return. What was
 * stored is read back afterwards with SQL or from the dialog's public result members. Messages
 * raised on the way are collected by m_respondedor, which the tests compare with the expected
 * texts.
 */
#include "CadastrosTeste.h"

#include "DBComboBoxC.h"
#include "DBEditC.h"
#include "DBLookupComboBoxC.h"
#include "UCadastroTagPedagio.h"
#include "USelecionaTagPedagio.h"
#include "uListaPadrao.h"
#include "uPesquisaPadrao.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
class TagPedagioTest : public CadastrosTest
{
protected:
    TModuloRegistro &M() { return cFuncoesModuloTagPedagio::Modulo(); }

    // Inserts a tag straight into the table, past the register screen, and returns its generated
    // code. The number is pasted between quotes in the SQL, so it must not contain a quote itself;
    // the plate and description stay null.
    int NovaTag(const QString &numero, bool ativo = true)
    {
        return Inteiro(u"insert into tag_pedagio (numero_tag, cnpj_fornecedor, ativo) values ('%1', '1', %2) "
                       u"returning codtagpedagio"_s.arg(numero, ativo ? u"true"_s : u"false"_s));
    }
    // Opens the register on a new record and runs `acao` on the screen and its dataset while
    // Novo() is blocked. `acao` has to close the screen, or Novo() does not return. The flag is
    // checked at the end because a handler that never ran would take all its expectations with it
    // and the test would pass empty.
    void NoCadastro(const std::function<void(TFCadastroTagPedagio &, DataSet &)> &acao)
    {
        bool abriu = false;
        QuandoModal(
            u"FCadastroTagPedagio"_s,
            [&](QWidget &w) {
                auto &tela = *qobject_cast<TFCadastroTagPedagio *>(&w);
                acao(tela, *tela.DSTabela()->GetDataSet());
            },
            &abriu);
        M().DM().QLista.Open();
        M().Novo(&M().DM().DSLista);
        EXPECT_TRUE(abriu);
    }
    // The dialog shown modally with `acao` run on it; its result.
    int NoDialogo(TFSelecionaTagPedagio &dialogo, const std::function<void(TFSelecionaTagPedagio &)> &acao)
    {
        bool abriu = false;
        // The handler works on the caller's own dialog instead of the widget it receives, so
        // CodTag and Valor can still be read from it once exec() has returned.
        QuandoModal(
            u"FSelecionaTagPedagio"_s, [&](QWidget &) { acao(dialogo); }, &abriu);
        const int resultado = dialogo.exec();
        EXPECT_TRUE(abriu);
        return resultado;
    }
};

TEST_F(TagPedagioTest, TextoDoLookupSoComInativasFora)
{
    // Stored out of order on purpose: 200 comes before 100, while the combo is expected to list
    // 100 first. Tag 300 is inactive and must be missing, which leaves two items.
    Empresa().Executa(u"insert into tag_pedagio (numero_tag, cnpj_fornecedor, placa, descricao, ativo) values "
                      u"('200', '1', null, null, true), ('100', '1', 'ABC1D23', 'Cavalo', true), "
                      u"('300', '1', 'XYZ9A99', null, false)"_s);
    TDBLookupComboBoxC combo;
    M().Lista(combo);
    ASSERT_EQ(combo.count(), 2);
    // With a plate and a description the text is number / plate - description; with both null it
    // is the number and "(sem placa)", without a trailing dash.
    EXPECT_EQ(combo.itemText(0), u"100 / ABC1D23 - Cavalo"_s);
    EXPECT_EQ(combo.itemText(1), u"200 / (sem placa)"_s);
}

TEST_F(TagPedagioTest, NovaAtivaPagaPeloEmitenteECnpjsMascaradosSemDigitos)
{
    NoCadastro([&](TFCadastroTagPedagio &tela, DataSet &t) {
        EXPECT_TRUE(t.FieldByName(u"ativo"_s).AsBoolean());
        EXPECT_EQ(t.FieldByName(u"responsavel_pagamento"_s).AsString(), u"Emitente"_s);
        EXPECT_EQ(tela.cbResponsavel->currentText(), u"Emitente"_s);
        // Focus changes need an active window, and the masks checked below appear when an edit
        // loses the focus. A failed ASSERT here leaves the lambda, not the whole test.
        ASSERT_TRUE(MostraTelaAtiva(tela));
        t.FieldByName(u"numero_tag"_s).SetAsString(u"T1"_s);
        // Check digits are not checked here.
        for (const auto &[edit, digitado, gravado] : QList<std::tuple<TDBEditC *, QString, QString>>{
                 {tela.edtCnpjFornecedor, u"12345678000100"_s, u"12.345.678/0001-00"_s},
                 {tela.edtCnpjFornecedor, u"12345678901"_s, u"123.456.789-01"_s},
                 {tela.edtCnpjCpfResponsavel, u"98765432000198"_s, u"98.765.432/0001-98"_s}}) {
            // The supplier edit is used twice, so its old content is selected for the new digits
            // to replace it. Fourteen digits take the CNPJ mask and eleven the CPF mask; the field
            // is read after the focus has moved to the description.
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, digitado);
            tela.edtDescricao->setFocus();
            EXPECT_EQ(edit->Field()->AsString(), gravado);
        }
        tela.edtPlaca->setFocus();
        QTest::keyClicks(tela.edtPlaca, u"abc1d23"_s);
        tela.edtDescricao->setFocus();
        EXPECT_EQ(t.FieldByName(u"placa"_s).AsString(), u"ABC1D23"_s);
        // No message may have come up yet, although the numbers typed do not carry valid check
        // digits.
        EXPECT_TRUE(m_respondedor.Textos().isEmpty()) << m_respondedor.Textos().join(u" | "_s).toStdString();
        tela.BtnConfirmar()->click();
        EXPECT_FALSE(tela.isVisible()) << m_respondedor.Textos().join(u" | "_s).toStdString();
    });
    // The supplier holds the CPF because the second case overwrote the first. In SQL a null in any
    // part makes the whole concatenation null, so a match also proves that all three columns were
    // filled.
    EXPECT_EQ(Valor(u"select cnpj_fornecedor || '|' || cnpjcpf_responsavel || '|' || responsavel_pagamento "
                    u"from tag_pedagio"_s),
              u"123.456.789-01|98.765.432/0001-98|Emitente"_s);
}

TEST_F(TagPedagioTest, ListaSemHistoricoNemRelatorio)
{
    bool abriu = false;
    QuandoModal(
        u"FListaTagPedagio"_s,
        [&](QWidget &w) {
            auto &tela = *qobject_cast<TFListaPadrao *>(&w);
            EXPECT_EQ(tela.windowTitle(), u"Lista TAG de Pedágio"_s);
            // isHidden() looks at the button's own hidden state, so the answer does not depend on
            // whether the window around it is on screen.
            EXPECT_TRUE(tela.BtnHistorico()->isHidden());
            EXPECT_TRUE(tela.BtnRelatorio()->isHidden());
            EXPECT_FALSE(tela.BtnNovo()->isHidden());
            tela.BtnSair()->click();
        },
        &abriu);
    M().ChamaLista();
    EXPECT_TRUE(abriu);
}

// Confirming without a tag gives one message and keeps the dialog open. A tag is then chosen
// before cancelling, so the zero in CodTag shows that cancelling discards a choice that was really
// there.
TEST_F(TagPedagioTest, DialogoConfirmarSemTagPedeECancelarDaZero)
{
    const int tag = NovaTag(u"555"_s);
    TFSelecionaTagPedagio dialogo;
    const int resultado = NoDialogo(dialogo, [&](TFSelecionaTagPedagio &d) {
        EXPECT_EQ(d.windowTitle(), u"Inserir Pedágio por TAG"_s);
        EXPECT_EQ(d.edtValor->text(), u"0,00"_s);
        d.dblTag->Limpar();
        d.btnConfirmar->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Selecione uma TAG."_s});
        d.dblTag->SetKeyValue(tag);
        d.btnCancelar->click();
    });
    EXPECT_EQ(resultado, QDialog::Rejected);
    EXPECT_EQ(dialogo.CodTag, 0);
}

TEST_F(TagPedagioTest, DialogoDevolveTagEValorDigitado)
{
    const int tag = NovaTag(u"777"_s);
    TFSelecionaTagPedagio dialogo;
    const int resultado = NoDialogo(dialogo, [&](TFSelecionaTagPedagio &d) {
        d.dblTag->SetKeyValue(tag);
        d.edtValor->selectAll();
        // The minus sign is dropped while typing, the dot groups thousands and the comma is the
        // decimal mark: "-1.234,5" shows as "1.234,5" and comes back as 1234.5.
        QTest::keyClicks(d.edtValor, u"-1.234,5"_s);
        EXPECT_EQ(d.edtValor->text(), u"1.234,5"_s);
        d.btnConfirmar->click();
    });
    EXPECT_EQ(resultado, QDialog::Accepted);
    EXPECT_EQ(dialogo.CodTag, tag);
    EXPECT_DOUBLE_EQ(dialogo.Valor, 1234.5);
}

TEST_F(TagPedagioTest, DialogoPesquisaCadastraEEscolheMasNaoEscolheInativa)
{
    const int inativa = NovaTag(u"900"_s, false);
    TFSelecionaTagPedagio dialogo;
    int nova = 0;
    NoDialogo(dialogo, [&](TFSelecionaTagPedagio &d) {
        // Registered through the search's Novo, then chosen there.
        QuandoModal(u"FPesquisaTagPedagio"_s, [&](QWidget &w) {
            auto &pesquisa = *qobject_cast<TFPesquisaPadrao *>(&w);
            // Three windows are nested here: dialog, search and register. This inner handler is
            // armed before the search's Novo is clicked, since that click blocks until the
            // register closes.
            QuandoModal(u"FCadastroTagPedagio"_s, [&](QWidget &c) {
                auto &cadastro = *qobject_cast<TFCadastroTagPedagio *>(&c);
                DataSet &t = *cadastro.DSTabela()->GetDataSet();
                t.FieldByName(u"numero_tag"_s).SetAsString(u"901"_s);
                t.FieldByName(u"cnpj_fornecedor"_s).SetAsString(u"1"_s);
                // The new record already has its code before it is saved, so it is kept here to
                // find the row in the search afterwards.
                nova = t.FieldByName(u"codtagpedagio"_s).AsInteger();
                cadastro.BtnConfirmar()->click();
            });
            pesquisa.BtnNovo()->click();
            DataSet &q = *pesquisa.DSPesquisa()->GetDataSet();
            ASSERT_TRUE(q.Locate(u"codtagpedagio"_s, nova));
            pesquisa.BtnConfirma()->click();
        });
        d.btnPesquisaTag->click();
        EXPECT_EQ(d.dblTag->KeyValue().toInt(), nova);
        EXPECT_EQ(d.dblTag->currentText(), u"901 / (sem placa)"_s);

        // An inactive one found by the search is not chosen.
        d.dblTag->Limpar();
        QuandoModal(u"FPesquisaTagPedagio"_s, [&](QWidget &w) {
            auto &pesquisa = *qobject_cast<TFPesquisaPadrao *>(&w);
            ASSERT_TRUE(pesquisa.DSPesquisa()->GetDataSet()->Locate(u"codtagpedagio"_s, inativa));
            pesquisa.BtnConfirma()->click();
        });
        d.btnPesquisaTag->click();
        // The confirm click that follows is the stronger check: with the inactive tag not taken
        // over, the dialog asks for a tag again and stays open.
        EXPECT_NE(d.dblTag->KeyValue().toInt(), inativa);
        d.btnConfirmar->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(m_respondedor.Textos().contains(u"Selecione uma TAG."_s));
        d.btnCancelar->click();
    });
    // The nested handlers have no flag of their own; a code above zero proves that the register
    // was reached.
    ASSERT_GT(nova, 0);
    EXPECT_EQ(dialogo.CodTag, 0);
}
} // namespace
