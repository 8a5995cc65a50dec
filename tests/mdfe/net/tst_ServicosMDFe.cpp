/*
 * Runs the manifest component's web service calls against a fake tax authority server started by
 * the test, and checks returned values, files on disk, status changes and recorded requests. The
 * fixture builds a new server and a new component for each test: the server writes a service list,
 * and the component is pointed at that list, the schema folder and output folders under the test
 * base folder. A test then prepares the server's next answer, runs a service and compares both
 * sides. Helpers that authorise manifests and register events put the server into the state that
 * later queries read back. That state lives as long as the server object, so sending the same
 * manifest twice within one test counts as a duplicate.
 */
#include "ChamadaMDFe.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "servicos/ROZaZEDoWebServices.h"
#include "unit/tst_XmlWriterDados.h"

#include "PkiTeste.h"
#include "SefazMDFeFalsa.h"
#include "TestSupport.h"
#include "ZipTeste.h"
#include "ValidacaoXsd.h"
#include "util/FusoHorario.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
class ServicosMDFe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Times follow the time zone of the state here: the server clock stands at 13:00 UTC, and
        // for SP the tests expect 10:00 in answers and in the log.
        DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}});
        Usa(std::make_unique<TSefazMDFeFalsa>());
    }
    void TearDown() override
    {
        // The component goes first, while the server it talks to and the time zone mode it ran
        // under are still in place.
        comp.reset();
        DefinirFusoHorario({});
    }

    // Swaps in another server together with a new component, so references taken from the old
    // component (manifests, services) are invalid afterwards. The old component is dropped before
    // the old server is replaced, and the service list is written before the new component is told
    // to read it.
    void Usa(std::unique_ptr<TSefazMDFeFalsa> nova)
    {
        comp.reset();
        sefaz = std::move(nova);
        // A fixed clock lets the tests compare received times with literals. Events built by
        // Evento are dated 10:00 local time, which is this same instant at UTC-3.
        sefaz->Relogio = [] { return QDateTime(QDate(2024, 3, 6), QTime(13, 0, 0), Qt::UTC); };
        pasta = PastaBaseTeste() + u"/saida"_s;
        const QString lista = PastaBaseTeste() + u"/servicos-falsos.ini"_s;
        sefaz->EscreverListaServicos(lista);
        comp = TREZaVOv::Novo<TROZaZEDo>();
        TConfiguracoesMDFe &c = comp->Configuracoes();
        c.Arquivos().SetIniServicos(lista);
        c.Arquivos().SetPathSchemas(PastaSchemasMDFe());
        c.Arquivos().SetPathSalvar(pasta + u"/ws"_s);
        c.Arquivos().PathMDFe = pasta + u"/mdfe"_s;
        c.Arquivos().PathEvento = pasta + u"/eventos"_s;
        c.WebServices().SetUF(u"SP"_s);
        c.WebServices().Ambiente = taHomologacao;
        c.WebServices().SetTimeOut(20000);
        comp->SSL().SetDadosPFX(TPkiTeste::Instancia().ClientePfx);
        comp->SSL().SetSenha(TPkiTeste::kSenha);
        comp->SSL().ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
        comp->SSL().ArquivoCAAssinaturas = TPkiTeste::Instancia().ArquivoCASefaz;
        // The limit is set on the SSL object as well as in the web service settings above; a test
        // that shortens it has to change both, as FalhasDeTransporte does.
        comp->SSL().TimeOut = 20000;
        comp->SSL().UseCertificateHTTP = true; // for the calls made here without a client
        comp->OnStatusChange = [this] { estados << comp->Status(); };
    }

    // A road manifest of the test company in the list.
    TManifesto &Manifesto(int numero = 123, int codigo = 45678)
    {
        // Callers keep this reference while further manifests are added, so the list must not move
        // its items when it grows. The same number and code give the same key again, which
        // SituacaoMudaSoOManifestoDaChave relies on to rebuild manifests the server already knows.
        TManifesto &m = comp->Manifestos().Add();
        PreencheRodoviario(m.MDFe());
        m.MDFe().emit_.CNPJCPF = TPkiTeste::kCnpjCliente;
        m.MDFe().Ide.nMDF = numero;
        m.MDFe().Ide.cMDF = codigo;
        return m;
    }

    // Authorises one manifest and leaves it alone in the list; its key.
    QString Autoriza(int numero = 123, int codigo = 45678)
    {
        comp->Manifestos().Clear();
        TManifesto &m = Manifesto(numero, codigo);
        // EXPECT does not leave the helper, so a submission that returns false is reported but the
        // key is still handed back.
        EXPECT_TRUE(comp->Enviar(numero, false, true));
        return m.NumID();
    }

    // Signs and sends one event built by the event writer; the answer's XML.
    QByteArray EnviaEvento(const QString &chave, TZORoTipoEvento tipo, const QString &nProt)
    {
        TEventoMDFe ev;
        ev.Versao = u"3.00"_s;
        Evento(ev.Evento().New().InfEvento, chave, tipo, nProt);
        ev.GerarXml();
        EXPECT_TRUE(ev.ListaDeAlertas().isEmpty()) << ev.ListaDeAlertas().join(u'\n').toStdString();
        const QString assinado = comp->SSL().Assinar(ev.XmlEnvio, u"eventoMDFe"_s, u"infEvento"_s);
        // The signed event goes out through a direct TChamadaMDFe call rather than an event
        // operation of the component. The tests then let a situation query bring the event into
        // the component.
        TChamadaMDFe ch(*comp, TLayOutMDFe::LayMDFeEvento, u"MDFeRecepcaoEvento"_s, u"mdfeRecepcaoEvento"_s,
                        u"mdfeRecepcaoEventoResult"_s);
        ch.Inicializar();
        ch.Dados = assinado;
        ch.Executar();
        return ch.RetWS.toUtf8();
    }
    // Fills the details of several event types at once, whatever tipo is: protocol and reason for
    // a cancellation, date and place for a closing, name and CPF for a driver. An empty nProt is
    // accepted, as for the driver inclusion in EncerramentoDaProtocoloEEventosViramArquivos.
    static void Evento(TInfEvento &e, const QString &chave, TZORoTipoEvento tipo, const QString &nProt)
    {
        e.chMDFe = chave;
        e.tpAmb = taHomologacao;
        e.CNPJCPF = TPkiTeste::kCnpjCliente;
        e.dhEvento = TDateTime::Encode(2024, 3, 6, 10, 0, 0);
        e.tpEvento = tipo;
        e.nSeqEvento = 1;
        e.detEvento.nProt = nProt;
        e.detEvento.xJust = u"Erro de digitacao na carga"_s;
        e.detEvento.dtEnc = TDateTime::Encode(2024, 3, 6);
        e.detEvento.cUF = 35;
        e.detEvento.cMun = 3550308;
        e.detEvento.xNome = u"JOAO DA SILVA"_s;
        e.detEvento.CPF = u"52998224725"_s;
    }

    // Members are destroyed in reverse order, so the component, declared after the server, would
    // still go first if TearDown had not released it already.
    std::unique_ptr<TSefazMDFeFalsa> sefaz;
    std::unique_ptr<TROZaZEDo> comp;
    QString pasta;
    QList<TStatusROZaZEDo> estados;
};
} // namespace

