#include "AgenciaFalsa.h"

#include <QJsonDocument>
#include <QJsonObject>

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

void TAgenciaFalsa::PerderResposta(const QByteArray &operacao)
{
    std::lock_guard trava(m_mutex);
    ++m_perder[operacao];
}

QMap<QString, TAgenciaFalsa::TOperacao> TAgenciaFalsa::Operacoes() const
{
    std::lock_guard trava(m_mutex);
    return m_operacoes;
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
    TRespostaFalsa r = Json(R"({"Codigo":111,"Mensagem":"ok"})");
    auto it = m_respostas.find(operacao);
    if (it != m_respostas.end() && !it->empty()) {
        r = it->front();
        it->pop_front();
    } else {
        r = Registrar(operacao, requisicao.Corpo).value_or(r);
    }
    if (int &perder = m_perder[operacao]; perder > 0) {
        --perder;
        return TRespostaFalsa::Queda();
    }
    return r;
}

std::optional<TRespostaFalsa> TAgenciaFalsa::Registrar(const QByteArray &operacao, const QByteArray &corpo)
{
    const QJsonObject o = QJsonDocument::fromJson(corpo).object();
    const QString id = o.value(QStringLiteral("IdOperacaoTransporte")).toString();
    if (operacao == "DeclaracaoOperacaoTransporte") {
        if (id.isEmpty())
            return Json(R"({"Codigo":229,"Mensagem":"IdOperacaoTransporte obrigatorio"})");
        if (m_operacoes.contains(id))
            return Json(R"({"Codigo":219,"Mensagem":"Código de identificação da operação já cadastrado"})");
        TOperacao nova;
        nova.Numero = id + QStringLiteral("0001");
        m_operacoes.insert(id, nova);
        return Json(R"({"Codigo":110,"IdOperacaoTransporte":")" + id.toUtf8()
                    + R"(","CodigoVerificador":"0001","Protocolo":"PROT-)" + id.toUtf8() + "\"}");
    }
    // The other operations name a declaration by its identifier or by its number.
    auto achada = m_operacoes.end();
    for (auto i = m_operacoes.begin(); i != m_operacoes.end(); ++i)
        if (!id.isEmpty() && (i.key() == id || i->Numero == id || i->Numero.startsWith(id)))
            achada = i;
    if (achada == m_operacoes.end())
        return std::nullopt;
    if (operacao == "ConsultarCIOTGerado")
        return Json(R"({"Codigo":111,"CodigoIdentificacaoOperacao":")" + achada->Numero.toUtf8() + "\"}");
    if (operacao == "CancelamentoOperacaoTransporte")
        achada->Cancelada = true;
    else if (operacao == "EncerramentoOperacaoTransporte")
        achada->Encerrada = true;
    else if (operacao == "RetificacaoOperacaoTransporte")
        achada->Retificada = true;
    else
        return std::nullopt;
    return Json(R"({"Codigo":110,"Mensagem":"Dados inseridos com sucesso"})");
}
