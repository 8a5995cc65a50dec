/*
 * Receives mail from a client under test and keeps it for inspection. The constructor opens both
 * listeners and then starts a thread running Laco, which accepts a connection and lets Atende hold
 * the whole conversation through a Canal before it accepts the next. Atende fills a TEmailRecebido
 * command by command and appends it to m_recebidos under the mutex. The test reads copies through
 * Recebidos, and Cabecalho, Texto and Anexo decode the raw message on demand. The destructor must
 * stop the thread before the sockets close.
 */
#include "ServidorSmtpFalso.h"

#include "PkiTeste.h"
#include "TlsTeste.h"

#include <openssl/ssl.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {
// Deleters that let unique_ptr release OpenSSL objects through the library's own functions.
struct SslCtxFree { void operator()(SSL_CTX *c) const { SSL_CTX_free(c); } };
struct SslFree { void operator()(SSL *s) const { SSL_free(s); } };

// One side of the conversation, plain or TLS.
class Canal
{
public:
    // The socket is borrowed: Laco closes it after Atende returns, and SSL_free leaves a
    // descriptor set with SSL_set_fd open.
    explicit Canal(int s) : m_socket(s) {}
    bool IniciaTls(SSL_CTX *ctx)
    {
        // From here on Tls() is true and reads and writes go through OpenSSL, even if the
        // handshake fails. A caller that gets false must therefore leave the conversation, as both
        // do.
        m_ssl.reset(SSL_new(ctx));
        SSL_set_fd(m_ssl.get(), m_socket);
        return SSL_accept(m_ssl.get()) == 1;
    }
    bool Tls() const { return bool(m_ssl); }
    void Envia(const QByteArray &linha)
    {
        const QByteArray dados = linha + "\r\n";
        // On the plain socket MSG_NOSIGNAL turns a peer that has left into an error return instead
        // of a signal that would end the process.
        if (m_ssl)
            SSL_write(m_ssl.get(), dados.constData(), int(dados.size()));
        else
            (void)::send(m_socket, dados.constData(), size_t(dados.size()), MSG_NOSIGNAL);
    }
    // One line without its CR LF; false when the peer left.
    bool Linha(QByteArray &linha)
    {
        for (;;) {
            // A read may bring half a line or several at once. What follows the first CR LF stays
            // in m_buffer and is served by the next call before the socket is touched.
            const qsizetype fim = m_buffer.indexOf("\r\n");
            if (fim >= 0) {
                linha = m_buffer.left(fim);
                m_buffer.remove(0, fim + 2);
                return true;
            }
            char bloco[4096];
            pollfd p{m_socket, POLLIN, 0};
            // Bytes OpenSSL has already decrypted are invisible to poll, so with some pending the
            // wait is skipped; otherwise it could sit out the full time with data at hand. Ten
            // seconds of silence count as the peer having left.
            if (!(m_ssl && SSL_pending(m_ssl.get()) > 0) && ::poll(&p, 1, 10000) <= 0)
                return false;
            const int n = m_ssl ? SSL_read(m_ssl.get(), bloco, sizeof bloco)
                                : int(::recv(m_socket, bloco, sizeof bloco, 0));
            if (n <= 0)
                return false;
            m_buffer.append(bloco, n);
        }
    }

private:
    int m_socket;
    std::unique_ptr<SSL, SslFree> m_ssl;
    QByteArray m_buffer;
};

// Cuts the prefix by length without comparing it, so its case does not matter. "MAIL FROM:<a@b>
// SIZE=10" loses 10 characters, and what stands between the angle brackets, a@b, is returned
// without the parameters behind.
QByteArray Argumento(const QByteArray &linha, const char *prefixo)
{
    QByteArray resto = linha.mid(qsizetype(strlen(prefixo))).trimmed();
    if (resto.startsWith('<'))
        resto = resto.mid(1, resto.indexOf('>') - 1);
    return resto;
}

