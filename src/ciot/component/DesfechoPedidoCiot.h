#pragma once

#include <QString>

// How one exchange with a CIOT service ended, on every route (the SOAP client and the agency's
// transport alike).
enum class TDesfechoPedidoCiot {
    Recusado,    // refused before it was tried (an address without HTTPS, a certificate that does not open)
    NaoSaiu,     // no byte of it left: the name, the connection or the TLS handshake failed first
    SemResposta, // it left (or may have) and nothing came back: a time-out, the connection cut
    // Something came back that is not the service's answer: cut short, another format, an error
    // or gateway page, whatever its HTTP status. The request reached the peer, which may have acted.
    RespostaIlegivel,
    Respondido, // the service's own answer came whole, whatever its status
};

// The format a CIOT service answers in.
enum class TFormatoCiot { Soap, Json };

// What came back of one exchange, as the transport saw it.
struct TTrocaCiot
{
    bool NadaSaiu = false; // the transport tells that nothing of the request left
    int Status = 0;        // the answer's HTTP status; 0: none came
    bool Inteira = true;   // the body came whole (not cut short, not over the client's limit)
    QString Corpo;
};

// The one routine that sorts an exchange that was tried into its outcome.
TDesfechoPedidoCiot DesfechoPedidoCiot(TFormatoCiot formato, const TTrocaCiot &troca);
// Whether the text is the service's answer: a SOAP envelope whose Body holds something (a fault
// included), or a JSON object.
bool CorpoDoServicoCiot(TFormatoCiot formato, const QString &corpo);
// What the clerk reads of an answer that came and could not be read: its status and why
// ("HTTP 502: a resposta não é SOAP (começa com \"<html>...\")"; "HTTP 200: a resposta veio cortada").
QString DetalheRespostaIlegivel(TFormatoCiot formato, const TTrocaCiot &troca);
