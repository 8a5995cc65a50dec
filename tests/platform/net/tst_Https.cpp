/*
 * Drives TDFeSSL::Enviar and HttpRequisicao against fake SOAP servers and checks both sides of
 * each exchange: what the caller gets (answer, exception, error codes) and what the server
 * recorded. A test builds its server, queues the replies it wants, calls the client with the
 * server's Url() and then reads Requisicoes(). Replies are used in queue order, so calls must be
 * made in the order their replies were queued. An empty request list shows that a failure came
 * before any request reached the server. The tests share the certificates of TPkiTeste, and one of
 * them also reads the error log file.
 */
#include "PkiTeste.h"
#include "ServidorSoapFalso.h"
#include "TestSupport.h"
#include "http/HttpCliente.h"
#include "ssl/DFeSSL.h"
#include "util/uLogErro.h"
#include "PortaFechada.h"

#include <QElapsedTimer>
#include <QFile>

#include <openssl/ssl.h>

using namespace Qt::StringLiterals;

namespace {
const TPkiTeste &Pki() { return TPkiTeste::Instancia(); }

// Returns the same object it filled, so a test can override one setting in the same expression, as
// in Configura(ssl).TimeOut = 400. The override has to come after this call, which would otherwise
// put 3000 back.
TDFeSSL &Configura(TDFeSSL &ssl, const QByteArray &pfx = TPkiTeste::Instancia().ClientePfx)
{
    ssl.SetDadosPFX(pfx);
    ssl.SetSenha(TPkiTeste::kSenha);
    ssl.ArquivoCA = Pki().ArquivoCA;
    ssl.TimeOut = 3000;
    ssl.UseCertificateHTTP = true;
    return ssl;
}
} // namespace

TEST(Https, EnviaComCertificadoClienteTipoEAcao)
{
    TServidorSoapFalso servidor({.ExigirCertificadoCliente = true});
    servidor.Enfileirar(TRespostaFalsa::Soap("<resposta>ok</resposta>"));
    TDFeSSL ssl;
    Configura(ssl);
    // The accented letters matter: each takes two bytes in UTF-8, so the comparison of Corpo with
    // toUtf8() below fails if the body goes out in another encoding.
    QString envelope = u"<soap12:Envelope>ação</soap12:Envelope>"_s;
    const QString resposta = ssl.Enviar(envelope, servidor.Url(), u"http://ns/wsdl/Servico/op"_s, {}, u"Basic abc"_s);
    EXPECT_TRUE(resposta.contains(u"<resposta>ok</resposta>"_s));
    EXPECT_EQ(ssl.HTTPResultCode(), 200);
    EXPECT_EQ(ssl.InternalErrorCode(), 0);

    const auto reqs = servidor.Requisicoes();
    // ASSERT rather than EXPECT, because the lines below index reqs[0] and must not run on an
    // empty list.
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].Metodo, "POST");
    EXPECT_EQ(reqs[0].Caminho, "/ws/servico.asmx");
    EXPECT_EQ(reqs[0].Cabecalhos.value("content-type"), "application/soap+xml; charset=utf-8");
    // The action was passed without quotes and must arrive wrapped in double quotes.
    EXPECT_EQ(reqs[0].Cabecalhos.value("soapaction"), "\"http://ns/wsdl/Servico/op\"");
    EXPECT_EQ(reqs[0].Cabecalhos.value("authorization"), "Basic abc");
    EXPECT_EQ(reqs[0].Corpo, envelope.toUtf8());
    EXPECT_TRUE(reqs[0].CertificadoCliente.contains(u"CN=EMPRESA TESTE LTDA:11222333000181"_s));
}

TEST(Https, SemCertificadoClienteOServidorRecusa)
{
    TServidorSoapFalso servidor({.ExigirCertificadoCliente = true});
    TDFeSSL ssl;
    // The PFX is still loaded here; only its use in the connection is turned off, so the refusal
    // comes from the missing client certificate and not from a bad one.
    Configura(ssl).UseCertificateHTTP = false;
    QString envelope = u"<x/>"_s;
    EXPECT_THROW(ssl.Enviar(envelope, servidor.Url(), {}), EHttpException);
    EXPECT_NE(ssl.InternalErrorCode(), 0);
    EXPECT_TRUE(servidor.Requisicoes().isEmpty());
}

