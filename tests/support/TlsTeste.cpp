/*
 * Sets up the two ends of a local TLS conversation for tests: a loopback listening socket, and
 * server and client contexts loaded from PEM text. Both context builders take the same path:
 * create the context, load the certificate through a memory BIO, then attach a key from ChaveLida,
 * freeing the context if a step throws. The caller owns the returned descriptor or context and has
 * to release it. The key cache is shared between the two builders and guarded by its own mutex.
 */
#include "TlsTeste.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {
// Throws when `ok` is false, so a raw handle held at that point must be closed first or sit inside
// a try block that frees it.
void ExigeTls(bool ok, const char *passo)
{
    if (!ok)
        throw std::runtime_error(std::string("servidor falso: ") + passo);
}

struct LiberaBio { void operator()(BIO *b) const { BIO_free(b); } };
using BioPtr = std::unique_ptr<BIO, LiberaBio>;

// A key read from its PEM once per program: OpenSSL's decoders cost more than the handshakes of a
// test, and every fake peer of every test loads one of the same few keys. Kept to the program's end.
EVP_PKEY *ChaveLida(const QByteArray &chavePem)
{
    struct LiberaChave { void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); } };
    static std::mutex trava;
    // Entries are not erased, and a std::map does not move its nodes, so a pointer handed out
    // stays valid while other keys are added.
    static std::map<QByteArray, std::unique_ptr<EVP_PKEY, LiberaChave>> lidas;
    // Held through the parsing as well, so two threads asking for the same key do not both decode
    // it.
    std::lock_guard travado(trava);
    if (const auto it = lidas.find(chavePem); it != lidas.end())
        return it->second.get();
    BioPtr bio(BIO_new_mem_buf(chavePem.constData(), int(chavePem.size())));
    EVP_PKEY *chave = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    // A PEM that cannot be read is not cached: null goes back to the caller, which checks it, and
    // a later call tries again.
    if (chave)
        lidas.emplace(chavePem, chave);
    return chave;
}
} // namespace

int EscutaLocal(int &porta)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    ExigeTls(s >= 0, "socket");
    const int um = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in endereco{};
    // The port stays zero from the initialisation above, which is what asks the system for a free
    // one.
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The descriptor is a plain int with no owner, hence the close before the exception.
    if (::bind(s, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco) != 0 || ::listen(s, 16) != 0) {
        ::close(s);
        ExigeTls(false, "bind/listen");
    }
    // The chosen port is known only after bind; it comes back in network byte order.
    socklen_t tamanho = sizeof endereco;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&endereco), &tamanho);
    porta = ntohs(endereco.sin_port);
    return s;
}

SSL_CTX *ContextoServidorTls(const QByteArray &certPem, const QByteArray &chavePem)
{
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    ExigeTls(ctx, "contexto TLS");
    try {
        BioPtr bio(BIO_new_mem_buf(certPem.constData(), int(certPem.size())));
        X509 *cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
        // The context takes its own reference to the certificate, so ours is released whether or
        // not this worked, and before the check below can throw.
        const bool usado = cert && SSL_CTX_use_certificate(ctx, cert) == 1;
        X509_free(cert);
        ExigeTls(usado, "certificado do servidor");
        // The same BIO carries on after the first certificate, so the PEM must hold the server's
        // own certificate first and its chain after it.
        while (X509 *cadeia = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
            SSL_CTX_add_extra_chain_cert(ctx, cadeia);   // the context takes it
        // The loop ends on a failed read, which leaves an error in this thread's OpenSSL queue; a
        // later TLS call could mistake it for its own.
        ERR_clear_error();
        EVP_PKEY *chave = ChaveLida(chavePem);
        // Comes after the certificate because OpenSSL then checks that the two match; a key of
        // another certificate fails here. The context adds a reference, so the cached key survives
        // SSL_CTX_free.
        ExigeTls(chave && SSL_CTX_use_PrivateKey(ctx, chave) == 1, "chave do servidor");
    } catch (...) {
        SSL_CTX_free(ctx);
        throw;
    }
    return ctx;
}

SSL_CTX *ContextoClienteTls(const QString &arquivoCa, const QByteArray &certPem, const QByteArray &chavePem)
{
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    ExigeTls(ctx, "contexto TLS do cliente");
    try {
        ExigeTls(SSL_CTX_load_verify_locations(ctx, arquivoCa.toLocal8Bit().constData(), nullptr) == 1, "CA do cliente");
        // Makes the handshake fail when the server's chain does not lead to one of the CAs loaded
        // above.
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        // One certificate is read here; unlike in the server context, further ones in the PEM are
        // not sent as a chain.
        BioPtr bio(BIO_new_mem_buf(certPem.constData(), int(certPem.size())));
        X509 *cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
        const bool usado = cert && SSL_CTX_use_certificate(ctx, cert) == 1;
        X509_free(cert);
        ExigeTls(usado, "certificado do cliente");
        EVP_PKEY *chave = ChaveLida(chavePem);
        ExigeTls(chave && SSL_CTX_use_PrivateKey(ctx, chave) == 1, "chave do cliente");
    } catch (...) {
        SSL_CTX_free(ctx);
        throw;
    }
    return ctx;
}
