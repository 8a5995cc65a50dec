/*
 * Runs Google Test cases on how the engine prints a manifest, mails it and handles the event that
 * closes it, against a fake authority and a fake mail server. The fixture transmits a manifest
 * before the test body starts and reads its key from the database; the file paths and the expected
 * print records are built from that key. Tests mostly use a new engine object for a call, so what
 * links one call to the next is the database, the saved XML files and the fake authority's own
 * records. Prints go to a recording object, which tests empty before the call they check, or, when
 * asked, through the engine's own report to the stored outputs.
 */
#include "MotorMDFeFixture.h"

#include "DTO.MdfeXml.h"
#include "Exception.h"
#include "ini/IniFile.h"
#include "motor/qxMDFe.h"
#include "report/SaidaRelatorio.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "servicos/ROZaZEDoWebServices.h"
#include "ssl/RepositorioCertificados.h"
#include "util/FusoHorario.h"
#include "util/uLogErro.h"

#include "DAMDFeGravador.h"
#include "ManifestoRodoviarioBanco.h"
#include "MotorSefazFalsa.h"
#include "PkiTeste.h"
#include "SefazMDFeFalsa.h"
#include "ServidorSmtpFalso.h"
#include "TestSupport.h"
#include "ValidacaoXsd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Printing, mail and closure files of a manifest the engine authorised at the fake authority.
class ImpressaoMotorMDFe : public MotorMDFeTeste
{
protected:
    void SetUp() override
    {
        MotorMDFeTeste::SetUp();
        // A fatal failure or a skip in the base set-up only returns from that function, so it is
        // checked here before anything is transmitted.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The stored outputs are reached through free functions, not through the fixture, so they
        // are emptied before and after a test; the print test counts on finding exactly one.
        LimpaSaidasGuardadas();
        DefinePastaSaidaRelatorio(PastaBaseTeste() + u"/saidas"_s);
        QString msg;
        ASSERT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
        // The key can be read only after the transmission, and the print records are emptied after
        // it too, so that a test sees just the prints it asked for.
        chave = Valor(u"SELECT idmdfe FROM xmlmdfe WHERE codmdfe = %1"_s.arg(k.codmdfe));
        impressao.Chamadas.clear();
    }
    void TearDown() override
    {
        // The output folder lies under the test's base folder, so it is unset while the base
        // fixture is still standing; the base tear-down goes last.
        DefinePastaSaidaRelatorio({});
        LimpaSaidasGuardadas();
        MotorMDFeTeste::TearDown();
    }

    // With the recording print, unless the engine's own is asked for.
    std::unique_ptr<TqxMDFe> Motor(bool impressaoPropria = false)
    {
        // The engine is new on each call and gets the recording print by address, so it must not
        // outlive the fixture. A test that has to change a setting keeps the returned engine in a
        // variable and makes its call on that same object.
        auto m = std::make_unique<TqxMDFe>(0, false);
        ApontaMotorParaSefazFalsa(*m, lista);
        if (!impressaoPropria)
            m->Componente().SetDAMDFE(&impressao);
        return m;
    }
    // Hides the base fixture's function of the same name and fills in the current key, so the path
    // changes when chave does.
    QString ArquivoMdfe() const { return MotorMDFeTeste::ArquivoMdfe(chave); }
    // The name is the event type 110112, the key and the sequence 01, as in the event's ID; the
    // tests build the name of the copy the same way.
    QString ArquivoEncerramento() const { return PastaMdfe() + u"110112"_s + chave + u"01-procEventoMDFe.xml"_s; }
    // Closes the manifest with a fixed date and confirms that the event file was written, since
    // the callers go on to delete that file or read it.
    void Encerra()
    {
        QString msg;
        ASSERT_TRUE(Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg)) << msg.toStdString();
        ASSERT_TRUE(QFile::exists(ArquivoEncerramento()));
    }

    // Set after the transmission in SetUp. A test that transmits again must read it again, or both
    // path functions would still point to the earlier manifest.
    QString chave;
};

