/*
 * Drives the embedded child list and edit screen of the mdfe_infPrazo module against a real
 * database, checking rows, audit records, key sequence and messages shown. The fixture creates a
 * parent group and a visible panel; a test then inserts rows by SQL, opens the list on the panel
 * and acts through its buttons, keys or the module itself. The module is one shared object, so its
 * list, edit query and list query are reached through it and the list must be released at the end
 * of each test. Screen handlers and answers are set up before the click that needs them, because
 * the screen or question appears during that click.
 */
#include "FilhosMDFeTeste.h"

#include "cFuncoesModulomdfe_infPrazo.h"

#include "DBGridC.h"
#include "TestSupport.h"
#include "util/uLogErro.h"

#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Adds one parent group and one host panel to the base fixture. Rows made here hang from
// CodInfPag, so tests that need a foreign parent create a second group themselves.
class PadraoFilhoTest : public FilhosMDFeTest
{
protected:
    void SetUp() override
    {
        FilhosMDFeTest::SetUp();
        // A failed ASSERT or a skip inside the base SetUp only returns from that function, so it
        // is tested again here; otherwise the inserts below would run without a manifest.
        if (HasFatalFailure() || IsSkipped())
            return;
        Usa(cFuncoesModulomdfe_infPrazo::Modulo());
        // Needs CodMDFe, which the group row refers to, so it comes after the base SetUp.
        CodInfPag = NovoGrupo();
        m_painel = std::make_unique<QWidget>();
        // A Qt child is visible only when its ancestors are, and the list is embedded in this
        // panel.
        m_painel->show();
    }
    void TearDown() override
    {
        // The list is a child of the panel and Qt deletes children with their parent, so the
        // module gives its list up before the panel is destroyed.
        cFuncoesModulomdfe_infPrazo::Modulo().LiberaLista();
        m_painel.reset();
        FilhosMDFeTest::TearDown();
    }
    // Inserts a payment group under the fixture's manifest and returns the key the server gave it.
    // Each call makes another parent, which tests use to prove that rows of one group do not leak
    // into another.
    int NovoGrupo()
    {
        return Inteiro(
            u"insert into mdfe_infpag (codmdfe, indpag) values (%1, 'À Prazo') returning codmdfe_infpag"_s.arg(
                CodMDFe));
    }
    // Writes a row straight to the table, behind the module: an open list does not show it until
    // it is read again. The value is fixed at 10; only group and number vary.
    int Parcela(int grupo, int numero)
    {
        return Inteiro(u"insert into mdfe_infprazo (codmdfe_infpag, nparcela, vparcela) values (%1, %2, 10) "
                       "returning codmdfe_infprazo"_s.arg(grupo)
                           .arg(numero));
    }
    // Opens the list on the panel for CodInfPag, with no parent data source. The reference lasts
    // only until the module opens another list or releases this one, since both destroy the
    // widget.
    TFListaFilho &AbreLista()
    {
        TModuloFilho &m = cFuncoesModulomdfe_infPrazo::Modulo();
        m.ChamaLista(*m_painel, CodInfPag, nullptr);
        return *m.Lista();
    }
    // The list's query lives in the module's data module, not in the widget, so it is fetched from
    // there after AbreLista has opened it.
    DataSet &ListaAberta() { return cFuncoesModulomdfe_infPrazo::Modulo().DM().QLista; }

    int CodInfPag = 0;
    std::unique_ptr<QWidget> m_painel;
};

