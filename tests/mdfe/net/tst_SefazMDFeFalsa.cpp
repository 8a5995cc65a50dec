/*
 * Runs an MDF-e web service client against an in-process fake of the tax authority and checks both
 * ends: what the client reads back and what the fake recorded or registered. The fixture starts
 * the fake, writes a service list pointing at it and builds a component configured from that list.
 * The test helpers build request XML, sign it where needed and pass it through Chama, which
 * returns the result taken out of the SOAP envelope. State lives in the fake between calls, so the
 * order of authorisation, events and queries within a test decides the codes expected.
 */
#include "ChamadaMDFe.h"
#include "documento/ROZaZEDo.Classes.h"
#include "documento/ROZaZEDo.XmlWriter.h"
#include "servicos/REZaVOvComum.ConsReciDFe.h"
#include "servicos/REZaVOvComum.ConsStatServ.h"
#include "servicos/REZaVOvComum.RetConsReciDFe.h"
#include "servicos/REZaVOvComum.RetConsStatServ.h"
#include "servicos/REZaVOvComum.RetEnvio.h"
#include "servicos/ROZaZEDo.ConsNaoEnc.h"
#include "servicos/ROZaZEDo.ConsSit.h"
#include "unit/tst_XmlWriterDados.h"

#include "PkiTeste.h"
#include "SefazMDFeFalsa.h"
#include "TestSupport.h"
#include "ZipTeste.h"
#include "ValidacaoXsd.h"
#include "util/FusoHorario.h"

#include <gtest/gtest-spi.h>

using namespace Qt::StringLiterals;