TEST_F(ImpressaoMotorMDFe, ImprimirMarcaPeloStatus)
{
    // A stored status and the two marks that the print must carry because of it.
    struct Caso
    {
        QString status;
        bool encerrado;
        bool cancelada;
    };
    // The second status has spaces around it and is in lower case, yet must give the closed mark:
    // case and outer blanks do not count.
    for (const Caso &c : {Caso{u"Autorizado"_s, false, false}, Caso{u"  encerrado "_s, true, false},
                          Caso{u"CANCELADO"_s, false, true}}) {
        Executa(u"UPDATE xmlmdfe SET status = '%1' WHERE codmdfe = %2"_s.arg(c.status).arg(k.codmdfe));
        // Both marks start as the opposite of what is expected, so a match proves that the engine
        // set them. For "Autorizado" both start true and must end false.
        impressao.Encerrado = !c.encerrado;
        impressao.Cancelada = !c.cancelada;
        impressao.Chamadas.clear();
        QString msg;
        EXPECT_TRUE(Motor()->Imprimir(k.codmdfe, msg)) << msg.toStdString();
        EXPECT_TRUE(msg.isEmpty());
        EXPECT_EQ(impressao.Chamadas, QStringList{u"DAMDFe "_s + chave});
        EXPECT_EQ(impressao.Encerrado, c.encerrado) << c.status.toStdString();
        EXPECT_EQ(impressao.Cancelada, c.cancelada) << c.status.toStdString();
    }

    // The engine's own print: the DAMDFE of the saved file through the report output.
    QString msg;
    // The last turn of the loop left the status as CANCELADO, which is why the engine's own report
    // must show that text.
    EXPECT_TRUE(Motor(true)->Imprimir(k.codmdfe, msg)) << msg.toStdString();
    // The earlier prints went to the recording object, so this is the only stored output; the size
    // is asserted before back() is used.
    ASSERT_EQ(SaidasGuardadas().size(), 1u);
    EXPECT_TRUE(SaidasGuardadas().back().lista.paginas[0].Textos().join(u' ').contains(u"MDF-e CANCELADO"_s));

    // The database still holds the key, but the print needs the saved XML: without it the call
    // fails and names the path it wanted.
    ASSERT_TRUE(QFile::remove(ArquivoMdfe()));
    EXPECT_FALSE(Motor()->Imprimir(k.codmdfe, msg));
    EXPECT_EQ(msg, TqxMDFe::TextoXmlAusente(ArquivoMdfe()));

    // A key made only of blanks counts as none. The XML is still missing here, yet the message is
    // about the transmission, so that reason comes first.
    Executa(u"UPDATE xmlmdfe SET idmdfe = '  ' WHERE codmdfe = %1"_s.arg(k.codmdfe));
    EXPECT_FALSE(Motor()->Imprimir(k.codmdfe, msg));
    EXPECT_EQ(msg, u"MDFe ainda não foi transmitido."_s);
}

TEST_F(ImpressaoMotorMDFe, EnviarEmailComXmlEPdf)
{
    TServidorSmtpFalso smtp;
    // The adjacent literals are joined before arg runs, so %1 takes the port. The E'' form makes
    // the database turn the escaped \r\n into a real line break, which later splits the body in
    // two lines.
    Executa(u"UPDATE configuracaomdfe SET emailservidor = '127.0.0.1', emailporta = %1, emailconseg = true,"
            " emailusuario = 'fiscal@empresa.com.br', emailsenha = 'segredo', emailassunto = 'MDF-e emitido',"
            " emailmensagem = E'Prezado cliente,\\r\\nsegue o MDF-e.'"_s.arg(smtp.PortaTlsImplicito()));
    QString msg;
    // The first text must be added to the body as a line of its own; the second is only blanks and
    // must add nothing.
    for (const QString &complemento : {u"Carga frágil."_s, u"   "_s}) {
        auto motor = Motor(true);
        // The client is given the fake server's CA file to check its certificate against. It is
        // set on this engine's mail component, so the sending must use the same engine.
        motor->DM().ZORoMail1.ArquivoCA = smtp.ArquivoCA();
        EXPECT_TRUE(motor->EnviarEmail(k.codmdfe, u"cliente@destino.com.br"_s, complemento, msg)) << msg.toStdString();
        EXPECT_EQ(msg, u"Email enviado com sucesso."_s);
    }
    const QList<TEmailRecebido> recebidos = smtp.Recebidos();
    // Asserted, not just expected, because the two messages are indexed below.
    ASSERT_EQ(recebidos.size(), 2);
    for (const TEmailRecebido &e : recebidos) {
        EXPECT_TRUE(e.tls);
        EXPECT_EQ(e.destinatarios, QStringList{u"cliente@destino.com.br"_s});
        EXPECT_EQ(e.Cabecalho("Subject"), u"MDF-e emitido"_s);
        EXPECT_TRUE(e.Anexo(chave + u"-mdfe.xml"_s).contains("<mdfeProc"));
        EXPECT_TRUE(e.Anexo(chave + u"-mdfe.pdf"_s).startsWith("%PDF-"));
    }
    // The split takes either line ending, and trimmed() drops breaks at the end, so only the lines
    // of text are compared: three with the added text, two without it.
    const QStringList primeiro = recebidos[0].Texto().trimmed().split(QRegularExpression(u"\r?\n"_s));
    const QStringList segundo = recebidos[1].Texto().trimmed().split(QRegularExpression(u"\r?\n"_s));
    EXPECT_EQ(primeiro, (QStringList{u"Prezado cliente,"_s, u"segue o MDF-e."_s, u"Carga frágil."_s}));
    EXPECT_EQ(segundo, (QStringList{u"Prezado cliente,"_s, u"segue o MDF-e."_s}));
    // The PDF is kept in the configured folder.
    EXPECT_TRUE(QFile::exists(pastaXml + u"/"_s + chave + u"-mdfe.pdf"_s));
}