TEST(Https, ServidorDeOutraCAERecusado)
{
    TServidorSoapFalso servidor({.CertificadoDeOutraCA = true});
    TDFeSSL ssl;
    Configura(ssl);
    QString envelope = u"<x/>"_s;
    const QString msg = mensagemDe<EHttpException>([&] { ssl.Enviar(envelope, servidor.Url(), {}); });
    EXPECT_TRUE(msg.startsWith(u"Falha na conexão segura (TLS)"_s)) << msg.toStdString();
    EXPECT_EQ(ssl.InternalErrorCode(), 12175);
    EXPECT_TRUE(servidor.Requisicoes().isEmpty());
}

TEST(Https, AtrasoViraTimeOut10060)
{
    TServidorSoapFalso servidor;
    // The reply is held for 5000 ms while the client waits 400 ms, so the timeout is certain to
    // come first.
    servidor.Enfileirar(TRespostaFalsa::Atraso(5000));
    TDFeSSL ssl;
    Configura(ssl).TimeOut = 400;
    QString envelope = u"<x/>"_s;
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_THROW(ssl.Enviar(envelope, servidor.Url(), {}), EHttpException);
    EXPECT_EQ(ssl.InternalErrorCode(), 10060);
    // The bound sits below the 5000 ms delay, so it holds only if the client gave up by itself
    // instead of waiting for the reply; the room above 400 ms absorbs a slow machine.
    EXPECT_LT(relogio.elapsed(), 4000);
}

TEST(Https, FaultComStatus500EConexaoDerrubada)
{
    TServidorSoapFalso servidor;
    // One reply for each of the three calls below, in this order: a fault, a dropped connection,
    // then the same fault again for the call without the status check.
    servidor.Enfileirar(TRespostaFalsa::FaultSoap("Falha interna"));
    servidor.Enfileirar(TRespostaFalsa::Queda());
    servidor.Enfileirar(TRespostaFalsa::FaultSoap("Falha interna"));
    TDFeSSL ssl;
    Configura(ssl);
    QString envelope = u"<x/>"_s;
    const QString msg = mensagemDe<EHttpException>([&] { ssl.Enviar(envelope, servidor.Url(), {}); });
    EXPECT_TRUE(msg.startsWith(u"Erro HTTP: 500"_s));
    EXPECT_TRUE(msg.contains(u"Falha interna"_s));
    EXPECT_EQ(ssl.HTTPResultCode(), 500);
    // Zero here although the call threw: the server did answer, so the failure shows in
    // HTTPResultCode and not as a transport error, unlike the dropped connection that follows.
    EXPECT_EQ(ssl.InternalErrorCode(), 0);

    EXPECT_THROW(ssl.Enviar(envelope, servidor.Url(), {}), EHttpException);
    EXPECT_EQ(ssl.InternalErrorCode(), 10054);

    // Without the status check the fault's body comes back as the answer.
    EXPECT_TRUE(ssl.Enviar(envelope, servidor.Url(), {}, {}, {}, false).contains(u"soap:Fault"_s));
    EXPECT_EQ(ssl.HTTPResultCode(), 500);
}

TEST(Https, ProxyInexistenteFalhaSemFalarComOServidor)
{
    TServidorSoapFalso servidor;
    THttpConfig config;
    config.ArquivoCA = Pki().ArquivoCA;
    config.ProxyHost = u"127.0.0.1"_s;
    config.ProxyPort = u"1"_s;
    config.TimeOutMs = 2000;
    EXPECT_THROW(HttpRequisicao("POST", servidor.Url(), "x", {}, config), EHttpException);
    // Also rules out a fallback to a direct connection when the proxy can't be reached.
    EXPECT_TRUE(servidor.Requisicoes().isEmpty());
}

