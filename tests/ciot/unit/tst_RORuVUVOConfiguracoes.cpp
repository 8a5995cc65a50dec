/*
 * Checks the settings of the CIOT component: their defaults, copying between components, the
 * lookup of service addresses and versions, the folder built for documents, and the round trip
 * through an INI file. Every test builds fresh components and changes their settings through
 * references, so what is written to a group is what later calls on that component read. The
 * lookups take the environment from the WebServices group and hand back version and address
 * through reference arguments. The tests that touch files work under PastaBaseTeste().
 */
#include "component/RORuVUVO.h"

#include "TestSupport.h"
#include "ini/IniFile.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {
// Ownership passes to the caller, which must keep the pointer while it uses references taken from
// the component. A new instance per call keeps one test's settings out of the next.
std::unique_ptr<TRORuVUVO> ComponenteConfigurado()
{
    return TREZaVOv::Novo<TRORuVUVO>();
}

TEST(TConfiguracoesCIOT, Padroes)
{
    auto c = ComponenteConfigurado();
    TConfiguracoesCIOT &conf = c->Configuracoes();
    EXPECT_EQ(conf.Geral().Integradora, ieFrete);
    EXPECT_EQ(conf.Geral().VersaoDF, ve500);
    EXPECT_EQ(conf.Geral().Usuario, QString());
    EXPECT_EQ(conf.Geral().Senha, QString());
    EXPECT_EQ(conf.Geral().CNPJEmitente, QString());
    EXPECT_EQ(conf.Geral().HashIntegrador, QString());
    EXPECT_FALSE(conf.Arquivos().EmissaoPathCIOT);
    EXPECT_EQ(conf.Arquivos().PathCIOT, QString());
    EXPECT_EQ(conf.SessaoIni, u"CIOT"_s);
    EXPECT_EQ(conf.WebServices().ResourceName, u"RORuVUVOServicos"_s);
    EXPECT_EQ(c->GetNomeModeloDFe(), u"CIOT"_s);
}

TEST(TConfiguracoesCIOT, AssignCopiaOsGruposDoCIOT)
{
    auto a = ComponenteConfigurado();
    auto b = ComponenteConfigurado();
    // The provider, the texts and the path flag are moved away from the defaults checked in
    // Padroes, so an Assign that skipped one of them would leave the default in b and fail.
    TGeralConfCIOT &g = a->Configuracoes().Geral();
    g.Integradora = iPamcard;
    g.Usuario = u"u"_s;
    g.Senha = u"s"_s;
    g.CNPJEmitente = u"11222333000181"_s;
    g.HashIntegrador = u"h"_s;
    g.RetirarAcentos = false;
    a->Configuracoes().Arquivos().PathCIOT = u"/tmp/ciot"_s;
    a->Configuracoes().Arquivos().EmissaoPathCIOT = true;
    a->Configuracoes().WebServices().Ambiente = taProducao;
    b->Configuracoes().Assign(a->Configuracoes());
    // Reading through a const reference also requires the const accessors of each group to reach
    // the copied values.
    const TConfiguracoesCIOT &r = b->Configuracoes();
    EXPECT_EQ(r.Geral().Integradora, iPamcard);
    EXPECT_EQ(r.Geral().Usuario, u"u"_s);
    EXPECT_EQ(r.Geral().Senha, u"s"_s);
    EXPECT_EQ(r.Geral().CNPJEmitente, u"11222333000181"_s);
    EXPECT_EQ(r.Geral().HashIntegrador, u"h"_s);
    EXPECT_FALSE(r.Geral().RetirarAcentos);
    EXPECT_EQ(r.Arquivos().PathCIOT, u"/tmp/ciot"_s);
    EXPECT_TRUE(r.Arquivos().EmissaoPathCIOT);
    EXPECT_EQ(r.WebServices().Ambiente, taProducao);
}