// A server that refuses a step of the sending: the clerk reads what it refused, with the reply's
// codes, as the error log holds it; a mistyped recipient is not taken for a refused message.
TEST_F(ImpressaoMotorMDFe, EmailRecusadoDizOQueOServidorRecusou)
{
    // One row for each step the server can refuse, with the words the clerk must read for it and
    // the reply's codes.
    const struct
    {
        // The command to refuse. The "." ends the message's content, so that row is a refusal
        // after the content was sent; it shares its words with DATA and differs in the codes, 550
        // 5.7.1 against 554 5.5.1.
        QByteArray comando;
        // False only for STARTTLS, a command that makes sense only on a connection that starts
        // without TLS.
        bool tlsImplicito;
        const char16_t *recusado;
        const char16_t *codigos;
    } casos[] = {
        {"STARTTLS", false, u"a conexão segura (STARTTLS)", u"454 4.7.0"},
        {"AUTH", true, u"o usuário ou a senha", u"535 5.7.8"},
        {"MAIL", true, u"o remetente", u"550 5.7.1"},
        {"RCPT", true, u"o destinatário", u"550 5.1.1"},
        {"DATA", true, u"a mensagem", u"554 5.5.1"},
        {".", true, u"a mensagem", u"550 5.7.1"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.comando.constData());
        // A new server for each row brings its own ports, so the configuration is written again
        // inside the loop.
        TServidorSmtpFalso smtp({.recusa = caso.comando});
        Executa(u"UPDATE configuracaomdfe SET emailservidor = '127.0.0.1', emailporta = %1, emailconseg = %2,"
                " emailusuario = 'fiscal@empresa.com.br', emailsenha = 'segredo', emailassunto = 'MDF-e emitido'"_s
                    .arg(caso.tlsImplicito ? smtp.PortaTlsImplicito() : smtp.PortaStartTls())
                    .arg(caso.tlsImplicito ? u"true"_s : u"false"_s));
        // The log is removed first, so the text found in it below can only come from this row's
        // sending.
        QFile::remove(CaminhoLogErro());
        auto motor = Motor(true);
        motor->DM().ZORoMail1.ArquivoCA = smtp.ArquivoCA();
        QString msg;
        EXPECT_FALSE(motor->EnviarEmail(k.codmdfe, u"cliente@destino.com.br"_s, {}, msg));
        const QString recusado = QString::fromUtf16(caso.recusado), codigos = QString::fromUtf16(caso.codigos);
        // For the RCPT row this reads: recusou o destinatário (resposta 550 5.1.1).
        EXPECT_EQ(msg, u"Não foi enviado: o servidor de e-mail \"127.0.0.1\" recusou %1 (resposta %2)."_s.arg(
                           recusado, codigos));
        const QString log = QString::fromUtf8(LeArquivo(CaminhoLogErro()));
        // In the log the codes are followed by a semicolon and more text, not by the closing
        // parenthesis of the clerk's message, so only the start is matched.
        EXPECT_TRUE(log.contains(u"o servidor recusou %1 (%2;"_s.arg(recusado, codigos))) << log.toStdString();
        EXPECT_TRUE(smtp.Recebidos().isEmpty());
    }
}

TEST_F(ImpressaoMotorMDFe, EncerramentoApagadoVoltaDaSefaz)
{
    Encerra();
    // With the local file gone, the authority's registration is the only source left for the
    // closure.
    ASSERT_TRUE(QFile::remove(ArquivoEncerramento()));
    const QString destino = PastaBaseTeste() + u"/copias"_s;
    ASSERT_TRUE(QDir().mkpath(destino));
    QString msg;
    ASSERT_TRUE(Motor()->SalvarXmlEncerramento(k.codmdfe, destino, msg)) << msg.toStdString();
    const QString copia = destino + u"/110112"_s + chave + u"01-procEventoMDFe.xml"_s;
    EXPECT_EQ(msg, u"XML do encerramento salvo em \"%1\"."_s.arg(copia));
    // Saving must also bring the file back at the engine's own path, not just in the chosen
    // folder; the two are compared byte for byte below.
    const QByteArray xml = LerArquivoMotor(ArquivoEncerramento());
    EXPECT_TRUE(xml.contains("<procEventoMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\">"))
        << xml.left(200).toStdString();
    // The helper lists the schema errors, so an empty string means the XML is valid.
    EXPECT_EQ(ErrosXsd(xml, PastaSchemasMDFe() + u"/procEventoMDFe_v3.00.xsd"_s), QString());
    EXPECT_EQ(LerArquivoMotor(copia), xml);

    // Printed from the file even without the manifest's own XML.
    ASSERT_TRUE(QFile::remove(ArquivoMdfe()));
    impressao.Chamadas.clear();
    ASSERT_TRUE(Motor()->ImprimirEncerramento(k.codmdfe, msg)) << msg.toStdString();
    EXPECT_EQ(impressao.Chamadas, QStringList{u"EVENTO ID110112"_s + chave + u"01"_s});
}

