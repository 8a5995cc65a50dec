/*
 * Checks the insurer, policy and contracting party registers by typing into their windows,
 * deleting through their modules and comparing the stored rows. The tests build their rows with
 * direct SQL or through a new record screen, then read back field values, table contents and the
 * messages collected by m_respondedor. Window handlers are registered before the call that opens
 * the window and must close it, or that call does not return. Several checks count or read a whole
 * table without a filter, so they rely on the table holding no rows but the test's own.
 */
#include "CadastrosTeste.h"

#include "DBComboBoxC.h"
#include "DBEditC.h"
#include "DBLookupComboBoxC.h"
#include "UCadastroApoliceSeguro.h"
#include "UCadastroContratante.h"
#include "UCadastroSeguradora.h"
#include "uHistoricoPadrao.h"
#include "uPesquisaPadrao.h"

#include <QDateEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Novo of a module with `acao` run on its register screen of type T.
template<typename T>
void NovoNaTelaSegApo(CadastrosTest &, TModuloRegistro &m, const QString &nome,
                      const std::function<void(T &, DataSet &)> &acao)
{
    // Set when the handler runs. Without the check at the end, a screen that never opened would
    // skip the expectations inside acao and the test would still pass.
    bool abriu = false;
    QuandoModal(
        nome,
        [&](QWidget &w) {
            auto &tela = *qobject_cast<T *>(&w);
            acao(tela, *tela.DSTabela()->GetDataSet());
        },
        &abriu);
    // The list is opened first because Novo receives its data source. By the time Novo returns,
    // acao must have closed the screen by confirming or cancelling.
    m.DM().QLista.Open();
    m.Novo(&m.DM().DSLista);
    EXPECT_TRUE(abriu);
}

// Types into an edit and leaves it for another control.
void DigitaSegApo(TDBEditC &edit, QWidget &depois, const QString &texto)
{
    // Selecting the old content makes the typed text replace it, so the same edit can be filled
    // repeatedly. An empty texto sends no keys: the edit is just entered and left. Moving the
    // focus to depois is what triggers the validation and formatting the tests look at, so the
    // window has to be active beforehand.
    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, texto);
    depois.setFocus();
}

// Shares the three modules, the SQL row builders and the deletion helper among the tests below.
class SeguradoraApoliceTest : public CadastrosTest
{
protected:
    TModuloRegistro &Seg() { return cFuncoesModuloSeguradora::Modulo(); }
    TModuloRegistro &Apo() { return cFuncoesModuloApoliceSeguro::Modulo(); }
    TModuloRegistro &Con() { return cFuncoesModuloContratante::Modulo(); }
    // Returns the generated code. Each insurer gets the same CNPJ, so rows made here differ only
    // by name and code.
    int NovaSeguradora(const QString &nome)
    {
        return Inteiro(u"insert into seguradora (razaosocialnome, cnpj) values ('%1', '11.222.333/0001-81') "
                       u"returning codseguradora"_s.arg(nome));
    }
    // numero is quoted by the statement, but seguradora and descricao are pasted in as raw SQL.
    // Pass a code or null for the insurer, and put quotes inside the description, as in 'Frota';
    // the default gives a NULL description.
    int NovaApolice(const QString &numero, const QString &seguradora, const QString &descricao = u"null"_s,
                    bool ativo = true)
    {
        return Inteiro(u"insert into apolice_seguro (numero_apolice, responsavel, codseguradora, descricao, ativo) "
                       u"values ('%1', 'Emitente', %2, %3, %4) returning codapolice"_s.arg(
                           numero, seguradora, descricao, ativo ? u"true"_s : u"false"_s));
    }
    void Exclui(TModuloRegistro &m, int codigo)
    {
        m.DM().QLista.Open();
        // The rows were inserted by SQL behind the list's back, so a list that was already open
        // has to be read again before Locate can find them.
        m.DM().QLista.Refresh();
        // A failed Locate leaves the helper here, so the deletion never runs on whatever row
        // happens to be current.
        ASSERT_TRUE(m.DM().QLista.Locate(m.Descritor().CampoCodigo, codigo));
        // The yes to the confirmation must be queued before Excluir asks for it.
        m_respondedor.Responde({true});
        m.Excluir(&m.DM().DSLista);
    }
};

