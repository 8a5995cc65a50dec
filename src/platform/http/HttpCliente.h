#pragma once

#include "Exception.h"
#include "util/LimitesEntrada.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

// A failed HTTP exchange. CodigoInterno carries the network error number the callers know
// from the original platform: 10060 time-out, 10061 refused, 10054 reset, 11001 unknown
// host, 12175 TLS failure (server or client certificate), 12030 other transport errors;
// 0 for an HTTP error status (Status() holds it). The message is ours, in Portuguese; the
// library's own text of a transport failure is in the error log.
class EHttpException : public Exception
{
public:
    EHttpException(const QString &mensagem, int codigoInterno, int status = 0, bool nadaEnviado = false)
        : Exception(mensagem), m_codigoInterno(codigoInterno), m_status(status), m_nadaEnviado(nadaEnviado)
    { }
    int CodigoInterno() const { return m_codigoInterno; }
    int Status() const { return m_status; }
    // No byte of the request left this machine (the name, the connection or the TLS handshake
    // failed first): the peer cannot have acted on it.
    bool NadaEnviado() const { return m_nadaEnviado; }

private:
    int m_codigoInterno;
    int m_status;
    bool m_nadaEnviado;
};

// A request a condition of its thread (TCondicaoDoEnvio) held back: nothing of it left this
// machine (it was held after the connection was made, before its first byte). The message is
// the condition's.
class EPedidoRetido : public Exception
{
public:
    using Exception::Exception;
};

// A request that left while a condition lived and that changes what the peer holds (see
// TPedidoQueAltera): what it carried and what settles it, in the clerk's words.
struct TPedidoSaido
{
    QString OQueSaiu;      // "o MDF-e de chave ..."
    QString OQueResolve;   // a whole sentence: what the next action does about it
};

// What must hold for the requests of the thread that made it to leave, while it lives:
// HttpRequisicao calls every one of the thread's, in the order they were made, with the address,
// right before each request leaves (once the connection and the TLS handshake are made, before
// the request's first byte). One that throws ends the request unsent (EPedidoRetido, with its
// message). Each condition keeps what left under it that changes the peer's state.
class TCondicaoDoEnvio
{
public:
    explicit TCondicaoDoEnvio(std::function<void(const QString &url)> verificar);
    ~TCondicaoDoEnvio();
    TCondicaoDoEnvio(const TCondicaoDoEnvio &) = delete;
    TCondicaoDoEnvio &operator=(const TCondicaoDoEnvio &) = delete;

    // Every condition of the calling thread; throws EPedidoRetido. When all hold, the request
    // counts as left for each of them.
    static void VerificarTodas(const QString &url);
    // The requests that change the peer's state and left while this condition lived, in order.
    const QList<TPedidoSaido> &Saidos() const { return m_saidos; }
    // How many requests left while this condition lived, whatever they carried.
    int Partidos() const { return m_partidos; }

private:
    std::function<void(const QString &)> m_verificar;
    QList<TPedidoSaido> m_saidos;
    int m_partidos = 0;
};

// While it lives, the requests of its thread change what the peer holds (a manifest's reception,
// a CIOT declaration): one that leaves is kept by every condition of the thread (Saidos), so a
// later request held back can say what left. Requests made outside one are not kept.
class TPedidoQueAltera
{
public:
    TPedidoQueAltera(QString oQueSai, QString oQueResolve);
    explicit TPedidoQueAltera(TPedidoSaido pedido);
    ~TPedidoQueAltera();
    TPedidoQueAltera(const TPedidoQueAltera &) = delete;
    TPedidoQueAltera &operator=(const TPedidoQueAltera &) = delete;

private:
    friend class TCondicaoDoEnvio;
    TPedidoSaido m_pedido;
    TPedidoQueAltera *m_anterior;
};

enum class TVersaoTLS { TLSv1_2, TLSv1_3 };

// Settings of one blocking HTTPS exchange. The server is always verified (TLS 1.2 or later)
// against the system roots, or against ArquivoCA alone when one is given.
struct THttpConfig
{
    int TimeOutMs = 5000;              // whole exchange; 0 = libcurl's default
    int TimeOutConexaoMs = 0;          // connecting (TCP and TLS); 0 = libcurl's default
    QString ProxyHost;                 // empty: no proxy
    QString ProxyPort;
    QString ProxyUser;
    QString ProxyPass;
    QString ArquivoCA;                 // PEM file of trusted CAs
    TVersaoTLS VersaoMinima = TVersaoTLS::TLSv1_2;
    std::optional<TVersaoTLS> VersaoMaxima;   // none: the newest the library knows
    bool Http11 = false;               // HTTP/1.1 only (no HTTP/2), so the status text comes too
    int MaxRedirecionamentos = 0;      // redirects followed, each to an HTTPS address only
    QByteArray CertificadoClientePem;  // client certificate (and chain), from memory
    QByteArray ChaveClientePem;        // its unencrypted private key, from memory
    // The largest body read; a longer one (announced or not) ends the exchange with
    // EHttpException, code 12030, and nothing of it is kept.
    qint64 TamanhoMaximo = LimitesEntrada::TamanhoMaximo;
    // Open for writing: the body is written there as it comes instead of into Corpo (a
    // download to disk); a failed write ends the exchange.
    QIODevice *Destino = nullptr;
    // Called while waiting, so a window can keep painting. Must not throw.
    std::function<void()> Progresso;
};

struct THttpResposta
{
    int Status = 0;
    QString TextoStatus;               // the reason phrase of the status line ("Not Found")
    QByteArray Corpo;                  // the body, whatever the status
    QList<QPair<QByteArray, QByteArray>> Cabecalhos;
};

// The address without its user information ("user:password@" or "user;options@"), found as this
// client reads addresses (libcurl's URL parser with the client's own flags, the text trimmed):
// what may be kept or shown of an address. The rest of the text stays as it was, the scheme as
// written included; an "@" the client reads in the path, query or fragment stays. Where the
// client reads no address in the text, everything from the start of the authority to the last
// "@" goes.
QString EnderecoSemCredenciais(const QString &url);
// Why an address may not carry a password or token, in the system's words ("o endereço do
// serviço não usa HTTPS."), or empty when it may: the client does not read it as HTTPS, or reads
// no address in it (an unencoded "@" in a password, or a "/", "?" or "#" in a password that is
// not all digits).
QString RecusaEnderecoComSenha(const QString &url);

// One blocking request through libcurl, once the thread's conditions hold (TCondicaoDoEnvio,
// asked from libcurl's pre-request callback; EPedidoRetido when one does not). Throws
// EHttpException on a transport failure (written to the error log with the library's text, the
// address without its query), and with validarStatus on an HTTP status outside 200-299 ("Erro
// HTTP: <status>" and the body).
THttpResposta HttpRequisicao(const QByteArray &metodo, const QString &url, const QByteArray &corpo,
                             const QList<QPair<QByteArray, QByteArray>> &cabecalhos,
                             const THttpConfig &config, bool validarStatus = true);
