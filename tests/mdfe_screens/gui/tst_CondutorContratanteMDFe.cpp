/*
 * Drives the driver, contractor and authorised CNPJ/CPF lists of a manifest through their real
 * screens and checks the rows left in the database. A test calls `Mostra` to make a member current
 * and show its list, then a button of that list opens the register, which `Confirma` fills and
 * confirms from a handler set up beforehand. `m_membro` is the shared state: `Lista`, `Tab` and
 * `NovoComLookup` act on the member `Mostra` was given last. Refusals are recognised by the
 * register staying open and by the texts the responder collected.
 */
#include "FilhosMDFeTeste.h"

#include "cFuncoesModuloCnpj_Cpf_Mdfe.h"
#include "cFuncoesModuloCondutor_No_MDFE.h"
#include "cFuncoesModuloContratante_MDFE.h"

#include "DBEditC.h"
#include "DBLookupComboBoxC.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloCondutorMDFE.h"
#include "cFuncoesModuloContratante.h"

#include "uFuncoesDocumentos.h"

#include <QFocusEvent>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The driver, contractor and authorised CNPJ/CPF members over one manifest: each test shows
// the member's list in a panel and answers its register through `Confirma`.
class MembrosSimplesMDFeTest : public FilhosMDFeTest
{
protected:
    void SetUp() override
    {
        FilhosMDFeTest::SetUp();
        // A fatal failure or a skip in the base only ends the base's own `SetUp`, so it is checked
        // again here before the panel is built.
        if (HasFatalFailure() || IsSkipped())
            return;
        m_painel = std::make_unique<QWidget>();
        m_painel->show();
    }
    void TearDown() override
    {
        // The lists live in the panel: freed first.
        for (TModuloFilho *m : m_mostrados)
            m->LiberaLista();
        m_painel.reset();
        // These modules are reached through static calls and would outlive the fixture, carrying
        // their datasets into the next test, unless they are freed here.
        cFuncoesModuloCondutorMDFE::Modulo().LiberaDM();
        cFuncoesModuloContratante::Modulo().LiberaDM();
        FilhosMDFeTest::TearDown();
    }
    // Each call adds the member to `m_mostrados`, even one already there. A test that shows a
    // member for two manifests and releases its list in between has `LiberaLista` called on it
    // again in `TearDown`, so that method must bear repeated calls.
    void Mostra(TModuloFilho &membro, int mdfe)
    {
        Usa(membro);
        m_membro = &membro;
        m_mostrados << &membro;
        membro.ChamaLista(*m_painel, mdfe, nullptr);
    }
    // The list reads `QLista` while the register edits `Tab`, so a test fills an open register by
    // writing to `Tab`.
    DataSet &Lista() { return m_membro->DM().QLista; }
    DataSet &Tab() { return m_membro->DM().Tab; }
    // The register `tela` opened by `abre`, filled by `preenche`, then Confirmar; whether it
    // closed. The last message at that moment goes to `Mensagem`.
    bool Confirma(const QString &tela, const std::function<void()> &abre,
                  const std::function<void(QWidget &)> &preenche)
    {
        bool rodou = false;
        bool fechou = false;
        // The handler is set up before `abre` runs, because `abre` is the click that opens the
        // register and `rodou` is read as soon as it returns.
        NoModalFilho(
            tela,
            [&](QWidget &t) {
                preenche(t);
                ClicaFilho(t, u"BtnConfirmar"_s);
                fechou = !t.isVisible();
                // `value` gives an empty string for index -1, so a register confirmed before any
                // message was shown leaves `Mensagem` empty, where `last()` needs a non-empty
                // list.
                Mensagem = m_respondedor.Textos().value(m_respondedor.Textos().size() - 1);
                // A refused register is still open and has to be cancelled here, or the click
                // inside `abre` would go on waiting for it.
                if (!fechou)
                    ClicaFilho(t, u"BtnCancelar"_s);
            },
            &rodou);
        abre();
        // Without this check a register that never opened would return false and pass for a
        // refusal.
        EXPECT_TRUE(rodou) << tela.toStdString();
        return fechou;
    }
    bool NovoComLookup(const QString &tela, const QString &campo, int codigo)
    {
        return Confirma(
            tela, [&] { m_membro->Lista()->BtnNovo()->click(); },
            [&](QWidget &) { Tab().FieldByName(campo).SetAsInteger(codigo); });
    }
    int Linhas(const QString &tabela, int mdfe)
    {
        return Inteiro(u"select count(*) from %1 where codmdfe = %2"_s.arg(tabela).arg(mdfe));
    }

