/*
 * Tests the component's configuration groups: defaults, setters that correct or refuse values,
 * copying, the building of save folders and the round trip through an INI file. Some setters also
 * pass their value on to the component's SSL facade, so the tests read both sides. For the round
 * trip PreencheTudo fills a configuration, GravaIni writes it and a second component reads it
 * back; the passwords travel in a separate file instead of the INI. Writer and reader need the
 * same SessaoIni, which names one of the INI sections.
 */
#include "REZaVOv.h"
#include "REZaVOvConfiguracoes.h"
#include "PkiTeste.h"
#include "TestSupport.h"
#include "ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
// Builds a new component on each call, so a test starts from the defaults and not from what
// another test set.
std::unique_ptr<TREZaVOv> Componente()
{
    return TREZaVOv::Novo<TREZaVOv>();
}
} // namespace

TEST(Configuracoes, Padroes)
{
    auto comp = Componente();
    const TConfiguracoes &c = comp->Configuracoes();
    EXPECT_EQ(c.WebServices().UF(), u"SP"_s);
    EXPECT_EQ(c.WebServices().UFCodigo(), 35);
    EXPECT_EQ(c.WebServices().Ambiente, taHomologacao);
    // This code is not the enum's number: homologação has code 2 here but is stored as 1 in the
    // INI, as the ConfiguracoesIniAmbiente cases show.
    EXPECT_EQ(c.WebServices().AmbienteCodigo(), 2);
    EXPECT_EQ(c.WebServices().Tentativas(), 5);
    EXPECT_EQ(c.WebServices().IntervaloTentativas(), 1000u);
    EXPECT_EQ(c.WebServices().TimeOut(), 5000);
    EXPECT_EQ(c.WebServices().SSLType(), LT_TLSv1_2);
    EXPECT_EQ(c.WebServices().QuebradeLinha, u"|"_s);
    EXPECT_EQ(c.WebServices().ResourceName, u"ZORoServicos"_s);
    EXPECT_EQ(c.Geral().SSLCryptLib(), cryNone);
    EXPECT_EQ(c.Geral().SSLHttpLib(), httpNone);
    EXPECT_EQ(c.Geral().SSLXmlSignLib(), xsNone);
    EXPECT_EQ(c.Geral().SSLLib(), libNone);
    EXPECT_TRUE(c.Geral().Salvar);
    EXPECT_TRUE(c.Geral().ValidarDigest);
    EXPECT_EQ(c.Geral().FormaEmissaoCodigo(), 1);
    EXPECT_TRUE(c.Certificados().VerificarValidade);
    EXPECT_TRUE(c.Arquivos().Salvar);
    // Folders default beside the program, with a trailing separator.
    EXPECT_EQ(c.Arquivos().PathSalvar(), PastaBaseTeste() + u"/Docs/"_s);
    EXPECT_EQ(c.Arquivos().PathSchemas(), PastaBaseTeste() + u"/Schemas/"_s);
    EXPECT_EQ(c.Arquivos().IniServicos(), PastaBaseTeste() + u"/ZORoServicos.ini"_s);
    // The facade starts in step with the configured timeout, before any setter has been called.
    EXPECT_EQ(comp->SSL().TimeOut, 5000);
}

TEST(Configuracoes, UF)
{
    auto comp = Componente();
    TWebServicesConf &ws = comp->Configuracoes().WebServices();
    // RS differs from the default SP, so a refused value that reset the state to the default would
    // show up below.
    ws.SetUF(u"RS"_s);
    EXPECT_EQ(ws.UFCodigo(), 43);
    // An unknown or lower-case state is refused and the current one stays.
    for (const QString &ruim : {u"sp"_s, u"XX"_s, QString(), u"EX"_s}) {
        EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { ws.SetUF(ruim); }), u"UF inválida: \"%1\""_s.arg(ruim));
        EXPECT_EQ(ws.UF(), u"RS"_s);
        EXPECT_EQ(ws.UFCodigo(), 43);
    }
}

