#pragma once

#include "qxCiotBase.h"
#include "qxCiotTipos.h"
#include "uDMqxCiot.h"

#include <QString>
#include <QStringList>

#include <memory>

class TCIOT;
class TObjectBase;
class TCIOTEnviar;

// The provider of the payment-provider route: CIOT operations sent to eFrete or Pamcard
// through the CIOT component. Each operation logs in first and out afterwards. No operation
// throws but for a database failure; every other failure is a false result with its message.
// A generation and a retification write their ciot row through GravarResultado, a
// cancellation and a closure update the row of their number, a query writes nothing.
class TqxCiotZoro : public TqxCiotBase
{
public:
    // Reads the configuration and the company and configures the component from them.
    explicit TqxCiotZoro(qint32 empresaId);
    // Logs out a login left open, ignoring its failure.
    ~TqxCiotZoro() override;

    bool Gerar(const TCiotDadosViagem &Dados, TCiotResultado &Resultado) override;
    bool Retificar(const TCiotDadosViagem &Dados, const QString &NumeroCiot, TCiotResultado &Resultado) override;
    bool Cancelar(const QString &NumeroCiot, const QString &Justificativa, TCiotResultado &Resultado) override;
    bool Encerrar(const QString &NumeroCiot, TCiotResultado &Resultado) override;
    bool Consultar(const QString &NumeroCiot, TCiotResultado &Resultado) override;
    // Asks the provider the row went to for the code of its client operation identifier (the
    // manifest's for a row from before the identifiers were kept).
    TSituacaoTentativa ConferirTentativa(const TCiot &ciot, TCiotResultado &Resultado) override;

    // The configured provider: EFRETE and PAMCARD (trimmed, any letter case) map to theirs,
    // REPOM to iRepom, anything else or no configuration to iNone.
    TCIOTIntegradora IntegradoraConfigurada() const;
    static TCIOTIntegradora IntegradoraDoTexto(const QString &ipef);
    // True for eFrete and Pamcard, the providers this route sends to.
    static bool IntegradoraSuportada(TCIOTIntegradora integradora);