namespace {
// Pasted into the request elements written by hand below, and handed to the request classes that
// take the namespace as an argument, so both kinds of request carry the same one.
const QString kNs = u"xmlns=\"http://www.portalfiscal.inf.br/mdfe\""_s;

// Holds one fake and one client component per test. Manifesto and Chama also leave results in the
// fields chave and envelope, so a test that needs an earlier value must copy it before the next
// call.
class SefazFalsa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This setting is made through a free function and not on the component, so it would
        // outlast the test; TearDown puts the default-constructed value back.
        DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}});
        Usa(std::make_unique<TSefazMDFeFalsa>());
    }
    void TearDown() override { DefinirFusoHorario({}); }

    // Replaces the fake and rebuilds the component to match. A test calls it again when it needs
    // options that are given at construction; all earlier component settings and everything the
    // old fake had registered are lost.
    void Usa(std::unique_ptr<TSefazMDFeFalsa> nova)
    {
        // The assignment destroys the previous fake, if there is one, and its check for undeclared
        // invalid requests runs at that moment. The list must then be written by the new fake
        // before the component is told to read it.
        sefaz = std::move(nova);
        const QString lista = PastaBaseTeste() + u"/servicos-falsos.ini"_s;
        sefaz->EscreverListaServicos(lista);
        comp = TREZaVOv::Novo<TROZaZEDo>();
        TConfiguracoesMDFe &c = comp->Configuracoes();
        c.Arquivos().SetIniServicos(lista);
        c.Arquivos().SetPathSchemas(PastaSchemasMDFe());
        c.WebServices().SetUF(u"SP"_s);
        c.WebServices().Ambiente = taHomologacao;
        c.WebServices().SetTimeOut(20000);
        comp->SSL().SetDadosPFX(TPkiTeste::Instancia().ClientePfx);
        comp->SSL().SetSenha(TPkiTeste::kSenha);
        comp->SSL().ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
        // Makes the client present its certificate in the TLS handshake.
        // ClienteSemCertificadoERecusado turns this off to be refused.
        comp->SSL().UseCertificateHTTP = true;
        comp->SSL().TimeOut = 20000;
    }

    // Runs one call; the answer's XML (RetWS).
    QByteArray Chama(TLayOutMDFe layout, const char *servico, const char *operacao, const char *resultado,
                     const QString &dados, int cUF = 0)
    {
        // A new call object is made for each request, so nothing carries over from one call to the
        // next except what the component holds.
        auto ws = std::make_unique<TChamadaMDFe>(*comp, layout, QString::fromUtf8(servico), QString::fromUtf8(operacao),
                                                 QString::fromUtf8(resultado));
        ws->Inicializar();
        ws->Dados = dados;
        ws->cUF = cUF;
        ws->Executar();
        // Reached only when Executar does not throw: after a failed call, envelope still holds the
        // answer of the last call that succeeded.
        envelope = ws->RetornoWS.toUtf8();
        return ws->RetWS.toUtf8();
    }
    QByteArray Status(const QString &dados)
    {
        return Chama(TLayOutMDFe::LayMDFeStatusServico, "MDFeStatusServico", "mdfeStatusServicoMDF",
                     "mdfeStatusServicoMDFResult", dados);
    }
    QByteArray RecepcaoSinc(const QByteArray &mdfe)
    {
        // The synchronous service takes the manifest as Base64 text of its gzip form, not as XML,
        // unlike the batch service, which gets the XML as it is.
        return Chama(TLayOutMDFe::LayMDFeRecepcaoSinc, "MDFeRecepcaoSinc", "mdfeRecepcao", "mdfeRecepcaoResult",
                     QString::fromLatin1(GzipTeste(mdfe).toBase64()));
    }
    QByteArray Consulta(const QString &chave, int cUF = 0)
    {
        TConsSitMDFe c;
        c.tpAmb = taHomologacao;
        c.Versao = u"3.00"_s;
        c.chMDFe = chave;
        // A cUF of 0 means "use the key's state", taken from its first two digits: a key starting
        // with 35 gives 35. Any other value goes out as given, which lets a test send a header
        // that disagrees with the key.
        return Chama(TLayOutMDFe::LayMDFeConsulta, "MDFeConsulta", "mdfeConsultaMDF", "mdfeConsultaMDFResult",
                     c.GerarXML(), cUF ? cUF : chave.left(2).toInt());
    }
    QByteArray EnviaEvento(const QByteArray &evento)
    {
        return Chama(TLayOutMDFe::LayMDFeEvento, "MDFeRecepcaoEvento", "mdfeRecepcaoEvento", "mdfeRecepcaoEventoResult",
                     QString::fromUtf8(evento));
    }
    QByteArray NaoEncerrados(const QString &cnpj)
    {
        TConsMDFeNaoEnc c;
        c.Versao = u"3.00"_s;
        c.CNPJCPF = cnpj;
        return Chama(TLayOutMDFe::LayMDFeConsNaoEnc, "MDFeConsNaoEnc", "mdfeConsNaoEnc", "mdfeConsNaoEncResult",
                     c.GerarXML());
    }

    // A road manifest of the test company, written and signed here.
    QByteArray Manifesto(int numero = 123, int codigo = 45678, const QString &cnpj = TPkiTeste::kCnpjCliente,
                         bool assinar = true)
    {
        // Starts from the shared road manifest data and overrides only the issuer, number and
        // code. The same arguments give the same key, so a test wanting a second registered
        // manifest must change the number.
        TMDFe m;
        PreencheRodoviario(m);
        m.emit_.CNPJCPF = cnpj;
        m.Ide.nMDF = numero;
        m.Ide.cMDF = codigo;
        TMDFeXmlWriter w(m);
        // The writer is told never to add a signature tag of its own; the signature comes from
        // SSL().Assinar below, or is left out altogether when assinar is false.
        w.Opcoes().GerarTagAssinatura = taNunca;
        EXPECT_TRUE(w.GerarXml());
        // Set on each call, whether or not the manifest is ever sent, so chave names the last
        // manifest built and not the last one authorised.
        chave = w.ChaveMDFe();
        const QString xml = QString::fromUtf8(w.Document().Xml());
        return assinar ? comp->SSL().Assinar(xml, u"MDFe"_s, u"infMDFe"_s).toUtf8() : xml.toUtf8();
    }
    QByteArray Evento(const QString &ch, const char *tpEvento, int seq, const QString &detalhe)
    {
        // The Id is "ID", the six-digit event type, the 44-digit key and the sequence padded to
        // two digits: type 110112 with sequence 1 gives ID110112, the key, then 01. The nSeqEvento
        // element carries the same number without padding.
        const QString xml = u"<eventoMDFe "_s + kNs + u" versao=\"3.00\"><infEvento Id=\"ID"_s
            + QString::fromUtf8(tpEvento) + ch + u"%1"_s.arg(seq, 2, 10, QChar(u'0'))
            + u"\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>"_s + TPkiTeste::kCnpjCliente + u"</CNPJ><chMDFe>"_s + ch
            + u"</chMDFe><dhEvento>2024-03-06T10:00:00-03:00</dhEvento>"
              "<tpEvento>"_s
            + QString::fromUtf8(tpEvento) + u"</tpEvento><nSeqEvento>"_s + QString::number(seq)
            + u"</nSeqEvento><detEvento versaoEvento=\"3.00\">"_s + detalhe
            + u"</detEvento></infEvento></eventoMDFe>"_s;
        // The signature covers infEvento, so a change to the returned bytes inside that element
        // makes it stop matching; EventoAlteradoDepoisDeAssinadoDa297 relies on this.
        return comp->SSL().Assinar(xml, u"eventoMDFe"_s, u"infEvento"_s).toUtf8();
    }
    static QString Encerramento(const QString &nProt)
    {
        // Only the event's detail; Evento wraps it and signs the whole. The protocol must be the
        // one given on authorisation, which is why callers read nProt from an earlier answer.
        return u"<evEncMDFe><descEvento>Encerramento</descEvento><nProt>"_s + nProt
            + u"</nProt><dtEnc>2024-03-06</dtEnc><cUF>35</cUF><cMun>3550308</cMun></evEncMDFe>"_s;
    }
    static QString Cancelamento(const QString &nProt)
    {
        return u"<evCancMDFe><descEvento>Cancelamento</descEvento><nProt>"_s + nProt
            + u"</nProt><xJust>Erro de digitacao na carga</xJust></evCancMDFe>"_s;
    }

    // Declared before comp, so on destruction the component goes first and the fake last.
    std::unique_ptr<TSefazMDFeFalsa> sefaz;
    std::unique_ptr<TROZaZEDo> comp;
    // Key of the manifest most recently built by Manifesto.
    QString chave;
    QByteArray envelope; // of the last answer
};

QString CStat(const QByteArray &xml)
{
    // Matches only a cStat directly under the root. Codes held deeper, such as the one in infProt
    // or those of event answers, are read with //m:cStat instead.
    return Texto(xml, u"/*/m:cStat"_s);
}
} // namespace

TEST_F(SefazFalsa, ClienteSemCertificadoERecusado)
{
    comp->SSL().UseCertificateHTTP = false;
    TConsStatServ c(u"3.00"_s, kNs, u"MDFe"_s, false);
    EXPECT_THROW(Status(c.GerarXML()), EREZaVOvException);
    // The refusal is confirmed on the server's side as well: one failed handshake, and no request
    // recorded because the exchange never got that far.
    EXPECT_TRUE(sefaz->Servidor().EsperaFalhasTls(1));
    EXPECT_TRUE(sefaz->Requisicoes().isEmpty());
}

