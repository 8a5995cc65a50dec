/*
 * Runs the TROZaZEDo component against a fake tax authority and checks both ends of each exchange.
 * The fixture gives each test a fresh fake, a freshly configured component and recorders for its
 * status changes and log lines. A test usually authorises a manifest first, because the key and
 * protocol the fake then holds are what an event, query or distribution refers to; it then fills
 * the single event and sends it. Results are read from the requests the fake recorded, from the
 * component's service objects, and from the files written under the test folder.
 */
#include "ChamadaMDFe.h"
#include "servicos/REZaVOvComum.ConsStatServ.h"
#include "servicos/REZaVOvComum.DistDFeInt.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "servicos/ROZaZEDoWebServices.h"
#include "unit/tst_XmlWriterDados.h"

#include "PkiTeste.h"
#include "SefazMDFeFalsa.h"
#include "TestSupport.h"
#include "EsperaProcesso.h"
#include "ValidacaoXsd.h"
#include "ZipTeste.h"
#include "util/FusoHorario.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
// xmlsec1 against the test CA on the signed eventoMDFe inside a processed event.
bool AssinaturaDoEventoConfere(const QString &arquivo)
{
    QProcess p;
    // The processed event carries two signatures, the author's and the authority's. With
    // --node-name xmlsec1 starts at the first Signature in document order, which is the author's
    // because eventoMDFe comes before the answer. --id-attr tells it that Id on infEvento is an
    // XML ID; without a DTD the signature's "#ID..." reference would not resolve.
    p.start(u"xmlsec1"_s, {u"--verify"_s, u"--trusted-pem"_s, TPkiTeste::Instancia().ArquivoCA, u"--id-attr:Id"_s,
                           u"infEvento"_s, u"--node-name"_s, u"http://www.w3.org/2000/09/xmldsig#:Signature"_s,
                           arquivo});
    // The exit code means something only after a normal exit, so the exit status is tested before
    // it; a crash or a failed wait counts as "does not verify".
    return EsperaProcesso(p, 30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// GoogleTest builds a new fixture object for each test, so the recorders start empty and nothing
// the fake registered carries over from one test to the next.
class EventosMDFe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This setting is global to the process, not to the component, which is why TearDown puts
        // the default back for the tests that follow.
        DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}});
        RegistrarConversoesMDFe(); // as the program does at start-up
        sefaz = std::make_unique<TSefazMDFeFalsa>();
        // Frozen clock: 13:00 UTC on 6 March 2024 is 10:00 in São Paulo (UTC-3). That is the same
        // instant as dhEvento in NovoEvento, and the "06/03/2024 10:00:00" the log checks expect.
        sefaz->Relogio = [] { return QDateTime(QDate(2024, 3, 6), QTime(13, 0, 0), Qt::UTC); };
        pasta = PastaBaseTeste() + u"/saida"_s;
        const QString lista = PastaBaseTeste() + u"/servicos-falsos.ini"_s;
        // The list is written before its path reaches SetIniServicos below, so the file exists
        // whenever the component reads it. It is what directs the component's calls to the fake.
        sefaz->EscreverListaServicos(lista);
        comp = TREZaVOv::Novo<TROZaZEDo>();
        TConfiguracoesMDFe &c = comp->Configuracoes();
        c.Arquivos().SetIniServicos(lista);
        c.Arquivos().SetPathSchemas(PastaSchemasMDFe());
        // Transmission files, manifests and events go to separate folders, so a test can count the
        // files of one kind without the others disturbing the number.
        c.Arquivos().SetPathSalvar(pasta + u"/ws"_s);
        c.Arquivos().PathMDFe = pasta + u"/mdfe"_s;
        c.Arquivos().PathEvento = pasta + u"/eventos"_s;
        c.Arquivos().AdicionarLiteral = true;
        c.Arquivos().SalvarEvento = true;
        c.WebServices().SetUF(u"SP"_s);
        c.WebServices().Ambiente = taHomologacao;
        c.WebServices().SetTimeOut(20000);
        comp->SSL().SetDadosPFX(TPkiTeste::Instancia().ClientePfx);
        comp->SSL().SetSenha(TPkiTeste::kSenha);
        comp->SSL().ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
        comp->SSL().ArquivoCAAssinaturas = TPkiTeste::Instancia().ArquivoCASefaz;
        comp->SSL().TimeOut = 20000;
        comp->SSL().UseCertificateHTTP = true; // for the calls made here without a client
        // Each change is appended, including those made while AutorizaManifesto runs. A test that
        // compares the exact sequence must therefore clear estados just before the call it
        // watches.
        comp->OnStatusChange = [this] { estados << comp->Status(); };
        // The second parameter is left as the component passed it. The log is not cleared between
        // calls, so the tests look for one whole entry in it instead of comparing the list.
        comp->OnGerarLog = [this](const QString &linha, bool &) { log << linha; };
    }
    void TearDown() override
    {
        // The callbacks set in SetUp write to estados and log, which are declared after comp and
        // would be destroyed before it. Dropping the component here means anything it reports
        // while going away still finds them alive.
        comp.reset();
        DefinirFusoHorario({});
    }

    // Authorises a road manifest of the test company; it stays alone in the list.
    QString AutorizaManifesto(int numero = 123)
    {
        // Clearing first puts the new manifest at Items(0), where the tests look for it. A second
        // call removes the earlier manifest from the component, but the fake still knows it, and
        // the query for open manifests relies on that.
        comp->Manifestos().Clear();
        TManifesto &m = comp->Manifestos().Add();
        PreencheRodoviario(m.MDFe());
        m.MDFe().emit_.CNPJCPF = TPkiTeste::kCnpjCliente;
        // cMDF is fixed, so the number is what tells two manifests of the same test apart. Two
        // calls in one test need different numbers to get different keys.
        m.MDFe().Ide.nMDF = numero;
        m.MDFe().Ide.cMDF = 45678;
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed
        // authorisation is recorded here and the key is returned all the same.
        EXPECT_TRUE(comp->Enviar(numero, false, true));
        return m.NumID();
    }

    // The one event of the component, without author or sequence (EnviarEvento fills them).
    TInfEvento &NovoEvento(TZORoTipoEvento tipo, const QString &chave)
    {
        // Clearing keeps the event at index 0, where the tests read it back after sending. The
        // returned reference points into the component's collection, so it must not be used after
        // the next Clear().
        comp->EventoMDFe().Evento().Clear();
        TInfEvento &e = comp->EventoMDFe().Evento().New().InfEvento;
        e.chMDFe = chave;
        e.dhEvento = TDateTime::Encode(2024, 3, 6, 10, 0, 0);
        e.tpEvento = tipo;
        // The details of several event types are filled together, so one helper serves them all:
        // the justification for a cancellation, the date and place for a closure, the name and CPF
        // for an added driver. The protocol is left empty, and tests that need one set it.
        e.detEvento.xJust = u"Erro de digitacao na carga"_s;
        e.detEvento.dtEnc = TDateTime::Encode(2024, 3, 6);
        e.detEvento.cUF = 35;
        e.detEvento.cMun = 3550308;
        e.detEvento.xNome = u"JOAO DA SILVA"_s;
        e.detEvento.CPF = u"52998224725"_s;
        return e;
    }

    // The value comes from the fake's own record, not from the component, so comparing against it
    // is an independent check. The key must already be authorised there, because the result is
    // dereferenced without a test.
    QString Protocolo(const QString &chave) const { return sefaz->Manifesto(chave)->nProt; }
    TMDFeEnvEvento &Envio() { return comp->WebServices().EnvEvento(); }
    QList<TRequisicaoSefaz> Pedidos(const QString &servico) const
    {
        // Filtering by service keeps the authorisation done by AutorizaManifesto out of the
        // counts. Arrival order is preserved, so last() is the newest request to that service.
        QList<TRequisicaoSefaz> r;
        for (const TRequisicaoSefaz &q : sefaz->Requisicoes())
            if (q.Servico == servico)
                r << q;
        return r;
    }

    std::unique_ptr<TSefazMDFeFalsa> sefaz;
    std::unique_ptr<TROZaZEDo> comp;
    QString pasta;
    QList<TStatusROZaZEDo> estados;
    QStringList log;
};

