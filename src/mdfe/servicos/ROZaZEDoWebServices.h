#pragma once

#include "DFeWebService.h"
#include "documento/REZaVOvComum.Proc.h"
#include "documento/ROZaZEDo.Conversao.h"
#include "documento/ROZaZEDo.ProcInfraSA.h"
#include "servicos/REZaVOvComum.RetConsReciDFe.h"
#include "servicos/REZaVOvComum.RetDistDFeInt.h"
#include "servicos/REZaVOvComum.RetEnvio.h"
#include "servicos/ROZaZEDo.RetConsNaoEnc.h"
#include "servicos/ROZaZEDo.RetConsSit.h"
#include "servicos/ROZaZEDo.RetEnvEvento.h"

#include <QString>

#include <functional>
#include <memory>

class TROZaZEDo;
class TConfiguracoesMDFe;
class TEventoMDFe;
class TManifesto;
class TManifestos;

// The element content of the element named nome in texto: the text between its start tag
// (found ignoring letter case, "<" + nome followed by a blank or ">") and the next end tag;
// with manterTags the two tags are kept. When there is no such start tag, the prefix written
// before ":" + nome is tried once. Empty when nothing is found.
QString ConteudoElemento(const QString &texto, const QString &nome, bool manterTags = false);
// An answer that holds escaped markup (it begins with "&lt;") decoded once: the entities of
// markup, quotes and accented letters, then "&amp;" last, so "&amp;lt;" becomes "&lt;". Any
// other text, real XML included, comes back unchanged.
QString DecodificarEntidades(const QString &texto);

// A verifier's message as the reason inside another sentence: on one line, without its closing stop.
QString MotivoEntreParenteses(QString motivo);

// What the authority signs in its answers: each event answer's infEvento (retEventoMDFe) and
// each authorisation protocol's infProt (protMDFe).
enum class TRespostaSefaz { Evento, Protocolo };
// Why the authority's signature of such an element in the text does not stand, checked in place
// in it (ConferirAssinaturaDeResposta: the answer as the authority wrote it inside its envelope,
// or the processed document that keeps it), the certificate chaining to the CAs of arquivoCA
// (empty: the system's roots) at the time the element gives; without a closing stop. Empty when
// every such element that is signed verifies, also when none is signed.
QString MotivoAssinaturaSefaz(const QString &xml, TRespostaSefaz tipo, const QString &arquivoCA);

// Base of the MDF-e web-service clients: the MDF-e SOAP header and body elements, URL and
// version from the service list, the header's versaoDados and the component's status during
// the call (idle after it, also when it raises).
class TMDFeWebService : public TDFeWebService
{
public:
    explicit TMDFeWebService(TROZaZEDo &owner);

    void Clear() override;
    TStatusROZaZEDo Status() const { return m_status; }
    TLayOutMDFe Layout() const { return m_layout; }

protected:
    void InicializarServico() override;
    void DefinirURL() override;
    void FinalizarServico() override;
    QString GerarVersaoDadosSoap() override;

    TROZaZEDo &Componente() const { return m_componente; }
    TConfiguracoesMDFe &ConfiguracoesMDFe() const;
    // The version of the first loaded manifest, the configured one when none is loaded.
    TVersaoMDFe VersaoDosManifestos(const TManifestos &manifestos) const;
    // Address and version of m_layout for the first manifest's state (the configured state
    // when none is loaded) in the configured environment, which it gives in cUF and tpAmb; a
    // manifest of another environment is refused.
    void DefinirURLDosManifestos(const TManifestos &manifestos, TVersaoMDFe versaoDF, int &cUF,
                                 TZORoTipoAmbiente &tpAmb);
    // The element content of the result element, decoded when the peer escaped it.
    QString Resultado(const QString &elemento) const;
    // Refuses the answer (RetWS) whose authority signature of that kind does not stand
    // (MotivoAssinaturaSefaz): throws EROZaZEDoException naming the file the answer is saved
    // in, and why.
    void ConferirAssinaturaSefaz(TRespostaSefaz tipo) const;

