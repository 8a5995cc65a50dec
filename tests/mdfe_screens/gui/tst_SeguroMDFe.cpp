/*
 * Tests the insurance register of an MDF-e together with the endorsements kept under each
 * insurance. The fixture creates an insurer and a contractor and shows the insurance list;
 * NovoSeguro then opens a new row's window and runs a test's steps inside it. The policy chosen
 * there fills in the insurer, the number and the responsible party, and the responsible party
 * decides whether a contractor is required or removed. Results are read back by SQL from the
 * insurance, endorsement and history tables, so tests that loop over cases empty the insurance
 * table before each one.
 */
#include "FilhosMDFeTeste.h"

#include "cFuncoesModuloApoliceSeguro.h"
#include "cFuncoesModuloAverbacao_MDFE.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloContratante.h"
#include "cFuncoesModuloSeguro_MDFE.h"

#include "DBLookupComboBoxC.h"

#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
class SeguroMDFeTest : public FilhosMDFeTest
{
protected:
    void SetUp() override
    {
        FilhosMDFeTest::SetUp();
        // The inserts below need the base fixture ready, and a fatal failure or skip there does
        // not stop this function by itself.
        if (HasFatalFailure() || IsSkipped())
            return;
        Usa(cFuncoesModuloSeguro_MDFE::Modulo());
        Usa(cFuncoesModuloAverbacao_MDFE::Modulo());
        CodSeguradora = Inteiro(u"insert into seguradora (razaosocialnome) values ('Seguradora Um') "
                                "returning codseguradora"_s);
        CodContratante = Inteiro(u"insert into contratante (razaosocialnome, cnpjcpf) values ('Cliente', "
                                 "'11222333000181') returning codcontratante"_s);
        m_painel = std::make_unique<QWidget>();
        m_painel->show();
        Seguros().ChamaLista(*m_painel, CodMDFe, nullptr);
    }
    void TearDown() override
    {
        // The list goes before the panel that shows it, and the contractor and policy data modules
        // before the base class tears down.
        Seguros().LiberaLista();
        m_painel.reset();
        cFuncoesModuloContratante::Modulo().LiberaDM();
        cFuncoesModuloApoliceSeguro::Modulo().LiberaDM();
        FilhosMDFeTest::TearDown();
    }
    static TModuloFilho &Seguros() { return cFuncoesModuloSeguro_MDFE::Modulo(); }
    DataSet &Tab() { return Seguros().DM().Tab; }
    // Inserts a policy straight into the table and returns its key. The insurer is placed in the
    // SQL as text, so it can be a key or the word null.
    int Apolice(const QString &responsavel, bool comSeguradora = true)
    {
        return Inteiro(u"insert into apolice_seguro (codseguradora, responsavel, numero_apolice) values (%1, '%2', "
                       "'AP-77') returning codapolice"_s.arg(comSeguradora ? QString::number(CodSeguradora) : u"null"_s,
                                                             responsavel));
    }
    // The insurer is SQL text here too: callers pass "null" for a row without one, or the key as
    // digits.
    int Seguro(int mdfe, const QString &seguradora)
    {
        return Inteiro(u"insert into seguromdfe (codmdfe, codseguradora, responsavel) values (%1, %2, 'Emitente') "
                       "returning codseguromdfe"_s.arg(QString::number(mdfe), seguradora));
    }
    // Each call stores two endorsements, so the totals in the tests go up in twos.
    void Averbacoes(int seguro, int mdfe)
    {
        Empresa().Executa(u"insert into averbacaoseguro (codseguromdfe, codmdfe, numeroaverbacao) "
                          "values (%1, %2, 'A1'), (%1, %2, 'A2')"_s.arg(seguro)
                              .arg(mdfe));
    }
    int Contagem(const QString &tabela) { return Inteiro(u"select count(*) from %1"_s.arg(tabela)); }
    // The user's choice of the row with `chave` in the combo.
    static void Escolhe(TDBLookupComboBoxC *combo, int chave)
    {
        // findData gives -1 when no row has the key; the assertion then leaves the combo as it
        // was.
        const int indice = combo->findData(chave);
        ASSERT_GE(indice, 0);
        combo->setCurrentIndex(indice);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so code connected to that signal would not run without this line.
        Q_EMIT combo->activated(indice);
    }
    // A new insurance row's register, with `acao` run on it.
    void NovoSeguro(const std::function<void(TFCadastroSeguro_MDFE &)> &acao)
    {
        bool rodou = false;
        // The callback is set up before Novo because the window is modal: the steps in acao run
        // while Novo is still executing, and rodou proves that they did.
        NoModalFilho(
            u"FCadastroSeguro_MDFE"_s, [&](QWidget &t) { acao(static_cast<TFCadastroSeguro_MDFE &>(t)); }, &rodou);
        Seguros().Novo(&Seguros().DM().DSLista, CodMDFe);
        ASSERT_TRUE(rodou);
    }