// Has to equal the application version the fake puts in its answers, because the expected log
// entries are built with it.
const QString kVerAplicFalsa = u"SVRS-FALSA-1"_s;
} // namespace

// Follows one closure all the way: the request as received, the fields filled on sending, the log
// entry, the saved file with its two signatures, and finally a query that must report the closure
// without losing the authorisation.
TEST_F(EventosMDFe, EncerramentoRegistradoGravaEventoProcessadoValidoEAssinado)
{
    const QString chave = AutorizaManifesto();
    TInfEvento &e = NovoEvento(teEncerramento, chave);
    e.detEvento.nProt = Protocolo(chave);
    estados.clear();
    ASSERT_TRUE(comp->EnviarEvento(1));
    EXPECT_EQ(estados, (QList<TStatusROZaZEDo>{TStatusROZaZEDo::stMDFeEvento, TStatusROZaZEDo::stMDFeIdle}));

    const auto pedidos = Pedidos(u"MDFeRecepcaoEvento"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_FALSE(pedidos[0].Invalida()) << pedidos[0].ErrosSchema.toStdString() << pedidos[0].Assinatura.toStdString();
    // An XML declaration is allowed only at the very start of a document, so one carried along
    // inside the SOAP body would make the envelope malformed.
    EXPECT_FALSE(pedidos[0].Xml.contains("<?xml"));
    EXPECT_EQ(pedidos[0].cStat, 135);

    const TInfEventoCollectionItem &item = comp->EventoMDFe().Evento().GetItem(0);
    // NovoEvento set neither sequence nor author, so these values show what EnviarEvento fills in.
    // The Id is "ID", the event code 110112, the 44-digit key and the sequence as two digits: 2 +
    // 6 + 44 + 2 = 54 characters.
    EXPECT_EQ(item.InfEvento.nSeqEvento, 1);
    EXPECT_EQ(item.InfEvento.CNPJCPF, TPkiTeste::kCnpjCliente);
    EXPECT_EQ(item.InfEvento.Id, u"ID110112"_s + chave + u"01"_s);
    EXPECT_EQ(comp->EventoMDFe().idLote, 1);
    EXPECT_EQ(item.RetInfEvento.cStat, 135);
    EXPECT_FALSE(item.RetInfEvento.nProt.isEmpty());
    EXPECT_EQ(Envio().cStat, 135);
    ASSERT_FALSE(Envio().xMotivo.isEmpty());
    // The layout version from the answer's root, the application's from its entry.
    EXPECT_TRUE(log.contains(u"Versão Layout: 3.00 \r\nAmbiente: 2 \r\nVersão Aplicativo: "_s + kVerAplicFalsa
                             + u" \r\nStatus Código: 135 \r\nStatus Descrição: "_s + Envio().xMotivo
                             + u" \r\nRecebimento: 06/03/2024 10:00:00 \r\n"_s))
        << log.join(u"\n|"_s).toStdString();

    const QStringList arquivos = ArquivosEm(pasta + u"/eventos"_s, u"*-procEventoMDFe.xml"_s);
    ASSERT_EQ(arquivos.size(), 1);
    EXPECT_EQ(arquivos[0], item.RetInfEvento.NomeArquivo);
    // The file name is the event's Id without its "ID" prefix, followed by the suffix. The
    // sequence is part of it, so a second event of the same type for the same manifest gets a file
    // of its own.
    EXPECT_EQ(QFileInfo(arquivos[0]).fileName(), u"110112"_s + chave + u"01-procEventoMDFe.xml"_s);
    EXPECT_TRUE(arquivos[0].contains(u"/Evento/Encerramento/"_s)) << arquivos[0].toStdString();
    const QByteArray proc = LeArquivo(arquivos[0]);
    // The inner eventoMDFe carries no xmlns of its own and inherits the root's. The namespace in
    // scope enters the canonical form a signature is computed on, so the root has to declare the
    // same one or the event's signature would stop verifying.
    EXPECT_TRUE(proc.contains("<procEventoMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\">"
                              "<eventoMDFe versao=\"3.00\"><infEvento"))
        << proc.left(300).toStdString();
    EXPECT_EQ(ErrosXsd(proc, PastaSchemasMDFe() + u"/procEventoMDFe_v3.00.xsd"_s), QString());
    // Checked on the file on disk, because wrapping the event and the answer in a new root and
    // writing them out are the steps that could break a signature that was good when sent.
    EXPECT_TRUE(AssinaturaDoEventoConfere(arquivos[0]));
    // The authority's answer as it signed it, its signature verifying in the file.
    EXPECT_EQ(VerificaAssinaturaSefaz(proc, "retEventoMDFe"), QString());
    // The copy in memory begins at the root element, so whatever the file has before it, such as
    // an XML declaration, is cut off before the two are compared.
    EXPECT_EQ(item.RetInfEvento.XML.toUtf8(), proc.mid(proc.indexOf("<procEventoMDFe")));

    // Request and answer files carry the batch number.
    EXPECT_EQ(ArquivosEm(pasta + u"/ws"_s, u"1-ped-eve.xml"_s).size(), 1);
    // The pattern has no wildcard, so it matches this exact name and does not also count
    // 1-ped-eve.xml, the request.
    EXPECT_EQ(ArquivosEm(pasta + u"/ws"_s, u"1-eve.xml"_s).size(), 1);

    // The authority now answers the situation as closed, with the event.
    TMDFeConsulta &c = comp->WebServices().Consulta();
    c.SetMDFeChave(chave);
    // The key is wiped from the loaded manifest so that the check on chDFe below proves that the
    // query put it back.
    comp->Manifestos().Items(0).MDFe().procMDFe.chDFe.clear();
    EXPECT_TRUE(c.Executar());
    EXPECT_EQ(c.cStat, 132);
    ASSERT_EQ(c.procEventoMDFe().Count(), 1);
    // The query reports the closure; the manifest keeps its key and authorisation.
    EXPECT_EQ(c.Protocolo, item.RetInfEvento.nProt);
    const TProcDFe &autorizacao = comp->Manifestos().Items(0).MDFe().procMDFe;
    EXPECT_EQ(autorizacao.chDFe, chave);
    EXPECT_EQ(autorizacao.nProt, Protocolo(chave));
    EXPECT_EQ(autorizacao.cStat, 132);
    EXPECT_EQ(comp->Status(), TStatusROZaZEDo::stMDFeIdle);
}

// The blocks share one manifest and depend on their order. The first registers the driver event
// with sequence 1, the second repeats sequence 1 to provoke 573, and the later ones use 2 and 3 to
// be accepted. A block that sets a switch on the fake or changes how it answers turns it off again
// before the next.
TEST_F(EventosMDFe, RespostasDoEventoNaoVinculadoOutraChaveESemGravar)
{
    const QString chave = AutorizaManifesto();
    {
        SCOPED_TRACE("136 is a success");
        sefaz->EventoNaoVinculado = true;
        NovoEvento(teInclusaoCondutor, chave);
        EXPECT_TRUE(comp->EnviarEvento(2));
        EXPECT_EQ(Envio().cStat, 136);
        EXPECT_EQ(comp->EventoMDFe().Evento().GetItem(0).RetInfEvento.cStat, 136);
        sefaz->EventoNaoVinculado = false;
    }
    {
        SCOPED_TRACE("a repeated sequence (573) raises and writes nothing");
        // Counted after the first block, which may have saved a file of its own, so that the
        // comparison covers just the refused event.
        const qsizetype antes = ArquivosEm(pasta + u"/eventos"_s).size();
        // The sequence is again left for EnviarEvento to fill, which gives 1, already registered
        // for this key and event type by the block above.
        NovoEvento(teInclusaoCondutor, chave);
        EXPECT_THROW(comp->EnviarEvento(3), EREZaVOvException);
        // The same refusal seen at two levels: the component's EnviarEvento turns it into an
        // exception, while the service's own Executar returns false and leaves the status to be
        // read.
        EXPECT_FALSE(Envio().Executar());
        EXPECT_EQ(Envio().cStat, 573);
        EXPECT_TRUE(comp->EventoMDFe().Evento().GetItem(0).RetInfEvento.XML.isEmpty());
        EXPECT_EQ(ArquivosEm(pasta + u"/eventos"_s).size(), antes);
        EXPECT_EQ(comp->Status(), TStatusROZaZEDo::stMDFeIdle);
    }
    {
        SCOPED_TRACE("an answer item of another key is not applied");
        sefaz->EventoDeOutraChave = true;
        TInfEvento &e = NovoEvento(teInclusaoCondutor, chave);
        e.nSeqEvento = 2;
        // The batch itself was accepted, so the call succeeds although its item names another key.
        // Success here does not prove that the event was registered; a caller has to look at the
        // event's own RetInfEvento, which stays at cStat 0 with no protocol.
        EXPECT_TRUE(comp->EnviarEvento(4));
        const TInfEventoCollectionItem &item = comp->EventoMDFe().Evento().GetItem(0);
        EXPECT_EQ(item.RetInfEvento.cStat, 0);
        EXPECT_TRUE(item.RetInfEvento.nProt.isEmpty());
        EXPECT_TRUE(item.RetInfEvento.XML.isEmpty());
        sefaz->EventoDeOutraChave = false;
    }
    {
        SCOPED_TRACE("SalvarEvento off keeps the XML and writes nothing");
        comp->Configuracoes().Arquivos().SalvarEvento = false;
        const qsizetype antes = ArquivosEm(pasta + u"/eventos"_s).size();
        TInfEvento &e = NovoEvento(teInclusaoCondutor, chave);
        e.nSeqEvento = 3;
        EXPECT_TRUE(comp->EnviarEvento(5));
        const TInfEventoCollectionItem &item = comp->EventoMDFe().Evento().GetItem(0);
        // The processed XML is built whether or not it is saved. The empty NomeArquivo is how a
        // caller can tell that no file exists.
        EXPECT_TRUE(item.RetInfEvento.XML.startsWith(u"<procEventoMDFe versao=\"3.00\""_s));
        EXPECT_TRUE(item.RetInfEvento.NomeArquivo.isEmpty());
        EXPECT_EQ(ArquivosEm(pasta + u"/eventos"_s).size(), antes);
    }
}

TEST_F(EventosMDFe, CancelamentoComJustificativaCurtaNaoEnviaNada)
{
    const QString chave = AutorizaManifesto();
    TInfEvento &e = NovoEvento(teCancelamento, chave);
    e.detEvento.nProt = Protocolo(chave);
    // One character short of the 15 the layout asks for, so the message is refused by the
    // component's own validation and the fake sees no event request. The ASSERT below guards the
    // literal against an edit that would quietly make it valid.
    e.detEvento.xJust = u"14 caracteres."_s;
    ASSERT_EQ(e.detEvento.xJust.size(), 14);
    try {
        comp->EnviarEvento(1);
        FAIL() << "sent";
    } catch (const EREZaVOvException &erro) {
        EXPECT_TRUE(erro.Message().startsWith(u"Falha na validação dos dados do Evento: "_s))
            << erro.Message().toStdString();
    }
    EXPECT_TRUE(Pedidos(u"MDFeRecepcaoEvento"_s).isEmpty());
    EXPECT_EQ(comp->Status(), TStatusROZaZEDo::stMDFeIdle);
}

// Covers both sources of a missing protocol by counting requests: one when the loaded manifest
// already has it, two when the authority must be asked first.
TEST_F(EventosMDFe, CancelamentoSemProtocoloTomaODoManifestoOuConsulta)
{
    const QString chave = AutorizaManifesto();
    {
        SCOPED_TRACE("from the manifest");
        NovoEvento(teCancelamento, chave);
        // Taken after the authorisation, so the difference is exactly what EnviarEvento sent.
        const int antes = int(sefaz->Requisicoes().size());
        EXPECT_TRUE(comp->EnviarEvento(1));
        const auto reqs = sefaz->Requisicoes();
        ASSERT_EQ(reqs.size(), antes + 1);
        EXPECT_EQ(reqs.last().Servico, u"MDFeRecepcaoEvento"_s);
        EXPECT_EQ(comp->EventoMDFe().Evento().GetItem(0).InfEvento.detEvento.nProt, Protocolo(chave));
    }
    {
        SCOPED_TRACE("from a situation query");
        // The first manifest has just been cancelled, so a new one is needed. Authorising it also
        // replaces the old one in the list, which makes it Items(0) on the next line.
        const QString outra = AutorizaManifesto(124);
        comp->Manifestos().Items(0).MDFe().procMDFe.nProt.clear();
        NovoEvento(teCancelamento, outra);
        const int antes = int(sefaz->Requisicoes().size());
        EXPECT_TRUE(comp->EnviarEvento(2));
        const auto reqs = sefaz->Requisicoes();
        ASSERT_EQ(reqs.size(), antes + 2);
        // The order matters: the cancellation has to carry the protocol, so the query must be
        // answered before the event can be built and signed.
        EXPECT_EQ(reqs[antes].Servico, u"MDFeConsulta"_s);
        EXPECT_EQ(reqs[antes + 1].Servico, u"MDFeRecepcaoEvento"_s);
        EXPECT_EQ(reqs[antes + 1].cStat, 135);
        EXPECT_EQ(comp->EventoMDFe().Evento().GetItem(0).InfEvento.detEvento.nProt, Protocolo(outra));
    }
}

// An event without author (the INI form) is the key's issuer's: with another company's
// certificate it is refused naming that issuer, before the cancellation's protocol query leaves;
// with the issuer's own it is signed and registered, no manifest in the list to name the issuer.
TEST_F(EventosMDFe, EventoSemAutorEDoEmitenteDaChave)
{
    const QString chave = AutorizaManifesto();
    const QString cnpj = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    // Turns the outcome into one string, "(nada)" when nothing was thrown, so that refusal and
    // success can both be checked with a plain comparison. Exceptions of another type are not
    // caught and fail the test.
    const auto mensagem = [this] {
        try {
            comp->EnviarEvento(1);
        } catch (const EREZaVOvException &e) {
            return e.Message();
        }
        return u"(nada)"_s;
    };
    // Without a protocol the cancellation would have to query for it, so an unchanged request
    // count below shows that the certificate is checked before that query. With the issuer's
    // document emptied too, the key is what still names the issuer.
    comp->Manifestos().Items(0).MDFe().procMDFe.nProt.clear();
    comp->Manifestos().Items(0).MDFe().emit_.CNPJCPF.clear();
    comp->SSL().SetDadosPFX(TPkiTeste::Instancia().OutraEmpresaPfx);
    const int antes = int(sefaz->Requisicoes().size());
    NovoEvento(teCancelamento, chave).CNPJCPF.clear();
    EXPECT_EQ(mensagem(),
              u"O certificado digital configurado é um certificado de outro CNPJ (%1; o emitente do MDF-e é o CNPJ %2) "
              "e não assina por esse emitente. Nada foi enviado."_s.arg(
                  QString::fromLatin1(TPkiTeste::kCnpjOutraEmpresa), cnpj));
    EXPECT_EQ(sefaz->Requisicoes().size(), antes);

    comp->SSL().SetDadosPFX(TPkiTeste::Instancia().ClientePfx);
    // With no manifest loaded and no author given, the issuer has to come from the key, where its
    // 14 digits follow the two of the state and the four of year and month. In a key starting 35
    // 2403 12345678000195 the issuer is 12345678000195.
    comp->Manifestos().Clear();
    TInfEvento &e = NovoEvento(teEncerramento, chave);
    e.detEvento.nProt = Protocolo(chave);
    // Makes sure the author really is missing on entry, so the CNPJ found in the request at the
    // end was supplied by the component.
    ASSERT_TRUE(e.CNPJCPF.isEmpty());
    EXPECT_EQ(mensagem(), u"(nada)"_s);
    const auto pedidos = Pedidos(u"MDFeRecepcaoEvento"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].cStat, 135) << pedidos[0].xMotivo.toStdString();
    EXPECT_TRUE(pedidos[0].Xml.contains("<CNPJ>" + cnpj.toUtf8() + "</CNPJ>"));
}