// Follows a new row from the list's button to the table: the handler fills and confirms the edit
// screen, then the checks read the database and the refreshed list.
TEST_F(PadraoFilhoTest, ConfirmarGravaALinhaNaHoraComAuditoria)
{
    TFListaFilho &lista = AbreLista();
    EXPECT_EQ(lista.objectName(), u"FListamdfe_infPrazo"_s);
    EXPECT_EQ(lista.parentWidget(), m_painel.get());
    EXPECT_EQ(lista.CampoPai, u"codmdfe_infpag"_s);
    bool rodou = false;
    int chave = 0;
    NoModalFilho(
        u"FCadastromdfe_infPrazo"_s,
        [&](QWidget &tela) {
            DataSet &tab = cFuncoesModulomdfe_infPrazo::Modulo().DM().Tab;
            // Kept for the queries after the screen closes. The key is already drawn at this
            // point, before anything is typed.
            chave = tab.FieldByName(u"codmdfe_infprazo"_s).AsInteger();
            EXPECT_GT(chave, 0) << "a chave vem do padrão do servidor ao abrir";
            EXPECT_EQ(tab.FieldByName(u"codmdfe_infpag"_s).AsInteger(), CodInfPag);
            tab.FieldByName(u"nparcela"_s).SetAsInteger(3);
            tab.FieldByName(u"vparcela"_s).SetAsFloat(125.5);
            ClicaFilho(tela, u"BtnConfirmar"_s);
        },
        &rodou);
    lista.BtnNovo()->click();
    // If the screen never opened, chave would still be 0 and the queries below would look for a
    // row that cannot be there.
    ASSERT_TRUE(rodou);
    EXPECT_EQ(cFuncoesModulomdfe_infPrazo::Modulo().Cadastro(), nullptr) << "a tela vive só uma exibição";
    // Stored at once, whatever the parent screens do next.
    EXPECT_EQ(Valor(u"select nparcela || ';' || vparcela from mdfe_infprazo where codmdfe_infprazo = %1"_s.arg(chave)),
              u"3;125.50"_s);
    EXPECT_EQ(
        Inteiro(
            u"select count(*) from historicoregistro where modulo = 'Mdfe InfPrazo' and codregistro = %1"_s.arg(chave)),
        1);
    EXPECT_TRUE(m_respondedor.Textos().contains(u"Operação realizada com sucesso!"_s));
    EXPECT_EQ(ListaAberta().RecordCount(), 1);
    // The list was reloaded and holds the stored row as its current one.
    EXPECT_EQ(ListaAberta().FieldByName(u"codmdfe_infprazo"_s).AsInteger(), chave);
    // Closing the edit query (what any next use does) keeps the row.
    cFuncoesModulomdfe_infPrazo::Modulo().DM().Tab.Close();
    EXPECT_EQ(Inteiro(u"select count(*) from mdfe_infprazo where codmdfe_infpag = %1"_s.arg(CodInfPag)), 1);
}

// Cancelling a new row gives its key back to the sequence, unless a later key has been drawn
// meanwhile. If the first round draws 1, the next draw is 1 again; the second round then draws 2,
// the other draw takes 3, and the next must be 4. Winding back to 2 there would hand out 3 twice.
TEST_F(PadraoFilhoTest, CancelarUmaLinhaNovaDevolveAChaveSoSeNinguemTirouOutra)
{
    AbreLista();
    TModuloFilho &m = cFuncoesModulomdfe_infPrazo::Modulo();
    for (const bool outraConexao : {false, true}) {
        SCOPED_TRACE(outraConexao ? "outra conexão tirou uma chave" : "ninguém tirou outra chave");
        int chave = 0;
        int tirada = 0;
        bool rodou = false;
        NoModalFilho(
            u"FCadastromdfe_infPrazo"_s,
            [&](QWidget &tela) {
                chave = m.DM().Tab.FieldByName(u"codmdfe_infprazo"_s).AsInteger();
                // Drawn while the edit screen is still open, so the cancel that follows finds the
                // sequence already past its own key.
                if (outraConexao)
                    tirada = Inteiro(u"select nextval('mdfe_infprazo_codmdfe_infprazo_seq')"_s);
                ClicaFilho(tela, u"BtnCancelar"_s);
            },
            &rodou);
        // Calls the module directly instead of clicking the list's button, passing the list's data
        // source and the parent key.
        m.Novo(&m.DM().DSLista, CodInfPag);
        ASSERT_TRUE(rodou);
        EXPECT_TRUE(m_respondedor.Textos().contains(u"Operação Cancelada Com Sucesso!"_s));
        EXPECT_EQ(Inteiro(u"select count(*) from mdfe_infprazo"_s), 0);
        const int proxima = Inteiro(u"select nextval('mdfe_infprazo_codmdfe_infprazo_seq')"_s);
        if (outraConexao) {
            EXPECT_EQ(tirada, chave + 1);
            EXPECT_EQ(proxima, tirada + 1) << "nenhuma chave já tirada é entregue de novo";
        } else {
            EXPECT_EQ(proxima, chave) << "a chave descartada volta";
        }
    }
}