    int CodSeguradora = 0;
    int CodContratante = 0;
    std::unique_ptr<QWidget> m_painel;
};

TEST_F(SeguroMDFeTest, ResponsavelDaApoliceDecideOContratante)
{
    struct Caso
    {
        QString responsavel;
        bool emitente;
    };
    // Spaces around the word and its case must not matter when the issuer is recognised; "
    // emitente " and "EMITENTE" behave like "Emitente".
    const Caso casos[] = {
        {u"Emitente"_s, true}, {u" emitente "_s, true}, {u"EMITENTE"_s, true}, {u"Contratante"_s, false}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.responsavel.toStdString());
        // The query at the end reads the table without a filter, so each case has to start with no
        // rows.
        Empresa().Executa(u"delete from seguromdfe"_s);
        const int apolice = Apolice(c.responsavel);
        NovoSeguro([&](TFCadastroSeguro_MDFE &tela) {
            EXPECT_FALSE(tela.dblcontratante->isEnabled()) << "sem apólice o contratante fica desligado";
            // A contractor is put in before the policy is applied, so that the null check below
            // shows whether the policy removed it or left it.
            Tab().FieldByName(u"codcontratante"_s).SetAsInteger(CodContratante);
            tela.AplicaApolice(apolice);
            EXPECT_EQ(tela.dblcontratante->isEnabled(), !c.emitente);
            EXPECT_EQ(tela.btnPesquisaContratante->isEnabled(), !c.emitente);
            // The field is required exactly when it can be edited; a required but disabled field
            // could not be filled by the user.
            EXPECT_EQ(tela.dblcontratante->_01Obrigatorio(), !c.emitente);
            EXPECT_EQ(Tab().FieldByName(u"codcontratante"_s).IsNull(), c.emitente);
            // Whatever put a contractor back, an issuer-responsible row is saved without one.
            Tab().FieldByName(u"codcontratante"_s).SetAsInteger(CodContratante);
            ClicaFilho(tela, u"BtnConfirmar"_s);
            EXPECT_FALSE(tela.isVisible());
        });
        // concat_ws skips nulls, so coalesce turns a missing contractor into 0 and the row still
        // has five parts. The responsible party is expected as the policy has it, spaces and case
        // included, although the comparison ignores both.
        EXPECT_EQ(Valor(u"select concat_ws(';', responsavel, numeroapolice, codseguradora, codapolice, "
                        "coalesce(codcontratante, 0)) from seguromdfe"_s),
                  u"%1;AP-77;%2;%3;%4"_s.arg(c.responsavel)
                      .arg(CodSeguradora)
                      .arg(apolice)
                      .arg(c.emitente ? 0 : CodContratante));
    }
}

TEST_F(SeguroMDFeTest, ConfirmarSemApoliceOuSemContratanteExigidoNaoGrava)
{
    NovoSeguro([&](TFCadastroSeguro_MDFE &tela) {
        // Nothing has been chosen yet, so the missing policy is what stops the save.
        ClicaFilho(tela, u"BtnConfirmar"_s);
        EXPECT_TRUE(tela.isVisible());
        EXPECT_EQ(m_respondedor.Textos().last(),
                  u"Selecione uma apólice cadastrada antes de confirmar. Se a apólice ainda não existe, cadastre em "
                  "Cadastros > Apólice de Seguro."_s);
        // A policy of the contractor passes the first check and makes the contractor required; the
        // row has none, so the second Confirmar is refused as well.
        tela.AplicaApolice(Apolice(u"Contratante"_s));
        ClicaFilho(tela, u"BtnConfirmar"_s);
        EXPECT_TRUE(tela.isVisible()) << "o contratante é exigido";
        EXPECT_TRUE(m_respondedor.Textos().last().contains(u"Contratante"_s));
        // Limpar takes the policy and what it brought.
        ClicaFilho(tela, u"btnLimparApolice"_s);
        EXPECT_TRUE(Tab().FieldByName(u"codapolice"_s).IsNull());
        EXPECT_TRUE(Tab().FieldByName(u"responsavel"_s).IsNull());
        EXPECT_TRUE(Tab().FieldByName(u"codseguradora"_s).IsNull());
        // With the policy gone the contractor is disabled again, as it was when the window opened.
        EXPECT_FALSE(tela.dblcontratante->isEnabled());
        ClicaFilho(tela, u"BtnCancelar"_s);
    });
    // Two refused confirmations followed by Cancelar must not leave a row.
    EXPECT_EQ(Contagem(u"seguromdfe"_s), 0);
}

