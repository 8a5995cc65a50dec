/*
 * Exercises the common register behaviour through a tax regime register: inserting, editing,
 * navigating, closing, cancelling and deleting. Insertions and edits run inside a module callback,
 * where the test builds the screen, ties it to the calling list and clicks as a user would;
 * deletions need no screen. Each test then compares the messages caught by the responder with the
 * tables, the audit rows or the list's position. The deletion failure tests also read the error
 * log, and one of them puts a relay between client and server to lose or refuse chosen replies.
 */
#include "ConexaoTeste.h"
#include "FormularioTeste.h"
#include "ModulosTeste.h"
#include "PeloDisplay.h"
#include "RelayQuePerdeResposta.h"
#include "RespondedorTeste.h"
#include "TestSupport.h"

#include "util/uLogErro.h"

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
const QString kSucesso = u"Operação realizada com sucesso!"_s;
const QString kCancelado = u"Operação Cancelada Com Sucesso!"_s;
const QString kSairSemSalvar = u"Deseja sair sem salvar as informações digitadas?"_s;

// Selecting everything first makes the typed text replace what the field held. Key events are used
// so that the screen sees an edit as it would from a user.
void Digita(TDBEditC *edit, const QString &texto)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, texto);
}

class CadastroRegimeTest : public TesteComEmpresaLogada
{
protected:
    void SetUp() override
    {
        TesteComEmpresaLogada::SetUp();
        // On this early return the module pointer stays null; gtest then skips the test body, so
        // M() is not reached.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_modulo = std::make_unique<ModuloRegime>(Empresa().Conexao());
    }
    void TearDown() override
    {
        // The module works on the company's connection and therefore goes before the base class
        // tears down.
        m_modulo.reset();
        TesteComEmpresaLogada::TearDown();
    }

    ModuloRegime &M() { return *m_modulo; }
    // The register query on the first regime, browsing.
    void AbreRegistroUm()
    {
        // Closed first so that reopening runs the query with the new parameter. The record ends up
        // in Browse, whereas Alterar opens it for editing.
        M().TabCadastro.Close();
        M().TabCadastro.ParamByName(u"codregime"_s).SetAsInteger(1);
        M().TabCadastro.Open();
    }
    QString Valor(const QString &sql) { return Empresa().Valor(sql); }
    int Auditorias(const QString &tipo)
    {
        return Valor(u"select count(*) from historicoregistro where modulo = 'Regime' and tipoalteracao = '%1'"_s.arg(
                         tipo))
            .toInt();
    }
    // The list on its record at `posicao` (1-based) and the register screen on it, editing.
    void AlteraNaPosicao(int posicao, const std::function<void(TFCadastroRegime &)> &corpo)
    {
        // Alterar takes the list's current record, so the list is moved before the call. With the
        // three seeded regimes, position 2 is codregime 2.
        M().QLista.SetRecNo(posicao);
        bool chamou = false;
        ModuloCadastro::Alterar(M().m, &M().DSLista, [&](DataSource *lista) {
            TFCadastroRegime tela(M().m);
            tela.ListaChamada = lista;
            ASSERT_TRUE(MostraAtiva(tela));
            corpo(tela);
            // Set only after the body has run: an ASSERT that fails above returns from the
            // callback alone, and the check below turns that into a failure of the helper.
            chamou = true;
        });
        ASSERT_TRUE(chamou);
    }

    RespondedorTeste m_respondedor;
    std::unique_ptr<ModuloRegime> m_modulo;
};

// Snapshot of the button bar that lets a test compare all seven states at once. The expected
// values are written positionally, so the order of the fields matters: Confirmar and the four
// navigation buttons record being enabled, Cancelar and Sair record being shown.
struct Botoes
{
    bool confirmar, cancelar, sair;
    bool primeiro, anterior, proximo, ultimo;
    friend bool operator==(const Botoes &, const Botoes &) = default;
    // Lets gtest print a mismatch readably; the first record of a list under edit reads "confirmar
    // 1 cancelar 1 sair 0 nav 0011".
    friend std::ostream &operator<<(std::ostream &os, const Botoes &b)
    {
        return os << "confirmar " << b.confirmar << " cancelar " << b.cancelar << " sair " << b.sair << " nav "
                  << b.primeiro << b.anterior << b.proximo << b.ultimo;
    }
};

