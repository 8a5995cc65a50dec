/*
 * Drives the CIOT windows through their buttons against a database: a document's CIOT list, the
 * general list's cancellation, the external-number dialog and the settings form. A spy provider
 * stands in for both routes, noting the row it is told to act on and the waiting window's text
 * before it hands over to the scripted provider. m_respondedor answers questions and prompts and
 * keeps the texts shown, so a test compares what the clerk reads with what reached the provider.
 * Other workstations are played by direct SQL run between opening a window and the end of a click.
 * The spy's records, the scripted answer and DMCIOT live outside the fixture objects, so the spy's
 * records are reset before each test and DMCIOT is deleted after it.
 */
#include "CiotTelas.h"

#include "screens/uConfigCiot.h"
#include "screens/uInformarCiotExterno.h"
#include "screens/uJanelasCIOT.h"
#include "screens/uListaCIOT.h"
#include "screens/uListaCiotMdfe.h"
#include "service/cFuncoesModuloCIOT.h"
#include "service/dbDMCIOT.h"

#include "DBGridC.h"
#include "DTO.CiotConfiguracao.h"
#include "UCarregando.h"
#include "db/DataSet.h"
#include "db/DataSource.h"
#include "ssl/DFeSSL.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Records the waiting window's text when the provider is called.
class TProvedorEspiaCiot : public TProvedorRoteiroCiot
{
public:
    using TProvedorRoteiroCiot::TProvedorRoteiroCiot;
    // Static because the registered factory builds the provider objects out of the tests' reach;
    // one entry is added per provider call.
    static inline QStringList s_esperas;
    static inline QList<int> s_linhas; // the row of the number the provider was told to act on
    // Makes the next actions fail. The throw comes after the recording and before the scripted
    // base is called, so the row and the waiting text are still noted for a call that fails.
    static inline bool s_lancaAcao = false;
    void Espia(const QString &numero)
    {
        // LinhaDoNumero hands over ownership of the row it finds, or null. A missing row is
        // recorded as 0, which cannot be mistaken for the key a test expects.
        const std::unique_ptr<TCiot> linha = LinhaDoNumero(numero);
        s_linhas << (linha ? int(linha->Codciot) : 0);
        // The waiting window must be read here, inside the provider call: once the click has
        // returned the tests expect JanelaCarregando() to be null. The "(sem janela)" text makes
        // an action that forgot the window fail on a readable difference.
        TFCarregando *janela = JanelaCarregando();
        s_esperas << (janela ? janela->Label1()->text() : u"(sem janela)"_s);
        if (s_lancaAcao)
            throw Exception(u"provedor caiu"_s);
    }
    // Each override records first and then returns the base's own result, so the spy adds
    // recording without changing what the window receives.
    bool Cancelar(const QString &n, const QString &j, TCiotResultado &r) override
    {
        Espia(n);
        return TProvedorRoteiroCiot::Cancelar(n, j, r);
    }
    bool Encerrar(const QString &n, TCiotResultado &r) override
    {
        Espia(n);
        return TProvedorRoteiroCiot::Encerrar(n, r);
    }
    bool Consultar(const QString &n, TCiotResultado &r) override
    {
        Espia(n);
        return TProvedorRoteiroCiot::Consultar(n, r);
    }
};

// Common ground for the list tests: an empty ciot table, manifests numbered 1234 and the spy
// registered for both routes.
class ListaCiotMdfe : public CiotTelasTeste
{
protected:
    void SetUp() override
    {
        CiotTelasTeste::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, not from
        // this one. Without this check the SQL below would run on a fixture that was not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        Executa(u"DELETE FROM ciot"_s);
        // Has no WHERE, so whatever manifest m_k.codmdfe points to gets the number 1234 that the
        // titles are compared with.
        Executa(u"UPDATE mdfe SET numerodfe = 1234"_s);
        // These statics outlive a test; left as they were, the previous test's calls would be
        // compared with this one's, and a provider told to throw would go on throwing.
        TProvedorEspiaCiot::s_esperas.clear();
        TProvedorEspiaCiot::s_linhas.clear();
        TProvedorEspiaCiot::s_lancaAcao = false;
        // Both routes get the spy, since rows are written with IPEF or ANTT as their route and an
        // action on either must be recorded.
        for (TCiotRota rota : {TCiotRota::crIPEF, TCiotRota::crANTT})
            RegistraProvedorCiot(rota, [](qint32 empresa) { return std::make_unique<TProvedorEspiaCiot>(empresa); });
    }
    void TearDown() override
    {
        // Goes before the base's teardown. Deleting a null pointer does nothing, so a test that
        // opened no window passes here too.
        delete DMCIOT;
        // A test's certificate picker is a lambda that holds a local list by reference; left in
        // place it would refer to a variable that no longer exists.
        TDFeSSL::Seletor = {};
        CiotTelasTeste::TearDown();
    }

    // Returns what this click alone showed, questions included, in order. With 3 alerts recorded
    // before the click and 2 raised by it, mid(3) gives those 2; an empty list means the click was
    // silent.
    QStringList Clica(QPushButton *botao)
    {
        const qsizetype antes = m_respondedor.Alertas().size();
        botao->click();
        return m_respondedor.Textos().mid(antes);
    }

    // Tells a list that is not open (-1) from one that is open and empty (0), which a plain record
    // count would blur.
    static int Linhas() { return DMCIOT && DMCIOT->QListaCiotPorDoc.Active() ? DMCIOT->QListaCiotPorDoc.RecordCount() : -1; }
};

TEST_F(ListaCiotMdfe, TituloEListaVazia)
{
    // A manifest key with no row behind it is itself shown as the number (99999), while a known
    // one shows its numerodfe (1234). The type is matched without regard to case, and one without
    // a label of its own, such as NFe, is shown as given.
    TFListaCiotMdfe outro;
    outro.SetDocumento(u"MDFe"_s, 99999);
    EXPECT_EQ(outro.lblTitulo->text(), u"CIOTs do MDF-e 99999"_s);
    outro.SetDocumento(u"cte"_s, 57);
    EXPECT_EQ(outro.lblTitulo->text(), u"CIOTs do CT-e 57"_s);
    outro.SetDocumento(u"NFe"_s, 3);
    EXPECT_EQ(outro.lblTitulo->text(), u"CIOTs do NFe 3"_s);

    TFListaCiotMdfe tela;
    tela.SetDocumento(u"mdfe"_s, m_k.codmdfe);
    EXPECT_EQ(tela.lblTitulo->text(), u"CIOTs do MDF-e 1234"_s);
    tela.show();
    ASSERT_NE(DMCIOT, nullptr);
    EXPECT_EQ(Linhas(), 0);
    QStringList titulos;
    for (const TColumn &c : tela.dbgLista->Columns())
        titulos << c.Caption;
    EXPECT_EQ(titulos, (QStringList{u"Código"_s, u"Número CIOT"_s, u"Status"_s, u"Via"_s, u"IPEF"_s, u"Geração"_s,
                                    u"Encerramento"_s, u"Cancelamento"_s, u"Mensagem de Retorno"_s}));
    // With nothing in the list, each button must stop at the same request to choose a CIOT, before
    // a question, a prompt or the provider.
    for (QPushButton *b : {tela.btnConsultar, tela.btnEncerrar, tela.btnCancelar, tela.btnExcluir})
        EXPECT_EQ(Clica(b), QStringList{u"Selecione um CIOT na lista."_s}) << b->objectName().toStdString();
    const qsizetype antes = m_respondedor.Alertas().size();
    // The menu action is not a QPushButton, so Clica cannot take it and its texts are cut out by
    // hand in the same way.
    tela.miVisualizarRetorno->trigger();
    EXPECT_EQ(m_respondedor.Textos().mid(antes), QStringList{u"Selecione um CIOT na lista."_s});
    EXPECT_TRUE(TProvedorRoteiroCiot::s_chamadas.isEmpty());
    tela.reject();
    // Closing the window closes the query, yet DMCIOT itself stays alive for the next window.
    EXPECT_FALSE(DMCIOT->QListaCiotPorDoc.Active());
}