// With rows 1 to 4, deleting the first leaves the cursor on 2, deleting 3 goes back to 2, and
// deleting 4 goes back to 2 again. The audit and the sequence are checked once all three are gone.
TEST_F(PadraoFilhoTest, ExcluirPoeOCursorNaLinhaAnteriorOuNaNovaPrimeira)
{
    const int p1 = Parcela(CodInfPag, 1);
    const int p2 = Parcela(CodInfPag, 2);
    const int p3 = Parcela(CodInfPag, 3);
    const int p4 = Parcela(CodInfPag, 4);
    TFListaFilho &lista = AbreLista();
    DataSet &q = ListaAberta();
    ASSERT_EQ(q.RecordCount(), 4);
    // One yes for each of the three deletions below, queued before the first question comes up.
    m_respondedor.Responde({true, true, true});

    q.First();
    lista.BtnApagar()->click();
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.FieldByName(u"codmdfe_infprazo"_s).AsInteger(), p2) << "apagada a primeira: a nova primeira";
    EXPECT_FALSE(q.Locate(u"codmdfe_infprazo"_s, p1));
    q.Locate(u"codmdfe_infprazo"_s, p2);

    q.Locate(u"codmdfe_infprazo"_s, p3);
    lista.BtnApagar()->click();
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName(u"codmdfe_infprazo"_s).AsInteger(), p2) << "apagada a do meio: a anterior";

    // A deleted key, even the last drawn, is not drawn again: its audit rows stay its own.
    q.Locate(u"codmdfe_infprazo"_s, p4);
    lista.BtnApagar()->click();
    EXPECT_EQ(q.RecordCount(), 1);
    // Unlike a cancelled new row, a deleted one does not give its key back: a sequence wound back
    // would return p4 here.
    EXPECT_EQ(Inteiro(u"select nextval('mdfe_infprazo_codmdfe_infprazo_seq')"_s), p4 + 1);
    EXPECT_EQ(Inteiro(u"select count(*) from mdfe_infprazo"_s), 1);
    EXPECT_EQ(
        Inteiro(
            u"select count(*) from historicoregistro where modulo = 'Mdfe InfPrazo' and tipoalteracao = 'Exclusão'"_s),
        3);
    EXPECT_EQ(q.FieldByName(u"codmdfe_infprazo"_s).AsInteger(), p2);
}