Botoes EstadoBotoes(const TFCadastroPadrao &tela)
{
    // isHidden reads the button's own flag, so the answer for Cancelar and Sair does not depend on
    // whether the window around them is visible.
    return {tela.BtnConfirmar()->isEnabled(), !tela.BtnCancelar()->isHidden(), !tela.BtnSair()->isHidden(),
            tela.BtnPrimeiro()->isEnabled(),  tela.BtnAnterior()->isEnabled(), tela.BtnProximo()->isEnabled(),
            tela.BtnUltimo()->isEnabled()};
}

TEST_F(CadastroRegimeTest, NovoGravaEAListaMostraORegistro)
{
    int chave = 0;
    ModuloCadastro::Novo(M().m, &M().DSLista, [&](DataSource *lista) {
        TFCadastroRegime tela(M().m);
        tela.ListaChamada = lista;
        ASSERT_TRUE(MostraAtiva(tela));
        // While inserting, the record can be confirmed or cancelled, but there is no Sair and no
        // navigation.
        EXPECT_EQ(EstadoBotoes(tela), (Botoes{true, true, false, false, false, false, false}));
        // The key is already drawn when the screen opens, before anything is stored; it lies above
        // 3 because the seeded regimes hold 1 to 3.
        chave = M().TabCadastro.FieldByName(u"codregime"_s).AsInteger();
        EXPECT_GT(chave, 3);
        Digita(tela.edtNome, u"Imune"_s);
        tela.BtnConfirmar()->click();
        EXPECT_FALSE(tela.isVisible());
    });
    EXPECT_EQ(m_respondedor.Textos(), QStringList{kSucesso});
    EXPECT_EQ(Valor(u"select nomeregime from regimetributario where codregime = %1"_s.arg(chave)), u"Imune"_s);
    // Closing after a successful insertion leaves the list on the new record.
    EXPECT_EQ(M().QLista.FieldByName(u"codregime"_s).AsInteger(), chave);
    EXPECT_EQ(Auditorias(u"Inserção"_s), 1);
}

// Buttons by the list position while editing, and with no list at all.
struct CasoNavegacao
{
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char *nome;
    int posicao;   // 0: no calling list
    bool umaLinha; // the list filtered to one row
    Botoes esperado;
};

class NavegacaoTest : public CadastroRegimeTest, public ::testing::WithParamInterface<CasoNavegacao>
{ };

TEST_P(NavegacaoTest, BotoesPelaPosicaoNaLista)
{
    const CasoNavegacao &c = GetParam();
    if (c.umaLinha) {
        // The filter leaves regime 2 alone in the list, which makes position 1 both the first and
        // the last.
        M().QLista.SetFilter(u"codregime = 2"_s);
        M().QLista.SetFiltered(true);
    }
    AlteraNaPosicao(c.posicao > 0 ? c.posicao : 1, [&](TFCadastroRegime &tela) {
        // Alterar needs a current record in a list, so the case without one opens on position 1
        // and then detaches the list. NavegacaoHabilitar has to be called for the buttons to take
        // notice.
        if (c.posicao == 0) {
            tela.ListaChamada = nullptr;
            tela.NavegacaoHabilitar();
        }
        EXPECT_EQ(EstadoBotoes(tela), c.esperado);
    });
}

// Buttons that lead nowhere are off: of three rows, the first loses Primeiro and Anterior, the
// last loses Próximo and Último, and the middle one keeps all four. A single row or no list turns
// all four off.
INSTANTIATE_TEST_SUITE_P(
    Casos, NavegacaoTest,
    ::testing::Values(CasoNavegacao{"primeiro", 1, false, {true, true, false, false, false, true, true}},
                      CasoNavegacao{"meio", 2, false, {true, true, false, true, true, true, true}},
                      CasoNavegacao{"ultimo", 3, false, {true, true, false, true, true, false, false}},
                      CasoNavegacao{"lista_de_um", 1, true, {true, true, false, false, false, false, false}},
                      CasoNavegacao{"sem_lista", 0, false, {true, true, false, false, false, false, false}}),
    [](const auto &info) { return std::string(info.param.nome); });