TEST_F(SefazFalsa, StatusDoServico)
{
    TConsStatServ c(u"3.00"_s, kNs, u"MDFe"_s, false);
    // The three service states are scripted one after another in the same fake. None of them is an
    // error to the client: it reads the code and does not throw.
    for (const int codigo : {107, 108, 109}) {
        sefaz->cStatStatus = codigo;
        TRetConsStatServ ret(u"MDFe"_s);
        ret.XmlRetorno = QString::fromUtf8(Status(c.GerarXML()));
        ASSERT_TRUE(ret.LerXml()) << ret.XmlRetorno.toStdString();
        EXPECT_EQ(ret.cStat, codigo);
        // Status passes no cUF of its own; 35 is the code of SP, the state set in Usa.
        EXPECT_EQ(ret.cUF, 35);
        EXPECT_EQ(ret.tpAmb, taHomologacao);
    }
    const auto reqs = sefaz->Requisicoes();
    ASSERT_EQ(reqs.size(), 3);
    EXPECT_EQ(reqs[0].Servico, u"MDFeStatusServico"_s);
    // The XML the fake recorded must equal byte for byte what the request class generates, so
    // nothing is altered on its way through the envelope.
    EXPECT_EQ(reqs[0].Xml, c.GerarXML().toUtf8());
    EXPECT_TRUE(reqs[0].ErrosSchema.isEmpty());
}

// The answer as escaped text, or in a prefixed result element, reads the same.
TEST_F(SefazFalsa, RespostaEscapadaOuPrefixada)
{
    for (const auto &opcoes :
         {TSefazMDFeFalsa::TOpcoes{.RespostaEscapada = true}, TSefazMDFeFalsa::TOpcoes{.ResultadoPrefixado = true}}) {
        // These options are fixed when the fake is constructed, so each round needs a whole new
        // fake and a component pointed at it.
        Usa(std::make_unique<TSefazMDFeFalsa>(opcoes));
        TConsStatServ c(u"3.00"_s, kNs, u"MDFe"_s, false);
        EXPECT_EQ(CStat(Status(c.GerarXML())), u"107"_s);
    }
}

TEST_F(SefazFalsa, AutorizaERecusaRepetidos)
{
    // Fixes the fake's clock so the receipt time can be compared exactly: 13:30 UTC must come back
    // as 10:30 with offset -03:00.
    sefaz->Relogio = [] { return QDateTime(QDate(2024, 3, 5), QTime(13, 30, 0), Qt::UTC); };
    const QByteArray mdfe = Manifesto();
    const QByteArray ret = RecepcaoSinc(mdfe);
    EXPECT_EQ(CStat(ret), u"100"_s) << ret.toStdString();
    EXPECT_EQ(Texto(ret, u"/m:retMDFe/m:protMDFe/m:infProt/m:dhRecbto"_s), u"2024-03-05T10:30:00-03:00"_s);
    EXPECT_EQ(Texto(ret, u"/m:retMDFe/m:protMDFe/m:infProt/m:xMotivo"_s), u"Autorizado o uso do MDF-e"_s);
    const QString nProt = Texto(ret, u"/m:retMDFe/m:protMDFe/m:infProt/m:nProt"_s);
    EXPECT_EQ(nProt.size(), 15);
    // The protocol must return the digest of the manifest's own signature. The local-name() test
    // is used because DigestValue belongs to the XML signature namespace, not to the one bound to
    // m.
    EXPECT_EQ(Texto(ret, u"/m:retMDFe/m:protMDFe/m:infProt/m:digVal"_s),
              Texto(mdfe, u"//*[local-name()='DigestValue']"_s));
    const auto estado = sefaz->Manifesto(chave);
    ASSERT_TRUE(estado.has_value());
    EXPECT_EQ(estado->nProt, nProt);
    EXPECT_EQ(sefaz->Requisicoes().last().Assinatura, u"ok"_s);

    // Sending the very same manifest again is a duplicate of the key (204), and the message quotes
    // the protocol already given.
    const QByteArray repetido = RecepcaoSinc(mdfe);
    EXPECT_EQ(CStat(repetido), u"204"_s);
    EXPECT_TRUE(Texto(repetido, u"/*/m:xMotivo"_s).contains(nProt));

    // Copied before Manifesto runs again, as that call overwrites chave.
    const QString primeira = chave;
    // The same number 123 with another code gives a different key for the same manifest number.
    // That is refused with 539 instead of 204, and the message names the key registered first.
    const QByteArray outraChave = RecepcaoSinc(Manifesto(123, 87654321));
    EXPECT_NE(chave, primeira);
    EXPECT_EQ(CStat(outraChave), u"539"_s);
    EXPECT_TRUE(Texto(outraChave, u"/*/m:xMotivo"_s).contains(primeira));
}

TEST_F(SefazFalsa, LoteComReciboEmProcessamento)
{
    const QByteArray mdfe = Manifesto(200);
    // The batch wraps the signed manifest as plain XML text. Acceptance yields only code 103 and a
    // 15-digit receipt; the manifest's own result has to be fetched with that receipt.
    QString lote =
        u"<enviMDFe "_s + kNs + u" versao=\"3.00\"><idLote>77</idLote>"_s + QString::fromUtf8(mdfe) + u"</enviMDFe>"_s;
    TretEnvDFe env;
    env.XmlRetorno = QString::fromUtf8(
        Chama(TLayOutMDFe::LayMDFeRecepcao, "MDFeRecepcao", "mdfeRecepcaoLote", "mdfeRecepcaoLoteResult", lote));
    ASSERT_TRUE(env.LerXml());
    EXPECT_EQ(env.cStat, 103);
    ASSERT_EQ(env.infRec().nRec.size(), 15);

    // The fake answers "in process" for this many receipt queries before giving the result, so
    // three queries must see 105, 105 and then 104.
    sefaz->ConsultasEmProcessamento = 2;
    TConsReciDFe c(u"3.00"_s, kNs, u"MDFe"_s);
    c.nRec = env.infRec().nRec;
    QList<int> vistos;
    TRetConsReciDFe ret(u"MDFe"_s);
    for (int i = 0; i < 3; ++i) {
        ret.XmlRetorno = QString::fromUtf8(Chama(TLayOutMDFe::LayMDFeRetRecepcao, "MDFeRetRecepcao", "mdfeRetRecepcao",
                                                 "mdfeRetRecepcaoResult", c.GerarXML()));
        ASSERT_TRUE(ret.LerXML());
        vistos << ret.cStat;
    }
    EXPECT_EQ(vistos, (QList{105, 105, 104}));
    // Code 104 speaks for the batch alone. The manifest's outcome is in its own protocol entry,
    // matched by key and carrying 100.
    ASSERT_EQ(ret.ProtDFe().Count(), 1);
    EXPECT_EQ(ret.ProtDFe()[0].chDFe, chave);
    EXPECT_EQ(ret.ProtDFe()[0].cStat, 100);
}

