/*
 * Drives a web service call from envelope to answer without a network, using a service whose steps
 * the tests can fill in or make fail. The fixture replaces the transport with a handler that
 * records what would be sent and plays back chosen error codes, and it gathers the log lines.
 * Executar is the entry point in nearly all tests; what they verify is which stages still run
 * after a failure, what is logged and saved, and which exception reaches the caller. A failure
 * before sending must leave envios empty.
 */
#include "PkiTeste.h"
#include "RespondedorTeste.h"
#include "ServicoTeste.h"
#include "TestSupport.h"

#include <QDir>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// A service that fills none of the slots.
class TServicoVazio : public TDFeWebService
{
public:
    using TDFeWebService::TDFeWebService;
    int Finalizados = 0;

protected:
    // The one step overridden here; it counts the calls so that a test can tell whether the run
    // got as far as finishing.
    void FinalizarServico() override { ++Finalizados; }
};

// What a single call of the transport handler received, kept so that tests can inspect the request
// after Executar returns.
struct Envio
{
    QString dados, url, acao, mime;
};

// Each test gets a fresh component and service. The service is built on the component, so settings
// and handlers changed through comp also apply to later calls on ws.
class WebServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        comp = TREZaVOv::Novo<TREZaVOv>();
        // Ignores the handled flag, so logged errors still reach the caller as exceptions. The
        // timeout test installs another handler to show the opposite.
        comp->OnGerarLog = [this](const QString &linha, bool &) { log << linha; };
        ws = TDFeWebService::Novo<TServicoTeste>(*comp);
    }
    // Every send goes through OnTransmit: answers in order, an internal error code per send.
    void Transporte(QList<int> codigos, const QString &resposta = u"<ret/>"_s)
    {
        // The code lists and the answer are captured by value because the handler outlives this
        // call.
        comp->OnTransmit = [this, codigos, resposta](const QString &dados, const QString &url, const QString &acao,
                                                     const QString &mime, QString &r, int &status, int &interno) {
            envios << Envio{dados, url, acao, mime};
            // Picks the code by the number of sends recorded so far, this one included. Past the
            // end of the list the default 0 applies, so Transporte({}) makes each send succeed and
            // {12030} makes only the first fail. Clearing envios starts the list again.
            interno = codigos.value(envios.size() - 1, 0);
            status = interno ? 0 : 200;
            // The answer is filled in even when an error code is returned, which lets a test show
            // that a failed send does not pass it on.
            r = resposta;
        };
    }
    QStringList Arquivos() const
    {
        // A folder that does not exist yields an empty list, so a test that saves nothing needs no
        // special case.
        return QDir(PastaBaseTeste() + u"/Docs"_s).entryList(QDir::Files, QDir::Name);
    }

    // Declared before ws so that it is destroyed after the service built on it.
    std::unique_ptr<TREZaVOv> comp;
    std::unique_ptr<TServicoTeste> ws;
    QStringList log;
    QList<Envio> envios;
};
} // namespace

TEST_F(WebServiceTest, EnvelopeSoap12)
{
    RespondedorTeste respondedor;
    Transporte({});
    ASSERT_TRUE(ws->Executar());
    const QString ns = u"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico"_s;
    // Only one XML declaration is expected, at the very front. The header and the body use the
    // service's own namespace, and Dados goes in unescaped as XML.
    const QString esperado =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
        "<soap12:Header><nfeCabecMsg xmlns=\""_s + ns + u"\"><cUF>35</cUF><versaoDados>3.00</versaoDados>"
        "</nfeCabecMsg></soap12:Header><soap12:Body><nfeDadosMsg xmlns=\""_s + ns + u"\">"_s + ws->Dados +
        u"</nfeDadosMsg></soap12:Body></soap12:Envelope>"_s;
    ASSERT_EQ(envios.size(), 1);
    EXPECT_EQ(envios[0].dados, esperado);
    EXPECT_EQ(envios[0].acao, ws->Acao);
    EXPECT_EQ(ws->Finalizados, 1);
    EXPECT_EQ(log.value(0), u"Inicio TServicoTeste"_s);
    EXPECT_TRUE(log.contains(u"resumo da chamada"_s));

    EXPECT_TRUE(respondedor.Alertas().isEmpty());   // nothing shown unless Visualizar
    comp->Configuracoes().WebServices().Visualizar = true;
    ASSERT_TRUE(ws->Executar());
    ASSERT_EQ(respondedor.Alertas().size(), 1);
    EXPECT_EQ(respondedor.Alertas()[0].texto, u"resumo da chamada"_s);

    // Rebuilds the envelope directly, without sending: with no header element, the Header block is
    // left out altogether instead of being written empty.
    ws->HeaderElement.clear();
    ws->DefinirEnvelopeSoap();
    EXPECT_FALSE(ws->EnvelopeSoap.contains(u"Header"_s));
}