// Navigating away from a changed record stores it without a message, and the screen stays open on
// the next record, now in Browse.
TEST_F(CadastroRegimeTest, AlteradoGravaAntesDeNavegar)
{
    AlteraNaPosicao(1, [&](TFCadastroRegime &tela) {
        Digita(tela.edtNome, u"Simples Nacional - ME"_s);
        tela.BtnProximo()->click();
        EXPECT_TRUE(tela.isVisible());
        EXPECT_EQ(M().TabCadastro.State(), TDataSetState::Browse);
        EXPECT_EQ(M().TabCadastro.FieldByName(u"codregime"_s).AsInteger(), 2);
        EXPECT_EQ(tela.edtNome->text(), u"Lucro Presumido"_s);
        // Browsing: Confirmar off, Sair instead of Cancelar, in the middle of the list.
        EXPECT_EQ(EstadoBotoes(tela), (Botoes{false, false, true, true, true, true, true}));
        // An unchanged record just moves.
        tela.BtnUltimo()->click();
        EXPECT_EQ(M().TabCadastro.FieldByName(u"codregime"_s).AsInteger(), 3);
        EXPECT_EQ(EstadoBotoes(tela), (Botoes{false, false, true, true, true, false, false}));
    });
    EXPECT_EQ(Valor(u"select nomeregime from regimetributario where codregime = 1"_s), u"Simples Nacional - ME"_s);
    // Two moves but one audit row: only the first left a changed record behind.
    EXPECT_EQ(Auditorias(u"Alteração"_s), 1);
    EXPECT_TRUE(m_respondedor.Textos().isEmpty()) << m_respondedor.Textos().join(u'|').toStdString();
}

TEST_F(CadastroRegimeTest, F9NavegandoNaoGravaETeclasNaoFecham)
{
    // Opened directly instead of through Alterar, so that the screen starts on a record being
    // browsed.
    AbreRegistroUm();
    TFCadastroRegime tela(M().m);
    tela.ListaChamada = &M().DSLista;
    ASSERT_TRUE(MostraAtiva(tela));
    EXPECT_FALSE(tela.BtnConfirmar()->isEnabled());
    // Confirmar is hidden nowhere: F9 reaches the module's handler, which refuses a browsing record.
    QTest::keyClick(tela.edtNome, Qt::Key_F9);
    // The key press reached the handler although the button is disabled, yet nothing was audited
    // and no message appeared.
    EXPECT_EQ(tela.confirmacoes, 1);
    EXPECT_TRUE(tela.isVisible());
    EXPECT_EQ(Valor(u"select count(*) from historicoregistro"_s), u"0"_s);
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());

    // Alt+F4, Escape, close() and reject() must all leave the screen open; here it goes only
    // through Sair.
    QTest::keyClick(tela.edtNome, Qt::Key_F4, Qt::AltModifier);
    QTest::keyClick(tela.edtNome, Qt::Key_Escape);
    tela.close();
    tela.reject();
    EXPECT_TRUE(tela.isVisible());
    tela.BtnSair()->click();
    EXPECT_FALSE(tela.isVisible());
}

// The window manager's close is the register's own exit: Sair on a record shown, no question.
TEST_F(CadastroRegimeTest, FecharDoGerenciadorNavegandoESair)
{
    AbreRegistroUm();
    TFCadastroRegime tela(M().m);
    tela.ListaChamada = &M().DSLista;
    ASSERT_TRUE(MostraAtiva(tela));
    ASSERT_FALSE(tela.BtnSair()->isHidden());
    // Stands for a close requested by the window manager. It takes a different path from
    // tela.close(), which the test above shows being ignored.
    PedeFecharPelaJanela(tela);
    EXPECT_FALSE(tela.isVisible());
    EXPECT_TRUE(m_respondedor.Textos().isEmpty()) << m_respondedor.Textos().join(u'|').toStdString();
    EXPECT_EQ(M().TabCadastro.State(), TDataSetState::Browse);
}