    TStatusROZaZEDo m_status = TStatusROZaZEDo::stMDFeIdle;
    TLayOutMDFe m_layout = TLayOutMDFe::LayMDFeStatusServico;

private:
    TROZaZEDo &m_componente;
};

// The service-status call.
class TMDFeStatusServico : public TMDFeWebService
{
public:
    using TMDFeWebService::TMDFeWebService;
    void Clear() override;

    QString versao;
    TZORoTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    TDateTime dhRecbto;
    int TMed = 0;
    TDateTime dhRetorno;
    QString xObs;

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarMsgErro(const std::exception &) const override;
};

// The synchronous reception of one signed manifest (gzip and Base64 of the MDFe element).
class TMDFeRecepcao : public TMDFeWebService
{
public:
    TMDFeRecepcao(TROZaZEDo &owner, TManifestos &manifestos);
    void Clear() override;

    QString Lote() const { return m_lote.trimmed(); }
    void SetLote(const QString &lote) { m_lote = lote; }
    QString Recibo() const { return m_recibo.trimmed(); }
    bool Sincrono = true;
    QString MsgUnZip;

    QString versao;
    TZORoTipoAmbiente TpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    int cUF = 0;
    QString xMotivo;
    TDateTime dhRecbto;
    int TMed = 0;
    QString Protocolo;

    TRetConsSitMDFe &RetornoSincrono() const { return *m_retornoSincrono; }
    TretEnvDFe &Retorno() const { return *m_retorno; }

    // The largest Base64 text sent.
    static constexpr qsizetype kTamanhoMaximo = 2097152;

protected:
    void InicializarServico() override;
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override;

private:
    TManifestos &m_manifestos;
    QString m_lote;
    QString m_recibo;
    TVersaoMDFe m_versaoDF = TVersaoMDFe::ve300;
    std::unique_ptr<TRetConsSitMDFe> m_retornoSincrono;
    std::unique_ptr<TretEnvDFe> m_retorno;
};

// The receipt query after a batch submission, with its tries.
class TMDFeRetRecepcao : public TMDFeWebService
{
public:
    TMDFeRetRecepcao(TROZaZEDo &owner, TManifestos &manifestos);
    void Clear() override;
    bool Executar() override;

    QString Recibo() const { return m_recibo.trimmed(); }
    void SetRecibo(const QString &recibo) { m_recibo = recibo; }
    QString Protocolo;
    QString ChaveMDFe;

    QString versao;
    TZORoTipoAmbiente TpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    int cUF = 0;
    QString xMotivo;
    int cMsg = 0;
    QString xMsg;
    TRetConsReciDFe &MDFeRetorno() const { return *m_retorno; }

    // Waits that many milliseconds; replaceable so tests do not wait.
    std::function<void(quint32)> Aguardar;

protected:
    void InicializarServico() override;
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    // True while the batch is still being processed (105): another try is wanted.
    bool TratarResposta() override;
    void FinalizarServico() override { }
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return Recibo(); }

private:
    bool TratarRespostaFinal();
    TManifestos &m_manifestos;
    QString m_recibo;
    TVersaoMDFe m_versaoDF = TVersaoMDFe::ve300;
    std::unique_ptr<TRetConsReciDFe> m_retorno;
};

// The situation query of one manifest by its key.
class TMDFeConsulta : public TMDFeWebService
{
public:
    TMDFeConsulta(TROZaZEDo &owner, TManifestos &manifestos);
    void Clear() override;

    const QString &MDFeChave() const { return m_chave; }
    // Throws EROZaZEDoException "Chave \"...\" inválida." for a text without a valid key.
    void SetMDFeChave(const QString &chave);
    bool ExtrairEventos = false;