TEST_F(SefazFalsa, EncerramentoDepoisSituacao132ComOEvento)
{
    const QString nProt = Texto(RecepcaoSinc(Manifesto()), u"//m:nProt"_s);
    // While the manifest is open the query answers 111; after the closure below it answers 112.
    // The CNPJ is given with punctuation here and the manifest is still found.
    EXPECT_EQ(CStat(NaoEncerrados(u"11.222.333/0001-81"_s)), u"111"_s);
    const QByteArray sit = Consulta(chave);
    EXPECT_EQ(CStat(sit), u"100"_s);
    EXPECT_EQ(Texto(sit, u"/*/m:xMotivo"_s), u"Autorizado o uso do MDF-e"_s);

    const QByteArray ret = EnviaEvento(Evento(chave, "110112", 1, Encerramento(nProt)));
    EXPECT_EQ(Texto(ret, u"//m:cStat"_s), u"135"_s) << ret.toStdString();
    EXPECT_EQ(Texto(ret, u"//m:xMotivo"_s), u"Evento registrado e vinculado a MDF-e"_s);
    // Kept so the situation query can be checked to return this same event registration and not
    // merely some event.
    const QString protEvento = Texto(ret, u"//m:nProt"_s);

    const QByteArray depois = Consulta(chave);
    EXPECT_EQ(CStat(depois), u"132"_s);
    EXPECT_EQ(Texto(depois, u"/*/m:xMotivo"_s), u"Encerramento de MDF-e homologado"_s);
    EXPECT_EQ(Conta(depois, u"/*/m:procEventoMDFe"_s), 1);
    EXPECT_EQ(Texto(depois, u"/*/m:procEventoMDFe/m:retEventoMDFe/m:infEvento/m:nProt"_s), protEvento);
    EXPECT_EQ(CStat(NaoEncerrados(TPkiTeste::kCnpjCliente)), u"112"_s);

    // No cancellation after closure, no second closure with the same sequence.
    EXPECT_EQ(Texto(EnviaEvento(Evento(chave, "110111", 1, Cancelamento(nProt))), u"//m:cStat"_s), u"609"_s);
    EXPECT_EQ(Texto(EnviaEvento(Evento(chave, "110112", 1, Encerramento(nProt))), u"//m:cStat"_s), u"573"_s);
}

// Like the authority, the fake signs its protocols and event registrations with its own
// certificate, the Signature inside the element as the schema places it. Each verifies, for a
// verifier that trusts only the authority's CA, in the answer taken out of its envelope (the
// protocol and the event's answer inside the situation answer too, inheriting its namespace),
// and not in place in the envelope, whose namespaces inclusive canonicalisation takes in. A
// refusal is not signed; unsigned answers on demand; an answer altered after signing no longer
// verifies, and the fake keeps what it registered.
TEST_F(SefazFalsa, AssinaComoAAutoridade)
{
    const QByteArray autorizacao = RecepcaoSinc(Manifesto());
    EXPECT_EQ(VerificaAssinaturaSefaz(autorizacao, "protMDFe"), QString());
    // The envelope field still belongs to the RecepcaoSinc call above. This check has to stay
    // ahead of the next call, which replaces it.
    EXPECT_NE(VerificaAssinaturaSefaz(envelope, "protMDFe"), QString());
    const QString nProt = Texto(autorizacao, u"//m:nProt"_s);
    const QByteArray registro = EnviaEvento(Evento(chave, "110112", 1, Encerramento(nProt)));
    EXPECT_EQ(Texto(registro, u"//m:cStat"_s), u"135"_s);
    EXPECT_EQ(VerificaAssinaturaSefaz(registro, "retEventoMDFe"), QString());
    EXPECT_NE(VerificaAssinaturaSefaz(envelope, "retEventoMDFe"), QString());
    const QByteArray situacao = Consulta(chave);
    EXPECT_EQ(VerificaAssinaturaSefaz(situacao, "protMDFe"), QString());
    EXPECT_EQ(VerificaAssinaturaSefaz(situacao, "retEventoMDFe"), QString());
    // Confirms that the two checks above really covered inherited namespaces: had either element
    // declared its own xmlns, they would have proved nothing about inheritance.
    EXPECT_FALSE(situacao.contains("<protMDFe xmlns") || situacao.contains("<retEventoMDFe xmlns"));
    const QByteArray recusa = EnviaEvento(Evento(chave, "110112", 1, Encerramento(nProt)));
    EXPECT_EQ(Texto(recusa, u"//m:cStat"_s), u"573"_s);
    EXPECT_FALSE(recusa.contains("<Signature"));

    // The hook is given the service name with each answer, so it filters on it to leave the others
    // alone. One letter of the signed event text changes, and the XML stays well formed.
    sefaz->AlterarResposta = [](const QString &servico, QByteArray &resposta) {
        if (servico == u"MDFeConsulta"_s)
            resposta.replace("<xEvento>Encerramento<", "<xEvento>Encerramentx<");
    };
    EXPECT_NE(VerificaAssinaturaSefaz(Consulta(chave), "retEventoMDFe"), QString());
    // With the hook cleared, the same query verifies again, which shows that the change touched
    // only the answer sent and not the stored event.
    sefaz->AlterarResposta = {};
    EXPECT_EQ(VerificaAssinaturaSefaz(Consulta(chave), "retEventoMDFe"), QString());

    sefaz->AssinarRespostas = false;
    // A new number gives a key not yet registered; repeating the first manifest would bring a
    // refusal instead of the 100 expected here.
    const QByteArray semAssinatura = RecepcaoSinc(Manifesto(124, 45679));
    EXPECT_EQ(CStat(semAssinatura), u"100"_s);
    EXPECT_FALSE(semAssinatura.contains("<Signature"));
}