// A command's usual refusal.
QByteArray RecusaUsual(const QByteArray &comando)
{
    if (comando == "STARTTLS")
        return "454 4.7.0 TLS indisponivel";
    if (comando == "AUTH")
        return "535 5.7.8 credenciais recusadas";
    if (comando == "MAIL")
        return "550 5.7.1 remetente recusado";
    if (comando == "RCPT")
        return "550 5.1.1 destinatario desconhecido";
    if (comando == "DATA")
        return "554 5.5.1 sem destinatarios validos";
    // Reached for ".", the refusal of a message already received in full.
    return "550 5.7.1 mensagem recusada";
}
} // namespace

namespace {
// Encoded words are appended without a space, as RFC 2047 drops the white space between
// neighbours, while a plain word gets one back unless it comes first.
QString DecodificaPalavras(const QByteArray &valor)
{
    QString saida;
    for (const QByteArray &parte : valor.split(' ')) {
        // The opening marker takes 10 characters and the closing one 2, so a 20-character word
        // carries 8 of base64: "=?UTF-8?B?T2zDoQ==?=" gives Olá.
        if (parte.startsWith("=?UTF-8?B?") && parte.endsWith("?="))
            saida += QString::fromUtf8(QByteArray::fromBase64(parte.mid(10, parte.size() - 12)));
        else
            saida += (saida.isEmpty() ? QString() : QStringLiteral(" ")) + QString::fromUtf8(parte);
    }
    return saida;
}

// The body of the part whose headers contain `marca`, base64-decoded.
QByteArray CorpoDaParte(const QByteArray &dados, const QByteArray &marca)
{
    // Finds its way by text search rather than by parsing MIME: the marker, then the blank line
    // that ends that part's headers, then the next boundary.
    const qsizetype inicio = dados.indexOf(marca);
    if (inicio < 0)
        return {};
    const qsizetype corpo = dados.indexOf("\r\n\r\n", inicio);
    // The base64 alphabet has no hyphen, so the first line that starts with two of them is the
    // boundary and not content.
    qsizetype fim = dados.indexOf("\r\n--", corpo);
    if (fim < 0)
        fim = dados.size();
    // The 4 skips the blank line's two CR LF pairs. fromBase64 ignores the line breaks inside the
    // body.
    return QByteArray::fromBase64(dados.mid(corpo + 4, fim - corpo - 4));
}
} // namespace

QString TEmailRecebido::Cabecalho(const QByteArray &nome) const
{
    // Cut at the first blank line, so that neither the body nor the headers of inner parts can
    // answer for the message.
    const QByteArray cabecalhos = dados.left(dados.indexOf("\r\n\r\n"));
    for (const QByteArray &linha : cabecalhos.split('\n')) {
        // The colon is part of the comparison, so asking for "To" does not find a header whose
        // name merely starts that way. Lines were split at LF; trimming removes the CR left over.
        if (linha.toLower().startsWith(nome.toLower() + ":"))
            return DecodificaPalavras(linha.mid(nome.size() + 1).trimmed());
    }
    return {};
}

QString TEmailRecebido::Texto() const
{
    // The part is decoded from base64, so the client has to send its text in that encoding.
    return QString::fromUtf8(CorpoDaParte(dados, "Content-Type: text/plain"));
}

QByteArray TEmailRecebido::Anexo(const QString &nome) const
{
    // The name must appear in the message exactly like this, in double quotes.
    return CorpoDaParte(dados, "filename=\"" + nome.toUtf8() + "\"");
}

// Keeps OpenSSL types out of the header. Both listeners share one context, used for implicit TLS
// and for STARTTLS alike.
struct TServidorSmtpFalso::Private
{
    std::unique_ptr<SSL_CTX, SslCtxFree> ctx;
    int escutaPlana = -1;
    int escutaTls = -1;
};

TServidorSmtpFalso::TServidorSmtpFalso() : TServidorSmtpFalso(TOpcoes{}) {}

TServidorSmtpFalso::TServidorSmtpFalso(const TOpcoes &opcoes) : d(std::make_unique<Private>()), m_opcoes(opcoes)
{
    // The test PKI's server certificate for 127.0.0.1.
    const TPkiTeste &pki = TPkiTeste::Instancia();
    d->ctx.reset(ContextoServidorTls(pki.ServidorCertPem, pki.ServidorChavePem));
    d->escutaPlana = EscutaLocal(m_portaPlana);
    d->escutaTls = EscutaLocal(m_portaTls);
    // Started last, because Laco reads the sockets and the context at once.
    m_thread = std::thread([this] { Laco(); });
}

