/*
 * Serves HTTPS on the loopback address with answers chosen by the test. Laco accepts connections
 * and gives each a thread, where Atender does the handshake, reads one request, asks
 * ProximaResposta for the answer, writes it and closes. An answer comes from the queue first, then
 * from the handler, and failing both is an empty SOAP body. Requests, counts, queue and callbacks
 * are shared among those threads and the test under m_mutex. The destructor ends the accept loop
 * before it joins the connection threads, so none can be added meanwhile.
 */
#include "ServidorSoapFalso.h"

#include "PkiTeste.h"
#include "TlsTeste.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace {
// Turns a failed setup step into an exception. It is used before the constructor starts its
// thread, so unwinding has nothing to join.
void ExigeSoap(bool ok, const char *passo)
{
    if (!ok)
        throw std::runtime_error(std::string("servidor SOAP falso: ") + passo);
}

// Empty when the client presented no certificate. The get1 call hands over a reference of its own,
// hence the X509_free.
QString Subject(SSL *ssl)
{
    X509 *cert = SSL_get1_peer_certificate(ssl);
    if (!cert)
        return {};
    char texto[512] = {};
    X509_NAME_oneline(X509_get_subject_name(cert), texto, sizeof texto);
    X509_free(cert);
    return QString::fromUtf8(texto);
}

// The reason phrase for answers that bring none; a code not listed, such as 418, gets "Status".
QByteArray TextoPadrao(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Reads one HTTP request; false when the connection ended first.
bool LerRequisicao(SSL *ssl, TRequisicaoRecebida &req)
{
    QByteArray dados;
    char buffer[16384];
    qsizetype fimCabecalho = -1;
    // The headers may arrive in several reads, and the last of these may already hold the start of
    // the body.
    while ((fimCabecalho = dados.indexOf("\r\n\r\n")) < 0) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        dados.append(buffer, n);
    }
    const QList<QByteArray> linhas = dados.left(fimCabecalho).split('\n');
    const QList<QByteArray> inicio = linhas.value(0).trimmed().split(' ');
    req.Metodo = inicio.value(0);
    req.Caminho = inicio.value(1);
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const qsizetype p = linhas[i].indexOf(':');
        if (p > 0)
            req.Cabecalhos.insert(linhas[i].left(p).trimmed().toLower(), linhas[i].mid(p + 1).trimmed());
    }
    // Without the header the length is 0 and the body is just what came along with the headers.
    const qsizetype tamanho = req.Cabecalhos.value("content-length", "0").toLongLong();
    req.Corpo = dados.mid(fimCabecalho + 4);
    // With a length of 500 and 300 bytes already here, reads on until the other 200 have come. A
    // connection that ends sooner makes the request incomplete, and Atender then neither records
    // nor answers it.
    while (req.Corpo.size() < tamanho) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        req.Corpo.append(buffer, n);
    }
    return true;
}
} // namespace

struct TServidorSoapFalso::Private
{
    SSL_CTX *ctx = nullptr;
    int escuta = -1;
    ~Private()
    {
        // Runs after the server's destructor has joined its threads, so nobody is still using the
        // socket or the context.
        if (escuta >= 0)
            ::close(escuta);
        SSL_CTX_free(ctx);
    }
};

// The content is inserted as it stands and must already be well-formed XML; text taken from
// elsewhere has to be escaped by the caller.
TRespostaFalsa TRespostaFalsa::Soap(const QByteArray &corpoDoBody, int status)
{
    TRespostaFalsa r;
    r.Status = status;
    r.Corpo = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
              "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>"
              + corpoDoBody + "</soap:Body></soap:Envelope>";
    return r;
}

TRespostaFalsa TRespostaFalsa::FaultSoap(const QByteArray &motivo)
{
    return Soap("<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
                "<soap:Reason><soap:Text xml:lang=\"pt\">" + motivo + "</soap:Text></soap:Reason></soap:Fault>",
                500);
}

// After the wait the connection is closed without an answer, because Atender writes only for the
// Normal type. To get a late but complete answer, set AtrasoMs on a normal one.
TRespostaFalsa TRespostaFalsa::Atraso(int ms)
{
    TRespostaFalsa r;
    r.Tipo = TTipo::Atrasar;
    r.AtrasoMs = ms;
    return r;
}

// The request is still read and recorded before the connection drops, so it shows in Requisicoes()
// and Contagem().
TRespostaFalsa TRespostaFalsa::Queda()
{
    TRespostaFalsa r;
    r.Tipo = TTipo::Derrubar;
    return r;
}