TEST_F(ListaCiotMdfe, SemNumeroVisualizarEExcluir)
{
    // Inserted first, so it ends up below the Erro row; neither has a number, which is what the
    // three provider actions refuse.
    const int semStatus = InsereCiot(u"Pendente"_s, u"IPEF"_s);
    const int erro = InsereCiot(u"Erro"_s, u"IPEF"_s);
    // The 9000-character request is longer than the 8000 that the viewer is expected to show, so
    // the cut is exercised; the short response goes through whole.
    Executa(u"UPDATE ciot SET request_payload = repeat('x', 9000), response_payload = 'resposta', "
            u"mensagem_retorno = 'falhou', protocolo = 'P1' WHERE codciot = %1"_s.arg(erro));
    TFListaCiotMdfe tela;
    tela.SetDocumento(u"MDFe"_s, m_k.codmdfe);
    tela.show();
    ASSERT_EQ(Linhas(), 2);
    EXPECT_EQ(DMCIOT->QListaCiotPorDoc.FieldByName(u"codciot"_s).AsInteger(), erro); // newest first

    const QString semNumero = u"O CIOT selecionado ainda não possui número (status: %1).\r\nUse o botão Gerar para "
                              u"corrigir os dados e reenviar este CIOT."_s;
    for (QPushButton *b : {tela.btnConsultar, tela.btnEncerrar, tela.btnCancelar})
        EXPECT_EQ(Clica(b), QStringList{semNumero.arg(u"Erro"_s)}) << b->objectName().toStdString();
    // The refusal comes before the reason for cancelling is asked, so the clerk does not type one
    // for nothing.
    EXPECT_TRUE(m_respondedor.PedidosCampo().isEmpty());

    const QString texto = tela.TextoRetorno();
    // The text has a fixed layout of 20 lines, which is why it can be checked by index. Labels
    // stay when their value is empty, as with the number at 3 and the date at 7; the request is at
    // 16, cut from 9000 to 8000 characters, and the response at 19.
    const QStringList linhas = texto.split(u"\r\n"_s);
    ASSERT_EQ(linhas.size(), 20);
    EXPECT_EQ(linhas[1], u"Código:        %1"_s.arg(erro));
    EXPECT_EQ(linhas[2], u"Status:        Erro"_s);
    EXPECT_EQ(linhas[3], u"Número CIOT:   "_s);
    EXPECT_EQ(linhas[4], u"Protocolo:     P1"_s);
    EXPECT_EQ(linhas[7], u"Gerado em:     "_s);
    EXPECT_EQ(linhas[13], u"falhou"_s);
    EXPECT_EQ(linhas[16], QString(8000, u'x'));
    EXPECT_EQ(linhas[19], u"resposta"_s);
    QPlainTextEdit *memo = nullptr;
    // The dialog is built without being run, so it can be looked at with no modal loop. The
    // unique_ptr owns it; memo is a borrowed pointer, good for as long as visor lives.
    std::unique_ptr<QDialog> visor(tela.CriaVisualizador(&memo));
    EXPECT_EQ(visor->windowTitle(), u"Retorno do CIOT %1"_s.arg(erro));
    EXPECT_EQ(visor->size(), QSize(800, 600));
    // QPlainTextEdit gives its lines back separated by a bare line feed, so the carriage returns
    // are taken out of the expected text before comparing.
    EXPECT_EQ(memo->toPlainText(), QString(texto).replace(u"\r\n"_s, u"\n"_s));
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->font().family(), u"Liberation Mono"_s);
    EXPECT_EQ(memo->font().pointSize(), 9);
    // A cursor at 0 makes the text open at its beginning rather than at the end of a long payload.
    EXPECT_EQ(memo->textCursor().position(), 0);

    // The action reads the row again: a status changed only on the grid's copy is not the one told.
    DataSet &q = DMCIOT->QListaCiotPorDoc;
    // Moves to the older row, so the status named in the refusal changes from Erro to Pendente and
    // shows that the row under the cursor is the one used.
    q.Last();
    EXPECT_EQ(Clica(tela.btnConsultar), QStringList{semNumero.arg(u"Pendente"_s)});
    q.Edit();
    q.FieldByName(u"status"_s).SetAsString(u"  "_s);
    q.Post();
    EXPECT_EQ(Clica(tela.btnConsultar), QStringList{semNumero.arg(u"Pendente"_s)});
    // Drops the blank status written to the grid's copy, so the deletion below starts from the
    // rows as the database has them.
    tela.Recarregar();

    // Excluir asks, deletes the row and reloads; no other row is taken for it.
    DMCIOT->QListaCiotPorDoc.First();
    m_respondedor.Responde({true});
    EXPECT_EQ(Clica(tela.btnExcluir), QStringList{u"Deseja excluir o registro selecionado?"_s});
    EXPECT_EQ(Linhas(), 1);
    // One row remains and the cursor stands on it, yet it does not count as chosen: a second click
    // on Excluir would ask for a choice instead of taking the neighbour.
    EXPECT_TRUE(DMCIOT->QListaCiotPorDoc.SemEscolha());
    EXPECT_EQ(DMCIOT->QListaCiotPorDoc.FieldByName(u"codciot"_s).AsInteger(), semStatus);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
}

