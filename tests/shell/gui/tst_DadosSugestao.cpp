#include "tst_LoginBanco.h"

#include "uEmailSugestao.h"

namespace {
// The contact window's company data come from the shared queries of DMConexao.
TEST(DadosSugestao, EmitenteDaConexaoEVersaoDoPdv)
{
    EXIGE_POSTGRES();
    EmpresaTeste empresa(servidor, u"Transportes Alfa Ltda"_s);
    empresa.Executa(u"update emitente set cnpjcpf = '11.222.333/0001-81'"_s);
    empresa.Executa(u"insert into dadospaf (versao) values ('3.2')"_s);
    GravaArquivoIni(servidor, empresa.Nome());
    RespondedorTeste respondedor;
    ModulosLogin m;
    ASSERT_TRUE(CarregaListaBancos().has_value());
    ASSERT_TRUE(AtivarDB());

    // Before the company queries are opened only the PDV version is known.
    TDadosSugestao dados = LeDadosSugestao();
    EXPECT_TRUE(dados.razaoSocial.isEmpty());
    EXPECT_EQ(dados.versaoPdv, u"3.2"_s);

    ReabreConfiguracaoEmitente();
    empresa.Executa(u"update dadospaf set versao = '3.3'"_s);
    dados = LeDadosSugestao();
    EXPECT_EQ(dados.razaoSocial, u"Transportes Alfa Ltda"_s);
    EXPECT_EQ(dados.cnpjCpf, u"11.222.333/0001-81"_s);
    EXPECT_EQ(dados.versaoPdv, u"3.3"_s);
    EXPECT_TRUE(respondedor.Alertas().isEmpty()) << respondedor.Textos().join(u'|').toStdString();
}
} // namespace
