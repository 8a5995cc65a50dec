/*
 * Tests the driver register from the new-row default and the CPF and phone formats to the search,
 * the history and the list's column widths. Entry tests go through NoCadastro, which opens the
 * list and calls Novo while a callback works on the modal screen. The search and history tests arm
 * QuandoModal themselves and read the result after the module call returns. Drivers that a test
 * needs beforehand are inserted by SQL, before the dataset that shows them is opened.
 */
#include "CadastrosTeste.h"
#include "TelaLegivel.h"
#include "TestSupport.h"

#include "DBComboBoxC.h"
#include "DBEditC.h"
#include "DBGridC.h"
#include "UCadastroCondutorMDFE.h"
#include "uHistoricoPadrao.h"

#include <QDateEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
class CondutorTest : public CadastrosTest
{
protected:
    TModuloRegistro &M() { return cFuncoesModuloCondutorMDFE::Modulo(); }

    void NoCadastro(const std::function<void(TFCadastroCondutorMDFE &, DataSet &)> &acao)
    {
        bool abriu = false;
        QuandoModal(
            u"FCadastroCondutorMDFE"_s,
            [&](QWidget &w) {
                auto &tela = *qobject_cast<TFCadastroCondutorMDFE *>(&w);
                acao(tela, *tela.DSTabela()->GetDataSet());
            },
            &abriu);
        // Novo is given the list's data source, so the list is opened first; the callback armed
        // above waits until the screen runs its event loop.
        M().DM().QLista.Open();
        M().Novo(&M().DM().DSLista);
        EXPECT_TRUE(abriu);
    }
    // Types the CPF as a user, leaving the control for the phone.
    static void DigitaCpf(TFCadastroCondutorMDFE &tela, const QString &cpf)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(MostraTelaAtiva(tela));
        tela.edtCpf->setFocus();
        QTest::keyClicks(tela.edtCpf, cpf);
        tela.edtTelefone->setFocus();
    }
};

TEST_F(CondutorTest, NovoComecaComVinculoClt)
{
    NoCadastro([&](TFCadastroCondutorMDFE &tela, DataSet &t) {
        EXPECT_EQ(t.FieldByName(u"tipo_vinculo"_s).AsString(), u"CLT"_s);
        EXPECT_EQ(tela.cbTipoVinculo->currentText(), u"CLT"_s);
        tela.BtnCancelar()->click();
    });
}

// The same CPF is typed first as bare digits, then with its mask. Both must come to
// 529.982.247-25, or the second driver would not be recognised as a repeat.
TEST_F(CondutorTest, CpfComESemMascaraEDuplicado)
{
    int primeiro = 0;
    NoCadastro([&](TFCadastroCondutorMDFE &tela, DataSet &t) {
        t.FieldByName(u"nomecondutor"_s).SetAsString(u"Carlos"_s);
        DigitaCpf(tela, u"52998224725"_s);
        EXPECT_EQ(t.FieldByName(u"cpfcondutor"_s).AsString(), u"529.982.247-25"_s);
        // Read while the row is still being inserted, so the code must be there before saving; the
        // refusal further down has to name it.
        primeiro = t.FieldByName(u"codcondutor"_s).AsInteger();
        tela.BtnConfirmar()->click();
        EXPECT_FALSE(tela.isVisible()) << m_respondedor.Textos().join(u" | "_s).toStdString();
    });
    // The first save may leave messages of its own, so the refusal is looked for from this
    // position on. value() gives an empty text, not a crash, if none came.
    const int antes = m_respondedor.Textos().size();
    NoCadastro([&](TFCadastroCondutorMDFE &tela, DataSet &t) {
        t.FieldByName(u"nomecondutor"_s).SetAsString(u"Carlos de novo"_s);
        DigitaCpf(tela, u"529.982.247-25"_s);
        tela.BtnConfirmar()->click();
        EXPECT_TRUE(tela.isVisible());
        tela.BtnCancelar()->click();
    });
    EXPECT_EQ(m_respondedor.Textos().value(antes), u"CPF 529.982.247-25 já Informado no Código %1"_s.arg(primeiro));
    EXPECT_EQ(Inteiro(u"select count(*) from condutormdfe"_s), 1);
}

TEST_F(CondutorTest, TelefoneFormatadoAoSair)
{
    NoCadastro([&](TFCadastroCondutorMDFE &tela, DataSet &t) {
        ASSERT_TRUE(MostraTelaAtiva(tela));
        // Eleven digits give a two-digit area code and 5+4 digits, eight give a blank area code
        // and 4+4, and seven are kept as typed.
        for (const auto &[digitado, gravado] :
             QList<std::pair<QString, QString>>{{u"11987654321"_s, u"(11)98765-4321"_s},
                                                {u"12345678"_s, u"(  )1234-5678"_s},
                                                {u"1234567"_s, u"1234567"_s}}) {
            tela.edtTelefone->setFocus();
            // Selected so that the typing replaces the number left by the previous case.
            tela.edtTelefone->selectAll();
            QTest::keyClicks(tela.edtTelefone, digitado);
            tela.edtNome->setFocus();
            EXPECT_EQ(t.FieldByName(u"telefone"_s).AsString(), gravado);
        }
        tela.BtnCancelar()->click();
    });
}