TEST_F(ServicosMDFe, StatusEmOperacaoGravaPedidoERespostaEVoltaAoRepouso)
{
    comp->Configuracoes().WebServices().Salvar = true;
    QStringList log;
    comp->OnGerarLog = [&log](const QString &linha, bool &) { log << linha; };
    TMDFeStatusServico &st = comp->WebServices().StatusServico();
    EXPECT_TRUE(st.Executar());
    // QStringList::contains matches a whole entry, so the complete text with its line breaks is
    // fixed here. The receipt time is the server's 13:00 UTC shown as 10:00:00, and the empty
    // return time and observation keep their labels.
    EXPECT_TRUE(log.contains(u"Versão Layout: 3.00 \r\nAmbiente: 2\r\nVersão Aplicativo: "_s + st.verAplic
                             + u" \r\nStatus Código: 107\r\nStatus Descrição: "_s + st.xMotivo
                             + u"\r\nUF: SP\r\nRecebimento: 06/03/2024 10:00:00\r\nTempo Médio: 1\r\nRetorno: "
                               "\r\nObservação: \r\n"_s))
        << log.join(u"\n|"_s).toStdString();
    EXPECT_FALSE(st.verAplic.isEmpty());
    EXPECT_EQ(st.cStat, 107);
    EXPECT_EQ(st.cUF, 35);
    EXPECT_EQ(st.tpAmb, taHomologacao);
    EXPECT_EQ(st.versao, u"3.00"_s);
    // The list began empty, so the exact comparison also proves that no further status change was
    // announced during the call.
    EXPECT_EQ(estados, (QList<TStatusROZaZEDo>{TStatusROZaZEDo::stMDFeStatusServico, TStatusROZaZEDo::stMDFeIdle}));
    const QStringList pedidos = ArquivosEm(pasta + u"/ws"_s, u"*-ped-sta.xml"_s);
    // The digit before "-sta" keeps the request files out: in "-ped-sta.xml" the character at that
    // place is a "d".
    const QStringList respostas = ArquivosEm(pasta + u"/ws"_s, u"*[0-9]-sta.xml"_s);
    ASSERT_EQ(pedidos.size(), 1);
    ASSERT_EQ(respostas.size(), 1);
    EXPECT_TRUE(QFileInfo(pedidos[0]).fileName().contains(QRegularExpression(u"^\\d{14}-ped-sta\\.xml$"_s)));
    EXPECT_TRUE(LeArquivo(respostas[0]).contains("<cStat>107</cStat>"));
    EXPECT_EQ(ArquivosEm(pasta + u"/ws"_s, u"*-soap.xml"_s).size(), 2);
    const auto reqs = sefaz->Requisicoes();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_FALSE(reqs[0].Invalida());
}

