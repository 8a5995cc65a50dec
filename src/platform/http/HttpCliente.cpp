/*
 * Sends one HTTP request per call through libcurl and turns the outcome into a THttpResposta or an
 * exception. HttpRequisicao sets up a new handle, and libcurl calls back into the functions here
 * for body, headers, progress and the check before sending. That check asks the thread's
 * TCondicaoDoEnvio objects, which can hold the request back, and notes in them what left,
 * described by the innermost TPedidoQueAltera. Both kinds of object register in thread-local
 * state, so they act on requests made by the thread that created them. The address helpers read an
 * address as libcurl does, to refuse it or to strip its credentials for the log.
 */
#include "HttpCliente.h"

#include "Curl.h"
#include "util/uLogErro.h"

#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>
#include <exception>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// The conditions of the thread's requests, in the order they were made.
thread_local std::vector<TCondicaoDoEnvio *> t_condicoes;
// The innermost TPedidoQueAltera of the thread.
thread_local TPedidoQueAltera *t_pedidoQueAltera = nullptr;

// Where Recebe puts the body: in destino when there is one, else in corpo. recebidos runs across
// the calls of one transfer, and excedeu tells a body over the limit from a failed write, since
// libcurl reports both as the same write error.
struct TCorpoLimitado
{
    QByteArray *corpo;
    QIODevice *destino;
    qint64 limite;
    qint64 recebidos = 0;
    bool excedeu = false;
};

size_t Recebe(char *dados, size_t tamanho, size_t n, void *destino)
{
    auto *d = static_cast<TCorpoLimitado *>(destino);
    const qint64 bytes = qint64(tamanho * n);
    // Checked before anything is stored. With a limit of 1000 and 900 received, a block of 100 is
    // taken and one of 101 is refused whole.
    if (d->recebidos + bytes > d->limite) {
        d->excedeu = true;
        return 0; // libcurl stops the transfer
    }
    d->recebidos += bytes;
    // A short write returns 0, which differs from the count libcurl expects and ends the transfer.
    if (d->destino)
        return d->destino->write(dados, bytes) == bytes ? tamanho * n : 0;
    d->corpo->append(dados, qsizetype(bytes));
    return tamanho * n;
}

// Called by libcurl for each header line. The blank line that closes the head matches neither
// branch, and the full count is returned because libcurl takes any other for an error.
size_t RecebeCabecalho(char *dados, size_t tamanho, size_t n, void *destino)
{
    const QByteArray linha = QByteArray(dados, qsizetype(tamanho * n)).trimmed();
    const qsizetype doisPontos = linha.indexOf(':');
    if (doisPontos > 0)
        static_cast<THttpResposta *>(destino)->Cabecalhos.append(
            {linha.left(doisPontos).trimmed(), linha.mid(doisPontos + 1).trimmed()});
    else if (linha.startsWith("HTTP/")) {
        // A new response begins: "HTTP/1.1 404 Not Found".
        auto *resposta = static_cast<THttpResposta *>(destino);
        // With redirects, each response brings its own head; clearing here leaves only the headers
        // of the last one.
        resposta->Cabecalhos.clear();
        // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the text from 13 on is "Not
        // Found". "HTTP/2 200" has no second space and gives an empty text.
        const qsizetype espaco = linha.indexOf(' ');
        const qsizetype segundo = espaco < 0 ? -1 : linha.indexOf(' ', espaco + 1);
        resposta->TextoStatus = segundo < 0 ? QString() : QString::fromUtf8(linha.mid(segundo + 1).trimmed());
    }
    return tamanho * n;
}

int Progresso(void *config, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // An empty callback is allowed. Returning 0 tells libcurl to go on.
    const auto &progresso = static_cast<const THttpConfig *>(config)->Progresso;
    if (progresso)
        progresso();
    return 0;
}

int CodigoInterno(CURLcode codigo)
{
    // Several libcurl codes share one number, and TextoFalhaTransporte picks some of its texts by
    // that number, so a change here must be matched there.
    switch (codigo) {
    case CURLE_OPERATION_TIMEDOUT: return 10060;
    case CURLE_COULDNT_CONNECT: return 10061;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return 11001;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING: return 10054;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return 12175;
    default: return 12030;
    }
}