// With a record being typed it asks first: Não keeps the register and what was typed; Sim
// leaves as Cancelar does, nothing stored.
TEST_F(CadastroRegimeTest, FecharDoGerenciadorComDadosDigitadosPergunta)
{
    ModuloCadastro::Novo(M().m, &M().DSLista, [&](DataSource *lista) {
        TFCadastroRegime tela(M().m);
        tela.ListaChamada = lista;
        ASSERT_TRUE(MostraAtiva(tela));
        Digita(tela.edtNome, u"Imune"_s);
        // Answers are used up in order: the first close request gets Não and the second gets Sim.
        m_respondedor.Responde({false, true});
        PedeFecharPelaJanela(tela);
        EXPECT_TRUE(tela.isVisible());
        EXPECT_EQ(tela.edtNome->text(), u"Imune"_s);
        // After Não the record is still being inserted, so the user can go on typing.
        EXPECT_EQ(M().TabCadastro.State(), TDataSetState::Insert);
        PedeFecharPelaJanela(tela);
        EXPECT_FALSE(tela.isVisible());
    });
    // The question appears once per close request, and the cancel notice follows only the second,
    // since Sim takes the cancel path.
    EXPECT_EQ(m_respondedor.Textos(), (QStringList{kSairSemSalvar, kSairSemSalvar, kCancelado}));
    ASSERT_EQ(m_respondedor.Alertas().size(), 3);
    EXPECT_EQ(m_respondedor.Alertas()[0].tipo, TTipoAlerta::TANaoSim);
    EXPECT_EQ(Valor(u"select count(*) from regimetributario where nomeregime = 'Imune'"_s), u"0"_s);
}

// Confirming an untouched record still reports success, but the audit history gains no row and the
// list remains on the same regime.
TEST_F(CadastroRegimeTest, EdicaoSemMudancaNaoAudita)
{
    AlteraNaPosicao(2, [&](TFCadastroRegime &tela) { tela.BtnConfirmar()->click(); });
    EXPECT_EQ(m_respondedor.Textos(), QStringList{kSucesso});
    EXPECT_EQ(Valor(u"select count(*) from historicoregistro"_s), u"0"_s);
    EXPECT_EQ(M().QLista.FieldByName(u"codregime"_s).AsInteger(), 2);
}

TEST_F(CadastroRegimeTest, ObrigatorioVazioNomeiaEFoca)
{
    ModuloCadastro::Novo(M().m, &M().DSLista, [&](DataSource *lista) {
        TFCadastroRegime tela(M().m);
        tela.ListaChamada = lista;
        ASSERT_TRUE(MostraAtiva(tela));
        // The focus is parked on another field so that finding it on the name afterwards proves
        // that the refusal moved it.
        tela.edtAliquota->setFocus();
        tela.BtnConfirmar()->click();
        EXPECT_TRUE(tela.isVisible());
        EXPECT_EQ(tela.focusWidget(), tela.edtNome);
        // Blanks count as text; the duplicate check then finds the name.
        Digita(tela.edtNome, u"  "_s);
        tela.BtnConfirmar()->click();
        EXPECT_FALSE(tela.isVisible());
        tela.Fecha();
    });
    // One text per click on Confirmar: the refusal of the empty name, then the success. The size
    // is asserted because the texts are indexed below.
    ASSERT_EQ(m_respondedor.Textos().size(), 2);
    EXPECT_EQ(m_respondedor.Textos()[0], u"Nome Regime Não Informado"_s);
    EXPECT_EQ(m_respondedor.Textos()[1], kSucesso);
}