// The event request checks its author's certificate before it signs: with no manifest in the list
// to check it earlier, another company's certificate is refused with nothing signed or sent.
TEST_F(EventosMDFe, CertificadoDoAutorConferidoAntesDeAssinar)
{
    const QString chave = AutorizaManifesto();
    comp->Manifestos().Clear();
    comp->SSL().SetDadosPFX(TPkiTeste::Instancia().OutraEmpresaPfx);
    int assinaturas = 0;
    // Attached after AutorizaManifesto, whose own signature would otherwise be counted. The
    // generic lambda takes whatever arguments the callback passes, since just the number of calls
    // matters.
    comp->SetOnAntesDeAssinar([&assinaturas](auto &&...) { ++assinaturas; });
    const qsizetype antes = sefaz->Requisicoes().size();
    // The protocol is supplied so that nothing is missing from the event and the certificate is
    // the one reason left for a refusal.
    NovoEvento(teEncerramento, chave).detEvento.nProt = Protocolo(chave);
    QString mensagem = u"(nada)"_s;
    try {
        comp->EnviarEvento(1);
    } catch (const EREZaVOvException &e) {
        mensagem = e.Message();
    }
    EXPECT_EQ(mensagem,
              u"O certificado digital configurado é um certificado de outro CNPJ (%1; o emitente do MDF-e é o CNPJ %2) "
              "e não assina por esse emitente. Nada foi enviado."_s.arg(
                  QString::fromLatin1(TPkiTeste::kCnpjOutraEmpresa), QString::fromLatin1(TPkiTeste::kCnpjCliente)));
    EXPECT_EQ(assinaturas, 0);
    EXPECT_EQ(sefaz->Requisicoes().size(), antes);
}