// Another workstation deletes the chosen row while the list still shows it: Alterar and Excluir
// read it again, the list is reloaded, the clerk reads which one went and nothing opens or goes.
TEST_F(PadraoFilhoTest, LinhaExcluidaPorOutraEstacaoPedeEscolha)
{
    // Pairs each action with the name shown on failure. Only Excluir queues an answer, and it does
    // so in its own function so that no answer is left waiting during the Alterar round.
    const struct
    {
        const char *acao;
        std::function<void(TFListaFilho &)> executa;
    } acoes[] = {
        {"Alterar", [](TFListaFilho &l) { l.BtnAlterar()->click(); }},
        {"Excluir",
         [this](TFListaFilho &l) {
             m_respondedor.Responde({true});
             l.BtnApagar()->click();
         }},
    };
    // Runs on across the rounds, so the rows are numbered 1 to 3 and then 4 to 6. The chosen one
    // is the middle row of its round.
    int numero = 1;
    for (const auto &a : acoes) {
        SCOPED_TRACE(a.acao);
        Parcela(CodInfPag, numero++);
        const int escolhida = Parcela(CodInfPag, numero++);
        Parcela(CodInfPag, numero++);
        TFListaFilho &lista = AbreLista();
        DataSet &q = ListaAberta();
        ASSERT_TRUE(q.Locate(u"codmdfe_infprazo"_s, escolhida));
        // Deleted after the list has placed its cursor on the row, so what the list holds is now
        // out of date.
        Empresa().Executa(u"delete from mdfe_infprazo where codmdfe_infprazo = %1"_s.arg(escolhida));
        // Two rows in the first round; in the second, those two plus three new ones less the
        // deleted one make four.
        const int linhas = Inteiro(u"select count(*) from mdfe_infprazo"_s);
        bool abriu = false;
        // The handler does nothing: it is there only to set abriu should an edit screen open.
        NoModalFilho(
            u"FCadastromdfe_infPrazo"_s, [](QWidget &) {}, &abriu);
        // Marks where this round's messages begin, as the texts of the earlier round are still in
        // the list.
        const qsizetype antes = m_respondedor.Alertas().size();
        a.executa(lista);
        // Lets pending events run, so that a screen opened late would still be noticed.
        QTest::qWait(20);
        EXPECT_FALSE(abriu);
        EXPECT_EQ(Inteiro(u"select count(*) from mdfe_infprazo"_s), linhas);
        // The whole list is compared: for Excluir it holds no deletion question, so the row is
        // found missing before the clerk is asked.
        EXPECT_EQ(m_respondedor.Textos().mid(antes),
                  QStringList{u"O registro código %1 não está mais na lista: outra estação o excluiu ou o alterou. "
                              u"A lista foi lida de novo.\r\nSelecione um registro na lista."_s.arg(escolhida)});
        // The reloaded list has rows but none counts as chosen, which keeps the next click from
        // acting on a neighbour.
        EXPECT_TRUE(q.SemEscolha());
        EXPECT_EQ(q.RecordCount(), linhas);
    }
}

// On an empty list each button answers with its own message and no question; with a row present,
// answering no leaves it in the table.
TEST_F(PadraoFilhoTest, ListaVaziaAvisaERespostaNaoMantemALinha)
{
    TFListaFilho &lista = AbreLista();
    lista.BtnAlterar()->click();
    lista.BtnApagar()->click();
    EXPECT_EQ(m_respondedor.Textos(),
              QStringList({u"Não Existe Informação A Ser Alterada!"_s, u"Não Existe Informação A Ser Excluída!"_s}));
    Parcela(CodInfPag, 1);
    // The row was inserted behind the open list, so the list is read again before the button can
    // find it.
    lista.IniciaLista();
    m_respondedor.Responde({false});
    lista.BtnApagar()->click();
    EXPECT_EQ(Inteiro(u"select count(*) from mdfe_infprazo"_s), 1);
    // The last thing shown is the yes/no question itself: no message follows the refusal.
    EXPECT_EQ(m_respondedor.Alertas().last().tipo, TTipoAlerta::TASimNao);
}

// Removes a parent's rows without a list being open. The row under the other group proves that the
// deletion is limited to the key passed in.
TEST_F(PadraoFilhoTest, ExcluirTodosApagaSoAsLinhasDoPai)
{
    const int outro = NovoGrupo();
    Parcela(outro, 1);
    Parcela(CodInfPag, 1);
    Parcela(CodInfPag, 2);
    const int ultima = Parcela(CodInfPag, 3);
    EXPECT_TRUE(cFuncoesModulomdfe_infPrazo::Modulo().ExcluirTodos(CodInfPag));
    EXPECT_EQ(Inteiro(u"select count(*) from mdfe_infprazo where codmdfe_infpag = %1"_s.arg(CodInfPag)), 0);
    EXPECT_EQ(Inteiro(u"select count(*) from mdfe_infprazo where codmdfe_infpag = %1"_s.arg(outro)), 1);
    // Neither a question nor a success message is shown; asking first is left to the caller.
    EXPECT_TRUE(m_respondedor.Textos().isEmpty());
    // The deleted rows held the last keys: none is drawn again.
    EXPECT_EQ(Inteiro(u"select nextval('mdfe_infprazo_codmdfe_infprazo_seq')"_s), ultima + 1);
}