TEST_F(ServicosMDFe, StatusParalisadoEFalsoComOsCamposLidos)
{
    sefaz->cStatStatus = 108;
    TMDFeStatusServico &st = comp->WebServices().StatusServico();
    // A paused service gives false and no exception. The fields are filled all the same, so a
    // caller can still show the reason and the expected return time.
    EXPECT_FALSE(st.Executar());
    EXPECT_EQ(st.cStat, 108);
    EXPECT_FALSE(st.xMotivo.isEmpty());
    EXPECT_FALSE(st.dhRetorno.IsZero());
    EXPECT_EQ(st.dhRecbto.ToDateTime(), QDateTime(QDate(2024, 3, 6), QTime(10, 0, 0)));
    EXPECT_EQ(st.Msg, st.xMotivo + u"\r\n"_s);

    // A second call starts from empty fields: an answer that is no XML leaves them empty.
    TRespostaFalsa texto;
    texto.Corpo = "isto nao e XML";
    // A queued answer replaces the one the server would compute for the next request.
    sefaz->Servidor().Enfileirar(texto);
    EXPECT_FALSE(st.Executar());
    EXPECT_EQ(st.cStat, 0);
    EXPECT_TRUE(st.xMotivo.isEmpty());
    EXPECT_TRUE(st.dhRetorno.IsZero());
    EXPECT_EQ(comp->Status(), TStatusROZaZEDo::stMDFeIdle);
}

TEST_F(ServicosMDFe, TempoMedioAjustaAEsperaSoQuandoPedido)
{
    sefaz->tMedStatus = 3;
    TWebServicesConf &ws = comp->Configuracoes().WebServices();
    ws.AguardarConsultaRet = 0;
    EXPECT_TRUE(comp->WebServices().StatusServico().Executar());
    EXPECT_EQ(comp->WebServices().StatusServico().TMed, 3);
    EXPECT_EQ(ws.AguardarConsultaRet, 0u);
    ws.AjustaAguardaConsultaRet = true;
    EXPECT_TRUE(comp->WebServices().StatusServico().Executar());
    // Both runs read an average time of 3, but the wait stays at 0 until the adjustment is
    // switched on; then seconds become milliseconds, 3 × 1000 = 3000.
    EXPECT_EQ(ws.AguardarConsultaRet, 3000u);
}

// A reason holding "%" and a digit stays as it came, and every field keeps its own line.
TEST_F(ServicosMDFe, LogGuardaOMotivoComoVeio)
{
    QStringList log;
    comp->OnGerarLog = [&log](const QString &linha, bool &) { log << linha; };
    // Gives an empty string when no entry starts with the wanted text, so a missing log entry
    // shows up as a failed comparison.
    const auto linhaDoLog = [&log](const QString &inicio) {
        for (const QString &l : std::as_const(log))
            if (l.startsWith(inicio))
                return l;
        return QString();
    };

    // Had the line been built with chained QString::arg calls, "%5" inside the reason would count
    // as a place marker, and a later value would land in the middle of the reason while its own
    // line stayed unfilled.
    sefaz->Rejeitar(109, u"Paralisado em 50%5 das UF"_s);
    EXPECT_FALSE(comp->WebServices().StatusServico().Executar());
    const QString status = linhaDoLog(u"Versão Layout:"_s);
    EXPECT_TRUE(status.contains(u"\r\nStatus Descrição: Paralisado em 50%5 das UF\r\nUF: SP\r\n"_s))
        << status.toStdString();
    EXPECT_TRUE(status.endsWith(u"\r\nObservação: \r\n"_s)) << status.toStdString();

    // Both entries start with "Versão Layout:", so without clearing the log the search below would
    // find the status entry again.
    log.clear();
    Manifesto().GerarXML();
    const QString chave = comp->Manifestos().Items(0).NumID();
    TMDFeConsulta &c = comp->WebServices().Consulta();
    c.SetMDFeChave(chave);
    sefaz->Rejeitar(226, u"Rejeição: %9 e %10 na chave"_s);
    EXPECT_FALSE(c.Executar());
    const QString situacao = linhaDoLog(u"Versão Layout:"_s);
    EXPECT_TRUE(situacao.contains(u"\r\nStatus Descrição: Rejeição: %9 e %10 na chave \r\nUF: SP \r\nChave Acesso: "_s
                                  + chave + u" \r\n"_s))
        << situacao.toStdString();
    // The refusal carries neither protocol nor digest; both lines remain, with two blanks where
    // the value would stand between its separators.
    EXPECT_TRUE(situacao.endsWith(u"\r\nProtocolo:  \r\nDigest Value:  \r\n"_s)) << situacao.toStdString();
}

TEST_F(ServicosMDFe, FalhasDeTransporte)
{
    TMDFeStatusServico &st = comp->WebServices().StatusServico();
    // Long enough for the handshake on a loaded machine: the delay, not the connection, runs it out.
    comp->SSL().TimeOut = 3000;
    comp->Configuracoes().WebServices().SetTimeOut(3000);
    // The answer is held back for 30000 ms against a limit of 3000 ms, so the call gives up first.
    // The exception has to be of the time-out type, so callers can tell this case from other
    // failures.
    sefaz->Servidor().Enfileirar(TRespostaFalsa::Atraso(30000));
    EXPECT_EQ(mensagemDe<EREZaVOvExceptionTimeOut>([&] { st.Executar(); }), u"Connection Time Out"_s);
    EXPECT_EQ(comp->Status(), TStatusROZaZEDo::stMDFeIdle);
    // Back to 20 s, because the calls that follow are meant to fail by what the answer contains
    // and not by time.
    comp->SSL().TimeOut = 20000;
    comp->Configuracoes().WebServices().SetTimeOut(20000);

    sefaz->Servidor().Enfileirar(TRespostaFalsa::FaultSoap("erro interno"));
    // A SOAP fault raises the general exception with a text that names the service, and the status
    // still has to return to idle.
    const QString msg = mensagemDe<EREZaVOvException>([&] { st.Executar(); });
    EXPECT_TRUE(
        msg.startsWith(u"WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n"_s))
        << msg.toStdString();
    EXPECT_EQ(comp->Status(), TStatusROZaZEDo::stMDFeIdle);

    TRespostaFalsa texto;
    texto.Corpo = "isto nao e XML";
    sefaz->Servidor().Enfileirar(texto);
    // Text that is no XML is handled unlike a SOAP fault: the call returns false and nothing is
    // thrown.
    EXPECT_FALSE(st.Executar());
}

