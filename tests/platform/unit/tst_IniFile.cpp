/*
 * Checks how IniFile reads, edits and saves settings text. Most tests parse the shared kTexto in
 * memory, and the edit tests compare ToText against it, so a change to its spacing, order or line
 * ends shifts several expected results at once. Two tests go through a real file in the test's
 * base folder, for saving and for decoding bytes.
 */
#include "ini/IniFile.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// Each oddity here feeds a test: a padded key and value, a key repeated in another case, a
// commented-out key, a value holding "=" and ";", a second [BD], a padded section name, and values
// that are not plain numbers.
const QString kTexto = u"; settings\r\n"
                       "[bd]\r\n"
                       "  host = 10.0.0.1  \r\n"
                       "Nome=empresa\r\n"
                       "nome=segunda\r\n"
                       ";usuario=comentado\r\n"
                       "senha=a=b;c \"x\"\r\n"
                       "\r\n"
                       "[BD]\r\n"
                       "host=ignorada\r\n"
                       "extra=sim\r\n"
                       "[ dadosbanco ]\r\n"
                       "porta=abc\r\n"
                       "hex=$1F\r\n"
                       "ativo=2\r\n"
                       "inativo=0\r\n"
                       "texto=sim\r\n"
                       "valor=1,5\r\n"_s;

// nome becomes the gtest case name, so it must be unique and hold only ASCII letters, digits and
// underscores.
struct CasoLeitura { const char *nome; QString secao; QString chave; QString esperado; };
class IniLeitura : public ::testing::TestWithParam<CasoLeitura> {};

