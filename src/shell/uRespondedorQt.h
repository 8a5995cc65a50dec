#pragma once

#include "util/Respondedor.h"

// The real dialogs behind ExibeAlerta, EscolheArquivo, ObterCampo and the authorisation.
class TRespondedorQt : public IRespondedor
{
public:
    bool ExibeAlerta(const QString &texto, TTipoAlerta tipo, const QString &captionConfirmar,
                     const QString &captionCancelar) override;
    std::optional<QString> EscolheArquivo(const TPedidoArquivo &pedido) override;
    std::optional<QString> ObterCampo(const TPedidoCampo &pedido) override;
    std::optional<TRespostaAutorizacao> SolicitaAutorizacao(const TPedidoAutorizacao &pedido) override;
};

// Registers the real dialogs for the rest of the program's life. Called once at start-up,
// after the QApplication exists.
void InstalaRespondedorQt();