TEST_F(WebServiceTest, SlotsNaoPreenchidosEAcaoAsterisco)
{
    auto vazio = TDFeWebService::Novo<TServicoVazio>(*comp);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { vazio->Executar(); }),
              u"DefinirURL não implementado para: TServicoVazio"_s);
    // The run stopped at the first unfilled step, before anything needed finishing. Failures after
    // that stage do call FinalizarServico, as later tests show.
    EXPECT_EQ(vazio->Finalizados, 0);

    Transporte({});
    // An asterisk means that the service has no action: it is accepted and sent as an empty text.
    // An action that is really empty is an error, so the two must not be merged.
    ws->Acao = u"*"_s;
    EXPECT_TRUE(ws->Executar());
    EXPECT_TRUE(envios.value(0).acao.isEmpty());
    ws->Acao.clear();
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { ws->Executar(); }),
              u"SoapAction não definido para: TServicoTeste"_s);
    // The action is still empty at this point, yet the message is about the URL, which shows that
    // the URL is checked first.
    ws->Endereco.clear();
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { ws->Executar(); }), u"URL não definida para: TServicoTeste"_s);
}

TEST_F(WebServiceTest, EnvelopeAssinadoNaoGanhaDeclaracao)
{
    Transporte({});
    // The data only has to contain a Signature element. The envelope then starts directly with its
    // root tag, unlike the unsigned one above.
    ws->Dados = u"<a Id=\"x\"><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/></a>"_s;
    ASSERT_TRUE(ws->Executar());
    EXPECT_TRUE(envios[0].dados.startsWith(u"<soap12:Envelope "_s));
}

TEST_F(WebServiceTest, RetentativaAteDuasVezesEAFalhaChega)
{
    Transporte({12030, 12030, 12030});
    int chamadas = 0;
    comp->OnTransmitError = [&](int, int interno, const QString &, const QString &, const QString &, bool &retentar,
                                bool &) {
        EXPECT_EQ(interno, 12030);
        // Asks for a retry after the first and second failures and declines after the third, which
        // gives one send plus two retries.
        retentar = ++chamadas < 3;
    };
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { ws->Executar(); }), u"Erro ao Transmitir"_s);
    EXPECT_EQ(envios.size(), 3);
    EXPECT_TRUE(log.contains(u"ERRO: Erro ao Transmitir"_s));
    // Sending failed: no summary, no answer file.
    EXPECT_FALSE(log.contains(u"resumo da chamada"_s));
    // The failure still goes through the finishing step, once for the whole run and not once per
    // attempt.
    EXPECT_EQ(ws->Finalizados, 1);
}

TEST_F(WebServiceTest, FalhaTratadaSegueComRespostaVazia)
{
    Transporte({12030});
    comp->OnTransmitError = [](int, int, const QString &, const QString &, const QString &, bool &, bool &tratado) {
        tratado = true;
    };
    // Starts as false so that the final check also proves that Tratar was called after the failed
    // send.
    bool vazia = false;
    ws->Tratar = [&](TServicoTeste &s) {
        // The transport did put "<ret/>" in the answer, but a handled failure continues with an
        // empty one, so Tratar must cope with having nothing to read.
        vazia = s.RetornoWS.isEmpty();
        return false;
    };
    EXPECT_FALSE(ws->Executar());
    EXPECT_TRUE(vazia);
}

TEST_F(WebServiceTest, TimeOut10060)
{
    // Two codes because Executar runs twice. This code leads to its own exception type, which lets
    // callers tell a timeout from other transmission errors.
    Transporte({10060, 10060});
    EXPECT_EQ(mensagemDe<EREZaVOvExceptionTimeOut>([&] { ws->Executar(); }), u"Connection Time Out"_s);
    EXPECT_TRUE(log.contains(u"ERRO: Connection Time Out"_s));

    // A log handler that absorbs it makes the call return false.
    comp->OnGerarLog = [](const QString &, bool &tratado) { tratado = true; };
    // With the handler marking the error as treated, nothing is thrown and false is the only sign
    // that the call failed.
    EXPECT_FALSE(ws->Executar());
}