TEST_F(SeguradoraApoliceTest, SeguradoraCnpjVazioMostraOValidadorEImpedeGravar)
{
    NovoNaTelaSegApo<TFCadastroSeguradora>(*this, Seg(), u"FCadastroSeguradora"_s,
                                           [&](TFCadastroSeguradora &tela, DataSet &t) {
                                               // Focus changes reach the edits only in an active
                                               // window, and the typing helper depends on them.
                                               ASSERT_TRUE(MostraTelaAtiva(tela));
                                               t.FieldByName(u"razaosocialnome"_s).SetAsString(u"Seguradora Y"_s);
                                               // Leaving the CNPJ blank must already raise one
                                               // message, before any attempt to save.
                                               DigitaSegApo(*tela.edtCnpj, *tela.edtTelefone1, QString());
                                               EXPECT_EQ(m_respondedor.Textos().size(), 1);
                                               // Eleven digits take the mobile layout with five
                                               // digits before the hyphen: 11987654321 becomes
                                               // (11)98765-4321.
                                               DigitaSegApo(*tela.edtTelefone3, *tela.edtTelefone1, u"11987654321"_s);
                                               EXPECT_EQ(t.FieldByName(u"telefone3"_s).AsString(), u"(11)98765-4321"_s);
                                               // Leaving the field only warned; confirming must
                                               // refuse as well, keep the screen open and name the
                                               // CNPJ in its last message.
                                               tela.BtnConfirmar()->click();
                                               EXPECT_TRUE(tela.isVisible());
                                               EXPECT_TRUE(m_respondedor.Textos().last().contains(u"CNPJ"_s))
                                                   << m_respondedor.Textos().join(u" | "_s).toStdString();
                                               tela.BtnCancelar()->click();
                                           });
    EXPECT_EQ(Inteiro(u"select count(*) from seguradora"_s), 0);
}

TEST_F(SeguradoraApoliceTest, SeguradoraSoDeApolicesExcluidaDeixaApolicesSemSeguradora)
{
    const int usada = NovaSeguradora(u"Usada"_s);
    const int livre = NovaSeguradora(u"Livre"_s);
    NovaApolice(u"A1"_s, QString::number(livre));
    NovaApolice(u"A2"_s, QString::number(livre));
    // Gives the first insurer a reference from seguromdfe, which must block its deletion, while
    // the other one is referenced by policies only.
    Empresa().Executa(u"insert into seguromdfe (codseguradora) values (%1)"_s.arg(usada));
    Exclui(Seg(), livre);
    EXPECT_EQ(Inteiro(u"select count(*) from seguradora where codseguradora = %1"_s.arg(livre)), 0);
    Apo().DM().QLista.Open();
    QStringList nomes;
    for (DataSet &q = Apo().DM().QLista; !q.Eof(); q.Next())
        nomes << q.FieldByName(u"seguradora_nome"_s).AsString();
    // Both policies survive the deletion and the list shows the placeholder text in place of the
    // insurer's name.
    EXPECT_EQ(nomes, (QStringList{u"(sem seguradora)"_s, u"(sem seguradora)"_s}));

    Exclui(Seg(), usada);
    EXPECT_EQ(Inteiro(u"select count(*) from seguradora where codseguradora = %1"_s.arg(usada)), 1);
    EXPECT_EQ(m_respondedor.Textos().last(), u"Não Foi Possível Excluir o Registro Selecionado!"_s);
}

