#pragma once

#include "REZaVOvConfiguracoes.h"
#include "REZaVOvException.h"
#include "ini/IniFile.h"
#include "ssl/DFeSSL.h"
#include "util/DateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The mail component a fiscal-document component sends documents through.
class IDFeMail
{
public:
    virtual ~IDFeMail() = default;
    virtual void Clear() = 0;
    virtual void AddAddress(const QString &email) = 0;
    virtual void AddCC(const QString &email) = 0;
    virtual void AddBCC(const QString &email) = 0;
    virtual void AddReplyTo(const QString &email) = 0;
    virtual void SetSubject(const QString &assunto) = 0;
    virtual void SetBody(const QString &html) = 0;
    virtual void SetAltBody(const QString &texto) = 0;
    virtual void ClearAttachments() = 0;
    virtual void AddAttachment(const QByteArray &dados, const QString &nome) = 0;
    virtual void AddAttachmentFile(const QString &arquivo) = 0;
    virtual void Send() = 0;   // throws on failure
};

using TREZaVOvOnTransmit = std::function<void(const QString &dados, const QString &url, const QString &soapAction,
                                              const QString &mimeType, QString &resposta, int &httpResultCode,
                                              int &internalErrorCode)>;
using TREZaVOvOnTransmitError = std::function<void(int httpError, int internalError, const QString &url,
                                                   const QString &dadosEnviados, const QString &soapAction,
                                                   bool &retentar, bool &tratado)>;
using TREZaVOvOnTransmitted = std::function<void(const QByteArray &xml, int httpResultCode)>;
using TZORoGravarLog = std::function<void(const QString &linha, bool &tratado)>;

// Base of the fiscal-document components: configuration, the signing and transport
// facade, file saving, e-mail, logging and raising, the schema lookup and the lookup of
// service addresses in the service-address list.
//
// Made in two steps so the overrides of CreateConfiguracoes and GetNameSpaceURI run:
// construct, then Inicializar (TREZaVOv::Novo<T>(...) does both).
class TREZaVOv
{
public:
    TREZaVOv();
    virtual ~TREZaVOv();
    TREZaVOv(const TREZaVOv &) = delete;
    TREZaVOv &operator=(const TREZaVOv &) = delete;

    template<typename T, typename... A>
    static std::unique_ptr<T> Novo(A &&...args)
    {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        c->Inicializar();
        return c;
    }
    // Creates the configuration and copies it into the facade.
    void Inicializar();

    TDFeSSL &SSL() { return m_ssl; }
    TConfiguracoes &Configuracoes() const { return *m_configuracoes; }

    IDFeMail *MAIL() const { return m_mail; }
    void SetMAIL(IDFeMail *mail) { m_mail = mail; }   // borrowed; unset it before it dies

    TREZaVOvOnTransmit OnTransmit;
    TREZaVOvOnTransmitError OnTransmitError;
    TREZaVOvOnTransmitted OnTransmitted;
    std::function<void()> OnStatusChange;
    TZORoGravarLog OnGerarLog;
    void SetOnAntesDeAssinar(TDFeSSL::TAntesDeAssinar f) { m_ssl.OnAntesDeAssinar = std::move(f); }
    const TDFeSSL::TAntesDeAssinar &OnAntesDeAssinar() const { return m_ssl.OnAntesDeAssinar; }
    bool TemIntegrador() const { return false; }

    // Saves an XML text as UTF-8 behind one UTF-8 XML declaration, which replaces any the text
    // has; text flagged as UTF-8 (conteudoEhUTF8) is saved the same way. The folder is the
    // name's own, else aPath, else PathSalvar. A name that came from a peer's answer
    // (nomeDeResposta) may hold no path separator; no name may hold "..". The file is written
    // whole or not at all (GravaArquivo; the same bytes leave it untouched, a link or FIFO in its
    // place is replaced); a file not written throws EArquivoNaoGravado, which the log handler
    // never absorbs.
    bool Gravar(const QString &nomeArquivo, const QString &conteudoXML, const QString &aPath = {},
                bool conteudoEhUTF8 = false, bool nomeDeResposta = false);

    virtual void EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                             const QStringList &sCC = {}, const QStringList &anexos = {},
                             const QByteArray &streamNFe = {}, const QString &nomeArq = {},
                             const QStringList &sReplyTo = {}, const QStringList &sBCC = {});

    // Hands the line to OnGerarLog; tratado says whether the handler absorbed it.
    void FazerLog(const QString &msg, bool &tratado);
    // Logs "ERRO: " + text and throws EREZaVOvException unless the log handler absorbed it.
    void GerarException(const QString &msg, const std::exception *e = nullptr);

    virtual void LerParamsIni(bool apenasSeNaoLido = true);
    void LerServicoChaveDeParams(const QString &nomeSessao, const QString &nomeServico, double &versao, QString &url);
    void LerDeParams(const QString &nomeSessao, const QString &nomeServico, double &versao, QString &url)
    {
        LerServicoChaveDeParams(nomeSessao, nomeServico, versao, url);
    }
    void LerServicoDeParams(const QString &modeloDFe, const QString &uf, TZORoTipoAmbiente ambiente,
                            const QString &nomeServico, double &versao, QString &url, QString &servico,
                            QString &soapAction);
    void LerServicoDeParams(const QString &modeloDFe, const QString &uf, TZORoTipoAmbiente ambiente,
                            const QString &nomeServico, double &versao, QString &url);
    virtual double LerVersaoDeParams(const QString &modeloDFe, const QString &uf, TZORoTipoAmbiente ambiente,
                                     const QString &nomeServico, double versaoBase);
    virtual QString LerURLDeParams(const QString &modeloDFe, const QString &uf, TZORoTipoAmbiente ambiente,
                                   const QString &nomeServico, double versaoBase);

    virtual QString NomeServicoToNomeSchema(const QString &nomeServico) const;
    virtual QString ExtrairVersaoSchema(const QString &nomeArquivo) const;
    virtual QString VersaoSchemaToStr(double versao) const;
    virtual double StrToVersaoSchema(const QString &texto) const;
    // Finds the schema file in PathSchemas (see the .cpp); versao receives the version
    // found (0 when none), arquivo the full path (untouched when none).
    virtual void LocalizarArquivoSchema(const QString &nomeSchema, double &versao, QString &arquivo);

    virtual QString GetNomeModeloDFe() const { return {}; }
    virtual QString GetNameSpaceURI() const { return {}; }

    // Now as the wall time of the state (the configured one when empty), by the web-service
    // settings' time zone, which it also makes the process-wide one.
    TDateTime ObterDataHoraTimeZone(const QString &uf = {});

protected:
    virtual std::unique_ptr<TConfiguracoes> CreateConfiguracoes();

private:
    TDFeSSL m_ssl;
    std::unique_ptr<TConfiguracoes> m_configuracoes;
    IDFeMail *m_mail = nullptr;
    QStringList m_listaDeSchemas;
    QString m_pastaSchemas;
    IniFile m_iniParams;
    bool m_iniCarregado = false;
    QString m_separadorVersao = QStringLiteral("_v");
};
