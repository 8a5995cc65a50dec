/*
 * Tests the reading of the database settings and the texts built for the company list. The
 * parameterized cases write an ini file when they have one and compare what LeConfiguracaoBanco
 * returns; the plain tests cover defaults, quoting and labels. The cases without a file need a
 * configuration folder that holds none yet.
 */
#include "TestSupport.h"

#include "dbDMListaBancos.h"
#include "ini/IniFile.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {
struct CasoIni
{
    const char *nome;
    QString texto;   // null: no file at all
    QString login;
    QString senha;
    int porta;
};

class ConfiguracaoBancoTest : public ::testing::TestWithParam<CasoIni> {};

TEST_P(ConfiguracaoBancoTest, LeComPadroes)
{
    const CasoIni &caso = GetParam();
    // A null text writes nothing, so the reader meets a missing file, not an empty one.
    if (!caso.texto.isNull()) {
        QFile arquivo(CaminhoArquivoConfiguracao());
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(caso.texto.toUtf8());
    }
    const TConfiguracaoBanco cfg = LeConfiguracaoBanco();
    EXPECT_EQ(cfg.login, caso.login);
    EXPECT_EQ(cfg.senha, caso.senha);
    EXPECT_EQ(cfg.porta, caso.porta);
}

// A port that is not a number falls back to 5432, and only the first equals sign splits a line:
// senha=x=y gives x=y.
INSTANTIATE_TEST_SUITE_P(Casos, ConfiguracaoBancoTest, ::testing::Values(
    CasoIni{"sem_arquivo", QString(), u"postgres"_s, u"K72VENTIRA58"_s, 5432},
    CasoIni{"sem_dadosbanco", u"[bd]\r\nhost=db1\r\n"_s, u"postgres"_s, u"K72VENTIRA58"_s, 5432},
    CasoIni{"porta_texto", u"[dadosbanco]\r\nporta=abc\r\n"_s, u"postgres"_s, u"K72VENTIRA58"_s, 5432},
    CasoIni{"completo", u"[dadosbanco]\r\nlogin=adm\r\nsenha=x=y\r\nporta=6543\r\n"_s, u"adm"_s, u"x=y"_s, 6543}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(ConfiguracaoBanco, PadroesDaSecaoBd)
{
    const TConfiguracaoBanco cfg = LeConfiguracaoBanco();
    EXPECT_EQ(cfg.host, u"127.0.0.1"_s);
    EXPECT_EQ(cfg.nome, u"pandrivel"_s);
    EXPECT_TRUE(cfg.usuarioAutomatico.isEmpty());
    EXPECT_TRUE(cfg.senhaAutomatica.isEmpty());
}

TEST(ListaEmpresas, AspasDobradasNoSelect)
{
    EXPECT_EQ(SelectEmpresa(u"D'Ávila"_s, u"b'1"_s),
              u" select cast('D''Ávila' as varchar(100)) as empresa,cast('b''1' as varchar(100)) as banco"_s);
    // Code 0 gives the fixed label whatever the name; code 3 keeps the name.
    EXPECT_EQ(RotuloEmpresa(0, u"X"_s), u"CADASTRAR EMITENTE"_s);
    EXPECT_EQ(RotuloEmpresa(3, u"X"_s), u"X"_s);
}
} // namespace
