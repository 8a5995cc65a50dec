#include "component/RORuVUVO.h"
#include "component/RORuVUVOWebServices.h"

#include "AgenciaFalsa.h"
#include "EscritaCortada.h"
#include "OuvinteQueConta.h"
#include "PkiTeste.h"
#include "ProvedoresCIOTFalsos.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {
const QDateTime kAgoraWs(QDate(2024, 3, 5), QTime(14, 30, 7));
const QString kLogin = u"<log:Login><log:request><obj:Integrador>HASH-42</obj:Integrador><obj:Senha>s3nh@-secreta"
                       "</obj:Senha><obj:Usuario>joao</obj:Usuario></log:request></log:Login>"_s;
const QString kAdicionar =
    u"<pef:AdicionarOperacaoTransporte><pef:AdicionarOperacoesTransporteRequest><obj:Integrador>HASH-42"
    "</obj:Integrador><obj:Token>tok-987</obj:Token><adic:IdOperacaoCliente>OP-1</adic:IdOperacaoCliente>"
    "</pef:AdicionarOperacoesTransporteRequest></pef:AdicionarOperacaoTransporte>"_s;
const QString kPamcardInserir =
    u"<arg0><context>InsertFreightContract</context><fields><key>viagem.id.cliente</key><value>OP-7</value>"
    "</fields><fields><key>viagem.contratante.documento.numero</key><value>11222333000181</value></fields></arg0>"_s;

QString Pamcard(const QString &contexto, const QString &chave, const QString &valor)
{
    return u"<arg0><context>%1</context><fields><key>%2</key><value>%3</value></fields></arg0>"_s.arg(contexto, chave,
                                                                                                      valor);
}

QString Golden(const QString &nome)
{
    return QString::fromUtf8(LeArquivo(PastaTestes() + u"/ciot/net/dados/"_s + nome));
}

class CIOTRede : public ::testing::Test
{
protected:
    void Prepara(TCIOTIntegradora integradora, const QString &efrete, const QString &pamcard,
                 const QString &agencia = {}, const QByteArray &pfx = TPkiTeste::Instancia().ClientePfx)
    {
        comp = TREZaVOv::Novo<TRORuVUVO>();
        comp->Relogio = [] { return kAgoraWs; };
        comp->OnGerarLog = [this](const QString &linha, bool &) { log << linha; };
        comp->OnStatusChange = [this] { status << comp->Status(); };
        TConfiguracoesCIOT &c = comp->Configuracoes();
        c.Geral().Integradora = integradora;
        c.Geral().Usuario = u"joao"_s;
        c.Geral().CNPJEmitente = QString::fromLatin1(TPkiTeste::kCnpjCliente);
        c.Arquivos().SetIniServicos(EscreverIniServicosCIOT(PastaBaseTeste(), efrete, pamcard, agencia));
        c.WebServices().Salvar = true;
        c.WebServices().SetTimeOut(3000);
        c.Certificados().SetDadosPFX(pfx);
        c.Certificados().SetSenha(TPkiTeste::kSenha);
        comp->SSL().ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
        comp->SSL().UseCertificateHTTP = true;
    }
    TContrato &Contrato(TpOperacao op, const QString &corpo = {})
    {
        comp->Contratos().Clear();
        TContrato &c = comp->Contratos().Add();
        c.CIOT().Integradora->Operacao = op;
        if (!corpo.isEmpty())
            c.SetXMLAssinado(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s + corpo);
        return c;
    }
    CIOT::TWebServices &WS() { return *dynamic_cast<CIOT::TWebServices *>(comp->WebServices()); }
    TCIOTEnviar &Enviar() { return WS().CIOTEnviar(); }
    TRetEnvio &Ret() { return Enviar().RetornoEnvio().RetEnvio(); }
    QStringList Salvos() const { return QDir(PastaBaseTeste() + u"/Docs"_s).entryList(QDir::Files, QDir::Name); }

    std::unique_ptr<TRORuVUVO> comp;
    QStringList log;
    QList<TStatusRORuVUVO> status;
};
} // namespace

