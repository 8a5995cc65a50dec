#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// One message as the fake SMTP server received it.
struct TEmailRecebido
{
    int porta = 0;              // the port it came in on
    bool tls = false;           // the DATA went over TLS
    QString usuario;            // AUTH PLAIN or LOGIN
    QString senha;
    QString remetente;          // MAIL FROM, without <>
    QStringList destinatarios;  // RCPT TO, in order
    QByteArray dados;           // the message after DATA, dot-stuffing removed

    // A header's value, RFC 2047 words decoded (UTF-8 base64 only); empty when absent.
    QString Cabecalho(const QByteArray &nome) const;
    // The decoded text/plain part.
    QString Texto() const;
    // The decoded bytes of the attachment of that file name; empty when absent.
    QByteArray Anexo(const QString &nome) const;
};

// An SMTP server on 127.0.0.1 with two listeners: one plain that offers STARTTLS (unless
// told to refuse it) and one that speaks TLS from the start. It presents the test PKI's server
// certificate for 127.0.0.1; ArquivoCA() is the CA for the client to trust. Logins are
// accepted only over TLS. Serves one connection at a time on a thread of its own.
class TServidorSmtpFalso
{
public:
    struct TOpcoes
    {
        bool recusaStartTls = false;   // the plain listener does not offer STARTTLS
        QByteArray mecanismos = "PLAIN LOGIN"; // offered after EHLO over TLS
        // The command refused: "STARTTLS", "AUTH", "MAIL", "RCPT" (every one), "DATA", or "." for
        // the message DATA carried (refused once it is all in); empty: none.
        QByteArray recusa{};
        // The refusal's lines as they stand, "%ECO%" replaced by the data the AUTH exchange
        // carried (a multi-line reply is the caller's to write); empty: one line with the
        // command's usual codes.
        QList<QByteArray> linhasRecusa{};
        // Words of the server's own after its name in the greeting and in EHLO's first line.
        QByteArray textoProprio{};
    };
    TServidorSmtpFalso();
    explicit TServidorSmtpFalso(const TOpcoes &opcoes);
    ~TServidorSmtpFalso();
    TServidorSmtpFalso(const TServidorSmtpFalso &) = delete;
    TServidorSmtpFalso &operator=(const TServidorSmtpFalso &) = delete;

    int PortaStartTls() const { return m_portaPlana; }
    int PortaTlsImplicito() const { return m_portaTls; }
    QString ArquivoCA() const;

    QList<TEmailRecebido> Recebidos() const;
    int Conexoes() const { return m_conexoes; }

private:
    struct Private;
    void Laco();
    void Atende(int socket, bool implicito, int porta);

    std::unique_ptr<Private> d;
    TOpcoes m_opcoes;
    int m_portaPlana = 0;
    int m_portaTls = 0;
    std::atomic<bool> m_parar{false};
    std::atomic<int> m_conexoes{0};
    mutable std::mutex m_mutex;
    QList<TEmailRecebido> m_recebidos;
    std::thread m_thread;
};
