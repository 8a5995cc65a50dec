#pragma once

#include "REZaVOv.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

struct TConfigSmtp;
struct TEmail;

// The mail component of the fiscal-document components over the platform's SMTP sender.
// The password never travels in clear: with SetSSL(true) the connection is TLS from the
// start, otherwise STARTTLS is required. Neither the password nor the message text reach a
// log or an error text.
class TMailDFe : public IDFeMail
{
public:
    TMailDFe();
    ~TMailDFe() override;

    void Clear() override;
    void AddAddress(const QString &email) override;
    void AddCC(const QString &email) override;
    void AddBCC(const QString &email) override;
    void AddReplyTo(const QString &email) override;
    void SetSubject(const QString &assunto) override { m_assunto = assunto; }
    void SetBody(const QString &html) override { m_corpo = html; }
    void SetAltBody(const QString &texto) override { m_textoAlternativo = texto; }
    void ClearAttachments() override;
    // Written to a private temporary folder under the file part of the name.
    void AddAttachment(const QByteArray &dados, const QString &nome) override;
    void AddAttachmentFile(const QString &arquivo) override;
    // Tries up to Tentativas times; throws Exception with the last reason. Refuses blind
    // copies and reply-to addresses, which the sender cannot carry.
    void Send() override;

    // The settings and the message Send would use (tests read them).
    TConfigSmtp ConfigSmtp() const;
    TEmail Mensagem() const;

    QString Host = QStringLiteral("127.0.0.1");
    int Port = 25;
    QString Username;
    QString Password;
    QString From;
    QString FromName;
    bool SSL = false;   // implicit TLS; false: STARTTLS
    QString ArquivoCA;  // PEM file of trusted CAs; empty: the system's
    int Tentativas = 3;
    bool ReadingConfirmation = false;
    bool UseThread = false;   // always sent on the calling thread
    QString DefaultCharset = QStringLiteral("UTF-8");
    void SetSSL(bool valor) { SSL = valor; }

    const QStringList &Destinatarios() const { return m_para; }
    const QStringList &Copias() const { return m_copia; }
    const QStringList &Anexos() const { return m_anexos; }
    const QString &Assunto() const { return m_assunto; }

private:
    QStringList m_para, m_copia, m_copiaOculta, m_responderPara, m_anexos;
    QString m_assunto, m_corpo, m_textoAlternativo;
    std::unique_ptr<QTemporaryDir> m_pastaAnexos;
};