// Our words for a transport failure; the library's own text goes to the log.
QString TextoFalhaTransporte(CURLcode codigo, int interno, const QString &host)
{
    const QString servidor = u"o servidor \"%1\""_s.arg(host);
    // The libcurl code comes first because a host and a proxy that are not found share 11001 but
    // need different texts. The switch on interno below sees only what is left.
    switch (codigo) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return u"Erro na comunicação HTTP: %1 não foi encontrado. Verifique a conexão com a internet e o endereço "
               "do serviço."_s.arg(servidor);
    case CURLE_COULDNT_RESOLVE_PROXY: return u"Erro na comunicação HTTP: o proxy configurado não foi encontrado."_s;
    case CURLE_COULDNT_CONNECT:
        return u"Erro na comunicação HTTP: não foi possível conectar ao servidor \"%1\" (conexão recusada ou "
               "servidor fora de alcance)."_s.arg(host);
    default: break;
    }
    switch (interno) {
    case 10060: return u"Tempo de conexão esgotado: %1 não respondeu a tempo."_s.arg(servidor);
    case 12175:
        return u"Falha na conexão segura (TLS) com %1: o certificado do servidor ou o do cliente não foi "
               "aceito."_s.arg(servidor);
    case 10054: return u"Erro na comunicação HTTP: a conexão com %1 foi interrompida sem resposta."_s.arg(servidor);
    default: return u"Erro na comunicação HTTP: falha na comunicação com %1."_s.arg(servidor);
    }
}

// Nothing of the request was handed to the connection: neither its head nor its body.
bool NadaEnviado(CURL *c)
{
    curl_off_t corpo = 0;
    long cabecalho = 0;
    // If libcurl cannot tell, the answer is false: the request counts as possibly sent. A refused
    // connection gives 0 and 0, so true; a timeout after a 300-byte head gives false.
    if (curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &corpo) != CURLE_OK
        || curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &cabecalho) != CURLE_OK)
        return false;
    return corpo <= 0 && cabecalho <= 0;
}

// For string options whose text libcurl copies, so a temporary may be passed. CURLOPT_POSTFIELDS
// is not copied and must not be set this way.
void Define(CURL *c, CURLoption opcao, const QByteArray &valor)
{
    curl_easy_setopt(c, opcao, valor.constData());
}

long VersaoTls(const THttpConfig &config)
{
    // The minimum and the maximum sit in different bits of one long, so they can be or-ed: minimum
    // 1.2 with maximum 1.3 gives CURL_SSLVERSION_TLSv1_2 | CURL_SSLVERSION_MAX_TLSv1_3. Without a
    // maximum the upper bits stay zero and libcurl chooses.
    long versao = config.VersaoMinima == TVersaoTLS::TLSv1_3 ? CURL_SSLVERSION_TLSv1_3 : CURL_SSLVERSION_TLSv1_2;
    if (config.VersaoMaxima)
        versao |= *config.VersaoMaxima == TVersaoTLS::TLSv1_3 ? CURL_SSLVERSION_MAX_TLSv1_3 : CURL_SSLVERSION_MAX_TLSv1_2;
    return versao;
}

void ConfigurarTls(CURL *c, const THttpConfig &config)
{
    VerificaServidorCurl(c, config.ArquivoCA, VersaoTls(config));
    if (!config.CertificadoClientePem.isEmpty()) {
        // curl_blob wants a non-const pointer, hence the cast. CURL_BLOB_COPY makes libcurl keep
        // its own copy, so certificate and key go from memory to the handle without a file.
        curl_blob cert{const_cast<char *>(config.CertificadoClientePem.constData()),
                       size_t(config.CertificadoClientePem.size()), CURL_BLOB_COPY};
        curl_blob chave{const_cast<char *>(config.ChaveClientePem.constData()),
                        size_t(config.ChaveClientePem.size()), CURL_BLOB_COPY};
        curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &cert);
        curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "PEM");
        curl_easy_setopt(c, CURLOPT_SSLKEY_BLOB, &chave);
        curl_easy_setopt(c, CURLOPT_SSLKEYTYPE, "PEM");
    }
}