TEST_F(CIOTRede, EFreteLoginChegaComAcaoDoLogonESalvaSemSegredos)
{
    TEFreteFalso efrete;
    efrete.Resultado("Login", TEFreteFalso::Sucesso("<Token>tok-987</Token>"));
    Prepara(ieFrete, efrete.Url(u"Logon"_s), {});
    Contrato(opLogin, kLogin);
    ASSERT_TRUE(WS().Envia({}));

    const auto reqs = efrete.Requisicoes();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].Metodo, "POST");
    EXPECT_EQ(reqs[0].Caminho, "/efrete/Logon.asmx");
    EXPECT_EQ(reqs[0].Cabecalhos.value("content-type"), "text/xml");
    EXPECT_EQ(reqs[0].Cabecalhos.value("soapaction"), "\"http://schemas.efrete.teste/efrete/logon/Login\"");
    EXPECT_EQ(Enviar().Servico, u"http://schemas.efrete.teste/efrete/pefV2/Login"_s);
    EXPECT_TRUE(reqs[0].Corpo.startsWith("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                         "xmlns:log=\"http://schemas.efrete.teste/efrete/logon\" "
                                         "xmlns:obj=\"http://schemas.efrete.teste/efrete/logon/objects\"><soap:Header/>"
                                         "<soap:Body><log:Login>"))
        << reqs[0].Corpo.toStdString();
    EXPECT_EQ(Ret().Token, u"tok-987"_s);
    EXPECT_EQ(Ret().Sucesso, u"true"_s);
    EXPECT_EQ(Enviar().Msg, u"true\r\n"_s);
    EXPECT_EQ(status, (QList<TStatusRORuVUVO>{stCIOTEnviar, stCIOTIdle}));

    const QStringList salvos = Salvos();
    EXPECT_EQ(salvos,
              (QStringList{u"20240305143007-ped-Login-soap.xml"_s, u"20240305143007-ped-Login.xml"_s,
                           u"20240305143007-res-Login-soap.xml"_s, u"20240305143007-res-Login.xml"_s}));
    for (const QString &nome : salvos) {
        const QByteArray conteudo = LeArquivo(PastaBaseTeste() + u"/Docs/"_s + nome);
        EXPECT_FALSE(conteudo.contains("s3nh@-secreta") || conteudo.contains("tok-987")) << nome.toStdString();
        EXPECT_TRUE(conteudo.contains("********")) << nome.toStdString();
    }
}

TEST_F(CIOTRede, EFreteAdicionarEnvelopeDeOuroERecusas)
{
    TEFreteFalso efrete;
    efrete.Resultado("AdicionarOperacaoTransporte", TEFreteFalso::Sucesso("<ProtocoloServico>PS1</ProtocoloServico>"));
    efrete.Resultado("AdicionarOperacaoTransporte", TEFreteFalso::Recusa("Operacao duplicada", "CIOT-7"));
    efrete.Resultado("AdicionarOperacaoTransporte", "<Versao>1</Versao><Sucesso>True</Sucesso>");
    Prepara(ieFrete, efrete.Url(u"PefV2"_s), {});
    Contrato(opAdicionar, kAdicionar);
    ASSERT_TRUE(WS().Envia({}));
    const auto reqs = efrete.Requisicoes();
    EXPECT_EQ(reqs[0].Caminho, "/efrete/PefV2.asmx");
    EXPECT_EQ(QString::fromUtf8(reqs[0].Corpo), Golden(u"efrete-adicionar.xml"_s));
    EXPECT_EQ(Enviar().SoapAction, u"http://schemas.efrete.teste/efrete/pefV2/AdicionarOperacaoTransporte"_s);
    EXPECT_EQ(Enviar().Servico, Enviar().SoapAction);
    EXPECT_EQ(Enviar().ArqEnv, u"ped-AdicOperTransp"_s);
    EXPECT_EQ(Ret().ProtocoloServico, u"PS1"_s);

    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { WS().Envia({}); }), u"Operacao duplicada\r\nCIOT-7"_s);
    EXPECT_EQ(Ret().Codigo, u"CIOT-7"_s);
    EXPECT_TRUE(log.contains(u"ERRO: Operacao duplicada\r\nCIOT-7"_s));
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { WS().Envia({}); }), u"True\r\n"_s);

    // A handler that absorbs the line gets false, not a success.
    efrete.Resultado("AdicionarOperacaoTransporte", TEFreteFalso::Recusa("Outra", "1"));
    comp->OnGerarLog = [](const QString &, bool &tratado) { tratado = true; };
    EXPECT_FALSE(WS().Envia({}));
}

