/*
 * Follows CIOT attempts that ended without a number, from the failed generation to the buttons of
 * the two CIOT lists. Real provider code talks to three fake peers owned by the fixture, so each
 * test can compare three views of an operation: the row in the ciot table, what the peer holds and
 * the text shown to the clerk. The route is chosen by the configuration row, which has to be
 * written before anything is generated or looked up. The remaining tests cover an attempt the
 * provider does not know and a database trigger that refuses updates.
 */
#include "../BridgeCiotTeste.h"
#include "../DadosViagemTeste.h"
#include "../ProvedoresCiotReais.h"
#include "CiotTelas.h"

#include "AgenciaFalsa.h"
#include "PkiTeste.h"
#include "ProvedoresCIOTFalsos.h"
#include "TestSupport.h"

#include "screens/uListaCIOT.h"
#include "screens/uListaCiotMdfe.h"
#include "service/cFuncoesModuloCIOT.h"
#include "service/dbDMCIOT.h"
#include "service/qxCiotAntt.h"
#include "service/qxCiotIdGen.h"
#include "service/qxCiotZoro.h"

#include "db/DataSet.h"
#include "ssl/RepositorioCertificados.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

enum class TRotaPendente { Agencia, EFrete, Pamcard };
// What happens to the manifest after the lost answer. It also decides which list the clerk uses:
// the month's list for a cancelled manifest, the manifest's own list for a removed contractor.
enum class TSituacaoPendente { ManifestoCancelado, ContratanteRemovido };

struct TCasoPendente
{
    const char *nome;
    TRotaPendente rota;
    TSituacaoPendente situacao;
};

// An attempt whose declaration reached the peer and whose answer was lost, then its manifest
// cancelled or its contractor taken off the manifest: the clerk finds it named by the
// generation's pre-check, looks it up from a CIOT list and cancels the CIOT the peer held. The
// real providers talk to the fake peers over mutual TLS.
class TentativaPendenteCiot : public CiotTelasTeste, public ::testing::WithParamInterface<TCasoPendente>
{
protected:
    void SetUp() override
    {
        CiotTelasTeste::SetUp();
        // Without the base fixture there is no database or saved manifest for the steps below to
        // work on.
        if (IsSkipped() || HasFatalFailure())
            return;
        const TPkiTeste &pki = TPkiTeste::Instancia();
        // The fakes ask for a client certificate, so it has to be in the repository before any
        // provider connects; the configuration row later selects it by serial number.
        TRepositorioCertificados().Importar(pki.ClientePfx, TPkiTeste::kSenha);
        // Points the e-Frete and Pamcard providers at the fakes' own addresses. The agency's
        // address goes into the configuration row instead.
        ASSERT_FALSE(EscreverIniServicosCIOT(PastaBaseTeste(), m_efrete.Url(u"PefV2"_s), m_pamcard.Url()).isEmpty());
        InstalaBridgeCiot(kBridgeSequencial);
        RegistraProvedoresReaisCiot(3000, 5000);
        // The tests count rows in the table and in the lists, so they have to start from none.
        Executa(u"DELETE FROM ciot"_s);
        // Gives the manifest's contractor the number that the tests expect to read in the
        // pre-check's message.
        Executa(u"UPDATE contratante SET cnpjcpf = '33444555000166' WHERE codcontratante = %1"_s.arg(
            m_k.codcontratante));
        TmCIOT::CriarDM();
        ASSERT_NE(DMCIOT, nullptr);
    }
    void TearDown() override
    {
        delete DMCIOT;
        CiotTelasTeste::TearDown();
    }

    // Leaves exactly one configuration row, for the wanted route. The agency is stored as rota
    // 'ANTT' with ipef 'Nenhum'; the other two share rota 'IPEF' and differ in ipef, so Pamcard
    // becomes 'IPEF' and 'PAMCARD'. The agency's address is written for every route.
    void ConfiguraPendente(TRotaPendente rota)
    {
        Executa(u"DELETE FROM ciot_configuracao"_s);
        Executa(u"INSERT INTO ciot_configuracao (rota, ipef, ambiente, usuario, senha, token, certificado_numserie,"
                u" url_customizada) VALUES ('%1', '%2', 'Homologacao', 'joao', 's3nh@', 'tok-fixo', '%3', '%4')"_s.arg(
                    rota == TRotaPendente::Agencia ? u"ANTT"_s : u"IPEF"_s,
                    rota == TRotaPendente::EFrete        ? u"EFRETE"_s
                        : rota == TRotaPendente::Pamcard ? u"PAMCARD"_s
                                                         : u"Nenhum"_s,
                    TPkiTeste::Instancia().SerieCliente, m_agencia.Base()));
    }

