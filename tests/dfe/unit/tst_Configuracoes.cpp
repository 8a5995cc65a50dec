#include "REZaVOv.h"
#include "REZaVOvConfiguracoes.h"
#include "PkiTeste.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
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
    EXPECT_EQ(comp->SSL().TimeOut, 5000);
}

TEST(Configuracoes, UF)
{
    auto comp = Componente();
    TWebServicesConf &ws = comp->Configuracoes().WebServices();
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
    ws.SetTentativas(0);
    EXPECT_EQ(ws.Tentativas(), 5);
    ws.SetTentativas(-3);
    EXPECT_EQ(ws.Tentativas(), 5);
    ws.SetIntervaloTentativas(999);
    EXPECT_EQ(ws.IntervaloTentativas(), 1000u);
    ws.SetIntervaloTentativas(1500);
    EXPECT_EQ(ws.IntervaloTentativas(), 1500u);

    ws.SetProxyHost(u"proxy.local"_s);
    ws.SetProxyPort(u"3128"_s);
    ws.SetTimeOut(9000);
    ws.SetSSLType(LT_TLSv1_3);
    c.Certificados().SetNumeroSerie(u" 1a 2b 3c "_s);
    EXPECT_EQ(c.Certificados().NumeroSerie(), u"1A2B3C"_s);
    EXPECT_EQ(comp->SSL().ProxyHost, u"proxy.local"_s);
    EXPECT_EQ(comp->SSL().ProxyPort, u"3128"_s);
    EXPECT_EQ(comp->SSL().TimeOut, 9000);
    EXPECT_EQ(comp->SSL().SSLType, LT_TLSv1_3);
    EXPECT_EQ(comp->SSL().NumeroSerie(), u"1A2B3C"_s);

    TGeralConf &g = c.Geral();
    g.SetSSLLib(libWinCrypt);
    EXPECT_EQ(g.SSLCryptLib(), cryWinCrypt);
    EXPECT_EQ(g.SSLHttpLib(), httpWinHttp);
    EXPECT_EQ(g.SSLXmlSignLib(), xsLibXml2);
    EXPECT_EQ(comp->SSL().SSLHttpLib, httpWinHttp);
    g.SetSSLHttpLib(httpWinINet);
    EXPECT_EQ(g.SSLLib(), libCustom);
    g.SetSSLHttpLib(httpWinHttp);
    EXPECT_EQ(g.SSLLib(), libWinCrypt);
    g.SetSSLLib(libCustom);
    EXPECT_EQ(g.SSLCryptLib(), cryWinCrypt);

    g.SetFormatoAlerta(u"sem marcas"_s);
    EXPECT_EQ(g.FormatoAlerta(), TGeralConf::FormatoAlertaPadrao());
    g.SetFormatoAlerta(u"%MSG%"_s);
    EXPECT_EQ(g.FormatoAlerta(), u"%MSG%"_s);

    TArquivosConf &a = c.Arquivos();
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
    EXPECT_TRUE(d.Arquivos().SepararPorMes());
    EXPECT_EQ(d.RespTec().IdCSRT, 7);
}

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
    a.SetSepararPorMes(caso.mes);
    a.SetSepararPorDia(caso.dia);
    a.SepararPorCNPJ = caso.cnpj;
    a.AdicionarLiteral = caso.literal;
    const QString base = caso.base.isEmpty() ? QString() : QDir(PastaBaseTeste()).filePath(caso.base);
    const QString pasta = a.GetPath(base, u"MDFe"_s, u"11.222.333/0001-81"_s, {}, TDateTime::Encode(2025, 3, 5));
    EXPECT_EQ(pasta, QDir(PastaBaseTeste()).filePath(caso.esperado));
    EXPECT_TRUE(QFileInfo(pasta).isDir());
}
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
    EXPECT_EQ(a.GetPath({}, u"MDFe"_s), PastaBaseTeste() + u"/Docs/11222333000181"_s);
    // The order was filled once: flags switched on later change nothing.
    a.AdicionarLiteral = true;
    a.SepararPorAno = true;
    EXPECT_EQ(a.GetPath({}, u"MDFe"_s), PastaBaseTeste() + u"/Docs/11222333000181"_s);
    a.OrdenacaoPath.clear();
    EXPECT_EQ(a.GetPath({}, u"MDFe"_s, {}, {}, TDateTime::Encode(2024, 1, 2)),
              PastaBaseTeste() + u"/Docs/11222333000181/2024/MDFe"_s);
}

TEST(Configuracoes, LerParamsDeArquivo)
{
    auto comp = Componente();
    const QString nome = QDir(PastaBaseTeste()).filePath(u"nao-existe.ini"_s);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { comp->Configuracoes().LerParams(nome); }),
              u"Arquivo de Parâmetro não encontrado: "_s + nome);
}
