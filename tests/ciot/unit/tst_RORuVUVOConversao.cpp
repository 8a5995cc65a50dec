#include "REZaVOvException.h"
#include "component/RORuVUVOConversao.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {
// Provider texts: every value of each family, in order.
TEST(RORuVUVOConversao, TextosDoProvedor)
{
    EXPECT_EQ(tpTipoContaToStr(tcContaPagamentos), u"ContaPagamentos"_s);
    EXPECT_EQ(tpTipoEmbalagemToStr(teTanque), u"Tanque"_s);
    EXPECT_EQ(TpTipoViagemToStr(TAC_Agregado), u"TAC_Agregado"_s);
    EXPECT_EQ(TpTipoPagamentoToStr(eFRETE), u"eFRETE"_s);
    EXPECT_EQ(TpTipoCategoriaPagamentoToStr(tcpSemCategoria), u"SemCategoria"_s);
    EXPECT_EQ(TpUnidadeDeMedidaDaMercadoriaToStr(umKg), u"Kg"_s);
    EXPECT_EQ(TpViagemTipoDeCalculoToStr(QuebraIntegral), u"QuebraIntegral"_s);
    EXPECT_EQ(TpTipoProporcaoToStr(tpValorAbsoluto), u"Absoluto"_s);
    EXPECT_EQ(TpDiferencaFreteToStr(Integral), u"Integral"_s);
    EXPECT_EQ(TpDiferencaFreteBaseCalculoToStr(QuantidadeMenor), u"QuantidadeMenor"_s);
    EXPECT_EQ(TpEntregaDocumentacaoToStr(edNenhum), QString());
    EXPECT_EQ(TpEntregaDocumentacaoToStr(edCliente), u"Cliente"_s);
    EXPECT_EQ(TpTipoRodadoToStr(TpTipoRodado::trCavalo), u"Cavalo"_s);
    EXPECT_EQ(TpTipoCarroceriaToStr(TpTipoCarroceria::tcFechadaOuBau), u"FechadaOuBau"_s);
    EXPECT_EQ(tpTipoCargaToStr(tpGranelPressurizada), u"12"_s);
    EXPECT_EQ(tpTipoDocumentoPamcardToStr(tdpAutorizacaoSaida), u"13"_s);
    EXPECT_EQ(tpTipoContaToInt(tcContaPoupanca), 2);
    EXPECT_EQ(LayOutCIOTToServico(LayeFreteFaturamentoTransportadora), u"eFreteFaturamentoTransportadora"_s);
    EXPECT_EQ(LayOutCIOTToServico(LayANTT), u"ANTT"_s);
    EXPECT_EQ(VersaoCIOTToInt(ve500), 5);
    EXPECT_DOUBLE_EQ(VersaoCIOTToDbl(ve500), 5.0);
}