TServidorSmtpFalso::~TServidorSmtpFalso()
{
    // The flag is seen within about 100 ms when the server is idle; a conversation under way is
    // finished first. The sockets are closed only after the join, as Laco would otherwise be
    // polling descriptors no longer its own.
    m_parar = true;
    m_thread.join();
    ::close(d->escutaPlana);
    ::close(d->escutaTls);
}

QString TServidorSmtpFalso::ArquivoCA() const
{
    return TPkiTeste::Instancia().ArquivoCA;
}

QList<TEmailRecebido> TServidorSmtpFalso::Recebidos() const
{
    // The copy is made under the lock because the server thread may be appending at that moment.
    std::lock_guard trava(m_mutex);
    return m_recebidos;
}

void TServidorSmtpFalso::Laco()
{
    while (!m_parar) {
        pollfd p[2] = {{d->escutaPlana, POLLIN, 0}, {d->escutaTls, POLLIN, 0}};
        // The short timeout exists so that m_parar is looked at again even when nobody connects.
        if (::poll(p, 2, 100) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & POLLIN))
                continue;
            const int s = ::accept(p[i].fd, nullptr, nullptr);
            if (s < 0)
                continue;
            // Counted before any handshake or greeting, so Conexoes() includes connections that
            // failed or sent nothing.
            ++m_conexoes;
            Atende(s, i == 1, i == 1 ? m_portaTls : m_portaPlana);
            ::close(s);
        }
    }
}

