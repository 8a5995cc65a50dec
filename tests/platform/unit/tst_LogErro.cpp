#include "EscritaCortada.h"
#include "OutroUsuario.h"
#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "util/ArquivoProprio.h"
#include "util/uLogErro.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString Hifens = QString(70, u'-') + u"\r\n"_s;

QString LeLog(const QString &caminho = CaminhoLogErro())
{
    return QString::fromUtf8(LeArquivo(caminho));
}

// The entry with its date and time replaced by "<data>", after checking their form.
QString SemDataHora(QString texto)
{
    static const QRegularExpression dataHora(
        u"^Data / Hora : \\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}:\\d{2}\r$"_s,
        QRegularExpression::MultilineOption);
    const qsizetype antes = texto.count(u"Data / Hora"_s);
    texto.replace(dataHora, u"Data / Hora : <data>\r"_s);
    EXPECT_EQ(texto.count(u"<data>"_s), antes) << "data e hora fora do formato dd/mm/aaaa hh:mm:ss";
    return texto;
}

void CriaArquivoDeTamanho(const QString &caminho, qint64 tamanho)
{
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    ASSERT_TRUE(arquivo.resize(tamanho));
}

// Everything written to standard error while it lives.
class CapturaStderr
{
public:
    CapturaStderr()
    {
        m_arquivo.open();
        std::fflush(stderr);
        m_original = dup(STDERR_FILENO);
        dup2(m_arquivo.handle(), STDERR_FILENO);
    }
    ~CapturaStderr() { Restaura(); }
    QString Texto()
    {
        Restaura();
        return QString::fromUtf8(LeArquivo(m_arquivo.fileName()));
    }

private:
    void Restaura()
    {
        if (m_original < 0)
            return;
        std::fflush(stderr);
        dup2(m_original, STDERR_FILENO);
        close(m_original);
        m_original = -1;
    }
    QTemporaryFile m_arquivo;
    int m_original = -1;
};

// Runs `chamada` on another thread: true when it returned within `limite`; otherwise `solta`
// releases what holds it, so the thread ends, and false.
bool VoltaEm(std::chrono::seconds limite, const std::function<void()> &chamada, const std::function<void()> &solta)
{
    auto feita = std::async(std::launch::async, chamada);
    if (feita.wait_for(limite) == std::future_status::ready)
        return true;
    solta();
    feita.wait();
    return false;
}

// Starts `dono` holding the lock on `log` through a descriptor it keeps after the flock that took
// it ended (as another local user's when run as root); it prints a line once it holds it.
void SeguraLog(QProcess &dono, const QString &log)
{
    // The shell keeps the descriptor, locked, and becomes the sleep that holds it.
    const QString segura = u"flock -x 3 && echo travado && exec sleep 600"_s;
    const QString comoOutro = ::geteuid() == 0
        ? u"exec setpriv --reuid=65534 --regid=65534 --clear-groups sh -c \"%1\""_s.arg(segura)
        : segura;
    dono.start(u"sh"_s, {u"-c"_s, u"exec 3>>\"$0\"; "_s + comoOutro, log});
}