TServidorSoapFalso::TServidorSoapFalso() : TServidorSoapFalso(TOpcoes{}) {}

TServidorSoapFalso::TServidorSoapFalso(const TOpcoes &opcoes) : d(std::make_unique<Private>()), m_opcoes(opcoes)
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    d->ctx = opcoes.CertificadoDeOutraCA ? ContextoServidorTls(pki.ServidorOutraCertPem, pki.ServidorOutraChavePem)
                                         : ContextoServidorTls(pki.ServidorCertPem, pki.ServidorChavePem);
    // A zero option means TLS 1.2 as the floor. To serve an older version both options must be
    // set: with only the maximum lowered, the floor would lie above it and no version would be
    // left.
    SSL_CTX_set_min_proto_version(d->ctx, opcoes.VersaoTlsMinima ? opcoes.VersaoTlsMinima : TLS1_2_VERSION);
    if (opcoes.VersaoTlsMaxima) {
        SSL_CTX_set_max_proto_version(d->ctx, opcoes.VersaoTlsMaxima);
        if (opcoes.VersaoTlsMaxima < TLS1_2_VERSION)
            SSL_CTX_set_security_level(d->ctx, 0);   // old versions are refused above level 0
    }
    // When required, a missing certificate fails the handshake. When optional, the client may go
    // without, but one it does present must still verify against the test CA.
    if (opcoes.ExigirCertificadoCliente || opcoes.CertificadoClienteOpcional) {
        ExigeSoap(SSL_CTX_load_verify_locations(d->ctx, pki.ArquivoCA.toLocal8Bit().constData(), nullptr) == 1,
              "CA dos clientes");
        SSL_CTX_set_verify(d->ctx,
                           opcoes.ExigirCertificadoCliente ? SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT
                                                           : SSL_VERIFY_PEER,
                           nullptr);
    }
    // A client that stops reading mid-answer must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    // The socket listens before the thread starts, so a client can connect as soon as the
    // constructor returns.
    d->escuta = EscutaLocal(m_porta);
    m_thread = std::thread([this] { Laco(); });
}

TServidorSoapFalso::~TServidorSoapFalso()
{
    // Set first, since it ends both the accept loop and the delays in Atender. Shutting the
    // listener down then stops further connections.
    m_parar = true;
    ::shutdown(d->escuta, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    // The list no longer grows once Laco has been joined, so it is read without the lock. Holding
    // the lock here would deadlock with a thread waiting for it in ProximaResposta.
    for (std::thread &atendimento : m_atendimentos)
        atendimento.join();
}

QString TServidorSoapFalso::Url(const QString &caminho) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_porta).arg(caminho);
}

void TServidorSoapFalso::Enfileirar(const TRespostaFalsa &resposta)
{
    // Queued answers are used once each, in order, and take precedence over the handler.
    std::lock_guard trava(m_mutex);
    m_fila.push_back(resposta);
}

void TServidorSoapFalso::SetTratador(TTratador tratador)
{
    // Can be swapped while requests are being served: ProximaResposta works on a copy, so one
    // already under way keeps the old handler.
    std::lock_guard trava(m_mutex);
    m_tratador = std::move(tratador);
}

QList<TRequisicaoRecebida> TServidorSoapFalso::Requisicoes() const
{
    std::lock_guard trava(m_mutex);
    return m_requisicoes;
}

int TServidorSoapFalso::Contagem(const QByteArray &caminho) const
{
    std::lock_guard trava(m_mutex);
    // The path counts exactly as it stood in the request line, query included. One that was never
    // asked for gives 0.
    return m_contagem.value(caminho);
}

bool TServidorSoapFalso::EsperaFalhasTls(int minimo, int limiteMs) const
{
    // The wait releases the mutex, which Atender needs in order to count a failure. Returns at
    // once if enough have been counted, and false when the time runs out first. Waiting is needed
    // because the client may see its error before the server's thread has counted it.
    std::unique_lock trava(m_mutex);
    return m_contou.wait_for(trava, std::chrono::milliseconds(limiteMs), [&] { return m_falhasTls >= minimo; });
}