// An issuer that is a person, end to end: its key holds "000" and its CPF, its e-CPF signs, and
// its event files count as its registrations: an inclusion the answer does not show yet is backed
// by its file, and the closure is saved and printed from its file or, that one gone, from the
// authority's registration written in its place.
TEST_F(ImpressaoMotorMDFe, EmitentePessoaDoEnvioAoEncerramento)
{
    ASSERT_NO_FATAL_FAILURE(EmitentePessoa());
    // The set-up already had this manifest authorised under the company, so it gets the next
    // number and loses its status, key and protocol, to be transmitted as a new one.
    Executa(u"UPDATE mdfe SET numerodfe = numerodfe + 1; UPDATE xmlmdfe SET status = '', idmdfe = '',"
            " numeroprotocolo = ''"_s);
    QString msg;
    ASSERT_TRUE(Motor()->Transmitir(k.codmdfe, msg)) << msg.toStdString();
    // The new transmission gave another key, and the path functions depend on it.
    chave = Valor(u"SELECT idmdfe FROM xmlmdfe WHERE codmdfe = %1"_s.arg(k.codmdfe));
    const QString cpf = QString::fromLatin1(TPkiTeste::kCpfPessoa);
    // The issuer's field takes 14 digits of the key from position 6; a CPF has 11, so three zeros
    // go before it. Two digits of the model follow, then the three of the series, checked next.
    EXPECT_EQ(chave.mid(6, 14), u"000"_s + cpf);
    EXPECT_EQ(chave.mid(22, 3), u"920"_s);
    const auto noPeer = sefaz->Manifesto(chave);
    ASSERT_TRUE(noPeer);
    EXPECT_TRUE(noPeer->MDFe.contains("<emit><CPF>" + cpf.toLatin1() + "</CPF>")) << noPeer->MDFe.toStdString();

    ASSERT_TRUE(Motor()->IncluirCondutor(k.codmdfe, u"MARIA"_s, u"11144477735"_s, msg)) << msg.toStdString();
    // The answer does not show that inclusion yet: its file backs the counter.
    EnfileiraSituacaoSemAMaisNova(chave, u"110114"_s);
    // The queued answer leaves out the newest inclusion. Counting from it alone would give
    // sequence 1 again; with the first inclusion's file counted the next is 2, which the authority
    // must have recorded.
    ASSERT_TRUE(Motor()->IncluirCondutor(k.codmdfe, u"JOANA"_s, u"39813614668"_s, msg)) << msg.toStdString();
    EXPECT_EQ(sefaz->Manifesto(chave)->UltimaSequencia.value(u"110114"_s), 2);
    Encerra();

    const QString destino = PastaBaseTeste() + u"/copias"_s;
    ASSERT_TRUE(QDir().mkpath(destino));
    const QString copia = destino + u"/110112"_s + chave + u"01-procEventoMDFe.xml"_s;
    // The first turn uses the file that the closure left; the second deletes it, so the same
    // results must come from the authority.
    for (const bool daSefaz : {false, true}) {
        SCOPED_TRACE(daSefaz ? "da SEFAZ" : "do arquivo");
        if (daSefaz) {
            ASSERT_TRUE(QFile::remove(ArquivoEncerramento()));
        }
        // The copy of the turn before is removed, so the comparison below reads one written in
        // this turn.
        QFile::remove(copia);
        ASSERT_TRUE(Motor()->SalvarXmlEncerramento(k.codmdfe, destino, msg)) << msg.toStdString();
        EXPECT_EQ(msg, u"XML do encerramento salvo em \"%1\"."_s.arg(copia));
        const QByteArray xml = LerArquivoMotor(ArquivoEncerramento());
        EXPECT_TRUE(xml.contains("<CPF>" + cpf.toLatin1() + "</CPF>"));
        EXPECT_EQ(LerArquivoMotor(copia), xml);
        impressao.Chamadas.clear();
        ASSERT_TRUE(Motor()->ImprimirEncerramento(k.codmdfe, msg)) << msg.toStdString();
        EXPECT_EQ(impressao.Chamadas, QStringList{u"EVENTO ID110112"_s + chave + u"01"_s});
    }
}