TEST_F(SeguradoraApoliceTest, ApoliceResponsavelVazioRecusadoESeguradoraPelaPesquisa)
{
    const int seguradora = NovaSeguradora(u"Pela Pesquisa"_s);
    NovoNaTelaSegApo<TFCadastroApoliceSeguro>(
        *this, Apo(), u"FCadastroApoliceSeguro"_s, [&](TFCadastroApoliceSeguro &tela, DataSet &t) {
            // A new policy starts as active without the user touching the field.
            EXPECT_TRUE(t.FieldByName(u"ativo"_s).AsBoolean());
            t.FieldByName(u"numero_apolice"_s).SetAsString(u"AP-1"_s);
            ASSERT_TRUE(MostraTelaAtiva(tela));
            // The insurer through the search button beside its combo.
            QuandoModal(u"FPesquisaSeguradora"_s, [&](QWidget &w) {
                auto &pesquisa = *qobject_cast<TFPesquisaPadrao *>(&w);
                ASSERT_TRUE(pesquisa.DSPesquisa()->GetDataSet()->Locate(u"codseguradora"_s, seguradora));
                pesquisa.BtnConfirma()->click();
            });
            tela.btnPesquisaSeguradora->click();
            EXPECT_EQ(tela.dblSeguradora->currentText(), u"Pela Pesquisa"_s);
            // The search window took the activation, so the screen has to be made active again
            // before more typing.
            ASSERT_TRUE(MostraTelaAtiva(tela));
            DigitaSegApo(*tela.edtCnpjCpfResponsavel, *tela.edtDescricao, u"52998224725"_s);
            EXPECT_EQ(t.FieldByName(u"cnpjcpf_responsavel"_s).AsString(), u"529.982.247-25"_s);
            // The first combo entry stands for no choice here, and confirming with it must be
            // refused with a message naming the field.
            tela.cbResponsavel->setCurrentIndex(0);
            tela.BtnConfirmar()->click();
            EXPECT_TRUE(tela.isVisible());
            EXPECT_TRUE(m_respondedor.Textos().last().contains(u"Responsável"_s))
                << m_respondedor.Textos().join(u" | "_s).toStdString();
            // Filling just the missing field is enough for the second confirmation to save and
            // close the same screen.
            t.FieldByName(u"responsavel"_s).SetAsString(u"Contratante"_s);
            tela.BtnConfirmar()->click();
            EXPECT_FALSE(tela.isVisible()) << m_respondedor.Textos().join(u" | "_s).toStdString();
        });
    // Joining with || yields NULL if one part is NULL, so this also proves that all three columns
    // were stored.
    EXPECT_EQ(Valor(u"select responsavel || '|' || codseguradora || '|' || cnpjcpf_responsavel from apolice_seguro"_s),
              u"Contratante|%1|529.982.247-25"_s.arg(seguradora));
}

TEST_F(SeguradoraApoliceTest, ApoliceLookupSoAtivasETextoSemDescricao)
{
    // Inserted as B2, B1, B0 while the lookup expects B1 before B2, so the order comes from the
    // number. B0 would sort first but is inactive and must be absent.
    NovaApolice(u"B2"_s, u"null"_s);
    NovaApolice(u"B1"_s, u"null"_s, u"'Frota'"_s);
    NovaApolice(u"B0"_s, u"null"_s, u"null"_s, false);
    TDBLookupComboBoxC combo;
    Apo().Lista(combo);
    ASSERT_EQ(combo.count(), 2);
    // The description appears in parentheses, and a NULL one drops the parentheses too.
    EXPECT_EQ(combo.itemText(0), u"B1 - Emitente (Frota)"_s);
    EXPECT_EQ(combo.itemText(1), u"B2 - Emitente"_s);
    // The register's own list, unlike the lookup, still includes the inactive policy.
    Apo().DM().QLista.Open();
    EXPECT_EQ(Apo().DM().QLista.RecordCount(), 3);
}

TEST_F(SeguradoraApoliceTest, ApoliceUsadaExcluidaMantemACopiaDoSeguro)
{
    const int apolice = NovaApolice(u"C1"_s, u"null"_s);
    // The row keeps its own copy of the responsible party and number beside the link to the
    // policy.
    Empresa().Executa(u"insert into seguromdfe (responsavel, numeroapolice, codapolice) "
                      u"values ('Emitente', 'C1', %1)"_s.arg(apolice));
    Exclui(Apo(), apolice);
    EXPECT_EQ(Inteiro(u"select count(*) from apolice_seguro"_s), 0);
    // After the deletion the copied values remain and only the link is cleared. Without coalesce,
    // that NULL would turn the whole joined text into NULL.
    EXPECT_EQ(Valor(u"select responsavel || '|' || numeroapolice || '|' || coalesce(codapolice::text, 'NULL') "
                    u"from seguromdfe"_s),
              u"Emitente|C1|NULL"_s);
    // Deleting a policy is expected to leave no deletion entry in the audit.
    EXPECT_EQ(Auditorias(u"ApoliceSeguro"_s, u"Exclusão"_s), 0);
}