unsigned Modo(const QString &caminho)
{
    struct stat st
    { };
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(LogErro, ArquivoComONomeDoProgramaNaPastaBase)
{
    EXPECT_EQ(CaminhoLogErro(), QDir(PastaBaseTeste()).filePath(u"pandrivel-mdfe.log"_s));
    EXPECT_EQ(PastaCapturasTela(), QDir(PastaBaseTeste()).filePath(u"LOG"_s));
}

TEST(LogErro, EntradaCompletaComValoresSemAparar)
{
    GravaLogErro(u" Cadastro "_s, u"cidade"_s, u"Gravar"_s, u"falhou\r\nsegunda linha"_s, false,
                 false);
    EXPECT_EQ(SemDataHora(LeLog()), Hifens
                                        + u"Data / Hora : <data>\r\n"
                                          u"Modulo      :  Cadastro \r\n"
                                          u"Tabela      : cidade\r\n"
                                          u"Função      : Gravar\r\n"
                                          u"Erro        : falhou\r\nsegunda linha\r\n"_s
                                        + Hifens);
}

struct CasoEntrada
{
    const char *nome;
    QString modulo, tabela, funcao, erro;
    QString linhas;  // between the date line and the error line
};

class LogErroLinhas : public ::testing::TestWithParam<CasoEntrada>
{
};

TEST_P(LogErroLinhas, DeixaDeForaOsValoresEmBranco)
{
    const CasoEntrada &caso = GetParam();
    GravaLogErro(caso.modulo, caso.tabela, caso.funcao, caso.erro, false, false);
    EXPECT_EQ(SemDataHora(LeLog()), Hifens + u"Data / Hora : <data>\r\n"_s + caso.linhas
                                        + u"Erro        : "_s + caso.erro + u"\r\n"_s + Hifens);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, LogErroLinhas,
    ::testing::Values(
        CasoEntrada{"tudo_vazio", {}, {}, {}, {}, {}},
        CasoEntrada{"so_brancos", u"   "_s, u"\t"_s, u" \r\n "_s, u"x"_s, {}},
        CasoEntrada{"so_tabela", {}, u"mdfe"_s, {}, u"x"_s, u"Tabela      : mdfe\r\n"_s},
        CasoEntrada{"so_funcao", u" "_s, {}, u"LiberaMemoria"_s, u"sem memória"_s,
                    u"Função      : LiberaMemoria\r\n"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(LogErro, FormasCurtasEDuasEntradasSeguidas)
{
    RespondedorTeste respondedor;
    GravaLogErro(u"Conexao"_s, u"um"_s, true, false);
    GravaLogFuncao(u"Carregando.TCFim"_s, u"dois"_s, false);

    EXPECT_EQ(SemDataHora(LeLog()), Hifens
                                        + u"Data / Hora : <data>\r\n"
                                          u"Função      : Conexao\r\n"
                                          u"Erro        : um\r\n"_s
                                        + Hifens + Hifens
                                        + u"Data / Hora : <data>\r\n"
                                          u"Função      : Carregando.TCFim\r\n"
                                          u"Erro        : dois\r\n"_s
                                        + Hifens);
    // Only the first one shows its message.
    ASSERT_EQ(respondedor.Alertas().size(), 1);
    EXPECT_EQ(respondedor.Alertas()[0].texto, u"um"_s);
    EXPECT_EQ(respondedor.Alertas()[0].tipo, TTipoAlerta::TAPressioneESC);
}

TEST(LogErro, MensagemMostradaDepoisDaEntradaGravada)
{
    RespondedorTeste respondedor;
    bool gravadaAntes = false;
    respondedor.AoPerguntar([&](const PerguntaAlerta &) {
        gravadaAntes = LeLog().contains(u"Erro        : falha na rede\r\n"_s + Hifens);
        return false;
    });
    GravaLogErro(u"Enviar"_s, u"falha na rede"_s, true, false);
    EXPECT_EQ(respondedor.Textos(), QStringList{u"falha na rede"_s});
    EXPECT_TRUE(gravadaAntes);
}

TEST(LogErro, PastaLOGCriadaMesmoSemCaptura)
{
    RespondedorTeste respondedor;
    GravaLogErro(u"Cadastro"_s, {}, u"Gravar"_s, u"x"_s, false, false);
    EXPECT_TRUE(QFileInfo(PastaCapturasTela()).isDir());
    EXPECT_FALSE(LeLog().contains(u"Foto"_s));
    EXPECT_TRUE(QDir(PastaCapturasTela()).isEmpty());
    EXPECT_TRUE(respondedor.Alertas().isEmpty());
}

TEST(LogErro, CapturaDaTelaEmBmpDe24BitsNomeadaNaEntrada)
{
    GravaLogErro(u"Cadastro"_s, {}, u"Gravar"_s, u"x"_s, false, true);
    const QString texto = LeLog();
    static const QRegularExpression foto(u"^Foto        : (.*)\r$"_s,
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch achado = foto.match(texto);
    ASSERT_TRUE(achado.hasMatch()) << texto.toStdString();
    const QString caminho = achado.captured(1);
    EXPECT_EQ(QFileInfo(caminho).absolutePath(), PastaCapturasTela());
    EXPECT_TRUE(QRegularExpression(u"^Cadastro_\\d{2}-\\d{2}-\\d{4}_\\d{2}-\\d{2}-\\d{2}\\.bmp$"_s)
                    .match(QFileInfo(caminho).fileName())
                    .hasMatch())
        << caminho.toStdString();
    // The "Foto" line stands between the routine and the error.
    EXPECT_LT(texto.indexOf(u"Função"_s), texto.indexOf(u"Foto"_s));
    EXPECT_LT(texto.indexOf(u"Foto"_s), texto.indexOf(u"Erro"_s));

    const QByteArray bmp = LeArquivo(caminho);
    ASSERT_GT(bmp.size(), 54);
    EXPECT_EQ(bmp.left(2), "BM");
    const auto le32 = [&](int pos) { return qFromLittleEndian<qint32>(bmp.constData() + pos); };
    const QRect area = QGuiApplication::primaryScreen()->virtualGeometry();
    EXPECT_EQ(le32(18), area.width());
    EXPECT_EQ(qAbs(le32(22)), area.height());
    EXPECT_EQ(qFromLittleEndian<quint16>(bmp.constData() + 28), 24);
}

TEST(LogErro, CapturaImpossivelDeixaAFotoDeFora)
{
    // A file where the "LOG" folder should be: the capture cannot be saved.
    CriaArquivoDeTamanho(PastaCapturasTela(), 0);
    GravaLogErro(u"Cadastro"_s, {}, {}, u"sem foto"_s, false, true);
    EXPECT_EQ(SemDataHora(LeLog()), Hifens
                                        + u"Data / Hora : <data>\r\n"
                                          u"Modulo      : Cadastro\r\n"
                                          u"Erro        : sem foto\r\n"_s
                                        + Hifens);
}

TEST(LogErro, ModuloComBarraNaoTiraACapturaDaPastaLOG)
{
    GravaLogErro(u"../Cidade/UF"_s, {}, {}, u"x"_s, false, true);
    const QStringList capturas = QDir(PastaCapturasTela()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(capturas.size(), 1);
    EXPECT_TRUE(capturas[0].startsWith(u"..-Cidade-UF_"_s));
}

// A disk that refuses the entry midway: the action goes on and its message is shown, the log
// keeps no half entry and no cut capture, the failure is told once, and logging resumes once
// the disk takes it.
TEST(LogErro, DiscoCheioNaoParaAAcaoNemCortaOLog)
{
    RespondedorTeste respondedor;
    GravaLogFuncao(u"Antes"_s, u"entrada inteira"_s, false);
    const QByteArray antes = LeArquivo(CaminhoLogErro());
    QString relatado;
    {
        CapturaStderr saidaErros;
        LimiteTamanhoArquivo limite(antes.size() + 40);
        GravaLogErro(u"Cadastro"_s, u"cidade"_s, u"Gravar"_s, u"O registro não foi gravado."_s, true, true);
        GravaLogErro(u"Enviar"_s, u"Falha na rede."_s, true, false);
        relatado = saidaErros.Texto();
    }
    EXPECT_EQ(respondedor.Textos(), (QStringList{u"O registro não foi gravado."_s, u"Falha na rede."_s}));
    EXPECT_EQ(LeArquivo(CaminhoLogErro()), antes);
    EXPECT_EQ(QDir(PastaCapturasTela()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(relatado.count(u"Não foi possível gravar o log de erros"_s), 1) << relatado.toStdString();
    EXPECT_TRUE(relatado.contains(MotivoLimiteArquivo)) << relatado.toStdString();

    GravaLogFuncao(u"Depois"_s, u"disco de volta"_s, false);
    const QByteArray depois = LeArquivo(CaminhoLogErro());
    EXPECT_TRUE(depois.startsWith(antes));
    EXPECT_TRUE(depois.contains("Erro        : disco de volta\r\n")) << depois.toStdString();
}

struct CasoRotacao
{
    const char *nome;
    qint64 tamanho;
    bool roda;
};

class LogErroRotacao : public ::testing::TestWithParam<CasoRotacao>
{
};

TEST_P(LogErroRotacao, NoLimiteExatoOLogPassaParaPonto1)
{
    const CasoRotacao &caso = GetParam();
    const QString anterior = CaminhoLogErro() + u".1"_s;
    CriaArquivoDeTamanho(CaminhoLogErro(), caso.tamanho);
    {
        QFile velho(anterior);
        ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
        velho.write("geração mais velha");
    }
    GravaLogFuncao(u"Teste"_s, u"nova"_s, false);

    // The date and time always take 19 characters.
    const qint64 tamanhoEntrada = (Hifens + u"Data / Hora : 01/01/2026 00:00:00\r\n"
                                              u"Função      : Teste\r\nErro        : nova\r\n"_s
                                     + Hifens)
                                        .toUtf8()
                                        .size();
    if (caso.roda) {
        EXPECT_EQ(QFileInfo(anterior).size(), caso.tamanho);
        EXPECT_EQ(QFileInfo(CaminhoLogErro()).size(), tamanhoEntrada);
    } else {
        EXPECT_EQ(LeArquivo(anterior), "geração mais velha");
        EXPECT_EQ(QFileInfo(CaminhoLogErro()).size(), caso.tamanho + tamanhoEntrada);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, LogErroRotacao,
    ::testing::Values(CasoRotacao{"um_byte_abaixo", TamanhoMaximoLogErro - 1, false},
                      CasoRotacao{"no_limite", TamanhoMaximoLogErro, true},
                      CasoRotacao{"acima", TamanhoMaximoLogErro + 4096, true}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(LogErro, LogQueNaoPodeSerGravadoNaoLancaEAvisaUmaVez)
{
    // A folder where the log file should be: it cannot be opened for writing.
    ASSERT_TRUE(QDir().mkpath(CaminhoLogErro()));
    RespondedorTeste respondedor;
    CapturaStderr saida;
    EXPECT_NO_THROW(GravaLogErro(u"Gravar"_s, u"primeira"_s, true, false));
    EXPECT_NO_THROW(GravaLogErro(u"Gravar"_s, u"segunda"_s, true, false));
    const QString avisos = saida.Texto();

    EXPECT_EQ(avisos.count(u"Não foi possível gravar o log de erros"_s), 1) << avisos.toStdString();
    EXPECT_TRUE(avisos.contains(CaminhoLogErro()));
    // The caller's message still reaches the user.
    EXPECT_EQ(respondedor.Textos(), (QStringList{u"primeira"_s, u"segunda"_s}));

    // Once the log can be written again, a new failure is reported again.
    ASSERT_TRUE(QDir().rmdir(CaminhoLogErro()));
    GravaLogFuncao(u"Gravar"_s, u"terceira"_s, false);
    EXPECT_TRUE(LeLog().contains(u"terceira"_s));
}

// What another local user may put at the log's name: a named pipe, a link to a file of the clerk's.
// The call returns at once, the entry goes to standard error, why is said once, nothing reaches the
// link's target, and the log is written again once the name holds a plain file.
TEST(LogErro, FifoOuLinkNoLugarDoLogNaoPrendemOPrograma)
{
    enum class Obstaculo { Fifo, Link, LinkFisico };
    const struct
    {
        const char *nome;
        Obstaculo obstaculo;
        QString motivo;
    } casos[] = {
        {"fifo", Obstaculo::Fifo, u"não é um arquivo comum"_s},
        {"link_para_arquivo_do_usuario", Obstaculo::Link, u"é um link simbólico"_s},
        {"link_fisico_para_arquivo_do_usuario", Obstaculo::LinkFisico, u"tem outro nome (um link físico)"_s},
    };
    const QString log = CaminhoLogErro();
    const QByteArray nomeLog = QFile::encodeName(log);
    const QString alvo = QDir(PastaBaseTeste()).filePath(u"senhas.txt"_s);
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        QFile::remove(log);
        PlantaArquivo(alvo, "do usuário\n");
        int leitor = -1;
        std::function<void()> solta = [] {};
        switch (caso.obstaculo) {
        case Obstaculo::Fifo:
            ASSERT_EQ(::mkfifo(nomeLog.constData(), 0600), 0);
            // A reader lets a write that waits on the pipe go on.
            solta = [&] { leitor = ::open(nomeLog.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); };
            break;
        case Obstaculo::Link: ASSERT_TRUE(QFile::link(alvo, log)); break;
        case Obstaculo::LinkFisico:
            ASSERT_EQ(::link(QFile::encodeName(alvo).constData(), nomeLog.constData()), 0);
            break;
        }
        QString relatado;
        {
            CapturaStderr saida;
            for (const char *erro : {"primeira", "segunda"}) {
                EXPECT_TRUE(VoltaEm(
                    std::chrono::seconds(60), [&] { GravaLogFuncao(u"Gravar"_s, QString::fromLatin1(erro), false); },
                    solta))
                    << erro << ": a chamada ficou presa";
            }
            relatado = saida.Texto();
        }
        if (leitor >= 0)
            ::close(leitor);
        EXPECT_EQ(relatado.count(u"Não foi possível gravar o log de erros"_s), 1) << relatado.toStdString();
        EXPECT_TRUE(relatado.contains(caso.motivo)) << relatado.toStdString();
        // Each entry went to standard error in the log's place.
        EXPECT_TRUE(relatado.contains(u"Erro        : primeira\r\n"_s + Hifens)) << relatado.toStdString();
        EXPECT_TRUE(relatado.contains(u"Erro        : segunda\r\n"_s + Hifens)) << relatado.toStdString();
        EXPECT_EQ(LeArquivo(alvo), "do usuário\n");

        QFile::remove(log);
        GravaLogFuncao(u"Gravar"_s, u"de volta"_s, false);
        EXPECT_TRUE(LeLog().contains(u"Erro        : de volta\r\n"_s));
        EXPECT_EQ(Modo(log), 0600u);
    }
}

// Another process (another local user's, as root) holds the lock on the log through a descriptor it
// kept: not waited on (only a running process of the user's own that took it is, for a bounded
// time), the held log is moved to ".1", as the rotation moves it, and the entry goes to a new log,
// where the next one follows; nothing goes to standard error.
TEST(LogErro, LogTravadoPorOutroProcessoVaiParaPonto1)
{
    const QString log = CaminhoLogErro();
    PlantaArquivo(log, "antes\n");
    struct stat travado {};
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &travado), 0);
    QProcess dono;
    SeguraLog(dono, log);
    ASSERT_TRUE(dono.waitForReadyRead(30000)) << "o outro processo não travou o log";
    const auto encerra = qScopeGuard([&] {
        dono.kill();
        dono.waitForFinished(30000);
    });
    // Waited on only when a running process of the user's own took it: not this one, whose lock
    // lives in a descriptor after the flock that took it ended, nor a process of another user's.
    const auto doProprio = [](const QString &arquivo) {
        const int lido = ::open(QFile::encodeName(arquivo).constData(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(lido, 0);
        const bool proprio = TravadoPeloProprioUsuario(lido);
        ::close(lido);
        return proprio;
    };
    EXPECT_FALSE(doProprio(log));
    QTemporaryDir aberta;
    ASSERT_EQ(::chmod(QFile::encodeName(aberta.path()).constData(), 0755), 0);
    const QString outro = aberta.filePath(u"outro.lock"_s);
    PlantaArquivo(outro, "");
    ASSERT_EQ(::chmod(QFile::encodeName(outro).constData(), 0666), 0);
    const QStringList flock{u"flock"_s, u"-x"_s, u"--no-fork"_s, outro, u"sh"_s, u"-c"_s, u"echo travado; exec sleep 600"_s};
    const QStringList outroUsuario{u"setpriv"_s, u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s};
    for (const bool proprio : {true, false}) {
        if (!proprio && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(proprio ? "do próprio usuário" : "de outro usuário");
        const QStringList comando = proprio ? flock : outroUsuario + flock;
        QProcess segurando;
        segurando.start(comando.first(), comando.mid(1));
        ASSERT_TRUE(segurando.waitForReadyRead(30000)) << "flock não travou o arquivo";
        EXPECT_EQ(doProprio(outro), proprio);
        segurando.kill();
        segurando.waitForFinished(30000);
    }
    QString relatado;
    {
        CapturaStderr saida;
        for (const char *erro : {"primeira", "segunda"}) {
            EXPECT_TRUE(VoltaEm(
                std::chrono::seconds(60), [&] { GravaLogFuncao(u"Gravar"_s, QString::fromLatin1(erro), false); },
                [&] { dono.kill(); }))
                << erro << ": a chamada ficou presa";
        }
        relatado = saida.Texto();
    }
    EXPECT_EQ(relatado, QString());
    struct stat anterior {};
    ASSERT_EQ(::stat(QFile::encodeName(log + u".1"_s).constData(), &anterior), 0);
    EXPECT_EQ(anterior.st_ino, travado.st_ino);
    EXPECT_EQ(LeArquivo(log + u".1"_s), "antes\n");
    const QString novo = LeLog();
    EXPECT_TRUE(novo.contains(u"Erro        : primeira\r\n"_s + Hifens)) << novo.toStdString();
    EXPECT_TRUE(novo.contains(u"Erro        : segunda\r\n"_s + Hifens)) << novo.toStdString();
    EXPECT_EQ(Modo(log), 0600u);
}

// A log held otherwise than by a running process of the user's own (through a descriptor kept after
// the process that took the lock ended; as root, by a running process of another local user, the
// log open to all as an older version left it) is not waited on, however long the wait for the
// user's own: it is moved aside at once and a new file opened in its place.
TEST(LogErro, TravaQueNaoEDoProprioUsuarioNaoEEsperada)
{
    const struct
    {
        const char *nome;
        bool processoDeOutroUsuario;
    } casos[] = {{"descritor_guardado", false}, {"processo_de_outro_usuario", true}};
    for (const auto &c : casos) {
        if (c.processoDeOutroUsuario && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(c.nome);
        QTemporaryDir aberta;
        ASSERT_EQ(::chmod(QFile::encodeName(aberta.path()).constData(), 0755), 0);
        const QString log = aberta.filePath(u"programa.log"_s);
        PlantaArquivo(log, "antes\n");
        ASSERT_EQ(::chmod(QFile::encodeName(log).constData(), 0644), 0);
        QProcess dono;
        if (c.processoDeOutroUsuario)
            dono.start(u"setpriv"_s,
                       {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, u"flock"_s, u"-x"_s,
                        u"--no-fork"_s, log, u"sh"_s, u"-c"_s, u"echo travado; exec sleep 600"_s});
        else
            SeguraLog(dono, log);
        ASSERT_TRUE(dono.waitForReadyRead(30000)) << "o outro processo não travou o log";
        const auto encerra = qScopeGuard([&] {
            dono.kill();
            dono.waitForFinished(30000);
        });
        QStringList postos;
        const PoeDeLado poe = [&](int pasta, const QByteArray &nome) {
            postos << QFile::decodeName(nome);
            return ::renameat(pasta, nome.constData(), pasta, (nome + ".1").constData()) == 0;
        };
        Descritor aberto;
        QString motivo;
        EXPECT_TRUE(VoltaEm(
            std::chrono::seconds(60),
            [&] { aberto = AbreArquivoProprioParaAcrescentar(log, std::chrono::hours(1), motivo, poe); },
            [&] { dono.kill(); }))
            << "esperou pela trava";
        EXPECT_GE(aberto.fd(), 0) << motivo.toStdString();
        EXPECT_EQ(postos, QStringList{u"programa.log"_s});
        EXPECT_EQ(LeArquivo(log + u".1"_s), "antes\n");
        EXPECT_EQ(QFileInfo(log).size(), 0);
    }
}

// Four writers (processes) at once find the log held by a hung holder: the file found held is the
// one moved to ".1", keeping the log's history whole there, and every entry goes, whole, to the new
// log one of them began in its place; never a new log moved over the held one. Round after round,
// as it happens in an order of the system's choosing.
TEST(LogErro, QuatroEscritoresComOLogTravadoNaoPerdemNada)
{
    const QString log = CaminhoLogErro();
    constexpr int Escritores = 4;
    for (int rodada = 0; rodada < 8; ++rodada) {
        SCOPED_TRACE(rodada);
        QFile::remove(log);
        const QByteArray historia = "a história antes da rodada " + QByteArray::number(rodada) + "\n";
        PlantaArquivo(log, historia);
        QProcess dono;
        SeguraLog(dono, log);
        ASSERT_TRUE(dono.waitForReadyRead(30000)) << "o outro processo não travou o log";
        const auto encerra = qScopeGuard([&] {
            dono.kill();
            dono.waitForFinished(30000);
        });
        // The writers wait for the start's pipe to close, then write at once.
        int largada[2];
        ASSERT_EQ(::pipe(largada), 0);
        auto solta = qScopeGuard([&] {
            ::close(largada[0]);
            ::close(largada[1]);
        });
        std::vector<pid_t> escritores;
        for (int i = 0; i < Escritores; ++i) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(largada[1]);
                char c;
                (void)!::read(largada[0], &c, 1);
                GravaLogFuncao(u"Gravar"_s, u"escritor %1 da rodada %2"_s.arg(i).arg(rodada), false);
                ::_exit(0);
            }
            escritores.push_back(pid);
        }
        solta.dismiss();
        ::close(largada[0]);
        ::close(largada[1]);
        for (const pid_t pid : escritores) {
            int estado = 0;
            ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
            EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
        }
        EXPECT_EQ(LeArquivo(log + u".1"_s), historia);
        const QString novo = LeLog();
        for (int i = 0; i < Escritores; ++i)
            EXPECT_EQ(novo.count(u"Erro        : escritor %1 da rodada %2\r\n"_s.arg(i).arg(rodada) + Hifens), 1)
                << novo.toStdString();
        EXPECT_EQ(novo.count(Hifens), 2 * Escritores) << novo.toStdString();
    }
}

// The rotation moves names inside the log's folder: a link at ".1" is replaced, never followed
// (nothing is made where it points), and a link at the log's name is not rotated.
TEST(LogErro, RotacaoNaoSegueLinks)
{
    const QString log = CaminhoLogErro();
    const QString anterior = log + u".1"_s;
    const QString fora = QDir(PastaBaseTeste()).filePath(u"fora.txt"_s);
    CriaArquivoDeTamanho(log, TamanhoMaximoLogErro);
    ASSERT_TRUE(QFile::link(fora, anterior));
    GravaLogFuncao(u"Teste"_s, u"nova"_s, false);
    EXPECT_FALSE(QFileInfo::exists(fora));
    EXPECT_FALSE(QFileInfo(anterior).isSymLink());
    EXPECT_EQ(QFileInfo(anterior).size(), TamanhoMaximoLogErro);
    EXPECT_TRUE(LeLog().contains(u"Erro        : nova\r\n"_s));

    // The log's name a link to a large file of the user's: left as it stands.
    const QString grande = QDir(PastaBaseTeste()).filePath(u"grande.dat"_s);
    CriaArquivoDeTamanho(grande, TamanhoMaximoLogErro + 10);
    ASSERT_TRUE(QFile::remove(log));
    ASSERT_TRUE(QFile::remove(anterior));
    ASSERT_TRUE(QFile::link(grande, log));
    CapturaStderr saida;
    GravaLogFuncao(u"Teste"_s, u"outra"_s, false);
    EXPECT_TRUE(QFileInfo(log).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(anterior));
    EXPECT_EQ(QFileInfo(grande).size(), TamanhoMaximoLogErro + 10);
}

// A full file of another user's at the log's name is not the user's log: it is not rotated (nor
// written); the entry goes to standard error.
TEST(LogErro, RotacaoSoDoLogDoUsuario)
{
    EXIGE_OUTRO_USUARIO();
    const QString log = CaminhoLogErro();
    CriaArquivoDeTamanho(log, TamanhoMaximoLogErro);
    DeOutroUsuario(log);
    CapturaStderr saida;
    GravaLogFuncao(u"Teste"_s, u"nova"_s, false);
    EXPECT_TRUE(saida.Texto().contains(u"Erro        : nova\r\n"_s));
    EXPECT_FALSE(QFileInfo::exists(log + u".1"_s));
    EXPECT_EQ(QFileInfo(log).size(), TamanhoMaximoLogErro);
    EXPECT_EQ(QFileInfo(log).ownerId(), kOutroUsuario);
}

// The log is the user's alone, and so are the captures' folder, made or found open under an
// older umask, whatever the umask of the start.
TEST(LogErro, LogEPastaLOGSoDoUsuarioQualquerQueSejaOUmask)
{
    const mode_t mascara = ::umask(022);
    const auto restaura = qScopeGuard([mascara] { ::umask(mascara); });
    GravaLogFuncao(u"Teste"_s, u"x"_s, false);
    EXPECT_EQ(Modo(CaminhoLogErro()), 0600u);
    EXPECT_EQ(Modo(PastaCapturasTela()), 0700u);

    ASSERT_EQ(::chmod(QFile::encodeName(PastaCapturasTela()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(CaminhoLogErro()).constData(), 0644), 0);
    GravaLogFuncao(u"Teste"_s, u"y"_s, false);
    EXPECT_EQ(Modo(CaminhoLogErro()), 0600u);
    EXPECT_EQ(Modo(PastaCapturasTela()), 0700u);
}