    TCiotDadosViagem DadosPendente() const
    {
        return DadosViagemTeste(m_k.codmdfe, m_k.codcidadeCarrega, m_k.codcidadeDescarga);
    }

    // Every operation the route's fake holds, as "number state".
    QStringList OperacoesPendente(TRotaPendente rota) const
    {
        // Cancelled wins over closed, so an operation with both marks reads as "Cancelado". The
        // words are those of the table's status column, which lets a test compare the two sides
        // directly.
        const auto estado = [](bool cancelado, bool encerrado) {
            return cancelado ? u"Cancelado"_s : encerrado ? u"Encerrado"_s : u"Gerado"_s;
        };
        QStringList ops;
        if (rota == TRotaPendente::Agencia) {
            for (const auto &op : m_agencia.Operacoes())
                ops << op.Numero + u' ' + estado(op.Cancelada, op.Encerrada);
        } else if (rota == TRotaPendente::EFrete) {
            for (const auto &op : m_efrete.Operacoes())
                ops << op.Ciot + u' ' + estado(op.Cancelada, op.Encerrada);
        } else {
            for (const auto &c : m_pamcard.Contratos())
                ops << c.Ciot + u' ' + estado(c.Cancelado, c.Encerrado);
        }
        return ops;
    }

    // The row in the same "number state" form as OperacoesPendente. A missing number leaves the
    // leading blank, so a failed attempt reads " Erro".
    QString LinhaPendente(int cod)
    {
        return Valor(u"SELECT coalesce(numero_ciot, '') || ' ' || status FROM ciot WHERE codciot = %1"_s.arg(cod));
    }

    // Clicks and returns only the messages that click produced. The count is taken from Alertas()
    // and applied to Textos(), so the two lists have to run in step, one text for each alert.
    QStringList Clica(QPushButton *botao)
    {
        const qsizetype antes = m_respondedor.Alertas().size();
        botao->click();
        return m_respondedor.Textos().mid(antes);
    }

    // The fakes are members, so they exist before SetUp asks for their addresses and last until
    // after TearDown.
    TAgenciaFalsa m_agencia{{.ExigirCertificadoCliente = true}};
    TEFreteFalso m_efrete{{.ExigirCertificadoCliente = true}};
    TPamcardFalso m_pamcard{{.ExigirCertificadoCliente = true}};
};

