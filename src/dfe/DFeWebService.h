#pragma once

#include "REZaVOv.h"

#include <QString>

#include <exception>
#include <memory>

class TZORoXmlWriterOptions;

// One web-service call of a fiscal-document component: the template every tax-authority
// or provider service follows. A descendant fills DefinirURL, DefinirServicoEAction,
// DefinirDadosMsg and TratarResposta; the base builds the SOAP 1.2 envelope, saves the
// request and the answer, checks the certificate, sends, lets the component's events retry
// or absorb transport failures and maps a time-out to EREZaVOvExceptionTimeOut.
//
// Made in two steps so the descendant's Clear runs: construct, then Inicializar
// (TDFeWebService::Novo<T>(owner) does both).
class TDFeWebService
{
public:
    explicit TDFeWebService(TREZaVOv &owner);
    virtual ~TDFeWebService();
    TDFeWebService(const TDFeWebService &) = delete;
    TDFeWebService &operator=(const TDFeWebService &) = delete;

    template<typename T, typename... A>
    static std::unique_ptr<T> Novo(TREZaVOv &owner, A &&...args)
    {
        auto ws = std::make_unique<T>(owner, std::forward<A>(args)...);
        ws->Inicializar();
        return ws;
    }
    void Inicializar() { Clear(); }

    virtual void Clear();
    // Runs one call; see the .cpp for which failures reach the caller.
    virtual bool Executar();

    QString SoapVersion = QStringLiteral("soap12");
    QString SoapEnvelopeAtributtes;
    QString HeaderElement = QStringLiteral("nfeCabecMsg");
    QString BodyElement = QStringLiteral("nfeDadosMsg");
    QString CabMsg;
    QString DadosMsg;
    QString EnvelopeSoap;
    QString RetornoWS;
    QString RetWS;
    QString Msg;
    QString URL;
    QString VersaoServico;
    QString ArqEnv, ArqResp;
    QString Servico;
    QString SoapAction;
    QString MimeType;
    QString AuthorizationHeader;
    bool ValidateReturnCode = true;
    // Whether a request of the last call may have reached the peer: false until one is handed
    // to the transport, and false again when the transport says no byte of it left (Clear
    // resets it).
    bool PedidoPodeTerChegado = false;

    TREZaVOv &Owner() const { return m_owner; }
    TConfiguracoes &Configuracoes() const { return m_owner.Configuracoes(); }

    // The class name used in messages ("Inicio <name>", "URL não definida para: <name>").
    virtual QString NomeClasse() const;
    void ConfigurarOpcoesWriter(TZORoXmlWriterOptions &opcoes) const;
    bool TemIntegrador() const { return m_owner.TemIntegrador(); }

protected:
    virtual void FazerLog(const QString &msg, bool exibir);
    virtual void GerarException(const QString &msg, const std::exception *e = nullptr);
    virtual void InicializarServico();
    virtual void DefinirServicoEAction();
    virtual void DefinirURL();
    virtual void DefinirDadosMsg();
    virtual void DefinirDadosIntegrador();
    virtual void DefinirEnvelopeSoap();
    virtual void SalvarEnvio();
    virtual void EnviarDados();
    virtual bool TratarResposta();
    virtual void SalvarResposta();
    virtual void FinalizarServico() {}
    virtual void VerificarSemResposta();
    virtual QString ObterUrlWsdl() const;
    virtual void AssinarXML(const QString &xml, const QString &docElement, const QString &infElement,
                            const QString &msgErro, const QString &signatureNode = {},
                            const QString &selectionNamespaces = {}, const QString &idSignature = {});
    virtual QString GerarMsgLog() const { return {}; }
    virtual QString GerarMsgErro(const std::exception &) const { return {}; }
    virtual QString GerarCabecalhoSoap();
    virtual QString GerarVersaoDadosSoap();
    virtual QString GerarUFSoap();
    virtual QString GerarPrefixoArquivo() const;
    // The file SalvarResposta writes the answer (RetWS) to; empty when answers are not saved.
    QString ArquivoResposta() const;

    int m_httpStatus = 0; // of the last send, for OnTransmitted

private:
    bool ExecutarChamada();
    void Salvar(const QString &nome, const QString &conteudo, bool utf8);
    TREZaVOv &m_owner;
};
