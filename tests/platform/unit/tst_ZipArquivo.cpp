#include "zip/ZipArquivo.h"

#include "TestSupport.h"
#include "ZipTeste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
TEST(ZipArquivo, LeEntradasPeloNomeSemCaixa)
{
    GravaZip(ArquivoTeste(u"a.zip"_s), {{u"Pasta/Leia-me.TXT"_s, "olá"}, {u"vazio.bin"_s, {}}});
    const ZipArquivo zip(ArquivoTeste(u"a.zip"_s));
    EXPECT_EQ(zip.Entradas(), (QStringList{u"Pasta/Leia-me.TXT"_s, u"vazio.bin"_s}));
    EXPECT_EQ(zip.Le(u"pasta\\leia-me.txt"_s), std::optional<QByteArray>("olá"));
    EXPECT_EQ(zip.Le(u"vazio.bin"_s), std::optional<QByteArray>(QByteArray()));
    EXPECT_FALSE(zip.Le(u"outro.txt"_s).has_value());
}

TEST(ZipArquivo, ExtraiSubpastasESubstituiArquivos)
{
    const QString destino = ArquivoTeste(u"destino"_s);
    QDir().mkpath(destino);
    QFile antigo(destino + u"/programa.txt"_s);
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    antigo.write("versão antiga, mais longa que a nova");
    antigo.close();

    GravaZip(ArquivoTeste(u"p.zip"_s), {{u"programa.txt"_s, "nova"}, {u"libs/"_s, {}}, {u"libs/x/y.so"_s, "elf"}});
    ZipArquivo(ArquivoTeste(u"p.zip"_s)).ExtraiTudo(destino);
    EXPECT_EQ(LeArquivo(destino + u"/programa.txt"_s), QByteArray("nova"));
    EXPECT_EQ(LeArquivo(destino + u"/libs/x/y.so"_s), QByteArray("elf"));
}

TEST(ZipArquivo, ArquivoQueNaoEZip)
{
    QFile f(ArquivoTeste(u"texto.zip"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("isto não é um zip");
    f.close();
    EXPECT_FALSE(ZipArquivo::EhZipValido(f.fileName()));
    EXPECT_TRUE(mensagemDe([&] { ZipArquivo z(f.fileName()); }).contains(u"não é um arquivo ZIP válido"_s));
    EXPECT_FALSE(ZipArquivo::EhZipValido(ArquivoTeste(u"falta.zip"_s)));
    EXPECT_EQ(mensagemDe([&] { ZipArquivo z(ArquivoTeste(u"falta.zip"_s)); }),
              u"O arquivo \"%1\" não foi encontrado."_s.arg(ArquivoTeste(u"falta.zip"_s)));
}

// An entry that would land outside the folder refuses the whole archive before anything is written.
struct CasoNome { const char *nome; QString entrada; };
class ZipArquivoNomeInseguro : public ::testing::TestWithParam<CasoNome> {};

TEST_P(ZipArquivoNomeInseguro, RecusaSemGravarNada)
{
    const QString zip = ArquivoTeste(u"mau.zip"_s);
    GravaZip(zip, {{u"bom.txt"_s, "ok"}, {GetParam().entrada, "ruim"}});
    const QString destino = ArquivoTeste(u"saida/dentro"_s);
    EXPECT_EQ(mensagemDe([&] { ZipArquivo(zip).ExtraiTudo(destino); }),
              u"O arquivo ZIP \"%1\" foi recusado: a entrada \"%2\" aponta para fora da pasta de destino."_s.arg(
                  zip, QString(GetParam().entrada).replace(u'\\', u'/')));
    EXPECT_FALSE(QFileInfo::exists(destino + u"/bom.txt"_s));
    EXPECT_FALSE(QFileInfo::exists(ArquivoTeste(u"saida/fora.txt"_s)));
}

INSTANTIATE_TEST_SUITE_P(Casos, ZipArquivoNomeInseguro, ::testing::Values(
    CasoNome{"pai",             u"../fora.txt"_s},
    CasoNome{"pai_no_meio",     u"a/../../fora.txt"_s},
    CasoNome{"barra_invertida", u"..\\fora.txt"_s},
    CasoNome{"absoluto",        u"/tmp/fora.txt"_s},
    CasoNome{"letra_de_drive",  u"C:/fora.txt"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(ZipArquivo, NomesSegurosComPontos)
{
    EXPECT_TRUE(ZipArquivo::NomeSeguro(u"a/./b..c/..d.txt"_s));
    EXPECT_TRUE(ZipArquivo::NomeSeguro(u"pasta/"_s));
}
} // namespace