TEST_F(CondutorTest, PesquisaSemArgumentosFechadaSemEscolhaDaZero)
{
    // With a driver to choose, the 0 below can come only from closing the search, not from an
    // empty list.
    Empresa().Executa(u"insert into condutormdfe (nomecondutor, cpfcondutor) values ('Dora', '1')"_s);
    bool abriu = false;
    QuandoModal(
        u"FPesquisaCondutorMDFE"_s, [](QWidget &w) { QTest::keyClick(&w, Qt::Key_Escape); }, &abriu);
    EXPECT_EQ(M().Pesquisa(), 0);
    EXPECT_TRUE(abriu);
    // Chosen, it gives the code.
    QuandoModal(u"FPesquisaCondutorMDFE"_s,
                [](QWidget &w) { qobject_cast<TFPesquisaPadrao *>(&w)->BtnConfirma()->click(); });
    EXPECT_EQ(M().Pesquisa(), Inteiro(u"select codcondutor from condutormdfe"_s));
}

TEST_F(CondutorTest, HistoricoMostraAHoraEm24Horas)
{
    const int codigo =
        Inteiro(u"insert into condutormdfe (nomecondutor, cpfcondutor) values ('Eva', '2') returning codcondutor"_s);
    // Twelve hours apart: in a 12-hour format without a marker both rows would read 01:05:00.
    for (const QString &hora : {u"01:05:00"_s, u"13:05:00"_s})
        Empresa().Executa(u"insert into historicoregistro (codfuncionario, datahora, modulo, tabelabanco, codregistro, "
                          u"sequenciaregistro, informacoes, tipoalteracao) values (%1, '2026-03-10 %2', "
                          u"'Condutor MDFE', 'condutormdfe', %3, 0, 'x', 'Alteração')"_s.arg(Empresa().CodFuncionario)
                              .arg(hora)
                              .arg(codigo));
    M().DM().QLista.Open();
    QStringList horas;
    bool abriu = false;
    QuandoModal(
        u"FHistoricoCondutorMDFE"_s,
        [&](QWidget &w) {
            auto &tela = *qobject_cast<TFHistoricoPadrao *>(&w);
            EXPECT_EQ(tela.windowTitle(), u"Histórico Condutor MDFE"_s);
            // A fixed range around the rows' date, 10/03/2026, keeps the result independent of the
            // day the test runs. The new dates count only once FiltrarHistoricoRegistro is called.
            tela.dtInicial()->setDate(QDate(2026, 3, 1));
            tela.dtFinal()->setDate(QDate(2026, 3, 31));
            tela.FiltrarHistoricoRegistro();
            DataSet &q = *tela.dsHistoricoRegistro()->GetDataSet();
            for (q.First(); !q.Eof(); q.Next())
                horas << q.FieldByName(u"datahora"_s).AsString() + u' ' + q.FieldByName(u"nomecondutor"_s).AsString();
            tela.Fecha();
        },
        &abriu);
    // The history is asked for the list's current row, which is Eva, the only driver.
    M().ChamaHistorico(&M().DM().DSLista);
    EXPECT_TRUE(abriu);
    EXPECT_EQ(horas, (QStringList{u"10/03/2026 01:05:00 Eva"_s, u"10/03/2026 13:05:00 Eva"_s}));
}
} // namespace

// The list opened with columns as wide as their titles: the CPF read "529.982.247-…" and the
// names were cut.
TEST_F(CondutorTest, ListaMostraCpfENomesInteiros)
{
    Empresa().Executa(u"insert into condutormdfe (nomecondutor, cpfcondutor, telefone) values "
                      u"('Maria Aparecida dos Santos Oliveira Pereira', '529.982.247-25', '(11)98765-4321')"_s);
    // Shown without a modal loop, so the test can inspect it directly. The local pointer destroys
    // the list before TearDown releases the module's data module.
    std::unique_ptr<TFListaRegistro> lista = M().Descritor().CriaLista(M());
    lista->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lista.get()));
    // With no row there would be no text to cut, and the next check would pass without proving
    // anything.
    ASSERT_EQ(lista->DGLista()->model()->rowCount(), 1);
    EXPECT_EQ(ColunasCortadas(*lista->DGLista()), QStringList());
    lista->close();
}