void TServidorSoapFalso::Laco()
{
    while (!m_parar) {
        pollfd p{d->escuta, POLLIN, 0};
        // The timeout brings the loop back to m_parar when no client comes.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int cliente = ::accept(d->escuta, nullptr, nullptr);
        if (cliente < 0)
            continue;
        // A client held right before its request leaves (a test's condition waiting for a second
        // workstation's process) may take long on a loaded machine; a silent one is let go after it.
        timeval limite{180, 0};
        setsockopt(cliente, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
        std::lock_guard trava(m_mutex);
        // A thread per connection keeps a delayed answer from holding up the others. The socket is
        // captured by value, as the variable ends with this turn of the loop. Finished threads
        // stay in the list until the destructor joins them.
        m_atendimentos.emplace_back([this, cliente] {
            Atender(cliente);
            ::close(cliente);
        });
    }
}

void TServidorSoapFalso::SetAoReceber(TAoReceber aoReceber)
{
    std::lock_guard trava(m_mutex);
    m_aoReceber = std::move(aoReceber);
}

TRespostaFalsa TServidorSoapFalso::ProximaResposta(const TRequisicaoRecebida &requisicao)
{
    TTratador tratador;
    TAoReceber aoReceber;
    std::optional<TRespostaFalsa> resposta;
    {
        // The lock covers the bookkeeping and the copies, not the calls below. The callbacks can
        // thus use Enfileirar or Requisicoes without deadlock, but they may run on several threads
        // at once and must guard their own data.
        std::lock_guard trava(m_mutex);
        m_requisicoes.append(requisicao);
        ++m_contagem[requisicao.Caminho];
        aoReceber = m_aoReceber;
        if (!m_fila.empty()) {
            resposta = m_fila.front();
            m_fila.pop_front();
        }
        tratador = m_tratador;
    }
    if (!resposta)
        resposta = tratador ? tratador(requisicao) : TRespostaFalsa::Soap({});
    // Called when the answer is already chosen and not yet sent, so whatever the callback queues
    // serves a later request.
    if (aoReceber)
        aoReceber(requisicao);
    return *resposta;
}

void TServidorSoapFalso::Atender(int socket)
{
    SSL *ssl = SSL_new(d->ctx);
    SSL_set_fd(ssl, socket);
    if (SSL_accept(ssl) != 1) {
        {
            std::lock_guard trava(m_mutex);
            ++m_falhasTls;
        }
        // Wakes EsperaFalhasTls, after the lock is released so that the waiter can take it right
        // away.
        m_contou.notify_all();
        ERR_clear_error();
        SSL_free(ssl);
        return;
    }
    TRequisicaoRecebida req;
    req.CertificadoCliente = Subject(ssl);
    if (LerRequisicao(ssl, req)) {
        const TRespostaFalsa resposta = ProximaResposta(req);
        // The delay, or until the server stops.
        const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(resposta.AtrasoMs);
        // Sleeps in short steps instead of once, so that a long delay does not hold up the
        // destructor, which joins this thread.
        while (!m_parar && std::chrono::steady_clock::now() < fim)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (resposta.Tipo == TRespostaFalsa::TTipo::Normal && !m_parar) {
            QByteArray extras;
            // Each header carries its line break in front, because the status line before it is
            // written without one.
            for (const auto &[nome, valor] : resposta.Cabecalhos)
                extras += "\r\n" + nome + ": " + valor;
            // With SemTamanho the length is left out and the client has to read until the
            // connection closes, which the Connection header announces.
            const QByteArray texto = "HTTP/1.1 " + QByteArray::number(resposta.Status) + ' '
                                   + (resposta.TextoStatus.isEmpty() ? TextoPadrao(resposta.Status) : resposta.TextoStatus)
                                   + extras + "\r\nContent-Type: "
                                   + resposta.ContentType
                                   + (resposta.SemTamanho ? QByteArray()
                                                          : "\r\nContent-Length: " + QByteArray::number(resposta.Corpo.size()))
                                   + "\r\nConnection: close\r\n\r\n";
            // In pieces: a client that stops reading ends the exchange early.
            bool escreveu = SSL_write(ssl, texto.constData(), int(texto.size())) > 0;
            // A HEAD gets the head of the same answer: its length, not its body.
            const qsizetype corpo = req.Metodo == "HEAD" ? 0 : resposta.Corpo.size();
            // Pieces of 1 MiB: a body of 2.5 MiB goes out as 1, 1 and 0.5. The first failed write
            // ends the loop, and the size of a piece stays within the int that SSL_write takes.
            for (qsizetype i = 0; escreveu && i < corpo; i += 1 << 20)
                escreveu = SSL_write(ssl, resposta.Corpo.constData() + i,
                                     int(qMin<qsizetype>(1 << 20, corpo - i))) > 0;
            // Sends the TLS closing notice, by which a client that got no length can tell a
            // complete body from a cut one.
            SSL_shutdown(ssl);
        }
        // Derrubar: the connection is closed without a word.
    }
    ERR_clear_error();
    SSL_free(ssl);
}
