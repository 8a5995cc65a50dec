#pragma once

#include "REZaVOv.h"
#include "ROZaZEDoException.h"
#include "documento/ROZaZEDo.Conversao.h"
#include "impressao/REZaVOvReport.h"
#include "servicos/ROZaZEDoConfiguracoes.h"

#include <QFlags>
#include <QString>

class QIODevice;
struct TDadosCertificado;
class TEventoMDFe;
class TManifestos;
class TMDFe;
class TROZaZEDo;
class TWebServices;

// Why the certificate does not sign for the issuer of that document (CertificadoDoEmitente), as the
// clerk reads it after "foi assinado por" or "é": "um certificado do CPF ... (o emitente do MDF-e é
// o CNPJ ...)"; empty when it does.
QString CertificadoDeOutroEmitente(const TDadosCertificado &Certificado, const QString &Documento);

// What the DAMDFE prints besides the manifest's own data.
enum TDadosExtrasMDFeItem { deValorTotal = 0x1, deRelacaoDFe = 0x2 };
Q_DECLARE_FLAGS(TDadosExtrasMDFe, TDadosExtrasMDFeItem)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDadosExtrasMDFe)

// A DAMDFE print component the MDF-e component can be linked to. The link is mutual: setting
// it on either side sets the other, and whichever of the two dies first clears it on the
// other.
class TROZaZEDoDAMDFeClass : public TREZaVOvReport
{
public:
    TROZaZEDoDAMDFeClass() = default;
    ~TROZaZEDoDAMDFeClass() override;
    TROZaZEDoDAMDFeClass(const TROZaZEDoDAMDFeClass &) = delete;
    TROZaZEDoDAMDFeClass &operator=(const TROZaZEDoDAMDFeClass &) = delete;

    TROZaZEDo *ROZaZEDo() const { return m_componente; }
    void SetROZaZEDo(TROZaZEDo *componente); // borrowed

    // The DAMDFE of the document, or of every manifest of the component for none: on paper,
    // as a PDF file in PathPDF (named by the key + "-mdfe.pdf") or into the stream. Here they
    // throw Exception with the operation's name; a print layout implements them.
    virtual void ImprimirDAMDFe(TMDFe *mdfe = nullptr);
    virtual void ImprimirDAMDFePDF(TMDFe *mdfe = nullptr);
    virtual void ImprimirDAMDFePDF(QIODevice &stream, TMDFe *mdfe = nullptr);
    // The print of the component's events, on paper or as PDF (into ArquivoPDF, or the stream).
    virtual void ImprimirEVENTO(TMDFe *mdfe = nullptr);
    virtual void ImprimirEVENTOPDF(TMDFe *mdfe = nullptr);
    virtual void ImprimirEVENTOPDF(QIODevice &stream, TMDFe *mdfe = nullptr);

    // The line-break marker of observation texts: the component's QuebradeLinha, else "|".
    QString CaractereQuebraDeLinha() const;

    QString Protocolo;
    bool Cancelada = false;
    bool Encerrado = false;
    TDadosExtrasMDFe ImprimeDadosExtras = TDadosExtrasMDFe(deValorTotal | deRelacaoDFe);
    bool ExibirMunicipioDescarregamento = false;

protected:
    // The configured folder structure under the PDF folder for the first manifest held.
    QString CompletarPathPDF(const QString &pasta) const override;

private:
    TROZaZEDo *m_componente = nullptr;
};

// The MDF-e component: configuration, status, service and schema naming, QR-code text and
// e-mail. Made with TREZaVOv::Novo<TROZaZEDo>().
//
// Its own refusals (GerarException) always throw, even when OnGerarLog marks the line
// handled: an operation never goes on past a failed check.
class TROZaZEDo : public TREZaVOv
{
public:
    TROZaZEDo();
    ~TROZaZEDo() override;

