/*
 * Plays the agency for tests by answering each HTTP request from scripted answers or from a small
 * record of declarations. Atender refuses wrong requests first, then takes the next queued answer
 * or lets Registrar work one out, and last applies a planned loss or damage to the reply. Tests
 * fill the queues from their own thread while the server calls Atender, so both sides take m_mutex
 * around the shared maps.
 */
#include "AgenciaFalsa.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
constexpr const char *kPrefixo = "/pefServices/api/";
}

TAgenciaFalsa::TAgenciaFalsa(const TServidorSoapFalso::TOpcoes &opcoes) : m_opcoes(opcoes), m_servidor(opcoes)
{
    // The handler keeps a pointer to this object, so the maps it uses must outlive the server's
    // thread.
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

void TAgenciaFalsa::EstragarResposta(const QByteArray &operacao, TIlegivel como)
{
    std::lock_guard trava(m_mutex);
    m_estragar[operacao].push_back(como);
}

QMap<QString, TAgenciaFalsa::TOperacao> TAgenciaFalsa::Operacoes() const
{
    std::lock_guard trava(m_mutex);
    return m_operacoes;
}

int TAgenciaFalsa::Chamadas(const QByteArray &operacao) const
{
    // The server counts by full path, so the prefix that Atender strips is put back here.
    return m_servidor.Contagem(kPrefixo + operacao);
}

TRespostaFalsa TAgenciaFalsa::Atender(const TRequisicaoRecebida &requisicao)
{
    if (!requisicao.Caminho.startsWith(kPrefixo))
        return Json(R"({"Mensagem":"Recurso nao encontrado"})", 404);
    if (requisicao.Metodo != "POST")
        return Json(R"({"Mensagem":"Metodo nao permitido"})", 405);
    // Refusals come before any queue is touched, so a refused request uses up no scripted answer,
    // loss or damage.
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
        // Registrar runs only when no scripted answer is waiting: a scripted reply to a
        // declaration records nothing in m_operacoes.
        r = Registrar(operacao, requisicao.Corpo).value_or(r);
    }
    // The drop comes after the request took effect. A declaration whose answer is lost is still
    // recorded, so the client that repeats it gets 219. A damage planned for the same operation
    // waits for a later request.
    if (int &perder = m_perder[operacao]; perder > 0) {
        --perder;
        return TRespostaFalsa::Queda();
    }
    if (auto estragar = m_estragar.find(operacao); estragar != m_estragar.end() && !estragar->empty()) {
        const TIlegivel como = estragar->front();
        estragar->pop_front();
        if (como == TIlegivel::NaoJson) {
            r.ContentType = "text/html; charset=utf-8";
            r.Corpo = "<html><body>Servico temporariamente indisponivel</body></html>";
        } else {
            r.SemTamanho = true;
            // The length must be taken before the body is cut. The default 30-byte answer
            // announces 94 bytes and sends 15, so the client keeps waiting for bytes that do not
            // come.
            r.Cabecalhos.append({"Content-Length", QByteArray::number(r.Corpo.size() + 64)});
            r.Corpo = r.Corpo.left(r.Corpo.size() / 2);
        }
    }
    return r;
}

// Runs with m_mutex already held by Atender and must not lock it again, as the mutex is not
// recursive. A body that is not a JSON object reads as an empty one, so its identifier is empty: a
// declaration then gets 229 and the other known operations 230.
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
        // Identifier "123" is recorded with number "1230001". The year is the first four
        // characters of the date, so "2024-05-10" gives 2024 and a missing date gives 0.
        nova.Numero = id + QStringLiteral("0001");
        nova.Ano = o.value(QStringLiteral("DataDeclaracao")).toString().left(4).toInt();
        m_operacoes.insert(id, nova);
        return Json(R"({"Codigo":110,"IdOperacaoTransporte":")" + id.toUtf8()
                    + R"(","CodigoVerificador":"0001","Protocolo":"PROT-)" + id.toUtf8() + "\"}");
    }
    // The other operations name a declaration by its identifier or by its number; a query
    // also by the year it was declared in.
    auto achada = m_operacoes.end();
    for (auto i = m_operacoes.begin(); i != m_operacoes.end(); ++i)
        if (!id.isEmpty() && (i.key() == id || i->Numero == id || i->Numero.startsWith(id)))
            achada = i;
    // The year must come as a JSON number: toInt reads a text such as "2024" as 0, which does not
    // match a declaration of 2024.
    if (operacao == "ConsultarCIOTGerado" && achada != m_operacoes.end()
        && o.value(QStringLiteral("AnoDeclaracao")).toInt() != achada->Ano)
        achada = m_operacoes.end();
    const bool conhecida = operacao == "ConsultarCIOTGerado" || operacao == "CancelamentoOperacaoTransporte"
        || operacao == "EncerramentoOperacaoTransporte" || operacao == "RetificacaoOperacaoTransporte";
    // No value makes Atender keep its default 111 answer.
    if (!conhecida)
        return std::nullopt;
    if (achada == m_operacoes.end())
        return Json(R"({"Codigo":230,"Mensagem":"Operacao de transporte nao localizada"})");
    // No time is stored with an operation, so the dates in a query's answer are those of the query
    // itself.
    const QByteArray agora = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8();
    TOperacao &op = *achada;
    if (operacao == "ConsultarCIOTGerado") {
        QByteArray r = R"({"Codigo":111,"CodigoIdentificacaoOperacao":")" + op.Numero.toUtf8() + R"(","Situacao":")"
            + (op.Cancelada       ? "Cancelado"
                   : op.Encerrada ? "Encerrado"
                                  : "Vigente")
            + "\"";
        if (op.Cancelada)
            r += R"(,"DataCancelamento":")" + agora + "\"";
        if (op.Encerrada)
            r += R"(,"DataEncerramento":")" + agora + "\"";
        return Json(r + "}");
    }
    // The agency refuses to change a CIOT that is no longer in effect.
    if (op.Cancelada)
        return Json(R"({"Codigo":241,"Mensagem":"CIOT cancelado"})");
    // Together with the check above, this keeps an operation from being both cancelled and closed,
    // since either state refuses the change to the other.
    if (op.Encerrada && operacao != "RetificacaoOperacaoTransporte")
        return Json(R"({"Codigo":242,"Mensagem":"CIOT encerrado"})");
    if (operacao == "CancelamentoOperacaoTransporte")
        op.Cancelada = true;
    else if (operacao == "EncerramentoOperacaoTransporte")
        op.Encerrada = true;
    else
        op.Retificada = true;
    return Json(R"({"Codigo":110,"Mensagem":"Dados inseridos com sucesso"})");
}
