/*
 * Runs administrator authorisation against a test company database:
 * SolicitaAutorizacaoAdministrador gets a scripted answer, and the tests compare its result,
 * DM1->CodFuncionarioLiberacao, the messages shown and the request that was recorded. The fixture
 * creates the employees, so their codes are known only at run time and the case tables refer to
 * them by index or placeholder. Cartao has to run before the request, because the setting it
 * writes decides whether a card or a password is asked for. The last test works on the TFADM
 * screen itself, with key presses.
 */
#include "EmpresaLogada.h"
#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "uADM.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
class AutorizacaoTest : public TesteComEmpresaLogada
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the employees below are created through Empresa().
        TesteComEmpresaLogada::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested here before the company is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_admin = Empresa().CodFuncionario;
        // Carla is the common employee, and Davi below is an administrator who is also inactive,
        // so a refusal of Davi comes from being inactive and not from lacking the role.
        m_comum = Empresa().CriaFuncionario(u"Carla"_s, u"carla"_s, u"c1"_s, false);
        m_inativo = Empresa().CriaFuncionario(u"Davi"_s, u"davi"_s, u"d1"_s, true, true);
    }
    // Writes the choice between card and password, and the prefix CRT that the card cases start
    // with. The prefix is written in both modes, so only the first setting differs between them.
    void Cartao(bool ligado)
    {
        Empresa().Executa(
            u"update configuracao2 set retaguardausacartaosenhaadm = %1"_s.arg(ligado ? u"true"_s : u"false"_s));
        Empresa().Executa(u"update configuracao set pdvprefixocartao = 'CRT'"_s);
    }

    RespondedorTeste m_respondedor;
    int m_admin = 0, m_comum = 0, m_inativo = 0;
};

struct CasoSenha
{
    // Becomes the last part of the test name, where gtest accepts only letters, digits and
    // underscores.
    const char *nome;
    quint8 modo;
    int funcionario; // 0 none, 1 administrator, 2 common, 3 inactive administrator
    QString senha;
    bool autoriza;
    // Empty when no message at all is expected.
    QString mensagem;
};

class SenhaTest : public AutorizacaoTest, public ::testing::WithParamInterface<CasoSenha>
{ };