TEST_F(WebServiceTest, ArquivosSalvos)
{
    Transporte({}, u"<retorno>ç</retorno>"_s);
    comp->Configuracoes().WebServices().Salvar = true;
    ASSERT_TRUE(ws->Executar());
    EXPECT_TRUE(Arquivos().isEmpty());   // no stems, nothing saved

    // The stems decide whether there is a name to save under; turning Salvar on is not enough, as
    // the run before this one showed.
    ws->ArqEnv = u"ped-sta"_s;
    ws->ArqResp = u"sta"_s;
    ASSERT_TRUE(ws->Executar());
    const QStringList arquivos = Arquivos();
    ASSERT_EQ(arquivos.size(), 4) << arquivos.join(u' ').toStdString();
    // Four files come from one call: request and answer, each as plain content and as a whole
    // envelope marked "-soap". The 14 digits in front are used when the service has no prefix of
    // its own.
    const QRegularExpression forma(u"^\\d{14}-(ped-sta|sta)(-soap)?\\.xml$"_s);
    for (const QString &a : arquivos)
        EXPECT_TRUE(forma.match(a).hasMatch()) << a.toStdString();
    // Skips the 14 leading digits, which vary from run to run, and compares the rest of the name.
    const QString resposta = *std::find_if(arquivos.begin(), arquivos.end(),
                                           [](const QString &a) { return a.mid(14) == u"-sta.xml"_s; });
    // The answer had no declaration, so one is added on saving, and the ç must be on disk as the
    // two UTF-8 bytes c3 a7.
    EXPECT_EQ(LeArquivo(PastaBaseTeste() + u"/Docs/"_s + resposta),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retorno>\xc3\xa7</retorno>");
}

// Prefixes may come from an answer (a receipt, a key): a separator or ".." is refused before
// anything is written, for the request as for the answer.
TEST_F(WebServiceTest, PrefixoComSeparadorOuPontosERecusado)
{
    Transporte({});
    ws->ArqEnv = u"ped-rec"_s;
    ws->ArqResp = u"pro-rec"_s;
    for (const QString &prefixo : {u"recibo/35"_s, u"recibo\\35"_s, u"35..36"_s}) {
        SCOPED_TRACE(prefixo.toStdString());
        // Cleared on each round so that the counts below refer to this prefix alone.
        envios.clear();
        ws->Prefixo = prefixo;
        // Tratar still holds the function from the previous round, which would set the prefix
        // again, so it is removed before testing the request side.
        ws->Tratar = nullptr;
        EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { ws->Executar(); }),
                  u"Nome de arquivo inválido: "_s + prefixo + u"-ped-rec.xml"_s);
        EXPECT_TRUE(envios.isEmpty());

        // The request now has an acceptable name and is sent; Tratar then sets the prefix as if it
        // had been read from the answer. Hence one send, and an error about the answer's file
        // name.
        ws->Prefixo.clear();
        ws->Tratar = [prefixo](TServicoTeste &s) {
            s.Prefixo = prefixo;
            return true;
        };
        EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { ws->Executar(); }),
                  u"Nome de arquivo inválido: "_s + prefixo + u"-pro-rec.xml"_s);
        EXPECT_EQ(envios.size(), 1);
        EXPECT_TRUE(log.contains(u"ERRO: Nome de arquivo inválido: "_s + prefixo + u"-pro-rec.xml"_s));
    }
    // Only the requests under the frame's own prefix were written, all in the save folder.
    const QStringList arquivos = Arquivos();
    EXPECT_FALSE(arquivos.isEmpty());
    // Salvar is not set in this test, and the names expected here have no "-soap" part.
    for (const QString &a : arquivos)
        EXPECT_TRUE(QRegularExpression(u"^\\d{14}-ped-rec\\.xml$"_s).match(a).hasMatch()) << a.toStdString();
    // Looks in the working directory as well as in the save folder, since a prefix used as a path
    // could have created a folder in either.
    EXPECT_FALSE(QDir(u"recibo"_s).exists());
    EXPECT_FALSE(QDir(PastaBaseTeste() + u"/Docs/recibo"_s).exists());
}

TEST_F(WebServiceTest, FalhaNoTratamentoAindaSalvaELogaEViraMensagemDoServico)
{
    Transporte({});
    ws->ArqResp = u"sta"_s;
    // A standard exception, not one of the component's own, to show that it is wrapped: its text
    // follows the service's name and a general notice, and the caller sees the component's type.
    ws->Tratar = [](TServicoTeste &) -> bool { throw std::runtime_error("resposta ilegível"); };
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { ws->Executar(); }),
              u"WebService Teste:\r\n- Inativo ou Inoperante tente novamente.\r\nresposta ilegível"_s);
    EXPECT_TRUE(log.contains(u"resumo da chamada"_s));
    // With ArqEnv empty, the single file is the answer, saved although its treatment failed, so it
    // can still be examined.
    EXPECT_EQ(Arquivos().size(), 1);
    EXPECT_EQ(ws->Finalizados, 1);
}

TEST_F(WebServiceTest, ValidadeDoCertificado)
{
    Transporte({});
    TCertificadosConf &cert = comp->Configuracoes().Certificados();
    cert.SetDadosPFX(TPkiTeste::Instancia().ClienteVencidoPfx);
    cert.SetSenha(TPkiTeste::kSenha);
    // The expected date is taken from the loaded certificate and converted to local time, as the
    // message shows it; a fixed date could be off by one in another time zone.
    const QString vencimento = comp->SSL().CertDataVenc().toLocalTime().toString(u"dd/MM/yyyy"_s);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { ws->Executar(); }),
              u"Data de Validade do Certificado já expirou: "_s + vencimento);
    // The validity check comes before the transport, so an expired certificate sends nothing.
    EXPECT_TRUE(envios.isEmpty());

    cert.VerificarValidade = false;
    EXPECT_TRUE(ws->Executar());
    // With no certificate setting at all there is nothing to check.
    cert.VerificarValidade = true;
    // The check is on again here, so success comes from the missing certificate and not from the
    // switch. The password is still set, but alone it does not trigger the check.
    cert.SetDadosPFX({});
    EXPECT_TRUE(ws->Executar());
}