TEST_F(CIOTRede, PamcardEnvelopeDeOuroEContratosGuardados)
{
    TPamcardFalso pamcard;
    pamcard.ExigirObrigatorios = false; // the transport of minimal bodies
    Prepara(iPamcard, {}, pamcard.Url());
    Contrato(opAdicionar, kPamcardInserir);
    ASSERT_TRUE(WS().Envia({}));
    const auto reqs = pamcard.Requisicoes();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(QString::fromUtf8(reqs[0].Corpo), Golden(u"pamcard-inserir.xml"_s));
    EXPECT_EQ(reqs[0].Cabecalhos.value("soapaction"), "\"http://web.pamcard.teste/WSTransacional/executeRequest\"");
    EXPECT_EQ(reqs[0].Cabecalhos.value("content-type"), "text/xml");
    EXPECT_EQ(Ret().CodigoIdentificacaoOperacao, u"123456780001"_s);
    EXPECT_EQ(Enviar().Msg, u"0 - Viagem cadastrada"_s);
    EXPECT_EQ(Salvos().filter(u"ped-InserirContratoFrete"_s).size(), 2);

    Contrato(opObterCodigoIOT, Pamcard(u"FindFreightContract"_s, u"viagem.id.cliente"_s, u"OP-7"_s));
    ASSERT_TRUE(WS().Envia({}));
    EXPECT_EQ(Ret().Protocolo, u"PROT1"_s);
    EXPECT_EQ(Ret().EstadoCiot, ecEmViagem);
    Contrato(opCancelar, Pamcard(u"CancelTrip"_s, u"viagem.antt.ciot.numero"_s, u"123456780001"_s));
    ASSERT_TRUE(WS().Envia({}));
    EXPECT_TRUE(pamcard.Contratos().value(u"OP-7"_s).Cancelado);
    Contrato(opEncerrar, Pamcard(u"CloseFreightContract"_s, u"viagem.id.cliente"_s, u"OP-8"_s));
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { WS().Envia({}); }), u"3 - Viagem nao encontrada"_s);
}

TEST_F(CIOTRede, PamcardRespostaComSoapBodyERecusada)
{
    TPamcardFalso pamcard;
    pamcard.Enfileirar(TEFreteFalso::Envelope("<return><fields><key>mensagem.codigo</key><value>0</value></fields>"
                                              "</return>"));
    Prepara(iPamcard, {}, pamcard.Url());
    Contrato(opCancelar, Pamcard(u"CancelTrip"_s, u"viagem.id"_s, u"1"_s));
    // Not Pamcard's answer element: an answer that cannot be read, nothing taken from it.
    EXPECT_TRUE(mensagemDe<EREZaVOvException>([&] { WS().Envia({}); })
                    .startsWith(u"WebService Enviar Documento:\r\n- A resposta do provedor não pôde ser lida."_s));
    EXPECT_TRUE(Enviar().RespostaIlegivel());
    EXPECT_TRUE(Enviar().RetWS.isEmpty());
    EXPECT_TRUE(Ret().Sucesso.isEmpty());
}

TEST_F(CIOTRede, CorpoVazioNaoEEnviado)
{
    TPamcardFalso pamcard;
    TEFreteFalso efrete;
    struct Caso
    {
        TCIOTIntegradora integradora;
        TpOperacao op;
        QString corpo, texto;
    } casos[] = {
        {iPamcard, opConsultaViagem, u"<arg0></arg0>"_s, u"Operação não disponível para a integradora Pamcard."_s},
        {ieFrete, opObterPdf, u" "_s, u"Operação não disponível para a integradora eFrete."_s},
    };
    for (const Caso &c : casos) {
        Prepara(c.integradora, efrete.Url(u"PefV2"_s), pamcard.Url());
        Contrato(c.op, c.corpo);
        EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { WS().Envia({}); }), c.texto);
    }
    EXPECT_TRUE(pamcard.Requisicoes().isEmpty() && efrete.Requisicoes().isEmpty());
    EXPECT_TRUE(Salvos().isEmpty());
}