// A refused deletion, of one row from the list or of all the group's: the log gets the server's
// refusal once and the clerk reads only the member's text. The main connection's error window
// used to come first.
TEST_F(PadraoFilhoTest, ExclusaoRecusadaSoMostraOTextoDoPadraoEUmaEntradaNoLog)
{
    const int parcela = Parcela(CodInfPag, 1);
    // A trigger that raises before a delete makes the server refuse it, while inserts and reads go
    // on working. Its text is what the log is searched for below.
    Empresa().Executa(u"create function barra_infprazo() returns trigger language plpgsql as "
                      "$$ begin raise exception 'bloqueado pela regra'; end $$"_s);
    Empresa().Executa(u"create trigger barra before delete on mdfe_infprazo for each row "
                      "execute function barra_infprazo()"_s);
    const QString falha = u"Não Foi Possível Excluir O Registro Selecionado!"_s;
    // Reads the log file anew at each call and counts the refusal's text, so a call after each
    // attempt shows how many entries that attempt added.
    const auto entradas = [] { return QString::fromUtf8(LeArquivo(CaminhoLogErro())).count(u"bloqueado pela regra"_s); };

    EXPECT_FALSE(cFuncoesModulomdfe_infPrazo::Modulo().ExcluirTodos(CodInfPag));
    EXPECT_EQ(m_respondedor.Textos(), QStringList{falha});
    EXPECT_EQ(entradas(), 1);

    TFListaFilho &lista = AbreLista();
    ASSERT_TRUE(ListaAberta().Locate(u"codmdfe_infprazo"_s, parcela));
    m_respondedor.Responde({true});
    lista.BtnApagar()->click();
    // The texts pile up over the test: the failure from ExcluirTodos, then the list's question and
    // its own failure.
    EXPECT_EQ(m_respondedor.Textos(), (QStringList{falha, u"Deseja Excluir O Registro Selecionado?"_s, falha}));
    EXPECT_EQ(entradas(), 2);
    EXPECT_EQ(Inteiro(u"select count(*) from mdfe_infprazo"_s), 1);
    // A refused deletion leaves no audit row either, so the history does not report a loss that
    // never happened.
    EXPECT_EQ(
        Inteiro(u"select count(*) from historicoregistro where modulo = 'Mdfe InfPrazo' and tipoalteracao = 'Exclusão'"_s),
        0);
    EXPECT_EQ(ListaAberta().RecordCount(), 1);
}

