#pragma once

#include "REZaVOv.h"
#include "RORuVUVOConfiguracoes.h"
#include "RORuVUVOContratos.h"

#include <QDateTime>

#include <functional>
#include <memory>

class ERORuVUVOException : public EREZaVOvException
{
public:
    using EREZaVOvException::EREZaVOvException;
};

// The send calls of the component: send the one contract's request and read the answer.
class ICIOTWebServices
{
public:
    virtual ~ICIOTWebServices() = default;
    virtual bool Envia(const QString &nomePDF) = 0;
};

// The CIOT component: configuration, contracts and the send calls. Made with
// TREZaVOv::Novo<TRORuVUVO>().
class TRORuVUVO : public TREZaVOv
{
public:
    TRORuVUVO();
    ~TRORuVUVO() override;

    TConfiguracoesCIOT &Configuracoes() const { return static_cast<TConfiguracoesCIOT &>(TREZaVOv::Configuracoes()); }
    TContratos &Contratos() { return m_contratos; }
    TStatusRORuVUVO Status() const { return m_status; }
    // Calls OnStatusChange when the status changes.
    void SetStatus(TStatusRORuVUVO status);
    ICIOTWebServices *WebServices() const { return m_webServices.get(); }
    void SetWebServices(std::unique_ptr<ICIOTWebServices> webServices) { m_webServices = std::move(webServices); }

    // The local time the component names files by; tests fix it.
    std::function<QDateTime()> Relogio = [] { return QDateTime::currentDateTime(); };

    // Prepares and sends the one contract. No contract or more than one is reported through
    // GerarException and gives false when the log handler absorbs it; nothing is sent then.
    bool Enviar(const QString &nomePDF = {});

    static bool cStatConfirmado(int valor) { return valor == 100 || valor == 150; }
    static bool cStatProcessado(int valor);
    TSchemaCIOT IdentificaSchema(const QString &) const { return schEnviar; }
    QString GerarNomeArqSchema(TLayOutCIOT layout, double versaoServico);

    using TREZaVOv::LerServicoDeParams;
    using TREZaVOv::LerVersaoDeParams;
    // The address of a layout in section CIOT_XX_P or CIOT_XX_H of the service list, from the
    // configured version; versao becomes the version found. Throws EREZaVOvException when the
    // list has no address for it.
    void LerServicoDeParams(TLayOutCIOT layout, double &versao, QString &url);
    // The version found for the layout, as "5.00".
    QString LerVersaoDeParams(TLayOutCIOT layout);

    QString NomeServicoToNomeSchema(const QString &) const override { return {}; }
    QString GetNomeModeloDFe() const override;
    QString GetNameSpaceURI() const override { return {}; }
    // Status stCIOTEmail while the mail goes, stCIOTIdle after it, also when it fails.
    void EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                     const QStringList &sCC = {}, const QStringList &anexos = {}, const QByteArray &stream = {},
                     const QString &nomeArq = {}, const QStringList &sReplyTo = {},
                     const QStringList &sBCC = {}) override;

protected:
    std::unique_ptr<TConfiguracoes> CreateConfiguracoes() override;

private:
    TContratos m_contratos;
    std::unique_ptr<ICIOTWebServices> m_webServices;
    TStatusRORuVUVO m_status = stCIOTIdle;
};
