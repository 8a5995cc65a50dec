/*
 * Drives the main window through closing, its routine buttons and menu entries, and the wait
 * cursor shown while a database statement runs. The closing cases and the cursor test need
 * PostgreSQL: they create a company database and point the settings file at it before loading the
 * database list. Module routines are replaced by lambdas that count calls or throw, while a
 * responder answers the dialogs and keeps their texts. The routine registry and the statement hook
 * live outside the window, so what one test sets can reach the next unless it is cleared or
 * restored.
 */
#include "tst_LoginBanco.h"

#include "uGeometriaJanela.h"
#include "uPrincipal.h"

#include "db/Query.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QToolButton>

namespace {
// Closing the main window: the question, the backup settings and the saved layout.
struct CasoFechar
{
    const char *nome;
    QList<bool> respostas;   // to the questions, in order
    // Written to configuracao as copiasegurancaautomatica and naoefetuarcopia. With both true the
    // copy is still made, without a question.
    bool automatica, naoEfetuar;
    bool falhaCopia;
    bool fecha;
    int copias;
    QStringList perguntas;
    int layouts;             // configuracaoformulario rows afterwards
};

const QString kFechar = u"Você deseja fechar o Programa?"_s;
const QString kCopia = u"Deseja realizar uma cópia de segurança antes de finalizar o programa ?"_s;

class FecharPrincipalTest : public ::testing::TestWithParam<CasoFechar> {};

TEST_P(FecharPrincipalTest, SegueAsRespostasEAConfiguracao)
{
    EXIGE_POSTGRES();
    const CasoFechar &caso = GetParam();
    EmpresaTeste empresa(servidor, u"Alfa"_s);
    empresa.CriaFuncionario(u"Ana Souza"_s, u"ana"_s, u"Segredo1"_s);
    empresa.Executa(u"update configuracao set copiasegurancaautomatica = %1, naoefetuarcopia = %2"_s
                        .arg(caso.automatica ? u"true"_s : u"false"_s, caso.naoEfetuar ? u"true"_s : u"false"_s));
    GravaArquivoIni(servidor, empresa.Nome());
    RespondedorTeste respondedor;
    ModulosLogin m;
    ASSERT_TRUE(CarregaListaBancos().has_value());
    ASSERT_TRUE(AtivarDB());
    // No login window runs here, so the logged-in user's row is opened by hand.
    m.conexao.QFuncionarioLogado.ParamByName(u"usuario"_s).SetAsString(u"ana"_s);
    m.conexao.QFuncionarioLogado.ParamByName(u"senha"_s).SetAsString(u"Segredo1"_s);
    m.conexao.QFuncionarioLogado.Open();
    int copias = 0;
    RegistraRotina(TRotinaModulo::CopiaSeguranca, [&] {
        // Counted before the throw, so a copy that fails still gives 1.
        ++copias;
        if (caso.falhaCopia)
            throw Exception(u"Falha ao gravar a cópia de segurança."_s);
    });
    // Queued before close(), which asks its questions and has its answers by the time it returns.
    for (bool r : caso.respostas)
        respondedor.Responde({r});

    TFPrincipal principal;
    // A marker value: the row count at the end looks for 7, so it finds only a layout saved with
    // this window's value.
    principal.CodigoUltimaOrdenacao = 7;
    principal.show();
    // Across the top of the screen with its frame and title bar inside it.
    const QRect area = principal.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(principal.geometry().marginsAdded(MolduraJanela(principal))))
        << principal.geometry().y() << " " << area.y();
    EXPECT_GE(principal.geometry().width(), area.width() - 8);
    principal.close();

    EXPECT_EQ(principal.isVisible(), !caso.fecha);
    EXPECT_EQ(copias, caso.copias);
    QStringList perguntas = respondedor.Textos();
    // The failure text comes after the questions in the same list; taking it off the end leaves
    // just the questions to compare.
    if (caso.falhaCopia) {
        ASSERT_FALSE(perguntas.isEmpty());
        EXPECT_EQ(perguntas.takeLast(), u"Falha ao gravar a cópia de segurança."_s);
    }
    EXPECT_EQ(perguntas, caso.perguntas);
    EXPECT_EQ(empresa.Valor(u"select count(*) from configuracaoformulario where formulario = 'FPrincipal' "
                            u"and codigoultimaordenacao = 7"_s),
              QString::number(caso.layouts));
}

