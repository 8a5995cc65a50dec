#pragma once

#include "ServidorSoapFalso.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// One request as the fake tax authority understood it.
struct TRequisicaoSefaz
{
    QString Servico;     // "MDFeStatusServico", "MDFeRecepcaoSinc", ...; empty for an unknown action
    QByteArray Xml;      // the data message, decoded (the gunzipped MDFe of the synchronous reception)
    QString ErrosSchema; // the envelope's or the validator's messages; empty when valid
    QString Assinatura;  // empty for unsigned kinds; "ok" or why the signature failed
    int cStat = 0;       // status answered (0 for a SOAP fault)
    QString xMotivo;
    bool Invalida() const { return !ErrosSchema.isEmpty() || (!Assinatura.isEmpty() && Assinatura != u"ok"); }
};

// An event the fake registered.
struct TEventoSefaz
{
    QString tpEvento;
    int nSeqEvento = 0;
    QString nProt;
    QByteArray ProcEvento; // procEventoMDFe: the request's eventoMDFe and the answer's retEventoMDFe
};

// A manifest the fake knows, by access key.
struct TManifestoSefaz
{
    QString Chave, CNPJ, nProt, digVal, dhRecbto, xMotivo;
    int Serie = 0, Numero = 0;
    int cStat = 100;     // 100 authorised, 110 denied, 101 cancelled, 132 closed
    QByteArray MDFe;     // the signed MDFe as received
    QByteArray ProtMDFe; // the protocol element answered
    QString NSU;         // 15 digits: its place in the distribution
    QList<TEventoSefaz> Eventos;
    QMap<QString, int> UltimaSequencia; // by event type
};

// xmlsec1 --verify with those options on the document: empty when it verifies, why not otherwise.
QString VerificaComXmlsec1(const QByteArray &xml, const QStringList &opcoes);
// xmlsec1 against the test authority's CA alone: empty when the authority's signature of the
// element named (retEventoMDFe or protMDFe: the Signature that is its child) verifies where it
// stands in the document; why not otherwise.
QString VerificaAssinaturaSefaz(const QByteArray &xml, const char *elemento);

// The MDF-e tax authority on 127.0.0.1 over TLS, demanding a client certificate of the test CA.
// It knows nothing of the program's MDF-e classes: it checks what arrives like the authority
// (SOAP 1.2 envelope, header namespace, cUF and versaoDados, the official schemas, xmlsec1
// signatures against the test CA, the certificate's CNPJ root, the environment), keeps the state
// of each key and answers like the authority, each answer valid against its schema. Like the
// authority it signs its event registrations (infEvento of retEventoMDFe) and its authorisation
// protocols (infProt of protMDFe) with its own certificate (TPkiTeste::SefazPfx): each signed as
// a document of its own, C14N 1.0 with the enveloped-signature transform, the Signature inside
// the element as the schema places it, then sent inside the SOAP envelope, whose namespaces
// (and the result element's own) surround it. A protocol inside an answer, and an answer inside a
// processed event, inherit the MDF-e namespace from the element around them.
//
// Every request is recorded; one that is invalid fails the running test when this object dies,
// unless the test declared it (DeclararInvalidas). Answers the fake built that its own schemas
// refuse fail the test too. Transport faults (delay, HTTP 500, non-XML body, dropped connection)
// are queued on Servidor().
class TSefazMDFeFalsa
{
public:
    struct TOpcoes
    {
        bool RespostaEscapada = false;   // the result element holds the answer as escaped text
        bool ResultadoPrefixado = false; // the result element carries a namespace prefix
        int Ambiente = 2;                // the environment it receives in
    };
    TSefazMDFeFalsa();
    explicit TSefazMDFeFalsa(const TOpcoes &opcoes);
    ~TSefazMDFeFalsa();
    TSefazMDFeFalsa(const TSefazMDFeFalsa &) = delete;
    TSefazMDFeFalsa &operator=(const TSefazMDFeFalsa &) = delete;

    TServidorSoapFalso &Servidor() { return *m_servidor; }
    // The address of a service ("MDFeStatusServico", ...).
    QString Url(const QString &servico) const;
    // Writes a service-address list in which every UF of both environments uses the section
    // "MDFe_FALSA_P" or "MDFe_FALSA_H", whose keys point at this peer.
    void EscreverListaServicos(const QString &arquivo) const;
    // Prepares `pasta` as the engine's base folder against this peer: the service list
    // "servicos-falsos.ini" (its path is returned), the client certificate imported into the
    // store and "configmdfe.ini" naming it for TPkiTeste::kCnpjCliente. Fails the running test
    // when a file cannot be written.
    QString PreparaPastaBase(const QString &pasta) const;

    // Scripting; set before the request it concerns.
    std::function<QDateTime()> Relogio; // now; the answers write it at -03:00
    int cStatStatus = 107;              // 107, 108 or 109
    int tMedStatus = 1;                 // the status answer's tMed
    int cStatAutorizacao = 100;         // the protocol of a new manifest: 100 or 110 (denied)
    bool DigValErrado = false;          // the protocol's digVal differs from the received one
    int ConsultasEmProcessamento = 0;   // receipt queries answered 105 before the 104
    bool EventoNaoVinculado = false;    // events answered 136
    bool EventoDeOutraChave = false;    // the event answer names another key
    // Event registrations and new protocols signed; false leaves them unsigned, as the authority
    // may leave its protocols.
    bool AssinarRespostas = true;
    // Called with each answer document (the result element's content) once it is made and
    // signed, before it goes into its envelope (on the peer's thread, the fake's lock held); it
    // may change it. What the fake registered stays as it was.
    std::function<void(const QString &servico, QByteArray &resposta)> AlterarResposta;
    // Whole docZip elements (NSU of 15 digits) added after the documents of a distribution
    // batch: those past the NSU asked from, or with the manifest's when asked otherwise.
    QList<QByteArray> DocumentosExtrasDistribuicao;
    // Called once a reception registered a new key, before its answer leaves (on the peer's
    // thread, the fake's lock held); true drops the connection unanswered.
    std::function<bool(const QString &chave)> AoRegistrarRecepcao;
    // The next answer of that service ("" = any) is this rejection (one shot).
    void Rejeitar(int cStat, const QString &xMotivo, const QString &servico = {});
    // The next answer of that service ("MDFeRecepcaoSinc", "MDFeConsulta", ...) is lost: the
    // request is recorded and takes effect (a reception registers its key, an event is
    // registered), then the connection drops unanswered. One shot per call.
    void PerderResposta(const QString &servico);
    // The next answer of that service takes effect at once and is sent only ms later (after a
    // client's time-out); the server's end cuts the wait. One shot per call.
    void AtrasarResposta(const QString &servico, int ms);

    // Tells the fake that n more invalid requests are expected.
    void DeclararInvalidas(int n = 1);

    // The key already holds events of that type up to `ultima` (registered before the test).
    void RegistrarSequencia(const QString &chave, const QString &tpEvento, int ultima);

    QList<TRequisicaoSefaz> Requisicoes() const;
    std::optional<TManifestoSefaz> Manifesto(const QString &chave) const;

    struct Private;

private:
    std::unique_ptr<Private> d;
    std::unique_ptr<TServidorSoapFalso> m_servidor;
};
