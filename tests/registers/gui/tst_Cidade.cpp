/*
 * Drives the city register's real screen through its module and checks the result in the `cidade`
 * table, the dataset and the messages. Each test opens the module's list dataset first, then lets
 * NoCadastro start Novo or Alterar; the test's own steps run in a callback while that call is held
 * in the modal screen, and database checks follow once it returns. Messages go to the fixture's
 * responder, except in the test that puts the real dialogs in its place. The tests count on cities
 * such as Alagoinha being in the database beforehand.
 */
#include "CadastrosTeste.h"
#include "TestSupport.h"

#include "DBEditC.h"
#include "DBLookupComboBoxC.h"
#include "UCadastroCidade.h"
#include "uRespondedorQt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
class CidadeTest : public CadastrosTest
{
protected:
    TModuloRegistro &M() { return cFuncoesModuloCidade::Modulo(); }
    DataSet &Lista() { return M().DM().QLista; }

    // The register screen over the list's current city (or a new one), then `acao`.
    void NoCadastro(bool novo, const std::function<void(TFCadastroCidade &, DataSet &)> &acao)
    {
        // The callback is armed before the module call, because Novo and Alterar come back only
        // when the screen is gone. If the screen never becomes the active one, QuandoModal gives
        // up after about a second (200 tries, 5 ms apart) and the flag stays false.
        bool abriu = false;
        QuandoModal(
            u"FCadastroCidade"_s,
            [&](QWidget &w) {
                auto &tela = *qobject_cast<TFCadastroCidade *>(&w);
                acao(tela, *tela.DSTabela()->GetDataSet());
            },
            &abriu);
        if (novo)
            M().Novo(&M().DM().DSLista);
        else
            M().Alterar(&M().DM().DSLista);
        EXPECT_TRUE(abriu);
    }
    int CodigoDe(const QString &nome, const QString &uf)
    {
        return Inteiro(u"select codcidade from cidade where nomecidade = '%1' and uf = '%2'"_s.arg(nome, uf));
    }
};

// PB and PE each have an Alagoinha, so saving one with its name untouched passes only if the
// repeated-name check neither counts the row itself nor ignores the state.
TEST_F(CidadeTest, AlagoinhaAlteradaNaParaibaENoPernambuco)
{
    Lista().Open();
    for (const QString &uf : {u"PB"_s, u"PE"_s}) {
        const int codigo = CodigoDe(u"Alagoinha"_s, uf);
        // Alterar edits the list's current row, so without this Locate another city would be
        // changed.
        ASSERT_TRUE(Lista().Locate(u"codcidade"_s, codigo));
        NoCadastro(false, [&](TFCadastroCidade &tela, DataSet &tab) {
            tab.FieldByName(u"regiao"_s).SetAsString(u"Nordeste"_s);
            tela.BtnConfirmar()->click();
            EXPECT_FALSE(tela.isVisible()) << m_respondedor.Textos().join(u" | "_s).toStdString();
        });
        EXPECT_EQ(Valor(u"select regiao from cidade where codcidade = %1"_s.arg(codigo)), u"Nordeste"_s)
            << uf.toStdString();
    }
}

struct CasoCidadeRepetida
{
    // Becomes the end of the test's name, where gtest takes only letters, digits and underscores.
    const char *nome;
    std::function<void(DataSet &tab, int pb)> preenche; // pb: Alagoinha's code in PB
    QString mensagem;                                   // %1: the code of the city that has the value
};

class CidadeRepetidaTest : public CidadeTest, public ::testing::WithParamInterface<CasoCidadeRepetida>
{ };

