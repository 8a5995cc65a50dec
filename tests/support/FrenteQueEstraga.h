#pragma once

#include "ServidorSoapFalso.h"

#include <QByteArray>
#include <QString>

#include <openssl/ssl.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// A front peer over TLS on 127.0.0.1 (the test PKI's server certificate) standing before one fake
// provider: it passes each request on to the provider, over mutual TLS with the test client
// certificate, and the provider's answer back, so the provider does what is asked. One chosen answer
// is spoiled on the way back (Estragar), as a proxy, a gateway or a network would.
class TFrenteQueEstraga
{
public:
    enum class TEstrago {
        Cortada,      // the head announces more than the body that comes, then the connection closes
        NaoDoServico, // status 200 with a body in another format (plain text)
        Html200,      // status 200 with an HTML error page
        Gateway502,   // status 502 "Bad Gateway" with the gateway's HTML page
        Queda,        // the connection is closed without a word
        JsonGateway502, // a gateway's JSON {"message":...} with 502, 504 or 429
        JsonGateway504,
        JsonGateway429,
        JsonVazio,    // status 200 with `{}`
        JsonLista,    // status 200 with `[]`
        JsonTexto,    // status 200 with a JSON string
        FaultDoProxy, // status 500 with a proxy's own SOAP fault
        OutroPrefixo, // the provider's answer as it came, its envelope under the prefix "s:"
        BodyVazio,    // status 200 with an envelope whose Body is empty
        Trocada,      // another answer in its place (Trocar)
        // The provider's own answer made to say two things, or what its status contradicts:
        CopiaVaziaAntes, // SOAP: an empty copy of the answer element before it, in its Body
        DoisBodies,      // SOAP: its Body twice
        FaultAoLado,     // SOAP: a fault before the answer, in its Body
        SobStatus500,    // its body as it came, with status 500
        SobStatus502,    // its body as it came, with status 502
        CodigoRepetido,  // JSON: "Codigo":230 named again at the end (the last one wins in a lax reader)
        MensagemGateway504, // a gateway's {"Mensagem":...} alone, with 504
        // Its bytes as ISO-8859-1, declared so in the Content-Type: read as it is.
        Latin1,
    };

    // The provider at `destino` (scheme, host and port: "https://127.0.0.1:1234").
    explicit TFrenteQueEstraga(const QString &destino);

    // The same address's path, on this front.
    QString Url(const QString &enderecoDoProvedor) const;
    // The answer to the next request whose path, SOAP action or body holds the mark is spoiled so.
    // Each call adds one spoil: a request takes the first one whose mark it holds. semRepassar: the
    // front answers alone, the request never passed on to the provider.
    void Estragar(const QByteArray &marca, TEstrago estrago, bool semRepassar = false);
    // The provider's answer to the next request holding the mark is replaced by `resposta`.
    void Trocar(const QByteArray &marca, const TRespostaFalsa &resposta);
    // How many answers were spoiled.
    int Estragadas() const;
    // The port it listens at.
    int Porta() const { return m_servidor.Porta(); }

private:
    TRespostaFalsa Repassar(const TRequisicaoRecebida &requisicao);

    struct TLiberaContexto
    {
        void operator()(SSL_CTX *ctx) const { SSL_CTX_free(ctx); }
    };

    QString m_destino;
    std::unique_ptr<SSL_CTX, TLiberaContexto> m_contexto; // to the provider, with the client certificate
    mutable std::mutex m_mutex;
    struct TPendente
    {
        QByteArray marca;
        TEstrago estrago;
        bool semRepassar;
        TRespostaFalsa troca; // Trocada's answer
    };
    std::vector<TPendente> m_pendentes; // the spoils still to come, by mark
    int m_estragadas = 0;
    TServidorSoapFalso m_servidor; // last: its thread stops before the rest goes
};

const char *NomeEstrago(TFrenteQueEstraga::TEstrago estrago);