TEST_F(SeguradoraApoliceTest, ApoliceHistoricoAbreNasLinhasDaApolice)
{
    const int apolice = NovaApolice(u"H1"_s, u"null"_s);
    const int outra = NovaApolice(u"H2"_s, u"null"_s);
    // Both policies get a history row with the same date and module, so only the record code can
    // tell them apart.
    for (int codigo : {apolice, outra})
        Empresa().Executa(u"insert into historicoregistro (codfuncionario, datahora, modulo, tabelabanco, codregistro, "
                          u"sequenciaregistro, informacoes, tipoalteracao) values (%1, '2026-03-10 10:00', "
                          u"'ApoliceSeguro', 'apolice_seguro', %2, 0, 'x', 'Alteração')"_s.arg(Empresa().CodFuncionario)
                              .arg(codigo));
    Apo().DM().QLista.Open();
    // The history opens for the list's current row, so the list must stand on the wanted policy
    // first.
    ASSERT_TRUE(Apo().DM().QLista.Locate(u"codapolice"_s, apolice));
    QStringList linhas;
    bool abriu = false;
    QuandoModal(
        u"FHistoricoApoliceSeguro"_s,
        [&](QWidget &w) {
            auto &tela = *qobject_cast<TFHistoricoPadrao *>(&w);
            EXPECT_EQ(tela.windowTitle(), u"Histórico Apólice de Seguro"_s);
            // The range has to enclose the inserted date, 10 March 2026, and be set before the
            // filter runs.
            tela.dtInicial()->setDate(QDate(2026, 3, 1));
            tela.dtFinal()->setDate(QDate(2026, 3, 31));
            tela.FiltrarHistoricoRegistro();
            DataSet &q = *tela.dsHistoricoRegistro()->GetDataSet();
            for (q.First(); !q.Eof(); q.Next())
                linhas << q.FieldByName(u"codregistro"_s).AsString() + u' '
                        + q.FieldByName(u"numero_apolice"_s).AsString();
            tela.Fecha();
        },
        &abriu);
    Apo().ChamaHistorico(&Apo().DM().DSLista);
    EXPECT_TRUE(abriu);
    EXPECT_EQ(linhas, QStringList{u"%1 H1"_s.arg(apolice)});
    EXPECT_TRUE(m_respondedor.Textos().isEmpty()) << m_respondedor.Textos().join(u" | "_s).toStdString();
}

TEST_F(SeguradoraApoliceTest, ContratantePrimeiroCodigoUmCnpjCpfETelefone)
{
    NovoNaTelaSegApo<TFCadastroContratante>(
        *this, Con(), u"FCadastroContratante"_s, [&](TFCadastroContratante &tela, DataSet &t) {
            // With an empty table the code is already 1 when the screen opens, before anything is
            // saved.
            EXPECT_EQ(t.FieldByName(u"codcontratante"_s).AsInteger(), 1);
            ASSERT_TRUE(MostraTelaAtiva(tela));
            t.FieldByName(u"razaosocialnome"_s).SetAsString(u"Contratante A"_s);
            // 11 digits are a CPF, 14 a CNPJ; a wrong check digit is refused either way.
            DigitaSegApo(*tela.edtCnpj, *tela.edtTelefone1, u"52998224725"_s);
            EXPECT_EQ(t.FieldByName(u"cnpjcpf"_s).AsString(), u"529.982.247-25"_s);
            DigitaSegApo(*tela.edtCnpj, *tela.edtTelefone1, u"11222333000181"_s);
            EXPECT_EQ(t.FieldByName(u"cnpjcpf"_s).AsString(), u"11.222.333/0001-81"_s);
            EXPECT_TRUE(m_respondedor.Textos().isEmpty()) << m_respondedor.Textos().join(u" | "_s).toStdString();
            // The valid number ends in 25, so 26 breaks only the last check digit. This is the
            // first message of the test, as the two valid entries raised none.
            DigitaSegApo(*tela.edtCnpj, *tela.edtTelefone1, u"52998224726"_s);
            EXPECT_EQ(m_respondedor.Textos().size(), 1);
            // Puts a valid number back, since the record is saved further down.
            DigitaSegApo(*tela.edtCnpj, *tela.edtTelefone1, u"11222333000181"_s);
            // Ten digits take the landline layout with four digits before the hyphen: 1133334444
            // becomes (11)3333-4444.
            DigitaSegApo(*tela.edtTelefone2, *tela.edtTelefone3, u"1133334444"_s);
            EXPECT_EQ(t.FieldByName(u"telefone2"_s).AsString(), u"(11)3333-4444"_s);
            tela.BtnConfirmar()->click();
            EXPECT_FALSE(tela.isVisible()) << m_respondedor.Textos().join(u" | "_s).toStdString();
        });
    EXPECT_EQ(Valor(u"select codcontratante || '|' || cnpjcpf || '|' || telefone2 from contratante"_s),
              u"1|11.222.333/0001-81|(11)3333-4444"_s);
}
} // namespace