TEST_F(ServicosMDFe, ManifestoAutorizadoViraMdfeProcGravadoComONomeCalculado)
{
    TManifesto &m = Manifesto();
    EXPECT_TRUE(comp->Enviar(123, false, true));
    TMDFeRecepcao &env = comp->WebServices().Enviar();
    EXPECT_EQ(env.cStat, 100);
    EXPECT_EQ(env.xMotivo, u"Autorizado o uso do MDF-e"_s);
    EXPECT_EQ(env.Protocolo.size(), 15);
    // In synchronous mode the protocol comes with the submission's own answer, and Retorno is
    // filled from it without a second call; the request count at the end of the test confirms
    // this.
    EXPECT_EQ(comp->WebServices().Retorno().Protocolo, env.Protocolo);
    EXPECT_EQ(m.cStat(), 100);
    EXPECT_EQ(m.MDFe().procMDFe.nProt, env.Protocolo);
    EXPECT_TRUE(m.Confirmado());

    const QByteArray proc = m.XMLOriginal().toUtf8();
    EXPECT_EQ(ErrosXsd(proc, PastaSchemasMDFe() + u"/procMDFe_v3.00.xsd"_s), QString());
    EXPECT_EQ(Texto(proc, u"/m:mdfeProc/m:protMDFe/m:infProt/m:nProt"_s), env.Protocolo);
    const QString arquivo = m.CalcularNomeArquivoCompleto();
    EXPECT_TRUE(arquivo.startsWith(pasta + u"/mdfe/"_s));
    EXPECT_TRUE(arquivo.endsWith(m.NumID() + u"-mdfe.xml"_s));
    EXPECT_EQ(m.NomeArq, arquivo);
    // Canonical form is compared because the stored file and the string in memory may differ in
    // details such as the XML declaration.
    EXPECT_EQ(CanonicoXml(LeArquivo(arquivo)), CanonicoXml(proc));

    // The request file holds the Base64 text sent; the answer file follows the batch number.
    EXPECT_EQ(QString::fromUtf8(LeArquivo(pasta + u"/ws/123-env-lot.xml"_s)).remove(QRegularExpression(u"<\\?xml[^>]*>"_s)),
              env.DadosMsg);
    EXPECT_TRUE(QFile::exists(pasta + u"/ws/123-pro-lot.xml"_s));
    const auto reqs = sefaz->Requisicoes();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].Servico, u"MDFeRecepcaoSinc"_s);
    EXPECT_EQ(reqs[0].Assinatura, u"ok"_s);
    EXPECT_FALSE(reqs[0].Invalida());
}

TEST_F(ServicosMDFe, RecepcaoRecusadaLevantaOMotivo)
{
    // The refusal is used up by the first submission: the second one below gets the server's 110
    // instead. It is set for MDFeRecepcao and also meets the synchronous submission.
    sefaz->Rejeitar(578, u"Rejeição: Erro 578 de teste"_s, u"MDFeRecepcao"_s);
    Manifesto();
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { comp->Enviar(123, false, true); }), u"Rejeição: Erro 578 de teste"_s);
    EXPECT_EQ(comp->WebServices().Retorno().cStat, 578);
    // After a refusal the code stays on the service object, while the manifest keeps status 0 as
    // if it had not been sent.
    EXPECT_EQ(comp->Manifestos().Items(0).cStat(), 0);

    comp->Manifestos().Clear();
    // Status 110 is a final answer about the manifest, not a refusal of the request, yet Enviar
    // raises its reason too, and the manifest must not count as confirmed.
    sefaz->cStatAutorizacao = 110;
    Manifesto(124);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { comp->Enviar(124, false, true); }), u"Uso Denegado"_s);
    EXPECT_FALSE(comp->Manifestos().Items(0).Confirmado());
}

// The component signs no manifest whose series cannot carry its issuer in the key: a person's
// on series 01 is refused by name before anything is signed or sent.
TEST_F(ServicosMDFe, SerieQueNaoLevaOEmitenteNaoEAssinada)
{
    TManifesto &m = Manifesto();
    m.MDFe().emit_.CNPJCPF = QString::fromLatin1(TPkiTeste::kCpfPessoa);
    m.MDFe().Ide.serie = 1;
    // A copy taken beforehand is compared, so the check holds whether or not the sample data
    // already brings signature values.
    const TSignature antes = m.MDFe().signature;
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { comp->Enviar(123, false, true); }),
              u"O emitente é pessoa física (CPF 529.982.247-25): o MDF-e dele só pode ser emitido nas séries de 920 a "
              "969; a série 01 não é uma delas. Cadastre uma série desse intervalo em Configurações › Fiscais › "
              "Modelo / Série e emita o MDF-e nela (na lista do MDF-e, escolha o modelo e a série e use Novo)."_s);
    EXPECT_EQ(m.MDFe().signature.SignatureValue, antes.SignatureValue);
    EXPECT_EQ(m.MDFe().signature.DigestValue, antes.DigestValue);
    EXPECT_TRUE(sefaz->Requisicoes().isEmpty());
}