TEST_F(CIOTRede, AgenciaPostJsonEGetSemCorpo)
{
    TAgenciaFalsa agencia;
    agencia.Responder("CancelamentoOperacaoTransporte",
                      TAgenciaFalsa::Json(R"({"Codigo":110,"Mensagem":["a","b"],"Protocolo":"p"})"));
    Prepara(iANTT, {}, {}, agencia.Base() + u"/api"_s);
    TContrato &c = Contrato(opCancelar);
    c.CIOT().CancelarOperacao->CodigoIdentificacaoOperacao = u"123"_s;
    c.CIOT().CancelarOperacao->Motivo = u"Desistência"_s;
    ASSERT_TRUE(comp->Enviar());
    auto reqs = agencia.Requisicoes();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].Caminho, "/pefServices/api/CancelamentoOperacaoTransporte");
    EXPECT_EQ(reqs[0].Cabecalhos.value("content-type"), "application/json");
    EXPECT_FALSE(reqs[0].Cabecalhos.contains("soapaction"));
    EXPECT_EQ(reqs[0].Corpo, R"({"CodigoIdentificacaoOperacao":"123","MotivoCancelamento":"Desist\u00eancia"})");
    EXPECT_EQ(Ret().ProtocoloCancelamento, u"p"_s);
    EXPECT_EQ(Enviar().Msg, u"110 - a | b"_s);
    // JSON is saved as it came, without an XML declaration.
    const QStringList salvos = Salvos();
    ASSERT_TRUE(salvos.contains(u"20240305143007-ped-CancelamentoOperacaoTransporte.xml"_s));
    EXPECT_TRUE(LeArquivo(PastaBaseTeste() + u"/Docs/20240305143007-ped-CancelamentoOperacaoTransporte.xml"_s)
                    .startsWith("{\"CodigoIdentificacaoOperacao\""));

    agencia.Servidor().Enfileirar(TAgenciaFalsa::Json(R"({"Codigo":110,"Retorno":{"Flag":true}})"));
    TContrato &e = Contrato(opConsultarExcecao);
    e.CIOT().ConsultarTransportador->CpfCnpjTransportador = u"11.222.333/0001-81"_s;
    ASSERT_TRUE(comp->Enviar());
    reqs = agencia.Requisicoes();
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[1].Metodo, "GET");
    EXPECT_EQ(reqs[1].Caminho, "/pefServices/api/ConsultarExcecao?CPFCNPJTransportador=11222333000181");
    EXPECT_TRUE(reqs[1].Corpo.isEmpty());
    EXPECT_TRUE(Enviar().SoapAction.isEmpty());
    EXPECT_TRUE(Ret().Excecao);

    agencia.Responder("CancelamentoOperacaoTransporte",
                      TAgenciaFalsa::Json(R"({"Codigo":"210","Mensagem":"CIOT inexistente"})"));
    Contrato(opCancelar);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { comp->Enviar(); }), u"210 - CIOT inexistente"_s);
    EXPECT_EQ(Ret().Sucesso, u"false"_s);
}

TEST_F(CIOTRede, AgenciaSemEnderecoNaListaFalhaNaBusca)
{
    TAgenciaFalsa agencia;
    Prepara(iANTT, {}, {});
    Contrato(opCancelar);
    const QString msg = mensagemDe<EREZaVOvException>([&] { comp->Enviar(); });
    EXPECT_TRUE(msg.contains(u"ANTT"_s) && msg.contains(u"CIOT_XX_H"_s)) << msg.toStdString();
    EXPECT_TRUE(agencia.Requisicoes().isEmpty());
}

TEST_F(CIOTRede, FalhasDeTransporte)
{
    TEFreteFalso efrete;
    Prepara(ieFrete, efrete.Url(u"PefV2"_s), {});
    Contrato(opCancelar, u"<pef:CancelarOperacaoTransporte/>"_s);

    // Long enough for the handshake on a loaded machine: the delay, not the connection, runs it out.
    comp->Configuracoes().WebServices().SetTimeOut(3000);
    efrete.Enfileirar(TRespostaFalsa::Atraso(30000));
    QString msg = mensagemDe<EREZaVOvExceptionTimeOut>([&] { WS().Envia({}); });
    EXPECT_EQ(msg, u"Connection Time Out"_s);

    // A dropped connection retried by the handler, then the answer.
    comp->Configuracoes().WebServices().SetTimeOut(3000);
    efrete.Enfileirar(TRespostaFalsa::Queda());
    int tentativas = 0;
    comp->OnTransmitError = [&](int, int, const QString &, const QString &, const QString &, bool &retentar, bool &) {
        retentar = ++tentativas == 1;
    };
    EXPECT_TRUE(WS().Envia({}));
    EXPECT_EQ(tentativas, 1);
    EXPECT_EQ(Ret().Sucesso, u"true"_s);

    // Another provider's answer is not this one's: it cannot be read.
    efrete.Enfileirar(TPamcardFalso::Retorno({{u"mensagem.codigo"_s, u"0"_s}}));
    EXPECT_TRUE(mensagemDe<EREZaVOvException>([&] { WS().Envia({}); })
                    .startsWith(u"WebService Enviar Documento:\r\n- A resposta do provedor não pôde ser lida."_s));
    EXPECT_TRUE(Enviar().RespostaIlegivel());
}

