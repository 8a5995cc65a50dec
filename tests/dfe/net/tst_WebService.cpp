/*
 * Drives a scripted web service call end to end over TLS against a local fake SOAP server, and
 * checks both what the server received and what the caller sees. A test creates the server, queues
 * a reply when one is needed and then calls Prepara, which builds the component, its certificate
 * settings and the service aimed at the server's URL. Executar runs the call. The outcome is read
 * from RetornoWS, the collected log, the saved files or the text of the exception.
 */
#include "PkiTeste.h"
#include "unit/ServicoTeste.h"
#include "ServidorSoapFalso.h"
#include "TestSupport.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {
class WebServiceRede : public ::testing::Test
{
protected:
    // The server must already exist, since its URL goes into the service. The log handler leaves
    // its bool alone, so errors still reach the caller as exceptions.
    void Prepara(TServidorSoapFalso &servidor, const QByteArray &pfx = TPkiTeste::Instancia().ClientePfx)
    {
        comp = TREZaVOv::Novo<TREZaVOv>();
        comp->OnGerarLog = [this](const QString &linha, bool &) { log << linha; };
        TConfiguracoes &c = comp->Configuracoes();
        c.Certificados().SetDadosPFX(pfx);
        c.Certificados().SetSenha(TPkiTeste::kSenha);
        c.WebServices().SetTimeOut(3000);
        comp->SSL().ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
        comp->SSL().UseCertificateHTTP = true;
        ws = TDFeWebService::Novo<TServicoTeste>(*comp);
        ws->Endereco = servidor.Url(u"/ws/MDFeStatusServico/MDFeStatusServico.asmx"_s);
        ws->ArqEnv = u"ped-sta"_s;
        ws->ArqResp = u"sta"_s;
        ws->HeaderElement = u"mdfeCabecMsg"_s;
        ws->BodyElement = u"mdfeDadosMsg"_s;
    }

    // Declared before ws because the service is built on this component: members are destroyed in
    // reverse order, so ws goes first.
    std::unique_ptr<TREZaVOv> comp;
    std::unique_ptr<TServicoTeste> ws;
    QStringList log;
};
} // namespace

TEST_F(WebServiceRede, ChamadaChegaComCertificadoTipoEAcaoESalvaArquivos)
{
    // The server demands a client certificate, so the CNPJ check below shows that the PFX was
    // really presented in the handshake.
    TServidorSoapFalso servidor({.ExigirCertificadoCliente = true});
    servidor.Enfileirar(TRespostaFalsa::Soap("<mdfeStatusServicoMDFResult>ok</mdfeStatusServicoMDFResult>"));
    Prepara(servidor);
    ASSERT_TRUE(ws->Executar());
    EXPECT_TRUE(ws->RetornoWS.contains(u"<mdfeStatusServicoMDFResult>ok"_s));

    const auto reqs = servidor.Requisicoes();
    ASSERT_EQ(reqs.size(), 1);
    const TRequisicaoRecebida &r = reqs[0];
    EXPECT_EQ(r.Caminho, "/ws/MDFeStatusServico/MDFeStatusServico.asmx");
    const QByteArray acao = ws->Acao.toUtf8();
    EXPECT_EQ(r.Cabecalhos.value("content-type"), "application/soap+xml; charset=utf-8");
    EXPECT_EQ(r.Cabecalhos.value("soapaction"), '"' + acao + '"');
    EXPECT_TRUE(r.CertificadoCliente.contains(u"11222333000181"_s));
    EXPECT_TRUE(r.Corpo.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "));
    EXPECT_TRUE(r.Corpo.contains("<mdfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico\">"
                                 "<cUF>35</cUF><versaoDados>3.00</versaoDados></mdfeCabecMsg>"));

    const QStringList arquivos = QDir(PastaBaseTeste() + u"/Docs"_s).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(arquivos.size(), 2) << arquivos.join(u' ').toStdString();
    // One call saves the request and the answer. The second filter counts 2 because "-ped-sta.xml"
    // also contains "-sta.xml".
    EXPECT_TRUE(arquivos.filter(u"-ped-sta.xml"_s).size() == 1 && arquivos.filter(u"-sta.xml"_s).size() == 2);
}

TEST_F(WebServiceRede, AtrasoViraConnectionTimeOut)
{
    TServidorSoapFalso servidor;
    servidor.Enfileirar(TRespostaFalsa::Atraso(5000));
    Prepara(servidor);
    // Lowered from Prepara's 3000 to 400, well under the scripted delay of 5000. The service
    // already exists, so the change has to reach it through the component.
    comp->Configuracoes().WebServices().SetTimeOut(400);
    EXPECT_EQ(mensagemDe<EREZaVOvExceptionTimeOut>([&] { ws->Executar(); }), u"Connection Time Out"_s);
    EXPECT_TRUE(log.contains(u"ERRO: Connection Time Out"_s));
}

TEST_F(WebServiceRede, CertificadoVencidoNaoChegaAoServidor)
{
    // No reply is queued: the expiry check has to stop the call before a request is sent.
    TServidorSoapFalso servidor;
    Prepara(servidor, TPkiTeste::Instancia().ClienteVencidoPfx);
    EXPECT_TRUE(mensagemDe<EREZaVOvException>([&] { ws->Executar(); })
                    .startsWith(u"Data de Validade do Certificado já expirou: "_s));
    EXPECT_TRUE(servidor.Requisicoes().isEmpty());
}

TEST_F(WebServiceRede, ServidorDeOutraCAERecusado)
{
    TServidorSoapFalso servidor({.CertificadoDeOutraCA = true});
    Prepara(servidor);
    const QString msg = mensagemDe<EREZaVOvException>([&] { ws->Executar(); });
    // The fixed lines come from GerarMsgErro, and the cause follows on a new line.
    EXPECT_TRUE(msg.startsWith(u"WebService Teste:\r\n- Inativo ou Inoperante tente novamente.\r\n"
                               "Falha na conexão segura (TLS)"_s)) << msg.toStdString();
    EXPECT_TRUE(servidor.Requisicoes().isEmpty());
}

TEST_F(WebServiceRede, FaultSoapComStatus500)
{
    TServidorSoapFalso servidor;
    servidor.Enfileirar(TRespostaFalsa::FaultSoap("Servico paralisado"));
    Prepara(servidor);
    const QString msg = mensagemDe<EREZaVOvException>([&] { ws->Executar(); });
    // The message has to carry both the HTTP status and the reason given inside the fault.
    EXPECT_TRUE(msg.contains(u"Erro HTTP: 500"_s) && msg.contains(u"Servico paralisado"_s)) << msg.toStdString();
}
