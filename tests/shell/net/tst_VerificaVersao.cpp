/*
 * Runs the version query, the package download and the replacement of the updater against a fake
 * HTTPS server. Each test points arquivo.ini at that server and at the test CA, supplies answers
 * through a queue or a handler, and reads back the requests that arrived. The first tests call
 * ConsultaVersao, the next ones drive TCDownload through its callbacks, and the last ones run
 * IniciaAtualizador as a whole, with shell scripts in place of the real updater. Downloads advance
 * in the event loop, so those tests wait in Espera, which keeps events running.
 */
#include "uCDownload.h"
#include "uVerificaVersao.h"

#include "EscritaCortada.h"
#include "PkiTeste.h"
#include "RespondedorTeste.h"
#include "ServidorSoapFalso.h"
#include "TestSupport.h"
#include "ZipTeste.h"
#include "ini/IniFile.h"
#include "util/PastaBase.h"
#include "util/uLogErro.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
TRespostaFalsa Json(const QByteArray &corpo, int status = 200)
{
    TRespostaFalsa r;
    r.Status = status;
    r.ContentType = "application/json";
    r.Corpo = corpo;
    return r;
}

// Runs events until the condition holds or 20 s pass.
bool Espera(const std::function<bool()> &condicao)
{
    // The deadline only ends a wait that would hang. The condition is asked once more on return,
    // so one that turns true in the last round still counts; it runs many times and must have no
    // side effects.
    QDeadlineTimer prazo(20000);
    while (!condicao() && !prazo.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return condicao();
}

// An updater: a script that leaves a mark when started, stamped with its version record.
QByteArray Atualizador(int versao)
{
    // The shell stops at exit 0, so the version record behind it is never run as commands. The
    // mark goes to the script's own folder: Atualizador(8) leaves iniciado-8 beside itself and
    // carries FileVersion 8.0.0.0.
    return "#!/bin/sh\ntouch \"$(dirname \"$0\")/iniciado-" + QByteArray::number(versao) + "\"\nexit 0\n# "
           + BlocoVersao({{u"ProductName"_s, u"PandrivelAtualizacao"_s}, {u"CompanyName"_s, u"TARVEMO"_s},
                          {u"FileVersion"_s, u"%1.0.0.0"_s.arg(versao)}})
           + "\n";
}

// Replaces the content of a file that is already there. A failed ASSERT_TRUE returns from this
// helper only, so the calling test goes on without the file.
void GravaExecutavel(const QString &caminho, const QByteArray &dados)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dados);
    // Closing writes out the buffered bytes, and Linux can refuse to run a file that is still open
    // for writing.
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Gives each test its own server and an arquivo.ini that leads to it. Tests that need another
// address or CA rewrite the key, which works because ConsultaVersao takes the settings anew on
// each query.
class VersaoServicoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The updater's state outlives a single test, so it is reset before and after; otherwise a
        // status or download left by one test would be seen by the next.
        ReiniciaAtualizador();
        IniFile ini(CaminhoBase(u"arquivo.ini"_s));
        ini.WriteString(u"Atualizacao"_s, u"Servico"_s, m_servidor.Url(u"/getversao"_s));
        ini.WriteString(u"Atualizacao"_s, u"ArquivoCA"_s, TPkiTeste::Instancia().ArquivoCA);
    }
    void TearDown() override { ReiniciaAtualizador(); }

    // Version answers by project, and the package at /pacote/<name>.
    void Servico(int versaoAtualizador, const QByteArray &pacote)
    {
        // Kept in the fixture because the handler answers long after this call has returned, and
        // because a test compares the progress bar with its size.
        m_pacote = pacote;
        // The handler does not look at the method, so the HEAD and the GET of a package get the
        // same answer and the announced size matches the data. Any path outside /pacote/ is taken
        // as a version query, whatever the project.
        m_servidor.SetTratador([this, versaoAtualizador](const TRequisicaoRecebida &r) {
            if (r.Caminho.startsWith("/pacote/")) {
                TRespostaFalsa resposta;
                resposta.ContentType = "application/zip";
                resposta.Corpo = m_pacote;
                return resposta;
            }
            return Json(R"({"codprogramas":3,"versao":)" + QByteArray::number(versaoAtualizador) + R"(,"url":")"
                        + m_servidor.Url(u"/pacote/PandrivelAtualizacao.zip"_s).toUtf8() + "\"}");
        });
    }
    // Counts GETs unless told otherwise, so the HEAD that comes before each download does not make
    // one download look like two.
    int Pedidos(const QByteArray &prefixo, const QByteArray &metodo = "GET") const
    {
        int n = 0;
        for (const auto &r : m_servidor.Requisicoes())
            n += r.Caminho.startsWith(prefixo) && r.Metodo == metodo;
        return n;
    }
    // Builds the zip on disk and hands back its bytes. It uses EXPECT_TRUE because ASSERT_TRUE
    // cannot be used in a function that returns a value.
    static QByteArray Pacote(const EntradasZip &entradas)
    {
        // The file lies beside the test folder, not in it, so it cannot be mistaken for something
        // the updater left there; the process id keeps test processes that run at the same time
        // apart.
        const QString caminho = PastaBaseTeste() + u"/../pacote-%1.zip"_s.arg(QCoreApplication::applicationPid());
        GravaZip(caminho, entradas);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray dados = f.readAll();
        f.remove();
        return dados;
    }

    TServidorSoapFalso m_servidor;
    QByteArray m_pacote;
};
} // namespace