// Excluir's question is open while another workstation, on its own connection, records a CIOT on
// the row or deletes it: the clerk reads what changed (the CIOT by number and state, or that the
// row went), nothing is deleted and the list is read again. Before, the clerk read the plain status
// refusal or "Não foi possível excluir o registro selecionado!".
TEST_F(ListaCiotMdfe, ExcluirDizOQueOutraEstacaoFezSobAPergunta)
{
    // In the first case the row is still there but now holds a CIOT; in the second it is gone.
    // Both statements take the row's key through %1, since it is not known until the row is
    // inserted.
    const struct
    {
        const char *nome;
        QString outra; // what the other workstation does to the row, by its key
        QString lido;
        QString depois; // the row afterwards, "status|número"; empty: gone
    } casos[] = {
        {"gravou_um_ciot",
         u"UPDATE ciot SET status = 'Gerado', numero_ciot = '777788889999' WHERE codciot = %1"_s,
         u"Outra estação gravou neste registro, enquanto a pergunta estava aberta, o CIOT nº 777788889999 (Gerado): "
         u"nada foi excluído.\r\nConfira o registro; um CIOT em vigor se desfaz com Cancelar ou Encerrar."_s,
         u"Gerado|777788889999"_s},
        {"excluiu", u"DELETE FROM ciot WHERE codciot = %1"_s,
         u"Outra estação excluiu o registro do CIOT sem número (IPEF) enquanto a pergunta estava aberta: não há mais "
         u"o que excluir."_s,
         {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from a single fresh row and a new window, so the count and the status
        // read at the end can belong to no other case.
        Executa(u"DELETE FROM ciot"_s);
        const int linha = InsereCiot(u"Pendente"_s, u"IPEF"_s);
        TFListaCiotMdfe tela;
        tela.SetDocumento(u"MDFe"_s, m_k.codmdfe);
        tela.show();
        ASSERT_EQ(Linhas(), 1);
        // Runs while the question is open, after the window has looked at the row and before the
        // answer is used. The text is compared so that the message that follows does not run the
        // SQL again; returning true answers yes.
        m_respondedor.AoPerguntar([&](const PerguntaAlerta &p) {
            if (p.texto == u"Deseja excluir o registro selecionado?"_s)
                Executa(c.outra.arg(linha));
            return true;
        });
        const QStringList lidos = Clica(tela.btnExcluir);
        // The hook refers to this turn's variables, so it is taken out before they go.
        m_respondedor.AoPerguntar({});
        EXPECT_EQ(lidos, (QStringList{u"Deseja excluir o registro selecionado?"_s, c.lido}));
        // With the row deleted the query finds nothing and Valor gives an empty text, which equals
        // the empty value of that case.
        EXPECT_EQ(Valor(u"SELECT status || '|' || numero_ciot FROM ciot"_s), c.depois);
        EXPECT_EQ(Linhas(), c.depois.isEmpty() ? 0 : 1);
    }
}

// The reason for cancelling is asked while another workstation, on its own connection, changes
// the row: on both lists the clerk reads what changed (the CIOT by number and state, or that the
// row went), nothing reaches the provider and the list is read again. A change of no weight to
// the cancellation lets it go as before. Before, the manifest's list went silent and the general
// list cancelled whatever number the row held after the answer.
TEST_F(ListaCiotMdfe, CancelarDizOQueOutraEstacaoFezSobAJustificativa)
{
    // The %1 takes the CIOT as it stands after the other workstation's change, not the one the
    // clerk set out to cancel.
    const QString gravou = u"Outra estação gravou neste registro, enquanto a pergunta estava aberta, %1: nada foi "
                           u"cancelado.\r\nConfira o registro e, se ainda for o caso, cancele-o de novo."_s;
    // Four cases change the number or the status and one deletes the row; these must stop the
    // cancellation. so_a_mensagem changes neither, so its cancellation must reach the provider.
    const struct
    {
        const char *nome;
        QString outra; // what the other workstation does to the row, by its key
        QString lido;  // empty: the cancellation goes
        QString depois; // the row afterwards, "status|número"; empty: gone
    } casos[] = {
        {"outro_numero", u"UPDATE ciot SET numero_ciot = '555000333444' WHERE codciot = %1"_s,
         gravou.arg(u"o CIOT nº 555000333444 (Gerado)"_s), u"Gerado|555000333444"_s},
        {"cancelado", u"UPDATE ciot SET status = 'Cancelado' WHERE codciot = %1"_s,
         gravou.arg(u"o CIOT nº 123456789012 (Cancelado)"_s), u"Cancelado|123456789012"_s},
        {"encerrado", u"UPDATE ciot SET status = 'Encerrado' WHERE codciot = %1"_s,
         gravou.arg(u"o CIOT nº 123456789012 (Encerrado)"_s), u"Encerrado|123456789012"_s},
        {"sem_numero", u"UPDATE ciot SET status = 'Erro', numero_ciot = '' WHERE codciot = %1"_s,
         gravou.arg(u"o CIOT sem número (Erro)"_s), u"Erro|"_s},
        {"excluiu", u"DELETE FROM ciot WHERE codciot = %1"_s,
         u"Outra estação excluiu o registro do CIOT 123456789012 (IPEF) enquanto a pergunta estava aberta: nada "
         u"foi cancelado."_s,
         {}},
        {"so_a_mensagem", u"UPDATE ciot SET mensagem_retorno = 'lida' WHERE codciot = %1"_s, {},
         u"Gerado|123456789012"_s},
    };
    TProvedorRoteiroCiot::s_resposta.Mensagem = u"feito"_s;
    // The same cases run through two entry points: the document window's button, and
    // TmCIOT::CancelarCiotSelecionado working on a data source, as the general list does.
    for (const bool geral : {false, true}) {
        for (const auto &c : casos) {
            SCOPED_TRACE(std::string(geral ? "lista geral/" : "lista do MDF-e/") + c.nome);
            Executa(u"DELETE FROM ciot"_s);
            const int linha = InsereCiot(u"Gerado"_s, u"IPEF"_s, u"123456789012"_s);
            // The calls pile up in a static list; clearing it lets the empty check below speak for
            // this case alone.
            TProvedorRoteiroCiot::s_chamadas.clear();
            TFListaCiotMdfe tela;
            tela.SetDocumento(u"MDFe"_s, m_k.codmdfe);
            tela.show();
            ASSERT_EQ(Linhas(), 1);
            // Stands in for the general list's query. The table holds one row, so the cursor is on
            // the CIOT to cancel as soon as the query opens.
            DataSet geralLista(&Empresa().Conexao());
            geralLista.SetSQL(u"select * from ciot order by codciot"_s);
            geralLista.Open();
            DataSource fonte;
            fonte.SetDataSet(&geralLista);
            // The list whose reload is checked at the end, depending on which entry point was
            // used.
            DataSet &lista = geral ? geralLista : DMCIOT->QListaCiotPorDoc;

            // Fires when the reason is asked, so the change falls between the first look at the
            // row and the moment the provider would be called.
            m_respondedor.AoPedirCampo([&](const TPedidoCampo &) { Executa(c.outra.arg(linha)); });
            m_respondedor.RespondeCampo(u"motivo certo"_s);
            const qsizetype antes = m_respondedor.Alertas().size();
            // The position the prompt of this click will take. Reading it with value() gives an
            // empty prompt if none was raised, so the title check fails instead of indexing past
            // the end.
            const qsizetype pedidos = m_respondedor.PedidosCampo().size();
            if (geral)
                TmCIOT::CancelarCiotSelecionado(&fonte);
            else
                tela.btnCancelar->click();
            m_respondedor.AoPedirCampo({});
            const QStringList lidos = m_respondedor.Textos().mid(antes);

            // The prompt names the number held before the change: in outro_numero it still says
            // 123456789012, although the row holds 555000333444 by the time the reason is given.
            EXPECT_EQ(m_respondedor.PedidosCampo().value(pedidos).titulo,
                      u"Justificativa do cancelamento do CIOT 123456789012 (IPEF):"_s);
            if (c.lido.isEmpty()) {
                EXPECT_EQ(TProvedorRoteiroCiot::s_chamadas, QStringList{u"Cancelar 123456789012 motivo certo"_s});
                EXPECT_EQ(lidos, QStringList{u"Cancelamento do CIOT 123456789012 (IPEF):\r\nfeito"_s});
            } else {
                EXPECT_TRUE(TProvedorRoteiroCiot::s_chamadas.isEmpty());
                EXPECT_EQ(lidos, QStringList{c.lido});
            }
            // In SQL a null operand makes the whole || result null, so the number goes through
            // coalesce. In so_a_mensagem the row is expected to stay Gerado even after the call,
            // as the scripted answer does not alter the status.
            EXPECT_EQ(Valor(u"SELECT status || '|' || coalesce(numero_ciot, '') FROM ciot"_s), c.depois);
            // The list was read again: it shows the row as the other workstation left it.
            EXPECT_EQ(lista.RecordCount(), c.depois.isEmpty() ? 0 : 1);
            if (!c.depois.isEmpty() && lista.RecordCount() == 1) {
                EXPECT_EQ(lista.FieldByName(u"status"_s).AsString().trimmed() + u'|'
                              + lista.FieldByName(u"numero_ciot"_s).AsString().trimmed(),
                          c.depois);
            }
        }
    }
}

TEST_F(ListaCiotMdfe, AcoesNoProvedorETipoNaoSuportado)
{
    const int gerado = InsereCiot(u"Gerado"_s, u"IPEF"_s, u"123456789012"_s);
    // Another manifest's row of the same number, written later.
    Executa(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, numero_ciot) VALUES ('MDFe', %1,"
            u" 'ANTT', 'Gerado', '123456789012')"_s.arg(m_k.codmdfe + 1000));
    TFListaCiotMdfe tela;
    tela.SetDocumento(u"MDFe"_s, m_k.codmdfe);
    tela.show();
    // The other manifest's row has the same number but must not be listed; that number alone is
    // therefore not enough to tell which row an action is for.
    ASSERT_EQ(Linhas(), 1);

    TProvedorRoteiroCiot::s_resposta.Mensagem = u"Resposta do provedor"_s;
    // An unsuccessful answer must still be shown to the clerk, with the provider's message in it.
    TProvedorRoteiroCiot::s_resposta.Sucesso = false;
    const QString nome = u"CIOT 123456789012 (IPEF)"_s;
    // Consultar shows the provider's text as it is, while Encerrar and Cancelar put the name of
    // the CIOT in front of it.
    EXPECT_EQ(Clica(tela.btnConsultar), QStringList{u"Resposta do provedor"_s});
    EXPECT_EQ(Clica(tela.btnEncerrar), QStringList{u"Encerramento do %1:\r\nResposta do provedor"_s.arg(nome)});
    // No value at all means the prompt was dismissed, which ends the cancellation silently. Four
    // clicks thus leave three provider calls, and two of them two prompts.
    m_respondedor.RespondeCampo(std::nullopt); // the reason prompt dismissed
    EXPECT_TRUE(Clica(tela.btnCancelar).isEmpty());
    m_respondedor.RespondeCampo(u"Carga desistida"_s);
    EXPECT_EQ(Clica(tela.btnCancelar), QStringList{u"Cancelamento do %1:\r\nResposta do provedor"_s.arg(nome)});
    EXPECT_EQ(TProvedorRoteiroCiot::s_chamadas,
              (QStringList{u"Consultar 123456789012"_s, u"Encerrar 123456789012"_s,
                           u"Cancelar 123456789012 Carga desistida"_s}));
    EXPECT_EQ(TProvedorEspiaCiot::s_esperas,
              (QStringList{u"Consultando CIOT na ANTT..."_s, u"Encerrando %1..."_s.arg(nome),
                           u"Cancelando %1..."_s.arg(nome)}));
    // Each acted on this manifest's row of the number.
    EXPECT_EQ(TProvedorEspiaCiot::s_linhas, (QList<int>{gerado, gerado, gerado}));
    ASSERT_EQ(m_respondedor.PedidosCampo().size(), 2);
    EXPECT_EQ(m_respondedor.PedidosCampo().at(0).tituloJanela, u"Cancelar CIOT"_s);
    EXPECT_EQ(JanelaCarregando(), nullptr);
    EXPECT_EQ(Linhas(), 1);
    EXPECT_EQ(DMCIOT->QListaCiotPorDoc.FieldByName(u"codciot"_s).AsInteger(), gerado);

    // A provider that throws: the waiting window closes, the failure is shown, the row stays chosen.
    TProvedorEspiaCiot::s_lancaAcao = true;
    EXPECT_EQ(Clica(tela.btnEncerrar), QStringList{u"provedor caiu"_s});
    EXPECT_FALSE(DMCIOT->QListaCiotPorDoc.SemEscolha());
    EXPECT_EQ(JanelaCarregando(), nullptr);
    EXPECT_EQ(Linhas(), 1);
    EXPECT_EQ(DMCIOT->QListaCiotPorDoc.FieldByName(u"codciot"_s).AsInteger(), gerado);

    // Both windows work on the one DMCIOT, so opening this one puts the rows of CTe 5 in
    // QListaCiotPorDoc. That is why Linhas() then gives 0 although the manifest still has its
    // CIOT.
    TFListaCiotMdfe cte;
    cte.SetDocumento(u"CTe"_s, 5);
    cte.show();
    EXPECT_EQ(Clica(cte.btnGerar), QStringList{u"Tipo de documento não suportado: CTe"_s});
    EXPECT_EQ(Linhas(), 0);
}

// Three CIOTs of the manifest, each of another contractor; the list shows the newest first, so
// the eFrete one the clerk chooses is the last row.
class LinhaEscolhidaCiot : public ListaCiotMdfe
{
protected:
    void SetUp() override
    {
        ListaCiotMdfe::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The order of insertion sets the order on screen: 333333333333 at the top, then
        // 222222222222, and this one at the bottom, as far as can be from the row a new window
        // chooses by itself.
        m_efrete = Insere(u"IPEF"_s, u"eFrete"_s, u"111111111111"_s, 1);
        Insere(u"ANTT"_s, u"ANTT"_s, u"222222222222"_s, 2);
        m_primeira = Insere(u"ANTT"_s, u"ANTT"_s, u"333333333333"_s, 3);
        TProvedorRoteiroCiot::s_resposta.Mensagem = u"Resposta do provedor"_s;
    }

    // Writes a Gerado row of the manifest and returns its key. The contractor number is padded
    // with zeros to 14 digits, so 9 becomes 00000000000009. Route and ipef together give the name
    // the clerk reads: IPEF with eFrete is "(IPEF eFrete)", ANTT with ANTT is just "(ANTT)".
    int Insere(const QString &rota, const QString &ipef, const QString &numero, int contratante)
    {
        const int cod = InsereCiot(u"Gerado"_s, rota, numero);
        Executa(u"UPDATE ciot SET ipef_usada = '%1', cnpjcpf_contratante = '%2' WHERE codciot = %3"_s.arg(ipef)
                    .arg(contratante, 14, 10, QChar(u'0'))
                    .arg(cod));
        return cod;
    }

    // The row of the code in the grid, as the clerk clicks it.
    static void Escolhe(TFListaCiotMdfe &tela, int codciot)
    {
        // The key is looked up line by line without moving the query's cursor; the choice itself
        // goes through the grid's current index, the way a click makes it. Grid line and query
        // line must match for this to work.
        const DataSet &q = DMCIOT->QListaCiotPorDoc;
        for (int i = 0; i < q.RecordCount(); ++i) {
            if (q.ValorNaLinha(i, q.FieldByName(u"codciot"_s).Index()).toInt() == codciot) {
                tela.dbgLista->setCurrentIndex(tela.dbgLista->model()->index(i, 1));
                return;
            }
        }
        // Marks the test as failed but does not end it, so callers check Escolhida afterwards with
        // an ASSERT before they act.
        ADD_FAILURE() << "linha " << codciot << " fora da lista";
    }

    // The row the next action goes to: its code, 0 when none is chosen; the grid shows the same.
    static int Escolhida(TFListaCiotMdfe &tela) { return CiotEscolhido(DMCIOT->QListaCiotPorDoc, *tela.dbgLista); }

    // Keys of the bottom and the top row as SetUp leaves the list; the middle row's key is not
    // kept because no test chooses it.
    int m_efrete = 0;
    int m_primeira = 0;
};

// Whatever action reloaded the list, the next one goes to the CIOT the clerk chose, and closing it
// names that CIOT while it runs and with its outcome.
TEST_F(LinhaEscolhidaCiot, CadaAcaoMantemALinhaEscolhida)
{
    // Each entry runs one action on the open window. They are std::function because some capture
    // the fixture, to give answers or check the table.
    const struct
    {
        const char *acao;
        std::function<void(TFListaCiotMdfe &)> executa;
    } casos[] = {
        {"Gerar", [](TFListaCiotMdfe &t) { t.btnGerar->click(); }},
        {"Externo",
         [this](TFListaCiotMdfe &t) {
             // The click does not return until the dialog is closed, so it is filled in and
             // confirmed by the first function as it opens. AoAbrir returns how many times it
             // opened, which must be exactly once.
             const int aberturas = AoAbrir<TFInformarCiotExterno>(
                 [](TFInformarCiotExterno &e) {
                     e.edtNumero->setText(u"444444444444"_s);
                     e.btnConfirmarClick();
                 },
                 [&] { t.btnExterno->click(); });
             EXPECT_EQ(aberturas, 1);
             EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE numero_ciot = '444444444444'"_s), u"1"_s);
         }},
        {"Consultar", [](TFListaCiotMdfe &t) { t.btnConsultar->click(); }},
        {"Encerrar", [](TFListaCiotMdfe &t) { t.btnEncerrar->click(); }},
        {"Cancelar",
         [this](TFListaCiotMdfe &t) {
             m_respondedor.RespondeCampo(u"Carga desistida"_s);
             t.btnCancelar->click();
             EXPECT_EQ(TProvedorRoteiroCiot::s_chamadas.last(), u"Cancelar 111111111111 Carga desistida"_s);
         }},
        {"Excluir", [](TFListaCiotMdfe &t) { t.btnExcluir->click(); }},
        {"Atualizar", [](TFListaCiotMdfe &t) { t.btnAtualizar->click(); }},
    };
    const QString nome = u"CIOT 111111111111 (IPEF eFrete)"_s;
    // Each row on its own: a failed assertion ends only its row.
    const auto corre = [&](const auto &c) {
        SCOPED_TRACE(c.acao);
        // Takes out the rows the previous case added. If 555555555555 stayed, it would be the top
        // row and the check on m_primeira below would fail.
        Executa(u"DELETE FROM ciot WHERE numero_ciot IN ('444444444444', '555555555555')"_s);
        TFListaCiotMdfe tela;
        tela.SetDocumento(u"MDFe"_s, m_k.codmdfe);
        tela.show();
        // A new window chooses the top row by itself, so the test has to move away from it for the
        // kept choice to mean something.
        ASSERT_EQ(Escolhida(tela), m_primeira);
        Escolhe(tela, m_efrete);
        ASSERT_EQ(Escolhida(tela), m_efrete);
        // Another workstation records a CIOT meanwhile: it comes first in the list.
        Insere(u"ANTT"_s, u"ANTT"_s, u"555555555555"_s, 5);

        c.executa(tela);
        // Holds after Excluir as well: the row is already Gerado with a number, and it is expected
        // to remain and stay chosen.
        EXPECT_EQ(Escolhida(tela), m_efrete);
        EXPECT_EQ(JanelaCarregando(), nullptr);

        const qsizetype antes = m_respondedor.Alertas().size();
        // The closing is the probe: the spy records the key it really acted on, which a look at
        // the grid alone would not prove.
        tela.btnEncerrar->click();
        ASSERT_FALSE(TProvedorEspiaCiot::s_linhas.isEmpty());
        EXPECT_EQ(TProvedorEspiaCiot::s_linhas.last(), m_efrete);
        EXPECT_EQ(TProvedorEspiaCiot::s_esperas.last(), u"Encerrando %1..."_s.arg(nome));
        EXPECT_EQ(m_respondedor.Textos().mid(antes),
                  QStringList{u"Encerramento do %1:\r\nResposta do provedor"_s.arg(nome)});
        EXPECT_EQ(Escolhida(tela), m_efrete);
    };
    for (const auto &c : casos)
        corre(c);
    // Cancelar asked for its reason naming the CIOT.
    ASSERT_FALSE(m_respondedor.PedidosCampo().isEmpty());
    EXPECT_EQ(m_respondedor.PedidosCampo().last().tituloJanela, u"Cancelar CIOT"_s);
    EXPECT_EQ(m_respondedor.PedidosCampo().last().titulo, u"Justificativa do cancelamento do %1:"_s.arg(nome));
}

// The chosen row gone (another workstation, or Excluir), no other row is taken for it: the
// actions ask for one until the clerk picks a row.
TEST_F(LinhaEscolhidaCiot, LinhaQueSumiuNaoPassaAOutra)
{
    // An attempt without a number, so Excluir will really delete it; the Gerado rows of SetUp
    // would not serve for that case.
    const int erro = InsereCiot(u"Erro"_s, u"IPEF"_s);
    const struct
    {
        const char *caso;
        int linha;
        std::function<void(TFListaCiotMdfe &)> executa;
    } casos[] = {
        {"outra estacao excluiu",
         m_efrete,
         [this](TFListaCiotMdfe &t) {
             // The row goes first and the list is reloaded afterwards, so the window finds out on
             // the reload that its choice no longer exists.
             Executa(u"DELETE FROM ciot WHERE codciot = %1"_s.arg(m_efrete));
             t.btnAtualizar->click();
         }},
        {"Excluir",
         erro,
         [this, erro](TFListaCiotMdfe &t) {
             m_respondedor.Responde({true});
             t.btnExcluir->click();
             EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE codciot = %1"_s.arg(erro)), u"0"_s);
         }},
    };
    const auto corre = [&](const auto &c) {
        SCOPED_TRACE(c.caso);
        TFListaCiotMdfe tela;
        tela.SetDocumento(u"MDFe"_s, m_k.codmdfe);
        tela.show();
        Escolhe(tela, c.linha);
        ASSERT_EQ(Escolhida(tela), c.linha);
        c.executa(tela);
        EXPECT_EQ(Escolhida(tela), 0);
        // Counted before the refused clicks; both figures must be unchanged after them, which
        // shows that neither the provider nor the reason prompt was reached.
        const qsizetype chamadas = TProvedorEspiaCiot::s_linhas.size();
        const qsizetype pedidos = m_respondedor.PedidosCampo().size();
        for (QPushButton *b : {tela.btnEncerrar, tela.btnCancelar, tela.btnConsultar, tela.btnExcluir})
            EXPECT_EQ(Clica(b), QStringList{u"Selecione um CIOT na lista."_s}) << b->objectName().toStdString();
        EXPECT_EQ(TProvedorEspiaCiot::s_linhas.size(), chamadas);
        EXPECT_EQ(m_respondedor.PedidosCampo().size(), pedidos);
        // A reload keeps the list without a choice.
        tela.btnAtualizar->click();
        EXPECT_EQ(Escolhida(tela), 0);

        // The clerk picks the first row: the next action goes there.
        Escolhe(tela, m_primeira);
        ASSERT_EQ(Escolhida(tela), m_primeira);
        tela.btnEncerrar->click();
        // One closing and no more: the refused clicks before it were not kept back to run once a
        // row was chosen.
        ASSERT_EQ(TProvedorEspiaCiot::s_linhas.size(), chamadas + 1);
        EXPECT_EQ(TProvedorEspiaCiot::s_linhas.last(), m_primeira);
        EXPECT_EQ(TProvedorEspiaCiot::s_esperas.last(), u"Encerrando CIOT 333333333333 (ANTT)..."_s);
    };
    for (const auto &c : casos)
        corre(c);
}

// Another workstation deletes the chosen CIOT while the list still shows it: each action reads it
// again, the list is reloaded, the clerk reads which CIOT went and none is chosen; nothing reaches
// the provider and nothing is asked.
TEST_F(LinhaEscolhidaCiot, CiotExcluidoPorOutraEstacaoPedeEscolha)
{
    // Filled in two steps: the number goes into "%1 (IPEF eFrete)", and that name then goes into
    // this text.
    const QString foi = u"O CIOT %1 não está mais na lista: outra estação o excluiu ou o alterou. A lista foi lida "
                        "de novo.\r\nSelecione um CIOT na lista."_s;
    const struct
    {
        const char *acao;
        std::function<void(TFListaCiotMdfe &)> executa;
    } acoes[] = {
        {"Encerrar", [](TFListaCiotMdfe &t) { t.btnEncerrar->click(); }},
        {"Cancelar", [](TFListaCiotMdfe &t) { t.btnCancelar->click(); }},
        {"Consultar", [](TFListaCiotMdfe &t) { t.btnConsultar->click(); }},
        {"Excluir",
         [this](TFListaCiotMdfe &t) {
             // A yes is ready so that a question, if one came, would go on to the deletion. The
             // check below expects the notice alone, with no question before it.
             m_respondedor.Responde({true});
             t.btnExcluir->click();
         }},
        {"Visualizar retorno", [](TFListaCiotMdfe &t) { t.miVisualizarRetornoClick(); }},
    };
    // Increased before use, so the cases work on 700000000001, 700000000002 and so on, and a
    // message naming an earlier case's CIOT cannot pass.
    qint64 numero = 700000000000;
    for (const auto &a : acoes) {
        SCOPED_TRACE(a.acao);
        const QString n = QString::number(++numero);
        const int escolhido = Insere(u"IPEF"_s, u"eFrete"_s, n, 9);
        TFListaCiotMdfe tela;
        tela.SetDocumento(u"MDFe"_s, m_k.codmdfe);
        tela.show();
        Escolhe(tela, escolhido);
        ASSERT_EQ(Escolhida(tela), escolhido);
        // No reload follows, unlike the test before: the window still shows the row, and the
        // action has to discover by itself that it is gone.
        Executa(u"DELETE FROM ciot WHERE codciot = %1"_s.arg(escolhido));
        const qsizetype chamadas = TProvedorRoteiroCiot::s_chamadas.size();
        const qsizetype pedidos = m_respondedor.PedidosCampo().size();
        // A window the action opens is seen and closed, so a wrong row never hangs the test.
        bool abriu = false;
        QTimer fecha;
        fecha.setInterval(10);
        // While a modal dialog is open the click has not returned, but the dialog's event loop
        // still delivers timers. That is how this function gets to run, note the window and close
        // it.
        QObject::connect(&fecha, &QTimer::timeout, qApp, [&] {
            if (auto *dialogo = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                abriu = true;
                dialogo->reject();
            }
        });
        fecha.start();
        const qsizetype antes = m_respondedor.Alertas().size();
        a.executa(tela);
        fecha.stop();
        EXPECT_FALSE(abriu);
        EXPECT_EQ(m_respondedor.Textos().mid(antes), QStringList{foi.arg(u"%1 (IPEF eFrete)"_s.arg(n))});
        EXPECT_EQ(TProvedorRoteiroCiot::s_chamadas.size(), chamadas);
        EXPECT_EQ(m_respondedor.PedidosCampo().size(), pedidos);
        EXPECT_EQ(Escolhida(tela), 0);
        EXPECT_EQ(JanelaCarregando(), nullptr);
    }
}

// An attempt the list shows without a number: another workstation gives it its number meanwhile.
// Encerrar, Cancelar and Consultar read the row again and act on that number, naming it.
TEST_F(LinhaEscolhidaCiot, NumeroDadoPorOutraEstacaoEOQueSeUsa)
{
    // In chamada the %1 takes the bare number sent to the provider; in espera it takes the full
    // name shown to the clerk.
    const struct
    {
        const char *acao;
        std::function<void(TFListaCiotMdfe &)> executa;
        QString chamada;
        QString espera;
    } acoes[] = {
        {"Encerrar", [](TFListaCiotMdfe &t) { t.btnEncerrar->click(); }, u"Encerrar %1"_s, u"Encerrando %1..."_s},
        {"Cancelar",
         [this](TFListaCiotMdfe &t) {
             m_respondedor.RespondeCampo(u"Carga desistida"_s);
             t.btnCancelar->click();
         },
         u"Cancelar %1 Carga desistida"_s, u"Cancelando %1..."_s},
        {"Consultar", [](TFListaCiotMdfe &t) { t.btnConsultar->click(); }, u"Consultar %1"_s,
         u"Consultando CIOT na ANTT..."_s},
    };
    // Goes up by one per action in table order: Encerrar uses 800000000001, Cancelar 800000000002
    // and Consultar 800000000003. The prompt title checked at the end relies on this order.
    qint64 numero = 800000000000;
    // Each row on its own: a failed assertion ends only its row.
    const auto corre = [&](const auto &a) {
        SCOPED_TRACE(a.acao);
        const QString n = QString::number(++numero);
        // A case that stops at a failed ASSERT skips its own clean-up at the end, so what it left
        // is removed here before the next one starts.
        Executa(u"DELETE FROM ciot WHERE status = 'Erro' OR numero_ciot LIKE '8000000000%'"_s);
        const int tentativa = InsereCiot(u"Erro"_s, u"IPEF"_s);
        // Gives the attempt the eFrete provider, so that once it has a number it is named "(IPEF
        // eFrete)" like the rows made by Insere.
        Executa(
            u"UPDATE ciot SET ipef_usada = 'eFrete', cnpjcpf_contratante = '00000000000009' WHERE codciot = %1"_s.arg(
                tentativa));
        TFListaCiotMdfe tela;
        tela.SetDocumento(u"MDFe"_s, m_k.codmdfe);
        tela.show();
        Escolhe(tela, tentativa);
        ASSERT_EQ(Escolhida(tela), tentativa);
        // Runs after the row was chosen, so the window's copy is still an Erro attempt without a
        // number while the table has the number to be used.
        Executa(u"UPDATE ciot SET numero_ciot = '%1', status = 'Gerado' WHERE codciot = %2"_s.arg(n).arg(tentativa));
        const QString nome = u"CIOT %1 (IPEF eFrete)"_s.arg(n);
        const qsizetype antes = m_respondedor.Alertas().size();
        a.executa(tela);
        ASSERT_FALSE(TProvedorRoteiroCiot::s_chamadas.isEmpty());
        EXPECT_EQ(TProvedorRoteiroCiot::s_chamadas.last(), a.chamada.arg(n));
        EXPECT_EQ(TProvedorEspiaCiot::s_linhas.last(), tentativa);
        // Consultar's waiting text has no %1, so arg() returns it unchanged and one comparison
        // serves the three actions.
        EXPECT_EQ(TProvedorEspiaCiot::s_esperas.last(), a.espera.arg(nome));
        const QStringList textos = m_respondedor.Textos().mid(antes);
        ASSERT_FALSE(textos.isEmpty());
        // The refusal for a missing number would appear here if the action went by the list's copy
        // instead of the row in the table.
        EXPECT_FALSE(textos.join(u'|').contains(u"ainda não possui número"_s)) << textos.join(u'|').toStdString();
        // Consultar is left out because its answer is shown without a heading that names the CIOT.
        if (QString::fromUtf8(a.acao) != u"Consultar"_s) {
            const QString titulo =
                (QString::fromUtf8(a.acao) == u"Encerrar"_s ? u"Encerramento do "_s : u"Cancelamento do "_s) + nome;
            EXPECT_TRUE(textos.last().startsWith(titulo)) << textos.last().toStdString();
        }
        EXPECT_EQ(Escolhida(tela), tentativa);
        Executa(u"DELETE FROM ciot WHERE codciot = %1"_s.arg(tentativa));
    };
    for (const auto &a : acoes)
        corre(a);
    ASSERT_FALSE(m_respondedor.PedidosCampo().isEmpty());
    EXPECT_EQ(m_respondedor.PedidosCampo().last().titulo,
              u"Justificativa do cancelamento do CIOT 800000000002 (IPEF eFrete):"_s);
}

// Builds on ListaCiotMdfe for its clean-up of the certificate picker and for Linhas(), used when
// the module's entry points are opened.
class ConfigCiot : public ListaCiotMdfe
{
protected:
    // Reads the chosen columns of the first configuration, joined by bars. concat_ws leaves nulls
    // out altogether: 'IPEF', null, 'x' gives "IPEF|x". A column that may be null therefore needs
    // coalesce in the argument to keep its place.
    QString Config(const QString &colunas)
    {
        return Valor(u"SELECT concat_ws('|', %1) FROM ciot_configuracao ORDER BY codciotconfiguracao LIMIT 1"_s.arg(
            colunas));
    }
};

TEST_F(ConfigCiot, TabelaVaziaInsereAoConfirmar)
{
    Executa(u"DELETE FROM ciot_configuracao"_s);
    TFConfigCiot tela;
    tela.show();
    EXPECT_EQ(tela.cbRota->currentText(), u"IPEF"_s);
    EXPECT_EQ(tela.cbIpef->currentText(), u"eFrete"_s);
    EXPECT_EQ(tela.cbAmbiente->currentText(), u"Homologacao"_s);
    EXPECT_TRUE(tela.cbIpef->isEnabled());
    EXPECT_FALSE(tela.edtCertSerie->isEnabled());
    EXPECT_EQ(tela.edtSenha->echoMode(), QLineEdit::Password);
    // Opening the form on an empty table shows default choices but writes nothing; the row appears
    // on confirming.
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot_configuracao"_s), u"0"_s);

    // The blanks around each value show what is trimmed: user and token lose them, while the
    // password is stored as typed, since a space may be part of it.
    tela.edtUsuario->setText(u"  usuario  "_s);
    tela.edtSenha->setText(u" s3nha "_s);
    tela.edtToken->setText(u" tok "_s);
    tela.btnConfirmar->click();
    EXPECT_EQ(m_respondedor.Textos().last(), u"Configuração CIOT salva."_s);
    EXPECT_EQ(tela.result(), QDialog::Accepted);
    EXPECT_EQ(Config(u"rota, ipef, ambiente, usuario, senha, token, dataalteracao IS NOT NULL"_s),
              u"IPEF|eFrete|Homologacao|usuario| s3nha |tok|t"_s);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot_configuracao"_s), u"1"_s);
}

TEST_F(ConfigCiot, FalhaAoSalvarNaoMostraASenha)
{
    Executa(u"DELETE FROM ciot_configuracao"_s);
    TFConfigCiot tela;
    tela.show();
    // At 128 characters (8 + 120) this password is expected to make the save fail. Its "segredo-"
    // beginning is the mark searched for in the message, where it would turn up if the failing
    // statement or value were shown.
    const QString senha = u"segredo-"_s + QString(120, u'x');
    tela.edtSenha->setText(senha);
    tela.btnConfirmar->click();
    ASSERT_FALSE(m_respondedor.Textos().isEmpty());
    const QString mensagem = m_respondedor.Textos().last();
    EXPECT_TRUE(mensagem.startsWith(u"Erro ao salvar: "_s)) << mensagem.toStdString();
    EXPECT_FALSE(mensagem.contains(u"segredo-"_s)) << mensagem.toStdString();
    // After the failure the form stays open with the password still typed in, so the clerk can
    // correct it, and no partial row is left.
    EXPECT_TRUE(tela.isVisible());
    EXPECT_EQ(tela.edtSenha->text(), senha);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot_configuracao"_s), u"0"_s);
    tela.reject();
}

TEST_F(ConfigCiot, RotaAnttCaminhosEPicker)
{
    Executa(u"DELETE FROM ciot_configuracao"_s);
    // The stored row pairs the ANTT route with an ipef, a combination the form does not keep: on
    // opening it shows "Nenhum" in place of pamcard.
    Executa(u"INSERT INTO ciot_configuracao (rota, ipef, ambiente, usuario, senha, caminho_log, caminho_xml) "
            u"VALUES ('ANTT', 'pamcard', 'Producao', 'u', 'x', '/tmp/log', '/tmp/xml')"_s);
    TFConfigCiot tela;
    tela.show();
    EXPECT_EQ(tela.cbRota->currentText(), u"ANTT"_s);
    EXPECT_EQ(tela.cbIpef->currentText(), u"Nenhum"_s);
    EXPECT_EQ(tela.cbAmbiente->currentText(), u"Producao"_s);
    // The list type is spelled out because the widgets are of different classes, and a plain
    // braced list would leave the compiler unable to settle on one element type.
    for (QWidget *w : std::initializer_list<QWidget *>{tela.cbIpef, tela.edtUsuario, tela.edtSenha,
                                                        tela.edtIntegrador, tela.edtToken})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget *w : std::initializer_list<QWidget *>{tela.edtCertSerie, tela.edtUrlCustom, tela.btnSelCert})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

    // Back to IPEF keeps "Nenhum".
    tela.cbRota->setCurrentText(u"IPEF"_s);
    EXPECT_EQ(tela.cbIpef->currentText(), u"Nenhum"_s);
    EXPECT_TRUE(tela.edtUsuario->isEnabled());
    EXPECT_FALSE(tela.edtCertSerie->isEnabled());
    tela.cbRota->setCurrentText(u"ANTT"_s);

    // The picker fills the serial; a cancelled one leaves it.
    QStringList chamadas;
    // Takes the place of the certificate picker's window. The first call gives a serial with
    // blanks around it, which must be trimmed; the second gives an empty answer, as if cancelled,
    // and must leave 0A1B2C in the field.
    TDFeSSL::Seletor = [&](const QList<TDadosCertificado> &) {
        chamadas << u"x"_s;
        return chamadas.size() == 1 ? u" 0A1B2C "_s : QString();
    };
    tela.btnSelCert->click();
    EXPECT_EQ(tela.edtCertSerie->text(), u"0A1B2C"_s);
    tela.btnSelCert->click();
    EXPECT_EQ(tela.edtCertSerie->text(), u"0A1B2C"_s);
    EXPECT_EQ(chamadas.size(), 2);

    tela.btnConfirmar->click();
    // The ipef changes to Nenhum and both stored paths come back empty, hence the two bars at the
    // end. The password x survives although its field was disabled. The row count below shows that
    // the existing row was updated, not joined by a second.
    EXPECT_EQ(Config(u"rota, ipef, ambiente, senha, certificado_numserie, coalesce(caminho_log, ''), "
                     u"coalesce(caminho_xml, '')"_s),
              u"ANTT|Nenhum|Producao|x|0A1B2C||"_s);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot_configuracao"_s), u"1"_s);
}

TEST_F(ConfigCiot, EntradasDoModuloAbremAsTelas)
{
    InsereCiot(u"Gerado"_s, u"IPEF"_s, u"123456789012"_s);
    // Must come before the routines are run: it ties the module's entry points to the windows that
    // the calls below are expected to open.
    RegistraTelasCIOT();
    // Each window has to be rejected by the function that inspects it, or the routine that opened
    // it would not return. A count of 0 would mean that the entry point opened nothing.
    int aberturas = AoAbrir<TFListaCIOT>(
        [&](TFListaCIOT &lista) {
            EXPECT_EQ(lista.windowTitle(), u"CIOTs gerados"_s);
            EXPECT_EQ(lista.Modulo, u"CIOT"_s);
            EXPECT_EQ(DMCIOT->QListaCIOT.RecordCount(), 1);
            lista.reject();
        },
        [] { ExecutaRotina(TRotinaModulo::ListaCIOT); });
    EXPECT_EQ(aberturas, 1);
    aberturas = AoAbrir<TFListaCiotMdfe>(
        [&](TFListaCiotMdfe &lista) {
            EXPECT_EQ(lista.lblTitulo->text(), u"CIOTs do MDF-e 1234"_s);
            EXPECT_EQ(Linhas(), 1);
            lista.reject();
        },
        [&] { ExecutaRotinaDocumento(TRotinaDocumento::ListaCiotDocumento, u"MDFe"_s, m_k.codmdfe); });
    EXPECT_EQ(aberturas, 1);
    aberturas = AoAbrir<TFConfigCiot>([](TFConfigCiot &tela) { tela.reject(); },
                                      [] { ExecutaRotina(TRotinaModulo::ConfiguracaoCIOT); });
    EXPECT_EQ(aberturas, 1);
    // Opening and leaving the three windows must not show the clerk a message; the joined texts
    // are printed if one appears.
    EXPECT_TRUE(m_respondedor.Alertas().isEmpty()) << m_respondedor.Textos().join(u" / "_s).toStdString();
    // Hands TmCIOT an empty set of windows at the end, so that the ones used here do not carry
    // over into a later test.
    TmCIOT::DefineJanelas({});
}
} // namespace
