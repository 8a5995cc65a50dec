/*
 * Exercises the sending of e-mail over real sockets against a fake SMTP server on the local
 * machine. A test starts a server, derives the connection settings from it with Config, takes the
 * baseline from Mensagem, changes what it is about and calls EnviaEmail. It then looks at what the
 * server recorded, at the failure text that mensagemDe returns, or at the error log. Refusals fall
 * in two groups: bad addresses and unreadable attachments must stop before a connection is made,
 * while TLS, login and command refusals come from the exchange itself. The log file is shared by
 * the cases, so those that read it delete it first.
 */
#include "ServidorSmtpFalso.h"
#include "TestSupport.h"
#include "mail/Email.h"
#include "util/uLogErro.h"
#include "PortaFechada.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Baseline message with one recipient and two copies. It is returned by value, so a test may
// change its own without touching the next one's.
TEmail Mensagem()
{
    TEmail e;
    e.remetente = u"remetente@teste.com.br"_s;
    e.nomeRemetente = u"Pandrivel - Fale Conosco"_s;
    e.para = {u"equipe@teste.com.br"_s};
    e.copia = {u"copia1@teste.com.br"_s, u"copia2@teste.com.br"_s};
    // The accents make the subject header need encoding, so reading it back equal proves both the
    // encoding and the charset.
    e.assunto = u"MSG: Sugestão ação"_s;
    // The second line starts with a dot on purpose: SMTP ends the message at a line holding a lone
    // dot, so a sender doubles a leading one and the receiver takes the extra one off. A slip on
    // either side changes this text.
    e.corpo = u"linha 1\r\n.linha com ponto\r\nVersão"_s;
    return e;
}

// Settings that reach the given server in the given mode. Only the port number and the CA file
// path are taken from it, so the server must still be running when the settings are used.
TConfigSmtp Config(const TServidorSmtpFalso &s, TSegurancaSmtp seguranca)
{
    TConfigSmtp c;
    c.host = u"127.0.0.1"_s;
    // The server has one port for each mode; anything other than TlsImplicito goes to the STARTTLS
    // port.
    c.porta = seguranca == TSegurancaSmtp::TlsImplicito ? s.PortaTlsImplicito() : s.PortaStartTls();
    c.usuario = u"remetente@teste.com.br"_s;
    c.senha = u"pkfa rheu wcgo tsvb"_s;
    c.seguranca = seguranca;
    // Without this file the server's test certificate is refused, since the system roots do not
    // include it.
    c.arquivoCA = s.ArquivoCA();
    c.tempoLimiteMs = 10000;
    return c;
}
} // namespace

// Carries only the security mode as its parameter. There is no shared setup, so each run starts a
// server of its own.
class EmailTest : public ::testing::TestWithParam<TSegurancaSmtp>
{
};

// One full delivery in each mode, compared piece by piece: encryption, login, envelope, headers
// and body.
TEST_P(EmailTest, EntregaComLoginSobreTls)
{
    TServidorSmtpFalso servidor;
    EnviaEmail(Config(servidor, GetParam()), Mensagem());

    const auto recebidos = servidor.Recebidos();
    // Must stop here when nothing arrived, because first() on an empty list is invalid.
    ASSERT_EQ(recebidos.size(), 1);
    // The reference points into the local list above, which keeps it valid to the end of the test.
    const TEmailRecebido &r = recebidos.first();
    EXPECT_TRUE(r.tls);
    EXPECT_EQ(r.usuario, u"remetente@teste.com.br"_s);
    EXPECT_EQ(r.senha, u"pkfa rheu wcgo tsvb"_s);
    EXPECT_EQ(r.remetente, u"remetente@teste.com.br"_s);
    // The envelope holds the recipient and then the copies, in the order of the message: 1 + 2 = 3
    // addresses. A copy that appeared only in the Cc header would not be delivered.
    EXPECT_EQ(r.destinatarios, (QStringList{u"equipe@teste.com.br"_s, u"copia1@teste.com.br"_s,
                                            u"copia2@teste.com.br"_s}));
    EXPECT_EQ(r.Cabecalho("Subject"), u"MSG: Sugestão ação"_s);
    EXPECT_EQ(r.Cabecalho("From"), u"\"Pandrivel - Fale Conosco\" <remetente@teste.com.br>"_s);
    EXPECT_EQ(r.Cabecalho("Cc"), u"<copia1@teste.com.br>, <copia2@teste.com.br>"_s);
    EXPECT_EQ(r.Texto(), u"linha 1\r\n.linha com ponto\r\nVersão"_s);
}