    QString Protocolo;
    TDateTime DhRecbto;
    QString XMotivo;
    QString versao;
    TZORoTipoAmbiente TpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    int cUF = 0;
    QString RetMDFeDFe;
    TProcDFe &protMDFe() const { return *m_protMDFe; }
    TRetEventoMDFeCollection &procEventoMDFe() const { return *m_procEventoMDFe; }
    TProcInfraSA procInfraSA;
    // After an answer of a cancelled key, which leaves the manifest as it is: the loaded manifest
    // of the key, when it never took its authorisation (no mdfeProc), takes the answer's
    // authorisation protocol and is saved processed, as an authorised one is. False when there
    // is nothing to complete. Throws what writing its files throws.
    bool CompletarAutorizacao();

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarUFSoap() override;
    QString GerarPrefixoArquivo() const override { return m_chave.trimmed(); }

private:
    void SalvarEventos(QString texto);
    // The answer's protocol on the manifest, rebuilt as mdfeProc, with its files.
    void AtualizarProcessado(TManifesto &m);
    TManifestos &m_manifestos;
    QString m_chave;
    QString m_chMDFeResposta, m_xmlProtMDFe, m_eventos;
    std::unique_ptr<TProcDFe> m_protMDFe;
    std::unique_ptr<TRetEventoMDFeCollection> m_procEventoMDFe;
};

// The reception of the one event of the component's event request: a fresh request with the
// detail of its type, signed, checked against the event schema and the detail's schema (nothing
// sent when either fails), and for a registered event (135, 136) the processed event kept in
// the event's RetInfEvento and, when the configuration saves events, written.
class TMDFeEnvEvento : public TMDFeWebService
{
public:
    TMDFeEnvEvento(TROZaZEDo &owner, TEventoMDFe &evento);
    void Clear() override;

    qint64 idLote = 0;
    int cStat = 0;
    QString xMotivo;
    TZORoTipoAmbiente TpAmb = taHomologacao;
    TRetEventoMDFe &EventoRetorno() const { return *m_eventoRetorno; }

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return QString::number(idLote); }

private:
    QString GerarPathEvento(const QString &cnpj, const QString &ie) const;
    TEventoMDFe &m_evento;
    QString m_cnpj;
    std::unique_ptr<TRetEventoMDFe> m_eventoRetorno;
};

// The query of the manifests of one CNPJ or CPF that are authorised and not closed (111: some,
// 112: none).
class TMDFeConsultaMDFeNaoEnc : public TMDFeWebService
{
public:
    using TMDFeWebService::TMDFeWebService;
    void Clear() override;

    QString CNPJCPF;
    QString versao;
    TZORoTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    TRetInfMDFeCollection &InfMDFe() const { return *m_infMDFe; }

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarMsgErro(const std::exception &) const override;

private:
    std::unique_ptr<TRetInfMDFeCollection> m_infMDFe;
    std::unique_ptr<TRetConsMDFeNaoEnc> m_retorno;
};

// The national distribution of MDF-e documents and events for one CNPJ or CPF (137: none,
// 138: some); names and, as the configuration says, saves each document.
class TDistribuicaoDFe : public TMDFeWebService
{
public:
    using TMDFeWebService::TMDFeWebService;
    void Clear() override;

    QString CNPJCPF;
    QString ultNSU;
    QString NSUPendente; // the answer's NSUPendente kept beside the ultNSU it resumes from
    QString NSU;
    QString chMDFe;
    const QString &NomeArq() const { return m_nomeArq; }
    const QStringList &ListaArqs() const { return m_listaArqs; }
    TRetDistDFeInt &retDistDFeInt() const { return *m_retorno; }

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarMsgErro(const std::exception &) const override;

private:
    QString GerarPathDownload(const TdocZipCollectionItem &item) const;
    QString m_nomeArq;
    QStringList m_listaArqs;
    std::unique_ptr<TRetDistDFeInt> m_retorno;
};

// A receipt query on its own, for the receipt the caller gives (104); the protocols stay in
// MDFeRetorno, nothing is applied to the manifests.
class TMDFeRecibo : public TMDFeWebService
{
public:
    TMDFeRecibo(TROZaZEDo &owner, TManifestos &manifestos);
    void Clear() override;