// Each case leaves the collection in the state the next one starts from: empty, then one event
// with an unknown key, then that event plus a second.
TEST_F(EventosMDFe, RecusasDoComponenteAntesDeEnviar)
{
    AutorizaManifesto();
    const auto mensagem = [this](qint64 lote) {
        try {
            comp->EnviarEvento(lote);
        } catch (const EREZaVOvException &e) {
            return e.Message();
        }
        return u"(nada)"_s;
    };
    comp->EventoMDFe().Evento().Clear();
    EXPECT_EQ(mensagem(1), u"ERRO: Nenhum Evento adicionado ao Lote"_s);
    const QString alheia = u"35240312345678000195580010000009991000099991"_s;
    NovoEvento(teEncerramento, alheia);
    // A manifest is loaded here, so the event's key is looked for in the list and not found. With
    // an empty list there is no such refusal, which is what lets the tests above send events for
    // manifests that are not loaded.
    EXPECT_EQ(mensagem(1), u"Não existe MDFe com a chave ["_s + alheia + u"] carregado"_s);
    comp->EventoMDFe().Evento().New();
    // The first event still has the unknown key, yet the message is about the count, which shows
    // that the batch size is checked before the keys.
    EXPECT_EQ(mensagem(1), u"ERRO: Conjunto de Eventos transmitidos (máximo de 1) excedido. Quantidade atual: 2"_s);
    EXPECT_TRUE(Pedidos(u"MDFeRecepcaoEvento"_s).isEmpty());
    EXPECT_THROW(comp->ImprimirEvento(), EROZaZEDoException);
    EXPECT_EQ(comp->Status(), TStatusROZaZEDo::stMDFeIdle);
}

