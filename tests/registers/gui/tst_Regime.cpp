/*
 * Drives the tax regime register through its real windows and checks the outcome on screen and in
 * the database. A handler is given to QuandoModal before the call that opens the window, because
 * that call returns only once the handler has closed it. Expected codes and names are read from
 * the rows already in regimetributario, so the tests depend on that seed data.
 */
#include "CadastrosTeste.h"
#include "TestSupport.h"

#include "DBLookupComboBoxC.h"
#include "UCadastroRegime_Tributario.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
class RegimeTest : public CadastrosTest
{
protected:
    TModuloRegistro &M() { return cFuncoesModuloRegime_Tributario::Modulo(); }
};

TEST_F(RegimeTest, NomeRepetidoRecusado)
{
    // The lowest code picks the row here and in the next query, so name and code belong to the
    // same record and can both be matched in the refusal message.
    const QString existente = Valor(u"select nomeregime from regimetributario order by codregime limit 1"_s);
    const int codigo = Inteiro(u"select min(codregime) from regimetributario"_s);
    const int antes = Inteiro(u"select count(*) from regimetributario"_s);
    bool abriu = false;
    QuandoModal(
        u"FCadastroRegime_Tributario"_s,
        [&](QWidget &w) {
            auto &tela = *qobject_cast<TFCadastroRegime_Tributario *>(&w);
            EXPECT_EQ(tela.windowTitle(), u"Cadastro Regime_Tributário"_s);
            // Upper case makes the text differ from the stored name, so the refusal also proves
            // that the duplicate check ignores case.
            tela.DSTabela()->GetDataSet()->FieldByName(u"nomeregime"_s).SetAsString(existente.toUpper());
            tela.BtnConfirmar()->click();
            EXPECT_TRUE(tela.isVisible());
            // The refused screen is still open, and Novo cannot return until it is cancelled.
            tela.BtnCancelar()->click();
        },
        &abriu);
    M().Novo(nullptr);
    EXPECT_TRUE(abriu);
    EXPECT_EQ(Inteiro(u"select count(*) from regimetributario"_s), antes);
    EXPECT_EQ(m_respondedor.Textos().value(0),
              u"Regime Tributário %1 já Informado no Código %2"_s.arg(existente.toUpper()).arg(codigo));
}

TEST_F(RegimeTest, LookupPorNome)
{
    // Inserted after the seeded regimes but expected first, which shows that the lookup sorts by
    // name and not by code.
    Empresa().Executa(u"insert into regimetributario (nomeregime) values ('Aaa Primeiro')"_s);
    TDBLookupComboBoxC combo;
    M().Lista(combo);
    QStringList nomes;
    for (int i = 0; i < combo.count(); ++i)
        nomes << combo.itemText(i);
    EXPECT_EQ(nomes, (QStringList{u"Aaa Primeiro"_s, u"Lucro Presumido"_s, u"Lucro Real"_s, u"Simples Nacional"_s}));
}

TEST_F(RegimeTest, AlteradoDaPesquisaNavegaNaGradeDaPesquisa)
{
    TDBLookupComboBoxC combo;
    M().Lista(combo);
    QList<int> vistos;
    QuandoModal(u"FPesquisaRegime_Tributario"_s, [&](QWidget &w) {
        auto &pesquisa = *qobject_cast<TFPesquisaPadrao *>(&w);
        DataSet &grade = *pesquisa.DSPesquisa()->GetDataSet();
        grade.First();
        // Nested handler, armed while the search window is open and before BtnAlterar opens the
        // register on top of it.
        QuandoModal(u"FCadastroRegime_Tributario"_s, [&](QWidget &c) {
            auto &tela = *qobject_cast<TFCadastroPadrao *>(&c);
            EXPECT_EQ(tela.ListaChamada.data(), pesquisa.DSPesquisa());
            DataSet &tab = *tela.DSTabela()->GetDataSet();
            vistos << tab.FieldByName(u"codregime"_s).AsInteger();
            tela.BtnProximo()->click();
            vistos << tab.FieldByName(u"codregime"_s).AsInteger();
            // Next on the register must also move the search grid, so both stand on the second
            // code.
            EXPECT_EQ(grade.FieldByName(u"codregime"_s).AsInteger(), vistos.last());
            tela.BtnSair()->click();
        });
        pesquisa.BtnAlterar()->click();
        // Runs after the register has closed; Escape then ends the search so that Pesquisa
        // returns.
        QTest::keyClick(&pesquisa, Qt::Key_Escape);
    });
    M().Pesquisa(combo);
    const QList<int> esperados{
        Inteiro(u"select min(codregime) from regimetributario"_s),
        Inteiro(u"select codregime from regimetributario order by codregime offset 1 limit 1"_s)};
    EXPECT_EQ(vistos, esperados);
}
} // namespace
