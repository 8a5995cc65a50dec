/*
 * Tests mail sending at three levels: the suggestion window, the EnviarEmail function and the mail
 * component of the utility module. A fake SMTP server records what arrives or refuses a chosen
 * command, and a responder answers dialogs and keeps their texts. The window reaches the server
 * through redirected standard ports and the settings file, while the component gets its port and
 * CA file directly. Sending finishes inside the call or click that starts it, so results are
 * checked on the next line. Redirections and the registered waiting window outlast a test, so the
 * code that sets them resets them.
 */
#include "UCarregando.h"
#include "uDMConexao.h"
#include "uDMUteis.h"
#include "uEmailSugestao.h"
#include "uVerificaVersao.h"

#include "RespondedorTeste.h"
#include "ServidorSmtpFalso.h"
#include "TestSupport.h"
#include "ini/IniFile.h"
#include "mail/Email.h"
#include "util/PastaBase.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// The window against a fake server that stands for the standard ports 587 and 465.
class EmailSugestaoTest : public ::testing::Test
{
protected:
    // Starts a server with the given behaviour and opens a new window against it. It may be called
    // again within one test: the old server and window are replaced, so the fields start empty and
    // the record of received mail starts afresh.
    void Prepara(const TServidorSmtpFalso::TOpcoes &opcoes = {})
    {
        m_servidor = std::make_unique<TServidorSmtpFalso>(opcoes);
        // The program keeps using 587 and 465; the redirection leads them to the ports the fake
        // server really listens on.
        DesviaPortaSmtp(587, m_servidor->PortaStartTls());
        DesviaPortaSmtp(465, m_servidor->PortaTlsImplicito());
        IniFile ini(CaminhoBase(u"arquivo.ini"_s));
        ini.WriteString(u"FaleConosco"_s, u"Host"_s, u"127.0.0.1"_s);
        // The fake server's certificate is checked against its own CA file, so the TLS connection
        // can be verified without a public certificate.
        ini.WriteString(u"FaleConosco"_s, u"ArquivoCA"_s, m_servidor->ArquivoCA());
        // Supplies the company name, its CNPJ and the PDV version. They return in the Edit2 field,
        // the subject and the last line of the mail.
        m_janela = std::make_unique<TFSugestao>([] {
            return TDadosSugestao{u"TRANSPORTES X LTDA"_s, u"11.222.333/0001-81"_s, u"3.2"_s};
        });
        m_janela->show();
    }
    // Without this reset, later tests would inherit redirections to a server that no longer
    // exists.
    void TearDown() override
    {
        DesviaPortaSmtp(587, 0);
        DesviaPortaSmtp(465, 0);
    }
    // Gives null when no child has that object name and type; the callers use the result
    // unchecked, so a renamed field crashes the test.
    template<typename T> T *Campo(const char *nome) { return m_janela->findChild<T *>(QString::fromLatin1(nome)); }
    // tipo is the index in the combo box, where -1 selects nothing. The name is inserted at the
    // cursor and does not replace what is there, so this expects a freshly opened window.
    void Preenche(const QString &nome, int tipo, const QString &fone, const QString &mensagem)
    {
        Campo<QLineEdit>("Edit1")->insert(nome);   // keyClicks types ASCII only
        Campo<QComboBox>("ComboBox1")->setCurrentIndex(tipo);
        QTest::keyClicks(Campo<QLineEdit>("Edit5"), fone);
        Campo<QPlainTextEdit>("MSugestao")->setPlainText(mensagem);
    }
    // The click runs the whole send, dialogs included, so any answers must be queued beforehand.
    void Envia() { QTest::mouseClick(Campo<QPushButton>("BitBtn1"), Qt::LeftButton); }

    std::unique_ptr<TServidorSmtpFalso> m_servidor;
    std::unique_ptr<TFSugestao> m_janela;
};