TEST_F(SefazFalsa, CancelamentoConfereProtocoloEImpedeEncerramento)
{
    const QString nProt = Texto(RecepcaoSinc(Manifesto()), u"//m:nProt"_s);
    // A protocol that is not the manifest's own is refused with 222. The refused event does not
    // use up its sequence: the next call sends sequence 1 again and is registered with 135.
    EXPECT_EQ(Texto(EnviaEvento(Evento(chave, "110111", 1, Cancelamento(u"935240000009999"_s))), u"//m:cStat"_s),
              u"222"_s);
    EXPECT_EQ(Texto(EnviaEvento(Evento(chave, "110111", 1, Cancelamento(nProt))), u"//m:cStat"_s), u"135"_s);
    EXPECT_EQ(Texto(Consulta(chave), u"/*/m:xMotivo"_s), u"Cancelamento de MDF-e homologado"_s);
    // A cancelled manifest cannot be closed: 218, even with the right protocol.
    EXPECT_EQ(Texto(EnviaEvento(Evento(chave, "110112", 1, Encerramento(nProt))), u"//m:cStat"_s), u"218"_s);
}

TEST_F(SefazFalsa, SituacaoDeChaveDesconhecidaEUFDoCabecalho)
{
    // Called only to fill chave. The manifest is never sent, so its key is well formed but unknown
    // to the fake, hence 217.
    Manifesto();
    EXPECT_EQ(CStat(Consulta(chave)), u"217"_s);
    EXPECT_EQ(CStat(Consulta(chave, 41)), u"226"_s); // the header must carry the key's state
}

TEST_F(SefazFalsa, DistribuicaoEntregaOMDFeProcessado)
{
    // Asks for everything after NSU zero. The same request is sent twice, so the change from 137
    // to 138 comes only from the manifest authorised in between.
    const QString semDocs = u"<distDFeInt "_s + kNs + u" versao=\"1.00\"><tpAmb>2</tpAmb><CNPJ>"_s
        + TPkiTeste::kCnpjCliente
        + u"</CNPJ><distNSU><ultNSU>000000000000000</ultNSU></distNSU>"
          "</distDFeInt>"_s;
    const auto distribui = [&] {
        return Chama(TLayOutMDFe::LayMDFeDistDFeInt, "MDFeDistribuicaoDFe", "mdfeDistDFeInteresse",
                     "mdfeDistDFeInteresseResult", semDocs);
    };
    EXPECT_EQ(CStat(distribui()), u"137"_s);
    RecepcaoSinc(Manifesto());
    const QByteArray ret = distribui();
    EXPECT_EQ(CStat(ret), u"138"_s);
    EXPECT_EQ(Texto(ret, u"//m:docZip/@schema"_s), u"procMDFe_v3.00.xsd"_s);
    // Each docZip is Base64 over gzip, so both layers come off before the document can be checked
    // against its schema. What comes out is the manifest together with its protocol.
    const QByteArray proc = GunzipTeste(QByteArray::fromBase64(Texto(ret, u"//m:docZip"_s).toLatin1()));
    EXPECT_EQ(ErrosXsd(proc, PastaSchemasMDFe() + u"/procMDFe_v3.00.xsd"_s), QString());
    EXPECT_EQ(Texto(proc, u"/m:mdfeProc/m:protMDFe/m:infProt/m:chMDFe"_s), chave);
}

TEST_F(SefazFalsa, SemAssinaturaOuInvalidoDizemPorque)
{
    // Both requests below are meant to be invalid. Left undeclared, they would fail the test when
    // the fake is destroyed, as RequisicaoInvalidaNaoDeclaradaFalhaOTeste shows.
    sefaz->DeclararInvalidas(2);
    const QByteArray semAssinatura = RecepcaoSinc(Manifesto(300, 45678, TPkiTeste::kCnpjCliente, false));
    EXPECT_EQ(CStat(semAssinatura), u"297"_s);
    EXPECT_TRUE(Texto(semAssinatura, u"/*/m:xMotivo"_s).contains(u"sem assinatura"_s));

    // Built here because Manifesto offers no way to change the totals.
    TMDFe m;
    PreencheRodoviario(m);
    m.emit_.CNPJCPF = TPkiTeste::kCnpjCliente;
    m.Ide.nMDF = 302;
    m.tot.vCarga = 0;
    m.tot.qCarga = -5; // the schema refuses a negative weight
    TMDFeXmlWriter w(m);
    w.Opcoes().GerarTagAssinatura = taNunca;
    w.GerarXml();
    const QByteArray assinado =
        comp->SSL().Assinar(QString::fromUtf8(w.Document().Xml()), u"MDFe"_s, u"infMDFe"_s).toUtf8();
    const QByteArray ret = RecepcaoSinc(assinado);
    EXPECT_EQ(CStat(ret), u"215"_s) << ret.toStdString();
    EXPECT_TRUE(Texto(ret, u"/*/m:xMotivo"_s).contains(u"qCarga"_s)) << Texto(ret, u"/*/m:xMotivo"_s).toStdString();
    const auto reqs = sefaz->Requisicoes();
    EXPECT_TRUE(reqs.last().ErrosSchema.contains(u"qCarga"_s));
    // Signature and schema are judged separately: this request has a matching signature and is
    // refused for its content alone, the reverse of the unsigned one above.
    EXPECT_EQ(reqs.last().Assinatura, u"ok"_s);
}