TEST(Https, TextoDoStatusCorpoEmQualquerStatusEFaixaTls)
{
    TServidorSoapFalso servidor;
    TRespostaFalsa r = TRespostaFalsa::Soap("<erro/>", 422);
    r.TextoStatus = "Unprocessable Entity";
    servidor.Enfileirar(r);
    THttpConfig config;
    config.ArquivoCA = Pki().ArquivoCA;
    config.Http11 = true;
    config.TimeOutConexaoMs = 2000;
    // The last argument turns the status check off, so the 422 comes back as a normal result whose
    // text and body can be read.
    const THttpResposta resposta = HttpRequisicao("POST", servidor.Url(), "x", {}, config, false);
    EXPECT_EQ(resposta.Status, 422);
    EXPECT_EQ(resposta.TextoStatus, u"Unprocessable Entity"_s);
    EXPECT_TRUE(resposta.Corpo.contains("<erro/>"));

    // A server that speaks only TLS 1.3 is refused by a client that stops at TLS 1.2.
    TServidorSoapFalso novo({.VersaoTlsMinima = TLS1_3_VERSION});
    config.VersaoMaxima = TVersaoTLS::TLSv1_2;
    EXPECT_EQ(mensagemDe<EHttpException>([&] { HttpRequisicao("POST", novo.Url(), "x", {}, config); })
                  .startsWith(u"Falha na conexão segura (TLS)"_s),
              true);
    // Same server and same config with only the ceiling raised, which pins the earlier refusal on
    // the TLS version. Nothing was queued on this server, so the 200 is its default reply.
    config.VersaoMaxima = TVersaoTLS::TLSv1_3;
    EXPECT_EQ(HttpRequisicao("POST", novo.Url(), "x", {}, config).Status, 200);
}

// An answer past 50 MB ends the exchange, announced or not; one at the limit is read whole.
TEST(Https, RespostaAcimaDoLimiteERecusada)
{
    // 52,428,800 bytes. The refused cases send 62,914,560, and the accepted one sends exactly the
    // limit, so a check that refused at the limit instead of past it would fail.
    constexpr qsizetype kLimite = 50 * 1024 * 1024;
    struct Caso
    {
        const char *nome;
        qsizetype tamanho;
        // True leaves the length out of the reply, so the client can't refuse from the headers and
        // has to count the bytes as they come.
        bool semTamanho;
        bool recusada;
    } casos[] = {
        {"60_MB_anunciados", 60 * 1024 * 1024, false, true},
        {"60_MB_sem_tamanho", 60 * 1024 * 1024, true, true},
        {"no_limite_sem_tamanho", kLimite, true, false},
    };
    TServidorSoapFalso servidor;
    THttpConfig config;
    config.ArquivoCA = Pki().ArquivoCA;
    // Wide enough for the large bodies to arrive, so that a slow transfer isn't reported as a
    // timeout in place of the size error.
    config.TimeOutMs = 60000;
    for (const Caso &c : casos) {
        TRespostaFalsa r = TRespostaFalsa::Soap({});
        r.Corpo = QByteArray(c.tamanho, 'x');
        r.SemTamanho = c.semTamanho;
        servidor.Enfileirar(r);
        if (!c.recusada) {
            EXPECT_EQ(HttpRequisicao("POST", servidor.Url(), "x", {}, config).Corpo.size(), c.tamanho) << c.nome;
            continue;
        }
        try {
            HttpRequisicao("POST", servidor.Url(), "x", {}, config);
            ADD_FAILURE() << c.nome << ": lida";
        } catch (const EHttpException &e) {
            EXPECT_EQ(e.Message(), u"A resposta do servidor passa de 50 MB, o tamanho máximo aceito."_s) << c.nome;
            EXPECT_EQ(e.CodigoInterno(), 12030) << c.nome;
        }
    }
}