// A duplicate keeps the screen open with the focus on the name. The message quotes the name as
// typed and the code that already holds it, here 3.
TEST_F(CadastroRegimeTest, DuplicadoNaoGrava)
{
    ModuloCadastro::Novo(M().m, &M().DSLista, [&](DataSource *lista) {
        TFCadastroRegime tela(M().m);
        tela.ListaChamada = lista;
        ASSERT_TRUE(MostraAtiva(tela));
        Digita(tela.edtNome, u"lucro real"_s);
        tela.BtnConfirmar()->click();
        EXPECT_TRUE(tela.isVisible());
        EXPECT_EQ(tela.focusWidget(), tela.edtNome);
        tela.BtnCancelar()->click();
    });
    EXPECT_EQ(m_respondedor.Textos(), (QStringList{u"Nome Regime lucro real já Informado no Código 3"_s, kCancelado}));
    EXPECT_EQ(Valor(u"select count(*) from regimetributario"_s), u"3"_s);
}

// A cancelled new record gives its key back, unless another session drew a key since.
class CancelaChaveTest : public CadastroRegimeTest, public ::testing::WithParamInterface<bool>
{ };

// Example with key 4: alone, the cancel rewinds the sequence and the next draw is 4 again. If
// another session has drawn 5, rewinding would hand out 5 twice, so the sequence is left alone and
// the next draw is 6.
TEST_P(CancelaChaveTest, DevolveAChaveSoSemOutroSorteio)
{
    const bool outraSessao = GetParam();
    int chave = 0;
    ModuloCadastro::Novo(M().m, &M().DSLista, [&](DataSource *lista) {
        TFCadastroRegime tela(M().m);
        tela.ListaChamada = lista;
        ASSERT_TRUE(MostraAtiva(tela));
        chave = M().TabCadastro.FieldByName(u"codregime"_s).AsInteger();
        if (outraSessao) {
            // A sequence is shared by all sessions, so drawing from it here, outside the screen,
            // has the effect of another station starting a record.
            EXPECT_EQ(Valor(u"select nextval('regimetributario_codregime_seq')"_s).toInt(), chave + 1);
        }
        tela.BtnCancelar()->click();
        EXPECT_FALSE(tela.isVisible());
    });
    EXPECT_EQ(m_respondedor.Textos(), QStringList{kCancelado});
    EXPECT_EQ(Valor(u"select nextval('regimetributario_codregime_seq')"_s).toInt(), outraSessao ? chave + 2 : chave);
}

INSTANTIATE_TEST_SUITE_P(Casos, CancelaChaveTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "outra_sessao" : "sozinho"; });

struct CasoExclusao
{
    const char *nome;
    // Ignored when unico is set, because the single row left is always at position 1.
    int posicao;
    bool unico;       // the other regimes deleted first
    int codigoDepois; // the list's record afterwards; 0: empty list
};

class ExclusaoTest : public CadastroRegimeTest, public ::testing::WithParamInterface<CasoExclusao>
{ };

TEST_P(ExclusaoTest, ApagaAuditaEPosiciona)
{
    const CasoExclusao &c = GetParam();
    if (c.unico) {
        // Deleted behind the list's back, so the list has to be refreshed before it shows regime 3
        // alone.
        Empresa().Executa(u"delete from regimetributario where codregime <> 3"_s);
        M().QLista.Refresh();
    }
    M().QLista.SetRecNo(c.unico ? 1 : c.posicao);
    // Kept before the deletion, since the list moves to another record afterwards.
    const int codigo = M().QLista.FieldByName(u"codregime"_s).AsInteger();
    m_respondedor.Responde({true});
    ModuloCadastro::Excluir(M().m, &M().DSLista);

    ASSERT_EQ(m_respondedor.Alertas().size(), 1);
    EXPECT_EQ(m_respondedor.Alertas()[0].texto, u"Deseja Excluir O Registro Selecionado?"_s);
    EXPECT_EQ(m_respondedor.Alertas()[0].tipo, TTipoAlerta::TASimNao);
    EXPECT_EQ(Valor(u"select count(*) from regimetributario where codregime = %1"_s.arg(codigo)), u"0"_s);
    // The audit row names the key of a record that no longer exists, so it has to outlive the
    // record.
    EXPECT_EQ(
        Valor(u"select count(*) from historicoregistro where tipoalteracao = 'Exclusão' and codregistro = %1"_s.arg(
            codigo)),
        u"1"_s);
    // The list falls back to the record before the deleted one: removing 2 lands on 1, removing 3
    // lands on 2. Removing the only row leaves the list empty.
    if (c.codigoDepois == 0) {
        EXPECT_TRUE(M().QLista.IsEmpty());
    } else {
        EXPECT_EQ(M().QLista.FieldByName(u"codregime"_s).AsInteger(), c.codigoDepois);
    }
    // A deleted key is not given back: the next record cannot inherit its audit rows.
    EXPECT_GT(Valor(u"select nextval('regimetributario_codregime_seq')"_s).toInt(), 3);
}