// One answer of the service and what the query must make of it. An empty versao means that no
// result may come back, which is different from version 0.
struct CasoConsulta
{
    const char *nome;
    int status;
    QByteArray corpo;
    std::optional<int> versao;
};

class ConsultaVersaoTest : public VersaoServicoTest, public ::testing::WithParamInterface<CasoConsulta>
{
};

TEST_P(ConsultaVersaoTest, RespostaDoServico)
{
    m_servidor.Enfileirar(Json(GetParam().corpo, GetParam().status));
    const auto r = ConsultaVersao(u"PandrivelMDFe"_s);
    // Both sides must agree on whether there is a result; only then is it sound to read the two
    // optionals below.
    ASSERT_EQ(r.has_value(), GetParam().versao.has_value());
    if (r) {
        EXPECT_EQ(r->Versao, *GetParam().versao);
        EXPECT_EQ(r->Url, u"https://x/y.zip"_s);
    }
    // One request in all: a failed answer is not followed by a second try, and the login goes with
    // the first request instead of waiting for a 401.
    ASSERT_EQ(m_servidor.Requisicoes().size(), 1);
    const TRequisicaoRecebida pedido = m_servidor.Requisicoes().first();
    EXPECT_EQ(pedido.Metodo, "GET");
    EXPECT_EQ(pedido.Caminho, "/getversao?projeto=PandrivelMDFe");
    EXPECT_EQ(pedido.Cabecalhos.value("authorization"),
              "Basic " + QByteArray("tarvemo:@QVentira58391046218839@q").toBase64());
}