    TConfiguracoesMDFe &Configuracoes() const { return static_cast<TConfiguracoesMDFe &>(TREZaVOv::Configuracoes()); }

    TROZaZEDoDAMDFeClass *DAMDFE() const { return m_damdfe; }
    void SetDAMDFE(TROZaZEDoDAMDFeClass *damdfe); // borrowed; see TROZaZEDoDAMDFeClass

    TManifestos &Manifestos() const { return *m_manifestos; }
    TEventoMDFe &EventoMDFe() const { return *m_eventoMDFe; }
    // Made on first use, once the configuration exists.
    TWebServices &WebServices();

    // Signs, checks and sends the one manifest of Manifestos (always synchronously); prints it
    // when confirmed and asked to. Throws when the authority does not accept it.
    bool Enviar(qint64 lote, bool imprimir = true, bool sincrono = false);
    bool Enviar(const QString &lote, bool imprimir = true, bool sincrono = false);
    // The situation of the key (Manifestos emptied first) or of every manifest held.
    bool Consultar(const QString &chave = {}, bool extrairEventos = false);

    // Why the configured certificate may not sign for the issuer of that document (CNPJ or CPF),
    // naming both documents: "O certificado digital configurado é ... e não assina por esse
    // emitente."; empty when it signs. Throws what loading the certificate throws.
    QString RecusaDoCertificado(const QString &Documento);
    // Why nothing may be signed for the issuer of that document: its CNPJ invalid ("Erro CNPJ
    // Documento: ..."), or RecusaDoCertificado; empty when the configured certificate signs for it.
    // Throws what loading the certificate throws.
    QString RecusaDoEmitente(const QString &Documento);
    // Before anything is signed for the issuer of that document: raises RecusaDoEmitente followed
    // by " Nada foi enviado.".
    void ExigirCertificadoDoEmitente(const QString &Documento);

    TStatusROZaZEDo Status() const { return m_status; }
    // Stores the value and calls OnStatusChange, only when it differs from the current one.
    void SetStatus(TStatusROZaZEDo novo);

    static bool cStatConfirmado(int cStat); // 100, 150
    static bool cStatProcessado(int cStat); // 100, 110, 150, 301, 302
    static bool cStatCancelado(int cStat);  // 101, 151, 155
    static bool cStatEventoRegistrado(int cStat); // 135, 136

    // The service's URL and version for the configured UF, environment and document version.
    // Throws EREZaVOvException for a missing section or circular redirect.
    void LerServicoDeParams(TLayOutMDFe layOut, double &versao, QString &url);
    QString LerVersaoDeParams(TLayOutMDFe layOut); // "3.00"
    using TREZaVOv::LerServicoDeParams;
    using TREZaVOv::LerVersaoDeParams;
    // The public query page of the state of cUF (versao is not used).
    QString GetURLConsulta(int cUF, TZORoTipoAmbiente tipoAmbiente, double versao = 0);
    // The QR-code text of the document: base URL (with "?") + chMDFe and tpAmb, and in
    // contingency "&sign=" + the Base64 SHA-1 signature of the key with the certificate.
    QString GetURLQRCode(const TMDFe &mdfe);

    TSchemaMDFe IdentificaSchema(const QString &xml) const;
    TSchemaMDFe IdentificaSchemaModal(const QString &xml) const;
    TSchemaMDFe IdentificaSchemaEvento(const QString &) const { return TSchemaMDFe::schErro; }
    // Full path of the request schema of the layout in PathSchemas (file names compared
    // without letter case); empty when the layout has none or no file is found.
    QString GerarNomeArqSchema(TLayOutMDFe layOut, double versaoServico);
    // PathSchemas + the modal's (or event detail's) schema name + "_v0.00.xsd"; named, not
    // searched. Empty for version 0.
    QString GerarNomeArqSchemaModal(const QString &xml, double versaoServico) const;
    QString GerarNomeArqSchemaEvento(TSchemaMDFe schemaEvento, double versaoServico) const;
    // The schema file to validate with: the name when the file exists (an empty one passes, the
    // validator refuses it); otherwise EROZaZEDoException naming the file, the folder searched
    // and AjudaPastaSchemas.
    QString ExigirSchema(const QString &arquivo) const;
    // The request schema of the layout (GerarNomeArqSchema), required like the above.
    QString ExigirSchema(TLayOutMDFe layOut, double versaoServico);
    // Where the schema folder is chosen, for the message of a missing file; empty says nothing.
    QString AjudaPastaSchemas;
    QString GerarChaveContingencia(const TMDFe &) const { return {}; }