INSTANTIATE_TEST_SUITE_P(Modos, EmailTest,
                         ::testing::Values(TSegurancaSmtp::StartTls, TSegurancaSmtp::TlsImplicito),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must differ from one another.
                             return std::string(info.param == TSegurancaSmtp::StartTls ? "starttls" : "implicito");
                         });

// Sends a binary file whose name has an accent, then checks that the body text is unchanged and
// that the raw message carries the attachment header with the encoded name.
TEST(Email, AnexoChegaInteiro)
{
    TServidorSmtpFalso servidor;
    const QString caminho = PastaBaseTeste() + u"/relatório.bin"_s;
    QByteArray conteudo;
    // Counting modulo 256 puts every byte value in the file, zero, CR and LF included: 5000 bytes
    // are 19 full rounds (4864) and 136 bytes more.
    for (int i = 0; i < 5000; ++i)
        conteudo.append(char(i % 256));
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    // Closing flushes the buffered bytes to disk; the sender is given only the path and opens the
    // file by itself.
    f.close();
    TEmail e = Mensagem();
    e.anexos = {caminho};
    EnviaEmail(Config(servidor, TSegurancaSmtp::StartTls), e);

    ASSERT_EQ(servidor.Recebidos().size(), 1);
    // Takes a copy, so the checks below do not depend on how long the returned list lives.
    const TEmailRecebido r = servidor.Recebidos().first();
    EXPECT_EQ(r.Texto(), e.corpo);
    // The double equals sign is right: the first separates the parameter from its value, the
    // second belongs to the =?UTF-8?B? that opens the encoded word.
    EXPECT_TRUE(r.dados.contains("Content-Disposition: attachment; filename==?UTF-8?B?"));
    EXPECT_TRUE(r.dados.contains(QByteArray::fromBase64("cmVsYXTDs3Jpby5iaW4=").toBase64()));
}

// An address with a line break would add headers or SMTP commands of its own.
TEST(Email, EnderecoComQuebraDeLinhaNaoEnviaNada)
{
    // Each case spoils one address field of the baseline. The second one appends to the list
    // instead of replacing it, so a check that looked only at the first recipient would miss it.
    const struct
    {
        const char *nome;
        // A plain function pointer is enough because the lambdas capture nothing; a case that
        // needed a local variable would not compile here.
        void (*muda)(TEmail &);
        // Fills the %1 of the error text: the address in quotes with CR, LF and NUL written as
        // visible escapes, then the field it came from. A real line break in the address is
        // expected as the characters \r\n.
        QString mensagem;
    } casos[] = {
        {"bcc_no_destinatario", [](TEmail &e) { e.para = {u"x@y.z>\r\nBcc: outro@teste.com.br"_s}; },
         u"\"x@y.z>\\r\\nBcc: outro@teste.com.br\" (destinatário)"_s},
        {"so_lf_no_segundo_destinatario",
         [](TEmail &e) { e.para << u"a@teste.com.br\nRCPT TO:<outro@teste.com.br>"_s; },
         u"\"a@teste.com.br\\nRCPT TO:<outro@teste.com.br>\" (destinatário)"_s},
        {"so_cr_na_copia", [](TEmail &e) { e.copia = {u"c@teste.com.br\rX: y"_s}; },
         u"\"c@teste.com.br\\rX: y\" (cópia)"_s},
        {"nulo_na_copia", [](TEmail &e) { e.copia = {u"c@teste.com.br"_s + QChar(0) + u"d@teste.com.br"_s}; },
         u"\"c@teste.com.br\\0d@teste.com.br\" (cópia)"_s},
        {"remetente_com_cabecalho",
         [](TEmail &e) { e.remetente = u"r@teste.com.br>\r\nSubject: falso"_s; },
         u"\"r@teste.com.br>\\r\\nSubject: falso\" (remetente)"_s},
        {"quebra_no_fim", [](TEmail &e) { e.para = {u"equipe@teste.com.br\r\n"_s}; },
         u"\"equipe@teste.com.br\\r\\n\" (destinatário)"_s},
    };
    // One server serves all the cases, so a single connection count at the end covers them
    // together.
    TServidorSmtpFalso servidor;
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Starts again from the baseline; otherwise the bad address of one case would still be
        // there in the next.
        TEmail e = Mensagem();
        caso.muda(e);
        EXPECT_EQ(mensagemDe([&] { EnviaEmail(Config(servidor, TSegurancaSmtp::StartTls), e); }),
                  u"O endereço de e-mail %1 contém quebra de linha ou caractere nulo; nada foi enviado."_s.arg(
                      caso.mensagem));
    }
    // Has to come before the good message below, which does connect. Zero connections shows that
    // the refusal was made on this side, not by the server.
    EXPECT_EQ(servidor.Conexoes(), 0);
    EXPECT_TRUE(servidor.Recebidos().isEmpty());
    // The same message with plain addresses goes.
    EnviaEmail(Config(servidor, TSegurancaSmtp::StartTls), Mensagem());
    // Also shows that the server was up and reachable, so the zero above was not merely a dead
    // server.
    EXPECT_EQ(servidor.Recebidos().size(), 1);
}