TEST(Configuracoes, SettersQueCorrigemOuRepassam)
{
    auto comp = Componente();
    TConfiguracoes &c = comp->Configuracoes();
    TWebServicesConf &ws = c.WebServices();
    // Zero and negative counts end up as 5 attempts, so a call is never configured to make none.
    ws.SetTentativas(0);
    EXPECT_EQ(ws.Tentativas(), 5);
    ws.SetTentativas(-3);
    EXPECT_EQ(ws.Tentativas(), 5);
    // 1000 is the lower bound: 999 is raised to it, while 1500 is kept.
    ws.SetIntervaloTentativas(999);
    EXPECT_EQ(ws.IntervaloTentativas(), 1000u);
    ws.SetIntervaloTentativas(1500);
    EXPECT_EQ(ws.IntervaloTentativas(), 1500u);

    ws.SetProxyHost(u"proxy.local"_s);
    ws.SetProxyPort(u"3128"_s);
    ws.SetTimeOut(9000);
    ws.SetSSLType(LT_TLSv1_3);
    // Blanks are dropped and letters raised, so " 1a 2b 3c " becomes 1A2B3C, and the facade has to
    // receive the corrected form.
    c.Certificados().SetNumeroSerie(u" 1a 2b 3c "_s);
    EXPECT_EQ(c.Certificados().NumeroSerie(), u"1A2B3C"_s);
    EXPECT_EQ(comp->SSL().ProxyHost, u"proxy.local"_s);
    EXPECT_EQ(comp->SSL().ProxyPort, u"3128"_s);
    EXPECT_EQ(comp->SSL().TimeOut, 9000);
    EXPECT_EQ(comp->SSL().SSLType, LT_TLSv1_3);
    EXPECT_EQ(comp->SSL().NumeroSerie(), u"1A2B3C"_s);

    TGeralConf &g = c.Geral();
    // One preset fills in the three library choices, and the facade follows with the HTTP one.
    g.SetSSLLib(libWinCrypt);
    EXPECT_EQ(g.SSLCryptLib(), cryWinCrypt);
    EXPECT_EQ(g.SSLHttpLib(), httpWinHttp);
    EXPECT_EQ(g.SSLXmlSignLib(), xsLibXml2);
    EXPECT_EQ(comp->SSL().SSLHttpLib, httpWinHttp);
    // SSLLib follows the three choices: WinINet beside the other two fits no preset and gives
    // libCustom, and going back to WinHttp matches libWinCrypt again. Setting libCustom directly
    // leaves the three choices as they are.
    g.SetSSLHttpLib(httpWinINet);
    EXPECT_EQ(g.SSLLib(), libCustom);
    g.SetSSLHttpLib(httpWinHttp);
    EXPECT_EQ(g.SSLLib(), libWinCrypt);
    g.SetSSLLib(libCustom);
    EXPECT_EQ(g.SSLCryptLib(), cryWinCrypt);

    // A format without a marker has no place for the message, so the default is used instead;
    // %MSG% alone is enough.
    g.SetFormatoAlerta(u"sem marcas"_s);
    EXPECT_EQ(g.FormatoAlerta(), TGeralConf::FormatoAlertaPadrao());
    g.SetFormatoAlerta(u"%MSG%"_s);
    EXPECT_EQ(g.FormatoAlerta(), u"%MSG%"_s);

    TArquivosConf &a = c.Arquivos();
    // Day folders depend on the month: switching the day on switches the month on, and switching
    // the month off switches the day off.
    a.SetSepararPorDia(true);
    EXPECT_TRUE(a.SepararPorMes());
    a.SetSepararPorMes(false);
    EXPECT_FALSE(a.SepararPorDia());
}

TEST(Configuracoes, SenhaEmbaralhadaEPassadaAoFacade)
{
    auto comp = Componente();
    TCertificadosConf &cert = comp->Configuracoes().Certificados();
    cert.SetSenha("segredo");
    const QByteArray chave = cert.ChaveSenha();
    EXPECT_EQ(cert.Senha(), "segredo");
    cert.SetSenha("segredo");
    EXPECT_EQ(cert.ChaveSenha(), chave);   // same password: nothing changes

    // The facade got it in plain: the test certificate opens.
    cert.SetDadosPFX(TPkiTeste::Instancia().ClientePfx);
    cert.SetSenha(TPkiTeste::kSenha);
    EXPECT_EQ(comp->SSL().CertCNPJ(), QString::fromLatin1(TPkiTeste::kCnpjCliente));
}