TEST_P(TentativaPendenteCiot, ConsultarECancelarPelaLista)
{
    const TCasoPendente &c = GetParam();
    ConfiguraPendente(c.rota);
    // Has to be armed before Gerar. Each fake knows its declaration by its own operation name.
    if (c.rota == TRotaPendente::Agencia)
        m_agencia.PerderResposta("DeclaracaoOperacaoTransporte");
    else if (c.rota == TRotaPendente::EFrete)
        m_efrete.PerderResposta("AdicionarOperacaoTransporte");
    else
        m_pamcard.PerderResposta(u"InsertFreightContract"_s);
    int cod = 0;
    {
        // Gerar returns false, yet the attempt has already been stored; UltimoCodCiot is how the
        // test finds its row. The object ends with this block, so the later steps depend on what
        // was saved and not on its memory.
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_FALSE(ciot.Gerar(DadosPendente(), r));
        cod = ciot.UltimoCodCiot();
    }
    ASSERT_GT(cod, 0);
    ASSERT_EQ(LinhaPendente(cod), u" Erro"_s);
    // This identifier is what ties the row to the operation at the peer while there is no number;
    // the lookup's answer is expected to quote it.
    const QString id = Valor(u"SELECT id_operacao FROM ciot WHERE codciot = %1"_s.arg(cod));
    ASSERT_FALSE(id.isEmpty());
    // With row 5, for instance, the line reads "   - 33444555000166 (registro 5, operação ...)",
    // ending in the stored identifier.
    const QString linhaNoAviso = u"   - 33444555000166 (registro %1, operação %2)\r\n"_s.arg(cod).arg(id);

    // The generation's pre-check names the attempt the clerk has to settle.
    m_respondedor.Responde({false});
    const qsizetype antes = m_respondedor.Alertas().size();
    if (c.situacao == TSituacaoPendente::ManifestoCancelado) {
        // A cancelled manifest stops generation outright, and the whole message is compared,
        // including the advice to use Consultar.
        Executa(u"UPDATE xmlmdfe SET status = 'Cancelado' WHERE codmdfe = %1"_s.arg(m_k.codmdfe));
        EXPECT_FALSE(TmCIOT::GerarParaMDFe(m_k.codmdfe));
        EXPECT_EQ(m_respondedor.Textos().mid(antes),
                  QStringList{u"MDF-e está CANCELADO - não se pode gerar CIOT.\r\n\r\nTentativa de CIOT sem número "
                              u"deste MDF-e:\r\n"_s
                              + linhaNoAviso
                              + u"Use Consultar na lista de CIOTs para saber se o provedor recebeu a operação; se "
                                u"recebeu, cancele o CIOT."_s});
    } else {
        Executa(u"DELETE FROM mdfecontratante WHERE codmdfe = %1"_s.arg(m_k.codmdfe));
        EXPECT_FALSE(TmCIOT::GerarParaMDFe(m_k.codmdfe));
        const QStringList textos = m_respondedor.Textos().mid(antes);
        ASSERT_EQ(textos.size(), 1);
        EXPECT_TRUE(textos.first().contains(u"Tentativa de CIOT sem número de contratante que não está mais neste "
                                            u"MDF-e:\r\n"_s
                                            + linhaNoAviso))
            << textos.first().toStdString();
        // Here the pre-check asks instead of refusing. The false queued above answers no, so
        // GerarParaMDFe returns false and no second operation is declared.
        EXPECT_EQ(m_respondedor.Alertas().last().tipo, TTipoAlerta::TASimNao);
    }

    const QString onde = c.rota == TRotaPendente::Agencia ? u"A ANTT"_s
        : c.rota == TRotaPendente::EFrete                 ? u"O provedor EFRETE"_s
                                                          : u"O provedor PAMCARD"_s;
    QStringList consulta, cancelamento;
    // Queued before the clicks because the cancellation asks for its reason while click() is still
    // running.
    m_respondedor.RespondeCampo(u"Frete desfeito"_s);
    if (c.situacao == TSituacaoPendente::ManifestoCancelado) {
        // The CIOT list of the month, as the main window opens it.
        TFListaCIOT tela;
        tela.Modulo = u"CIOT"_s;
        tela.show();
        ASSERT_EQ(DMCIOT->QListaCIOT.RecordCount(), 1);
        consulta = Clica(tela.btnConsultar());
        // Read from the list's own dataset, so this also proves that the list was refreshed after
        // the lookup; the cancellation that follows needs the number it now holds.
        EXPECT_EQ(DMCIOT->QListaCIOT.FieldByName(u"status"_s).AsString(), u"Gerado"_s);
        cancelamento = Clica(tela.btnCancelarCiot());
    } else {
        // The manifest's own CIOT list.
        TFListaCiotMdfe tela;
        tela.SetDocumento(u"MDFe"_s, m_k.codmdfe);
        tela.show();
        ASSERT_EQ(DMCIOT->QListaCiotPorDoc.RecordCount(), 1);
        consulta = Clica(tela.btnConsultar);
        EXPECT_EQ(DMCIOT->QListaCiotPorDoc.FieldByName(u"status"_s).AsString(), u"Gerado"_s);
        cancelamento = Clica(tela.btnCancelar);
    }
    const QStringList ops = OperacoesPendente(c.rota);
    // A single operation means that neither the refused generation nor the lookup declared the
    // trip again.
    ASSERT_EQ(ops.size(), 1);
    // The number is taken from the fake, the only side that knew it while the attempt was pending.
    // The text before the first blank is the number, the rest is the state.
    const QString numero = ops.first().section(u' ', 0, 0);
    ASSERT_EQ(consulta.size(), 1);
    EXPECT_TRUE(consulta.first().startsWith(u"%1 registrou a operação %2: CIOT %3."_s.arg(onde, id, numero)))
        << consulta.first().toStdString();
    EXPECT_EQ(cancelamento.size(), 1);
    EXPECT_EQ(ops.first(), numero + u" Cancelado"_s);
    // Both sides have to agree on number and state: the row now holds the peer's number and is
    // cancelled like the operation there.
    EXPECT_EQ(LinhaPendente(cod), ops.first());
    // The lookup completed the existing row and did not add another.
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
}