TEST_F(ServicosMDFe, DigestDivergenteNaoGravaNada)
{
    sefaz->DigValErrado = true;
    TManifesto &m = Manifesto();
    // The lambda turns the outcome into a value: the key when the expected exception came, an
    // empty string after a recorded failure when nothing was thrown. An exception of another type
    // leaves the lambda and fails the test.
    const QString chave = [&] {
        try {
            comp->Enviar(123, false, true);
        } catch (const EROZaZEDoException &e) {
            EXPECT_EQ(e.Message(), u"DigestValue do documento "_s + m.NumID() + u" não confere."_s);
            return m.NumID();
        }
        ADD_FAILURE() << "nenhuma exceção";
        return QString();
    }();
    EXPECT_FALSE(chave.isEmpty());
    EXPECT_EQ(m.cStat(), 0);
    EXPECT_FALSE(m.XMLOriginal().contains(u"mdfeProc"_s));
    // A file of the manifest may already exist at this point, so the check is not for an empty
    // folder but for files without a protocol in them.
    for (const QString &arquivo : ArquivosEm(pasta + u"/mdfe"_s))
        EXPECT_FALSE(LeArquivo(arquivo).contains("protMDFe")) << arquivo.toStdString();
}

TEST_F(ServicosMDFe, DuplicidadeLevanta204)
{
    // The authorised manifest stays in the list, so the next Enviar submits the same key to a
    // server that has already authorised it.
    Autoriza();
    const QString msg = mensagemDe<EREZaVOvException>([&] { comp->Enviar(123, false, true); });
    EXPECT_TRUE(msg.startsWith(u"Rejeição: Duplicidade de MDF-e"_s)) << msg.toStdString();
    EXPECT_EQ(comp->WebServices().Enviar().cStat, 204);
}

// The Base64 length of the gzip (mtime 0, OS 255) of the text, as the reception sends it.
qsizetype TamanhoEnviado(const QString &mdfe)
{
    return GzipTeste(mdfe.toUtf8()).toBase64().size();
}

// Random text does not shrink: a length of noise is found whose request is exactly the largest
// allowed (sent) and one just above it (refused before anything goes out).
TEST_F(ServicosMDFe, LimiteDeTamanhoDosDados)
{
    TManifesto &m = Manifesto();
    m.GerarXML();
    const QString base = m.XMLOriginal();
    QString ruido;
    // The fixed seed gives the same noise in each run, so the lengths found by the search do not
    // vary between runs.
    QRandomGenerator gerador(7);
    const QString alfabeto = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"_s;
    for (int i = 0; i < 2'400'000; ++i)
        ruido += alfabeto[int(gerador.bounded(62))];
    // Puts n characters of noise and an empty Signature behind the closing infMDFe tag. The copy
    // of base is needed because QString::replace changes the string it is called on.
    const auto texto = [&](qsizetype n) {
        return QString(base).replace(u"</infMDFe>"_s, u"</infMDFe><x>"_s + ruido.left(n) + u"</x><Signature/>"_s);
    };
    // Cuts out the MDFe element with both its tags, leaving out anything before it, so that the
    // length measured is that of the part the reception compresses.
    const auto trecho = [](const QString &xml) {
        const qsizetype i = xml.indexOf(u"<MDFe"_s);
        return xml.mid(i, xml.indexOf(u"</MDFe>"_s) - i) + u"</MDFe>"_s;
    };
    // Binary search for the shortest noise whose request reaches alvo, about 19 steps for a span
    // of 500,000. It gives -1 when that length misses alvo exactly. Each noise character costs
    // about 6 bits, so if 2048 Kbytes means 2,097,152 Base64 characters, that is 1,572,864
    // compressed bytes or some 2.1 million noise characters, inside the range.
    const auto procura = [&](qsizetype alvo) -> qsizetype {
        qsizetype baixo = 1'900'000, alto = ruido.size();
        while (baixo < alto) {
            const qsizetype meio = (baixo + alto) / 2;
            if (TamanhoEnviado(trecho(texto(meio))) < alvo)
                baixo = meio + 1;
            else
                alto = meio;
        }
        return TamanhoEnviado(trecho(texto(baixo))) == alvo ? baixo : -1;
    };
    // Base64 text grows in steps of 4 characters, so the maximum plus 4 is the smallest length
    // above the limit. The refusal can therefore report 2048 Kbytes both as limit and as current
    // size.
    const qsizetype acima = procura(TMDFeRecepcao::kTamanhoMaximo + 4);
    ASSERT_GT(acima, 0);
    m.SetXMLOriginal(texto(acima));
    const QString msg = mensagemDe<EREZaVOvException>([&] { comp->WebServices().Envia(1, true); });
    EXPECT_EQ(msg, u"Tamanho do XML de Dados superior a 2048 Kbytes. Tamanho atual: 2048 Kbytes"_s);
    EXPECT_EQ(comp->WebServices().Enviar().DadosMsg.size(), TMDFeRecepcao::kTamanhoMaximo + 4);
    EXPECT_TRUE(sefaz->Requisicoes().isEmpty());
    EXPECT_EQ(comp->Status(), TStatusROZaZEDo::stMDFeIdle);

    const qsizetype limite = procura(TMDFeRecepcao::kTamanhoMaximo);
    ASSERT_GT(limite, 0);
    m.SetXMLOriginal(texto(limite));
    sefaz->DeclararInvalidas(); // the noise breaks the schema and the signature
    // This exception is the server's refusal, not the size check: one request did arrive, and its
    // data has exactly the maximum length.
    EXPECT_THROW(comp->WebServices().Envia(1, true), EREZaVOvException);
    ASSERT_EQ(sefaz->Requisicoes().size(), 1);
    EXPECT_EQ(comp->WebServices().Enviar().DadosMsg.size(), TMDFeRecepcao::kTamanhoMaximo);
}