TEST(Configuracoes, AssignCopiaOsGrupos)
{
    auto origem = Componente();
    TConfiguracoes &o = origem->Configuracoes();
    // MG, taProducao, 9 attempts and libOpenSSL all differ from the defaults, so a group left out
    // of the copy would show.
    o.WebServices().SetUF(u"MG"_s);
    o.WebServices().Ambiente = taProducao;
    o.WebServices().SetTentativas(9);
    o.Geral().SetSSLLib(libOpenSSL);
    o.Certificados().SetSenha("x1");
    o.Arquivos().SetSepararPorDia(true);
    o.RespTec().IdCSRT = 7;

    auto destino = Componente();
    destino->Configuracoes().Assign(o);
    const TConfiguracoes &d = destino->Configuracoes();
    EXPECT_EQ(d.WebServices().UFCodigo(), 31);
    EXPECT_EQ(d.WebServices().Ambiente, taProducao);
    EXPECT_EQ(d.WebServices().Tentativas(), 9);
    EXPECT_EQ(d.Geral().SSLLib(), libOpenSSL);
    EXPECT_EQ(d.Certificados().Senha(), "x1");
    // Only the day was set on the source; the month came on with it and has to be copied too.
    EXPECT_TRUE(d.Arquivos().SepararPorMes());
    EXPECT_EQ(d.RespTec().IdCSRT, 7);
}

