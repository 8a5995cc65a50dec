/*
 * Checks how the version record of a file is read, how a download address is split into file name
 * and host, and how a replaced updater gets a free name. Sample files are written to the test
 * folder with just the record fields a case needs, and TArquivoInfo, TCDownload and
 * NomeAtualizadorMovido are then asked about them directly, with no server.
 */
#include "uArquivoInfo.h"
#include "uCDownload.h"
#include "uVerificaVersao.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Returns the full path, ready to be read: the file is closed, and its data written out, when f
// goes out of scope.
QString Grava(const QString &nome, const QByteArray &dados)
{
    const QString caminho = PastaBaseTeste() + u"/"_s + nome;
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dados);
    return caminho;
}
} // namespace

struct CasoVersao
{
    const char *nome;
    QString fileVersion;   // empty: no record at all
    int versao;
};

class ArquivoInfoVersaoTest : public ::testing::TestWithParam<CasoVersao>
{
};

TEST_P(ArquivoInfoVersaoTest, LeAVersaoAtePrimeiroPonto)
{
    QByteArray dados(3 * 1048576, 'x');   // the record sits past the first read step
    // Without a version the file gets no record, so the product name must come back empty too.
    if (!GetParam().fileVersion.isEmpty())
        dados += BlocoVersao({{u"FileVersion"_s, GetParam().fileVersion}, {u"ProductName"_s, u"PandrivelNFCE"_s}});
    // The text after the record makes sure that it is found inside the file and not only at its
    // very end.
    const TArquivoInfo info(Grava(u"programa"_s, dados + "fim"));
    EXPECT_EQ(info.Versao(), GetParam().versao);
    EXPECT_EQ(info.ProductName(), GetParam().fileVersion.isEmpty() ? QString() : u"PandrivelPDV"_s);
}

INSTANTIATE_TEST_SUITE_P(Casos, ArquivoInfoVersaoTest, ::testing::Values(
    CasoVersao{"com_pontos", u"52.0.0.0"_s, 52},
    CasoVersao{"sem_ponto", u"17"_s, 17},
    CasoVersao{"texto", u"abc"_s, 0},
    CasoVersao{"sem_registro", {}, 0}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(ArquivoInfo, NomesAntigosDoFabricanteEOProprioPrograma)
{
    // ProductName gives the name in the form the program uses, here without the space, while
    // GetOriginalProductName keeps what the file says.
    const TArquivoInfo retaguarda(Grava(u"r"_s, BlocoVersao({{u"ProductName"_s, u"Pandrivel Retaguarda"_s}})));
    EXPECT_EQ(retaguarda.ProductName(), u"PandrivelRetaguarda"_s);
    EXPECT_EQ(retaguarda.GetOriginalProductName(), u"Pandrivel Retaguarda"_s);
    EXPECT_TRUE(TArquivoInfo(PastaBaseTeste() + u"/nao-existe"_s).CompanyName().isEmpty());

    // The test program carries a version record of its own, which must agree with what
    // VersaoPrograma tells.
    const TArquivoInfo proprio(QCoreApplication::applicationFilePath());
    EXPECT_EQ(proprio.InternalName(), u"PandrivelMDFe"_s);
    EXPECT_EQ(QString::number(proprio.Versao()), VersaoPrograma());
}

TEST(ArquivoInfo, PossuiAtualizacaoSoComRegistroMaisNovo)
{
    // "12.1" counts as version 12. Before SetPrograma there is nothing to compare with, so no
    // update; 12 is equal and gives none, and 13 is the first that does.
    TArquivoInfo info(Grava(u"p"_s, BlocoVersao({{u"FileVersion"_s, u"12.1"_s}})));
    EXPECT_FALSE(info.PossuiAtualizacao());
    info.SetPrograma(TVersaoServico{12, {}});
    EXPECT_FALSE(info.PossuiAtualizacao());
    info.SetPrograma(TVersaoServico{13, {}});
    EXPECT_TRUE(info.PossuiAtualizacao());
}

struct CasoUrl
{
    const char *nome;
    QString url;
    QString arquivo;
    QString host;
};

class CDownloadUrlTest : public ::testing::TestWithParam<CasoUrl>
{
};

TEST_P(CDownloadUrlTest, NomeEHost)
{
    EXPECT_EQ(TCDownload::NomeArquivoDaUrl(GetParam().url), GetParam().arquivo);
    EXPECT_EQ(TCDownload::HostDaUrl(GetParam().url), GetParam().host);
}

// The host loses user, password and port and turns to lower case. In the last case the name is all
// that follows the question mark, slash included; with no slash at all, the whole text serves as
// both.
INSTANTIATE_TEST_SUITE_P(Casos, CDownloadUrlTest, ::testing::Values(
    CasoUrl{"caminho", u"https://Dl.Exemplo.com/a/PandrivelAtualizacao.zip"_s, u"PandrivelAtualizacao.zip"_s, u"dl.exemplo.com"_s},
    CasoUrl{"sem_barra", u"pacote.zip"_s, u"pacote.zip"_s, u"pacote.zip"_s},
    CasoUrl{"usuario_e_porta", u"https://user:pw@Host.COM:8443/x/y.zip"_s, u"y.zip"_s, u"host.com"_s},
    CasoUrl{"interrogacao_antes_da_barra", u"https://h.com/get?arq=a/b.zip"_s, u"arq=a/b.zip"_s, u"h.com"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(VerificaVersao, NumeracaoDoAtualizadorMovido)
{
    const QString exe = PastaBaseTeste() + u"/PandrivelAtualizacao.exe"_s;
    const QString base = exe + u"_PandrivelAtualizacao_7"_s;
    EXPECT_EQ(NomeAtualizadorMovido(exe, u"PandrivelAtualizacao"_s, 7), base);
    // The function looks at which names exist on disk, so each name it returned is created before
    // it is asked again: first the plain name, then _1, then _2.
    Grava(u"PandrivelAtualizacao.exe_PandrivelAtualizacao_7"_s, "x");
    EXPECT_EQ(NomeAtualizadorMovido(exe, u"PandrivelAtualizacao"_s, 7), base + u"_1"_s);
    Grava(u"PandrivelAtualizacao.exe_PandrivelAtualizacao_7_1"_s, "x");
    EXPECT_EQ(NomeAtualizadorMovido(exe, u"PandrivelAtualizacao"_s, 7), base + u"_2"_s);
}
