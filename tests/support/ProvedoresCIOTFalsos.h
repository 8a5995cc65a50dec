#pragma once

#include "ServidorSoapFalso.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <deque>
#include <mutex>

// The eFrete SOAP 1.1 services on a TServidorSoapFalso. A request must be "text/xml", carry a
// SOAPAction, a "soap:Envelope" with a "soap:Body" and the operation element named by the
// action's last segment; otherwise the answer is HTTP 500 with a SOAP 1.1 fault. A valid
// request is answered with <XResponse><XResult>...</XResult></XResponse> for its operation X:
// the next result queued for it; else an operation is kept by its IdOperacaoCliente
// (AdicionarOperacaoTransporte gives it a CIOT number, refusing an identifier it holds), the
// code request finds it by that identifier (with its EstadoCiot; an identifier it does not
// hold is refused with code 3), a cancellation, closure or retification of a number it holds
// marks it (a cancelled or closed one is not cancelled or closed again: codes 4 and 5);
// anything else gets Versao 1 and Sucesso true.
class TEFreteFalso
{
public:
    TEFreteFalso(const TServidorSoapFalso::TOpcoes &opcoes = {});

    // The address the service list names for a service ("Logon", "PefV2", ...).
    QString Url(const QString &servico) const;
    // The inner text of the next XResult of the operation.
    void Resultado(const QByteArray &operacao, const QByteArray &conteudo);
    // A raw scripted answer for the next request, whatever it is (fault, silence, drop).
    void Enfileirar(const TRespostaFalsa &resposta) { m_servidor.Enfileirar(resposta); }

    static QByteArray Sucesso(const QByteArray &mais = {});
    static QByteArray Recusa(const QByteArray &mensagem, const QByteArray &codigo);
    static TRespostaFalsa Envelope(const QByteArray &corpoDoBody, int status = 200);
    static TRespostaFalsa Fault(const QByteArray &motivo);

    // The next request of the operation is handled, then its connection is dropped unanswered.
    void PerderResposta(const QByteArray &operacao);

    struct TOperacao
    {
        QString IdCliente, Ciot;
        bool Cancelada = false, Encerrada = false, Retificada = false;
    };
    // The operations added, by IdOperacaoCliente.
    QMap<QString, TOperacao> Operacoes() const;

    QList<TRequisicaoRecebida> Requisicoes() const { return m_servidor.Requisicoes(); }
    TServidorSoapFalso &Servidor() { return m_servidor; }

private:
    TRespostaFalsa Atender(const TRequisicaoRecebida &requisicao);
    // The Result content of a kept operation; empty when the default answer stands.
    QByteArray Registrar(const QString &operacao, const QString &corpo);

    mutable std::mutex m_mutex;
    QMap<QByteArray, std::deque<QByteArray>> m_resultados;
    QMap<QByteArray, int> m_perder;
    QMap<QString, TOperacao> m_operacoes;
    TServidorSoapFalso m_servidor; // last: its thread stops before the queues go
};

// Pamcard's transactional service on a TServidorSoapFalso. A request must be a "soapenv"
// envelope holding web:execute, arg0 and context; otherwise HTTP 500 with a fault. A request
// without a value for a pair the service requires (ObrigatoriosPamcard; a zero cargo nature,
// weight or freight counts as none) is refused with mensagem.codigo 2 naming the pair. It keeps the contracts inserted ("InsertFreightContract") by "viagem.id.cliente"
// and answers "FindFreightContract", "CancelTrip" and "CloseFreightContract" from them (found
// by viagem.id.cliente, viagem.id or viagem.antt.ciot.numero, under the contractor that
// inserted them), refusing unknown ones with mensagem.codigo 3
// (a repeated cancellation or closure, or one of a contract cancelled or closed, with 1). Answers are env:Body / return
// with key and value pairs.
class TPamcardFalso
{
public:
    struct TContrato
    {
        QString IdCliente, Id, Ciot, Protocolo, Contratante;
        bool Cancelado = false, Encerrado = false;
        QString ValorFrete, Peso; // as the closure sent them
    };
    using TPares = QList<QPair<QString, QString>>;

    TPamcardFalso(const TServidorSoapFalso::TOpcoes &opcoes = {});

    QString Url() const;
    void Enfileirar(const TRespostaFalsa &resposta) { m_servidor.Enfileirar(resposta); }
    // Off: the required pairs are not checked (transport tests with minimal bodies).
    bool ExigirObrigatorios = true;
    // An answer envelope holding these pairs, as the service writes it.
    static TRespostaFalsa Retorno(const TPares &pares, int status = 200);
    // The pairs of a request body ("context" first).
    static TPares Campos(const QByteArray &corpo);
    // Every pair the service requires of a request (by its context and the counts it carries):
    // the identification, and the pairs the service's pair tables mark required.
    static QStringList ObrigatoriosPamcard(const QMap<QString, QString> &valor);

    QMap<QString, TContrato> Contratos() const;
    QList<TRequisicaoRecebida> Requisicoes() const { return m_servidor.Requisicoes(); }
    TServidorSoapFalso &Servidor() { return m_servidor; }
    // The next request of the context is handled, then its connection is dropped unanswered.
    void PerderResposta(const QString &contexto);

private:
    TRespostaFalsa Atender(const TRequisicaoRecebida &requisicao);
    TRespostaFalsa Responder(const QMap<QString, QString> &valor);

    mutable std::mutex m_mutex;
    QMap<QString, TContrato> m_contratos;
    QMap<QString, int> m_perder;
    int m_sequencia = 0;
    TServidorSoapFalso m_servidor;
};

// Writes a CIOT service list (RORuVUVOServicos) naming the fakes in both environments: eFrete
// services under efrete's address, Pamcard under pamcard's, the agency (LayANTT) under
// agencia's when given. The namespace roots are eFreteRaiz and PamcardRaiz. Returns the path.
QString EscreverIniServicosCIOT(const QString &pasta, const QString &efrete, const QString &pamcard,
                                const QString &agencia = {});
inline const QString kEFreteRaizTeste = QStringLiteral("http://schemas.efrete.teste");
inline const QString kPamcardRaizTeste = QStringLiteral("http://web.pamcard.teste");