TEST_F(ImpressaoMotorMDFe, SemEncerramentoOuSefazFora)
{
    QString msg;
    // The manifest is authorised but was not closed, so saving and printing must both fail with
    // the same message and leave no closure file behind.
    EXPECT_FALSE(Motor()->SalvarXmlEncerramento(k.codmdfe, PastaBaseTeste(), msg));
    EXPECT_EQ(msg, u"A SEFAZ não tem evento de encerramento registrado para este MDFe."_s);
    EXPECT_FALSE(Motor()->ImprimirEncerramento(k.codmdfe, msg));
    EXPECT_EQ(msg, u"A SEFAZ não tem evento de encerramento registrado para este MDFe."_s);
    EXPECT_FALSE(QFile::exists(ArquivoEncerramento()));

    // Destroys the fake authority, so there is nothing to answer the next query. Only the start of
    // the message is compared, as the rest tells the connection error.
    sefaz.reset();
    EXPECT_FALSE(Motor()->SalvarXmlEncerramento(k.codmdfe, PastaBaseTeste(), msg));
    EXPECT_TRUE(msg.startsWith(u"Não foi possível obter o XML do encerramento na SEFAZ: "_s)) << msg.toStdString();
}

// Runs the call; false when it waited on the FIFO at that path. One it still holds open after a
// generous bound is given a writer with nothing to write, so the call goes on and the test ends.
bool SemEsperarNoFifo(const QString &caminho, const std::function<void()> &chamada)
{
    const QByteArray nome = QFile::encodeName(caminho);
    std::mutex m;
    std::condition_variable cv;
    bool fim = false;
    bool esperou = false;
    // The watcher runs beside the call, which stays on the test's own thread. It sleeps until the
    // call ends or 60 seconds pass, so a call that does not wait adds no delay.
    std::thread vigia([&] {
        std::unique_lock trava(m);
        cv.wait_for(trava, std::chrono::seconds(60), [&] { return fim; });
        while (!fim) {
            // Without O_NONBLOCK this open would itself wait for a reader. With it, opening a FIFO
            // for writing fails while nobody has it open for reading, so success on a FIFO shows
            // that the call is holding it.
            const int fd = ::open(nome.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            struct stat info {};
            if (fd >= 0) {
                // The call may have put a regular file at the path meanwhile. That opens for
                // writing too, so only a FIFO counts as a wait. Closing the descriptor then gives
                // the reader an end of file.
                esperou = esperou || (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode));
                ::close(fd);
            }
            // Tries again every 50 ms, since the call may open the FIFO more than once before it
            // ends.
            cv.wait_for(trava, std::chrono::milliseconds(50), [&] { return fim; });
        }
    });
    // An exception is kept until the watcher has been joined: destroying a thread that is still
    // joinable would end the whole process.
    std::exception_ptr erro;
    try {
        chamada();
    } catch (...) {
        erro = std::current_exception();
    }
    {
        // The flag changes under the mutex, so the watcher cannot miss it between testing the flag
        // and going to sleep.
        const std::lock_guard trava(m);
        fim = true;
    }
    cv.notify_all();
    vigia.join();
    if (erro)
        std::rethrow_exception(erro);
    // After the join no other thread writes esperou, so it is read without the lock.
    return !esperou;
}

