#pragma once

#include "ServidorSoapFalso.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <deque>
#include <mutex>
#include <optional>

// The transport agency's REST service on a TServidorSoapFalso: POSTs to
// <base>/api/<operation>, where the base is "https://127.0.0.1:<port>/pefServices". Each
// operation answers from its own queue of scripted answers; without one, a declaration is
// recorded under its IdOperacaoTransporte (110 with that identifier and the verifier "0001";
// 219 for one already declared), ConsultarCIOTGerado finds it by that identifier or number and
// the year of its DataDeclaracao (111 with the number, Situacao and the dates of a
// cancellation or closure), a retification, cancellation or closure of a recorded number marks
// it (110; a cancelled CIOT, or a closed one but for a retification, is refused with 241 or
// 242); an identifier or number it does not hold gets 230. Anything else gets HTTP 200 and
// {"Codigo":111,"Mensagem":"ok"}. Other paths get 404, other methods 405.
// With CertificadoClienteOpcional, a client that presented no certificate gets 403 with a JSON
// body, as the agency answers.
class TAgenciaFalsa
{
public:
    explicit TAgenciaFalsa(const TServidorSoapFalso::TOpcoes &opcoes = {});

    QString Base() const;
    void Responder(const QByteArray &operacao, const TRespostaFalsa &resposta);
    // A JSON answer ("application/json; charset=utf-8").
    static TRespostaFalsa Json(const QByteArray &corpo, int status = 200);

    // The next request of the operation is handled, then its connection is dropped unanswered.
    void PerderResposta(const QByteArray &operacao);
    // The next request of the operation is handled, then answered in a way no client reads: its
    // body cut (the head announces more than is sent), or a body that is no JSON at all.
    enum class TIlegivel { Cortada, NaoJson };
    void EstragarResposta(const QByteArray &operacao, TIlegivel como);

    struct TOperacao
    {
        QString Numero;
        bool Cancelada = false, Encerrada = false, Retificada = false;
        int Ano = 0; // of its DataDeclaracao
    };
    // The declarations recorded, by IdOperacaoTransporte.
    QMap<QString, TOperacao> Operacoes() const;

    QList<TRequisicaoRecebida> Requisicoes() const { return m_servidor.Requisicoes(); }
    int Chamadas(const QByteArray &operacao) const;
    TServidorSoapFalso &Servidor() { return m_servidor; }

private:
    TRespostaFalsa Atender(const TRequisicaoRecebida &requisicao);
    // The answer of a recorded operation; none when the default answer stands.
    std::optional<TRespostaFalsa> Registrar(const QByteArray &operacao, const QByteArray &corpo);

    TServidorSoapFalso::TOpcoes m_opcoes;
    mutable std::mutex m_mutex;
    QMap<QByteArray, std::deque<TRespostaFalsa>> m_respostas;
    QMap<QByteArray, int> m_perder;
    QMap<QByteArray, std::deque<TIlegivel>> m_estragar;
    QMap<QString, TOperacao> m_operacoes;
    TServidorSoapFalso m_servidor; // last: its thread stops before the queues go
};