TEST_F(ServicosMDFe, SituacaoAutorizadaCanceladaEEncerrada)
{
    const QString chave = Autoriza();
    TManifesto &m = comp->Manifestos().Items(0);
    const QString nProt = m.MDFe().procMDFe.nProt;
    const QString xmlAutorizado = m.XMLOriginal();

    TMDFeConsulta &c = comp->WebServices().Consulta();
    c.SetMDFeChave(chave);
    EXPECT_TRUE(c.Executar());
    EXPECT_EQ(c.cStat, 100);
    EXPECT_EQ(c.Protocolo, nProt);
    EXPECT_EQ(c.cUF, 35);
    EXPECT_TRUE(QFile::exists(pasta + u"/ws/"_s + chave + u"-ped-sit.xml"_s));
    EXPECT_TRUE(QFile::exists(pasta + u"/ws/"_s + chave + u"-sit.xml"_s));

    const QByteArray ret = EnviaEvento(chave, teCancelamento, nProt);
    EXPECT_EQ(Texto(ret, u"//m:infEvento/m:cStat"_s), u"135"_s) << ret.toStdString();

    // Cancelled: only cStat changes, nothing is written.
    const QStringList antes = ArquivosEm(pasta + u"/mdfe"_s);
    // The key set before the first run is still in place, so the same query object can run again
    // after the event has been registered.
    EXPECT_TRUE(c.Executar());
    EXPECT_EQ(c.cStat, 101);
    EXPECT_EQ(m.cStat(), 101);
    EXPECT_EQ(m.MDFe().procMDFe.nProt, nProt);
    EXPECT_EQ(m.XMLOriginal(), xmlAutorizado);
    EXPECT_EQ(ArquivosEm(pasta + u"/mdfe"_s), antes);
    EXPECT_NE(c.Protocolo, nProt); // the cancellation's
    ASSERT_EQ(c.procEventoMDFe().Count(), 1);
    EXPECT_EQ(c.procEventoMDFe().GetItem(0).RetEventoMDFe.InfEvento.tpEvento, teCancelamento);
}

TEST_F(ServicosMDFe, EncerramentoDaProtocoloEEventosViramArquivos)
{
    const QString chave = Autoriza();
    const QString nProt = comp->Manifestos().Items(0).MDFe().procMDFe.nProt;
    EXPECT_EQ(Texto(EnviaEvento(chave, teInclusaoCondutor, {}), u"//m:infEvento/m:cStat"_s), u"135"_s);
    const QByteArray enc = EnviaEvento(chave, teEncerramento, nProt);
    const QString nProtEnc = Texto(enc, u"//m:infEvento/m:nProt"_s);

    // With the list empty the query works from the key alone, so the event files have to be
    // written without any manifest loaded.
    comp->Manifestos().Clear();
    TArquivosConfMDFe &a = comp->Configuracoes().Arquivos();
    a.SalvarEvento = true;
    a.AdicionarLiteral = true;
    EXPECT_TRUE(comp->Consultar(chave, true));
    TMDFeConsulta &c = comp->WebServices().Consulta();
    EXPECT_EQ(c.cStat, 132);
    // The answer brings both events, but the closing decides the status and the protocol, not the
    // driver inclusion sent before it.
    EXPECT_EQ(c.Protocolo, nProtEnc);
    EXPECT_EQ(c.procEventoMDFe().Count(), 2);

    const QStringList arquivos = ArquivosEm(pasta + u"/eventos"_s, u"*-procEventoMDFe.xml"_s);
    ASSERT_EQ(arquivos.size(), 2) << arquivos.join(u' ').toStdString();
    const QString pastaEnc =
        a.GetPathEvento(teEncerramento, TPkiTeste::kCnpjCliente, {}, TDateTime::Encode(2024, 3, 6));
    const QString pastaCond =
        a.GetPathEvento(teInclusaoCondutor, TPkiTeste::kCnpjCliente, {}, TDateTime::Encode(2024, 3, 6));
    EXPECT_NE(pastaEnc, pastaCond);
    // The name joins event type, key and a two-digit sequence number: 110112, the 44 digits, then
    // 01. The folder depends on the type, so the two files land in different places.
    const QString arqEnc = QDir(pastaEnc).filePath(u"110112"_s + chave + u"01-procEventoMDFe.xml"_s);
    const QString arqCond = QDir(pastaCond).filePath(u"110114"_s + chave + u"01-procEventoMDFe.xml"_s);
    EXPECT_TRUE(arquivos.contains(QDir::cleanPath(arqEnc))) << arquivos.join(u' ').toStdString();
    EXPECT_TRUE(arquivos.contains(QDir::cleanPath(arqCond)));
    EXPECT_EQ(ErrosXsd(LeArquivo(arqEnc), PastaSchemasMDFe() + u"/procEventoMDFe_v3.00.xsd"_s), QString());

    // Without SalvarEvento nothing is written.
    QDir(pasta + u"/eventos"_s).removeRecursively();
    a.SalvarEvento = false;
    EXPECT_TRUE(comp->Consultar(chave, true));
    EXPECT_TRUE(ArquivosEm(pasta + u"/eventos"_s).isEmpty());
}

