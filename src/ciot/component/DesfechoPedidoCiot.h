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
    Respondido, // the service's own answer (or its fault) came whole, whatever its status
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

// The SOAP answer a request expects: its element's local name in a namespace of the provider.
struct TRespostaEsperadaCiot
{
    QString Elemento; // "AdicionarOperacaoTransporteResponse"; empty: any element
    QString Raiz;     // the provider's namespace, equal to the answer's or a root of it; empty: any
};

// One exchange read by its route's reader.
struct TLeituraCiot
{
    TDesfechoPedidoCiot Desfecho = TDesfechoPedidoCiot::Recusado;
    // Respondido: the service's answer as the field readers take it. SOAP: the Body's element
    // written again with local names only, whatever prefixes it came with; JSON: the body.
    QString Resposta;
    bool Falha = false;  // Respondido with the service's SOAP fault
    QString Motivo;      // the fault's own reason (faultstring, or SOAP 1.2 Reason/Text)
    QString Detalhe;     // RespostaIlegivel: its status and why it could not be read
};

// The one routine that reads an exchange that was tried and sorts it: answered only when the
// route's reader finds in it the service's answer to that request (SOAP: the expected element by
// namespace and local name, or the service's fault, in an envelope of either SOAP version whatever
// its prefix; JSON: an object holding the agency's own fields, Codigo or Mensagem).
TLeituraCiot LerTrocaCiot(TFormatoCiot formato, const TTrocaCiot &troca, const TRespostaEsperadaCiot &esperada = {});