    // Sends the one event of EventoMDFe, its missing fields filled from the manifest of its
    // key (a cancellation without protocol takes the manifest's, else a situation query's).
    // Throws when there is not exactly one event, the key names no loaded manifest or the
    // authority does not register it.
    bool EnviarEvento(qint64 idLote);
    // Queries every manifest's situation, then cancels the last one queried.
    bool Cancelamento(const QString &justificativa, qint64 lote = 0);

    // The manifests of the document not yet closed (WebServices().ConsMDFeNaoEnc()).
    bool ConsultarMDFeNaoEnc(const QString &cnpjCpf);

    // The distribution after the last NSU received, or of one NSU; throws with the client's
    // message when the answer is neither 137 nor 138. A caller resuming where an answer said
    // (its NSURetomada) passes that answer's NSUPendente, kept beside it, as nsuPendente.
    bool DistribuicaoDFePorUltNSU(const QString &cnpjCpf, const QString &ultNSU, const QString &nsuPendente = {});
    bool DistribuicaoDFePorNSU(const QString &cnpjCpf, const QString &nsu);

    // Always refuses: the service does not exist yet.
    bool DistribuicaoDFePorChaveMDFe(const QString &cnpjCpf, const QString &chMDFe);

    // Through the linked DAMDFE. Throw EROZaZEDoException "Componente DAMDFE não associado."
    // without one.
    void ImprimirEvento();
    void ImprimirEventoPDF();
    // The event request's XML (generated first when XmlEnvio is empty) into the emptied stream.
    bool GravarStream(QIODevice &stream);
    // Mails the event request's XML and its print as PDF.
    void EnviarEmailEvento(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem = {},
                           const QStringList &sCC = {}, const QStringList &anexos = {},
                           const QStringList &sReplyTo = {});

    // The base's e-mail with status stMDFeEmail around it.
    void EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                     const QStringList &sCC = {}, const QStringList &anexos = {}, const QByteArray &streamNFe = {},
                     const QString &nomeArq = {}, const QStringList &sReplyTo = {},
                     const QStringList &sBCC = {}) override;

    // Logs "ERRO: " + message through OnGerarLog and throws EREZaVOvException whatever the
    // handler answers.
    [[noreturn]] void GerarException(const QString &msg, const std::exception *e = nullptr);

    QString NomeServicoToNomeSchema(const QString &nomeServico) const override;
    QString GetNomeModeloDFe() const override { return QStringLiteral("MDFe"); }
    QString GetNameSpaceURI() const override { return QStringLiteral("http://www.portalfiscal.inf.br/mdfe"); }

protected:
    std::unique_ptr<TConfiguracoes> CreateConfiguracoes() override;

private:
    bool DistribuicaoDFe(const QString &cnpjCpf, const QString &ultNSU, const QString &nsuPendente, const QString &nsu,
                         const QString &chave);
    std::unique_ptr<TManifestos> m_manifestos;
    std::unique_ptr<TEventoMDFe> m_eventoMDFe;
    std::unique_ptr<TWebServices> m_webServices;
    TROZaZEDoDAMDFeClass *m_damdfe = nullptr;
    TStatusROZaZEDo m_status = TStatusROZaZEDo::stMDFeIdle;
};