// Only a mailbox local@domain reaches the wire: anything that would add an SMTP parameter, a
// second address or a raw control is refused before connecting, naming the address.
TEST(Email, EnderecoQueNaoECaixaPostalNaoEnviaNada)
{
    // Each address is tried both as recipient and as sender, and must be refused with the same
    // sentence, differing only in the field named.
    const struct
    {
        const char *nome;
        QString endereco;
        // How the error text shows the address. Left null when it is shown as typed; given only
        // for the tab and the U+2028 separator, which must come out as escapes.
        QString visivel;
    } casos[] = {
        {"parametro_smtp", u"a@b.c> NOTIFY=SUCCESS ORCPT=rfc822;x@y.z"_s, {}},
        {"segundo_endereco", u"a@b.c>, <x@y.z>"_s, {}},
        {"virgula", u"a@b.c,x@y.z"_s, {}},
        {"ponto_e_virgula", u"a@b.c;x@y.z"_s, {}},
        {"entre_sinais", u"<a@b.c>"_s, {}},
        {"tab", u"a@b.c\tx"_s, u"a@b.c\\tx"_s},
        {"separador_de_linha", u"a@b.c"_s + QChar(0x2028) + u"x"_s, u"a@b.c\\u2028x"_s},
        {"espaco", u"a b@c.d"_s, {}},
        {"aspas_fora_da_forma", u"\"a\"b@c.d"_s, {}},
        {"aspas_abertas", u"\"a@c.d"_s, {}},
        {"dois_arrobas", u"a@b@c.d"_s, {}},
        {"pontos_seguidos", u"a..b@c.d"_s, {}},
        {"sem_local", u"@c.d"_s, {}},
        {"sem_dominio", u"a@"_s, {}},
        {"dominio_com_hifen", u"a@-c.d"_s, {}},
        {"vazio", QString(), {}},
        // Quoted local parts and address literals carry nothing that cuts the command.
        {"aspas_dentro_das_aspas", u"\"a\"b\"@c.d"_s, {}},
        {"aspas_com_parametro_smtp", u"\"a> NOTIFY=SUCCESS ORCPT=rfc822;x\"@y.z"_s, {}},
        {"aspas_com_segundo_endereco", u"\"a>,<b\"@c.d"_s, {}},
        {"aspas_com_espaco_virgula_sinais", u"\"a b, <c>\"@teste.com.br"_s, {}},
        {"aspas_com_espaco_escapado", u"\"a\\ b\"@c.d"_s, {}},
        {"aspas_com_arroba", u"\"a@b\"@c.d"_s, {}},
        {"aspas_com_barra_no_fim", u"\"a\\\"@c.d"_s, {}},
        {"literal_com_parametro_smtp", u"x@[1.2.3.4> NOTIFY=SUCCESS]"_s, {}},
        {"literal_de_tag_com_sinal", u"x@[tag:a>b]"_s, {}},
        {"literal_de_tag_com_virgula", u"x@[tag:a,b]"_s, {}},
        {"literal_sem_ip_nem_tag", u"x@[nada]"_s, {}},
        {"literal_ipv4_fora_da_faixa", u"x@[1.2.3.256]"_s, {}},
        {"literal_ipv4_curto", u"x@[1.2.3]"_s, {}},
        {"literal_ipv6_dois_compactados", u"x@[IPv6:1::2::3]"_s, {}},
        {"literal_ipv6_com_ipv4_so", u"x@[IPv6:1.2.3.4]"_s, {}},
        {"literal_ipv6_longo", u"x@[IPv6:1:2:3:4:5:6:7:8:9]"_s, {}},
        {"literal_tag_com_hifen_no_fim", u"x@[tag-:x]"_s, {}},
        {"literal_tag_vazia", u"x@[tag:]"_s, {}},
    };
    TServidorSmtpFalso servidor;
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Tests for null and not for empty: the {} in the table makes a null string, which means
        // "same as the address". The case with no address at all then expects a pair of quotes
        // with nothing between them.
        const QString visivel = caso.visivel.isNull() ? caso.endereco : caso.visivel;
        // Both places are filled by a single arg call, so nothing inside an address can be
        // mistaken for the second placeholder.
        const QString esperado = u"O endereço de e-mail \"%1\" (%2) não é um endereço válido (nome@domínio); nada foi "
                                 u"enviado."_s;
        TEmail e = Mensagem();
        e.para = {caso.endereco};
        EXPECT_EQ(mensagemDe([&] { EnviaEmail(Config(servidor, TSegurancaSmtp::StartTls), e); }),
                  esperado.arg(visivel, u"destinatário"_s));
        // The reset matters: with the bad recipient still in the message, the error could name
        // that field and not the sender.
        e = Mensagem();
        e.remetente = caso.endereco;
        EXPECT_EQ(mensagemDe([&] { EnviaEmail(Config(servidor, TSegurancaSmtp::StartTls), e); }),
                  esperado.arg(visivel, u"remetente"_s));
    }
    EXPECT_EQ(servidor.Conexoes(), 0);
    // The standard's forms pass, and reach the server's RCPT whole.
    const QStringList validos = {u"o'brien+mdfe@teste.com.br"_s, u"\"a\\\"b;c\"@teste.com.br"_s,
                                 u"\"\"@teste.com.br"_s, u"x@[127.0.0.1]"_s, u"x@[IPv6:::1]"_s,
                                 u"x@[IPv6:2001:db8::ffff:1.2.3.4]"_s, u"x@[ipv6:1:2:3:4:5:6:7:8]"_s,
                                 u"x@[tag-1:valor;x]"_s, u"joão@ação.com.br"_s};
    for (const QString &valido : validos) {
        TEmail e = Mensagem();
        e.para = {valido};
        // Looks at the composed message without a server, so the accented address can be checked
        // here too, as UTF-8 between angle brackets.
        EXPECT_TRUE(MontaMensagemMime(e).contains(("<" + valido + ">").toUtf8())) << valido.toStdString();
    }
    TEmail e = Mensagem();
    // This drops the last entry, so the accented address must stay at the end of the list; a new
    // form goes before it.
    e.para = validos.first(validos.size() - 1); // the server here takes ASCII commands only
    EnviaEmail(Config(servidor, TSegurancaSmtp::StartTls), e);
    ASSERT_EQ(servidor.Recebidos().size(), 1);
    // Whole-list equality: 8 recipients and 2 copies make 10 addresses, in order and with their
    // quotes, escapes and brackets untouched.
    EXPECT_EQ(servidor.Recebidos().constFirst().destinatarios, e.para + e.copia);
}