// The second case has capitalised keys and the version as text, and still gives 7. The 404 case
// carries a valid body with version 52, so it fails only if the status is ignored. The last body
// lacks quotes and its closing brace.
INSTANTIATE_TEST_SUITE_P(Casos, ConsultaVersaoTest, ::testing::Values(
    CasoConsulta{"resposta", 200, R"({"versao":52,"url":"https://x/y.zip","obs":"nova"})", 52},
    CasoConsulta{"chaves_maiusculas", 200, R"({"Versao":"7","Url":"https://x/y.zip"})", 7},
    CasoConsulta{"nao_encontrado", 404, R"({"versao":52})", std::nullopt},
    CasoConsulta{"corpo_vazio", 200, "", std::nullopt},
    CasoConsulta{"json_invalido", 200, "{versao: 52", std::nullopt}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(VersaoServicoTest, ProjetoVazioNemPergunta)
{
    // Without a project name there is nothing to ask, so the query must end before any request
    // leaves.
    EXPECT_FALSE(ConsultaVersao({}).has_value());
    EXPECT_TRUE(m_servidor.Requisicoes().isEmpty());
}

// The login goes to HTTPS only: any other address is refused before connecting, and the log
// says why.
TEST_F(VersaoServicoTest, LoginSoPorHttps)
{
    // A plain listener on 127.0.0.1: a connection attempt shows as a pending one.
    const int claro = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(claro, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    // The port is still 0 here, so the system picks a free one; getsockname then tells which, and
    // the addresses below are built with it.
    ASSERT_EQ(bind(claro, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco), 0);
    ASSERT_EQ(listen(claro, 8), 0);
    ASSERT_EQ(getsockname(claro, reinterpret_cast<sockaddr *>(&endereco), &tamanho), 0);
    const QString porta = QString::number(ntohs(endereco.sin_port));
    // The system completes a connection on a listening socket even if nobody accepts it, and poll
    // then reports it as readable. Nothing here accepts, so an attempt stays visible to every
    // later check too.
    const auto conectou = [claro] {
        pollfd p{claro, POLLIN, 0};
        return poll(&p, 1, 20) > 0;
    };
    const QString https = m_servidor.Url(u"/getversao"_s);
    // Besides plain http, the list holds spellings that a lenient URL parser might repair into a
    // working address: capitals, leading spaces, one slash, backslashes, no scheme. The last three
    // are built from the real server's address, so an attempt there would go to the TLS port and
    // not to the plain listener.
    const QString casos[] = {
        u"http://127.0.0.1:%1/getversao"_s.arg(porta),
        u"HTTP://127.0.0.1:%1/getversao"_s.arg(porta),
        u"  http://127.0.0.1:%1/getversao"_s.arg(porta),
        u"http:/127.0.0.1:%1/getversao"_s.arg(porta),
        u"http:\\\\127.0.0.1:%1/getversao"_s.arg(porta),
        u"//127.0.0.1:%1/getversao"_s.arg(porta),
        u"127.0.0.1:%1/getversao"_s.arg(porta),
        u"ftp://127.0.0.1:%1/getversao"_s.arg(porta),
        u"file:///etc/passwd"_s,
        u"https:/getversao"_s,
        QString(https).replace(u"https"_s, u"http"_s),
        QString(https).replace(u"https://"_s, u"https//"_s),
        QString(https).replace(u"https://"_s, u"https:\\\\"_s),
    };
    for (const QString &servico : casos) {
        SCOPED_TRACE(servico.toStdString());
        // The log is removed before each address, so the message found below can only come from
        // this one.
        QFile::remove(CaminhoLogErro());
        IniFile(CaminhoBase(u"arquivo.ini"_s)).WriteString(u"Atualizacao"_s, u"Servico"_s, servico);
        EXPECT_FALSE(ConsultaVersao(u"PandrivelMDFe"_s).has_value());
        EXPECT_FALSE(conectou());
        QFile log(CaminhoLogErro());
        EXPECT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(u"O endereço do serviço de versão não usa HTTPS"_s));
    }
    close(claro);
    // Covers the addresses that lead to the TLS server, which the plain listener cannot see.
    EXPECT_TRUE(m_servidor.Requisicoes().isEmpty());
    // The same service over HTTPS answers.
    IniFile(CaminhoBase(u"arquivo.ini"_s)).WriteString(u"Atualizacao"_s, u"Servico"_s, https);
    m_servidor.Enfileirar(Json(R"({"versao":52})"));
    EXPECT_EQ(ConsultaVersao(u"PandrivelMDFe"_s)->Versao, 52);
}

TEST_F(VersaoServicoTest, MesmaVersaoNaoEAtualizacao)
{
    // The program's own version is the reference, so the test holds whatever number the build
    // carries. An equal number is no update; one more is.
    const int propria = VersaoPrograma().toInt();
    m_servidor.Enfileirar(Json("{\"versao\":" + QByteArray::number(propria) + "}"));
    EXPECT_FALSE(VerificaVersaoPrograma());
    m_servidor.Enfileirar(Json("{\"versao\":" + QByteArray::number(propria + 1) + "}"));
    EXPECT_TRUE(VerificaVersaoPrograma());
}

TEST_F(VersaoServicoTest, ServidorDesconhecidoNaoEConfiavel)
{
    IniFile(CaminhoBase(u"arquivo.ini"_s)).WriteString(u"Atualizacao"_s, u"ArquivoCA"_s, TPkiTeste::Instancia().ArquivoOutraCA);
    // This answer would be accepted if the certificate were not checked: the server is the usual
    // one, but arquivo.ini now names a CA that did not sign it.
    m_servidor.Enfileirar(Json(R"({"versao":99})"));
    EXPECT_FALSE(ConsultaVersao(u"PandrivelMDFe"_s).has_value());
}

TEST_F(VersaoServicoTest, DownloadAvisaNaThreadPrincipal)
{
    QByteArray conteudo(300000, 'z');
    TRespostaFalsa resposta;
    resposta.Corpo = conteudo;
    m_servidor.Enfileirar(resposta);   // the HEAD
    m_servidor.Enfileirar(resposta);   // the GET
    // The second download gets this page twice. The HEAD sees status 200 and a length of 10 bytes,
    // so the download starts; only the GET gets the 404.
    TRespostaFalsa paginaDeErro = Json("nao existe");
    m_servidor.Enfileirar(paginaDeErro);
    paginaDeErro.Status = 404;
    m_servidor.Enfileirar(paginaDeErro);
    // An older file already sits at the destination, so the content check below also shows that
    // the download replaces it.
    GravaExecutavel(CaminhoBase(u"pacote.zip"_s), "antigo");

    TCDownload download;
    download.ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
    QStringList eventos;
    bool naPrincipal = true;
    // Gathers the thread check of all callbacks into one flag, which stays false once any of them
    // has run outside the application's thread.
    auto confere = [&] { naPrincipal &= QThread::currentThread() == qApp->thread(); };
    download.OnIniciaDownload = [&](const QString &nome, qint64 tamanho) {
        confere();
        eventos << u"inicia %1 %2"_s.arg(nome).arg(tamanho);
    };
    download.OnRecebeDados = [&](const QString &, int, qint64 progresso) { confere(); eventos << u"dados %1"_s.arg(progresso); };
    QString baixado;
    download.OnTerminarDownload = [&](bool cancelado, bool sucesso, const QString &arquivo) {
        confere();
        eventos << u"fim %1 %2"_s.arg(cancelado).arg(sucesso);
        baixado = arquivo;
    };
    download.Baixar(m_servidor.Url(u"/a/pacote.zip"_s));
    ASSERT_TRUE(Espera([&] { return !download.Baixando(); }));
    // Lets calls that are still queued arrive, so a late or repeated event would show in the list.
    QCoreApplication::processEvents();
    // The announced size first, then progress as the data arrives, growing up to the whole size.
    ASSERT_GE(eventos.size(), 4) << eventos.join(u" | "_s).toStdString();
    EXPECT_EQ(eventos.first(), u"inicia pacote.zip 300000"_s);
    EXPECT_EQ(eventos.last(), u"fim 0 1"_s);
    // Drops the first and the last event. Of five events, mid(1, 3) keeps the three in between.
    const QStringList dados = eventos.mid(1, eventos.size() - 2);
    EXPECT_EQ(dados.last(), u"dados 300000"_s);
    for (qsizetype i = 0; i < dados.size(); ++i) {
        ASSERT_TRUE(dados[i].startsWith(u"dados "_s)) << dados[i].toStdString();
        if (i > 0) {
            // Skips the six characters of the word and its space, so "dados 300000" is compared as
            // the number 300000.
            EXPECT_GT(dados[i].mid(6).toLongLong(), dados[i - 1].mid(6).toLongLong());
        }
    }
    EXPECT_EQ(baixado, CaminhoBase(u"pacote.zip"_s));
    EXPECT_EQ(LeArquivo(baixado), conteudo);
    EXPECT_TRUE(naPrincipal);
    const auto pedidos = m_servidor.Requisicoes();
    ASSERT_EQ(pedidos.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(pedidos[i].Metodo, i == 0 ? "HEAD" : "GET");
        EXPECT_EQ(pedidos[i].Caminho, "/a/pacote.zip");
        EXPECT_EQ(pedidos[i].Cabecalhos.value("cache-control"), "no-cache");
    }

    eventos.clear();
    // The same object is used again, so this also shows that a finished download leaves it ready
    // for another. An empty file name must replace the one from the first download.
    download.Baixar(m_servidor.Url(u"/a/pacote.zip"_s));
    ASSERT_TRUE(Espera([&] { return !download.Baixando(); }));
    // The error page's bytes arrive too; the download still fails.
    EXPECT_EQ(eventos, (QStringList{u"inicia pacote.zip 10"_s, u"dados 10"_s, u"fim 0 0"_s}));
    EXPECT_TRUE(baixado.isEmpty());
}

// A server that announces no length starts the download with size 0.
TEST_F(VersaoServicoTest, DownloadSemTamanhoAnunciadoIniciaComZero)
{
    TRespostaFalsa resposta;
    resposta.Corpo = "pacote";
    resposta.SemTamanho = true;
    m_servidor.Enfileirar(resposta);
    m_servidor.Enfileirar(resposta);
    TCDownload download;
    download.ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
    // Starts at -1, so the 0 expected below proves that the start was announced, not that the
    // callback never ran.
    qint64 anunciado = -1;
    bool sucesso = false;
    download.OnIniciaDownload = [&](const QString &, qint64 tamanho) { anunciado = tamanho; };
    download.OnTerminarDownload = [&](bool, bool s, const QString &) { sucesso = s; };
    download.Baixar(m_servidor.Url(u"/a/pacote.zip"_s));
    ASSERT_TRUE(Espera([&] { return !download.Baixando(); }));
    EXPECT_EQ(anunciado, 0);
    EXPECT_TRUE(sucesso);
    EXPECT_EQ(LeArquivo(CaminhoBase(u"pacote.zip"_s)), "pacote");
}

// A HEAD that fails (error status, dropped connection, untrusted server) ends the download
// at once, with no start and no GET.
TEST_F(VersaoServicoTest, DownloadComHeadFalhoTerminaSemGet)
{
    // Its certificate comes from a CA that the download is not told to trust, so the TLS handshake
    // fails before any HTTP request is sent.
    TServidorSoapFalso outraCA({.CertificadoDeOutraCA = true});
    struct Caso
    {
        const char *nome;
        TServidorSoapFalso *servidor;
        std::optional<TRespostaFalsa> resposta;
    } casos[] = {
        {"nao_encontrado", &m_servidor, Json("nao existe", 404)},
        {"erro_do_servidor", &m_servidor, Json("{}", 503)},
        {"conexao_derrubada", &m_servidor, TRespostaFalsa::Queda()},
        {"servidor_de_outra_ca", &outraCA, std::nullopt},
    };
    TCDownload download;
    download.ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
    QStringList eventos;
    // Starts with text in it, so an empty value afterwards shows that the end callback ran and
    // passed no file name.
    QString baixado = u"nada"_s;
    download.OnIniciaDownload = [&](const QString &nome, qint64) { eventos << u"inicia "_s + nome; };
    download.OnRecebeDados = [&](const QString &, int, qint64) { eventos << u"dados"_s; };
    download.OnTerminarDownload = [&](bool cancelado, bool sucesso, const QString &arquivo) {
        eventos << u"fim %1 %2"_s.arg(cancelado).arg(sucesso);
        baixado = arquivo;
    };
    // A GET, if one came, would get the package.
    const auto pacote = [](const TRequisicaoRecebida &) {
        TRespostaFalsa r;
        r.Corpo = "pacote";
        return r;
    };
    // The queued answer has to be used before the handler. The HEAD then gets the failure of its
    // case, and the handler is left for a GET that should not come.
    m_servidor.SetTratador(pacote);
    outraCA.SetTratador(pacote);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        eventos.clear();
        // Three cases share one server, whose list of requests keeps growing, so only those after
        // this point belong to the case.
        const qsizetype antes = c.servidor->Requisicoes().size();
        if (c.resposta)
            c.servidor->Enfileirar(*c.resposta);
        download.Baixar(c.servidor->Url(u"/a/pacote.zip"_s));
        // The end is told before Baixar returns.
        EXPECT_EQ(eventos, QStringList{u"fim 0 0"_s});
        EXPECT_FALSE(download.Baixando());
        EXPECT_TRUE(baixado.isEmpty());
        const auto pedidos = c.servidor->Requisicoes().mid(antes);
        // The dropped connection still counts as one request, since the server had read it. The
        // untrusted server records none.
        EXPECT_EQ(pedidos.size(), c.resposta ? 1 : 0);
        for (const auto &p : pedidos)
            EXPECT_EQ(p.Metodo, "HEAD");
        EXPECT_FALSE(QFile::exists(CaminhoBase(u"pacote.zip"_s)));
    }
}

TEST_F(VersaoServicoTest, AtualizadorAntigoEBaixadoInstaladoEIniciado)
{
    // Installed is 7 and announced is 8, so the old updater must give way: it is moved aside, the
    // package is unpacked, the moved copy and the zip are deleted, and only the new one is
    // started.
    GravaExecutavel(CaminhoBase(u"PandrivelAtualizacao"_s), Atualizador(7));
    Servico(8, Pacote({{u"PandrivelAtualizacao"_s, Atualizador(8)}}));
    IniciaAtualizador();
    ASSERT_TRUE(Espera([] { return QFile::exists(CaminhoBase(u"iniciado-8"_s)); })) << StatusAtualizador().toStdString();
    EXPECT_FALSE(QFile::exists(CaminhoBase(u"iniciado-7"_s)));
    EXPECT_FALSE(QFile::exists(CaminhoBase(u"PandrivelAtualizacao_PandrivelAtualizacao_7"_s)));
    EXPECT_FALSE(QFile::exists(CaminhoBase(u"PandrivelAtualizacao.zip"_s)));
    EXPECT_EQ(Pedidos("/pacote/", "HEAD"), 1);
    EXPECT_EQ(Pedidos("/pacote/"), 1);
    // The status window's bar ran from 0 to the announced size.
    QWidget *janela = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == u"FStatusAtualizacaoAPI"_s)
            janela = w;
    ASSERT_NE(janela, nullptr);
    const auto *barra = janela->findChild<QProgressBar *>(u"ProgressBar1"_s);
    ASSERT_NE(barra, nullptr);
    EXPECT_EQ(barra->maximum(), m_pacote.size());
    EXPECT_EQ(barra->value(), m_pacote.size());
    EXPECT_TRUE(janela->findChild<QLabel *>(u"LbStatus"_s)->text().startsWith(u"Velocidade: "_s));
}

TEST_F(VersaoServicoTest, PacoteMaisVelhoQueOAnunciadoNaoRepeteODownload)
{
    GravaExecutavel(CaminhoBase(u"PandrivelAtualizacao"_s), Atualizador(21));
    // The service announces 30 but the package holds 22. After the installation 22 is still below
    // 30, and comparing again would download the same package without end; the updater must start
    // what it got.
    Servico(30, Pacote({{u"PandrivelAtualizacao"_s, Atualizador(22)}}));
    IniciaAtualizador();
    ASSERT_TRUE(Espera([] { return QFile::exists(CaminhoBase(u"iniciado-22"_s)); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Pedidos("/pacote/"), 1);
}

TEST_F(VersaoServicoTest, PacoteComCaminhoParaForaERecusadoERestauraOAntigo)
{
    const QByteArray antigo = Atualizador(7);
    GravaExecutavel(CaminhoBase(u"PandrivelAtualizacao"_s), antigo);
    // A name beside this test's folder that nothing else uses.
    const QString fora = u"../"_s + QFileInfo(PastaBase()).fileName() + u"-fora"_s;
    // The good updater comes first in the package and the entry that leaves the folder second, so
    // refusing the package must also undo whatever was already done for the first entry.
    Servico(8, Pacote({{u"PandrivelAtualizacao"_s, Atualizador(8)}, {fora, "fora"}}));
    IniciaAtualizador();
    ASSERT_TRUE(Espera([] { return StatusAtualizador() == u"Falha ao instalar a atualização."_s; }));
    EXPECT_EQ(LeArquivo(CaminhoBase(u"PandrivelAtualizacao"_s)), antigo);
    EXPECT_FALSE(QFile::exists(QDir(PastaBase()).filePath(fora)));
    // The old updater must be back under its own name, with no copy left under the name it was
    // moved to.
    EXPECT_EQ(QDir(PastaBase()).entryList({u"PandrivelAtualizacao_*"_s}, QDir::Files).size(), 0);
    EXPECT_FALSE(QFile::exists(CaminhoBase(u"iniciado-8"_s)));
}

TEST_F(VersaoServicoTest, DoisAtualizadoresBaixamUmNovo)
{
    GravaExecutavel(CaminhoBase(u"PandrivelAtualizacao"_s), Atualizador(25));
    GravaExecutavel(CaminhoBase(u"PandrivelAtualizacao2"_s), Atualizador(26));
    // The service announces 26, which the second file already has, and the package holds 27. A
    // download must come all the same, and neither old updater may be started.
    Servico(26, Pacote({{u"PandrivelAtualizacao"_s, Atualizador(27)}}));
    IniciaAtualizador();
    // The order matters: DownloadAtualizador is asked only once the package request has been seen,
    // when a download object exists.
    ASSERT_TRUE(Espera([this] { return Pedidos("/pacote/") == 1 && !DownloadAtualizador()->Baixando(); }));
    EXPECT_FALSE(QFile::exists(CaminhoBase(u"iniciado-25"_s)));
    EXPECT_FALSE(QFile::exists(CaminhoBase(u"iniciado-26"_s)));
}

namespace {
// Digits in no order: text that packs to about half its size.
QByteArray Digitos(qsizetype tamanho)
{
    QByteArray texto(tamanho, Qt::Uninitialized);
    // A fixed start gives the same digits, and so the same package size, in every run. The upper
    // bits are used because the low bits of such a generator repeat after a short cycle.
    quint32 x = 4321;
    for (char &c : texto)
        c = char('0' + ((x = x * 1103515245u + 12345u) >> 16) % 10);
    return texto;
}
} // namespace

// A disk that takes no file past 64 KB, while the package is downloaded (it is larger) or
// while it is unpacked (the package fits, the updater in it does not): the old package and
// the old updater keep their bytes, nothing is started, and the clerk reads which file and why.
TEST_F(VersaoServicoTest, DiscoCheioGuardaOPacoteEOAtualizadorAntigos)
{
    struct Caso
    {
        const char *nome;
        QByteArray pacote;
        QString arquivo;          // the file the disk cuts
        QString status;
    };
    constexpr rlim_t kLimite = 65536;
    // The sizes place the cut. With 300000 digits even the packed file passes 65536 bytes, so the
    // download breaks; with 100000 the package stays below and only the unpacked updater passes
    // it. The two assertions after the table check this.
    const QByteArray grande = Atualizador(8) + "# " + Digitos(300000) + "\n";
    const QByteArray medio = Atualizador(8) + "# " + Digitos(100000) + "\n";
    const Caso casos[] = {
        {"download", Pacote({{u"PandrivelAtualizacao"_s, grande}}), u"PandrivelAtualizacao.zip"_s,
         u"Falha ao baixar a atualização."_s},
        {"extracao", Pacote({{u"PandrivelAtualizacao"_s, medio}}), u"PandrivelAtualizacao"_s,
         u"Falha ao instalar a atualização."_s},
    };
    ASSERT_GT(casos[0].pacote.size(), qsizetype(kLimite));
    ASSERT_LT(casos[1].pacote.size(), qsizetype(kLimite));
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The case before ended in a failure status, which would satisfy the wait below at once if
        // it were kept.
        ReiniciaAtualizador();
        const QByteArray antigo = Atualizador(7);
        GravaExecutavel(CaminhoBase(u"PandrivelAtualizacao"_s), antigo);
        const QByteArray pacoteAntigo = "pacote antigo";
        GravaExecutavel(CaminhoBase(u"PandrivelAtualizacao.zip"_s), pacoteAntigo);
        Servico(8, caso.pacote);
        RespondedorTeste respondedor;
        {
            LimiteTamanhoArquivo limite(kLimite);
            IniciaAtualizador();
            ASSERT_TRUE(Espera([&] { return StatusAtualizador() == caso.status; })) << StatusAtualizador().toStdString();
        }
        ASSERT_EQ(respondedor.Textos().size(), 1) << respondedor.Textos().join(u'\n').toStdString();
        const QString arquivo = CaminhoBase(caso.arquivo);
        // Each case compares the file that was cut with its own old bytes: the zip with the old
        // package, the program with the old updater.
        ConfereEscritaCortada(arquivo, arquivo.endsWith(u".zip"_s) ? pacoteAntigo : antigo, respondedor.Textos().first());
        EXPECT_EQ(LeArquivo(CaminhoBase(u"PandrivelAtualizacao"_s)), antigo);
        EXPECT_EQ(QDir(PastaBase()).entryList({u"PandrivelAtualizacao_*"_s}, QDir::Files), QStringList());
        EXPECT_FALSE(QFile::exists(CaminhoBase(u"iniciado-7"_s)));
        EXPECT_FALSE(QFile::exists(CaminhoBase(u"iniciado-8"_s)));
        QFile::remove(CaminhoBase(u"PandrivelAtualizacao.zip"_s));
    }
}
