#include "TlsTeste.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {
void ExigeTls(bool ok, const char *passo)
{
    if (!ok)
        throw std::runtime_error(std::string("servidor falso: ") + passo);
}

struct LiberaBio { void operator()(BIO *b) const { BIO_free(b); } };
using BioPtr = std::unique_ptr<BIO, LiberaBio>;
} // namespace

int EscutaLocal(int &porta)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    ExigeTls(s >= 0, "socket");
    const int um = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco) != 0 || ::listen(s, 16) != 0) {
        ::close(s);
        ExigeTls(false, "bind/listen");
    }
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
        const bool usado = cert && SSL_CTX_use_certificate(ctx, cert) == 1;
        X509_free(cert);
        ExigeTls(usado, "certificado do servidor");
        while (X509 *cadeia = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
            SSL_CTX_add_extra_chain_cert(ctx, cadeia);   // the context takes it
        ERR_clear_error();
        bio.reset(BIO_new_mem_buf(chavePem.constData(), int(chavePem.size())));
        EVP_PKEY *chave = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
        const bool aceita = chave && SSL_CTX_use_PrivateKey(ctx, chave) == 1;
        EVP_PKEY_free(chave);
        ExigeTls(aceita, "chave do servidor");
    } catch (...) {
        SSL_CTX_free(ctx);
        throw;
    }
    return ctx;
}