// Three routes times two situations give six cases, so each list is tried against each provider.
INSTANTIATE_TEST_SUITE_P(
    Rotas, TentativaPendenteCiot,
    ::testing::Values(
        TCasoPendente{"agencia_manifesto_cancelado", TRotaPendente::Agencia, TSituacaoPendente::ManifestoCancelado},
        TCasoPendente{"efrete_manifesto_cancelado", TRotaPendente::EFrete, TSituacaoPendente::ManifestoCancelado},
        TCasoPendente{"pamcard_manifesto_cancelado", TRotaPendente::Pamcard, TSituacaoPendente::ManifestoCancelado},
        TCasoPendente{"agencia_contratante_removido", TRotaPendente::Agencia, TSituacaoPendente::ContratanteRemovido},
        TCasoPendente{"efrete_contratante_removido", TRotaPendente::EFrete, TSituacaoPendente::ContratanteRemovido},
        TCasoPendente{"pamcard_contratante_removido", TRotaPendente::Pamcard,
                      TSituacaoPendente::ContratanteRemovido}),
    [](const auto &info) { return std::string(info.param.nome); });

// Not held at the provider: the row says so and stays to be deleted; nothing is declared.
TEST_F(TentativaPendenteCiot, ConsultarTentativaQueOProvedorNaoTem)
{
    // This is a TEST_F on a parameterised fixture: GetParam() has no value here, so the route is
    // given directly.
    ConfiguraPendente(TRotaPendente::EFrete);
    // The row is written straight into the table, so the provider has never heard of its
    // operation. Both %1 marks take the manifest's code: for manifest 12 the identifier is
    // MDFe-12-77.
    const int cod = Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status,"
                          u" cnpjcpf_contratante, id_operacao, ambiente_usado) VALUES ('MDFe', %1, 'IPEF', 'EFRETE',"
                          u" 'Pendente', '33444555000166', 'MDFe-%1-77', 'Homologacao') RETURNING codciot"_s.arg(
                              m_k.codmdfe))
                        .toInt();
    TFListaCiotMdfe tela;
    tela.SetDocumento(u"MDFe"_s, m_k.codmdfe);
    tela.show();
    const QStringList textos = Clica(tela.btnConsultar);
    ASSERT_EQ(textos.size(), 1);
    EXPECT_TRUE(textos.first().startsWith(u"O provedor EFRETE não registrou a operação MDFe-%1-77: nenhum CIOT foi "
                                          u"declarado com ela."_s.arg(m_k.codmdfe)))
        << textos.first().toStdString();
    // The lookup moves the row from 'Pendente' to 'Erro' and leaves the number blank.
    EXPECT_EQ(LinhaPendente(cod), u" Erro"_s);
    // The clerk's message is also stored in the row, word for word, so it can be read again later.
    EXPECT_EQ(Valor(u"SELECT mensagem_retorno FROM ciot WHERE codciot = %1"_s.arg(cod)), textos.first());
    EXPECT_TRUE(OperacoesPendente(TRotaPendente::EFrete).isEmpty());
    // Cancelar has no number to send: the clerk is pointed to Consultar.
    EXPECT_EQ(Clica(tela.btnCancelar),
              QStringList{u"O CIOT selecionado ainda não possui número (status: Erro).\r\nUse Consultar para saber se "
                          u"o provedor recebeu a operação desta tentativa."_s});
    tela.reject();
    TFListaCIOT lista;
    lista.Modulo = u"CIOT"_s;
    lista.show();
    ASSERT_EQ(DMCIOT->QListaCIOT.RecordCount(), 1);
    // The month's list refuses both actions for a row with no number, with a text of its own that
    // differs from the one in the manifest's list.
    for (QPushButton *b : {lista.btnCancelarCiot(), lista.btnEncerrar()})
        EXPECT_EQ(Clica(b), QStringList{u"CIOT selecionado não tem número.\r\nUse Consultar para saber se o provedor "
                                        u"recebeu a operação desta tentativa."_s})
            << b->objectName().toStdString();
    // The refused clicks sent nothing to the provider.
    EXPECT_TRUE(OperacoesPendente(TRotaPendente::EFrete).isEmpty());
}