TEST_F(ServicosMDFe, SituacaoMudaSoOManifestoDaChave)
{
    // Each Autoriza empties the list, but the server remembers both keys. Rebuilding the manifests
    // from the same numbers and codes therefore gives two known keys, of which one is queried.
    const QString outra = Autoriza(300, 30303030);
    const QString chave = Autoriza(301, 31313131);
    comp->Manifestos().Clear();
    TManifesto &a = Manifesto(300, 30303030);
    a.GerarXML();
    TManifesto &b = Manifesto(301, 31313131);
    b.GerarXML();
    ASSERT_EQ(a.NumID(), outra);
    ASSERT_EQ(b.NumID(), chave);
    // The rebuilt manifests are generated but not signed, so they have no digest to match the
    // authorised one; with the check on, the query could not attach the protocol.
    comp->Configuracoes().Geral().ValidarDigest = false;

    TMDFeConsulta &c = comp->WebServices().Consulta();
    c.SetMDFeChave(chave);
    EXPECT_TRUE(c.Executar());
    EXPECT_EQ(b.cStat(), 100);
    EXPECT_EQ(b.MDFe().procMDFe.nProt, c.Protocolo);
    EXPECT_TRUE(b.XMLOriginal().contains(u"<mdfeProc"_s));
    EXPECT_EQ(a.cStat(), 0);
    EXPECT_TRUE(a.MDFe().procMDFe.nProt.isEmpty());
    EXPECT_FALSE(a.XMLOriginal().contains(u"<mdfeProc"_s));
}

TEST_F(ServicosMDFe, ChaveDesconhecidaEChaveInvalida)
{
    Manifesto().GerarXML();
    const QString chave = comp->Manifestos().Items(0).NumID();
    TMDFeConsulta &c = comp->WebServices().Consulta();
    // The "MDFe" prefix of an Id attribute is accepted and removed. The key itself is well formed,
    // but its manifest was not submitted, so the server answers 217 and the manifest keeps status
    // 0.
    c.SetMDFeChave(u"MDFe"_s + chave);
    EXPECT_EQ(c.MDFeChave(), chave);
    EXPECT_FALSE(c.Executar());
    EXPECT_EQ(c.cStat, 217);
    EXPECT_EQ(comp->Manifestos().Items(0).cStat(), 0);

    QString errada = chave;
    // Index 43 is the last of the 44 digits, the check digit. Changing 0 to 1 and anything else to
    // 0 gives a different digit in either case, so the key has to be refused.
    errada[43] = errada[43] == u'0' ? u'1' : u'0';
    EXPECT_EQ(mensagemDe<EROZaZEDoException>([&] { c.SetMDFeChave(errada); }),
              u"Chave \""_s + errada + u"\" inválida."_s);
    // The setter throws before storing anything: the earlier valid key is still there.
    EXPECT_EQ(c.MDFeChave(), chave);
    EXPECT_EQ(sefaz->Requisicoes().last().Servico, u"MDFeConsulta"_s);
}

TEST_F(ServicosMDFe, ConsultaDeReciboTentaDeNovoSemEsperarDeVerdade)
{
    // A batch submitted outside the component gives a receipt to query.
    TManifesto &m = Manifesto(200, 20202020);
    m.Assinar();
    const QString mdfe = ConteudoElemento(m.XMLAssinado(), u"MDFe"_s, true);
    TChamadaMDFe lote(*comp, TLayOutMDFe::LayMDFeRecepcao, u"MDFeRecepcao"_s, u"mdfeRecepcaoLote"_s,
                      u"mdfeRecepcaoLoteResult"_s);
    lote.Inicializar();
    lote.Dados = u"<enviMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><idLote>77</idLote>"_s + mdfe
        + u"</enviMDFe>"_s;
    lote.Executar();
    const QString recibo = Texto(lote.RetWS.toUtf8(), u"//m:infRec/m:nRec"_s);
    ASSERT_FALSE(recibo.isEmpty()) << lote.RetWS.toStdString();

    // Five answers say the batch is still being processed and the sixth is final, so one first
    // query and five retries make 6 requests.
    sefaz->ConsultasEmProcessamento = 5;
    TMDFeRetRecepcao &r = comp->WebServices().Retorno();
    QList<quint32> esperas;
    // Replaces the real pause and records its length. The expected list holds one wait of 0 before
    // the first query and 2500 ms before each of the five retries.
    r.Aguardar = [&esperas](quint32 ms) { esperas << ms; };
    comp->Configuracoes().WebServices().SetIntervaloTentativas(2500);
    r.SetRecibo(recibo);
    // The batch sent above is already among the recorded requests, so the count is taken as a
    // difference.
    const qsizetype antes = sefaz->Requisicoes().size();
    EXPECT_TRUE(r.Executar());
    EXPECT_EQ(sefaz->Requisicoes().size() - antes, 6);
    EXPECT_EQ(esperas, (QList<quint32>{0, 2500, 2500, 2500, 2500, 2500}));
    EXPECT_EQ(r.MDFeRetorno().cStat, 104);
    EXPECT_EQ(m.cStat(), 100);
    EXPECT_EQ(r.Protocolo, m.MDFe().procMDFe.nProt);
    EXPECT_TRUE(m.XMLOriginal().contains(u"<mdfeProc"_s));
    EXPECT_EQ(comp->Status(), TStatusROZaZEDo::stMDFeIdle);
}

