#pragma once

#include "util/Respondedor.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// One question the program asked through ExibeAlerta.
struct PerguntaAlerta
{
    QString texto;
    TTipoAlerta tipo = TTipoAlerta::TAPressioneESC;
    QString captionConfirmar;
    QString captionCancelar;
};

// Answers the program's questions without a person while it lives (it registers itself and
// puts the previous responder back when it goes). Alerts are answered from Responde() in
// order, then with False; AoPerguntar() decides instead when set. File questions are
// answered from RespondeArquivo() in order, then as cancelled.
class RespondedorTeste : public IRespondedor
{
public:
    RespondedorTeste();
    ~RespondedorTeste() override;
    RespondedorTeste(const RespondedorTeste &) = delete;
    RespondedorTeste &operator=(const RespondedorTeste &) = delete;

    void Responde(std::initializer_list<bool> respostas);
    void AoPerguntar(std::function<bool(const PerguntaAlerta &)> decide);
    void RespondeArquivo(std::optional<QString> escolha);
    // Value prompts and authorisations are answered from these in order, then as cancelled.
    void RespondeCampo(std::optional<QString> valor);
    // Called with each value prompt before it is answered (another workstation acts there); empty: none.
    void AoPedirCampo(std::function<void(const TPedidoCampo &)> antes) { m_aoPedirCampo = std::move(antes); }
    void RespondeAutorizacao(std::optional<TRespostaAutorizacao> resposta);

    const QList<PerguntaAlerta> &Alertas() const { return m_alertas; }
    QStringList Textos() const;
    const QList<TPedidoArquivo> &PedidosArquivo() const { return m_pedidosArquivo; }
    const QList<TPedidoCampo> &PedidosCampo() const { return m_pedidosCampo; }
    const QList<TPedidoAutorizacao> &PedidosAutorizacao() const { return m_pedidosAutorizacao; }

    bool ExibeAlerta(const QString &texto, TTipoAlerta tipo, const QString &captionConfirmar,
                     const QString &captionCancelar) override;
    std::optional<QString> EscolheArquivo(const TPedidoArquivo &pedido) override;
    std::optional<QString> ObterCampo(const TPedidoCampo &pedido) override;
    std::optional<TRespostaAutorizacao> SolicitaAutorizacao(const TPedidoAutorizacao &pedido) override;

private:
    IRespondedor *m_anterior = nullptr;
    QList<bool> m_respostas;
    std::function<bool(const PerguntaAlerta &)> m_decide;
    QList<std::optional<QString>> m_arquivos;
    QList<PerguntaAlerta> m_alertas;
    QList<TPedidoArquivo> m_pedidosArquivo;
    QList<std::optional<QString>> m_campos;
    std::function<void(const TPedidoCampo &)> m_aoPedirCampo;
    QList<TPedidoCampo> m_pedidosCampo;
    QList<std::optional<TRespostaAutorizacao>> m_autorizacoes;
    QList<TPedidoAutorizacao> m_pedidosAutorizacao;
};

// Registers another responder (the real dialogs, say) while it lives, then puts back the one
// registered before.
class ComRespondedor
{
public:
    explicit ComRespondedor(IRespondedor &respondedor) : m_anterior(RespondedorRegistrado())
    {
        RegistraRespondedor(&respondedor);
    }
    ~ComRespondedor() { RegistraRespondedor(m_anterior); }
    ComRespondedor(const ComRespondedor &) = delete;
    ComRespondedor &operator=(const ComRespondedor &) = delete;

private:
    IRespondedor *m_anterior;
};
