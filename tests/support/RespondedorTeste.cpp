/*
 * Plays back prepared answers to the program's questions. Each question is recorded first and then
 * answered from the front of the queue for its kind, so a test queues its answers before running
 * the code that asks, and reads the recorded questions afterwards. Construction and destruction
 * swap the registered responder, so nested instances must go in the reverse order of their
 * creation.
 */
#include "RespondedorTeste.h"

RespondedorTeste::RespondedorTeste()
    : m_anterior(RespondedorRegistrado())
{
    RegistraRespondedor(this);
}

RespondedorTeste::~RespondedorTeste()
{
    RegistraRespondedor(m_anterior);
}

void RespondedorTeste::Responde(std::initializer_list<bool> respostas)
{
    m_respostas.append(QList<bool>(respostas));
}

void RespondedorTeste::AoPerguntar(std::function<bool(const PerguntaAlerta &)> decide)
{
    m_decide = std::move(decide);
}

void RespondedorTeste::RespondeArquivo(std::optional<QString> escolha)
{
    m_arquivos.append(std::move(escolha));
}

QStringList RespondedorTeste::Textos() const
{
    QStringList textos;
    for (const PerguntaAlerta &pergunta : m_alertas)
        textos.append(pergunta.texto);
    return textos;
}

bool RespondedorTeste::ExibeAlerta(const QString &texto, TTipoAlerta tipo,
                                   const QString &captionConfirmar, const QString &captionCancelar)
{
    const PerguntaAlerta pergunta{texto, tipo, captionConfirmar, captionCancelar};
    m_alertas.append(pergunta);
    // Once set, the callback wins over the queue, and answers given to Responde() stay there
    // unused.
    if (m_decide)
        return m_decide(pergunta);
    return m_respostas.isEmpty() ? false : m_respostas.takeFirst();
}

std::optional<QString> RespondedorTeste::EscolheArquivo(const TPedidoArquivo &pedido)
{
    m_pedidosArquivo.append(pedido);
    return m_arquivos.isEmpty() ? std::nullopt : m_arquivos.takeFirst();
}

void RespondedorTeste::RespondeCampo(std::optional<QString> valor)
{
    m_campos.append(std::move(valor));
}

void RespondedorTeste::RespondeAutorizacao(std::optional<TRespostaAutorizacao> resposta)
{
    m_autorizacoes.append(std::move(resposta));
}

std::optional<QString> RespondedorTeste::ObterCampo(const TPedidoCampo &pedido)
{
    m_pedidosCampo.append(pedido);
    // Runs before the queue is read, so a callback that calls RespondeCampo() can still supply the
    // answer to this very prompt.
    if (m_aoPedirCampo)
        m_aoPedirCampo(pedido);
    return m_campos.isEmpty() ? std::nullopt : m_campos.takeFirst();
}

std::optional<TRespostaAutorizacao> RespondedorTeste::SolicitaAutorizacao(const TPedidoAutorizacao &pedido)
{
    m_pedidosAutorizacao.append(pedido);
    return m_autorizacoes.isEmpty() ? std::nullopt : m_autorizacoes.takeFirst();
}