// A fault under an error status is read: the user reads its own reason, never the envelope, and the
// provider is named only when the fault names it (a plain fault may be anything's on the way). A
// fault under a success status, or an envelope holding anything else, cannot be read.
TEST_F(CIOTRede, FaultDoProvedorDizOMotivo)
{
    const QString kSemProvedor = u"Falha SOAP recebida em resposta ao pedido, sem a identificação do provedor (pode "
                                 u"ter vindo dele ou de um intermediário no caminho): "_s;
    struct Caso
    {
        const char *nome;
        TRespostaFalsa resposta;
        QString inicio;
    };
    const Caso casos[] = {
        {"soap11_500", TEFreteFalso::Fault("Servico paralisado &amp; em manutencao"),
         kSemProvedor + u"Servico paralisado & em manutencao"_s},
        {"soap12_500", TRespostaFalsa::FaultSoap("Token expirado"), kSemProvedor + u"Token expirado"_s},
        {"500_sem_fault", TEFreteFalso::Envelope("<x/>", 500),
         u"WebService Enviar Documento:\r\n- A resposta do provedor não pôde ser lida.\r\nHTTP 500: a resposta não é a "
         u"do serviço"_s},
        {"503_com_fault", TEFreteFalso::Envelope("<soap:Fault><faultstring>Fora</faultstring></soap:Fault>", 503),
         kSemProvedor + u"Fora"_s},
        {"fault_do_provedor", TEFreteFalso::Envelope("<soap:Fault><faultstring>Token inv&aacute;lido</faultstring><detail>"
                                                      "<e:Erro xmlns:e=\"http://schemas.efrete.teste/efrete\">9</e:Erro>"
                                                      "</detail></soap:Fault>", 500),
         u"Falha informada pelo provedor: Token inválido"_s},
        {"fault_sob_200", TEFreteFalso::Envelope("<soap:Fault><faultstring>Fora</faultstring></soap:Fault>", 200),
         u"WebService Enviar Documento:\r\n- A resposta do provedor não pôde ser lida.\r\nHTTP 200: o que a resposta "
         u"diz não condiz com esse status"_s},
    };
    TEFreteFalso efrete;
    Prepara(ieFrete, efrete.Url(u"PefV2"_s), {});
    Contrato(opCancelar, u"<pef:CancelarOperacaoTransporte/>"_s);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        efrete.Enfileirar(c.resposta);
        const QString msg = mensagemDe<EREZaVOvException>([&] { WS().Envia({}); });
        EXPECT_TRUE(msg.startsWith(c.inicio)) << msg.toStdString();
        EXPECT_EQ(comp->Status(), stCIOTIdle);
    }
}

TEST_F(CIOTRede, CertificadosRecusados)
{
    {
        TEFreteFalso efrete;
        Prepara(ieFrete, efrete.Url(u"PefV2"_s), {}, {}, TPkiTeste::Instancia().ClienteVencidoPfx);
        Contrato(opCancelar, u"<pef:CancelarOperacaoTransporte/>"_s);
        EXPECT_TRUE(mensagemDe<EREZaVOvException>([&] {
                        WS().Envia({});
                    }).startsWith(u"Data de Validade do Certificado já expirou: "_s));
        EXPECT_TRUE(efrete.Requisicoes().isEmpty());
    }
    TEFreteFalso outra({.CertificadoDeOutraCA = true});
    Prepara(ieFrete, outra.Url(u"PefV2"_s), {});
    Contrato(opCancelar, u"<pef:CancelarOperacaoTransporte/>"_s);
    // Nothing of the request left: the transport's words alone, no heading saying the service was
    // reached and found down; the service tells the request apart as one that did not leave.
    const QString msg = mensagemDe<EREZaVOvException>([&] { WS().Envia({}); });
    EXPECT_TRUE(msg.startsWith(u"Falha na conexão segura (TLS) com o servidor \"127.0.0.1\""_s)) << msg.toStdString();
    EXPECT_FALSE(msg.contains(u"Inativo ou Inoperante"_s)) << msg.toStdString();
    EXPECT_TRUE(Enviar().PedidoNaoSaiu());
    EXPECT_FALSE(Enviar().PedidoSemResposta());
    EXPECT_TRUE(outra.Requisicoes().isEmpty());
}