    QString Mensagem;
    std::unique_ptr<QWidget> m_painel;
    TModuloFilho *m_membro = nullptr;
    QList<TModuloFilho *> m_mostrados;
};

TEST_F(MembrosSimplesMDFeTest, DecimoPrimeiroCondutorRecusadoContandoOsDeInclusao)
{
    // Twelve drivers with separate roles: 0 to 8 are linked by SQL, 9 goes through the register,
    // 10 takes its place by SQL, and 11 stays off the manifest as the target of the later Alterar.
    QList<int> condutores;
    for (int i = 0; i < 12; ++i)
        condutores << Inteiro(u"insert into condutormdfe (nomecondutor, cpfcondutor) values ('Condutor %1', '%1') "
                              "returning codcondutor"_s.arg(i));
    // Nine from the register, the tenth as a driver inclusion writes it.
    for (int i = 0; i < 9; ++i)
        Empresa().Executa(
            u"insert into condutornomdfe (codmdfe, codcondutor) values (%1, %2)"_s.arg(CodMDFe).arg(condutores[i]));
    Mostra(cFuncoesModuloCondutor_No_MDFE::Modulo(), CodMDFe);
    Lista().Refresh();
    ASSERT_TRUE(NovoComLookup(u"FCadastroCondutor_No_MDFE"_s, u"codcondutor"_s, condutores[9]));
    // The tenth row is swapped for one the register did not write. The count is ten again, and the
    // limit has to be found from the rows themselves, whoever wrote them.
    Empresa().Executa(u"delete from condutornomdfe where codcondutor = %1"_s.arg(condutores[9]));
    Empresa().Executa(
        u"insert into condutornomdfe (codmdfe, codcondutor) values (%1, %2)"_s.arg(CodMDFe).arg(condutores[10]));
    Lista().Refresh();
    ASSERT_EQ(Lista().RecordCount(), 10);
    // The handler does nothing; its only use is to set `abriu` if the register shows. The limit
    // must be told before the register opens.
    bool abriu = false;
    NoModalFilho(
        u"FCadastroCondutor_No_MDFE"_s, [](QWidget &) {}, &abriu, 20);
    m_membro->Lista()->BtnNovo()->click();
    EXPECT_FALSE(abriu);
    EXPECT_EQ(m_respondedor.Textos().last(), u"Limite de Contudor Excedido!"_s);
    // Alterar still works: into a driver already on the manifest is the standard refusal.
    ASSERT_TRUE(Lista().Locate(u"codcondutor"_s, condutores[10]));
    EXPECT_FALSE(Confirma(
        u"FCadastroCondutor_No_MDFE"_s, [&] { m_membro->Lista()->BtnAlterar()->click(); },
        [&](QWidget &) { Tab().FieldByName(u"codcondutor"_s).SetAsInteger(condutores[0]); }));
    EXPECT_TRUE(Mensagem.contains(u"já Informado"_s)) << Mensagem.toStdString();
    ASSERT_TRUE(Lista().Locate(u"codcondutor"_s, condutores[10]));
    // Driver 11 is on no row, so the change passes although the manifest already has ten: the
    // limit holds for new rows and not for edits.
    EXPECT_TRUE(Confirma(
        u"FCadastroCondutor_No_MDFE"_s, [&] { m_membro->Lista()->BtnAlterar()->click(); },
        [&](QWidget &) { Tab().FieldByName(u"codcondutor"_s).SetAsInteger(condutores[11]); }));
    m_respondedor.Responde({true});
    m_membro->Lista()->BtnApagar()->click();
    EXPECT_EQ(Linhas(u"condutornomdfe"_s, CodMDFe), 9);
    // One row is expected although two drivers were removed: the first went by plain SQL and only
    // the second through Apagar.
    EXPECT_EQ(Inteiro(u"select count(*) from historicoregistro where modulo = 'Condutor no MDFE' "
                      "and tipoalteracao = 'Exclusão'"_s),
              1);
}

