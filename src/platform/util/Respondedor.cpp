/*
 * Routes the program's questions and messages to the registered responder, or to fixed answers
 * when there is none. ExibeAlerta first looks for an AlertasRetidos on the current thread, which
 * takes the buttonless messages; the rest goes on to the responder. The keepers form a per-thread
 * stack linked through m_anterior, with t_retidos at its top.
 */
#include "Respondedor.h"

#include <cstdio>
#include <utility>

namespace {
IRespondedor *g_respondedor = nullptr;
// The innermost AlertasRetidos of the thread still keeping.
thread_local AlertasRetidos *t_retidos = nullptr;
} // namespace

void RegistraRespondedor(IRespondedor *respondedor)
{
    g_respondedor = respondedor;
}

IRespondedor *RespondedorRegistrado()
{
    return g_respondedor;
}

bool ExibeAlerta(const QString &Texto, TTipoAlerta Tipo, const QString &CaptionConfirmar,
                 const QString &CaptionCancelar)
{
    if (t_retidos && Tipo == TTipoAlerta::TAPressioneESC) {
        t_retidos->m_textos << Texto;
        return false;
    }
    if (g_respondedor)
        return g_respondedor->ExibeAlerta(Texto, Tipo, CaptionConfirmar, CaptionCancelar);
    // No one to ask: the message still reaches whoever runs the program.
    std::fprintf(stderr, "%s\n", Texto.toUtf8().constData());
    return false;
}

// Pushes itself on the thread's stack. Keepers must let go innermost first, since Solta puts back
// m_anterior whatever the top is by then.
AlertasRetidos::AlertasRetidos() : m_anterior(t_retidos)
{
    t_retidos = this;
}

AlertasRetidos::~AlertasRetidos()
{
    try {
        Solta();
    } catch (...) {
        // a message that cannot be shown must not end the program
    }
}

void AlertasRetidos::Solta()
{
    if (!m_retendo)
        return;
    // Both changes come before the loop: with this keeper still on top, ExibeAlerta would put the
    // messages back in its list. They now reach the outer keeper or the responder.
    m_retendo = false;
    t_retidos = m_anterior;
    for (const QString &texto : std::exchange(m_textos, {}))
        ExibeAlerta(texto, TTipoAlerta::TAPressioneESC);
}

std::optional<QString> EscolheArquivo(const TPedidoArquivo &pedido)
{
    if (g_respondedor)
        return g_respondedor->EscolheArquivo(pedido);
    return std::nullopt;
}

std::optional<QString> PerguntaCampo(const TPedidoCampo &pedido)
{
    if (g_respondedor)
        return g_respondedor->ObterCampo(pedido);
    return std::nullopt;
}

std::optional<TRespostaAutorizacao> PerguntaAutorizacao(const TPedidoAutorizacao &pedido)
{
    if (g_respondedor)
        return g_respondedor->SolicitaAutorizacao(pedido);
    return std::nullopt;
}
