#include "AgenciaFalsa.h"

namespace {
constexpr const char *kPrefixo = "/pefServices/api/";
}

TAgenciaFalsa::TAgenciaFalsa(const TServidorSoapFalso::TOpcoes &opcoes) : m_opcoes(opcoes), m_servidor(opcoes)
{
    m_servidor.SetTratador([this](const TRequisicaoRecebida &r) { return Atender(r); });
}

QString TAgenciaFalsa::Base() const
{
    return m_servidor.Url(QStringLiteral("/pefServices"));
}

void TAgenciaFalsa::Responder(const QByteArray &operacao, const TRespostaFalsa &resposta)
{
    std::lock_guard trava(m_mutex);
    m_respostas[operacao].push_back(resposta);
}

TRespostaFalsa TAgenciaFalsa::Json(const QByteArray &corpo, int status)
{
    TRespostaFalsa r;
    r.Status = status;
    r.ContentType = "application/json; charset=utf-8";
    r.Corpo = corpo;
    return r;
}

int TAgenciaFalsa::Chamadas(const QByteArray &operacao) const
{
    return m_servidor.Contagem(kPrefixo + operacao);
}

TRespostaFalsa TAgenciaFalsa::Atender(const TRequisicaoRecebida &requisicao)
{
    if (!requisicao.Caminho.startsWith(kPrefixo))
        return Json(R"({"Mensagem":"Recurso nao encontrado"})", 404);
    if (requisicao.Metodo != "POST")
        return Json(R"({"Mensagem":"Metodo nao permitido"})", 405);
    if (m_opcoes.CertificadoClienteOpcional && requisicao.CertificadoCliente.isEmpty())
        return Json(R"({"Mensagem":"Certificado do cliente ausente"})", 403);
    const QByteArray operacao = requisicao.Caminho.mid(qsizetype(strlen(kPrefixo)));
    std::lock_guard trava(m_mutex);
    auto it = m_respostas.find(operacao);
    if (it == m_respostas.end() || it->empty())
        return Json(R"({"Codigo":111,"Mensagem":"ok"})");
    TRespostaFalsa r = it->front();
    it->pop_front();
    return r;
}