TEST_F(CIOTRede, PdfSalvoComONomeDoProtocolo)
{
    const QByteArray pdf("%PDF-1.4\n\x00\x01\xfe\xff binario", 21);
    TEFreteFalso efrete;
    efrete.Resultado(
        "ObterOperacaoTransportePdf",
        TEFreteFalso::Sucesso("<ProtocoloServico>PS-55</ProtocoloServico><Pdf>" + pdf.toBase64() + "</Pdf>"));
    efrete.Resultado(
        "ObterOperacaoTransportePdf",
        TEFreteFalso::Sucesso("<ProtocoloServico>../x</ProtocoloServico><Pdf>" + pdf.toBase64() + "</Pdf>"));
    Prepara(ieFrete, efrete.Url(u"PefV2"_s), {});
    Contrato(opObterPdf, u"<pef:ObterOperacaoTransportePdf/>"_s);
    ASSERT_TRUE(WS().Envia({}));
    const QString arquivo = Ret().PDFNomeArquivo;
    EXPECT_TRUE(arquivo.endsWith(u"/PS-55.pdf"_s)) << arquivo.toStdString();
    EXPECT_EQ(LeArquivo(arquivo), pdf);

    EXPECT_TRUE(WS().Envia({}));
    EXPECT_TRUE(Ret().PDFNomeArquivo.isEmpty());
    EXPECT_EQ(Ret().Sucesso, u"true"_s);
    EXPECT_FALSE(QFile::exists(QFileInfo(arquivo).path() + u"/../x.pdf"_s));
    EXPECT_TRUE(log.filter(u"PDF não salvo"_s).size() == 1) << log.join(u'|').toStdString();
}

// The provider's PDF cut by the disk: the older file of that name stays, the answer still
// stands, nothing names the file as saved, and the log tells which file and why.
TEST_F(CIOTRede, PdfCortadoPeloDiscoGuardaOAntigoENaoORegistra)
{
    QByteArray pdf = "%PDF-1.4\n" + QByteArray(8000, '\x7f');
    TEFreteFalso efrete;
    for (int i = 0; i < 2; ++i)
        efrete.Resultado("ObterOperacaoTransportePdf",
                         TEFreteFalso::Sucesso("<ProtocoloServico>PS-55</ProtocoloServico><Pdf>" + pdf.toBase64() + "</Pdf>"));
    Prepara(ieFrete, efrete.Url(u"PefV2"_s), {});
    comp->Configuracoes().WebServices().Salvar = false;
    comp->Configuracoes().Geral().Salvar = false;
    Contrato(opObterPdf, u"<pef:ObterOperacaoTransportePdf/>"_s);
    ASSERT_TRUE(WS().Envia({}));
    const QString arquivo = Ret().PDFNomeArquivo;
    ASSERT_FALSE(arquivo.isEmpty());
    const QByteArray antigo = "%PDF-1.4 antigo";
    PlantaArquivo(arquivo, antigo);
    log.clear();
    bool enviado = false;
    {
        LimiteTamanhoArquivo limite(4096);
        enviado = WS().Envia({});
    }
    EXPECT_TRUE(enviado);
    EXPECT_EQ(Ret().Sucesso, u"true"_s);
    EXPECT_TRUE(Ret().PDFNomeArquivo.isEmpty());
    const QStringList naoSalvo = log.filter(u"PDF não salvo: "_s);
    ASSERT_EQ(naoSalvo.size(), 1) << log.join(u'|').toStdString();
    ConfereEscritaCortada(arquivo, antigo, naoSalvo.first());
}