// A rule of the database refuses what an action writes (a rule of the test's own refuses every
// change of a row): each button of both CIOT lists shows the rule's own message, never a
// connection error, and the rows stay as they were.
TEST_F(TentativaPendenteCiot, RecusaDoBancoNasAcoesDasListas)
{
    ConfiguraPendente(TRotaPendente::Agencia);
    QString numero;
    {
        // Prepares two rows on one manifest: a CIOT with a number, and an attempt for a second
        // contractor whose answer is lost.
        TqxCiot ciot(0);
        TCiotResultado r;
        ASSERT_TRUE(ciot.Gerar(DadosPendente(), r)) << r.Mensagem.toStdString();
        // Kept now, because r is passed again to the second Gerar.
        numero = r.Numero;
        // Armed only after the first declaration has succeeded; any earlier and that one would
        // lose its answer instead.
        m_agencia.PerderResposta("DeclaracaoOperacaoTransporte");
        const QString segundo = Valor(u"INSERT INTO contratante (razaosocialnome, cnpjcpf) VALUES ('Beta Cargas',"
                                      u" '55666777000188') RETURNING codcontratante"_s);
        Executa(u"INSERT INTO mdfecontratante (codmdfe, codcontratante) VALUES (%1, %2)"_s.arg(m_k.codmdfe)
                    .arg(segundo));
        TCiotDadosViagem outro = DadosPendente();
        outro.CpfCnpjContratante = u"55666777000188"_s;
        EXPECT_FALSE(ciot.Gerar(outro, r));
    }
    const int ciot = Valor(u"SELECT codciot FROM ciot WHERE numero_ciot = '%1'"_s.arg(numero)).toInt();
    // The attempt is the row whose number is null or empty; the query relies on there being just
    // one.
    const int tentativa = Valor(u"SELECT codciot FROM ciot WHERE coalesce(numero_ciot, '') = ''"_s).toInt();
    ASSERT_GT(tentativa, 0);
    const QString regra = u"Regra de teste: este CIOT não muda."_s;
    // Raises an error with a code of its own and a known text, so the test can tell whether the
    // rule's message reaches the clerk unchanged.
    Executa(u"CREATE FUNCTION teste_recusa_lista_ciot() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION USING ERRCODE ="
            u" 'PR001', MESSAGE = '%1'; END $$ LANGUAGE plpgsql"_s.arg(regra));
    // Created after both generations, so that no update of theirs is refused. It fires on UPDATE
    // only, so the Excluir step below expects that action to update the row as well.
    Executa(u"CREATE TRIGGER tg_teste_recusa_lista_ciot BEFORE UPDATE ON ciot FOR EACH ROW EXECUTE FUNCTION"
            u" teste_recusa_lista_ciot()"_s);
    // Packs the whole table into one string ordered by codciot, such as "7|Gerado|123,8|Erro|", so
    // a single comparison shows any change in status or number and any row added or lost.
    const QString linhas = u"SELECT string_agg(codciot || '|' || status || '|' || coalesce(numero_ciot, ''), ','"
                           u" ORDER BY codciot) FROM ciot"_s;
    const QString antes = Valor(linhas);
    // Only the last message has to carry the rule's text, since a confirmation may come before it,
    // but none may speak of a connection. The rows are compared after each action, so a failure is
    // traced to the button that caused it.
    const auto confere = [&](const QStringList &textos, const char *acao) {
        SCOPED_TRACE(acao);
        ASSERT_FALSE(textos.isEmpty());
        EXPECT_TRUE(textos.last().contains(regra)) << textos.join(u"\n"_s).toStdString();
        for (const QString &t : textos)
            EXPECT_FALSE(t.contains(u"Conexão"_s)) << t.toStdString();
        EXPECT_EQ(Valor(linhas), antes);
    };

    {
        TFListaCiotMdfe tela;
        tela.SetDocumento(u"MDFe"_s, m_k.codmdfe);
        tela.show();
        ASSERT_EQ(DMCIOT->QListaCiotPorDoc.RecordCount(), 2);
        // The row is located again before each action instead of trusting where the previous one
        // left the cursor.
        ASSERT_TRUE(DMCIOT->QListaCiotPorDoc.Locate(u"codciot"_s, tentativa));
        confere(Clica(tela.btnConsultar), "consultar a tentativa");
        ASSERT_TRUE(DMCIOT->QListaCiotPorDoc.Locate(u"codciot"_s, tentativa));
        // Answers yes to the confirmation, so that the deletion goes ahead and meets the rule.
        m_respondedor.Responde({true});
        confere(Clica(tela.btnExcluir), "excluir a tentativa");
        ASSERT_TRUE(DMCIOT->QListaCiotPorDoc.Locate(u"codciot"_s, ciot));
        m_respondedor.RespondeCampo(u"Frete desfeito"_s);
        confere(Clica(tela.btnCancelar), "cancelar");
        ASSERT_TRUE(DMCIOT->QListaCiotPorDoc.Locate(u"codciot"_s, ciot));
        confere(Clica(tela.btnEncerrar), "encerrar");
        tela.reject();
    }
    // The month's CIOT list, as the main window opens it.
    TFListaCIOT lista;
    lista.Modulo = u"CIOT"_s;
    lista.show();
    // The refusals above left the attempt without a number, so it can be looked up again from this
    // list.
    ASSERT_TRUE(DMCIOT->QListaCIOT.Locate(u"codciot"_s, tentativa));
    confere(Clica(lista.btnConsultar()), "consultar a tentativa na lista do mês");
}

} // namespace
