/*
 * Tests the download and start of the remote support tool against a fake HTTPS server. Each test
 * sets the address in the settings file, queues the server's replies, calls IniciaSuporteRemoto
 * and then looks at the tool's file, the requests received and, where it should run, a marker
 * file. The served tool is a small shell script that creates that marker beside itself. A tool
 * already on disk is not downloaded again, so a test that needs a second download must first have
 * no such file.
 */
#include "uSuporteRemoto.h"

#include "PkiTeste.h"
#include "ServidorSoapFalso.h"
#include "TestSupport.h"
#include "EscritaCortada.h"
#include "EsperaProcesso.h"
#include "ini/IniFile.h"
#include "util/PastaBase.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
class SuporteRemotoTest : public ::testing::Test
{
protected:
    // The test CA is named in the settings so that the fake server's certificate can be verified.
    void SetUp() override
    {
        IniFile ini(CaminhoBase(u"arquivo.ini"_s));
        ini.WriteString(u"Suporte"_s, u"Endereco"_s, m_servidor.Url(u"/uploads/fileLink/Quenvix.exe"_s));
        ini.WriteString(u"Suporte"_s, u"ArquivoCA"_s, TPkiTeste::Instancia().ArquivoCA);
    }
    // The tool runs as a separate process, so its marker appears some time after the call. Checks
    // every 20 ms for up to 10 s, and once more at the end, so a file that arrives at the deadline
    // still counts.
    static bool Espera(const QString &arquivo)
    {
        QDeadlineTimer prazo(10000);
        while (!QFile::exists(arquivo) && !prazo.hasExpired())
            QThread::msleep(20);
        return QFile::exists(arquivo);
    }
    TServidorSoapFalso m_servidor;
};
} // namespace

TEST_F(SuporteRemotoTest, BaixaPorHttpsEIniciaPeloCaminhoCompleto)
{
    TRespostaFalsa resposta;
    resposta.ContentType = "application/octet-stream";
    // The marker's folder is taken from $0, the path the script was started with, so finding it in
    // the base folder confirms that path.
    resposta.Corpo = "#!/bin/sh\ntouch \"$(dirname \"$0\")/suporte-iniciado\"\n";
    m_servidor.Enfileirar(resposta);
    IniciaSuporteRemoto();
    EXPECT_EQ(LeArquivo(CaminhoSuporteRemoto()), resposta.Corpo);
    EXPECT_TRUE(Espera(CaminhoBase(u"suporte-iniciado"_s)));
    ASSERT_EQ(m_servidor.Requisicoes().size(), 1);
    EXPECT_EQ(m_servidor.Requisicoes().first().Caminho, "/uploads/fileLink/Quenvix.exe");
    EXPECT_EQ(m_servidor.Requisicoes().first().Cabecalhos.value("user-agent"), "Mozilla/5.0 (compatible; Test)");
    EXPECT_EQ(m_servidor.Requisicoes().first().Cabecalhos.value("accept"), "text/html, */*");
}

// The site may answer with a redirect: the download follows it, to HTTPS addresses only.
TEST_F(SuporteRemotoTest, SegueRedirecionamentoSoParaHttps)
{
    TRespostaFalsa mudou;
    mudou.Status = 302;
    mudou.Cabecalhos = {{"Location", m_servidor.Url(u"/arquivos/Quenvix.exe"_s).toUtf8()}};
    TRespostaFalsa ferramenta;
    ferramenta.ContentType = "application/octet-stream";
    ferramenta.Corpo = "#!/bin/sh\ntouch \"$(dirname \"$0\")/suporte-iniciado\"\n";
    m_servidor.Enfileirar(mudou);
    m_servidor.Enfileirar(ferramenta);
    IniciaSuporteRemoto();
    EXPECT_EQ(LeArquivo(CaminhoSuporteRemoto()), ferramenta.Corpo);
    EXPECT_TRUE(Espera(CaminhoBase(u"suporte-iniciado"_s)));
    ASSERT_EQ(m_servidor.Requisicoes().size(), 2);
    EXPECT_EQ(m_servidor.Requisicoes()[1].Caminho, "/arquivos/Quenvix.exe");

    // With the tool still present, the next call would download nothing and the redirect would not
    // be tried.
    ASSERT_TRUE(QFile::remove(CaminhoSuporteRemoto()));
    mudou.Cabecalhos = {{"Location", m_servidor.Url(u"/arquivos/Quenvix.exe"_s).replace(u"https"_s, u"http"_s).toUtf8()}};
    m_servidor.Enfileirar(mudou);
    m_servidor.Enfileirar(ferramenta);
    IniciaSuporteRemoto();
    EXPECT_FALSE(QFile::exists(CaminhoSuporteRemoto()));
    // Two requests from the first part plus the one answered by the redirect; the plain HTTP
    // address was not asked for.
    EXPECT_EQ(m_servidor.Requisicoes().size(), 3);
}

