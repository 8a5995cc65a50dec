#pragma once

#include "Exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// SMTP sending over libcurl. The server is always verified (TLS 1.2 or later) against the
// system roots, or against arquivoCA alone when one is given. The password is never logged
// nor put into a message.

#include <functional>

enum class TSegurancaSmtp { Nenhuma, StartTls, TlsImplicito };

// The steps of one sending, in the order they come. Blind copies and reply-to addresses are
// never sent, so their steps never come from EnviaEmail.
enum class TEtapaEmail {
    Inicio,          // the process starts
    Cabecalho,       // the headers are set
    Anexos,          // the attachments are added (only when there are any)
    Login,           // connected: greeting and login
    InicioEnvio,     // MAIL FROM
    Destinatarios,   // the first recipient
    Copias,          // the first copy recipient
    CopiasOcultas,
    ResponderPara,
    Dados,           // DATA
    Logout,          // QUIT
    Concluido,       // sent
};

struct TConfigSmtp
{
    QString host;
    int porta = 587;
    QString usuario;            // empty: no login
    QString senha;
    TSegurancaSmtp seguranca = TSegurancaSmtp::StartTls;
    QString arquivoCA;          // PEM file of trusted CAs; empty: the system's
    int tempoLimiteMs = 60000;  // whole exchange
    // Called on the sending thread at each step; it may not throw.
    std::function<void(TEtapaEmail)> progresso;
};

struct TEmail
{
    QString remetente;          // address
    QString nomeRemetente;
    QStringList para;
    QStringList copia;
    QString assunto;
    QString corpo;              // plain text
    QStringList anexos;         // file paths
};

// Builds the RFC 5322 message: UTF-8 headers encoded where needed, the body as text/plain,
// each attachment as base64. Throws Exception when an attachment cannot be read or an address
// (sender, recipient, copy) is not a plain mailbox local@domain: the local part dot-separated
// atoms or a quoted string, the domain labels or an address literal ([IPv4], [IPv6:...] or
// [tag:text]). Nothing that would cut an SMTP command passes, not even quoted: no blanks,
// controls, "<", ">", "," or "@" inside the quotes or the literal; ";" only inside them.
QByteArray MontaMensagemMime(const TEmail &email, const QDateTime &data = QDateTime::currentDateTime());

// Sends the message. Throws Exception on failure, in our words (a server without a secure
// connection, no connection, a failed TLS, ...), also before connecting when the message cannot
// be built. What the server refused (the connection, the secure connection, the login, the
// sender, a recipient, the message) the clerk reads in the words and with the reply's codes the
// error log gets, never the server's text; other failures go to the log in the library's words.
void EnviaEmail(const TConfigSmtp &config, const TEmail &email);

// Tests only: connections to `portaPadrao` (of any host) go to `portaReal` of that host
// instead. A `portaReal` of 0 removes the rule.
void DesviaPortaSmtp(int portaPadrao, int portaReal);