// Returns when the client leaves, says QUIT or fails a TLS handshake. The verb of each line picks
// the branch, and a refused command leaves the conversation open.
void TServidorSmtpFalso::Atende(int socket, bool implicito, int porta)
{
    Canal canal(socket);
    // With implicit TLS the handshake precedes the greeting; with STARTTLS it comes later, on the
    // client's request.
    if (implicito && !canal.IniciaTls(d->ctx.get()))
        return;
    const QByteArray proprio = m_opcoes.textoProprio.isEmpty() ? QByteArray() : " " + m_opcoes.textoProprio;
    // The refusal of `comando`, when it is the one refused; `eco` for "%ECO%".
    const auto recusa = [&](const QByteArray &comando, const QByteArray &eco = {}) {
        // True means the refusal has already been sent, so the caller must not send its success
        // reply as well.
        if (m_opcoes.recusa != comando)
            return false;
        // With no lines configured the usual one goes out and the loop below has nothing to send.
        if (m_opcoes.linhasRecusa.isEmpty())
            canal.Envia(RecusaUsual(comando));
        for (QByteArray l : m_opcoes.linhasRecusa)
            canal.Envia(l.replace("%ECO%", eco));
        return true;
    };
    canal.Envia("220 smtp.teste ESMTP pronto" + proprio);
    TEmailRecebido email;
    email.porta = porta;
    QByteArray linha;
    while (canal.Linha(linha)) {
        const QByteArray comando = linha.split(' ').first().toUpper();
        if (comando == "EHLO" || comando == "HELO") {
            // A hyphen after the code announces another line and a space marks the last. The
            // optional lines therefore stand between this one and 8BITMIME, which is sent in
            // either mode and closes the reply.
            canal.Envia("250-smtp.teste" + proprio);
            if (!canal.Tls() && !m_opcoes.recusaStartTls)
                canal.Envia("250-STARTTLS");
            if (canal.Tls())
                canal.Envia("250-AUTH " + m_opcoes.mecanismos);
            canal.Envia("250 8BITMIME");
        } else if (comando == "STARTTLS" && !canal.Tls() && !m_opcoes.recusaStartTls) {
            if (recusa("STARTTLS"))
                continue;
            // Has to leave in plain text before the handshake, since the client waits for it
            // before speaking TLS.
            canal.Envia("220 pronto para TLS");
            if (!canal.IniciaTls(d->ctx.get()))
                return;
        } else if (comando == "AUTH" && canal.Tls()) {
            const QList<QByteArray> partes = linha.split(' ');
            QByteArray eco; // what the AUTH exchange carried, for a server that quotes it
            if (partes.value(1).toUpper() == "PLAIN") {
                QByteArray dados = partes.value(2);
                // The client may send its data on the AUTH line itself or wait for the 334 prompt.
                if (dados.isEmpty()) {
                    canal.Envia("334 ");
                    if (!canal.Linha(dados))
                        return;
                }
                // The decoded text is an identity, the user and the password, separated by zero
                // bytes. With the identity left empty the split gives an empty item, the user at 1
                // and the password at 2.
                const QList<QByteArray> campos = QByteArray::fromBase64(dados).split('\0');
                email.usuario = QString::fromUtf8(campos.value(1));
                email.senha = QString::fromUtf8(campos.value(2));
                eco = "AUTH PLAIN " + dados;
            } else if (partes.value(1).toUpper() == "CRAM-MD5") {
                QByteArray resposta;
                canal.Envia("334 " + QByteArray("<1896.697170952@teste.local>").toBase64());
                if (!canal.Linha(resposta))
                    return;
                // The reply is the user name, a space and a digest. The password cannot be taken
                // from it, so senha is not set here.
                const QList<QByteArray> campos = QByteArray::fromBase64(resposta).split(' ');
                email.usuario = QString::fromUtf8(campos.value(0));
                eco = "AUTH CRAM-MD5 " + resposta;
            } else {
                // LOGIN, and whatever other mechanism is named: two prompts, answered first with
                // the user and then with the password, both in base64.
                QByteArray u, s;
                canal.Envia("334 VXNlcm5hbWU6");
                if (!canal.Linha(u))
                    return;
                canal.Envia("334 UGFzc3dvcmQ6");
                if (!canal.Linha(s))
                    return;
                email.usuario = QString::fromUtf8(QByteArray::fromBase64(u));
                email.senha = QString::fromUtf8(QByteArray::fromBase64(s));
                eco = "AUTH LOGIN " + u + " " + s;
            }
            // No credentials are compared: a login passes unless the options refuse AUTH. The test
            // checks what was sent through usuario and senha.
            if (!recusa("AUTH", eco))
                canal.Envia("235 autenticado");
        } else if (comando == "MAIL") {
            if (recusa("MAIL"))
                continue;
            email.remetente = QString::fromUtf8(Argumento(linha, "MAIL FROM:"));
            canal.Envia("250 ok");
        } else if (comando == "RCPT") {
            if (recusa("RCPT"))
                continue;
            email.destinatarios << QString::fromUtf8(Argumento(linha, "RCPT TO:"));
            canal.Envia("250 ok");
        } else if (comando == "DATA") {
            if (recusa("DATA"))
                continue;
            canal.Envia("354 envie");
            QByteArray dados;
            // A lone dot ends the message. A line of text that starts with a dot arrives with an
            // extra one, so "..abc" is stored as ".abc".
            while (canal.Linha(linha) && linha != ".")
                dados += (linha.startsWith("..") ? linha.mid(1) : linha) + "\r\n";
            // Comes after the whole message has been read, or its remaining lines would be taken
            // for commands. A message refused here is not recorded.
            if (recusa("."))
                continue;
            email.dados = dados;
            email.tls = canal.Tls();
            {
                // Recorded before the 250 goes out, so a client that has seen the reply finds its
                // message in Recebidos(). The block releases the lock before the network write.
                std::lock_guard trava(m_mutex);
                m_recebidos << email;
            }
            canal.Envia("250 recebido");
        } else if (comando == "QUIT") {
            canal.Envia("221 tchau");
            return;
        } else if (comando == "RSET" || comando == "NOOP") {
            canal.Envia("250 ok");
        } else {
            // Also the answer to AUTH without TLS and to STARTTLS when it is not on offer or TLS
            // is already running.
            canal.Envia("530 comando recusado");
        }
    }
}