// What may be at the closure's path in place of its record (a FIFO, another event's record, an
// empty file, a text that is not XML) is never waited on, saved or printed. Without a closure at
// the authority the clerk reads that, and why the file does not count; with one, its registration
// takes the entry's place and is what is saved and printed. The closure itself goes without the
// manifest's own file: a FIFO in its place is not waited on.
TEST_F(ImpressaoMotorMDFe, ArquivoDeEncerramentoInvalido)
{
    QString msg;
    // Gives a real record of another event, signed and answered by the authority, to put in the
    // closure's place.
    ASSERT_TRUE(Motor()->IncluirCondutor(k.codmdfe, u"MARIA"_s, u"52998224725"_s, msg)) << msg.toStdString();
    const QString idInclusao = u"110114"_s + chave + u"01"_s;
    const QByteArray inclusao = LerArquivoMotor(PastaMdfe() + idInclusao + u"-procEventoMDFe.xml"_s);
    ASSERT_FALSE(inclusao.isEmpty());
    const QString destino = PastaBaseTeste() + u"/copias"_s;
    ASSERT_TRUE(QDir().mkpath(destino));
    const QString copia = destino + u"/110112"_s + chave + u"01-procEventoMDFe.xml"_s;
    // Shared by the empty file and the text that is not XML: neither holds an event with its
    // answer, so the reason is the same.
    const QString semResposta = u"ele não traz o evento com a resposta da SEFAZ que o registrou (código 135 ou 136)"_s;
    const struct
    {
        const char *nome;
        bool fifo;
        QByteArray bytes;
        QString motivo;
    } casos[] = {
        {"fifo", true, {}, u"ele não é um arquivo comum"_s},
        {"outro_evento", false, inclusao, u"ele é o registro de outro evento (ID%1)"_s.arg(idInclusao)},
        {"vazio", false, "", semResposta},
        {"nao_xml", false, "não é XML", semResposta},
    };
    // Removes whatever is at the path first, because mkfifo fails when the name exists. The file
    // closes when the lambda returns, so its bytes are on disk before the engine looks. Callers
    // wrap it to stop on a fatal failure, which by itself would end only the lambda.
    const auto coloca = [&](const auto &c) {
        QFile::remove(ArquivoEncerramento());
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(ArquivoEncerramento()).constData(), 0600), 0);
            return;
        }
        QFile f(ArquivoEncerramento());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(c.bytes), c.bytes.size());
    };

    // The authorised turn must come first, as the closure made in the second turn stays registered
    // at the authority for the rest of the test.
    for (const bool encerrado : {false, true}) {
        SCOPED_TRACE(encerrado ? "encerrado" : "autorizado");
        QByteArray registro;
        if (encerrado) {
            // Clears the entry left by the last row of the turn before, so the closure starts with
            // nothing at its path.
            QFile::remove(ArquivoEncerramento());
            // The manifest's XML is set aside and a FIFO takes its name for the closure only; the
            // real file goes back before the rows run.
            const QString guardado = ArquivoMdfe() + u".guardado"_s;
            ASSERT_TRUE(QFile::rename(ArquivoMdfe(), guardado));
            ASSERT_EQ(::mkfifo(QFile::encodeName(ArquivoMdfe()).constData(), 0600), 0);
            bool encerrou = false;
            bool semEsperar = false;
            EXPECT_NO_THROW(semEsperar = SemEsperarNoFifo(ArquivoMdfe(), [&] {
                encerrou = Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg);
            }));
            EXPECT_TRUE(semEsperar);
            EXPECT_TRUE(encerrou) << msg.toStdString();
            ASSERT_TRUE(QFile::remove(ArquivoMdfe()));
            ASSERT_TRUE(QFile::rename(guardado, ArquivoMdfe()));
            const auto noPeer = sefaz->Manifesto(chave);
            ASSERT_TRUE(noPeer);
            // Takes the closure's record straight from the authority, as the reference for what
            // the engine must write.
            for (const TEventoSefaz &e : noPeer->Eventos)
                if (e.tpEvento == u"110112"_s)
                    registro = e.ProcEvento;
            ASSERT_FALSE(registro.isEmpty());
        }
        for (const auto &c : casos) {
            SCOPED_TRACE(c.nome);
            ASSERT_NO_FATAL_FAILURE(coloca(c));
            QFile::remove(copia);
            bool salvo = false;
            EXPECT_TRUE(SemEsperarNoFifo(ArquivoEncerramento(),
                                         [&] { salvo = Motor()->SalvarXmlEncerramento(k.codmdfe, destino, msg); }));
            impressao.Chamadas.clear();
            if (!encerrado) {
                // Two lines: what the authority answered, then the path of the file and the reason
                // from the row.
                const QString semEncerramento =
                    u"A SEFAZ não tem evento de encerramento registrado para este MDFe.\r\nO arquivo \"%1\" não vale como "
                    "o XML do encerramento: %2."_s.arg(ArquivoEncerramento(), c.motivo);
                EXPECT_FALSE(salvo);
                EXPECT_EQ(msg, semEncerramento);
                EXPECT_FALSE(QFileInfo::exists(copia));
                // Starts true, so that false below can only be what the call returned.
                bool impresso = true;
                EXPECT_TRUE(SemEsperarNoFifo(ArquivoEncerramento(),
                                             [&] { impresso = Motor()->ImprimirEncerramento(k.codmdfe, msg); }));
                EXPECT_FALSE(impresso);
                EXPECT_EQ(msg, semEncerramento);
                EXPECT_TRUE(impressao.Chamadas.isEmpty());
                continue;
            }
            // The authority's registration in the entry's place, and in the copy.
            EXPECT_TRUE(salvo) << msg.toStdString();
            EXPECT_EQ(msg, u"XML do encerramento salvo em \"%1\"."_s.arg(copia));
            // For the first row this shows that the FIFO itself was replaced by a regular file.
            EXPECT_TRUE(QFileInfo(ArquivoEncerramento()).isFile());
            const QByteArray gravado = LerArquivoMotor(ArquivoEncerramento());
            EXPECT_EQ(DigestMotor(gravado), DigestMotor(registro));
            // Searches from the authority's answer onwards, so a protocol number in the event's
            // request part is not taken for the one of the registration.
            const auto protocolo = [](const QByteArray &xml) {
                const QByteArray resposta = xml.mid(xml.indexOf("<retEventoMDFe"));
                const qsizetype de = resposta.indexOf("<nProt>");
                return de < 0 ? QByteArray() : resposta.mid(de, resposta.indexOf("</nProt>", de) - de);
            };
            // Without this, two records with no protocol at all would compare as equal.
            EXPECT_FALSE(protocolo(registro).isEmpty());
            EXPECT_EQ(protocolo(gravado), protocolo(registro));
            EXPECT_EQ(LerArquivoMotor(copia), gravado);
            // The save has just put a valid record at the path, so the bad entry is placed again
            // to make the print face it too.
            ASSERT_NO_FATAL_FAILURE(coloca(c));
            bool impresso = false;
            EXPECT_TRUE(SemEsperarNoFifo(ArquivoEncerramento(),
                                         [&] { impresso = Motor()->ImprimirEncerramento(k.codmdfe, msg); }));
            EXPECT_TRUE(impresso) << msg.toStdString();
            EXPECT_EQ(impressao.Chamadas, QStringList{u"EVENTO ID110112"_s + chave + u"01"_s});
        }
    }
}