// Starts from a row with free values and lets `preenche` overwrite one field, so a single value
// collides. The refusal must keep the screen open and the row in Insert, with nothing added to the
// table.
TEST_P(CidadeRepetidaTest, Recusada)
{
    Lista().Open();
    const int pb = CodigoDe(u"Alagoinha"_s, u"PB"_s);
    const int antes = Inteiro(u"select count(*) from cidade"_s);
    NoCadastro(true, [&](TFCadastroCidade &tela, DataSet &tab) {
        tab.FieldByName(u"nomecidade"_s).SetAsString(u"Cidade Nova"_s);
        tab.FieldByName(u"uf"_s).SetAsString(u"PB"_s);
        tab.FieldByName(u"codigomunicipio"_s).SetAsInteger(9999999);
        GetParam().preenche(tab, pb);
        tela.BtnConfirmar()->click();
        EXPECT_TRUE(tela.isVisible());
        EXPECT_EQ(tab.State(), TDataSetState::Insert);
        tela.BtnCancelar()->click();
    });
    EXPECT_EQ(Inteiro(u"select count(*) from cidade"_s), antes);
    // Stops here on an empty list, where at(0) would be out of range.
    ASSERT_FALSE(m_respondedor.Textos().isEmpty());
    // arg fills every %1, so the `codigo` message gets both: with pb 12 it reads "Código 12 já
    // Informado no Código 12".
    EXPECT_EQ(m_respondedor.Textos().at(0), GetParam().mensagem.arg(pb));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CidadeRepetidaTest,
    ::testing::Values(
        CasoCidadeRepetida{"nome_na_mesma_uf",
                           [](DataSet &t, int) { t.FieldByName(u"nomecidade"_s).SetAsString(u"alagoinha"_s); },
                           u"Cidade alagoinha já Informado no Código %1"_s},
        CasoCidadeRepetida{"codigo_ibge",
                           [](DataSet &t, int) { t.FieldByName(u"codigomunicipio"_s).SetAsInteger(2500502); },
                           u"Código IBGE 2500502 já Informado no Código %1"_s},
        CasoCidadeRepetida{"codigo", [](DataSet &t, int pb) { t.FieldByName(u"codcidade"_s).SetAsInteger(pb); },
                           u"Código %1 já Informado no Código %1"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// As a user met it, with the real message dialog closed by Esc: an IBGE code refused as repeated,
// then corrected, is saved by the next Confirmar. Before, that Confirmar still tested the code
// refused, and only a second one saved.
TEST_F(CidadeTest, CodigoIBGECorrigidoDepoisDaRecusaGravaNoConfirmar)
{
    Lista().Open();
    const int pb = CodigoDe(u"Alagoinha"_s, u"PB"_s);
    TRespondedorQt dialogos;
    // Declared after `dialogos`, so it is destroyed before the responder it refers to.
    const ComRespondedor reais(dialogos);
    // Every message is read and closed with Esc.
    QStringList mensagens;
    // Repeats because a dialog holds the click that raised it in its own event loop; only a timer
    // still runs there to close it.
    QTimer leitor;
    QObject::connect(&leitor, &QTimer::timeout, [&] {
        QWidget *alerta = QApplication::activeModalWidget();
        // The register screen is modal too, and Esc must not reach it.
        if (!alerta || alerta->objectName() != u"FAlerta"_s)
            return;
        if (auto *texto = alerta->findChild<QLabel *>(u"texto"_s))
            mensagens << texto->text();
        QTest::keyClick(alerta->focusWidget() ? alerta->focusWidget() : alerta, Qt::Key_Escape);
    });
    leitor.start(10);
    const auto digita = [](QLineEdit *edit, const QString &texto) {
        QTest::mouseDClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(edit, texto);
    };
    NoCadastro(true, [&](TFCadastroCidade &tela, DataSet &tab) {
        ASSERT_TRUE(MostraTelaAtiva(tela));
        digita(tela.edtNome, u"Cidade Nova"_s);
        tab.FieldByName(u"uf"_s).SetAsString(u"PB"_s);
        digita(tela.edtCodigoIBGE, u"2500502"_s);
        QTest::mouseClick(tela.BtnConfirmar(), Qt::LeftButton);
        ASSERT_TRUE(tela.isVisible());
        QTest::qWait(20);
        digita(tela.edtCodigoIBGE, u"2599999"_s);
        QTest::mouseClick(tela.BtnConfirmar(), Qt::LeftButton);
        EXPECT_FALSE(tela.isVisible());
    });
    leitor.stop();
    ASSERT_FALSE(mensagens.isEmpty());
    EXPECT_EQ(mensagens.first(), u"Código IBGE 2500502 já Informado no Código %1"_s.arg(pb));
    // After the refusal only the success message may follow; a second refusal would show up here.
    EXPECT_EQ(mensagens.mid(1), QStringList{u"Operação realizada com sucesso!"_s});
    EXPECT_EQ(Inteiro(u"select count(*) from cidade where codigomunicipio = 2599999"_s), 1);
}

TEST_F(CidadeTest, MesmoNomeEmOutraUFEGravado)
{
    Lista().Open();
    NoCadastro(true, [&](TFCadastroCidade &tela, DataSet &tab) {
        tab.FieldByName(u"nomecidade"_s).SetAsString(u"Alagoinha"_s);
        tab.FieldByName(u"uf"_s).SetAsString(u"SP"_s);
        tab.FieldByName(u"codigomunicipio"_s).SetAsInteger(9999998);
        tela.BtnConfirmar()->click();
        EXPECT_FALSE(tela.isVisible()) << m_respondedor.Textos().join(u" | "_s).toStdString();
    });
    // The two existing ones, PB and PE, plus the new one in SP.
    EXPECT_EQ(Inteiro(u"select count(*) from cidade where nomecidade = 'Alagoinha'"_s), 3);
}

TEST_F(CidadeTest, LookupNomeEUFOrdenadoPorNomeDepoisUF)
{
    TDBLookupComboBoxC combo;
    // Disabled first, so the check below proves that Lista enabled it.
    combo.setEnabled(false);
    M().Lista(combo);
    // Without a data source the drop-down is enabled.
    EXPECT_TRUE(combo.isEnabled());
    const int pb = combo.findText(u"Alagoinha - PB"_s);
    // findText gives -1 when the text is missing, and the rows after it are counted from this one.
    ASSERT_GE(pb, 0);
    EXPECT_EQ(combo.itemText(pb + 1), u"Alagoinha - PE"_s);
    EXPECT_EQ(combo.itemData(pb).toInt(), CodigoDe(u"Alagoinha"_s, u"PB"_s));
    EXPECT_EQ(combo.itemText(pb + 2), u"Alagoinha do Piauí - PI"_s);
    // The database's own ordering decides the expected first row.
    EXPECT_EQ(combo.itemText(0),
              Valor(u"select nomecidade || ' - ' || uf from cidade order by nomecidade, uf limit 1"_s));
}
} // namespace
