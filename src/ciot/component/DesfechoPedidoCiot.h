#pragma once

#include <QByteArray>
#include <QString>

// How one exchange with a CIOT service ended, on every route (the SOAP client and the agency's
// transport alike).
enum class TDesfechoPedidoCiot {
    Recusado,    // refused before it was tried (an address without HTTPS, a certificate that does not open)
    NaoSaiu,     // no byte of it left: the name, the connection or the TLS handshake failed first
    SemResposta, // it left (or may have) and nothing came back: a time-out, the connection cut
    // Something came back that is not the service's answer: cut short, another format, an error
    // or gateway page, a body that says two things or what its HTTP status contradicts. The request
    // reached the peer, which may have acted.
    RespostaIlegivel,
    Respondido, // the service's own answer (or a fault) came whole, under a status that agrees with it
};

// The format a CIOT service answers in.
enum class TFormatoCiot { Soap, Json };

// What came back of one exchange, as the transport saw it.
struct TTrocaCiot
{
    bool NadaSaiu = false; // the transport tells that nothing of the request left
    int Status = 0;        // the answer's HTTP status; 0: none came
    bool Inteira = true;   // the body came whole (not cut short, not over the client's limit)
    QByteArray Corpo;      // the body's bytes as they came
    QByteArray TipoConteudo; // the answer's Content-Type; its charset says how the bytes are read
};

// The SOAP answer a request expects: its element's local name in a namespace of the provider,
// holding the one element the route reads and, in it, the field the route reads first.
struct TRespostaEsperadaCiot
{
    QString Elemento;  // "AdicionarOperacaoTransporteResponse"; empty: any element
    QString Raiz;      // the provider's namespace, equal to the answer's or a root of it; empty: any
    QString Resultado; // the answer element's one child ("AdicionarOperacaoTransporteResult"); empty: any
    // In that child, present once and not blank: an element of this name ("Sucesso"), or the key of a
    // key/value pair ("mensagem.codigo"). Empty: none asked.
    QString Campo;
};

// One exchange read by its route's reader.
struct TLeituraCiot
{
    TDesfechoPedidoCiot Desfecho = TDesfechoPedidoCiot::Recusado;
    QString Texto; // the body as text, read in the charset it declares (empty when none came)
    // Respondido: the service's answer as the field readers take it. SOAP: the Body's element
    // written again with local names only, its texts decoded; JSON: the body.
    QString Resposta;
    bool Falha = false; // Respondido with a SOAP fault
    // The fault names the provider: its detail holds an element in the provider's namespace. A
    // plain fault may come from anything between this computer and the provider.
    bool FalhaDoProvedor = false;
    QString Motivo;  // the fault's own reason (its faultstring, or SOAP 1.2 Reason/Text)
    QString Detalhe; // RespostaIlegivel: its status and why it could not be read
};

// The agency's codes only a success status (2xx) may carry: its successes and its "not held".
inline constexpr int kAgenciaSucessoInclusao = 110;
inline constexpr int kAgenciaSucessoConsulta = 111;
inline constexpr int kAgenciaNaoLocalizada = 230;

// The one routine that reads an exchange that was tried and sorts it. Answered only when the
// route's reader finds in it, whole and consistent, the service's answer to that request under a
// status that agrees with it. SOAP (either version, any prefix, no DOCTYPE): one Body holding one
// element, either the expected one (its name and namespace, its one child and field) under 2xx, or
// a fault under 4xx/5xx. JSON: one object naming no key twice, with the agency's Codigo (2xx), or
// its Codigo or Mensagem (4xx) where the code is not one only a success status carries.
TLeituraCiot LerTrocaCiot(TFormatoCiot formato, const TTrocaCiot &troca, const TRespostaEsperadaCiot &esperada = {});

// An answer's text with its references decoded as the providers write them: "&amp;" first, then
// "&lt;", "&gt;", "&quot;", the named accented letters ("&ccedil;", "&Aacute;"...) and numeric
// references ("&#39;", "&#xE7;"). Any other text stays as it is.
QString DecodificarReferenciasCiot(const QString &texto);