INSTANTIATE_TEST_SUITE_P(Casos, ExclusaoTest,
                         ::testing::Values(CasoExclusao{"meio", 2, false, 1}, CasoExclusao{"ultimo", 3, false, 2},
                                           CasoExclusao{"unico", 1, true, 0}),
                         [](const auto &info) { return std::string(info.param.nome); });

TEST_F(CadastroRegimeTest, RegimeEmUsoNaoExclui)
{
    // An issuer that uses regime 2 makes the database refuse the deletion; any existing city will
    // do for the row.
    Empresa().Executa(u"insert into emitente (codregime, codcidade, razaosocial) "
                      u"select 2, (select min(codcidade) from cidade), 'Alfa'"_s);
    M().QLista.SetRecNo(2);
    m_respondedor.Responde({true});
    ModuloCadastro::Excluir(M().m, &M().DSLista);
    ASSERT_FALSE(m_respondedor.Textos().isEmpty());
    // The confirmation question comes first in the texts, so the failure is the last one.
    EXPECT_EQ(m_respondedor.Textos().last(), u"Não Foi Possível Excluir o Registro Selecionado!"_s);
    EXPECT_EQ(Valor(u"select count(*) from regimetributario where codregime = 2"_s), u"1"_s);
    EXPECT_EQ(Valor(u"select count(*) from historicoregistro"_s), u"0"_s);
}

// How a deletion's failure reaches the clerk and the error log: once, with what the connection
// reported besides the failure; the clerk reads the register's text unless the change may have
// been made after all. The connection's window never opens.
TEST_F(CadastroRegimeTest, ExecutaExclusaoRegistraUmaVezEMostraOQueSeSabe)
{
    const QString falha = u"Não Foi Possível Excluir o Registro Selecionado!"_s;
    const QString incerto = Connection::MensagemResultadoIncerto(u"COMMIT"_s);
    Connection *conexao = &Empresa().Conexao();
    // Each case supplies the deletion to run and what must come of it: the value returned, the
    // text shown to the clerk (empty for none) and the fragments the log must hold. An empty noLog
    // means that no entry may be written.
    const struct
    {
        const char *oque;
        Connection *conexao;
        std::function<void()> exclui;
        bool excluiu;
        QString mostrado;
        QStringList noLog;
    } casos[] = {
        {"feita", conexao, [] {}, true, {}, {}},
        {"resultado incerto", conexao, [&] { throw EResultadoIncerto(incerto); }, false, incerto, {incerto}},
        {"relato além da falha",
         conexao,
         [&] {
             // The connection reports the missing table even though the exception is swallowed
             // here. That report and the later failure must share one log entry, while the clerk
             // reads only the register's text.
             try {
                 conexao->ExecSQL(u"select * from tabela_inexistente"_s);
             } catch (const EDatabaseError &) {
                 // the deletion goes on another way, then fails
             }
             throw Exception(u"O registro selecionado não existe mais."_s);
         },
         false,
         falha,
         {u"O registro selecionado não existe mais."_s, u"tabela_inexistente"_s}},
        {"sem conexão", nullptr, [] { throw Exception(u"Sem consulta."_s); }, false, falha, {u"Sem consulta."_s}},
        // A failure the deletion got past: logged once by the connection's handler, with no window.
        {"falha absorvida",
         conexao,
         [&] {
             // Here the deletion succeeds after the swallowed error, so true is returned and
             // nothing is shown, but the error still has to be found in the log.
             try {
                 conexao->ExecSQL(u"select * from tabela_absorvida"_s);
             } catch (const EDatabaseError &) {
                 // the deletion goes on another way, and is made
             }
         },
         true,
         {},
         {u"Erro de Conexão com o Banco de Dados"_s, u"tabela_absorvida"_s}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.oque);
        // Starting without a log file makes the count of entries below belong to this case alone.
        QFile::remove(CaminhoLogErro());
        // The responder keeps the texts of earlier cases; from this index on they belong to the
        // current one.
        const int antes = m_respondedor.Textos().size();
        EXPECT_EQ(ModuloCadastro::ExecutaExclusao(caso.conexao, u"Regime"_s, u"regimetributario"_s, u"Excluir"_s, falha,
                                                  caso.exclui),
                  caso.excluiu);
        const QStringList textos = m_respondedor.Textos().mid(antes);
        EXPECT_EQ(textos, caso.mostrado.isEmpty() ? QStringList() : QStringList{caso.mostrado});
        const QString log =
            QFile::exists(CaminhoLogErro()) ? QString::fromUtf8(LeArquivo(CaminhoLogErro())) : QString();
        // This heading is looked for once per entry, so a count of 1 rules out the same failure
        // being logged twice.
        EXPECT_EQ(log.count(u"Data / Hora"_s), caso.noLog.isEmpty() ? 0 : 1) << log.toStdString();
        for (const QString &trecho : caso.noLog)
            EXPECT_TRUE(log.contains(trecho)) << trecho.toStdString() << "\n" << log.toStdString();
    }
}