TEST_P(SenhaTest, ConfereNoBanco)
{
    const CasoSenha &c = GetParam();
    Cartao(false);
    // The order must follow the numbering of CasoSenha::funcionario: 2 picks m_comum, for example.
    const int codigos[] = {0, m_admin, m_comum, m_inativo};
    // A leftover code from an earlier release: a refused request must bring it back to 0, not
    // leave 77 behind.
    DM1->CodFuncionarioLiberacao = 77;
    // Queued before the call, which asks for the answer while it runs.
    m_respondedor.RespondeAutorizacao(TRespostaAutorizacao{false, QString(), codigos[c.funcionario], c.senha});
    EXPECT_EQ(SolicitaAutorizacaoAdministrador(c.modo, QString(), QString()), c.autoriza);
    EXPECT_EQ(DM1->CodFuncionarioLiberacao, c.autoriza ? codigos[c.funcionario] : 0);
    EXPECT_EQ(m_respondedor.Textos(), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
    // Must be an ASSERT, since the next lines read element 0.
    ASSERT_EQ(m_respondedor.PedidosAutorizacao().size(), 1);
    EXPECT_EQ(m_respondedor.PedidosAutorizacao()[0].modo, c.modo);
    EXPECT_FALSE(m_respondedor.PedidosAutorizacao()[0].cartao);
    // No authorisation writes operacaoadm.
    EXPECT_EQ(Empresa().Valor(u"select count(*) from operacaoadm"_s), u"0"_s);
}

// Each refusal isolates one cause. "segredo1" differs from the right password only in case, "c1"
// is Carla's right password but mode 0 wants an administrator, and mode 1 accepts that same
// password. Davi's password is right too, so he gets the message about being inactive.
INSTANTIATE_TEST_SUITE_P(
    Casos, SenhaTest,
    ::testing::Values(CasoSenha{"administrador", 0, 1, u"Segredo1"_s, true, QString()},
                      CasoSenha{"sem_funcionario", 0, 0, u"Segredo1"_s, false, u"Senha Incorreta!"_s},
                      CasoSenha{"senha_errada", 0, 1, u"segredo1"_s, false, u"Senha Incorreta!"_s},
                      CasoSenha{"comum_modo_0", 0, 2, u"c1"_s, false, u"Senha Incorreta!"_s},
                      CasoSenha{"comum_modo_1", 1, 2, u"c1"_s, true, QString()},
                      CasoSenha{"inativo", 0, 3, u"d1"_s, false, u"Usuário Inativo!"_s},
                      CasoSenha{"aspas_na_senha", 1, 2, u"c1' or '1'='1"_s, false, u"Senha Incorreta!"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

struct CasoCartao
{
    const char *nome;
    quint8 modo;
    QString cartao;  // %1 administrator, %2 common, %3 inactive
    int funcionario; // authorised: 1 administrator, 2 common; 0 refused
    QString mensagem;
};

class CartaoTest : public AutorizacaoTest, public ::testing::WithParamInterface<CasoCartao>
{ };

TEST_P(CartaoTest, ConfereOCartao)
{
    const CasoCartao &c = GetParam();
    Cartao(true);
    // Replaces by marker instead of using arg(), which fills the lowest marker present: "CRT%2"
    // would then receive the administrator's code.
    const QString cartao = QString(c.cartao)
                               .replace(u"%1"_s, QString::number(m_admin))
                               .replace(u"%2"_s, QString::number(m_comum))
                               .replace(u"%3"_s, QString::number(m_inativo));
    m_respondedor.RespondeAutorizacao(TRespostaAutorizacao{true, cartao, 0, QString()});
    EXPECT_EQ(SolicitaAutorizacaoAdministrador(c.modo, QString(), QString()), c.funcionario != 0);
    // Index 3 is not needed here: an inactive employee is refused, which is case 0.
    const int codigos[] = {0, m_admin, m_comum};
    EXPECT_EQ(DM1->CodFuncionarioLiberacao, codigos[c.funcionario]);
    EXPECT_EQ(m_respondedor.Textos(), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
    ASSERT_EQ(m_respondedor.PedidosAutorizacao().size(), 1);
    EXPECT_TRUE(m_respondedor.PedidosAutorizacao()[0].cartao);
}

// The prefix matches in any case, and what follows it must be a number that belongs to an
// employee. "CRT1;x" fails on the number and "CRT99999" on the employee, both with the same
// message.
INSTANTIATE_TEST_SUITE_P(Casos, CartaoTest,
                         ::testing::Values(CasoCartao{"administrador", 0, u"CRT%1"_s, 1, QString()},
                                           CasoCartao{"prefixo_sem_caixa", 1, u"crt%2"_s, 2, QString()},
                                           CasoCartao{"so_prefixo", 0, u"CRT"_s, 0, u"Cartão Inválido!"_s},
                                           CasoCartao{"vazio", 0, QString(), 0, u"Cartão Inválido!"_s},
                                           CasoCartao{"sem_prefixo", 0, u"%1"_s, 0, u"Cartão Inválido!"_s},
                                           CasoCartao{"resto_nao_numero", 0, u"CRT1;x"_s, 0, u"Cartão Inválido!"_s},
                                           CasoCartao{"sem_funcionario", 0, u"CRT99999"_s, 0, u"Cartão Inválido!"_s},
                                           CasoCartao{"nao_administrador", 0, u"CRT%2"_s, 0,
                                                      u"Cartão Não e de Um Usuário ADM!"_s},
                                           CasoCartao{"inativo", 1, u"CRT%3"_s, 0, u"Usuário Inativo!"_s}),
                         [](const auto &info) { return std::string(info.param.nome); });

TEST_F(AutorizacaoTest, CanceladaNaoAutoriza)
{
    Cartao(false);
    DM1->CodFuncionarioLiberacao = 5;
    // No answer was queued in the responder, which counts as a cancelled request: no message, and
    // the earlier 5 is cleared.
    EXPECT_FALSE(SolicitaAutorizacaoAdministrador(0, QString(), QString()));
    EXPECT_EQ(DM1->CodFuncionarioLiberacao, 0);
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());
}

TEST_F(AutorizacaoTest, TelaListaAdministradoresEF1VaiParaASenha)
{
    // Without this setting Davi, also an administrator, would be expected in the list.
    Empresa().Executa(u"update configuracao2 set naoexibir_usuario_inativo = true"_s);
    TFADM tela(TPedidoAutorizacao{0, true});
    tela.show();
    EXPECT_EQ(tela.width(), 367);
    EXPECT_EQ(tela.pcPrincipal()->currentWidget()->objectName(), u"TabCartao"_s);
    QTest::keyClicks(tela.edtCartao(), u"CRT12"_s);
    EXPECT_EQ(tela.Resposta().cartaoDigitado, u"CRT12"_s);
    QTest::keyClick(tela.edtCartao(), Qt::Key_F1);
    EXPECT_EQ(tela.pcPrincipal()->currentWidget()->objectName(), u"TabSenha"_s);
    // Administrators only, inactive ones left out, none chosen.
    ASSERT_EQ(tela.DBLookupComboBox1()->count(), 1);
    EXPECT_EQ(tela.DBLookupComboBox1()->itemText(0), u"Ana Souza"_s);
    EXPECT_EQ(tela.DBLookupComboBox1()->currentIndex(), -1);
    EXPECT_EQ(tela.Resposta().codfuncionario, 0);
    tela.DBLookupComboBox1()->setCurrentIndex(0);
    QTest::keyClicks(tela.edtSenha(), u"Segredo1"_s);
    const TRespostaAutorizacao r = tela.Resposta();
    EXPECT_FALSE(r.cartao);
    EXPECT_EQ(r.codfuncionario, m_admin);
    EXPECT_EQ(r.senha, u"Segredo1"_s);

    // Mode 1 lists common employees too: Ana and Carla make 2, with Davi still hidden by the
    // setting above.
    TFADM todos(TPedidoAutorizacao{1, false});
    EXPECT_EQ(todos.DBLookupComboBox1()->count(), 2);
}
} // namespace