// The module holds one list at a time: calling it for another panel and parent destroys the
// earlier one.
TEST_F(PadraoFilhoTest, AbrirAListaDeNovoLiberaAPrimeira)
{
    Parcela(CodInfPag, 1);
    // QPointer turns null when the widget is destroyed, which tells a freed list from a merely
    // hidden one.
    QPointer<TFListaFilho> primeira = &AbreLista();
    EXPECT_EQ(ListaAberta().RecordCount(), 1);
    const int outro = NovoGrupo();
    TModuloFilho &m = cFuncoesModulomdfe_infPrazo::Modulo();
    QWidget outroPainel;
    outroPainel.show();
    m.ChamaLista(outroPainel, outro, nullptr);
    EXPECT_TRUE(primeira.isNull());
    ASSERT_NE(m.Lista(), nullptr);
    EXPECT_EQ(m.Lista()->parentWidget(), &outroPainel);
    EXPECT_EQ(ListaAberta().RecordCount(), 0) << "a lista nova é do outro pai";
    // Released while outroPainel still exists; that panel is a local and would otherwise take the
    // list with it at the end of the test.
    m.LiberaLista();
    EXPECT_EQ(m.Lista(), nullptr);
}
TEST_F(PadraoFilhoTest, TeclasEDuploCliqueDaListaEmbutida)
{
    const int p1 = Parcela(CodInfPag, 1);
    const int p2 = Parcela(CodInfPag, 2);
    TFListaFilho &lista = AbreLista();
    DataSet &q = ListaAberta();
    // The second row is made current, so an edit that opened on the first row instead would be
    // caught by its key.
    ASSERT_TRUE(q.Locate(u"codmdfe_infprazo"_s, p2));
    TModuloFilho &m = cFuncoesModulomdfe_infPrazo::Modulo();
    struct Caso
    {
        const char *como;
        std::function<void()> aciona;
        TDataSetState estado;
        int chave;
    };
    // F2 and the double click must open the current row for editing, F1 a new one. A key of 0
    // means the key is not compared, since a new row gets whatever the server draws.
    const Caso casos[] = {
        {"F2", [&] { QTest::keyClick(lista.DGLista(), Qt::Key_F2); }, TDataSetState::Edit, p2},
        {"duplo clique", [&] { lista.DGListaDblClick(); }, TDataSetState::Edit, p2},
        {"F1", [&] { QTest::keyClick(lista.DGLista(), Qt::Key_F1); }, TDataSetState::Insert, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.como);
        bool rodou = false;
        NoModalFilho(
            u"FCadastromdfe_infPrazo"_s,
            [&](QWidget &tela) {
                DataSet &tab = m.DM().Tab;
                EXPECT_EQ(tab.State(), c.estado);
                if (c.chave) {
                    EXPECT_EQ(tab.FieldByName(u"codmdfe_infprazo"_s).AsInteger(), c.chave);
                }
                // Each round is cancelled, so the table still holds just the two rows when the F5
                // check counts three.
                ClicaFilho(tela, u"BtnCancelar"_s);
            },
            &rodou);
        c.aciona();
        EXPECT_TRUE(rodou);
    }
    // F5 reloads: a row stored elsewhere appears.
    Parcela(CodInfPag, 3);
    QTest::keyClick(lista.DGLista(), Qt::Key_F5);
    EXPECT_EQ(q.RecordCount(), 3);
    // F3 deletes the current row after the question.
    ASSERT_TRUE(q.Locate(u"codmdfe_infprazo"_s, p1));
    m_respondedor.Responde({true});
    QTest::keyClick(lista.DGLista(), Qt::Key_F3);
    EXPECT_EQ(Inteiro(u"select count(*) from mdfe_infprazo where codmdfe_infprazo = %1"_s.arg(p1)), 0);
}

// Looks a value up in the called list by walking its rows, then puts the cursor back where it was.
// The rows carry 4, 5 and 6, so 6 is found, while 7 and a null are not.
TEST_F(PadraoFilhoTest, VarreduraDaListaChamadaVoltaAoRegistro)
{
    Parcela(CodInfPag, 4);
    Parcela(CodInfPag, 5);
    Parcela(CodInfPag, 6);
    AbreLista();
    DataSet &q = ListaAberta();
    DataSource &fonte = cFuncoesModulomdfe_infPrazo::Modulo().DM().DSLista;
    // The middle row is the starting point, so a scan that stopped at either end would show in
    // RecNo.
    q.SetRecNo(2);
    EXPECT_TRUE(ValorNaListaChamada(&fonte, u"nparcela"_s, 6));
    EXPECT_EQ(q.RecNo(), 2);
    EXPECT_FALSE(ValorNaListaChamada(&fonte, u"nparcela"_s, 7));
    EXPECT_EQ(q.RecNo(), 2);
    EXPECT_FALSE(ValorNaListaChamada(&fonte, u"nparcela"_s, QVariant()));
    // An unknown field throws, and the cursor must be back in place on that path too.
    EXPECT_THROW(ValorNaListaChamada(&fonte, u"naoexiste"_s, 4), Exception);
    EXPECT_EQ(q.RecNo(), 2);
    // The list's controls hear the dataset again afterwards.
    int avisos = 0;
    QObject::connect(&fonte, &DataSource::DataSetChange, &fonte, [&] { ++avisos; });
    Parcela(CodInfPag, 7);
    q.Refresh();
    EXPECT_EQ(q.RecordCount(), 4);
    EXPECT_GT(avisos, 0);
}
} // namespace