// The attachment is read before the connection is opened, so a missing file costs no exchange with
// the server.
TEST(Email, AnexoQueFaltaNaoEnviaNada)
{
    TServidorSmtpFalso servidor;
    TEmail e = Mensagem();
    e.anexos = {PastaBaseTeste() + u"/nao-existe.pdf"_s};
    const QString msg = mensagemDe([&] { EnviaEmail(Config(servidor, TSegurancaSmtp::StartTls), e); });
    EXPECT_TRUE(msg.startsWith(u"Não foi possível ler o anexo"_s)) << msg.toStdString();
    EXPECT_EQ(servidor.Conexoes(), 0);
}

// With STARTTLS asked for and not offered, the send must fail and not go on unencrypted. The
// client learns this only after connecting, so the test looks at delivered messages and not at
// connections.
TEST(Email, SemStartTlsNaoEnviaEmClaro)
{
    TServidorSmtpFalso servidor({.recusaStartTls = true});
    const QString msg = mensagemDe([&] { EnviaEmail(Config(servidor, TSegurancaSmtp::StartTls), Mensagem()); });
    EXPECT_FALSE(msg.isEmpty());
    // The failure text must not hold the start of the password either.
    EXPECT_FALSE(msg.contains(u"pkfa"_s));
    EXPECT_TRUE(servidor.Recebidos().isEmpty());
}