void ConfigurarProxy(CURL *c, const THttpConfig &config)
{
    // With no host set, no proxy option is given, and libcurl then follows its own default, the
    // proxy environment variables.
    if (config.ProxyHost.trimmed().isEmpty())
        return;
    // Host "proxy" and port "8080" become "proxy:8080"; without a port libcurl uses its default
    // one.
    QString proxy = config.ProxyHost.trimmed();
    if (!config.ProxyPort.trimmed().isEmpty())
        proxy += u':' + config.ProxyPort.trimmed();
    Define(c, CURLOPT_PROXY, proxy.toUtf8());
    // User and password go in as separate options, so a ":" in the user name is not taken for the
    // separator. A password without a user is ignored.
    if (!config.ProxyUser.isEmpty()) {
        Define(c, CURLOPT_PROXYUSERNAME, config.ProxyUser.toUtf8());
        Define(c, CURLOPT_PROXYPASSWORD, config.ProxyPass.toUtf8());
    }
}
} // namespace

namespace {
struct LiberaUrlCurl { void operator()(CURLU *u) const { curl_url_cleanup(u); } };

// A part of the address as libcurl reads it; empty when it has none.
QByteArray ParteUrl(CURLU *u, CURLUPart parte)
{
    // libcurl allocates the text, so it is copied and freed with curl_free. A part the address
    // lacks comes back as an error code and reads as empty too.
    char *valor = nullptr;
    if (curl_url_get(u, parte, &valor, 0) != CURLUE_OK || !valor)
        return {};
    QByteArray texto(valor);
    curl_free(valor);
    return texto;
}

// The address as this client reads it: the text trimmed, parsed with the flags libcurl parses
// CURLOPT_URL with when no default protocol is set, so an address without a scheme is taken as
// the client guesses it. Whatever asks how an address reads asks this.
struct TEnderecoLido
{
    std::unique_ptr<CURLU, LiberaUrlCurl> url{curl_url()};
    bool lido = false;