// Fills two payer groups and expects just the first to be sent. The groups are copied from the
// sample road manifest so that they are complete enough for the request to pass the schema.
TEST_F(EventosMDFe, AlteracaoDePagamentoEnviaSoOPrimeiroGrupo)
{
    const QString chave = AutorizaManifesto();
    TInfEvento &e = NovoEvento(teAlteracaoPagtoServMDFe, chave);
    e.detEvento.nProt = Protocolo(chave);
    TMDFe modelo;
    PreencheRodoviario(modelo);
    const TinfPagCollectionItem &pag = modelo.rodo.infANTT.infPag.GetItem(0);
    for (const QString &nome : {u"PRIMEIRO PAGADOR"_s, u"SEGUNDO PAGADOR"_s}) {
        TinfPagCollectionItem &n = e.detEvento.infPag.New();
        n.xNome = nome;
        n.CNPJCPF = pag.CNPJCPF;
        for (const TCompCollectionItem &c : pag.Comp) {
            n.Comp.New() = c;
            // New() appended the component, so it sits at Count() - 1. Its type is replaced
            // because the sample's need not be among those the event accepts.
            n.Comp.GetItem(n.Comp.Count() - 1).tpComp = TComp::tcDespesas; // among the event's codes
        }
        n.vContrato = pag.vContrato;
        n.indPag = pag.indPag;
        n.vAdiant = pag.vAdiant;
        n.indAntecipaAdiant = pag.indAntecipaAdiant;
        n.tpAntecip = pag.tpAntecip;
        for (const TInfPrazoCollectionItem &p2 : pag.infPrazo)
            n.infPrazo.New() = p2;
        n.infBanc = pag.infBanc;
    }
    EXPECT_TRUE(comp->EnviarEvento(1));
    const auto pedidos = Pedidos(u"MDFeRecepcaoEvento"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_FALSE(pedidos[0].Invalida()) << pedidos[0].ErrosSchema.toStdString();
    // Counts the opening tags as well as looking for the names, so an empty second group would be
    // noticed too.
    EXPECT_EQ(pedidos[0].Xml.count("<infPag>"), 1);
    EXPECT_TRUE(pedidos[0].Xml.contains("PRIMEIRO PAGADOR"));
    EXPECT_FALSE(pedidos[0].Xml.contains("SEGUNDO PAGADOR"));
    EXPECT_FALSE(pedidos[0].Xml.contains("indAltoDesemp"));
    EXPECT_EQ(
        VerificaAssinaturaSefaz(comp->EventoMDFe().Evento().GetItem(0).RetInfEvento.XML.toUtf8(), "retEventoMDFe"),
        QString());
}

TEST_F(EventosMDFe, NaoEncerradosPorDocumentoPontuado)
{
    const QString primeira = AutorizaManifesto(123);
    const QString segunda = AutorizaManifesto(124);
    const QString c = TPkiTeste::kCnpjCliente;
    const QString pontuado = u"11.222.333/0001-81"_s;
    // The punctuated literal is only useful while its digits are those of the test company:
    // 11.222.333/0001-81 becomes 11222333000181. If the constant changes, this stops the test here
    // and not at a puzzling empty result.
    ASSERT_EQ(c, u"11222333000181"_s);
    estados.clear();
    EXPECT_TRUE(comp->ConsultarMDFeNaoEnc(pontuado));
    EXPECT_EQ(estados, (QList<TStatusROZaZEDo>{TStatusROZaZEDo::stMDFeConsulta, TStatusROZaZEDo::stMDFeIdle}));
    const auto pedidos = Pedidos(u"MDFeConsNaoEnc"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_FALSE(pedidos[0].Invalida()) << pedidos[0].ErrosSchema.toStdString();
    EXPECT_TRUE(pedidos[0].Xml.contains("<CNPJ>" + c.toUtf8() + "</CNPJ>"));
    // A reference to the component's own query object, which each later call fills again. That is
    // why the same ne shows 111 with two entries first and 112 with none afterwards.
    TMDFeConsultaMDFeNaoEnc &ne = comp->WebServices().ConsMDFeNaoEnc();
    EXPECT_EQ(ne.cStat, 111);
    ASSERT_FALSE(ne.xMotivo.isEmpty());
    EXPECT_TRUE(log.contains(u"Versão Layout: 3.00 \r\nAmbiente: 2 \r\nVersão Aplicativo: "_s + kVerAplicFalsa
                             + u" \r\nStatus Código: 111 \r\nStatus Descrição: "_s + ne.xMotivo + u" \r\nUF: SP \r\n"_s))
        << log.join(u"\n|"_s).toStdString();
    ASSERT_EQ(ne.InfMDFe().Count(), 2);
    QStringList chaves = {ne.InfMDFe().GetItem(0).chMDFe, ne.InfMDFe().GetItem(1).chMDFe};
    // Both lists are sorted because the order in which the authority returns open manifests is not
    // part of what is being checked.
    chaves.sort();
    QStringList esperadas = {primeira, segunda};
    esperadas.sort();
    EXPECT_EQ(chaves, esperadas);
    // Looks the protocol up by the key that came back, so it holds whichever manifest is listed
    // first.
    EXPECT_EQ(ne.InfMDFe().GetItem(0).nProt, Protocolo(ne.InfMDFe().GetItem(0).chMDFe));

    // Another document has none: 112 is a success with an empty list.
    EXPECT_TRUE(comp->ConsultarMDFeNaoEnc(u"12.345.678/0001-95"_s));
    EXPECT_EQ(ne.cStat, 112);
    EXPECT_EQ(ne.InfMDFe().Count(), 0);
    EXPECT_TRUE(Pedidos(u"MDFeConsNaoEnc"_s).last().Xml.contains("<CNPJ>12345678000195</CNPJ>"));

    // A rejection raises with the reason and leaves the component idle.
    sefaz->Rejeitar(999, u"Rejeição: Erro não catalogado"_s, u"MDFeConsNaoEnc"_s);
    EXPECT_THROW(comp->ConsultarMDFeNaoEnc(c), EREZaVOvException);
    EXPECT_EQ(ne.Msg, u"Rejeição: Erro não catalogado"_s);
    EXPECT_EQ(comp->Status(), TStatusROZaZEDo::stMDFeIdle);
}

// The loaded manifest is the very one inside the batch, so a receipt answer that was applied by
// key would show up in it. The checks at the end make sure it was not.
TEST_F(EventosMDFe, ReciboAvulsoNaoMexeNosManifestos)
{
    // A batch submitted outside the component gives a receipt to query.
    comp->Manifestos().Clear();
    TManifesto &m = comp->Manifestos().Add();
    PreencheRodoviario(m.MDFe());
    m.MDFe().emit_.CNPJCPF = TPkiTeste::kCnpjCliente;
    m.MDFe().Ide.nMDF = 300;
    m.MDFe().Ide.cMDF = 30303030;
    // Signed locally but not sent through Enviar, so the manifest has a key and a signature but no
    // protocol yet.
    m.Assinar();
    TChamadaMDFe lote(*comp, TLayOutMDFe::LayMDFeRecepcao, u"MDFeRecepcao"_s, u"mdfeRecepcaoLote"_s,
                      u"mdfeRecepcaoLoteResult"_s);
    lote.Inicializar();
    // The whole signed MDFe element, tags included, is placed in the batch by hand. Passing true
    // asks ConteudoElemento for that; the receipt below is read without it, giving just the
    // number.
    lote.Dados = u"<enviMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><idLote>78</idLote>"_s
        + ConteudoElemento(m.XMLAssinado(), u"MDFe"_s, true) + u"</enviMDFe>"_s;
    lote.Executar();
    const QString recibo = ConteudoElemento(lote.RetWS, u"nRec"_s);
    ASSERT_FALSE(recibo.isEmpty()) << lote.RetWS.toStdString();

    TMDFeRecibo &r = comp->WebServices().Recibo();
    r.Recibo = recibo;
    estados.clear();
    EXPECT_TRUE(r.Executar());
    EXPECT_EQ(estados, (QList<TStatusROZaZEDo>{TStatusROZaZEDo::stMDFeRecibo, TStatusROZaZEDo::stMDFeIdle}));
    EXPECT_EQ(r.cStat, 104);
    ASSERT_FALSE(r.xMotivo.isEmpty());
    EXPECT_TRUE(log.contains(u"Versão Layout: 3.00 \r\nAmbiente: 2 \r\nVersão Aplicativo: "_s + kVerAplicFalsa
                             + u" \r\nRecibo: "_s + recibo + u" \r\nStatus Código: 104 \r\nStatus Descrição: "_s
                             + r.xMotivo + u" \r\nUF: SP \r\n"_s))
        << log.join(u"\n|"_s).toStdString();
    EXPECT_EQ(r.MDFeRetorno().ProtDFe().Count(), 1);
    EXPECT_EQ(r.MDFeRetorno().ProtDFe().GetItem(0).chDFe, m.NumID());
    // The protocol stays in the receipt's own answer, MDFeRetorno. The manifest still has no
    // protocol, status 0, and an XML that has not been wrapped as an authorised document.
    EXPECT_TRUE(m.MDFe().procMDFe.nProt.isEmpty());
    EXPECT_EQ(m.MDFe().procMDFe.cStat, 0);
    EXPECT_FALSE(m.XMLOriginal().contains(u"<mdfeProc"_s));

    // A receipt the authority does not know. Called directly, the service returns false with the
    // reason in Msg and does not throw.
    r.Recibo = u"359999999999999"_s;
    EXPECT_FALSE(r.Executar());
    EXPECT_EQ(r.cStat, 106);
    EXPECT_EQ(r.Msg, r.xMotivo);
    EXPECT_EQ(comp->Status(), TStatusROZaZEDo::stMDFeIdle);
}

TEST_F(EventosMDFe, EnvelopeLivreEnviaOTextoDadoEDevolveOCorpo)
{
    // A request written by the caller reaches the authority's service as its own clients send
    // it: header and body in the service namespace, versaoDados the message's version.
    comp->Configuracoes().WebServices().Salvar = true;
    TConsStatServ pedido(u"3.00"_s, u"xmlns=\"http://www.portalfiscal.inf.br/mdfe\""_s, u"MDFe"_s, false);
    pedido.tpAmb = taHomologacao;
    TMDFeEnvioWebService &ws = comp->WebServices().EnvioWebService();
    ws.XMLEnvio = pedido.GerarXML();
    ws.URLEnvio = sefaz->Url(u"MDFeStatusServico"_s);
    // The namespace of the SOAP header and body is this action without its last segment: dropping
    // "/mdfeStatusServicoMDF" leaves the address ending in MDFeStatusServico that is checked
    // below. An action without a slash, such as "urn:acao", is used whole.
    ws.SoapAction = u"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico/mdfeStatusServicoMDF"_s;
    const qsizetype arquivos = ArquivosEm(pasta + u"/ws"_s).size();
    estados.clear();
    EXPECT_TRUE(ws.Executar());
    EXPECT_EQ(estados,
              (QList<TStatusROZaZEDo>{TStatusROZaZEDo::stMDFeEnvioWebService, TStatusROZaZEDo::stMDFeIdle}));
    EXPECT_EQ(ws.Versao(), u"3.00"_s);
    const auto pedidos = Pedidos(u"MDFeStatusServico"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_FALSE(pedidos[0].Invalida()) << pedidos[0].ErrosSchema.toStdString();
    // The raw HTTP body is needed here, because the recorded request holds the inner message and
    // not the envelope around it.
    const QByteArray corpo = sefaz->Servidor().Requisicoes().last().Corpo;
    EXPECT_TRUE(corpo.contains("<mdfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico\">"
                               + ws.XMLEnvio.toUtf8() + "</mdfeDadosMsg>"))
        << corpo.toStdString();
    EXPECT_TRUE(corpo.contains("<versaoDados>3.00</versaoDados>"));
    // RetWS still starts with the service's result element: this call does not know the name of
    // that element and returns the body's content without unwrapping it.
    EXPECT_TRUE(ws.RetWS.trimmed().startsWith(u"<mdfeStatusServicoMDFResult"_s)) << ws.RetWS.toStdString();
    EXPECT_TRUE(ws.RetWS.contains(u"<cStat>107</cStat>"_s));
    EXPECT_EQ(ArquivosEm(pasta + u"/ws"_s).size(), arquivos);

    // Text that is not XML goes as given, with no version; the answer's body comes back whole.
    ws.XMLEnvio = u"texto livre"_s;
    ws.URLEnvio = sefaz->Url(u"Livre"_s);
    ws.SoapAction = u"urn:acao"_s;
    // A prepared answer is queued because the fake authority has no such service. It is not
    // wrapped in a result element either, which shows that none is required.
    sefaz->Servidor().Enfileirar(TRespostaFalsa::Soap("<resposta><cStat>1</cStat></resposta>"));
    const qsizetype antes = sefaz->Servidor().Requisicoes().size();
    EXPECT_TRUE(ws.Executar());
    const auto recebidas = sefaz->Servidor().Requisicoes();
    ASSERT_EQ(recebidas.size(), antes + 1);
    EXPECT_TRUE(recebidas.last().Corpo.contains("<mdfeDadosMsg xmlns=\"urn:acao\">texto livre</mdfeDadosMsg>"))
        << recebidas.last().Corpo.toStdString();
    EXPECT_TRUE(recebidas.last().Corpo.contains("<versaoDados></versaoDados>"));
    EXPECT_EQ(ws.Versao(), QString());
    EXPECT_EQ(ws.RetWS.trimmed(), u"<resposta><cStat>1</cStat></resposta>"_s);

    // An absent address is treated as misuse and throws even from Executar itself, unlike the
    // refused receipt above, which returns false.
    ws.URLEnvio.clear();
    EXPECT_THROW(ws.Executar(), EREZaVOvException);
    EXPECT_EQ(comp->Status(), TStatusROZaZEDo::stMDFeIdle);
}

TEST_F(EventosMDFe, DistribuicaoNomeiaOsDoisESalvaSoOManifesto)
{
    const QString chave = AutorizaManifesto();
    TInfEvento &e = NovoEvento(teEncerramento, chave);
    e.detEvento.nProt = Protocolo(chave);
    // The event gives the authority a second document to distribute, so the batch holds the
    // manifest followed by its closure.
    ASSERT_TRUE(comp->EnviarEvento(1));
    const QString idEvento = comp->EventoMDFe().Evento().GetItem(0).InfEvento.Id;

    TArquivosConfMDFe &a = comp->Configuracoes().Arquivos();
    // The two switches are set to opposite values to show that they work separately: both
    // documents are named in the result, but just the manifest is written.
    a.Salvar = true;
    a.SalvarEvento = false;
    const QString downloads = pasta + u"/downloads"_s;
    // A new folder, so that files saved earlier by the authorisation and the event are not taken
    // for downloads.
    a.SetPathSalvar(downloads);
    estados.clear();
    EXPECT_TRUE(comp->DistribuicaoDFePorUltNSU(u"11.222.333/0001-81"_s, u"0"_s));
    EXPECT_EQ(estados, (QList<TStatusROZaZEDo>{TStatusROZaZEDo::stMDFeDistDFeInt, TStatusROZaZEDo::stMDFeIdle}));
    const auto pedidos = Pedidos(u"MDFeDistribuicaoDFe"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_FALSE(pedidos[0].Invalida()) << pedidos[0].ErrosSchema.toStdString();
    // Both inputs are normalised before sending: the punctuation is removed from the document and
    // the NSU "0" is padded with zeros to 15 digits.
    EXPECT_TRUE(pedidos[0].Xml.contains("<CNPJ>11222333000181</CNPJ><distNSU><ultNSU>000000000000000</ultNSU>"));

    TDistribuicaoDFe &d = comp->WebServices().DistribuicaoDFe();
    EXPECT_EQ(d.retDistDFeInt().cStat, 138);
    const QString ultimo = d.retDistDFeInt().ultNSU, maximo = d.retDistDFeInt().maxNSU;
    EXPECT_EQ(ultimo.size(), 15);
    EXPECT_EQ(maximo.size(), 15);
    EXPECT_TRUE(log.contains(u"Versão Layout: 1.00 \r\nAmbiente: 2 \r\nVersão Aplicativo: "_s + kVerAplicFalsa
                             + u" \r\nStatus Código: 138 \r\nStatus Descrição: Documento localizado \r\nResposta: "
                               "06/03/2024 10:00:00 \r\nÚltimo NSU: "_s
                             + ultimo + u" \r\nMáximo NSU: "_s + maximo + u" \r\n"_s))
        << log.join(u"\n|"_s).toStdString();
    ASSERT_EQ(d.retDistDFeInt().docZip.Count(), 2);
    // mid(2) drops the "ID" prefix, giving the same name that the event's file gets when it is
    // saved after sending.
    const QString nomeEvento = idEvento.mid(2) + u"-procEventoMDFe.xml"_s;
    EXPECT_EQ(d.ListaArqs(), (QStringList{chave + u"-mdfe.xml"_s, nomeEvento}));
    const TdocZipCollectionItem &doc = d.retDistDFeInt().docZip.GetItem(0);
    EXPECT_EQ(doc.resDFe.chDFe, chave);
    EXPECT_EQ(doc.resDFe.nProt, Protocolo(chave));
    EXPECT_EQ(doc.resDFe.cSitDFe, snAutorizado);
    EXPECT_TRUE(doc.NomeArq.endsWith(u'/' + chave + u"-mdfe.xml"_s));
    const TdocZipCollectionItem &ev = d.retDistDFeInt().docZip.GetItem(1);
    EXPECT_EQ(ev.procEvento.tpEvento, teEncerramento);
    EXPECT_EQ(ev.procEvento.RetinfEvento.cStat, 135);
    // The name is filled in although the file was not written, so NomeArq alone does not prove
    // that the file exists.
    EXPECT_TRUE(ev.NomeArq.endsWith(u'/' + nomeEvento));

    const QStringList gravados = ArquivosEm(downloads, u"*-mdfe.xml"_s);
    ASSERT_EQ(gravados.size(), 1);
    EXPECT_EQ(ErrosXsd(LeArquivo(gravados[0]), PastaSchemasMDFe() + u"/procMDFe_v3.00.xsd"_s), QString());
    EXPECT_TRUE(ArquivosEm(downloads, u"*-procEventoMDFe.xml"_s).isEmpty());

    // A document of the batch that does not read is named in the message; the others are kept
    // and saved.
    const QByteArray resumoSemTpNF = "<resMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"1.00\"><chMDFe>"
        + chave.toUtf8() + "</chMDFe><CNPJ>11222333000181</CNPJ><cSitNFe>1</cSitNFe></resMDFe>";
    // A docZip holds the document gzipped and then in base64. The summary lacks tpNF, which makes
    // reading it fail with an empty value after the colon in the expected message.
    sefaz->DocumentosExtrasDistribuicao = {"<docZip NSU=\"000000000000077\" schema=\"resMDFe_v1.00.xsd\">"
                                           + GzipTeste(resumoSemTpNF).toBase64() + "</docZip>"};
    // Removes the manifest saved by the first call; otherwise the count of one below would hold
    // even if this call saved nothing.
    QDir(downloads).removeRecursively();
    EXPECT_TRUE(comp->DistribuicaoDFePorUltNSU(u"11222333000181"_s, u"0"_s));
    EXPECT_EQ(d.Msg, u"Documento localizado\r\nDocumento NSU 000000000000077 (resMDFe_v1.00.xsd) não lido: Valor "
                     u"string inválido para TTipoNFe: "_s);
    EXPECT_EQ(d.retDistDFeInt().docZip.Count(), 2);
    EXPECT_EQ(d.ListaArqs(), (QStringList{chave + u"-mdfe.xml"_s, nomeEvento}));
    EXPECT_EQ(ArquivosEm(downloads, u"*-mdfe.xml"_s).size(), 1);
    sefaz->DocumentosExtrasDistribuicao.clear();

    // 137 is a success with nothing; a rejection raises with the reason.
    EXPECT_TRUE(comp->DistribuicaoDFePorNSU(u"11222333000181"_s, u"999"_s));
    EXPECT_EQ(d.retDistDFeInt().cStat, 137);
    EXPECT_TRUE(d.ListaArqs().isEmpty());
    sefaz->Rejeitar(656, u"Rejeição: Consumo Indevido"_s, u"MDFeDistribuicaoDFe"_s);
    EXPECT_THROW(comp->DistribuicaoDFePorUltNSU(u"11222333000181"_s, u"0"_s), EREZaVOvException);
    EXPECT_EQ(d.Msg, u"Rejeição: Consumo Indevido"_s);
    EXPECT_EQ(comp->Status(), TStatusROZaZEDo::stMDFeIdle);
    try {
        comp->DistribuicaoDFePorChaveMDFe(u"11222333000181"_s, chave);
        FAIL();
    } catch (const EREZaVOvException &erro) {
        EXPECT_EQ(erro.Message(), u"Aguardando a SEFAZ implementar esse recurso já existente para a NF-e."_s);
    }
}

// The middle document of three does not read: the batch names the NSU just before it to resume
// from, and asking again from there brings it back; failing again, it is passed.
TEST_F(EventosMDFe, DistribuicaoRetomaAntesDoDocumentoNaoLido)
{
    const QString chave = AutorizaManifesto();
    // The argument decides whether the summary can be read: with a tpNF element it can, with an
    // empty one it fails.
    const auto resumo = [&](const QByteArray &tpNF) {
        return "<resMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"1.00\"><chMDFe>" + chave.toUtf8()
            + "</chMDFe><CNPJ>11222333000181</CNPJ><xNome>EMPRESA</xNome>" + tpNF + "<cSitNFe>1</cSitNFe></resMDFe>";
    };
    sefaz->DocumentosExtrasDistribuicao = {"<docZip NSU=\"000000000000077\" schema=\"resMDFe_v1.00.xsd\">"
                                               + GzipTeste(resumo({})).toBase64() + "</docZip>",
                                           "<docZip NSU=\"000000000000078\" schema=\"resMDFe_v1.00.xsd\">"
                                               + GzipTeste(resumo("<tpNF>1</tpNF>")).toBase64() + "</docZip>"};
    TDistribuicaoDFe &d = comp->WebServices().DistribuicaoDFe();
    ASSERT_TRUE(comp->DistribuicaoDFePorUltNSU(u"11222333000181"_s, u"0"_s));
    const TRetDistDFeInt &lido = d.retDistDFeInt();
    ASSERT_EQ(lido.docZip.Count(), 2);
    EXPECT_EQ(lido.docZip[0].resDFe.chDFe, chave);
    EXPECT_EQ(lido.docZip[1].NSU, u"000000000000078"_s);
    EXPECT_EQ(lido.ultNSU, u"000000000000078"_s);
    // The last NSU received is 78, but continuing from there would lose 77 for good, so the point
    // to resume from is 77 - 1 = 76. It is copied into a QString because the next call fills the
    // same result object again.
    const QString retomada = lido.NSURetomada;
    EXPECT_EQ(retomada, u"000000000000076"_s);

    ASSERT_TRUE(comp->DistribuicaoDFePorUltNSU(u"11222333000181"_s, retomada));
    EXPECT_TRUE(Pedidos(u"MDFeDistribuicaoDFe"_s).last().Xml.contains("<ultNSU>000000000000076</ultNSU>"));
    const TRetDistDFeInt &r = d.retDistDFeInt();
    EXPECT_EQ(r.Falhas,
              QStringList{u"Documento NSU 000000000000077 (resMDFe_v1.00.xsd) não lido: Valor string "
                          u"inválido para TTipoNFe: "_s});
    // Starting after 76 leaves the manifest out, 77 fails once more and 78 is read, so one
    // document remains. As the caller did not say which one it was waiting for, the resume point
    // stays at 76 and 77 is reported as pending.
    EXPECT_EQ(r.docZip.Count(), 1);
    EXPECT_EQ(r.NSURetomada, u"000000000000076"_s);
    EXPECT_EQ(r.NSUPendente, u"000000000000077"_s);

    // Asked again with the document it waits for, that one failing again is passed and named.
    ASSERT_TRUE(comp->DistribuicaoDFePorUltNSU(u"11222333000181"_s, r.NSURetomada, r.NSUPendente));
    const TRetDistDFeInt &depois = d.retDistDFeInt();
    EXPECT_EQ(d.Msg, u"Documento localizado\r\nDocumento NSU 000000000000077 (resMDFe_v1.00.xsd) não lido outra vez; a "
                     u"consulta segue sem ele: Valor string inválido para TTipoNFe: "_s);
    EXPECT_EQ(depois.NSURetomada, u"000000000000078"_s);
    EXPECT_TRUE(depois.NSUPendente.isEmpty());
    sefaz->DocumentosExtrasDistribuicao.clear();
}

TEST_F(EventosMDFe, CancelamentoConsultaECancelaOUltimoManifesto)
{
    const QString chave = AutorizaManifesto();
    const int antes = int(sefaz->Requisicoes().size());
    EXPECT_TRUE(comp->Cancelamento(u"Erro de digitacao na carga"_s, 7));
    const auto reqs = sefaz->Requisicoes();
    // Two requests although the loaded manifest already has its protocol: Cancelamento queries the
    // situation first, whereas a cancellation sent through EnviarEvento uses the protocol at hand
    // and needs one.
    ASSERT_EQ(reqs.size(), antes + 2);
    EXPECT_EQ(reqs[antes].Servico, u"MDFeConsulta"_s);
    EXPECT_EQ(reqs[antes + 1].Servico, u"MDFeRecepcaoEvento"_s);
    EXPECT_EQ(reqs[antes + 1].cStat, 135);
    // Read from the fake's record, to show that the manifest is cancelled at the authority and not
    // merely that the event was answered.
    EXPECT_EQ(sefaz->Manifesto(chave)->cStat, 101);
    const TInfEvento &e = comp->EventoMDFe().Evento().GetItem(0).InfEvento;
    EXPECT_EQ(e.tpEvento, teCancelamento);
    EXPECT_EQ(e.detEvento.nProt, Protocolo(chave));
    EXPECT_EQ(e.cOrgao(), 35);

    // Cancelled already: the authority's reason reaches the caller.
    try {
        comp->Cancelamento(u"Erro de digitacao na carga"_s, 8);
        FAIL();
    } catch (const std::exception &erro) {
        // what() returns bytes, so they are decoded as UTF-8 before the comparison; the expected
        // word contains accented letters.
        EXPECT_TRUE(QString::fromUtf8(erro.what()).startsWith(u"Rejeição"_s)) << erro.what();
    }
    // With no manifest in the list there is nothing to cancel, and the call throws instead of
    // quietly doing nothing.
    comp->Manifestos().Clear();
    EXPECT_THROW(comp->Cancelamento(u"Erro de digitacao na carga"_s, 9), EREZaVOvException);
    EXPECT_EQ(comp->Status(), TStatusROZaZEDo::stMDFeIdle);
}