TEST_F(SefazFalsa, EventoAlteradoDepoisDeAssinadoDa297)
{
    const QString nProt = Texto(RecepcaoSinc(Manifesto()), u"//m:nProt"_s);
    QByteArray evento = Evento(chave, "110112", 1, Encerramento(nProt));
    // The new municipality code has the same seven-digit form as the old one, so what the change
    // breaks is the signed digest.
    evento.replace("<cMun>3550308</cMun>", "<cMun>3304557</cMun>");
    sefaz->DeclararInvalidas();
    const QByteArray ret = EnviaEvento(evento);
    EXPECT_EQ(Texto(ret, u"//m:cStat"_s), u"297"_s);
    EXPECT_TRUE(Texto(ret, u"//m:xMotivo"_s).contains(u"assinatura não confere"_s));
    // The refused closure must leave the manifest as it was, authorised with 100 and not closed
    // with 132.
    EXPECT_EQ(sefaz->Manifesto(chave)->cStat, 100);
}

TEST_F(SefazFalsa, RespostasRoteirizadas)
{
    // Both settings shape the protocol inside the answer: code 110 in infProt, and a digVal that
    // differs from the digest the client signed.
    sefaz->cStatAutorizacao = 110;
    sefaz->DigValErrado = true;
    const QByteArray mdfe = Manifesto();
    const QByteArray negado = RecepcaoSinc(mdfe);
    EXPECT_EQ(Texto(negado, u"//m:infProt/m:cStat"_s), u"110"_s);
    EXPECT_EQ(Texto(negado, u"//m:infProt/m:xMotivo"_s), u"Uso Denegado"_s);
    EXPECT_NE(Texto(negado, u"//m:infProt/m:digVal"_s), Texto(mdfe, u"//*[local-name()='DigestValue']"_s));

    sefaz->cStatAutorizacao = 100;
    sefaz->EventoNaoVinculado = true;
    sefaz->EventoDeOutraChave = true;
    // Number 124 avoids a clash with number 123, which this fake has already received. The real
    // protocol is needed because the event still has to be registered.
    const QString nProt = Texto(RecepcaoSinc(Manifesto(124)), u"//m:nProt"_s);
    const QByteArray ret = EnviaEvento(Evento(chave, "110112", 1, Encerramento(nProt)));
    EXPECT_EQ(Texto(ret, u"//m:cStat"_s), u"136"_s);
    EXPECT_EQ(Texto(ret, u"//m:xMotivo"_s), u"Evento registrado, mas não vinculado a MDF-e"_s);
    // The answer names another key of the full 44 digits, so only a comparison with the key sent
    // can tell that it belongs to a different manifest.
    EXPECT_NE(Texto(ret, u"//m:chMDFe"_s), chave);
    EXPECT_EQ(Texto(ret, u"//m:chMDFe"_s).size(), 44);
}

TEST_F(SefazFalsa, CertificadoDeOutraEmpresaEAmbienteErrado)
{
    EXPECT_EQ(CStat(RecepcaoSinc(Manifesto(400, 45678, u"12345678000195"_s))), u"213"_s);
    // Has to come before Usa, since replacing the fake destroys the old one and that is when its
    // undeclared requests are checked.
    sefaz->DeclararInvalidas(0);
    // This fake serves environment 1 while the fixture's component stays in taHomologacao, so the
    // manifest is refused with 252.
    Usa(std::make_unique<TSefazMDFeFalsa>(TSefazMDFeFalsa::TOpcoes{.Ambiente = 1}));
    EXPECT_EQ(CStat(RecepcaoSinc(Manifesto(401))), u"252"_s);
}

// Like the authority, the fake reads the key's issuer as a CPF on series 920 to 969 and as a CNPJ
// on the others: a manifest whose key cannot name its issuer so is refused (227), whoever wrote it.
TEST_F(SefazFalsa, SerieQueNaoLevaOEmitenteNaChaveERecusada)
{
    const QString cpf = QString::fromLatin1(TPkiTeste::kCpfPessoa);
    const QString cnpj = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    struct Caso
    {
        QString documento;
        int serie;
        const char *cStat;
    };
    // The cases sit on both sides of each limit: 919 and 920, then 969 and 970. For a CPF only the
    // inner two pass; the CNPJ cases show the opposite rule, with 1 accepted and 920 refused.
    const Caso casos[] = {{cpf, 1, "227"},   {cpf, 919, "227"}, {cpf, 920, "100"}, {cpf, 969, "100"},
                          {cpf, 970, "227"}, {cnpj, 1, "100"},  {cnpj, 920, "227"}};
    int numero = 500;
    for (const Caso &c : casos) {
        SCOPED_TRACE((c.documento + u" na série "_s + QString::number(c.serie)).toStdString());
        // The certificate must belong to the issuer under test. Otherwise the refusal could be
        // 213, another company's certificate, and say nothing about the series.
        comp->SSL().SetDadosPFX(c.documento == cpf ? TPkiTeste::Instancia().PessoaPfx
                                                   : TPkiTeste::Instancia().ClientePfx);
        TMDFe m;
        PreencheRodoviario(m);
        m.emit_.CNPJCPF = c.documento;
        m.Ide.serie = c.serie;
        // Numbers run from 501 to 507, one per case, so no manifest is refused for repeating an
        // earlier number.
        m.Ide.nMDF = ++numero;
        m.Ide.cMDF = 45678;
        TMDFeXmlWriter w(m);
        w.Opcoes().GerarTagAssinatura = taNunca;
        ASSERT_TRUE(w.GerarXml());
        const QString xml = QString::fromUtf8(w.Document().Xml());
        const QByteArray ret = RecepcaoSinc(comp->SSL().Assinar(xml, u"MDFe"_s, u"infMDFe"_s).toUtf8());
        EXPECT_EQ(CStat(ret), QString::fromLatin1(c.cStat)) << ret.toStdString();
        if (QLatin1StringView(c.cStat) == "227") {
            EXPECT_EQ(Texto(ret, u"/*/m:xMotivo"_s),
                      u"Rejeição: Chave de Acesso do Campo Id difere da concatenação dos campos correspondentes"_s);
        }
        // The fake registers a manifest only when it authorises it, so a refused key must be
        // unknown to it afterwards.
        EXPECT_EQ(sefaz->Manifesto(w.ChaveMDFe()).has_value(), QLatin1StringView(c.cStat) == "100");
    }
}