    explicit TEnderecoLido(const QString &texto)
    {
        // lido stays false when the handle could not be made or the text is no address.
        // "servico/x" has no scheme and is read as http; a scheme libcurl cannot transfer is still
        // parsed.
        lido = url && curl_url_set(url.get(), CURLUPART_URL, texto.trimmed().toUtf8().constData(),
                                   CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    }
};

// Where the authority starts: past "scheme:" and the slashes that follow it (without a slash the
// client takes "scheme:" for a user name).
qsizetype InicioAutoridade(const QString &url)
{
    static const QRegularExpression esquema(u"^\\s*[A-Za-z][A-Za-z0-9+.-]*:(?=[/\\\\])"_s);
    const QRegularExpressionMatch m = esquema.match(url);
    qsizetype i = m.hasMatch() ? m.capturedEnd() : 0;
    while (i < url.size() && (url.at(i) == u'/' || url.at(i) == u'\\' || url.at(i).isSpace()))
        ++i;
    return i;
}

} // namespace

// Works on the text itself and not on an address rebuilt by libcurl, so whatever is not
// credentials stays as it was written.
QString EnderecoSemCredenciais(const QString &url)
{
    const qsizetype inicio = InicioAutoridade(url);
    const qsizetype arroba = url.indexOf(u'@', inicio);
    if (arroba < 0)
        return url;
    const TEnderecoLido lido(url);
    if (!lido.lido) // the client reads no address: anything up to the last "@" may be a password
        return url.first(inicio) + url.sliced(url.lastIndexOf(u'@') + 1);
    CURLU *u = lido.url.get();
    const bool usuario = !ParteUrl(u, CURLUPART_USER).isEmpty() || !ParteUrl(u, CURLUPART_PASSWORD).isEmpty()
        || !ParteUrl(u, CURLUPART_OPTIONS).isEmpty();
    // An "@" the client reads past the host (path, query, fragment) is the address's own. User
    // information ends at the first "@": the scheme and the slashes before it hold none.
    if (!usuario)
        return url;
    return url.first(inicio) + url.sliced(arroba + 1);
}

// Returns the reason for refusing the address, or an empty text when it is accepted.
QString RecusaEnderecoComSenha(const QString &url)
{
    const TEnderecoLido lido(url);
    const bool https = lido.lido ? ParteUrl(lido.url.get(), CURLUPART_SCHEME) == "https"
                                 : url.trimmed().startsWith(u"https:/"_s, Qt::CaseInsensitive);
    if (!https)
        return u"o endereço do serviço não usa HTTPS."_s;
    if (!lido.lido)
        return u"o endereço do serviço não é um endereço válido (escreva \"/\", \"?\", \"#\" e \"@\" do usuário e da "
               u"senha como %2F, %3F, %23 e %40)."_s;
    return {};
}

TCondicaoDoEnvio::TCondicaoDoEnvio(std::function<void(const QString &url)> verificar)
    : m_verificar(std::move(verificar))
{
    // The list keeps a bare pointer, so the object must end on the thread that made it: the
    // destructor searches only its own thread's list.
    t_condicoes.push_back(this);
}

TCondicaoDoEnvio::~TCondicaoDoEnvio()
{
    // Removed by value, so conditions may end in any order.
    std::erase(t_condicoes, this);
}

void TCondicaoDoEnvio::VerificarTodas(const QString &url)
{
    // A copy: a condition may make or end others while it runs.
    const std::vector<TCondicaoDoEnvio *> condicoes = t_condicoes;
    // Compares addresses without touching the object, since a condition in the copy may have been
    // destroyed by one that ran before it.
    const auto viva = [](const TCondicaoDoEnvio *c) {
        return std::find(t_condicoes.cbegin(), t_condicoes.cend(), c) != t_condicoes.cend();
    };
    for (const TCondicaoDoEnvio *condicao : condicoes) {
        if (!viva(condicao))
            continue;
        // The first refusal ends the round. An EPedidoRetido goes on as it is; other errors become
        // one with the same text, so a condition that fails holds the request back just like one
        // that says no.
        try {
            condicao->m_verificar(url);
        } catch (const EPedidoRetido &) {
            throw;
        } catch (const Exception &e) {
            throw EPedidoRetido(e.Message());
        } catch (const std::exception &e) {
            throw EPedidoRetido(QString::fromUtf8(e.what()));
        }
    }
    // Reached only when no condition refused, so m_partidos counts requests let go, not attempts.
    // With no TPedidoQueAltera in scope the request is counted but leaves no entry in m_saidos.
    for (TCondicaoDoEnvio *condicao : t_condicoes) {
        ++condicao->m_partidos;
        if (t_pedidoQueAltera)
            condicao->m_saidos.append(t_pedidoQueAltera->m_pedido);
    }
}

TPedidoQueAltera::TPedidoQueAltera(QString oQueSai, QString oQueResolve)
    : TPedidoQueAltera(TPedidoSaido{std::move(oQueSai), std::move(oQueResolve)})
{ }

// m_anterior takes the enclosing object before the body replaces it, so scopes can nest: a request
// made in the inner one is noted under the inner description only.
TPedidoQueAltera::TPedidoQueAltera(TPedidoSaido pedido) : m_pedido(std::move(pedido)), m_anterior(t_pedidoQueAltera)
{
    t_pedidoQueAltera = this;
}

TPedidoQueAltera::~TPedidoQueAltera()
{
    // Gives the place back to the enclosing object; this holds only if the objects end in the
    // reverse order of their creation.
    t_pedidoQueAltera = m_anterior;
}

namespace {
// The thread's conditions, asked by libcurl once the connection is made and before the request's
// first byte. No exception crosses libcurl: it is kept, the transfer aborted, and it is thrown
// again after curl_easy_perform.
struct TVerificacaoAntesDoPedido
{
    const QString *url;
    std::exception_ptr recusa;
};

// libcurl calls this inside curl_easy_perform on the calling thread, so VerificarTodas sees the
// conditions of whoever called HttpRequisicao.
int VerificaAntesDoPedido(void *dados, char *, char *, int, int)
{
    auto *v = static_cast<TVerificacaoAntesDoPedido *>(dados);
    try {
        TCondicaoDoEnvio::VerificarTodas(*v->url);
        return CURL_PREREQFUNC_OK;
    } catch (...) {
        v->recusa = std::current_exception();
        return CURL_PREREQFUNC_ABORT;
    }
}
} // namespace

// After the transfer the outcomes are tested in order: a refusal by a condition, a response over
// the limit, a transport failure, then the status. With validarStatus false a 404 is returned like
// any response. The locals handed to libcurl by address must live until curl_easy_perform returns.
THttpResposta HttpRequisicao(const QByteArray &metodo, const QString &url, const QByteArray &corpo,
                             const QList<QPair<QByteArray, QByteArray>> &cabecalhos,
                             const THttpConfig &config, bool validarStatus)
{
    const CurlPtr c = NovoCurl();
    if (!c)
        throw EHttpException(u"Não foi possível iniciar o cliente HTTP."_s, 12030);
    THttpResposta resposta;
    // Stays empty when libcurl has no detail to give; the log then uses the general text of the
    // code.
    char erro[CURL_ERROR_SIZE] = {};
    const QByteArray urlUtf8 = url.trimmed().toUtf8();

    curl_easy_setopt(c.get(), CURLOPT_URL, urlUtf8.constData());
    curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which does not work in a program with
    // several threads.
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, Recebe);
    // Counts the bytes as they come, which also covers a body whose length is not announced, such
    // as a chunked one.
    TCorpoLimitado corpoLimitado{&resposta.Corpo, config.Destino, config.TamanhoMaximo};
    curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &corpoLimitado);
    // An announced length past the limit is refused before the body comes.
    curl_easy_setopt(c.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(config.TamanhoMaximo));
    curl_easy_setopt(c.get(), CURLOPT_HEADERFUNCTION, RecebeCabecalho);
    curl_easy_setopt(c.get(), CURLOPT_HEADERDATA, &resposta);
    curl_easy_setopt(c.get(), CURLOPT_XFERINFOFUNCTION, Progresso);
    curl_easy_setopt(c.get(), CURLOPT_XFERINFODATA, &config);
    // libcurl leaves the progress function uncalled unless this is 0.
    curl_easy_setopt(c.get(), CURLOPT_NOPROGRESS, 0L);
    // Zero or less leaves libcurl's default, which is no limit on the whole transfer.
    if (config.TimeOutMs > 0)
        curl_easy_setopt(c.get(), CURLOPT_TIMEOUT_MS, long(config.TimeOutMs));
    if (config.TimeOutConexaoMs > 0)
        curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT_MS, long(config.TimeOutConexaoMs));
    if (config.Http11)
        curl_easy_setopt(c.get(), CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Otherwise a redirect is not followed: a 302 comes back as the response, and with
    // validarStatus it is thrown as an error.
    if (config.MaxRedirecionamentos > 0) {
        // The next address is verified like the first, and never leaves HTTPS.
        curl_easy_setopt(c.get(), CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c.get(), CURLOPT_MAXREDIRS, long(config.MaxRedirecionamentos));
        curl_easy_setopt(c.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    }
    if (metodo == "POST") {
        curl_easy_setopt(c.get(), CURLOPT_POST, 1L);
        // The explicit size lets the body hold NUL bytes; without it libcurl would measure up to
        // the first one. The body is not copied, so corpo must stay unchanged during the transfer.
        curl_easy_setopt(c.get(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(corpo.size()));
        curl_easy_setopt(c.get(), CURLOPT_POSTFIELDS, corpo.constData());
    } else if (metodo == "HEAD") {
        // The head only: no body follows, whatever length it announces.
        curl_easy_setopt(c.get(), CURLOPT_NOBODY, 1L);
    } else if (metodo != "GET") {
        // Replaces only the method's name; it is the body set below that makes libcurl send one.
        // For GET and HEAD corpo is ignored.
        curl_easy_setopt(c.get(), CURLOPT_CUSTOMREQUEST, metodo.constData());
        if (!corpo.isEmpty()) {
            curl_easy_setopt(c.get(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(corpo.size()));
            curl_easy_setopt(c.get(), CURLOPT_POSTFIELDS, corpo.constData());
        }
    }
    ConfigurarTls(c.get(), config);
    ConfigurarProxy(c.get(), config);

    // Appending returns the head of the same list, so ownership is released first; otherwise reset
    // would free the list just extended. libcurl does not copy the list, which must outlive the
    // transfer.
    CurlListaPtr lista;
    // libcurl would add "Expect: 100-continue" to larger posts; the services do not use it.
    lista.reset(curl_slist_append(lista.release(), "Expect:"));
    for (const auto &[nome, valor] : cabecalhos)
        lista.reset(curl_slist_append(lista.release(), (nome + ": " + valor).constData()));
    curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, lista.get());

    // The last moment before anything of the request leaves: connected, before its first byte.
    TVerificacaoAntesDoPedido verificacao{&url, nullptr};
    curl_easy_setopt(c.get(), CURLOPT_PREREQFUNCTION, VerificaAntesDoPedido);
    curl_easy_setopt(c.get(), CURLOPT_PREREQDATA, &verificacao);
    const CURLcode codigo = curl_easy_perform(c.get());
    // Tested before codigo: libcurl reports the refusal as an aborted transfer, which would
    // otherwise be logged and thrown as a communication failure.
    if (verificacao.recusa)
        std::rethrow_exception(verificacao.recusa);
    // Stays 0 when no response came.
    long status = 0;
    curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &status);
    resposta.Status = int(status);
    // excedeu covers a body that grew past the limit, the libcurl code one announced as too long.
    // What was already written to config.Destino stays there.
    if (corpoLimitado.excedeu || codigo == CURLE_FILESIZE_EXCEEDED) {
        resposta.Corpo = QByteArray();
        throw EHttpException(LimitesEntrada::TextoRecusaTamanho(u"A resposta do servidor"_s, config.TamanhoMaximo),
                             12030, resposta.Status);
    }
    if (codigo != CURLE_OK) {
        const QString detalhe = erro[0] ? QString::fromUtf8(erro) : QString::fromUtf8(curl_easy_strerror(codigo));
        const int interno = CodigoInterno(codigo);
        const bool nadaEnviado = NadaEnviado(c.get());
        // Parsed to show the host alone in the message, without user, password or path.
        const TEnderecoLido endereco(url);
        GravaLogFuncao(
            u"HttpRequisicao"_s,
            u"%1 %2: %3 (libcurl %4, código interno %5, %6)"_s.arg(
                QString::fromLatin1(metodo),
                EnderecoSemCredenciais(url.trimmed()).section(u'?', 0, 0).section(u'#', 0, 0), detalhe,
                QString::number(int(codigo)), QString::number(interno),
                nadaEnviado ? u"nada enviado"_s : u"pedido enviado no todo ou em parte"_s),
            false);
        // nadaEnviado goes along so that the caller can tell a request that never left from one
        // the server may have acted on.
        throw EHttpException(TextoFalhaTransporte(codigo, interno,
                                                  endereco.lido ? QString::fromUtf8(ParteUrl(endereco.url.get(),
                                                                                             CURLUPART_HOST))
                                                                : QString()),
                             interno, resposta.Status,
                             nadaEnviado);
    }
    // The 0 sets a bad status apart from transport failures, whose number is never 0. When the
    // body went to config.Destino, Corpo is empty and the message has only the status.
    if (validarStatus && (status < 200 || status > 299))
        throw EHttpException(u"Erro HTTP: %1\r\n%2"_s.arg(status).arg(QString::fromUtf8(resposta.Corpo)), 0,
                             resposta.Status);
    return resposta;
}