TEST_F(EmailSugestaoTest, Porta587RecusadaEntregaPela465)
{
    Prepara({.recusaStartTls = true});
    RespondedorTeste respondedor;
    respondedor.Responde({false, true});   // success notice, then "Sim" to another message
    EXPECT_EQ(Campo<QLineEdit>("Edit2")->text(), u"TRANSPORTES X LTDA"_s);
    Preenche(u"João"_s, 0, u"(11) 99999-0000"_s, u"Gostaria de um relatório novo."_s);
    Envia();

    ASSERT_EQ(m_servidor->Recebidos().size(), 1) << respondedor.Textos().join(u'\n').toStdString();
    const TEmailRecebido r = m_servidor->Recebidos().first();
    // Arrival at the implicit TLS port shows that the refused STARTTLS led to a second attempt on
    // 465.
    EXPECT_EQ(r.porta, m_servidor->PortaTlsImplicito());
    EXPECT_EQ(r.senha, u"pkfa rheu wcgo tsvb"_s);
    // Nothing typed in the form names a recipient; the four addresses come from the program.
    EXPECT_EQ(r.destinatarios.size(), 4);
    // Index 0 of the combo box gives the word after "MSG:"; the company name and CNPJ come from
    // the callback and the name from Edit1.
    EXPECT_EQ(r.Cabecalho("Subject"), u"MSG: Sugestão TRANSPORTES X LTDA CNPJ: 11.222.333/0001-81 NOME: João"_s);
    // The typed text is followed by the phone from Edit5, then by the program's version and the
    // 3.2 given by the callback.
    EXPECT_EQ(r.Texto(), u"Gostaria de um relatório novo.\r\nTelefone / WhatsApp: (11) 99999-0000\r\n"
                         "Versão Pandrivel: "_s + VersaoPrograma() + u" Versão PDV: 3.2"_s);
    EXPECT_EQ(respondedor.Textos(), (QStringList{u"Mensagem enviada com sucesso!"_s,
                                                 u"Você deseja enviar outra mensagem?"_s}));
    // "Sim": only the message is emptied.
    EXPECT_TRUE(Campo<QPlainTextEdit>("MSugestao")->toPlainText().isEmpty());
    EXPECT_EQ(Campo<QLineEdit>("Edit1")->text(), u"João"_s);
    EXPECT_EQ(Campo<QComboBox>("ComboBox1")->currentText(), u"Sugestão"_s);
    EXPECT_EQ(Campo<QLineEdit>("Edit5")->text(), u"(11) 99999-0000"_s);
    EXPECT_TRUE(m_janela->isVisible());
}

// A server that refuses a step on both ports: the window says what it refused, with the reply's
// codes, and keeps what was typed.
TEST_F(EmailSugestaoTest, RecusaDoServidorDizOQueFoiRecusado)
{
    const struct
    {
        // The point at which the server refuses. "DATA" refuses the request to begin the message,
        // while "." refuses after its content has been sent; both are reported as the message
        // being refused, with different codes.
        QByteArray comando;
        QString texto;
    } casos[] = {
        {"AUTH", u"o usuário ou a senha (resposta 535 5.7.8)"_s},
        {"MAIL", u"o remetente (resposta 550 5.7.1)"_s},
        {"RCPT", u"o destinatário (resposta 550 5.1.1)"_s},
        {"DATA", u"a mensagem (resposta 554 5.5.1)"_s},
        {".", u"a mensagem (resposta 550 5.7.1)"_s},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.comando.constData());
        Prepara({.recusa = caso.comando});
        // Created anew for each case, so its texts hold only that case's error. One text is
        // expected, although both ports refuse.
        RespondedorTeste respondedor;
        Preenche(u"Ana"_s, 1, {}, u"Reclamo."_s);
        Envia();
        EXPECT_TRUE(m_servidor->Recebidos().isEmpty());
        EXPECT_EQ(respondedor.Textos(),
                  QStringList{u"Erro ao enviar E-Mail:\r\nNão foi enviado: o servidor de e-mail \"127.0.0.1\" recusou "_s
                              + caso.texto + u"."_s});
        EXPECT_EQ(Campo<QPlainTextEdit>("MSugestao")->toPlainText(), u"Reclamo."_s);
        EXPECT_TRUE(m_janela->isVisible());
    }
}

TEST_F(EmailSugestaoTest, FechaQuandoRespondeNao)
{
    Prepara();
    // No answer is queued, so the responder's default applies; the window closing shows that it
    // counts as "No" to another message.
    RespondedorTeste respondedor;
    Preenche(u"Ana"_s, 1, {}, u"Reclamo."_s);
    Envia();
    ASSERT_EQ(m_servidor->Recebidos().size(), 1);
    // With nothing refused, the mail goes out through 587 at the first attempt.
    EXPECT_EQ(m_servidor->Recebidos().first().porta, m_servidor->PortaStartTls());
    EXPECT_FALSE(m_janela->isVisible());
}

struct CasoIncompleto
{
    const char *nome;
    QString nomeUsuario;
    int tipo;
    QString mensagem;
};