TEST_F(SefazFalsa, AcaoDesconhecidaGanhaFault)
{
    sefaz->DeclararInvalidas();
    // The SOAP action has no counterpart in the fake, which answers with a fault. The client turns
    // that into an exception whose message carries the HTTP status 500, while the fake records the
    // reason with the request.
    const QString msg = mensagemDe<EREZaVOvException>(
        [&] { Chama(TLayOutMDFe::LayMDFeStatusServico, "MDFeStatusServico", "operacaoQueNaoExiste", "x", u"<a/>"_s); });
    EXPECT_TRUE(msg.contains(u"500"_s)) << msg.toStdString();
    EXPECT_TRUE(sefaz->Requisicoes().last().ErrosSchema.contains(u"Ação SOAP desconhecida"_s));
}

TEST_F(SefazFalsa, RejeicaoRoteirizadaEFalhasDeTransporte)
{
    // Registered under MDFeRecepcao, yet it answers the synchronous MDFeRecepcaoSinc call made by
    // RecepcaoSinc.
    sefaz->Rejeitar(578, u"Rejeição: Informações do CIOT ou do contratante ausentes (578)"_s, u"MDFeRecepcao"_s);
    const QByteArray ret = RecepcaoSinc(Manifesto());
    EXPECT_EQ(CStat(ret), u"578"_s);
    EXPECT_TRUE(Texto(ret, u"/*/m:xMotivo"_s).contains(u"578"_s));
    // A scripted rejection leaves nothing registered, unlike a lost answer, where the request
    // still takes effect.
    EXPECT_FALSE(sefaz->Manifesto(chave).has_value());

    TConsStatServ c(u"3.00"_s, kNs, u"MDFe"_s, false);
    // Long enough for the handshake on a loaded machine: the delay, not the connection, runs it out.
    comp->SSL().TimeOut = 3000;
    comp->Configuracoes().WebServices().SetTimeOut(3000);
    // The delay of 30000 is ten times the client's limit of 3000, so the client gives up first.
    // Each queued answer serves the next request, which is why every one is queued just before its
    // call.
    sefaz->Servidor().Enfileirar(TRespostaFalsa::Atraso(30000));
    EXPECT_THROW(Status(c.GerarXML()), EREZaVOvExceptionTimeOut);
    comp->SSL().TimeOut = 20000; // the peer is still waiting out the delay
    comp->Configuracoes().WebServices().SetTimeOut(20000);
    sefaz->Servidor().Enfileirar(TRespostaFalsa::FaultSoap("erro interno"));
    EXPECT_THROW(Status(c.GerarXML()), EREZaVOvException);
    TRespostaFalsa texto;
    texto.Corpo = "isto nao e XML";
    sefaz->Servidor().Enfileirar(texto);
    // A body that is not XML does not throw here: the call ends normally with an empty result, so
    // callers have to check for emptiness as well as for exceptions.
    EXPECT_TRUE(Status(c.GerarXML()).isEmpty());
    sefaz->Servidor().Enfileirar(TRespostaFalsa::Queda());
    EXPECT_THROW(Status(c.GerarXML()), EREZaVOvException);
}

TEST_F(SefazFalsa, CabecalhoDivergenteGanhaFault)
{
    sefaz->DeclararInvalidas(2);
    // The body says version 1.00 while the header built for this layout says 3.00. The request is
    // written by hand to bring about that disagreement.
    const QString versao100 = u"<consStatServMDFe "_s + kNs
        + u" versao=\"1.00\"><tpAmb>2</tpAmb><xServ>STATUS</xServ>"
          u"</consStatServMDFe>"_s;
    EXPECT_THROW(Status(versao100), EREZaVOvException);
    EXPECT_TRUE(sefaz->Requisicoes().last().ErrosSchema.contains(u"versaoDados \"3.00\""_s));

    TConsStatServ c(u"3.00"_s, kNs, u"MDFe"_s, false);
    // The body is valid this time and only the header's cUF is wrong: 99 is passed through Chama
    // unchanged and answered with a fault.
    EXPECT_THROW(Chama(TLayOutMDFe::LayMDFeStatusServico, "MDFeStatusServico", "mdfeStatusServicoMDF",
                       "mdfeStatusServicoMDFResult", c.GerarXML(), 99),
                 EREZaVOvException);
    EXPECT_EQ(sefaz->Requisicoes().last().ErrosSchema, u"cUF do cabeçalho inválido: 99"_s);
}