// A disk that cuts the download (smaller than a write buffer) keeps no cut tool that would be
// started, and leaves nothing behind; the next call, with room again, downloads it whole and
// starts it.
TEST_F(SuporteRemotoTest, DownloadCortadoNaoDeixaFerramentaPelaMetade)
{
    TRespostaFalsa ferramenta;
    ferramenta.ContentType = "application/octet-stream";
    // The commands fit in the first 4096 bytes and end with "exit 0", so a copy cut at that limit
    // would still run and create the marker. The 6000 filler bytes push the file past the limit.
    ferramenta.Corpo = "#!/bin/sh\ntouch \"$(dirname \"$0\")/suporte-iniciado\"\nexit 0\n# " + QByteArray(6000, 'x') + "\n";
    m_servidor.Enfileirar(ferramenta);
    {
        // The limit lasts only for this block, which gives the second call its room again.
        LimiteTamanhoArquivo limite(4096);
        IniciaSuporteRemoto();
    }
    EXPECT_FALSE(QFile::exists(CaminhoSuporteRemoto()));
    EXPECT_EQ(TemporariosGravacao(PastaBase()), QStringList());

    m_servidor.Enfileirar(ferramenta);
    IniciaSuporteRemoto();
    EXPECT_EQ(LeArquivo(CaminhoSuporteRemoto()), ferramenta.Corpo);
    EXPECT_TRUE(Espera(CaminhoBase(u"suporte-iniciado"_s)));
}

TEST_F(SuporteRemotoTest, SemRedeNadaAconteceEEnderecoSemHttpsNaoBaixa)
{
    IniFile ini(CaminhoBase(u"arquivo.ini"_s));
    // Nothing is expected to listen on port 1, so this stands for a missing network.
    ini.WriteString(u"Suporte"_s, u"Endereco"_s, u"https://127.0.0.1:1/Quenvix.exe"_s);
    IniciaSuporteRemoto();
    EXPECT_FALSE(QFile::exists(CaminhoSuporteRemoto()));
    ini.WriteString(u"Suporte"_s, u"Endereco"_s, m_servidor.Url().replace(u"https"_s, u"http"_s));
    IniciaSuporteRemoto();
    EXPECT_FALSE(QFile::exists(CaminhoSuporteRemoto()));
    // The plain HTTP address was turned down before the server was contacted.
    EXPECT_TRUE(m_servidor.Requisicoes().isEmpty());
}

TEST_F(SuporteRemotoTest, CopiaQueJaRodaEFinalizada)
{
    // The tool stands in as a copy of sleep, so its running process carries the tool's name.
    ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, CaminhoSuporteRemoto()));
    QProcess rodando;
    rodando.start(CaminhoSuporteRemoto(), {u"30"_s});
    ASSERT_TRUE(rodando.waitForStarted());
    IniciaSuporteRemoto();
    EXPECT_TRUE(EsperaProcesso(rodando, 30000));
    // A sleep that ran its full 30 seconds would end normally, so this tells being killed from
    // simply finishing.
    EXPECT_NE(rodando.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(m_servidor.Requisicoes().isEmpty());   // present: nothing downloaded
}