struct CasoStrTo
{
    const char *nome;
    std::function<int()> converte;
    int esperado;        // ordinal, when no error
    QString erro;        // message, when one
};
class StrToTest : public ::testing::TestWithParam<CasoStrTo> {};
TEST_P(StrToTest, Converte)
{
    const auto &c = GetParam();
    if (c.erro.isEmpty())
        EXPECT_EQ(c.converte(), c.esperado);
    else
        EXPECT_EQ(mensagemDe<EZORoException>([&] { c.converte(); }), c.erro);
}
INSTANTIATE_TEST_SUITE_P(Casos, StrToTest, ::testing::Values(
    CasoStrTo{"rodado", [] { return int(StrToTpTipoRodado(u"Truck"_s)); }, 1, {}},
    CasoStrTo{"rodado_minusculo", [] { return int(StrToTpTipoRodado(u"truck"_s)); }, 0, u"Valor string inválido para TpTipoRodado: truck"_s},
    CasoStrTo{"carroceria", [] { return int(StrToTpTipoCarroceria(u"Sider"_s)); }, 5, {}},
    CasoStrTo{"carroceria_ruim", [] { return int(StrToTpTipoCarroceria(u"Bau"_s)); }, 0, u"Valor string inválido para TpTipoCarroceria: Bau"_s},
    CasoStrTo{"proprietario", [] { return int(StrToTpTipoProprietario(u"CTC"_s)); }, 2, {}},
    CasoStrTo{"proprietario_ruim", [] { return int(StrToTpTipoProprietario(u"tac"_s)); }, 0, u"Valor string inválido para TpTipoProprietario: tac"_s},
    CasoStrTo{"estado", [] { return int(StrTotpEstadoCIOT(u"Encerrado"_s)); }, 1, {}},
    CasoStrTo{"estado_vazio", [] { return int(StrTotpEstadoCIOT(QString())); }, 0, u"Valor string inválido para TpEstadoCIOT: "_s},
    CasoStrTo{"carga", [] { return int(StrTotpTipoCarga(u"12"_s)); }, 12, {}},
    CasoStrTo{"carga_13", [] { return int(StrTotpTipoCarga(u"13"_s)); }, 0, u"Valor string inválido para tpTipoCarga: 13"_s},
    CasoStrTo{"operacao_32", [] { return int(IntToTpOperacao(32)); }, int(opConsultarCIOTGerado), {}},
    CasoStrTo{"operacao_33", [] { return int(IntToTpOperacao(33)); }, 0, u"Valor inteiro inválido para TpOperacao: 33"_s},
    CasoStrTo{"operacao_menos_1", [] { return int(IntToTpOperacao(-1)); }, 0, u"Valor inteiro inválido para TpOperacao: -1"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(RORuVUVOConversao, NomesDasOperacoes)
{
    EXPECT_EQ(TpOperacaoToStr(opLogin), u"Login"_s);
    EXPECT_EQ(TpOperacaoToStr(opAdicionar), u"Adicionar"_s);
    EXPECT_EQ(TpOperacaoToStr(opRegistrarQtdeMercadoriaDesembarque), u"RegistrarQtdeMercadoriaDesembarque"_s);
    EXPECT_EQ(TpOperacaoToStr(opConsultarCIOTGerado), u"ConsultarCIOTGerado"_s);
    EXPECT_EQ(TpOperacaoToInt(opConsultarExcecao), 31);
    for (int i = 0; i <= 32; ++i)
        EXPECT_FALSE(TpOperacaoToStr(IntToTpOperacao(i)).isEmpty()) << i;
}

struct CasoCodigo
{
    const char *nome;
    std::function<int(bool &)> converte;
    int esperado;
    bool ok;
};
class CodigoToTest : public ::testing::TestWithParam<CasoCodigo> {};
TEST_P(CodigoToTest, Converte)
{
    bool ok = !GetParam().ok;
    EXPECT_EQ(GetParam().converte(ok), GetParam().esperado);
    EXPECT_EQ(ok, GetParam().ok);
}
INSTANTIATE_TEST_SUITE_P(Casos, CodigoToTest, ::testing::Values(
    CasoCodigo{"pagamento_1", [](bool &ok) { return int(CodigoToTpTipoPagamento(ok, u"1"_s)); }, int(TransferenciaBancaria), true},
    CasoCodigo{"pagamento_0", [](bool &ok) { return int(CodigoToTpTipoPagamento(ok, u"0"_s)); }, int(TransferenciaBancaria), false},
    CasoCodigo{"pagamento_5", [](bool &ok) { return int(CodigoToTpTipoPagamento(ok, u"5"_s)); }, int(DepositoAgendado), true},
    CasoCodigo{"carga_12", [](bool &ok) { return int(CodigoTotpTipoCarga(ok, u"12"_s)); }, int(tpGranelPressurizada), true},
    CasoCodigo{"carga_13", [](bool &ok) { return int(CodigoTotpTipoCarga(ok, u"13"_s)); }, int(tpNaoAplicavel), false},
    CasoCodigo{"rodado_1", [](bool &ok) { return int(CodigoToTpTipoRodado(ok, u"1"_s)); }, int(TpTipoRodado::trTruck), true},
    CasoCodigo{"calculo_3", [](bool &ok) { return int(CodigoToTpViagemTipoDeCalculo(ok, u"3"_s)); }, int(QuebraIntegral), true},
    CasoCodigo{"calculo_0", [](bool &ok) { return int(CodigoToTpViagemTipoDeCalculo(ok, u"0"_s)); }, int(SemQuebra), false},
    CasoCodigo{"pessoa_2", [](bool &ok) { return int(CodigoTotpTipoPessoa(ok, u"2"_s)); }, int(tpJuridica), true},
    CasoCodigo{"categoria_vazio", [](bool &ok) { return int(CodigoToTpTipoCategoriaPagamento(ok, QString())); }, int(tcpAdiantamento), false},
    CasoCodigo{"base_2", [](bool &ok) { return int(CodigoToTpDiferencaFreteBaseCalculo(ok, u"2"_s)); }, int(QuantidadeMenor), true}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(RORuVUVOConversao, CodigosIniIdaEVolta)
{
    EXPECT_EQ(TpTipoPagamentoToCodigo(TransferenciaBancaria), u"1"_s);
    EXPECT_EQ(TpDiferencaFreteToCodigo(SemDiferenca), u"1"_s);
    EXPECT_EQ(TpTipoProporcaoToCodigo(tpValorAbsoluto), u"2"_s);
    EXPECT_EQ(tpTipoEmbalagemToCodigo(teTanque), u"9"_s);
    EXPECT_EQ(TpTipoCarroceriaToCodigo(TpTipoCarroceria::tcSider), u"5"_s);
    for (int i = 0; i <= 12; ++i) {
        bool ok = false;
        EXPECT_EQ(int(CodigoTotpTipoCarga(ok, tpTipoCargaToCodigo(tpTipoCarga(i)))), i);
        EXPECT_TRUE(ok);
    }
    for (int i = 0; i <= 4; ++i) {
        bool ok = false;
        EXPECT_EQ(int(CodigoToTpTipoCategoriaPagamento(ok, TpTipoCategoriaPagamentoToCodigo(TpTipoCategoriaPagamento(i)))), i);
        EXPECT_TRUE(ok);
    }
}
} // namespace