// The switches and the expected folder for one GetPath call. Both paths are relative so that the
// cases do not depend on where the test runs.
struct CasoPath
{
    const char *nome;
    bool ano, mes, dia, cnpj, literal;
    QString base;      // relative to the base folder, "" for PathSalvar
    QString esperado;  // relative to the base folder
};
class GetPath : public ::testing::TestWithParam<CasoPath> {};
TEST_P(GetPath, MontaEcriaAPasta)
{
    auto comp = Componente();
    TArquivosConf &a = comp->Configuracoes().Arquivos();
    const CasoPath &caso = GetParam();
    a.SepararPorAno = caso.ano;
    // The order matters: switching the month off also clears the day, so the day is set after it.
    a.SetSepararPorMes(caso.mes);
    a.SetSepararPorDia(caso.dia);
    a.SepararPorCNPJ = caso.cnpj;
    a.AdicionarLiteral = caso.literal;
    // An empty base has to reach GetPath still empty, so that it falls back to PathSalvar; joined
    // with the base folder it would name that folder instead.
    const QString base = caso.base.isEmpty() ? QString() : QDir(PastaBaseTeste()).filePath(caso.base);
    // The CNPJ goes in with its punctuation and is expected as the digits 11222333000181; its
    // slash would otherwise split the folder in two.
    const QString pasta = a.GetPath(base, u"MDFe"_s, u"11.222.333/0001-81"_s, {}, TDateTime::Encode(2025, 3, 5));
    // filePath keeps a trailing separator, so the cases ending in "/" also fix whether GetPath
    // leaves one.
    EXPECT_EQ(pasta, QDir(PastaBaseTeste()).filePath(caso.esperado));
    EXPECT_TRUE(QFileInfo(pasta).isDir());
}
// With the date 2025-03-05 the month folder depends on the year: without a year level it is
// 202503, below one it is 03. With no switch on, the result is the save folder itself. When the
// base already ends in MDFe, with or without a separator, the literal is not added a second time.
INSTANTIATE_TEST_SUITE_P(Casos, GetPath, ::testing::Values(
    CasoPath{"mes_e_dia_sem_ano", false, true, true, false, false, {}, u"Docs/202503/05"_s},
    CasoPath{"ano_mes_dia", true, true, true, false, false, {}, u"Docs/2025/03/05"_s},
    CasoPath{"so_dia_nada", false, false, false, false, false, {}, u"Docs/"_s},
    CasoPath{"cnpj_e_literal", false, false, false, true, true, {}, u"Docs/11222333000181/MDFe"_s},
    CasoPath{"literal_ja_no_fim", false, false, false, false, true, u"saida/MDFe"_s, u"saida/MDFe"_s},
    CasoPath{"literal_no_fim_com_barra", false, false, false, false, true, u"saida/MDFe/"_s, u"saida/MDFe/"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// The save folder's getter adds a trailing separator: a folder already named after the literal
// does not get it again.
TEST(Configuracoes, GetPathPastaSalvarQueJaTerminaNoLiteral)
{
    auto comp = Componente();
    TArquivosConf &a = comp->Configuracoes().Arquivos();
    a.SetPathSalvar(QDir(PastaBaseTeste()).filePath(u"p/MDFe"_s));
    a.AdicionarLiteral = true;
    EXPECT_EQ(a.GetPath({}, u"MDFe"_s), PastaBaseTeste() + u"/p/MDFe/"_s);
    // GetPath creates the folder it returns, so a doubled literal would have left this one on
    // disk.
    EXPECT_FALSE(QFileInfo::exists(PastaBaseTeste() + u"/p/MDFe/MDFe"_s));
}

TEST(Configuracoes, GetPathOrdemFicaEUsaCnpjDoCertificado)
{
    auto comp = Componente();
    TConfiguracoes &c = comp->Configuracoes();
    c.Certificados().SetDadosPFX(TPkiTeste::Instancia().ClientePfx);
    c.Certificados().SetSenha(TPkiTeste::kSenha);
    TArquivosConf &a = c.Arquivos();
    a.SepararPorCNPJ = true;
    // No CNPJ is passed, so it is taken from the certificate loaded above.
    EXPECT_EQ(a.GetPath({}, u"MDFe"_s), PastaBaseTeste() + u"/Docs/11222333000181"_s);
    // The order was filled once: flags switched on later change nothing.
    a.AdicionarLiteral = true;
    a.SepararPorAno = true;
    EXPECT_EQ(a.GetPath({}, u"MDFe"_s), PastaBaseTeste() + u"/Docs/11222333000181"_s);
    // Emptying the order makes the next call rebuild it from the switches now on: the CNPJ first,
    // then the year, and the literal last.
    a.OrdenacaoPath.clear();
    EXPECT_EQ(a.GetPath({}, u"MDFe"_s, {}, {}, TDateTime::Encode(2024, 1, 2)),
              PastaBaseTeste() + u"/Docs/11222333000181/2024/MDFe"_s);
}

TEST(Configuracoes, LerParamsDeArquivo)
{
    auto comp = Componente();
    // A missing file is reported with its full path instead of silently leaving the current
    // settings in place.
    const QString nome = QDir(PastaBaseTeste()).filePath(u"nao-existe.ini"_s);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { comp->Configuracoes().LerParams(nome); }),
              u"Arquivo de Parâmetro não encontrado: "_s + nome);
}

// --- INI -----------------------------------------------------------------------------------

namespace {
// ufCodigo is the numeric code expected for uf after reading back, 31 for MG and 13 for AM; it is
// not written to the INI.
struct CasoIni
{
    const char *nome;
    TZORoTipoAmbiente ambiente;
    QString uf;
    int ufCodigo;
};

// Every setting the INI carries away from its default, with passwords that would show in a
// scrambled or Base64 form too.
void PreencheTudo(TConfiguracoes &c, const CasoIni &caso)
{
    TGeralConf &g = c.Geral();
    g.SetSSLLib(libOpenSSL);
    // Has to follow SetSSLLib, which would overwrite it. OpenSSL together with XmlSec fits no
    // preset.
    g.SetSSLXmlSignLib(xsXmlSec);   // libCustom
    g.FormaEmissao = teContingencia;
    g.Salvar = false;
    g.ExibirErroSchema = false;
    g.SetFormatoAlerta(u"%DESCRICAO%: %MSG%"_s);
    g.RetirarAcentos = false;
    g.RetirarEspacos = false;
    g.IdentarXML = true;
    g.ValidarDigest = false;

    TWebServicesConf &w = c.WebServices();
    w.SetUF(caso.uf);
    w.Ambiente = caso.ambiente;
    w.TimeZoneConf = {TModoFusoHorario::tmManual, u"-04:00"_s};
    w.SetProxyHost(u"proxy.interno"_s);
    w.SetProxyPort(u"3128"_s);
    w.SetProxyUser(u"usuario.proxy"_s);
    // Holds characters that have a meaning in INI syntax and an accented letter, which all have to
    // survive storage.
    w.SetProxyPass(u"Pr0xy-sênha;=[x]"_s);
    w.Salvar = true;
    w.SetTimeOut(12345);
    w.SetTimeOutPorThread(true);
    w.Visualizar = true;
    w.AjustaAguardaConsultaRet = true;
    // Above 2147483647, the largest signed 32-bit value, so reading it back through a signed int
    // would show.
    w.AguardarConsultaRet = 3000000000u;
    w.SetIntervaloTentativas(2500);
    w.SetTentativas(8);
    w.SetSSLType(LT_TLSv1_3);
    w.QuebradeLinha = u";"_s;

    TCertificadosConf &ct = c.Certificados();
    ct.SetURLPFX(u"https://127.0.0.1/cert.pfx"_s);
    ct.SetArquivoPFX(u"/certs/empresa.pfx"_s);
    // The length is given because the zero byte would end a C string: 4 binary bytes, the 4 of "
    // pfx" and the literal's own terminator make 9.
    ct.SetDadosPFX(QByteArray("\x30\x82\x00\xff pfx", 9));
    ct.SetSenha("C3rt-s3nha-única");
    ct.SetNumeroSerie(u"ab 12 cd"_s);
    ct.VerificarValidade = false;

    TArquivosConf &a = c.Arquivos();
    a.SetPathSalvar(u"/dados/docs"_s);
    a.SetPathSchemas(u"/dados/schemas/"_s);
    a.SetIniServicos(u"/dados/servicos.ini"_s);
    a.Salvar = false;
    a.AdicionarLiteral = true;
    a.SepararPorCNPJ = true;
    a.SepararPorIE = true;
    a.SepararPorModelo = true;
    a.SepararPorAno = true;
    // Turns the month on as well, which is why SepararPorMes is expected true after reading
    // although nothing here sets it directly.
    a.SetSepararPorDia(true);
    a.DownloadDFe = {u"/dados/down"_s, true};

    c.RespTec().IdCSRT = 42;
    c.RespTec().CSRT = u"CSRT-CODIGO"_s;
}

// The comparison is between lists, so the order counts as well as the names. IdSenhas is here, but
// there is no key for a password.
const QStringList kChavesDFe = {u"SSLCryptLib"_s, u"SSLHttpLib"_s, u"SSLXmlSignLib"_s, u"UF"_s, u"TimeZone.Modo"_s,
                                u"TimeZone.Str"_s, u"IdSenhas"_s, u"URLPFX"_s, u"ArquivoPFX"_s, u"DadosPFX"_s,
                                u"NumeroSerie"_s, u"VerificarValidade"_s};
// These go to the section that SessaoIni names. The comparison is exact, so a new setting needs
// its key here at the position where it is written.
const QStringList kChavesSessao = {
    u"FormaEmissao"_s, u"SalvarGer"_s, u"ExibirErroSchema"_s, u"FormatoAlerta"_s, u"RetirarAcentos"_s,
    u"RetirarEspacos"_s, u"IdentarXML"_s, u"ValidarDigest"_s, u"Ambiente"_s, u"SalvarWS"_s, u"Timeout"_s,
    u"TimeoutPorThread"_s, u"Visualizar"_s, u"AjustaAguardaConsultaRet"_s, u"AguardarConsultaRet"_s,
    u"IntervaloTentativas"_s, u"Tentativas"_s, u"SSLType"_s, u"QuebradeLinha"_s, u"PathSalvar"_s, u"PathSchemas"_s,
    u"IniServicos"_s, u"SalvarArq"_s, u"AdicionarLiteral"_s, u"SepararPorCNPJ"_s, u"SepararPorIE"_s,
    u"SepararPorModelo"_s, u"SepararPorAno"_s, u"SepararPorMes"_s, u"SepararPorDia"_s, u"Download.PathDownload"_s,
    u"Download.SepararPorNome"_s, u"IdCSRT"_s, u"CSRT"_s};

// Automatic saving is switched off, so the changes reach the disk together with the one Save at
// the end.
void GravaIni(const TConfiguracoes &c, const QString &nome)
{
    IniFile ini(nome);
    ini.SetAutoSave(false);
    c.GravarIni(ini);
    ini.Save();
}

// Writer and reader have to name the same section, or the reader would not find the settings
// stored under it.
std::unique_ptr<TREZaVOv> ComponenteComSessao()
{
    auto comp = Componente();
    comp->Configuracoes().SessaoIni = u"Teste"_s;
    return comp;
}
} // namespace

class ConfiguracoesIni : public ::testing::TestWithParam<CasoIni> {};
TEST_P(ConfiguracoesIni, IdaEVoltaSemSenhaNoIni)
{
    const CasoIni &caso = GetParam();
    const QString nomeIni = QDir(PastaBaseTeste()).filePath(u"config.ini"_s);
    // An older file with passwords in it loses them when written.
    QFile antigo(nomeIni);
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    // Both sections start with a Senha key; the exact key lists below would fail if writing kept
    // either of them.
    antigo.write("[DFe]\r\nSenha=QzNydC1zM25oYQ==\r\n[Proxy]\r\nSenha=cHJveHk=\r\n");
    antigo.close();

    auto origem = ComponenteComSessao();
    PreencheTudo(origem->Configuracoes(), caso);
    GravaIni(origem->Configuracoes(), nomeIni);
    // Loaded again from the file, so the checks see what reached the disk and not the writer's
    // memory.
    const IniFile gravado(nomeIni);
    EXPECT_EQ(gravado.Keys(u"DFe"_s), kChavesDFe);
    EXPECT_EQ(gravado.Keys(u"Proxy"_s), (QStringList{u"Servidor"_s, u"Porta"_s, u"Usuario"_s}));
    EXPECT_EQ(gravado.Keys(u"Teste"_s), kChavesSessao);
    // Stored as the enum's number, not as the code that AmbienteCodigo gives.
    EXPECT_EQ(gravado.ReadString(u"Teste"_s, u"Ambiente"_s), QString::number(int(caso.ambiente)));

    // No password in any form: plain, UTF-8 bytes or Base64.
    const QByteArray texto = LeArquivo(nomeIni);
    // Each password is searched for as UTF-8 bytes and in Base64, the form in which the password
    // file keeps it.
    for (const QByteArray &senha : {QByteArray("C3rt-s3nha-única"), u"Pr0xy-sênha;=[x]"_s.toUtf8()}) {
        EXPECT_FALSE(texto.contains(senha));
        EXPECT_FALSE(texto.contains(senha.toBase64()));
    }

    // The password file is the owner's only and holds them in Base64, not in plain.
    const QString arquivoSenhas = origem->Configuracoes().ArquivoSenhas().Caminho();
    struct stat modo{};
    ASSERT_EQ(::stat(QFile::encodeName(arquivoSenhas).constData(), &modo), 0);
    // st_mode also carries the file type, so the mask keeps just the nine permission bits; 0600 is
    // read and write for the owner alone.
    EXPECT_EQ(modo.st_mode & 0777, 0600u);
    EXPECT_FALSE(LeArquivo(arquivoSenhas).contains("C3rt-s3nha"));

    // A new component, so a setting that was not read shows up as its default. The INI holds no
    // password, so the ones checked below have to come from the password file.
    auto destino = ComponenteComSessao();
    TConfiguracoes &d = destino->Configuracoes();
    d.LerIni(gravado);
    const TGeralConf &g = d.Geral();
    EXPECT_EQ(g.SSLCryptLib(), cryOpenSSL);
    EXPECT_EQ(g.SSLHttpLib(), httpOpenSSL);
    EXPECT_EQ(g.SSLXmlSignLib(), xsXmlSec);
    // SSLLib has no key of its own in the INI; it follows from the three libraries just read.
    EXPECT_EQ(g.SSLLib(), libCustom);
    EXPECT_EQ(g.FormaEmissao, teContingencia);
    EXPECT_FALSE(g.Salvar || g.ExibirErroSchema || g.RetirarAcentos || g.RetirarEspacos || g.ValidarDigest);
    EXPECT_TRUE(g.IdentarXML);
    EXPECT_EQ(g.FormatoAlerta(), u"%DESCRICAO%: %MSG%"_s);

    const TWebServicesConf &w = d.WebServices();
    EXPECT_EQ(w.UF(), caso.uf);
    // Only UF is stored, so the code has to be worked out again on reading.
    EXPECT_EQ(w.UFCodigo(), caso.ufCodigo);
    EXPECT_EQ(w.Ambiente, caso.ambiente);
    EXPECT_EQ(w.TimeZoneConf, (TTimeZoneConf{TModoFusoHorario::tmManual, u"-04:00"_s}));
    EXPECT_EQ(w.ProxyHost(), u"proxy.interno"_s);
    EXPECT_EQ(w.ProxyPort(), u"3128"_s);
    EXPECT_EQ(w.ProxyUser(), u"usuario.proxy"_s);
    EXPECT_EQ(w.ProxyPass(), u"Pr0xy-sênha;=[x]"_s);
    EXPECT_TRUE(w.Salvar && w.TimeOutPorThread() && w.Visualizar && w.AjustaAguardaConsultaRet);
    EXPECT_EQ(w.TimeOut(), 12345);
    EXPECT_EQ(w.AguardarConsultaRet, 3000000000u);
    EXPECT_EQ(w.IntervaloTentativas(), 2500u);
    EXPECT_EQ(w.Tentativas(), 8);
    EXPECT_EQ(w.SSLType(), LT_TLSv1_3);
    EXPECT_EQ(w.QuebradeLinha, u";"_s);
    // The facade follows what was read.
    EXPECT_EQ(destino->SSL().ProxyPass, u"Pr0xy-sênha;=[x]"_s);
    EXPECT_EQ(destino->SSL().TimeOut, 12345);

    const TCertificadosConf &ct = d.Certificados();
    EXPECT_EQ(ct.URLPFX(), u"https://127.0.0.1/cert.pfx"_s);
    EXPECT_EQ(ct.ArquivoPFX(), u"/certs/empresa.pfx"_s);
    EXPECT_EQ(ct.DadosPFX(), QByteArray("\x30\x82\x00\xff pfx", 9));
    EXPECT_EQ(ct.Senha(), QByteArray("C3rt-s3nha-única"));
    EXPECT_EQ(ct.NumeroSerie(), u"AB12CD"_s);
    EXPECT_FALSE(ct.VerificarValidade);

    const TArquivosConf &a = d.Arquivos();
    // PathSalvar was set without a trailing separator and gains one; PathSchemas, set with one,
    // does not get a second.
    EXPECT_EQ(a.PathSalvar(), u"/dados/docs/"_s);
    EXPECT_EQ(a.PathSchemas(), u"/dados/schemas/"_s);
    EXPECT_EQ(a.IniServicos(), u"/dados/servicos.ini"_s);
    EXPECT_FALSE(a.Salvar);
    EXPECT_TRUE(a.AdicionarLiteral && a.SepararPorCNPJ && a.SepararPorIE && a.SepararPorModelo && a.SepararPorAno
                && a.SepararPorMes() && a.SepararPorDia());
    EXPECT_EQ(a.DownloadDFe, (TDownloadConf{u"/dados/down"_s, true}));

    EXPECT_EQ(d.RespTec().IdCSRT, 42);
    EXPECT_EQ(d.RespTec().CSRT, u"CSRT-CODIGO"_s);

    // Emptied passwords are written as such and read back empty.
    origem->Configuracoes().Certificados().SetSenha({});
    origem->Configuracoes().WebServices().SetProxyPass({});
    GravaIni(origem->Configuracoes(), nomeIni);
    d.LerIni(IniFile(nomeIni));
    EXPECT_EQ(d.Certificados().Senha(), QByteArray());
    EXPECT_EQ(d.WebServices().ProxyPass(), QString());
}
// Production is stored as 0 and homologação as 1, so both numbers make the round trip.
INSTANTIATE_TEST_SUITE_P(Casos, ConfiguracoesIni, ::testing::Values(
    CasoIni{"producao", taProducao, u"MG"_s, 31},
    CasoIni{"homologacao", taHomologacao, u"AM"_s, 13}),
    [](const auto &info) { return std::string(info.param.nome); });

// esperado is only compared when erro is empty. In the error cases the environment has to stay at
// the default.
struct CasoAmbiente
{
    const char *nome;
    QString ambiente;
    bool validar;
    QString erro;               // empty: read without error
    TZORoTipoAmbiente esperado; // when read
};
class ConfiguracoesIniAmbiente : public ::testing::TestWithParam<CasoAmbiente> {};
TEST_P(ConfiguracoesIniAmbiente, ValidaOuMantem)
{
    const CasoAmbiente &caso = GetParam();
    auto comp = ComponenteComSessao();
    TConfiguracoes &c = comp->Configuracoes();
    // UF is read before Ambiente and Tentativas after it, so the two show how far reading got when
    // Ambiente is refused.
    const IniFile ini = IniFile::FromText(u"[DFe]\nUF=RS\n[Teste]\nAmbiente=%1\nTentativas=9\n"_s.arg(caso.ambiente));
    if (caso.erro.isEmpty()) {
        c.LerIni(ini, caso.validar);
        EXPECT_EQ(c.WebServices().Ambiente, caso.esperado);
        EXPECT_EQ(c.WebServices().Tentativas(), 9);
    } else {
        // A read that throws is not undone: UF is already RS, while Ambiente and Tentativas still
        // have their defaults.
        EXPECT_EQ(mensagemDe<EZORoConversaoEnumeradoException>([&] { c.LerIni(ini, caso.validar); }), caso.erro);
        EXPECT_EQ(c.WebServices().Ambiente, taHomologacao);
        EXPECT_EQ(c.WebServices().Tentativas(), 5);   // keys after it are not read
    }
    EXPECT_EQ(c.WebServices().UF(), u"RS"_s);         // keys before it are
}
// The valid numbers are 0 and 1. With validation on, 2, -1 and the letter P throw, quoting the
// text found. With it off, 2 is ignored, the current environment stays and reading goes on, so
// Tentativas still becomes 9.
INSTANTIATE_TEST_SUITE_P(Casos, ConfiguracoesIniAmbiente, ::testing::Values(
    CasoAmbiente{"producao", u"0"_s, true, {}, taProducao},
    CasoAmbiente{"homologacao", u"1"_s, true, {}, taHomologacao},
    CasoAmbiente{"dois", u"2"_s, true, u"2 não é valor válido para TZORoTipoAmbiente"_s, {}},
    CasoAmbiente{"negativo", u"-1"_s, true, u"-1 não é valor válido para TZORoTipoAmbiente"_s, {}},
    CasoAmbiente{"texto", u"P"_s, true, u"P não é valor válido para TZORoTipoAmbiente"_s, {}},
    CasoAmbiente{"dois_sem_validar", u"2"_s, false, {}, taHomologacao}),
    [](const auto &info) { return std::string(info.param.nome); });

// Numbers that name no value keep the current setting; a password id that is not ours is no id.
TEST(ConfiguracoesLerIni, ForaDaFaixaMantemOsValores)
{
    auto comp = ComponenteComSessao();
    TConfiguracoes &c = comp->Configuracoes();
    // Set beforehand, so that a password that is kept can be told from one that was cleared.
    c.Certificados().SetSenha("atual");
    // The library, time zone, emission and SSL type numbers match no enum value, so the defaults
    // stay, and the interval of -5 ends at the minimum of 1000. The id holds path characters and
    // must not lead to any password file.
    c.LerIni(IniFile::FromText(u"[DFe]\nSSLCryptLib=9\nSSLHttpLib=-1\nTimeZone.Modo=3\nIdSenhas=../x]\n"
                               "[Teste]\nFormaEmissao=9\nSSLType=8\nIntervaloTentativas=-5\n"_s));
    EXPECT_EQ(c.Geral().SSLCryptLib(), cryNone);
    EXPECT_EQ(c.Geral().SSLHttpLib(), httpNone);
    EXPECT_EQ(c.WebServices().TimeZoneConf.ModoDeteccao, TModoFusoHorario::tmPorUF);
    EXPECT_EQ(c.Geral().FormaEmissao, teNormal);
    EXPECT_EQ(c.WebServices().SSLType(), LT_TLSv1_2);
    EXPECT_EQ(c.WebServices().IntervaloTentativas(), 1000u);
    EXPECT_EQ(c.Certificados().Senha(), "atual");
}
