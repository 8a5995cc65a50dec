#pragma once

#include "DFeWebService.h"
#include "DesfechoPedidoCiot.h"
#include "RORuVUVO.h"
#include "zcnRetornoEnvio.h"

#include <memory>

// A CIOT call: a SOAP 1.1 envelope without header content ("text/xml"), or the agency's JSON;
// reports its status to the component; saves what it sends and receives with the account's
// secrets hidden.
class TCIOTWebService : public TDFeWebService
{
public:
    explicit TCIOTWebService(TRORuVUVO &owner);

    TStatusRORuVUVO Status = stCIOTIdle;
    TLayOutCIOT Layout = LayeFreteOperacaoTransporte;
    TRORuVUVO &RORuVUVO() const { return m_componente; }
    TConfiguracoesCIOT &ConfiguracoesCIOT() const { return m_componente.Configuracoes(); }

    void Clear() override;
    // How the last call's exchange ended (LerTrocaCiot); Recusado until one was tried.
    TDesfechoPedidoCiot Desfecho() const { return m_desfecho; }
    // The last call's request left and no answer came back, not even an HTTP status: a time-out,
    // or the connection cut after it was sent.
    bool PedidoSemResposta() const { return m_desfecho == TDesfechoPedidoCiot::SemResposta; }
    // The last call's request reached the provider and what came back is not the service's answer:
    // cut short, another format, an error or gateway page, whatever its status.
    bool RespostaIlegivel() const { return m_desfecho == TDesfechoPedidoCiot::RespostaIlegivel; }
    // No byte of the last call's request left this machine: each try failed in the transport first
    // (the name, the connection or the TLS handshake). The provider cannot have acted on it.
    bool PedidoNaoSaiu() const { return m_desfecho == TDesfechoPedidoCiot::NaoSaiu; }
    // For RespostaIlegivel: its status and why it could not be read (LerTrocaCiot).
    const QString &DetalheIlegivel() const { return m_detalheIlegivel; }

protected:
    void InicializarServico() override;
    void DefinirURL() override;
    void DefinirEnvelopeSoap() override;
    void EnviarDados() override;
    void FinalizarServico() override;
    void SalvarEnvio() override;
    void SalvarResposta() override;
    QString GerarVersaoDadosSoap() override;
    QString GerarPrefixoArquivo() const override;

    bool m_naoSaiu = false; // the last try failed before a byte of it left
    TDesfechoPedidoCiot m_desfecho = TDesfechoPedidoCiot::Recusado;
    TRespostaEsperadaCiot m_esperada; // the answer the call's request expects (SOAP)
    TLeituraCiot m_leitura;           // the last try's exchange, as its reader found it
    QString m_detalheIlegivel;
    bool m_antt = false; // a GET of URL without body
    bool m_json = false; // saved files hold JSON, not XML

private:
    void SalvarTexto(const QString &nome, const QString &conteudo);
    TRORuVUVO &m_componente;
};

class TContratos;

// Sends the first contract's request to the configured provider and reads the answer.
class TCIOTEnviar : public TCIOTWebService
{
public:
    TCIOTEnviar(TRORuVUVO &owner, TContratos &contratos);
    ~TCIOTEnviar() override;

    TRetornoEnvio &RetornoEnvio() { return *m_retornoEnvio; }
    QString NomePDF; // the PDF's file name without folder and extension; empty: ProtocoloServico
    // Why the answer of the last call, read and standing, has no file of its own
    // ("Não foi possível gravar o arquivo ..."); empty when its files were written or not asked for.
    const QString &RespostaSemArquivo() const { return m_respostaSemArquivo; }

    void Clear() override;

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    void SalvarEnvio() override;
    void EnviarDados() override;
    bool TratarResposta() override;
    void SalvarResposta() override;
    QString GerarMsgErro(const std::exception &) const override;

private:
    TCIOTIntegradora Integradora() const;
    TpOperacao Operacao() const;
    QString RaizNamespace(const QString &chave);
    void SalvarPDF();

    TContratos &m_contratos;
    std::unique_ptr<TRetornoEnvio> m_retornoEnvio;
    bool m_semCorpo = false; // the writer gave no request: nothing is sent
    QString m_respostaSemArquivo;
};

// Posts an XML text the caller gives to an address the caller gives.
class TCIOTEnvioWebService : public TCIOTWebService
{
public:
    explicit TCIOTEnvioWebService(TRORuVUVO &owner);

    QString XMLEnvio;
    QString URLEnvio;
    QString SoapActionEnvio; // kept; the call sends SoapAction

    void Clear() override;

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgErro(const std::exception &) const override;
    QString GerarVersaoDadosSoap() override;

private:
    QString m_versao;
};

// In a namespace of its own: the MDF-e component has a TWebServices of its own.
namespace CIOT {
// The component's calls.
class TWebServices : public ICIOTWebServices
{
public:
    explicit TWebServices(TRORuVUVO &owner);
    ~TWebServices() override;

    TCIOTEnviar &CIOTEnviar() { return *m_enviar; }
    TCIOTEnvioWebService &EnvioWebService() { return *m_envioWebService; }

    // Runs CIOTEnviar; a refusal or failure goes through the component's error routine with
    // Msg (raises unless the log handler absorbs it) and gives false.
    bool Envia(const QString &nomePDF) override;

private:
    TRORuVUVO &m_componente;
    std::unique_ptr<TCIOTEnviar> m_enviar;
    std::unique_ptr<TCIOTEnvioWebService> m_envioWebService;
};
} // namespace CIOT

// True when the request text holds nothing the provider's writer built: such a request is
// not sent.
bool RequisicaoCIOTSemCorpo(const QString &xml);
// "Operação não disponível para a integradora <provider>.", the refusal of such a request.
QString OperacaoCIOTIndisponivel(TCIOTIntegradora integradora);

// The agency's service name of an operation; empty when the agency has none.
QString OperacaoToServicoANTT(TpOperacao operacao);
