#pragma once

#include "ServidorSoapFalso.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <deque>
#include <mutex>

// The transport agency's REST service on a TServidorSoapFalso: POSTs to
// <base>/api/<operation>, where the base is "https://127.0.0.1:<port>/pefServices". Each
// operation answers from its own queue of scripted answers, else with HTTP 200 and
// {"Codigo":111,"Mensagem":"ok"}. Other paths get 404, other methods 405. With
// CertificadoClienteOpcional, a client that presented no certificate gets 403 with a JSON body,
// as the agency answers.
class TAgenciaFalsa
{
public:
    explicit TAgenciaFalsa(const TServidorSoapFalso::TOpcoes &opcoes = {});

    QString Base() const;
    void Responder(const QByteArray &operacao, const TRespostaFalsa &resposta);
    // A JSON answer ("application/json; charset=utf-8").
    static TRespostaFalsa Json(const QByteArray &corpo, int status = 200);

    QList<TRequisicaoRecebida> Requisicoes() const { return m_servidor.Requisicoes(); }
    int Chamadas(const QByteArray &operacao) const;
    TServidorSoapFalso &Servidor() { return m_servidor; }

private:
    TRespostaFalsa Atender(const TRequisicaoRecebida &requisicao);

    TServidorSoapFalso::TOpcoes m_opcoes;
    mutable std::mutex m_mutex;
    QMap<QByteArray, std::deque<TRespostaFalsa>> m_respostas;
    TServidorSoapFalso m_servidor; // last: its thread stops before the queues go
};