// A request file the disk cuts: the request does not leave, the call fails naming the file and
// the reason, and the older file of that name stays.
TEST_F(CIOTRede, PedidoJsonCortadoPeloDiscoNaoSaiEGuardaOAntigo)
{
    TAgenciaFalsa agencia;
    agencia.Responder("CancelamentoOperacaoTransporte", TAgenciaFalsa::Json(R"({"Codigo":110,"Mensagem":"ok"})"));
    Prepara(iANTT, {}, {}, agencia.Base() + u"/api"_s);
    TContrato &c = Contrato(opCancelar);
    c.CIOT().CancelarOperacao->CodigoIdentificacaoOperacao = u"123"_s;
    c.CIOT().CancelarOperacao->Motivo = QString(6000, u'm');
    // The contract's own file is not kept here, so the request file is the first the disk cuts.
    comp->Configuracoes().Arquivos().Salvar = false;
    const QString arquivo = PastaBaseTeste() + u"/Docs/20240305143007-ped-CancelamentoOperacaoTransporte.xml"_s;
    const QByteArray antigo = "{\"antigo\":true}";
    PlantaArquivo(arquivo, antigo);
    QString mensagem;
    {
        LimiteTamanhoArquivo limite(4096);
        mensagem = mensagemDe<EREZaVOvException>([&] { comp->Enviar(); });
    }
    EXPECT_TRUE(mensagem.startsWith(u"Erro ao salvar.\r\nNão foi possível gravar o arquivo "_s)) << mensagem.toStdString();
    ConfereEscritaCortada(arquivo, antigo, mensagem);
    EXPECT_TRUE(agencia.Requisicoes().isEmpty());
}

TEST_F(CIOTRede, ChamadaLivreDeclaraOEnvelopeSoap11)
{
    TEFreteFalso efrete;
    efrete.Resultado("Login", TEFreteFalso::Sucesso("<Token>t</Token>"));
    Prepara(ieFrete, efrete.Url(u"Logon"_s), {});
    TCIOTEnvioWebService &livre = WS().EnvioWebService();
    livre.XMLEnvio = u"<log:Login versao=\"2.00\"><log:Usuario>u</log:Usuario></log:Login>"_s;
    livre.URLEnvio = efrete.Url(u"Logon"_s);
    livre.SoapAction = kEFreteRaizTeste + u"/efrete/logon/Login"_s;
    ASSERT_TRUE(livre.Executar());
    const auto reqs = efrete.Requisicoes();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_TRUE(reqs[0].Corpo.startsWith("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                         "<soap:Header/><soap:Body><log:Login versao=\"2.00\">"));
    EXPECT_TRUE(livre.RetWS.startsWith(u"<LoginResponse"_s));
    EXPECT_TRUE(status.isEmpty());
}

TEST_F(CIOTRede, OutroProvedorNaoHerdaPrefixoNemTipo)
{
    TEFreteFalso efrete;
    TAgenciaFalsa agencia;
    TPamcardFalso pamcard;
    pamcard.ExigirObrigatorios = false; // the transport of minimal bodies
    Prepara(iANTT, efrete.Url(u"PefV2"_s), pamcard.Url(), agencia.Base() + u"/api"_s);
    agencia.Responder("CancelamentoOperacaoTransporte", TAgenciaFalsa::Json(R"({"Codigo":110,"Mensagem":"ok"})"));
    TContrato &c = Contrato(opCancelar);
    c.CIOT().CancelarOperacao->CodigoIdentificacaoOperacao = u"1"_s;
    ASSERT_TRUE(comp->Enviar());
    comp->Configuracoes().Geral().Integradora = iPamcard;
    Contrato(opAdicionar, kPamcardInserir);
    ASSERT_TRUE(WS().Envia({}));
    comp->Configuracoes().Geral().Integradora = ieFrete;
    Contrato(opCancelar, u"<pef:CancelarOperacaoTransporte/>"_s);
    ASSERT_TRUE(WS().Envia({}));
    const auto reqs = efrete.Requisicoes();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].Cabecalhos.value("content-type"), "text/xml");
    EXPECT_TRUE(reqs[0].Corpo.startsWith("<soap:Envelope "));
    EXPECT_EQ(pamcard.Requisicoes().value(0).Cabecalhos.value("content-type"), "text/xml");
}