// One lookup: environment and layout go in, url is the expected result. The name becomes the
// test's suffix, so it must be unique and hold only letters, digits and underscores.
struct CasoEndereco
{
    const char *nome;
    TZORoTipoAmbiente ambiente;
    TLayOutCIOT layout;
    QString url;
};
class ListaCIOTTest : public ::testing::TestWithParam<CasoEndereco> {};
TEST_P(ListaCIOTTest, ListaEmbutida)
{
    auto c = ComponenteConfigurado();
    c->Configuracoes().WebServices().Ambiente = GetParam().ambiente;
    // Both outputs start with values no case expects, so a lookup that returned without writing
    // them would fail.
    double versao = 0;
    QString url = u"antes"_s;
    c->LerServicoDeParams(GetParam().layout, versao, url);
    EXPECT_EQ(url, GetParam().url);
    EXPECT_DOUBLE_EQ(versao, 5.0);
}
// The comparison is case sensitive, and the paths differ in this: the production logon address has
// "services" where the homologation one has "Services". Keep each spelling as it is.
INSTANTIATE_TEST_SUITE_P(Casos, ListaCIOTTest, ::testing::Values(
    CasoEndereco{"logon_producao", taProducao, LayeFreteLogon, u"https://efrete-producao.invalid/services/LogonService.asmx"_s},
    CasoEndereco{"logon_homologacao", taHomologacao, LayeFreteLogon, u"https://efrete-homologacao.invalid/Services/LogonService.asmx"_s},
    CasoEndereco{"operacao_homologacao", taHomologacao, LayeFreteOperacaoTransporte, u"https://efrete-homologacao.invalid/Services/PefServiceV2.asmx"_s},
    CasoEndereco{"proprietarios_producao", taProducao, layeFreteProprietarios, u"https://efrete-producao.invalid/Services/ProprietariosServiceV2.asmx"_s},
    CasoEndereco{"faturamento_producao", taProducao, LayeFreteFaturamentoTransportadora, u"https://efrete-producao.invalid/services/FaturamentoTransportadoraService.asmx"_s},
    CasoEndereco{"pamcard_producao", taProducao, LayPamcard, u"https://pamcard-producao.invalid/sistemapamcard/services/WSTransacional"_s},
    CasoEndereco{"pamcard_homologacao", taHomologacao, LayPamcard, u"https://pamcard-preproducao.invalid/sistemapamcard/services/WSTransacional"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(ListaCIOT, VersaoERaizesDeNamespace)
{
    auto c = ComponenteConfigurado();
    EXPECT_EQ(c->LerVersaoDeParams(LayPamcard), u"5.00"_s);
    EXPECT_EQ(c->LerVersaoDeParams(LayeFreteVeiculos), u"5.00"_s);
    // The namespace roots are the same in both environments, unlike the service addresses.
    for (TZORoTipoAmbiente ambiente : {taProducao, taHomologacao}) {
        EXPECT_EQ(c->LerURLDeParams(u"CIOT"_s, u"XX"_s, ambiente, u"eFreteNamespace"_s, 5.0),
                  u"http://efrete-schemas.invalid"_s);
        EXPECT_EQ(c->LerURLDeParams(u"CIOT"_s, u"XX"_s, ambiente, u"PamcardNamespace"_s, 5.0),
                  u"http://pamcard-servicos.invalid"_s);
    }
}

TEST(ListaCIOT, SemChaveDaANTT)
{
    auto c = ComponenteConfigurado();
    double versao = 0;
    QString url;
    // Pairs each environment with the section its error must name. The component is reused, so the
    // second pass also shows that a changed environment takes effect at the next lookup.
    for (auto [ambiente, secao] : {std::pair{taProducao, u"CIOT_XX_P"_s}, std::pair{taHomologacao, u"CIOT_XX_H"_s}}) {
        c->Configuracoes().WebServices().Ambiente = ambiente;
        EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { c->LerServicoDeParams(LayANTT, versao, url); }),
                  u"URL para o serviço \"ANTT\" não encontrada na sessão \"%1\" no arquivo \"RORuVUVOServicos\""_s.arg(secao));
    }
}

TEST(ListaCIOT, ArquivoAoLadoSubstituiAEmbutida)
{
    QFile f(QDir(PastaBaseTeste()).filePath(u"RORuVUVOServicos.ini"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Three rules meet in this text: the logon key is found although its case differs from
    // eFreteLogon, the Pamcard key exists only for version 4.00, below the configured 5.00, and
    // the production section holds nothing but a reference to the homologation one.
    f.write("[CIOT_XX_H]\nefretelogon_5.00=https://127.0.0.1:4443/Services/LogonService.asmx\n"
            "Pamcard_4.00=https://127.0.0.1:4444/antigo\n"
            "[CIOT_XX_P]\nUsar=CIOT_XX_H\n");
    // Closing flushes the buffered text, so the lookups below find the whole file on disk.
    f.close();
    auto c = ComponenteConfigurado();
    double versao = 0;
    QString url;
    // No environment was set, so this lookup runs with the default one and ends in CIOT_XX_H.
    c->LerServicoDeParams(LayeFreteLogon, versao, url);
    EXPECT_EQ(url, u"https://127.0.0.1:4443/Services/LogonService.asmx"_s);
    c->Configuracoes().WebServices().Ambiente = taProducao;
    // Production leads to CIOT_XX_P, whose Usar entry leads to CIOT_XX_H. There 5.00 has no
    // Pamcard key, so 4.00 is taken and versao reports 4.0, the version found and not the one
    // configured.
    c->LerServicoDeParams(LayPamcard, versao, url);
    EXPECT_EQ(url, u"https://127.0.0.1:4444/antigo"_s);
    EXPECT_DOUBLE_EQ(versao, 4.0);
    EXPECT_EQ(c->LerVersaoDeParams(LayPamcard), u"4.00"_s);
}

TEST(TArquivosConfCIOT, GetPathCIOT)
{
    const QString base = PastaBaseTeste();
    const TDateTime dia = TDateTime::Encode(2024, 3, 5);
    {
        auto c = ComponenteConfigurado();
        TArquivosConfCIOT &a = c->Configuracoes().Arquivos();
        a.SepararPorCNPJ = true;
        a.AdicionarLiteral = true;
        // With PathCIOT empty the path starts at Docs. The punctuated number is reduced to its
        // digits, 11222333000181, before it becomes a folder, and the literal CIOT comes last.
        EXPECT_EQ(a.GetPathCIOT(dia, u"11.222.333/0001-81"_s), base + u"/Docs/11222333000181/CIOT"_s);
        // Asking for the path also creates the folder.
        EXPECT_TRUE(QDir(base + u"/Docs/11222333000181/CIOT"_s).exists());
    }
    {
        auto c = ComponenteConfigurado();
        TArquivosConfCIOT &a = c->Configuracoes().Arquivos();
        a.PathCIOT = base + u"/xml"_s;
        a.SepararPorModelo = true;
        a.SepararPorAno = true;
        a.SetSepararPorDia(true);
        // PathCIOT replaces Docs as the root, then come model, year, month and day, the last two
        // padded to two digits. The number passed in leaves no trace because SepararPorCNPJ was
        // not set in this block.
        EXPECT_EQ(a.GetPathCIOT(dia, u"11222333000181"_s), base + u"/xml/CIOT/2024/03/05"_s);
    }
    {
        auto c = ComponenteConfigurado();
        // Without any grouping the result keeps its trailing slash.
        EXPECT_EQ(c->Configuracoes().Arquivos().GetPathCIOT(dia), base + u"/Docs/"_s);
    }
}
} // namespace

namespace {
struct CasoIniCIOT
{
    const char *nome;
    TZORoTipoAmbiente ambiente;
    TCIOTIntegradora integradora;
};
class IniCIOTTest : public ::testing::TestWithParam<CasoIniCIOT> {};
TEST_P(IniCIOTTest, IdaEVoltaComSenhaForaDoIni)
{
    const CasoIniCIOT &caso = GetParam();
    // The accented letters make the round trip depend on the encoding as well.
    const QString senha = u"Conta-Integradora-ção"_s;
    auto a = ComponenteConfigurado();
    TConfiguracoesCIOT &o = a->Configuracoes();
    o.WebServices().Ambiente = caso.ambiente;
    o.Geral().Integradora = caso.integradora;
    o.Geral().Usuario = u"transportadora"_s;
    o.Geral().Senha = senha;
    o.Geral().CNPJEmitente = u"11222333000181"_s;
    o.Geral().HashIntegrador = u"HASH-123"_s;
    o.Geral().RetirarAcentos = false;
    o.Arquivos().EmissaoPathCIOT = true;
    o.Arquivos().PathCIOT = u"/dados/ciot"_s;
    o.Arquivos().SepararPorCNPJ = true;

    const QString nome = QDir(PastaBaseTeste()).filePath(u"ciot.ini"_s);
    {
        // Automatic saving is off, so the explicit Save writes the file. The block ends the
        // writer's life before the file is opened again for reading.
        IniFile ini(nome);
        ini.SetAutoSave(false);
        o.GravarIni(ini);
        ini.Save();
    }
    const IniFile ini(nome);
    for (const QString &chave : {u"Integradora"_s, u"VersaoDF"_s, u"Usuario"_s, u"CNPJEmitente"_s,
                                 u"HashIntegrador"_s, u"EmissaoPathCIOT"_s, u"PathCIOT"_s, u"Ambiente"_s})
        EXPECT_TRUE(ini.ValueExists(u"CIOT"_s, chave)) << chave.toStdString();
    EXPECT_FALSE(ini.ValueExists(u"CIOT"_s, u"Senha"_s));
    const QByteArray texto = LeArquivo(nome);
    // The raw bytes are searched too, since the missing Senha key alone would not rule out the
    // password under another key, either as plain UTF-8 or as its Base64 form.
    EXPECT_FALSE(texto.contains(senha.toUtf8()));
    EXPECT_FALSE(texto.contains(senha.toUtf8().toBase64()));

    auto b = ComponenteConfigurado();
    TConfiguracoesCIOT &d = b->Configuracoes();
    // Loading into a second component ensures that the values checked below come from what was
    // stored and not from memory left in the first. The password must come back as well, though
    // the file has no Senha key.
    d.LerIni(ini);
    EXPECT_EQ(d.WebServices().Ambiente, caso.ambiente);
    EXPECT_EQ(d.Geral().Integradora, caso.integradora);
    EXPECT_EQ(d.Geral().VersaoDF, ve500);
    EXPECT_EQ(d.Geral().Usuario, u"transportadora"_s);
    EXPECT_EQ(d.Geral().Senha, senha);
    EXPECT_EQ(d.Geral().CNPJEmitente, u"11222333000181"_s);
    EXPECT_EQ(d.Geral().HashIntegrador, u"HASH-123"_s);
    EXPECT_FALSE(d.Geral().RetirarAcentos);
    EXPECT_TRUE(d.Arquivos().EmissaoPathCIOT);
    EXPECT_EQ(d.Arquivos().PathCIOT, u"/dados/ciot"_s);
    EXPECT_TRUE(d.Arquivos().SepararPorCNPJ);
}
INSTANTIATE_TEST_SUITE_P(Casos, IniCIOTTest, ::testing::Values(
    CasoIniCIOT{"producao_pamcard", taProducao, iPamcard},
    CasoIniCIOT{"homologacao_efrete", taHomologacao, ieFrete}),
    [](const auto &info) { return std::string(info.param.nome); });

// A provider or version number outside its list keeps the current setting; a bad
// environment is refused like the base configuration's.
TEST(TConfiguracoesCIOT, IniComNumerosInvalidos)
{
    auto c = ComponenteConfigurado();
    TConfiguracoesCIOT &conf = c->Configuracoes();
    // A provider other than the default ieFrete, so that keeping the current value can be told
    // apart from falling back to the default.
    conf.Geral().Integradora = iPamcard;
    // Usuario follows the two refused numbers and must still be read: a bad value is skipped
    // without ending the load.
    conf.LerIni(IniFile::FromText(u"[CIOT]\nIntegradora=9\nVersaoDF=3\nUsuario=novo\n"_s));
    EXPECT_EQ(conf.Geral().Integradora, iPamcard);
    EXPECT_EQ(conf.Geral().VersaoDF, ve500);
    EXPECT_EQ(conf.Geral().Usuario, u"novo"_s);
    EXPECT_EQ(mensagemDe<EZORoConversaoEnumeradoException>(
                  [&] { conf.LerIni(IniFile::FromText(u"[CIOT]\nAmbiente=5\n"_s)); }),
              u"5 não é valor válido para TZORoTipoAmbiente"_s);
}
} // namespace