// An answer altered after the authority signed it (a byte of the signed part, inside its envelope)
// is refused with the file it was saved in and why: nothing is stored from it, and the next
// closure stores the authority's registration from the situation answer. A situation answer
// altered so is refused too. A closure file altered on disk the same way does not count: Salvar
// XML and Imprimir take the authority's registration in its place.
TEST_F(ImpressaoMotorMDFe, RespostaAlteradaDepoisDeAssinada)
{
    const QString recusa = u"A resposta da SEFAZ, gravada em \"%1\", foi recusada: a assinatura da SEFAZ nela não "
                           "confere (Assinatura inválida: o resumo ou o valor da assinatura não confere)."_s;
    const QDateTime fim(QDate(2024, 3, 6), QTime(9, 0));
    QString alterado;
    // The hook reads alterado by reference on each answer: assigning a service's name below
    // chooses which answers are altered, and clearing it lets them through as they are.
    sefaz->AlterarResposta = [&alterado](const QString &servico, QByteArray &resposta) {
        if (servico != alterado)
            return;
        // Each pair keeps the length and changes one letter, "Encerramento" to "Encerramentx" and
        // "uso" to "usu", so the XML stays well formed and only the signature's check can tell.
        for (const auto &[de, para] :
             {std::pair<QByteArray, QByteArray>{"<xEvento>Encerramento<", "<xEvento>Encerramentx<"},
              {"<xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt>",
               "<xMotivo>Autorizado o usu do MDF-e</xMotivo></infProt>"}})
            resposta.replace(de, para);
    };
    QString msg;
    // The authority registers the closure and only its answer is altered, so from here on the two
    // sides differ: closed there, still authorised here.
    alterado = u"MDFeRecepcaoEvento"_s;
    EXPECT_FALSE(Motor()->Encerrar(k.codmdfe, fim, msg));
    const QString arquivoResposta = pastaXml + u"/1-eve.xml"_s;
    EXPECT_EQ(msg, recusa.arg(arquivoResposta));
    // The refused answer is kept as received, altered letter included, while the status and the
    // closure's path stay untouched.
    EXPECT_TRUE(LerArquivoMotor(arquivoResposta).contains("<xEvento>Encerramentx<"));
    EXPECT_FALSE(QFileInfo::exists(ArquivoEncerramento()));
    EXPECT_EQ(Valor(u"SELECT status FROM xmlmdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)), u"Autorizado"_s);

    alterado = u"MDFeConsulta"_s;
    EXPECT_FALSE(Motor()->Consultar(k.codmdfe, QString(), msg));
    EXPECT_TRUE(msg.contains(recusa.arg(pastaXml + u"/"_s + chave + u"-sit.xml"_s))) << msg.toStdString();
    EXPECT_FALSE(QFileInfo::exists(ArquivoEncerramento()));

    // No service is called by an empty name, so the answers are no longer altered and the closure
    // can be stored.
    alterado.clear();
    ASSERT_TRUE(Motor()->Encerrar(k.codmdfe, fim, msg)) << msg.toStdString();
    EXPECT_EQ(Valor(u"SELECT status FROM xmlmdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)), u"Encerrado"_s);
    const QByteArray registro = LerArquivoMotor(ArquivoEncerramento());
    // The helper returns the reason for a failure, so an empty string means the signature matches.
    EXPECT_EQ(VerificaAssinaturaSefaz(registro, "retEventoMDFe"), QString());

    QByteArray mudado = registro;
    mudado.replace("<xEvento>Encerramento<", "<xEvento>Encerramentx<");
    // Makes sure the text was found and changed; otherwise the steps below would run on the valid
    // file and prove nothing.
    ASSERT_NE(mudado, registro);
    QFile arquivo(ArquivoEncerramento());
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(arquivo.write(mudado), mudado.size());
    // Closed by hand because the variable lives until the end of the test, and buffered bytes
    // might not be on disk when the engine reads the file.
    arquivo.close();
    const QString destino = PastaBaseTeste() + u"/copias"_s;
    ASSERT_TRUE(QDir().mkpath(destino));
    ASSERT_TRUE(Motor()->SalvarXmlEncerramento(k.codmdfe, destino, msg)) << msg.toStdString();
    const QByteArray deNovo = LerArquivoMotor(ArquivoEncerramento());
    EXPECT_EQ(VerificaAssinaturaSefaz(deNovo, "retEventoMDFe"), QString());
    EXPECT_EQ(LerArquivoMotor(destino + u"/"_s + QFileInfo(ArquivoEncerramento()).fileName()), deNovo);
    impressao.Chamadas.clear();
    ASSERT_TRUE(Motor()->ImprimirEncerramento(k.codmdfe, msg)) << msg.toStdString();
    EXPECT_EQ(impressao.Chamadas, QStringList{u"EVENTO ID110112"_s + chave + u"01"_s});
}

// The CAs the authority's signatures must chain to come from "configmdfe.ini" ([AssinaturaSEFAZ]
// ArquivoCA, relative to the base folder); without it, from the system's roots, which do not
// hold the test authority's CA: its signed situation answer is refused, saying why, and no
// closure is sent.
TEST_F(ImpressaoMotorMDFe, CAsDaAssinaturaDaSefaz)
{
    // The CA is copied below the base folder so that the ini can name it by a relative path:
    // "cas/sefaz.pem" must come back as the base folder plus that path.
    const QString copia = PastaBaseTeste() + u"/cas/sefaz.pem"_s;
    ASSERT_TRUE(QDir().mkpath(PastaBaseTeste() + u"/cas"_s));
    ASSERT_TRUE(QFile::copy(TPkiTeste::Instancia().ArquivoCASefaz, copia));
    IniFile ini(PastaBaseTeste() + u"/configmdfe.ini"_s);
    ini.WriteString(u"AssinaturaSEFAZ"_s, u"ArquivoCA"_s, u"cas/sefaz.pem"_s);
    EXPECT_EQ(TqxMDFe::ArquivoCAAssinaturasSefaz(), copia);
    // A newly built engine must take the setting by itself, without a test helper.
    EXPECT_EQ(TqxMDFe(0, false).Componente().SSL().ArquivoCAAssinaturas, copia);

    ini.WriteString(u"AssinaturaSEFAZ"_s, u"ArquivoCA"_s, QString());
    const auto motor = Motor();
    // Set by hand after Motor(), so that the value read from the ini is the one in force whatever
    // the helper chose, and on the engine that makes the closure below.
    motor->Componente().SSL().ArquivoCAAssinaturas = TqxMDFe::ArquivoCAAssinaturasSefaz();
    EXPECT_EQ(motor->Componente().SSL().ArquivoCAAssinaturas, QString());
    QString msg;
    EXPECT_FALSE(motor->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg));
    // The closure asks for the manifest's situation first and stops at that answer, so the message
    // can say that only the query was sent. The key fills both places marked %2.
    EXPECT_EQ(msg,
              u"A resposta da SEFAZ, gravada em \"%1/%2-sit.xml\", foi recusada: a assinatura da SEFAZ nela não "
              "confere (O certificado que assinou (CN=SEFAZ VIRTUAL TESTE,O=Teste,C=BR) não serve: o certificado "
              "não é de uma autoridade certificadora confiável (emitido por \"AC Teste SEFAZ\")).\r\nSó a consulta "
              "da situação da chave %2 foi enviada à SEFAZ; o pedido de encerramento não foi enviado. Tente "
              "novamente."_s.arg(pastaXml, chave));
    EXPECT_FALSE(QFileInfo::exists(ArquivoEncerramento()));
    // Checks the same from the authority's side: no request to the event service ever reached it.
    for (const TRequisicaoSefaz &r : sefaz->Requisicoes())
        EXPECT_NE(r.Servico, u"MDFeRecepcaoEvento"_s);
}

TEST_F(ImpressaoMotorMDFe, ConsultaNaoEncerradosDevolveAsChaves)
{
    QString msg;
    // An old entry is put in the list to show that the call replaces its contents instead of
    // adding to them.
    QStringList chaves{u"antiga"_s};
    // The punctuation must be dropped before sending: 33.444.555/0001-81 goes out as
    // 33444555000181.
    ASSERT_TRUE(Motor()->ConsultaNaoEncerrados(u"33.444.555/0001-81"_s, msg, chaves)) << msg.toStdString();
    auto pedidos = sefaz->Requisicoes();
    ASSERT_FALSE(pedidos.isEmpty());
    EXPECT_TRUE(pedidos.back().Xml.contains("<CNPJ>33444555000181</CNPJ>")) << pedidos.back().Xml.toStdString();
    EXPECT_FALSE(chaves.contains(u"antiga"_s));

    // With no document given, the query must fall back on the issuer's own.
    ASSERT_TRUE(Motor()->ConsultaNaoEncerrados(QString(), msg, chaves)) << msg.toStdString();
    pedidos = sefaz->Requisicoes();
    // The issuer's document.
    EXPECT_TRUE(pedidos.back().Xml.contains("<CNPJ>11222333000181</CNPJ>")) << pedidos.back().Xml.toStdString();
    // The manifest sent by the set-up was not closed, so its key must be in the answer.
    EXPECT_TRUE(chaves.contains(chave)) << chaves.join(u',').toStdString() << " / " << msg.toStdString();
}

} // namespace