TEST_F(SeguroMDFeTest, LinhaSemSeguradoraAparecePodeSerExcluidaComAsAverbacoes)
{
    // One insurance without an insurer and one with it, each with two endorsements. A list query
    // that joined the insurer strictly would drop the first, and it could not be selected for
    // deletion.
    const int semSeguradora = Seguro(CodMDFe, u"null"_s);
    const int outro = Seguro(CodMDFe, QString::number(CodSeguradora));
    Averbacoes(semSeguradora, CodMDFe);
    Averbacoes(outro, CodMDFe);
    TFListaFilho &lista = *Seguros().Lista();
    // The rows were inserted by SQL after SetUp had shown the list, so it is loaded again before
    // they are counted.
    lista.IniciaLista();
    DataSet &q = Seguros().DM().QLista;
    ASSERT_EQ(q.RecordCount(), 2);
    ASSERT_TRUE(q.Locate(u"codseguromdfe"_s, semSeguradora));
    // The answer is queued before the click, because the confirmation question is asked during it.
    m_respondedor.Responde({true});
    lista.BtnApagar()->click();
    EXPECT_EQ(Inteiro(u"select count(*) from seguromdfe where codseguromdfe = %1"_s.arg(semSeguradora)), 0);
    EXPECT_EQ(Inteiro(u"select count(*) from averbacaoseguro where codseguromdfe = %1"_s.arg(semSeguradora)), 0);
    // Of the four endorsements only the two of the deleted insurance go.
    EXPECT_EQ(Contagem(u"averbacaoseguro"_s), 2) << "as do outro seguro ficam";
    EXPECT_EQ(q.RecordCount(), 1);
    // The deletion leaves one history record under the key of the deleted row.
    EXPECT_EQ(
        Inteiro(u"select count(*) from historicoregistro where modulo = 'Seguro MDF-e' and codregistro = %1"_s.arg(
            semSeguradora)),
        1);
}