class EmailSugestaoIncompletoTest : public EmailSugestaoTest, public ::testing::WithParamInterface<CasoIncompleto>
{
};

TEST_P(EmailSugestaoIncompletoTest, RecusaSemEnviar)
{
    Prepara();
    RespondedorTeste respondedor;
    Preenche(GetParam().nomeUsuario, GetParam().tipo, {}, GetParam().mensagem);
    Envia();
    EXPECT_EQ(respondedor.Textos(), QStringList{
        u"Favor preencher o campo Nome, Tipo Mensagem e o campo Sugestão para efetuar o envio!"_s});
    // Not even a connection was opened, so the fields are checked before any network use.
    EXPECT_EQ(m_servidor->Conexoes(), 0);
}

// Each case spoils one field and leaves the other two valid. Text made only of spaces or line
// breaks counts as empty, and the phone is left blank in all three without being named in the
// message.
INSTANTIATE_TEST_SUITE_P(Casos, EmailSugestaoIncompletoTest, ::testing::Values(
    CasoIncompleto{"sem_nome", u"   "_s, 0, u"texto"_s},
    CasoIncompleto{"mensagem_em_branco", u"Ana"_s, 0, u"  \n  "_s},
    CasoIncompleto{"sem_tipo", u"Ana"_s, -1, u"texto"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(EnviarEmail, DuasFalhasMostramOErroSemASenha)
{
    RespondedorTeste respondedor;
    // Nothing listens on these ports.
    DesviaPortaSmtp(587, 1);
    DesviaPortaSmtp(465, 2);
    const bool ok = EnviarEmail(u"a@teste.com.br"_s, {}, {}, {}, u"assunto"_s, {}, {}, u"texto"_s,
                                u"127.0.0.1"_s, u" 587 "_s, u"b@teste.com.br"_s, u"senha-secreta"_s, false);
    DesviaPortaSmtp(587, 0);
    DesviaPortaSmtp(465, 0);
    EXPECT_FALSE(ok);
    // Both ports fail, but the user gets a single message.
    ASSERT_EQ(respondedor.Textos().size(), 1);
    EXPECT_TRUE(respondedor.Textos().first().startsWith(u"Erro ao enviar E-Mail:\r\n"_s));
    EXPECT_FALSE(respondedor.Textos().first().contains(u"senha-secreta"_s));
}

// The utility module's mail component with the waiting window the program installs.
class MailUteisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before any step is reported, because the handler's texts are read from this
        // window.
        InstalaJanelaEsperaEmail();
        m_uteis.ZORoMail1.Config.porta = m_servidor.PortaStartTls();
        m_uteis.ZORoMail1.Config.arquivoCA = m_servidor.ArquivoCA();
        m_uteis.ZORoMail1.Config.usuario = u"envio@teste.com.br"_s;
        m_uteis.ZORoMail1.Config.senha = u"s3nha"_s;
        m_uteis.ZORoMail1.Mensagem.remetente = u"envio@teste.com.br"_s;
        m_uteis.ZORoMail1.Mensagem.para = {u"a@teste.com.br"_s};
        m_uteis.ZORoMail1.Mensagem.copia = {u"b@teste.com.br"_s, u"c@teste.com.br"_s};
        m_uteis.ZORoMail1.Mensagem.assunto = u"Assunto"_s;
        m_uteis.ZORoMail1.Mensagem.corpo = u"Corpo"_s;
        // What the waiting window shows after each step.
        m_uteis.ZORoMail1.OnMailProcess = [this](TEtapaEmail etapa) {
            // The wrapper takes the place of the component's handler, so it calls that handler
            // first and then records the result. A missing or hidden window is recorded as
            // "(fechada)".
            m_uteis.ZORoMail1MailProcess(etapa);
            const TFCarregando *janela = JanelaCarregando();
            m_vistos << (janela && janela->isVisible() ? janela->Label1()->text() : u"(fechada)"_s);
        };
    }
    // Closes a waiting window that a test left open, then removes the registration so that other
    // tests run without it.
    void TearDown() override
    {
        Carregando(TTipoCarregando::TCFim);
        RegistraJanelaEsperaUteis({});
    }

    TServidorSmtpFalso m_servidor;
    TDMConexao m_conexao;
    TDMUteis m_uteis;
    RespondedorTeste m_respondedor;
    QStringList m_vistos;
};

TEST_F(MailUteisTest, PassosNaJanelaDeEsperaAteFechar)
{
    const QString anexo = CaminhoBase(u"anexo.txt"_s);
    QFile arquivo(anexo);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("anexo");
    arquivo.close();
    m_uteis.ZORoMail1.Mensagem.anexos = {anexo};

    EXPECT_TRUE(m_uteis.ZORoMail1.Send());
    ASSERT_EQ(m_servidor.Recebidos().size(), 1);
    // One main recipient plus two copies.
    EXPECT_EQ(m_servidor.Recebidos().first().destinatarios.size(), 3);
    // The attachments step leaves the header text in place.
    EXPECT_EQ(m_vistos, (QStringList{u"Iniciando processo de envio."_s, u"Configurando o cabeçalho do e-mail."_s,
                                     u"Configurando o cabeçalho do e-mail."_s, u"Logando no servidor de e-mail."_s,
                                     u"Iniciando os envios."_s, u"Processando lista de destinatários."_s,
                                     u"Processando lista CC."_s, u"Enviando dados."_s,
                                     u"Fazendo Logout no servidor de e-mail."_s, u"(fechada)"_s}));
    EXPECT_EQ(JanelaCarregando(), nullptr);
    EXPECT_TRUE(m_respondedor.Alertas().isEmpty());
}

// Send() does not report these two steps, so the handler is called directly. That goes around the
// recording wrapper, and the label is read from the window itself.
TEST_F(MailUteisTest, EtapasQueOEnvioNaoTem)
{
    // Blind copies and reply-to addresses are never sent; their handler texts still stand.
    for (const auto &[etapa, texto] : {std::pair{TEtapaEmail::CopiasOcultas, u"Processando lista BCC."_s},
                                       std::pair{TEtapaEmail::ResponderPara, u"Processando lista ReplyTo."_s}}) {
        m_uteis.ZORoMail1MailProcess(etapa);
        ASSERT_NE(JanelaCarregando(), nullptr);
        EXPECT_EQ(JanelaCarregando()->Label1()->text(), texto);
    }
    // The final step is what closes and releases the window.
    m_uteis.ZORoMail1MailProcess(TEtapaEmail::Concluido);
    EXPECT_EQ(JanelaCarregando(), nullptr);
}

TEST_F(MailUteisTest, ErroFechaAJanelaEMostraAMensagem)
{
    m_uteis.ZORoMail1.Config.porta = 1;   // nothing listens there
    EXPECT_FALSE(m_uteis.ZORoMail1.Send());
    // These two steps come before the connection, so they are seen even though nothing answers.
    EXPECT_EQ(m_vistos.mid(0, 2), (QStringList{u"Iniciando processo de envio."_s,
                                               u"Configurando o cabeçalho do e-mail."_s}));
    // The window is gone after the failure, yet no recorded step saw it closed: on an error it is
    // closed outside the step handler.
    EXPECT_FALSE(m_vistos.contains(u"(fechada)"_s));
    EXPECT_EQ(JanelaCarregando(), nullptr);
    ASSERT_EQ(m_respondedor.Alertas().size(), 1);
    EXPECT_EQ(m_respondedor.Alertas().first().tipo, TTipoAlerta::TAPressioneESC);
    EXPECT_FALSE(m_respondedor.Alertas().first().texto.isEmpty());
    EXPECT_FALSE(m_respondedor.Alertas().first().texto.contains(u"s3nha"_s));
}

TEST_F(MailUteisTest, RecusaDoDestinatarioMostraOQueFoiRecusado)
{
    // A second server is used because the fixture's own accepts everything. The port and the CA
    // file are both taken from it so that they belong together.
    TServidorSmtpFalso recusa({.recusa = "RCPT"});
    m_uteis.ZORoMail1.Config.porta = recusa.PortaStartTls();
    m_uteis.ZORoMail1.Config.arquivoCA = recusa.ArquivoCA();
    EXPECT_FALSE(m_uteis.ZORoMail1.Send());
    EXPECT_EQ(JanelaCarregando(), nullptr);
    ASSERT_EQ(m_respondedor.Alertas().size(), 1);
    // The same wording as in the suggestion window, without its "Erro ao enviar E-Mail:" line.
    EXPECT_EQ(m_respondedor.Alertas().first().texto,
              u"Não foi enviado: o servidor de e-mail \"127.0.0.1\" recusou o destinatário (resposta 550 5.1.1)."_s);
}
} // namespace