// The library's reasons reached the clerk in English ("STARTTLS not supported.", "Login
// denied"): the clerk reads ours; the error log says what the server refused, with its codes, or
// what the library saw.
TEST(Email, FalhaDizOMotivoEmPortuguesERegistraOServidor)
{
    // Stays in scope for the whole test; its port is the one where the connection must be refused.
    const TPortaFechada fechada;
    const int portaFechada = fechada.Porta();
    // Each server below fails at one step of the exchange. They are created before the table
    // because the settings in it need their ports.
    TServidorSmtpFalso semStartTls({.recusaStartTls = true});
    TServidorSmtpFalso recusaLogin({.recusa = "AUTH"});
    TServidorSmtpFalso recusaRemetente({.recusa = "MAIL"});
    // The reply holds a marker word and part of the password, which gives the two negative log
    // checks in the loop something to catch.
    TServidorSmtpFalso recusaStartTls({.recusa = "STARTTLS", .linhasRecusa = {"454 4.7.0 TEXTO pkfa rheu"}});
    // Refuses nothing; it serves the cases where the settings are what is wrong: closed port, no
    // CA file, unknown host.
    TServidorSmtpFalso confiavel;
    const struct
    {
        const char *nome;
        TConfigSmtp config;
        QString mensagem;
        // A fragment to look for in the log. When the server answered, its codes come before the
        // libcurl number; when it did not, there is only the number. 64 appears in two cases, so
        // the words and the reply codes are what tell them apart.
        const char *noLog;
    } casos[] = {
        {"sem_conexao_segura", Config(semStartTls, TSegurancaSmtp::StartTls),
         u"Não foi enviado: o servidor de e-mail \"127.0.0.1\" não oferece conexão segura, e a senha só é "
         u"enviada por uma conexão segura. Verifique a porta e o tipo de segurança do servidor."_s,
         "o servidor não oferece conexão segura (STARTTLS) (250; libcurl 64)"},
        {"conexao_segura_recusada", Config(recusaStartTls, TSegurancaSmtp::StartTls),
         u"Não foi enviado: o servidor de e-mail \"127.0.0.1\" recusou a conexão segura (STARTTLS) (resposta "
         u"454 4.7.0)."_s,
         "o servidor recusou a conexão segura (STARTTLS) (454 4.7.0; libcurl 64)"},
        {"login_recusado", Config(recusaLogin, TSegurancaSmtp::StartTls),
         u"Não foi enviado: o servidor de e-mail \"127.0.0.1\" recusou o usuário ou a senha (resposta 535 5.7.8)."_s,
         "o servidor recusou o usuário ou a senha (535 5.7.8; libcurl 67)"},
        {"conexao_recusada",
         [&] {
             // The lambda is called on the spot: it copies the usual settings, changes one field
             // and returns the result into the table.
             TConfigSmtp c = Config(confiavel, TSegurancaSmtp::StartTls);
             c.porta = portaFechada;
             return c;
         }(),
         u"Não foi enviado: não foi possível conectar ao servidor de e-mail \"127.0.0.1\" na porta %1 (conexão "
         u"recusada ou servidor fora de alcance)."_s.arg(portaFechada),
         "(libcurl 7,"},
        {"tls_recusado",
         [&] {
             TConfigSmtp c = Config(confiavel, TSegurancaSmtp::TlsImplicito);
             c.arquivoCA.clear(); // system roots: the test certificate is not among them
             return c;
         }(),
         u"Não foi enviado: falha na conexão segura (TLS) com o servidor de e-mail \"127.0.0.1\"; o certificado "
         u"do servidor não foi aceito ou a conexão segura não pôde ser estabelecida."_s,
         "(libcurl 60,"},
        {"remetente_recusado", Config(recusaRemetente, TSegurancaSmtp::StartTls),
         u"Não foi enviado: o servidor de e-mail \"127.0.0.1\" recusou o remetente (resposta 550 5.7.1)."_s,
         "o servidor recusou o remetente (550 5.7.1; libcurl 55)"},
        {"servidor_desconhecido",
         [&] {
             TConfigSmtp c = Config(confiavel, TSegurancaSmtp::StartTls);
             // The .invalid domain is reserved and never resolves, so the lookup fails on any
             // network.
             c.host = u"smtp.invalid"_s;
             return c;
         }(),
         u"Não foi enviado: o servidor de e-mail \"smtp.invalid\" não foi encontrado. Verifique a conexão com a "
         u"internet e o endereço do servidor."_s,
         "smtp.invalid"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // An entry left by the previous case could satisfy the search below, so the log goes
        // first. On the first case the file may not exist, which does no harm.
        QFile::remove(CaminhoLogErro());
        const QString msg = mensagemDe([&] { EnviaEmail(caso.config, Mensagem()); });
        EXPECT_EQ(msg, caso.mensagem);
        QFile log(CaminhoLogErro());
        // As the file was deleted above, opening it also proves that this failure wrote a new
        // entry.
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(texto.contains(QString::fromUtf8(caso.noLog))) << texto.toStdString();
        EXPECT_FALSE(texto.contains(u"pkfa"_s));
        EXPECT_FALSE(texto.contains(u"TEXTO"_s));
    }
    // Checked once after the loop, since the cases share the servers. The list holds pointers, so
    // no server is copied.
    for (const TServidorSmtpFalso *s : {&semStartTls, &recusaStartTls, &recusaLogin, &recusaRemetente, &confiavel})
        EXPECT_TRUE(s->Recebidos().isEmpty());
}

// A refused login keeps in the error log only the reply's codes: whatever form the server quotes
// the login in (base64 at any alignment, split over lines, lower-cased, URL or quoted-printable
// encoded, with a control character inside, the CRAM-MD5 answer, the user name) stays out.
TEST(Email, RecusaDoLoginRegistraSoOsCodigos)
{
    // Must be the same password that Config sets; with another one the replies would no longer
    // quote the login actually used.
    const QByteArray s = "pkfa rheu wcgo tsvb";
    const auto b64 = [](const QByteArray &d) { return d.toBase64(); };
    const struct
    {
        const char *nome;
        // The login methods the server offers, which decide how the client sends the password.
        QByteArray mecanismos;
        QString usuario;
        // The _ba suffix keeps the zero bytes inside the literals, where a plain C string would
        // end at the first. Base64 works in groups of three bytes, so what precedes the password
        // changes how it looks: 11 bytes before it leave a remainder of 2, and with "admin" in
        // front 16 leave 1. The literal with \x01 is split because the "e" after it would be read
        // as another hex digit.
        QList<QByteArray> linhas;
    } casos[] = {
        {"PLAIN citado", "PLAIN", u"remetente@teste.com.br"_s, {"535 5.7.8 TEXTO recusado: %ECO% (senha " + s + ")"}},
        {"LOGIN citado", "LOGIN", u"remetente@teste.com.br"_s, {"535 5.7.8 TEXTO recusado: %ECO%"}},
        {"outro alinhamento", "PLAIN", u"ana@b.com"_s, {"535 5.7.8 TEXTO " + b64("\0ana@b.com\0"_ba + s)}},
        {"outra identidade", "PLAIN", u"ana@b.com"_s, {"535 5.7.8 TEXTO " + b64("admin\0ana@b.com\0"_ba + s)}},
        {"duas linhas", "PLAIN", u"ana@b.com"_s, {"535-5.7.8 TEXTO pkfa rh", "535 5.7.8 eu wcgo tsvb"}},
        {"minúsculas", "PLAIN", u"ana@b.com"_s, {"535 5.7.8 TEXTO " + b64("\0ana@b.com\0"_ba + s).toLower()}},
        {"URL", "PLAIN", u"ana@b.com"_s, {"535 5.7.8 TEXTO pkfa%20rheu%20wcgo%20tsvb"}},
        {"quoted-printable", "PLAIN", u"ana@b.com"_s, {"535 5.7.8 TEXTO pkfa=20rheu=20wcgo=20tsvb"}},
        {"caractere de controle", "PLAIN", u"ana@b.com"_s, {"535 5.7.8 TEXTO pkfa rh\x01" "eu wcgo tsvb"}},
        {"CRAM-MD5", "CRAM-MD5", u"ana@b.com"_s, {"535 5.7.8 TEXTO %ECO% ana@b.com"}},
        {"sem código estendido", "PLAIN", u"ana@b.com"_s, {"535 TEXTO pkfa rheu wcgo tsvb"}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new server for each case, as both the methods offered and the refusal text change.
        TServidorSmtpFalso servidor({.mecanismos = caso.mecanismos, .recusa = "AUTH", .linhasRecusa = caso.linhas});
        TConfigSmtp c = Config(servidor, TSegurancaSmtp::StartTls);
        c.usuario = caso.usuario;
        QFile::remove(CaminhoLogErro());
        const QString msg = mensagemDe([&] { EnviaEmail(c, Mensagem()); });
        // A reply without an extended code must be reported with the three digits alone. The
        // two-line reply starts with "535-5.7.8" and still counts as "535 5.7.8": the hyphen only
        // marks that another line follows.
        const QString codigos = caso.linhas.first().startsWith("535 TEXTO") ? u"535"_s : u"535 5.7.8"_s;
        EXPECT_EQ(msg, u"Não foi enviado: o servidor de e-mail \"127.0.0.1\" recusou o usuário ou a senha (resposta %1)."_s
                           .arg(codigos));
        const QString texto = QString::fromUtf8(LeArquivo(CaminhoLogErro()));
        const QString noLog = u"o servidor recusou o usuário ou a senha (%1; libcurl 67)"_s.arg(codigos);
        EXPECT_TRUE(texto.contains(noLog)) << texto.toStdString();
        // The marker word, pieces of the password and the user names. "remetente" can be on this
        // list only because the words for a refused login do not use it.
        for (const QByteArray &fora : {"TEXTO"_ba, "pkfa"_ba, "wcgo"_ba, "ana@b"_ba, "remetente"_ba, "YW5h"_ba}) {
            EXPECT_FALSE(texto.contains(QString::fromLatin1(fora))) << fora.constData() << "\n" << texto.toStdString();
            EXPECT_FALSE(msg.contains(QString::fromLatin1(fora))) << fora.constData();
        }
    }
}

// Every refusal after a login the server accepted keeps in the error log our words for what was
// refused and the reply's codes, none of the server's text: it may quote the password in any
// form, or say anything at all. The clerk reads the same words and codes: a refused sender or
// recipient is not taken for a refused message.
TEST(Email, RecusaDepoisDoLoginRegistraSoOsCodigos)
{
    // Has to equal the password in Config, as in the test above.
    const QByteArray s = "pkfa rheu wcgo tsvb";
    // Ways in which a reply may quote the password. They are crossed with the commands below: 7
    // forms by 4 commands make 28 sends, each with its own server.
    const struct
    {
        const char *nome;
        QList<QByteArray> texto; // after the codes, one per line of the reply
    } formas[] = {
        {"como digitada", {"TEXTO " + s}},
        {"maiúsculas", {"TEXTO " + s.toUpper()}},
        {"base64 em minúsculas", {"TEXTO " + s.toBase64().toLower()}},
        {"dividida entre as linhas", {"TEXTO pkfa rh", "eu wcgo tsvb"}},
        {"base64 deslocada um byte", {"TEXTO " + ("x" + s).toBase64()}},
        {"base64 deslocada dois bytes", {"TEXTO " + ("xy" + s).toBase64()}},
        {"PLAIN sem identidade", {"TEXTO " + QByteArray("\0ana@b.com\0"_ba + s).toBase64()}},
    };
    const struct
    {
        // The command that is refused; the lone dot is the end of the message data, after the
        // content has been sent.
        QByteArray recusa;
        // Must be three digits, one space and the extended code, because the loop cuts it by
        // position: "550 5.7.1" gives "550" with left(3) and "5.7.1" with mid(4).
        QByteArray codigos;
        QString recusado; // what the log and the clerk say the server refused
        // The same number serves three of the commands, so it cannot say what was refused; that
        // has to come from the words.
        int libcurl;
    } comandos[] = {
        {"MAIL", "550 5.7.1", u"o remetente"_s, 55},
        {"RCPT", "550 5.1.1", u"o destinatário"_s, 55},
        {"DATA", "554 5.5.1", u"a mensagem"_s, 55},
        {".", "552 5.3.4", u"a mensagem"_s, 8},
    };
    for (const auto &comando : comandos) {
        for (const auto &forma : formas) {
            SCOPED_TRACE(testing::Message() << comando.recusa.constData() << ", " << forma.nome);
            const QByteArray codigo = comando.codigos.left(3);
            QList<QByteArray> linhas;
            // Puts the codes before each line, with a hyphen on the lines that have another after
            // them and a space on the last. Two lines refused at MAIL start with "550-5.7.1" and
            // "550 5.7.1"; without the hyphen the reply would end at the first.
            for (qsizetype i = 0; i < forma.texto.size(); ++i)
                linhas << codigo + (i + 1 < forma.texto.size() ? "-" : " ") + comando.codigos.mid(4) + " "
                              + forma.texto[i];
            TServidorSmtpFalso servidor({.recusa = comando.recusa, .linhasRecusa = linhas});
            TConfigSmtp c = Config(servidor, TSegurancaSmtp::StartTls);
            c.usuario = u"ana@b.com"_s;
            QFile::remove(CaminhoLogErro());
            const QString msg = mensagemDe([&] { EnviaEmail(c, Mensagem()); });
            EXPECT_EQ(msg, u"Não foi enviado: o servidor de e-mail \"127.0.0.1\" recusou %1 (resposta %2)."_s.arg(
                               comando.recusado, QString::fromLatin1(comando.codigos)));
            EXPECT_TRUE(servidor.Recebidos().isEmpty());
            const QString texto = QString::fromUtf8(LeArquivo(CaminhoLogErro()));
            // Host, port, words and codes in one piece up to the closing parenthesis, so server
            // text slipped in between them would break the match.
            const QString esperado = u"smtp 127.0.0.1:%1: o servidor recusou %2 (%3; libcurl %4)"_s.arg(
                QString::number(c.porta), comando.recusado, QString::fromLatin1(comando.codigos),
                QString::number(comando.libcurl));
            // The scan that follows slides a window of four characters over each word, so "TEXTO"
            // is tried as "TEXT" and "EXTO", and shorter words are skipped. It ignores case, so a
            // new form must not share four letters in a row with the log's own wording.
            EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
            // No piece of four characters of any word the server wrote.
            for (const QByteArray &linha : forma.texto)
                for (const QByteArray &palavra : linha.split(' '))
                    for (qsizetype i = 0; i + 4 <= palavra.size(); ++i)
                        EXPECT_FALSE(texto.contains(QString::fromLatin1(palavra.mid(i, 4)), Qt::CaseInsensitive))
                            << palavra.mid(i, 4).constData() << "\n" << texto.toStdString();
        }
    }
}

// A server that offers no STARTTLS where the password needs it: the entry holds our words and
// the codes of its EHLO reply, not the words it greets and answers EHLO with.
TEST(Email, SemConexaoSeguraNaoRegistraOTextoDoServidor)
{
    // The server's own text carries a marker and part of the password, so a copy of its greeting
    // or EHLO answer in the log would be noticed.
    TServidorSmtpFalso servidor({.recusaStartTls = true, .textoProprio = "TEXTO-DO-SERVIDOR-EHLO pkfa rheu"});
    const TConfigSmtp c = Config(servidor, TSegurancaSmtp::StartTls);
    QFile::remove(CaminhoLogErro());
    const QString msg = mensagemDe([&] { EnviaEmail(c, Mensagem()); });
    EXPECT_TRUE(msg.contains(u"não oferece conexão segura"_s)) << msg.toStdString();
    const QString texto = QString::fromUtf8(LeArquivo(CaminhoLogErro()));
    const QString esperado = u"smtp 127.0.0.1:%1: o servidor não oferece conexão segura (STARTTLS) (250; libcurl 64)"_s
                                 .arg(c.porta);
    EXPECT_TRUE(texto.contains(esperado)) << texto.toStdString();
    for (const QString &fora : {u"TEXTO"_s, u"pkfa"_s, u"8BITMIME"_s, u"smtp.teste"_s})
        EXPECT_FALSE(texto.contains(fora, Qt::CaseInsensitive)) << fora.toStdString() << "\n" << texto.toStdString();
}

TEST(Email, ServidorNaoConfiavelERecusado)
{
    TServidorSmtpFalso servidor;
    // In this mode TLS comes before any SMTP command, so an unaccepted certificate ends the
    // exchange before login.
    TConfigSmtp c = Config(servidor, TSegurancaSmtp::TlsImplicito);
    c.arquivoCA.clear();   // system roots: the test certificate is not among them
    const QString msg = mensagemDe([&] { EnviaEmail(c, Mensagem()); });
    // Only asks for some failure text; the exact wording is covered by the tls_recusado case.
    EXPECT_FALSE(msg.isEmpty());
    EXPECT_TRUE(servidor.Recebidos().isEmpty());
}

// The settings keep asking for port 465 while the connection goes to the fake server's port.
TEST(Email, DesvioDePortaParaTestes)
{
    TServidorSmtpFalso servidor;
    TConfigSmtp c = Config(servidor, TSegurancaSmtp::TlsImplicito);
    c.porta = 465;
    // Needs the server already running, for its port, and must come before the send. The
    // redirection is not part of the settings, so it is state kept outside them.
    DesviaPortaSmtp(465, servidor.PortaTlsImplicito());
    EnviaEmail(c, Mensagem());
    // Puts the redirection back to 0, so that it does not carry over into tests that run later in
    // the same process.
    DesviaPortaSmtp(465, 0);
    // The server was never given port 465, so a message recorded here can only have come through
    // the redirection.
    EXPECT_EQ(servidor.Recebidos().size(), 1);
}
