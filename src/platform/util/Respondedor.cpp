#include "Respondedor.h"

#include <cstdio>

namespace {
IRespondedor *g_respondedor = nullptr;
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
    if (g_respondedor)
        return g_respondedor->ExibeAlerta(Texto, Tipo, CaptionConfirmar, CaptionCancelar);
    // No one to ask: the message still reaches whoever runs the program.
    std::fprintf(stderr, "%s\n", Texto.toUtf8().constData());
    return false;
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
