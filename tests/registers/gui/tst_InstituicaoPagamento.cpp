/*
 * Drives the payment institution register through its module and its modal screen: inactive rows,
 * names that differ in case, and the check and mask of the CNPJ. NoCadastro opens a new record and
 * hands the test both the form and the data set behind it. Results are read from the texts
 * gathered by m_respondedor and from the database. A modal screen holds up its caller, so the
 * handler that drives it is set before the call that opens it.
 */
#include "CadastrosTeste.h"

#include "DBEditC.h"
#include "DBLookupComboBoxC.h"
#include "UCadastroInstituicaoPagamento_MDFE.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
class InstituicaoPagamentoTest : public CadastrosTest
{
protected:
    TModuloRegistro &M() { return cFuncoesModuloInstituicaoPagamento_MDFE::Modulo(); }

    void NoCadastro(const std::function<void(TFCadastroInstituicaoPagamento_MDFE &, DataSet &)> &acao)
    {
        // Without this flag a screen that never opened would skip the expectations inside acao and
        // the test would pass.
        bool abriu = false;
        QuandoModal(
            u"FCadastroInstituicaoPagamento_MDFE"_s,
            [&](QWidget &w) {
                auto &tela = *qobject_cast<TFCadastroInstituicaoPagamento_MDFE *>(&w);
                acao(tela, *tela.DSTabela()->GetDataSet());
            },
            &abriu);
        M().DM().QLista.Open();
        M().Novo(&M().DM().DSLista);
        EXPECT_TRUE(abriu);
    }
    // Types as a clerk does. Moving the focus to edtBanco at the end makes the CNPJ field lose it,
    // which is when the tests expect the check to have run.
    static void DigitaCnpj(TFCadastroInstituicaoPagamento_MDFE &tela, const QString &cnpj)
    {
        ASSERT_TRUE(MostraTelaAtiva(tela));
        tela.edtCnpj->setFocus();
        // The typed digits replace the old content, so a second CNPJ is not appended to the first.
        // An empty cnpj presses no key.
        tela.edtCnpj->selectAll();
        QTest::keyClicks(tela.edtCnpj, cnpj);
        tela.edtBanco->setFocus();
    }
};

TEST_F(InstituicaoPagamentoTest, InativaListadaMasNemPesquisadaNemOferecida)
{
    // The exact counts below need a table that starts empty.
    Empresa().Executa(u"insert into instituicao_pagamento (nome, ativo) values ('Ativa', true), ('Inativa', false)"_s);
    M().DM().QLista.Open();
    EXPECT_EQ(M().DM().QLista.RecordCount(), 2);
    EXPECT_TRUE(M().DM().QLista.Locate(u"nome"_s, u"Inativa"_s));
    M().DM().QPesquisa.Open();
    EXPECT_EQ(M().DM().QPesquisa.RecordCount(), 1);
    EXPECT_FALSE(M().DM().QPesquisa.Locate(u"nome"_s, u"Inativa"_s));
    TDBLookupComboBoxC combo;
    M().Lista(combo);
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.itemText(0), u"Ativa"_s);
}

TEST_F(InstituicaoPagamentoTest, NomeEmOutraCaixaRecusadoComOCodigoDoPrimeiro)
{
    const int primeiro =
        Inteiro(u"insert into instituicao_pagamento (nome) values ('Banco Frete') returning codinstituicaopagamento"_s);
    NoCadastro([&](TFCadastroInstituicaoPagamento_MDFE &tela, DataSet &t) {
        t.FieldByName(u"nome"_s).SetAsString(u"BANCO FRETE"_s);
        tela.BtnConfirmar()->click();
        EXPECT_TRUE(tela.isVisible());
        // A refused save leaves the screen open, so it has to be cancelled for Novo to return.
        tela.BtnCancelar()->click();
    });
    EXPECT_TRUE(m_respondedor.Textos().contains(u"Nome BANCO FRETE já Informado no Codigo %1"_s.arg(primeiro)))
        << m_respondedor.Textos().join(u" | "_s).toStdString();
    EXPECT_EQ(Inteiro(u"select count(*) from instituicao_pagamento"_s), 1);
}

TEST_F(InstituicaoPagamentoTest, CnpjMascaradoQuandoInformadoEEmBrancoSemMensagem)
{
    NoCadastro([&](TFCadastroInstituicaoPagamento_MDFE &tela, DataSet &t) {
        t.FieldByName(u"nome"_s).SetAsString(u"Sem CNPJ"_s);
        DigitaCnpj(tela, QString());
        EXPECT_TRUE(m_respondedor.Textos().isEmpty()) << m_respondedor.Textos().join(u" | "_s).toStdString();
        tela.BtnConfirmar()->click();
        EXPECT_FALSE(tela.isVisible());
    });
    NoCadastro([&](TFCadastroInstituicaoPagamento_MDFE &tela, DataSet &t) {
        t.FieldByName(u"nome"_s).SetAsString(u"Com CNPJ"_s);
        // An invalid one is refused by the validator and left as typed.
        const int antes = m_respondedor.Textos().size();
        // Ends in 82 where the right check digits are 81, so just the last digit is wrong.
        DigitaCnpj(tela, u"11222333000182"_s);
        EXPECT_EQ(m_respondedor.Textos().mid(antes), QStringList{u"CNPJ inválido."_s});
        EXPECT_EQ(t.FieldByName(u"cnpjipef"_s).AsString(), u"11222333000182"_s);
        DigitaCnpj(tela, u"11222333000181"_s);
        tela.BtnConfirmar()->click();
        EXPECT_FALSE(tela.isVisible());
    });
    // Digits typed as 11222333000181 are stored with the mask. The coalesce tells a NULL apart
    // from an empty string.
    EXPECT_EQ(Valor(u"select coalesce(cnpjipef, 'NULL') from instituicao_pagamento where nome = 'Com CNPJ'"_s),
              u"11.222.333/0001-81"_s);
    EXPECT_EQ(Valor(u"select coalesce(cnpjipef, 'NULL') from instituicao_pagamento where nome = 'Sem CNPJ'"_s),
              u"NULL"_s);
}
} // namespace