// As a user met it: a new row, a policy of the contractor and a contractor chosen in their
// combos, an endorsement added (which stores the row early), then Confirmar or Cancelar. Before,
// Confirmar did nothing on the row stored early and only Cancelar (deleting it) got out.
TEST_F(SeguroMDFeTest, AverbacaoEmSeguroNovoGravaOSeguroAntesEDepoisConfirmaOuCancela)
{
    // seguros is the number of rows expected in both tables, since the one insurance has one
    // endorsement: 1 and 1 after Confirmar, 0 and 0 after Cancelar.
    struct Caso
    {
        const char *botao;
        int seguros;
        QStringList auditoria; // of the insurance row, in order
        QString mensagem;
    };
    const Caso casos[] = {
        {"BtnConfirmar", 1, {u"Inserção"_s}, u"Operação realizada com sucesso!"_s},
        {"BtnCancelar", 0, {u"Inserção"_s, u"Exclusão"_s}, u"Operação Cancelada Com Sucesso!"_s},
    };
    const int apolice = Apolice(u"Contratante"_s);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.botao);
        Empresa().Executa(u"delete from seguromdfe"_s);
        int chave = 0;
        NovoSeguro([&](TFCadastroSeguro_MDFE &tela) {
            // The new row already has its key before it is stored. It is kept outside the callback
            // because the history is searched by it after the window has closed, when the row may
            // be gone.
            chave = Tab().FieldByName(u"codseguromdfe"_s).AsInteger();
            Escolhe(tela.dblApolice, apolice);
            ASSERT_TRUE(tela.dblcontratante->isEnabled());
            Escolhe(tela.dblcontratante, CodContratante);
            TModuloFilho &averbacoes = cFuncoesModuloAverbacao_MDFE::Modulo();
            ASSERT_NE(averbacoes.Lista(), nullptr);
            // The endorsement list inside the window already hangs on the new key, so an
            // endorsement added there belongs to this insurance.
            EXPECT_EQ(averbacoes.Lista()->CodigoPai, chave);
            bool rodou = false;
            // A second modal window opens over the first one; its callback is set up here and runs
            // during the click on BtnNovo below.
            NoModalFilho(
                u"FCadastroAverbacao_MDFE"_s,
                [&](QWidget &t) {
                    EXPECT_EQ(Inteiro(u"select count(*) from seguromdfe where codseguromdfe = %1"_s.arg(chave)), 1)
                        << "o seguro é gravado antes da averbação";
                    EXPECT_EQ(averbacoes.DM().Tab.FieldByName(u"codmdfe"_s).AsInteger(), CodMDFe);
                    auto *numero = t.findChild<QLineEdit *>(u"edtNumeroAverbacao"_s);
                    ASSERT_NE(numero, nullptr);
                    numero->setFocus();
                    // The number is typed as key presses, so it goes through the edit's own input
                    // handling instead of being written to the dataset.
                    QTest::keyClicks(numero, u"AV-1"_s);
                    ClicaFilho(t, u"BtnConfirmar"_s);
                    EXPECT_FALSE(t.isVisible()) << m_respondedor.Textos().join(u" | "_s).toStdString();
                },
                &rodou);
            averbacoes.Lista()->BtnNovo()->click();
            ASSERT_TRUE(rodou);
            EXPECT_EQ(Valor(u"select numeroaverbacao from averbacaoseguro where codseguromdfe = %1"_s.arg(chave)),
                      u"AV-1"_s);
            // The row is in the table by now, so Confirmar has to finish an already stored
            // insurance and Cancelar has to delete it with its endorsement.
            ClicaFilho(tela, QString::fromLatin1(c.botao));
            EXPECT_FALSE(tela.isVisible()) << m_respondedor.Textos().join(u" | "_s).toStdString();
        });
        EXPECT_EQ(m_respondedor.Textos().last(), c.mensagem);
        EXPECT_EQ(Contagem(u"seguromdfe"_s), c.seguros);
        EXPECT_EQ(Contagem(u"averbacaoseguro"_s), c.seguros);
        if (c.seguros) {
            EXPECT_EQ(Valor(u"select concat_ws(';', responsavel, codapolice, codcontratante) from seguromdfe"_s),
                      u"Contratante;%1;%2"_s.arg(apolice).arg(CodContratante));
        }
        // The early save counts as the only insertion: Confirmar must not log a second one, while
        // Cancelar adds an "Exclusão" after it.
        EXPECT_EQ(Valor(u"select string_agg(tipoalteracao, ',' order by codhistoricoregistro) from historicoregistro "
                        "where modulo = 'Seguro MDF-e' and codregistro = %1"_s.arg(chave)),
                  c.auditoria.join(u','));
        // Closing the insurance window must also release the endorsement list it held, or the next
        // case would start with the old one.
        EXPECT_EQ(cFuncoesModuloAverbacao_MDFE::Modulo().Lista(), nullptr);
    }
}

TEST_F(SeguroMDFeTest, ExcluirTodosPorMDFeSoDoManifesto)
{
    const int outroMDFe = Inteiro(u"insert into mdfe (modelo, serie) values ('58', '1') returning codmdfe"_s);
    // Two insurances of this manifest and one of another, two endorsements each: four endorsements
    // have to go and two stay.
    Averbacoes(Seguro(CodMDFe, u"null"_s), CodMDFe);
    Averbacoes(Seguro(CodMDFe, u"null"_s), CodMDFe);
    Averbacoes(Seguro(outroMDFe, u"null"_s), outroMDFe);
    EXPECT_TRUE(cFuncoesModuloAverbacao_MDFE::ExcluirTodosPorMDFe(CodMDFe));
    EXPECT_EQ(Inteiro(u"select count(*) from averbacaoseguro where codmdfe = %1"_s.arg(CodMDFe)), 0);
    EXPECT_EQ(Inteiro(u"select count(*) from averbacaoseguro where codmdfe = %1"_s.arg(outroMDFe)), 2);
    // The endorsements were removed first, by manifest; the insurances follow and only the other
    // manifest's row remains.
    EXPECT_TRUE(Seguros().ExcluirTodos(CodMDFe));
    EXPECT_EQ(Contagem(u"seguromdfe"_s), 1);
}
} // namespace