    // The component; tests point its transport elsewhere.
    TDMqxCiot &DM() const { return *FDM; }
    const QString &TokenSessao() const { return FTokenSessao; }
    // The writer's alerts of every request this provider sent, in order.
    const QStringList &Alertas() const { return m_alertas; }

private:
    void ConfigurarComponente();
    // The one contract of the component, made anew for the operation with the access data.
    TCIOT &PrepararContrato(TpOperacao operacao);
    // False with the text for the user when the configuration is missing or names a provider
    // this route does not send to.
    bool VerificarIntegradora(QString &mensagem) const;
    // False with the refusal text when the provider's writer has no request for the operation.
    bool OperacaoDisponivel(TpOperacao operacao, QString &mensagem);
    // Enviar of the component, its exception caught into falha; respondido tells whether the
    // provider's answer was read (an accepted call or a refusal).
    bool EnviarContrato(bool &respondido, QString &falha);
    // Logs in (Pamcard: takes the configured token). False with what the clerk reads in erro
    // ("Falha no login: ..."; when nothing of it left, that nothing was sent).
    bool Login(QString &erro);
    void Logout();
    // respondido: the provider's answer was read (accepted or refused), not lost on the way.
    bool EnviarOperacao(const QString &contexto, TCiotResultado &Resultado, bool &respondido);
    bool EnviarOperacao(const QString &contexto, TCiotResultado &Resultado);
    // The operation from the stored manifest: parties, vehicles, trip, freight and payments.
    bool PreencherDoMDFe(qint32 codMdfe, const TCiotDadosViagem &Dados, QString &erro);
    void AplicarDadosConfirmados(const TCiotDadosViagem &Dados);
    // Asks for the CIOT code of the client's operation filed under the contracting document
    // matriz (empty: the company's); a number already known stands when the answer brings none.
    // True only with a number.
    bool PedirCodigo(const QString &idCliente, const QString &numeroConhecido, const QString &matriz,
                     TCiotResultado &Resultado, bool &respondido);
    // What the clerk reads when a generation's code request brought no code: what was declared
    // (the CIOT number the provider issued, else the operation's identifier; declaradaAgora: in
    // this generation, else before; naoPedido: the code request itself did not leave), that
    // nothing new was declared, then the provider's text.
    static QString TextoCodigoNaoObtido(const QString &numero, const QString &idCliente, bool naoConsta,
                                        bool declaradaAgora, const QString &mensagem, bool naoPedido = false);
    // PedirCodigo for a generation: the request counts as one that changes the provider's state.
    bool PedirCodigoNaGeracao(const QString &idCliente, const QString &numeroConhecido, const QString &matriz,
                              TCiotResultado &Resultado, bool &respondido);
    // The steps of Gerar up to the last answer; Gerar writes the row. A number the provider
    // gives is written at once, and Dados then names that row. False when nothing is left to
    // write: another workstation had stored the CIOT meanwhile (Resultado says so).
    bool GerarNoProvedor(TCiotDadosViagem &Dados, TCiotResultado &Resultado);
    // opCancelamento or opEncerramento when the provider holds the row's CIOT so; -1 otherwise.
    // achou tells what the look-up found: the CIOT (EmVigor when not ended), nothing, a refusal or
    // fault (Falhou), or no answer; motivo, the look-up's own words when it did not find it.
    int EstadoNoProvedor(const QString &NumeroCiot, TConsultaSeguinte &achou, QString &motivo);
    // The state the last code request's answer holds the operation in (opGeracao when in force).
    // Keeps the date the answer gives for an ended state (InformarDataNoProvedor).
    int EstadoDoRetorno();
    // The outcome of a cancellation or closure on the row: the provider's state when it was
    // asked after a refusal, else the operation's.
    void GravarEstado(const QString &NumeroCiot, int codigo, const QString &Justificativa,
                      const TCiotResultado &Resultado);
    // The configuration and component take the provider and access data of the row.
    void AssumirTentativa(const TCiot &ciot);
    // Loads the row of the number (LinhaDoNumero) and takes its provider and access data.
    void UsarLinha(const QString &NumeroCiot);
    // The identification of a request on a declared CIOT, from its row.
    void PreencherDaLinha(TObjectBase &alvo) const;
    // Login, the prepared operation (filled by preencher) and Logout, for the operations
    // that carry a CIOT number.
    template<typename F>
    bool OperacaoPorNumero(TpOperacao operacao, const QString &contexto, const QString &NumeroCiot,
                           TCiotResultado &Resultado, F preencher);
    QString DigitosEmpresa() const;
    TCIOTEnviar *ServicoEnvio() const;
    // EnviarOperacao of a request that changes what the provider holds (pedido), marked so
    // (TPedidoQueAltera); one that left and got no answer says so (TextoSemResposta), as does one
    // whose answer came and could not be read (TextoRespostaIlegivel), and one of which nothing
    // left (ComNadaEnviado).
    bool EnviarQueAltera(const TPedidoSaido &pedido, const QString &contexto, TCiotResultado &Resultado,
                         bool &respondido);
    // When nothing of the last request (pedido, in the clerk's words) left, the result's message
    // says so, the failure's words after it (TextoNadaEnviado).
    void ComNadaEnviado(const QString &pedido, TCiotResultado &Resultado) const;

    std::unique_ptr<TDMqxCiot> FDM;
    QString FTokenSessao;
    TCIOTIntegradora m_integradora = iNone; // the configured one, or the row's own
    std::unique_ptr<TCiot> m_linha;         // the row a cancellation or closure acts on
    int m_estadoNoProvedor = -1;            // the row's state at the provider, after a refusal
    QStringList m_alertas;
    bool m_pedidoSemArquivo = false; // the last request did not leave: its file could not be kept
    bool m_semResposta = false;      // the last request left and no answer came
    bool m_respostaIlegivel = false; // the last request left and its answer could not be read
    bool m_codigoRespondido = false; // the last code request was answered as done (PedirCodigo)
    bool m_naoSaiu = false;          // nothing of the last request left: the transport failed first
};

// Registers TqxCiotZoro as the provider of the payment-provider route.
void RegistraProvedorCiotZoro();