// A driver once per manifest; a contractor may be on it twice (two freights of one party).
TEST_F(MembrosSimplesMDFeTest, CondutorUmaVezContratanteRepetido)
{
    const int condutor =
        Inteiro(u"insert into condutormdfe (nomecondutor, cpfcondutor) values ('Ana', '1') returning codcondutor"_s);
    const int contratante = Inteiro(u"insert into contratante (razaosocialnome, cnpjcpf) values ('Cliente', "
                                    "'11222333000181') returning codcontratante"_s);
    // The second manifest shows that a repetition is judged per manifest: the driver already on
    // `CodMDFe` is accepted once here too.
    const int outroMDFe = Inteiro(u"insert into mdfe (modelo, serie) values ('58', '1') returning codmdfe"_s);
    struct Caso
    {
        TModuloFilho *membro;
        QString tela;
        QString campo;
        QString tabela;
        int codigo;
        bool repete;
    };
    const Caso casos[] = {
        {&cFuncoesModuloCondutor_No_MDFE::Modulo(), u"FCadastroCondutor_No_MDFE"_s, u"codcondutor"_s,
         u"condutornomdfe"_s, condutor, false},
        {&cFuncoesModuloContratante_MDFE::Modulo(), u"FCadastroContratante_MDFE"_s, u"codcontratante"_s,
         u"mdfecontratante"_s, contratante, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tela.toStdString());
        for (int mdfe : {CodMDFe, outroMDFe}) {
            Mostra(*c.membro, mdfe);
            EXPECT_TRUE(NovoComLookup(c.tela, c.campo, c.codigo));
            // Only the messages after this point belong to the second attempt, so a text left by
            // an earlier case cannot satisfy the check.
            const qsizetype antes = m_respondedor.Textos().size();
            EXPECT_EQ(NovoComLookup(c.tela, c.campo, c.codigo), c.repete);
            const QString ditos = m_respondedor.Textos().mid(antes).join(u'\n');
            EXPECT_EQ(ditos.contains(u"já Informado"_s), !c.repete) << ditos.toStdString();
            EXPECT_EQ(Linhas(c.tabela, mdfe), c.repete ? 2 : 1);
            c.membro->LiberaLista();
        }
        // The list shows the registered rows' columns.
        Mostra(*c.membro, CodMDFe);
        EXPECT_EQ(Lista().RecordCount(), c.repete ? 2 : 1);
        EXPECT_EQ(Lista().FieldByName(c.campo).AsInteger(), c.codigo);
    }
    // `m_membro` is still the contractor here, because that case is the last in `casos`; putting
    // another case after it would break this line.
    EXPECT_EQ(Lista().FieldByName(u"razaosocialnome"_s).AsString(), u"Cliente"_s);
}

TEST_F(MembrosSimplesMDFeTest, CnpjCpfAutorizadoFormatadoAoSairERepeticaoSemCaixa)
{
    Mostra(cFuncoesModuloCnpj_Cpf_Mdfe::Modulo(), CodMDFe);
    // Typed, then the focus leaves the edit.
    const auto digita = [&](const QString &texto) {
        // `texto` is captured by copy because the returned function runs later, when the register
        // is open and this call has ended.
        return [&, texto](QWidget &t) {
            auto &tela = static_cast<TFCadastroCnpj_Cpf_Mdfe &>(t);
            tela.edtCpfCnpj->setFocus();
            tela.edtCpfCnpj->clear();
            QTest::keyClicks(tela.edtCpfCnpj, texto);
            // The event is sent by hand, so leaving the edit does not depend on the window system
            // moving the focus.
            QFocusEvent sai(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(tela.edtCpfCnpj, &sai);
        };
    };
    const auto novo = [&](const QString &texto) {
        return Confirma(
            u"FCadastroCnpj_Cpf_Mdfe"_s, [&] { m_membro->Lista()->BtnNovo()->click(); }, digita(texto));
    };
    ASSERT_TRUE(novo(u"11.222.333/0001-81"_s));
    EXPECT_FALSE(novo(u"11222333000181"_s)) << "formatado ao sair, repete o guardado";
    EXPECT_TRUE(Mensagem.contains(u"já Informado"_s)) << Mensagem.toStdString();
    ASSERT_TRUE(novo(u"52998224725"_s));
    // Invalid: the validator's message, kept as typed; repeats compared without case.
    const qsizetype antes = m_respondedor.Textos().size();
    ASSERT_TRUE(novo(u"isento"_s));
    EXPECT_TRUE(m_respondedor.Textos().mid(antes).contains(ValidaCnpjCpf(u"isento"_s)));
    EXPECT_FALSE(novo(u"ISENTO"_s));
    EXPECT_TRUE(Mensagem.contains(u"já Informado"_s)) << Mensagem.toStdString();
    // Ordering by the key gives the order of insertion. Five entries were confirmed and three rows
    // remain: the typed 52998224725 was stored as 529.982.247-25, and the two refused repeats left
    // nothing.
    EXPECT_EQ(Valor(u"select string_agg(cpfcnpj, ';' order by codcnpjcpfmdfe) from cnpjcpfmdfe"_s),
              u"11.222.333/0001-81;529.982.247-25;isento"_s);
}
} // namespace
