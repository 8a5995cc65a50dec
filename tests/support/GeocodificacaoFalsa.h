#pragma once

#include "ServidorSoapFalso.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <chrono>
#include <mutex>
#include <utility>

// The three public geocoding services on one TServidorSoapFalso (TLS on 127.0.0.1): each path
// (query included) answers what was set for it, every time; any other path gets 404 "Not Found"
// with an empty JSON object. Counts requests per path and keeps the moment each one arrived.
class TGeocodificacaoFalsa
{
public:
    TGeocodificacaoFalsa();

    // "https://127.0.0.1:<port>", the base of all three services.
    QString Base() const;
    void Responder(const QByteArray &caminho, const TRespostaFalsa &resposta);
    static TRespostaFalsa Json(const QByteArray &corpo, int status = 200);

    int Contagem(const QByteArray &caminho) const { return m_servidor.Contagem(caminho); }
    QList<TRequisicaoRecebida> Requisicoes() const { return m_servidor.Requisicoes(); }
    QList<std::chrono::steady_clock::time_point> Chegadas() const;
    // Called on the peer's thread with each request before its answer goes (see TServidorSoapFalso).
    void SetAoReceber(TServidorSoapFalso::TAoReceber aoReceber) { m_servidor.SetAoReceber(std::move(aoReceber)); }

private:
    TRespostaFalsa Atender(const TRequisicaoRecebida &requisicao);

    mutable std::mutex m_mutex;
    QMap<QByteArray, TRespostaFalsa> m_respostas;
    QList<std::chrono::steady_clock::time_point> m_chegadas;
    TServidorSoapFalso m_servidor; // last: its thread stops before the answers go
};