// The answer as escaped text or in a prefixed result element reads the same, for the status
// and the situation.
TEST_F(ServicosMDFe, RespostaEscapadaOuPrefixada)
{
    for (const auto &opcoes :
         {TSefazMDFeFalsa::TOpcoes{.RespostaEscapada = true}, TSefazMDFeFalsa::TOpcoes{.ResultadoPrefixado = true}}) {
        // The new server knows no keys, so Autoriza can submit the same number and code in both
        // rounds without a duplicate refusal, and the component starts fresh as well.
        Usa(std::make_unique<TSefazMDFeFalsa>(opcoes));
        EXPECT_TRUE(comp->WebServices().StatusServico().Executar());
        EXPECT_EQ(comp->WebServices().StatusServico().cStat, 107);
        const QString chave = Autoriza();
        EXPECT_EQ(comp->WebServices().Enviar().cStat, 100);
        TMDFeConsulta &c = comp->WebServices().Consulta();
        c.SetMDFeChave(chave);
        EXPECT_TRUE(c.Executar());
        EXPECT_EQ(c.cStat, 100);
        EXPECT_EQ(c.Protocolo, comp->Manifestos().Items(0).MDFe().procMDFe.nProt);
    }
}

// Asked for batch mode, the submission still goes synchronously and, with no receipt, no
// receipt query follows.
TEST_F(ServicosMDFe, ModoLoteAindaSincronoSemConsultaDeRecibo)
{
    Manifesto();
    EXPECT_TRUE(comp->Enviar(123, false, false));
    const auto reqs = sefaz->Requisicoes();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].Servico, u"MDFeRecepcaoSinc"_s);
    // The service reports the mode really used, not the one asked for.
    EXPECT_TRUE(comp->WebServices().Enviar().Sincrono);
    EXPECT_TRUE(comp->WebServices().Retorno().Recibo().isEmpty());
    EXPECT_EQ(comp->WebServices().Retorno().cStat, 100);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] {
                  comp->Manifestos().Clear();
                  comp->Enviar(1, false, true);
              }),
              u"ERRO: Nenhum MDF-e adicionado ao Lote"_s);
    // The list was emptied just above, so it holds exactly two manifests, one more than a
    // synchronous submission takes.
    Manifesto(1);
    Manifesto(2);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { comp->Enviar(1, false, true); }),
              u"ERRO: Conjunto de MDF-e transmitidos (máximo de 1 MDF-e) excedido. Quantidade atual: 2"_s);
}

// A manifest loaded from a file is rewritten there and also written under its computed name;
// a situation with events writes the combined file.
TEST_F(ServicosMDFe, ArquivoCarregadoReescritoENomeCalculado)
{
    const QString chave = Autoriza();
    const QString nProt = comp->Manifestos().Items(0).MDFe().procMDFe.nProt;
    EXPECT_EQ(Texto(EnviaEvento(chave, teEncerramento, nProt), u"//m:infEvento/m:cStat"_s), u"135"_s);
    // The signed manifest, saved somewhere else and loaded from there.
    const QString proprio = PastaBaseTeste() + u"/meu-manifesto.xml"_s;
    {
        // The inner scope closes the file, and so flushes it, before LoadFromFile opens it.
        QFile f(proprio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ConteudoElemento(comp->Manifestos().Items(0).XMLOriginal(), u"MDFe"_s, true).toUtf8());
    }
    comp->Manifestos().Clear();
    // Autoriza already wrote a file under the computed name. With it removed, the file read
    // further down can only come from the query.
    QFile::remove(comp->Configuracoes().Arquivos().GetPathMDFe({}, {}, {}) + u'/' + chave + u"-mdfe.xml"_s);
    ASSERT_TRUE(comp->Manifestos().LoadFromFile(proprio));
    TManifesto &m = comp->Manifestos().Items(0);
    ASSERT_EQ(m.NumID(), chave);
    // Without a key the manifests in the list are queried, here the one loaded from the file.
    EXPECT_TRUE(comp->Consultar({}, false));
    EXPECT_EQ(m.cStat(), 132);
    EXPECT_TRUE(LeArquivo(proprio).contains("<mdfeProc"));
    // The manifest now points to its computed name, although the file it was loaded from was
    // updated too.
    EXPECT_EQ(m.NomeArq, m.CalcularNomeArquivoCompleto());
    EXPECT_TRUE(LeArquivo(m.NomeArq).contains("<protMDFe"));
    const QString combinado = QFileInfo(m.NomeArq).path() + u'/' + chave + u"-MDFeDFe.xml"_s;
    const QByteArray dfe = LeArquivo(combinado);
    EXPECT_TRUE(dfe.contains("<MDFeDFe><procMDFe versao=\"3.00\">")) << dfe.left(200).toStdString();
    EXPECT_TRUE(dfe.contains("<procEventoMDFe versao=\"3.00\">"));
    EXPECT_TRUE(dfe.contains("<tpEvento>110112</tpEvento>"));
}
