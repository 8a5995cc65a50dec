/*
 * Answers each request from a map of set responses keyed by the exact path. The test fills the map
 * while the peer's thread reads it through Atender, so both take m_mutex.
 */
#include "GeocodificacaoFalsa.h"

TGeocodificacaoFalsa::TGeocodificacaoFalsa()
{
    m_servidor.SetTratador([this](const TRequisicaoRecebida &r) { return Atender(r); });
}

QString TGeocodificacaoFalsa::Base() const
{
    return m_servidor.Url(QString());
}

void TGeocodificacaoFalsa::Responder(const QByteArray &caminho, const TRespostaFalsa &resposta)
{
    std::lock_guard trava(m_mutex);
    // A second call for the same path replaces its answer.
    m_respostas[caminho] = resposta;
}

TRespostaFalsa TGeocodificacaoFalsa::Json(const QByteArray &corpo, int status)
{
    TRespostaFalsa r;
    r.Status = status;
    r.ContentType = "application/json; charset=utf-8";
    r.Corpo = corpo;
    return r;
}

QList<std::chrono::steady_clock::time_point> TGeocodificacaoFalsa::Chegadas() const
{
    std::lock_guard trava(m_mutex);
    return m_chegadas;
}

TRespostaFalsa TGeocodificacaoFalsa::Atender(const TRequisicaoRecebida &requisicao)
{
    std::lock_guard trava(m_mutex);
    // Noted before the lookup, so a request that ends in 404 counts too.
    m_chegadas.append(std::chrono::steady_clock::now());
    const auto it = m_respostas.constFind(requisicao.Caminho);
    if (it != m_respostas.cend())
        return *it;
    return Json("{}", 404);
}