TEST_P(IniLeitura, LeComoOArquivoDiz)
{
    const IniFile ini = IniFile::FromText(kTexto);
    const auto &c = GetParam();
    // The default appears nowhere in kTexto, so getting it back proves the key was not found.
    EXPECT_EQ(ini.ReadString(c.secao, c.chave, u"<padrão>"_s), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(Casos, IniLeitura, ::testing::Values(
    CasoLeitura{"valor_aparado",          u"bd"_s,         u"host"_s,    u"10.0.0.1"_s},
    CasoLeitura{"secao_sem_caixa",        u"BD"_s,         u"HOST"_s,    u"10.0.0.1"_s},
    CasoLeitura{"primeira_chave_vence",   u"bd"_s,         u"nome"_s,    u"empresa"_s},
    CasoLeitura{"comentario_nao_e_chave", u"bd"_s,         u"usuario"_s, u"<padrão>"_s},
    CasoLeitura{"valor_como_esta",        u"bd"_s,         u"senha"_s,   u"a=b;c \"x\""_s},
    CasoLeitura{"segunda_secao_ignorada", u"bd"_s,         u"extra"_s,   u"<padrão>"_s},
    CasoLeitura{"nome_de_secao_aparado",  u"dadosbanco"_s, u"porta"_s,   u"abc"_s},
    CasoLeitura{"secao_ausente",          u"outra"_s,      u"host"_s,    u"<padrão>"_s},
    CasoLeitura{"chave_ausente",          u"bd"_s,         u"porta"_s,   u"<padrão>"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(IniFile, NumerosEBooleanos)
{
    const IniFile ini = IniFile::FromText(kTexto);
    // "abc" is no integer, so the default comes back instead of 0.
    EXPECT_EQ(ini.ReadInteger(u"dadosbanco"_s, u"porta"_s, 5432), 5432);
    // A leading "$" marks hexadecimal: $1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(ini.ReadInteger(u"dadosbanco"_s, u"hex"_s, 0), 31);
    EXPECT_EQ(ini.ReadInteger(u"dadosbanco"_s, u"falta"_s, 7), 7);
    // Each default here is the opposite of the expected result, so only the stored number can give
    // it; 2 counts as true like any nonzero value would in this check's sense.
    EXPECT_TRUE(ini.ReadBool(u"dadosbanco"_s, u"ativo"_s, false));
    EXPECT_FALSE(ini.ReadBool(u"dadosbanco"_s, u"inativo"_s, true));
    // "sim" is not a number, so the result follows the default both ways.
    EXPECT_TRUE(ini.ReadBool(u"dadosbanco"_s, u"texto"_s, true));
    EXPECT_FALSE(ini.ReadBool(u"dadosbanco"_s, u"texto"_s, false));
    // The decimal comma is accepted: "1,5" reads as 1.5.
    EXPECT_DOUBLE_EQ(ini.ReadFloat(u"dadosbanco"_s, u"valor"_s, 0), 1.5);
}

TEST(IniFile, ListaSecoesEChaves)
{
    const IniFile ini = IniFile::FromText(kTexto);
    EXPECT_EQ(ini.Sections(), (QStringList{u"bd"_s, u"dadosbanco"_s}));
    // The second "nome" is not listed again, and "extra" is absent because it stands only under
    // the repeated [BD].
    EXPECT_EQ(ini.Keys(u"Bd"_s), (QStringList{u"host"_s, u"Nome"_s, u"senha"_s}));
    EXPECT_TRUE(ini.SectionExists(u"DADOSBANCO"_s));
    EXPECT_TRUE(ini.ValueExists(u"bd"_s, u"SENHA"_s));
    EXPECT_FALSE(ini.ValueExists(u"bd"_s, u"usuario"_s));
}

TEST(IniFile, GravarUmaChaveMantemORestoDoArquivo)
{
    IniFile ini = IniFile::FromText(kTexto);
    ini.WriteString(u"BD"_s, u"HOST"_s, u"192.168.0.9"_s);
    QString esperado = kTexto;
    // The rewritten line loses its padding but keeps the file's spelling "host", not the caller's
    // "HOST".
    esperado.replace(u"  host = 10.0.0.1  "_s, u"host=192.168.0.9"_s);
    EXPECT_EQ(ini.ToText(), esperado);

    ini.WriteString(u"bd"_s, u"usuario"_s, u"joao"_s);
    // A new key goes after the section's last key, ahead of the blank line that separates it from
    // [BD].
    EXPECT_TRUE(ini.ToText().contains(u"senha=a=b;c \"x\"\r\nusuario=joao\r\n\r\n[BD]"_s));

    ini.WriteInteger(u"Avisos"_s, u"CIOT_NaoExibirAteVersao"_s, 1);
    EXPECT_TRUE(ini.ToText().endsWith(u"valor=1,5\r\n\r\n[Avisos]\r\nCIOT_NaoExibirAteVersao=1\r\n"_s));
    EXPECT_EQ(IniFile::FromText(ini.ToText()).ReadInteger(u"avisos"_s, u"ciot_naoexibiratEversao"_s, 0), 1);
}

TEST(IniFile, QuebraDeLinhaNaoAbreNovaSecao)
{
    IniFile ini;
    const QString msg = mensagemDe([&] { ini.WriteString(u"a"_s, u"b"_s, u"x\r\n[intrusa]\r\nk=v"_s); });
    EXPECT_TRUE(msg.contains(u"quebra de linha"_s)) << msg.toStdString();
    // The refused write leaves nothing behind, not even the section "a" it named.
    EXPECT_FALSE(ini.SectionExists(u"intrusa"_s));
    EXPECT_FALSE(ini.SectionExists(u"a"_s));
}

TEST(IniFile, ApagaSecaoEChave)
{
    IniFile ini = IniFile::FromText(kTexto);
    ini.DeleteKey(u"bd"_s, u"nome"_s);
    // Only the first "Nome" line was deleted, so the duplicate it hid now answers.
    EXPECT_EQ(ini.ReadString(u"bd"_s, u"nome"_s), u"segunda"_s);
    ini.EraseSection(u"bd"_s);
    // Both [bd] and [BD] must go; were the second left, it would now be found under the same name.
    EXPECT_FALSE(ini.SectionExists(u"bd"_s));
    EXPECT_EQ(ini.Sections(), QStringList{u"dadosbanco"_s});
    EXPECT_TRUE(ini.ToText().startsWith(u"; settings\r\n[ dadosbanco ]\r\n"_s));
}

TEST(IniFile, ArquivoAusenteDaOPadraoEGravarCriaOArquivo)
{
    const QString caminho = QDir(PastaBaseTeste()).filePath(u"arquivo.ini"_s);
    IniFile ini(caminho);
    EXPECT_EQ(ini.ReadString(u"bd"_s, u"host"_s, u"127.0.0.1"_s), u"127.0.0.1"_s);
    EXPECT_FALSE(QFile::exists(caminho));
    // Set before the write, because WriteString saves to disk at once, with no separate save call.
    ini.SetOwnerOnly(true);
    ini.WriteString(u"bd"_s, u"host"_s, u"servidor"_s);
    EXPECT_EQ(LeArquivo(caminho), QByteArray("[bd]\r\nhost=servidor\r\n"));
    EXPECT_EQ(QFileInfo(caminho).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_EQ(IniFile(caminho).ReadString(u"BD"_s, u"HOST"_s), u"servidor"_s);
}

TEST(IniFile, LeUtf8ComBomEWindows1252)
{
    const QString caminho = QDir(PastaBaseTeste()).filePath(u"x.ini"_s);
    // The first sample is UTF-8 whose BOM must not stick to "[s]", or the section would not be
    // found. In the second, E9 and 80 are not valid UTF-8 and read as é and € in Windows-1252; it
    // also ends its lines with a bare \n.
    for (const QByteArray &bytes : {QByteArray("\xEF\xBB\xBF[s]\r\nnome=Jos\xC3\xA9 \xE2\x82\xAC\r\n"),
                                    QByteArray("[s]\nnome=Jos\xE9 \x80\n")}) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        EXPECT_EQ(IniFile(caminho).ReadString(u"s"_s, u"nome"_s), u"José €"_s);
    }
}
} // namespace