    QString Recibo;
    QString versao;
    TZORoTipoAmbiente TpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QString xMsg;
    int cMsg = 0;
    TRetConsReciDFe &MDFeRetorno() const { return *m_retorno; }

protected:
    void InicializarServico() override;
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;

private:
    TManifestos &m_manifestos;
    TVersaoMDFe m_versaoDF = TVersaoMDFe::ve300;
    std::unique_ptr<TRetConsReciDFe> m_retorno;
};

// Sends the body the caller prepared (XMLEnvio) to URLEnvio with the SoapAction the caller set;
// RetWS is the answer's SOAP body. Saves no file. The envelope speaks the service namespace
// (the action less its operation) and versaoDados is the message's own version (Versao).
class TMDFeEnvioWebService : public TMDFeWebService
{
public:
    explicit TMDFeEnvioWebService(TROZaZEDo &owner);
    void Clear() override;

    QString XMLEnvio;
    QString URLEnvio;
    QString SoapActionEnvio; // kept for the caller; the call uses SoapAction
    const QString &Versao() const { return m_versao; }

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarVersaoDadosSoap() override;
    QString GerarMsgErro(const std::exception &) const override;

private:
    QString m_versao;
};

// Applies a protocol to a manifest: digest check (exact, or ignoring case), the protocol data,
// the processed document as its XMLOriginal and, when the configuration saves, the files.
// Throws EROZaZEDoException "DigestValue do documento ... não confere." before changing
// anything.
void AplicarProtocolo(TROZaZEDo &componente, TManifesto &manifesto, const TProcDFe &protocolo,
                      const QString &xmlProtocolo, const QString &versaoServico, bool digestSemCaixa);
// Writes a processed manifest: rewrites its NomeArq when that file exists, then writes it under
// the computed name when that differs.
void SalvarManifestoProcessado(TROZaZEDo &componente, TManifesto &manifesto);

// The component's web-service clients, one object per service, reused for every call.
class TWebServices
{
public:
    explicit TWebServices(TROZaZEDo &owner);
    ~TWebServices();
    TWebServices(const TWebServices &) = delete;
    TWebServices &operator=(const TWebServices &) = delete;

    TMDFeStatusServico &StatusServico() const { return *m_statusServico; }
    TMDFeRecepcao &Enviar() const { return *m_enviar; }
    TMDFeRetRecepcao &Retorno() const { return *m_retorno; }
    TMDFeConsulta &Consulta() const { return *m_consulta; }
    TMDFeEnvEvento &EnvEvento() const { return *m_envEvento; }
    TMDFeConsultaMDFeNaoEnc &ConsMDFeNaoEnc() const { return *m_consMDFeNaoEnc; }
    TMDFeRecibo &Recibo() const { return *m_recibo; }
    TDistribuicaoDFe &DistribuicaoDFe() const { return *m_distribuicaoDFe; }
    TMDFeEnvioWebService &EnvioWebService() const { return *m_envioWebService; }

    // Sends the component's manifest (always synchronously) and copies the answer into
    // Retorno; throws when the authority does not accept it. The receipt query runs only when
    // the submission gave a receipt.
    bool Envia(qint64 lote, bool sincrono);
    bool Envia(const QString &lote, bool sincrono);
    // Runs the non-closed query for the document; throws with its message when it fails.
    bool ConsultaMDFeNaoEnc(const QString &cnpjCpf);

private:
    TROZaZEDo &m_owner;
    std::unique_ptr<TMDFeStatusServico> m_statusServico;
    std::unique_ptr<TMDFeRecepcao> m_enviar;
    std::unique_ptr<TMDFeRetRecepcao> m_retorno;
    std::unique_ptr<TMDFeConsulta> m_consulta;
    std::unique_ptr<TMDFeEnvEvento> m_envEvento;
    std::unique_ptr<TMDFeConsultaMDFeNaoEnc> m_consMDFeNaoEnc;
    std::unique_ptr<TMDFeRecibo> m_recibo;
    std::unique_ptr<TDistribuicaoDFe> m_distribuicaoDFe;
    std::unique_ptr<TMDFeEnvioWebService> m_envioWebService;
};