// Whether any byte of the request left: only then may the peer have acted on it. The message
// is ours; the library's words go to the error log.
TEST(Https, FalhaDizSeAlgoDoPedidoSaiu)
{
    const TPortaFechada fechada;
    const int portaFechada = fechada.Porta();
    TServidorSoapFalso outraCA({.CertificadoDeOutraCA = true});
    TServidorSoapFalso derruba;
    derruba.Enfileirar(TRespostaFalsa::Queda());
    struct Caso
    {
        const char *nome;
        QString url;
        int codigo;
        bool nadaEnviado;
        // Text that must be in the error log and must not be in the exception's message; the loop
        // checks the same string both ways.
        const char *noLog;
    } casos[] = {
        {"nome_desconhecido", u"https://sefaz.invalid/ws"_s, 11001, true, "Could not resolve host: sefaz.invalid"},
        {"porta_fechada", u"https://127.0.0.1:%1/ws"_s.arg(portaFechada), 10061, true, "libcurl 7,"},
        {"tls_recusado", outraCA.Url(), 12175, true, "SSL certificate problem"},
        {"queda_depois_do_corpo", derruba.Url(), 10054, false, "pedido enviado no todo ou em parte"},
    };
    THttpConfig config;
    config.ArquivoCA = Pki().ArquivoCA;
    config.TimeOutMs = 5000;
    for (const Caso &c : casos) {
        // Starts each case with no log, so the text found afterwards was written by this case and
        // not left by an earlier one.
        QFile::remove(CaminhoLogErro());
        try {
            // The query string is a marker: the log may describe the failure but must not contain
            // the word "segredo".
            HttpRequisicao("POST", c.url + u"?token=segredo"_s, "<corpo/>", {}, config);
            ADD_FAILURE() << c.nome << ": respondeu";
        } catch (const EHttpException &e) {
            EXPECT_EQ(e.CodigoInterno(), c.codigo) << c.nome;
            EXPECT_EQ(e.NadaEnviado(), c.nadaEnviado) << c.nome;
            EXPECT_FALSE(e.Message().contains(QString::fromLatin1(c.noLog))) << c.nome;
        }
        QFile log(CaminhoLogErro());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << c.nome;
        const QString texto = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(texto.contains(QString::fromLatin1(c.noLog))) << c.nome << texto.toStdString();
        EXPECT_FALSE(texto.contains(u"segredo"_s)) << c.nome;
    }
    EXPECT_TRUE(outraCA.Requisicoes().isEmpty());
    // Exactly one request, so the client didn't send it again after the drop; a retry would have
    // made it two.
    EXPECT_EQ(derruba.Requisicoes().size(), 1);
}

// A HEAD answers status and headers and ends at the head: the announced body never comes.
TEST(Https, HeadTrazStatusECabecalhosSemCorpo)
{
    struct Caso
    {
        const char *nome;
        int status;
        qsizetype tamanho;
    } casos[] = {{"ok", 200, 300000}, {"nao_encontrado", 404, 10}};
    TServidorSoapFalso servidor;
    THttpConfig config;
    config.ArquivoCA = Pki().ArquivoCA;
    config.TimeOutMs = 5000;
    for (const Caso &c : casos) {
        TRespostaFalsa r;
        r.Status = c.status;
        r.ContentType = "application/zip";
        r.Corpo = QByteArray(c.tamanho, 'z');
        servidor.Enfileirar(r);
        // With the status check off, the 404 case returns its status and headers instead of
        // throwing.
        const THttpResposta resposta = HttpRequisicao("HEAD", servidor.Url(u"/a/pacote.zip"_s), {}, {}, config, false);
        EXPECT_EQ(resposta.Status, c.status) << c.nome;
        EXPECT_TRUE(resposta.Corpo.isEmpty()) << c.nome;
        // The header still carries the size of the body that was set, 300000 in the first case,
        // while Corpo is empty.
        EXPECT_TRUE(resposta.Cabecalhos.contains({"Content-Length", QByteArray::number(c.tamanho)})) << c.nome;
        EXPECT_EQ(servidor.Requisicoes().last().Metodo, "HEAD") << c.nome;
    }
    // A failing status throws like any other method's.
    servidor.Enfileirar(TRespostaFalsa::Soap({}, 503));
    EXPECT_THROW(HttpRequisicao("HEAD", servidor.Url(), {}, {}, config), EHttpException);
}