// The fake's own guard: an invalid request nobody declared fails the test when the fake goes.
TEST_F(SefazFalsa, RequisicaoInvalidaNaoDeclaradaFalhaOTeste)
{
    // The exception is swallowed so that the reset is reached. Destroying the fake inside the
    // lambda makes its complaint arise where EXPECT_NONFATAL_FAILURE can catch it; at the end of
    // the fixture it would count as a real failure.
    const auto invalidaSemDeclarar = [this] {
        try {
            Status(u"<consStatServMDFe "_s + kNs + u" versao=\"3.00\"><tpAmb>7</tpAmb></consStatServMDFe>"_s);
        } catch (const EREZaVOvException &) { }
        sefaz.reset();
    };
    EXPECT_NONFATAL_FAILURE(invalidaSemDeclarar(), "requisições inválidas não declaradas");
}

// Every exchange can lose its answer: the request is recorded and takes effect, the connection
// drops, and the same call made again is answered as the new state says.
TEST_F(SefazFalsa, RespostaPerdidaDepoisDeRegistrar)
{
    const QByteArray mdfe = Manifesto();
    // Two manifests are built in this test and each call overwrites chave, so each key is copied
    // straight after its manifest is made.
    const QString chaveA = chave;
    const QString lote = u"<enviMDFe "_s + kNs + u" versao=\"3.00\"><idLote>7</idLote>"_s
        + QString::fromUtf8(Manifesto(201)) + u"</enviMDFe>"_s;
    const QString chaveLote = chave;
    // Filled by the effect of the MDFeRecepcaoSinc case and read later by the event case. The
    // lambdas capture it by reference, so they see the value at the time they run.
    QString nProt;
    TConsStatServ status(u"3.00"_s, kNs, u"MDFe"_s, false);
    TConsReciDFe recibo(u"3.00"_s, kNs, u"MDFe"_s);
    recibo.nRec = u"350000000000001"_s; // the fake's first receipt
    // Asks for one manifest by its key and not by NSU, so the answer does not depend on how many
    // documents the fake holds.
    const QString distribuicao = u"<distDFeInt "_s + kNs + u" versao=\"1.00\"><tpAmb>2</tpAmb><CNPJ>"_s
        + TPkiTeste::kCnpjCliente + u"</CNPJ><consChMDFe><chMDFe>"_s + chaveA
        + u"</chMDFe></consChMDFe></distDFeInt>"_s;
    struct Caso
    {
        const char *servico;
        std::function<QByteArray()> chamada;
        QString cStatDepois; // the answer to the same call made again
        // Checks the fake's state between the lost call and the repeated one. It returns void
        // because ASSERT_TRUE leaves its function with a bare return; a failed one ends only this
        // lambda, not the loop.
        std::function<void()> efeito;
    };
    // The order matters, as the cases share one fake. The batch must precede its receipt query,
    // and the situation query expects 100, so it must precede the closure. The query for open
    // manifests still expects 111 after that closure because the batch's manifest 201 remains
    // open.
    const Caso casos[] = {
        {"MDFeStatusServico", [&] { return Status(status.GerarXML()); }, u"107"_s, [] {}},
        {"MDFeRecepcaoSinc", [&] { return RecepcaoSinc(mdfe); }, u"204"_s,
         [&] {
             ASSERT_TRUE(sefaz->Manifesto(chaveA));
             nProt = sefaz->Manifesto(chaveA)->nProt;
         }},
        {"MDFeRecepcao",
         [&] {
             return Chama(TLayOutMDFe::LayMDFeRecepcao, "MDFeRecepcao", "mdfeRecepcaoLote", "mdfeRecepcaoLoteResult",
                          lote);
         },
         u"103"_s, [&] { EXPECT_TRUE(sefaz->Manifesto(chaveLote)); }},
        {"MDFeRetRecepcao",
         [&] {
             return Chama(TLayOutMDFe::LayMDFeRetRecepcao, "MDFeRetRecepcao", "mdfeRetRecepcao",
                          "mdfeRetRecepcaoResult", recibo.GerarXML());
         },
         u"104"_s, [] {}},
        {"MDFeConsulta", [&] { return Consulta(chaveA); }, u"100"_s, [] {}},
        {"MDFeRecepcaoEvento", [&] { return EnviaEvento(Evento(chaveA, "110112", 1, Encerramento(nProt))); }, u"573"_s,
         [&] {
             EXPECT_EQ(sefaz->Manifesto(chaveA)->cStat, 132);
             EXPECT_EQ(sefaz->Manifesto(chaveA)->Eventos.size(), 1);
         }},
        {"MDFeConsNaoEnc", [&] { return NaoEncerrados(TPkiTeste::kCnpjCliente); }, u"111"_s, [] {}},
        {"MDFeDistribuicaoDFe",
         [&] {
             return Chama(TLayOutMDFe::LayMDFeDistDFeInt, "MDFeDistribuicaoDFe", "mdfeDistDFeInteresse",
                          "mdfeDistDFeInteresseResult", distribuicao);
         },
         u"138"_s, [] {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.servico);
        const qsizetype antes = sefaz->Requisicoes().size();
        sefaz->PerderResposta(QString::fromUtf8(c.servico));
        EXPECT_THROW(c.chamada(), EREZaVOvException);
        const auto pedidos = sefaz->Requisicoes();
        // Exactly one more request: the client must not resend by itself when the connection
        // drops, or the repeated call below would no longer be the second one.
        ASSERT_EQ(pedidos.size(), antes + 1);
        EXPECT_EQ(pedidos.last().Servico, QString::fromUtf8(c.servico));
        EXPECT_FALSE(pedidos.last().Invalida()) << pedidos.last().ErrosSchema.toStdString();
        c.efeito();
        // Read with // because the event answer holds its code below the root. The codes show the
        // first call counted: the manifest sent again gives 204 and the closure sent again gives
        // 573.
        EXPECT_EQ(Texto(c.chamada(), u"//m:cStat"_s), c.cStatDepois);
    }
}