// In pergunta_sim both answers are yes: two questions, one copy, the window closes and one layout
// row is stored. In falha_da_copia_impede the copy throws, so the window stays open, yet its
// layout row is stored all the same. Only nao_fecha, stopped at the first question, stores none.
INSTANTIATE_TEST_SUITE_P(Casos, FecharPrincipalTest, ::testing::Values(
    CasoFechar{"nao_fecha", {false}, true, false, false, false, 0, {kFechar}, 0},
    CasoFechar{"automatica_sem_perguntar", {true}, true, true, false, true, 1, {kFechar}, 1},
    CasoFechar{"pergunta_sim", {true, true}, false, false, false, true, 1, {kFechar, kCopia}, 1},
    CasoFechar{"pergunta_nao", {true, false}, false, false, false, true, 0, {kFechar, kCopia}, 1},
    CasoFechar{"copia_desligada", {true}, false, true, false, true, 0, {kFechar}, 1},
    CasoFechar{"falha_da_copia_impede", {true}, true, false, true, false, 1, {kFechar}, 1}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(Principal, BotoesSemModuloFicamDesabilitados)
{
    // A routine left registered by an earlier test could enable a button that is expected to be
    // disabled.
    LimpaRotinas();
    int apolices = 0;
    RegistraRotina(TRotinaModulo::ListaApolice, [&] { ++apolices; });
    TFPrincipal principal;
    auto *veiculo = principal.findChild<QToolButton *>(u"btnVeiculo"_s);
    auto *apolice = principal.findChild<QToolButton *>(u"btnApolice"_s);
    ASSERT_TRUE(veiculo && apolice);
    EXPECT_FALSE(veiculo->defaultAction()->isEnabled());
    EXPECT_TRUE(apolice->defaultAction()->isEnabled());
    // The button and the menu entry open the same list.
    apolice->click();
    principal.findChild<QAction *>(u"ApolicedeSeguro1"_s)->trigger();
    EXPECT_EQ(apolices, 2);
    // The registered lambda refers to the local counter, so it is dropped before the counter goes
    // out of scope.
    LimpaRotinas();
}

// The routine's exception has to end as a shown message; if it left trigger(), the test would fail
// there.
TEST(Principal, FalhaDeRotinaFicaNaRotina)
{
    RespondedorTeste respondedor;
    RegistraRotina(TRotinaModulo::ListaCidade, [] { throw Exception(u"Tabela cidade indisponível."_s); });
    TFPrincipal principal;
    principal.findChild<QAction *>(u"Cidade1"_s)->trigger();
    EXPECT_EQ(respondedor.Textos(), QStringList{u"Tabela cidade indisponível."_s});
    LimpaRotinas();
}

// The cursor each statement began under, and the program's own statement hook behind it.
QList<int> g_cursoresDosComandos;
Connection::StatementHook g_ganchoDoPrograma = nullptr;

// The program's hook runs first, so the cursor it sets is already in place when the shape is
// recorded; -1 means no override cursor. End calls are passed on but not recorded, which gives one
// entry per statement.
void ObservaCursorDoComando(bool inicio)
{
    g_ganchoDoPrograma(inicio);
    if (inicio) {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        g_cursoresDosComandos << (cursor ? int(cursor->shape()) : -1);
    }
}

TEST(Principal, ComandoEmCursoMostraAmpulheta)
{
    EXIGE_POSTGRES();
    EmpresaTeste empresa(servidor, u"Alfa"_s);
    GravaArquivoIni(servidor, empresa.Nome());
    RespondedorTeste respondedor;
    ModulosLogin m;
    ASSERT_TRUE(CarregaListaBancos().has_value());
    const Connection::StatementHook anterior = Connection::GetStatementHook();
    {
        // The hook is read while a main window exists and is called later, after that window has
        // been destroyed.
        TFPrincipal principal;
        g_ganchoDoPrograma = Connection::GetStatementHook();
    }
    ASSERT_NE(g_ganchoDoPrograma, nullptr);
    g_cursoresDosComandos.clear();
    Connection::SetStatementHook(&ObservaCursorDoComando);

    Connection &conexao = m.conexao.DBPostgres;
    Query consulta(&conexao);
    consulta.SetSQL(u"select 1 as um"_s);
    consulta.Open();
    conexao.ExecSQL(u"select 2"_s);
    // A failing statement gives the cursor back before its error is shown.
    Query falha(&conexao);
    falha.SetSQL(u"select * from tabela_que_nao_existe"_s);
    EXPECT_THROW(falha.Open(), EDatabaseError);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A statement on another thread leaves the cursor alone.
    QThread *outra = QThread::create([&conexao] { conexao.ExecSQL(u"select 3"_s); });
    outra->start();
    // Waiting keeps both threads from using the recorded list at the same time.
    outra->wait();
    delete outra;
    Connection::SetStatementHook(anterior);

    // In order: the opened query, ExecSQL, the failing query, then the other thread's statement,
    // which saw no override cursor.
    EXPECT_EQ(g_cursoresDosComandos, (QList<int>{Qt::WaitCursor, Qt::WaitCursor, Qt::WaitCursor, -1}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
} // namespace