// Logins and tokens never leave for an address that is not HTTPS: refused before connecting.
TEST_F(CIOTRede, EnderecoSemHttpsRecusadoAntesDeConectar)
{
    struct Caso
    {
        const char *nome;
        TCIOTIntegradora integradora;
        QString endereco;   // %1: the port
    } casos[] = {
        {"efrete_http", ieFrete, u"http://127.0.0.1:%1"_s},
        {"efrete_http_maiusculo", ieFrete, u"HTTP://127.0.0.1:%1"_s},
        {"efrete_http_misto", ieFrete, u"hTtP://127.0.0.1:%1"_s},
        {"efrete_sem_esquema", ieFrete, u"127.0.0.1:%1"_s},
        {"efrete_relativo_ao_esquema", ieFrete, u"//127.0.0.1:%1"_s},
        {"efrete_https_sem_barras", ieFrete, u"https:127.0.0.1:%1"_s},
        {"efrete_ftp", ieFrete, u"ftp://127.0.0.1:%1"_s},
        {"pamcard_http", iPamcard, u"http://127.0.0.1:%1/ws/transacional"_s},
        {"pamcard_http_com_https_no_caminho", iPamcard, u"http://127.0.0.1:%1/https://x"_s},
        {"pamcard_espaco_e_http", iPamcard, u" http://127.0.0.1:%1/ws"_s},
    };
    for (const Caso &c : casos) {
        OuvinteQueConta porta;
        const QString endereco = c.endereco.arg(porta.Porta());
        const bool efrete = c.integradora == ieFrete;
        Prepara(c.integradora, efrete ? endereco : QString(), efrete ? QString() : endereco);
        Contrato(efrete ? opLogin : opAdicionar, efrete ? kLogin : kPamcardInserir);
        const QString msg = mensagemDe<EREZaVOvException>([&] { WS().Envia({}); });
        EXPECT_TRUE(msg.endsWith(u": o endereço do serviço não usa HTTPS."_s)) << c.nome << ": " << msg.toStdString();
        EXPECT_EQ(porta.Conexoes(), 0) << c.nome;
        EXPECT_EQ(comp->Status(), stCIOTIdle) << c.nome;
    }
}

// An address holding a user and password shows without them; one whose user information the
// HTTP client would not find (an unencoded "/", "?" or "#" in the password) is refused before
// connecting.
TEST_F(CIOTRede, EnderecoComSenhaMostradoSemElaERecusadoQuandoAmbiguo)
{
    struct Caso
    {
        const char *nome;
        TCIOTIntegradora integradora;
        QString endereco, mostrado, motivo; // %1: the port
    } casos[] = {
        {"efrete_http", ieFrete, u"http://u:s3gr3d0@127.0.0.1:%1"_s, u"http://127.0.0.1:%1/efrete/Logon.asmx"_s,
         u"o endereço do serviço não usa HTTPS."_s},
        {"efrete_interrogacao_na_senha", ieFrete, u"https://u:s3?gr3d0@127.0.0.1:%1"_s,
         u"https://127.0.0.1:%1/efrete/Logon.asmx"_s, u"o endereço do serviço não é um endereço válido"_s},
        {"pamcard_barra_na_senha", iPamcard, u"https://u:s3/gr3d0@127.0.0.1:%1/ws"_s, u"https://127.0.0.1:%1/ws"_s,
         u"o endereço do serviço não é um endereço válido"_s},
        {"pamcard_cerquilha_na_senha", iPamcard, u"https://u:s3#gr3d0@127.0.0.1:%1/ws"_s, u"https://127.0.0.1:%1/ws"_s,
         u"o endereço do serviço não é um endereço válido"_s},
        {"pamcard_uma_barra_e_http", iPamcard, u"http:/u:s3gr3d0@127.0.0.1:%1/ws"_s, u"http:/127.0.0.1:%1/ws"_s,
         u"o endereço do serviço não usa HTTPS."_s},
    };
    for (const Caso &c : casos) {
        OuvinteQueConta porta;
        const QString endereco = c.endereco.arg(porta.Porta());
        const bool efrete = c.integradora == ieFrete;
        Prepara(c.integradora, efrete ? endereco : QString(), efrete ? QString() : endereco);
        Contrato(efrete ? opLogin : opAdicionar, efrete ? kLogin : kPamcardInserir);
        const QString msg = mensagemDe<EREZaVOvException>([&] { WS().Envia({}); });
        EXPECT_TRUE(msg.startsWith(u"Erro HTTP em %1: %2"_s.arg(c.mostrado.arg(porta.Porta()), c.motivo)))
            << c.nome << ": " << msg.toStdString();
        EXPECT_FALSE(msg.contains(u"gr3d0"_s)) << c.nome;
        EXPECT_EQ(porta.Conexoes(), 0) << c.nome;
    }
}
