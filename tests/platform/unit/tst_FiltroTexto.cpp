/*
 * Checks the text filters and the municipality lookup built on them or beside them. The filter
 * tests compare whole strings, so a dropped, added or replaced character fails them. The lookup
 * tests parse a small CSV from the test data folder, except the malformed ones, which pass their
 * text inline, and the last, which reads the program's own table.
 */
#include "util/FiltroTexto.h"
#include "util/TabelaMunicipios.h"

#include "TestSupport.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {
TEST(FiltroTexto, RemoverAcentos)
{
    EXPECT_EQ(RemoverAcentos(u"São João D'Ávila, Açaí à vista: ÇÃÕÉÊÍÓÔÚÜñ"_s),
              u"Sao Joao D'Avila, Acai a vista: CAOEEIOOUUn"_s);
    // Only letters lose marks; symbols stay.
    EXPECT_EQ(RemoverAcentos(u"nº 5 – 10°"_s), u"nº 5 – 10°"_s);
}

TEST(FiltroTexto, Windows1252GuardaOQueOCodigoTem)
{
    EXPECT_EQ(FiltrarWindows1252(u"Ação € “x” – ok"_s), u"Ação € “x” – ok"_s);
    // A character outside the code page becomes one "?", and the emoji, two UTF-16 units in a
    // QString, still gives just one.
    EXPECT_EQ(FiltrarWindows1252(u"Łódź ✓ 😀"_s), u"?ód? ? ?"_s);
}

TEST(FiltroTexto, Latin1ParaOsSchemas)
{
    EXPECT_EQ(FiltrarLatin1(u"“Caixa” – 5€… ação"_s), u"\"Caixa\" - 5EUR... ação"_s);
    // Here "ź" falls back to "z", while "Ł" still becomes "?".
    EXPECT_EQ(FiltrarLatin1(u"Łódź ✓ 😀"_s), u"?ódz ? ?"_s);
}

TEST(FiltroTexto, DigitosELetras)
{
    EXPECT_EQ(SomenteNumeros(u"12.345-6/7a"_s), u"1234567"_s);
    // An accented letter is dropped, not reduced to its base: "3é-d" gives "3d".
    EXPECT_EQ(SomenteLetrasENumeros(u"12.ABC/3é-d"_s), u"12ABC3d"_s);
}

TTabelaMunicipios TabelaDeTeste()
{
    QFile arquivo(PastaTestes() + u"/platform/unit/data/municipios.csv"_s);
    // ASSERT_TRUE would not compile here, since it returns void and this function returns a table.
    EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly));
    return TTabelaMunicipios::DeCsv(arquivo.readAll());
}

TEST(TTabelaMunicipios, PorCodigo)
{
    const TTabelaMunicipios tabela = TabelaDeTeste();
    EXPECT_EQ(tabela.Count(), 8);
    EXPECT_EQ(tabela.PorCodigo(5300108), (TMunicipio{5300108, u"Brasília"_s, u"DF"_s}));
    EXPECT_FALSE(tabela.PorCodigo(5300109).has_value());
}

struct CasoNome { const char *nome; QString busca; QString uf; int codigo; };
class TabelaPorNome : public ::testing::TestWithParam<CasoNome> {};

TEST_P(TabelaPorNome, AchaOCodigo)
{
    // Static, so the CSV is parsed once per process however many cases run.
    static const TTabelaMunicipios tabela = TabelaDeTeste();
    const auto &c = GetParam();
    const auto achado = tabela.PorNome(c.busca, c.uf);
    // Zero stands for "not found", so a case with code 0 expects an empty result.
    EXPECT_EQ(achado ? achado->codigo : 0, c.codigo);
}

// The case names become test name suffixes, so they must be unique and hold only ASCII letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Casos, TabelaPorNome, ::testing::Values(
    CasoNome{"exato",                u"São Paulo"_s,      u"SP"_s, 3550308},
    CasoNome{"sem_acento_minusculo", u" sao paulo "_s,    u"sp"_s, 3550308},
    CasoNome{"comeco_do_nome",       u"São José"_s,       u"SP"_s, 3549904},
    CasoNome{"parte_do_nome",        u"Campos"_s,         u"SP"_s, 3549904},
    CasoNome{"exato_antes_de_parte", u"Campinas"_s,       u"SP"_s, 3509502},
    CasoNome{"outro_estado",         u"Campinas"_s,       u"RJ"_s, 0},
    CasoNome{"vazio",                u""_s,               u"SP"_s, 0}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(TTabelaMunicipios, BuscarListaTodos)
{
    const auto achados = TabelaDeTeste().Buscar(u"sao"_s, u"SP"_s);
    // Stops the test on a wrong size, before at(1) could go out of range.
    ASSERT_EQ(achados.size(), 3);
    EXPECT_EQ(achados.at(1).nome, u"São Bernardo do Campo"_s);
}

TEST(TTabelaMunicipios, ArquivoMalFormado)
{
    EXPECT_EQ(mensagemDe([] { TTabelaMunicipios::DeCsv("codigo;nome;uf\n3550308;São Paulo;SP\n355;X;SP\n"); }),
              u"Tabela de municípios: linha 3 inválida: 355;X;SP"_s);
    EXPECT_EQ(mensagemDe([] { TTabelaMunicipios::DeCsv("nome;codigo\n"); }),
              u"Tabela de municípios sem o cabeçalho \"codigo;nome;uf\"."_s);
}
} // namespace

namespace {
TEST(TTabelaMunicipios, TabelaDoPrograma)
{
    const TTabelaMunicipios &tabela = TTabelaMunicipios::Padrao();
    EXPECT_EQ(tabela.Count(), 5570);
    EXPECT_EQ(tabela.PorCodigo(3550308), (TMunicipio{3550308, u"São Paulo"_s, u"SP"_s}));
    EXPECT_EQ(tabela.PorNome(u"BRASILIA"_s, u"DF"_s)->codigo, 5300108);
    EXPECT_EQ(tabela.PorNome(u"Sao Joao del Rei"_s, u"MG"_s)->nome, u"São João del Rei"_s);
}
} // namespace