// A real deletion whose answer the network loses: a lost COMMIT may have deleted the row, so the
// clerk reads what to check, never "not deleted"; a DELETE lost inside the transaction goes with
// its session; a refused DELETE and the rollback that fails after it (lost with the session, or
// refused by the server) are logged in one entry that begins with the DELETE's refusal. None
// positions the list as if the row were gone.
TEST_F(CadastroRegimeTest, ExclusaoComRespostaPerdida)
{
    const QString falha = u"Não Foi Possível Excluir o Registro Selecionado!"_s;
    const struct
    {
        const char *oque;
        // Requests whose answers the relay drops.
        QByteArrayList perde;
        QByteArray recusa; // the request whose answer the server's refusal replaces
        QString mostrado;
        // Only the lost COMMIT leaves 0: the server had carried it out and just the answer went
        // missing. In the other cases the transaction did not commit, so the row is still there.
        QString restantes; // rows of regime 2 at the server afterwards
        QStringList noLog;
    } casos[] = {
        {"COMMIT", {"commit"}, {}, Connection::MensagemResultadoIncerto(u"COMMIT"_s), u"0"_s, {u"não se sabe"_s}},
        {"DELETE dentro da transação", {"delete from "}, {}, falha, u"1"_s, {Connection::kSessaoPerdida}},
        // In order: the DELETE's refusal first, then the rollback's failure.
        {"DELETE recusado e o ROLLBACK perdido",
         {"rollback"},
         {},
         falha,
         u"1"_s,
         {u"emitente_codregime_fkey"_s, u"Could not rollback transaction"_s}},
        {"DELETE recusado e o ROLLBACK recusado",
         {},
         "rollback",
         falha,
         u"1"_s,
         {u"emitente_codregime_fkey"_s, u"Could not rollback transaction"_s, u"ROLLBACK RECUSADO"_s}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.oque);
        // The COMMIT case really deletes regime 2, so every round puts it back; where the row
        // survived, the insert does nothing.
        Empresa().Executa(u"insert into regimetributario (codregime, nomeregime) values (2, 'Dois') "
                          u"on conflict (codregime) do nothing"_s);
        // Each case gets its own relay and connection, so a session broken by one does not reach
        // the next. Setup and checks use Empresa(), which does not pass through the relay. The
        // order of declaration matters: the module is destroyed before its connection, and the
        // connection before the relay.
        RelayQuePerdeResposta relay(Empresa().Banco().Servidor().host, Empresa().Banco().Servidor().porta);
        const std::unique_ptr<Connection> estacao = ConexaoDeTeste(Empresa().Banco(), relay.Porta());
        ModuloRegime modulo(*estacao);
        Empresa().Executa(u"delete from emitente"_s);
        // True for the two cases that need the DELETE itself refused: the one that loses only the
        // rollback's answer and the one that has the rollback refused.
        const bool emUso = caso.perde == QByteArrayList{"rollback"} || !caso.recusa.isEmpty();
        if (emUso)
            Empresa().Executa(u"insert into emitente (codregime, codcidade, razaosocial) "
                              u"select 2, (select min(codcidade) from cidade), 'Alfa'"_s);
        // Excluir acts on the current record, so going on without this position would delete some
        // other regime.
        ASSERT_TRUE(modulo.QLista.Locate(u"codregime"_s, QVariantList{2}));
        QFile::remove(CaminhoLogErro());
        const int antes = m_respondedor.Textos().size();
        // Armed only after the module is connected and positioned, so that the exchanges needed to
        // get there are answered normally.
        relay.PerdeRespostasDe(caso.perde);
        if (!caso.recusa.isEmpty())
            relay.RecusaRespostaDe(caso.recusa, "53200", "ROLLBACK RECUSADO");
        m_respondedor.Responde({true});
        ModuloCadastro::Excluir(modulo.m, &modulo.DSLista);

        // Exactly two texts: the question, then the outcome. A second report of the same failure
        // would show up here.
        EXPECT_EQ(m_respondedor.Textos().mid(antes),
                  (QStringList{u"Deseja Excluir O Registro Selecionado?"_s, caso.mostrado}));
        EXPECT_EQ(Valor(u"select count(*) from regimetributario where codregime = 2"_s), caso.restantes);
        // This holds even for the lost COMMIT, where the row is gone at the server: the client
        // cannot know that, so the list must not move on.
        EXPECT_EQ(modulo.QLista.FieldByName(u"codregime"_s).AsInteger(), 2) << "a lista andou como se excluído";
        const QString log = QFile::exists(CaminhoLogErro()) ? QString::fromUtf8(LeArquivo(CaminhoLogErro())) : QString();
        EXPECT_EQ(log.count(u"Data / Hora"_s), 1) << log.toStdString();
        // The carriage return pins the end of the field, so a longer function name that starts
        // with Excluir would not match.
        EXPECT_TRUE(log.contains(QRegularExpression(u"Função *: Excluir\r"_s))) << log.toStdString();
        for (const QString &trecho : caso.noLog)
            EXPECT_TRUE(log.contains(trecho)) << trecho.toStdString() << "\n" << log.toStdString();
        if (emUso) {
            // The constraint's name has to be on the line right after the general error text,
            // which proves that the entry opens with the DELETE's refusal and not with the
            // rollback's failure.
            EXPECT_TRUE(log.contains(
                QRegularExpression(u"Erro *: Erro no banco de dados\\.\r?\n[^\r\n]*\"emitente_codregime_fkey\""_s)))
                << "a entrada não começa pela recusa do DELETE\n" << log.toStdString();
            // Both cases that get here list the constraint first and the rollback second, so
            // comparing their positions checks the order within the entry.
            EXPECT_LT(log.indexOf(caso.noLog[0]), log.indexOf(caso.noLog[1])) << log.toStdString();
        }
    }
}

// With an empty list both operations stop at a notice: Alterar does not run its callback, and
// Excluir does not even ask for confirmation, which is why no answer is queued.
TEST_F(CadastroRegimeTest, SemRegistroAvisa)
{
    Empresa().Executa(u"delete from regimetributario"_s);
    M().QLista.Refresh();
    bool chamou = false;
    ModuloCadastro::Alterar(M().m, &M().DSLista, [&](DataSource *) { chamou = true; });
    ModuloCadastro::Excluir(M().m, &M().DSLista);
    EXPECT_FALSE(chamou);
    EXPECT_EQ(m_respondedor.Textos(),
              (QStringList{u"Não Existe Informação A Ser Alterada!"_s, u"Não Existe Informação A Ser Excluída!"_s}));
}
} // namespace
