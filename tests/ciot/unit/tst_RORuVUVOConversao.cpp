/*
 * Pins the conversions between the CIOT enumerations and their texts, codes and numbers. Tables of
 * cases hold callables, so functions over unrelated enumerations share one test body, with results
 * compared as text lists or as integers. The two families of parsers fail differently: those
 * taking names or integers throw with a message, while those taking codes clear a flag and return
 * a fallback value. Expected lists are in ordinal order, so inserting or moving an enumeration
 * value shows up here.
 */
#include "REZaVOvException.h"
#include "component/RORuVUVOConversao.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {
// The texts of the values 0 .. n-1 of an enumeration.
template<typename E>
QStringList Todos(QString (*converte)(E), int n)
{
    QStringList textos;
    // Position i of the list is the text of ordinal i. The count comes from the caller, so a value
    // appended to an enumeration stays untested until both the count and the expected list of its
    // row grow.
    for (int i = 0; i < n; ++i)
        textos << converte(E(i));
    return textos;
}

// The callable hides which enumeration a row converts, which lets one fixture serve them all. It
// runs inside the test body, not when the table is built.
struct CasoTextos
{
    const char *nome;
    std::function<QStringList()> textos;
    QStringList esperados;
};
class ToStrTest : public ::testing::TestWithParam<CasoTextos> {};
TEST_P(ToStrTest, CadaValor)
{
    // List equality covers length, order and letter case in one check.
    EXPECT_EQ(GetParam().textos(), GetParam().esperados);
}
// Codes do not share one base: payment, calculation and difference base count from 1, so ordinal 0
// gives "1", while person and packaging count from 0. In the "entrega" row the first value has an
// empty text, which is expected and must stay in the list to keep the others in position.
INSTANTIATE_TEST_SUITE_P(Casos, ToStrTest, ::testing::Values(
    CasoTextos{"conta", [] { return Todos(tpTipoContaToStr, 4); }, {u"Indefinido"_s, u"ContaCorrente"_s, u"ContaPoupanca"_s, u"ContaPagamentos"_s}},
    CasoTextos{"embalagem", [] { return Todos(tpTipoEmbalagemToStr, 10); }, {u"Indefinido"_s, u"Bigbag"_s, u"Pallet"_s, u"Granel"_s, u"Container"_s, u"Saco"_s, u"Caixa"_s, u"Unitario"_s, u"Fardo"_s, u"Tanque"_s}},
    CasoTextos{"viagem", [] { return Todos(TpTipoViagemToStr, 5); }, {u"Indefinido"_s, u"Padrao"_s, u"TAC_Agregado"_s, u"Frota"_s, u"Fracionado"_s}},
    CasoTextos{"pagamento", [] { return Todos(TpTipoPagamentoToStr, 5); }, {u"TransferenciaBancaria"_s, u"eFRETE"_s, u"Parceiro"_s, u"Outros"_s, u"DepositoAgendado"_s}},
    CasoTextos{"categoria", [] { return Todos(TpTipoCategoriaPagamentoToStr, 5); }, {u"Adiantamento"_s, u"Estadia"_s, u"Quitacao"_s, u"SemCategoria"_s, u"Frota"_s}},
    CasoTextos{"unidade", [] { return Todos(TpUnidadeDeMedidaDaMercadoriaToStr, 3); }, {u"Indefinido"_s, u"Tonelada"_s, u"Kg"_s}},
    CasoTextos{"calculo", [] { return Todos(TpViagemTipoDeCalculoToStr, 3); }, {u"SemQuebra"_s, u"QuebraSomenteUltrapassado"_s, u"QuebraIntegral"_s}},
    CasoTextos{"proporcao", [] { return Todos(TpTipoProporcaoToStr, 3); }, {u"Nenhum"_s, u"Porcentagem"_s, u"Absoluto"_s}},
    CasoTextos{"diferenca", [] { return Todos(TpDiferencaFreteToStr, 3); }, {u"SemDiferenca"_s, u"SomenteUltrapassado"_s, u"Integral"_s}},
    CasoTextos{"base", [] { return Todos(TpDiferencaFreteBaseCalculoToStr, 2); }, {u"QuantidadeDesembarque"_s, u"QuantidadeMenor"_s}},
    CasoTextos{"entrega", [] { return Todos(TpEntregaDocumentacaoToStr, 3); }, {QString(), u"RedeCredenciada"_s, u"Cliente"_s}},
    CasoTextos{"rodado", [] { return Todos(TpTipoRodadoToStr, 4); }, {u"NaoAplicavel"_s, u"Truck"_s, u"Toco"_s, u"Cavalo"_s}},
    CasoTextos{"carroceria", [] { return Todos(TpTipoCarroceriaToStr, 6); }, {u"NaoAplicavel"_s, u"Aberta"_s, u"FechadaOuBau"_s, u"Granelera"_s, u"PortaContainer"_s, u"Sider"_s}},
    CasoTextos{"carga", [] { return Todos(tpTipoCargaToStr, 13); }, {u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s, u"12"_s}},
    CasoTextos{"documento_pamcard", [] { return Todos(tpTipoDocumentoPamcardToStr, 14); }, {u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s, u"12"_s, u"13"_s}},
    CasoTextos{"servicos", [] { return Todos(LayOutCIOTToServico, 8); }, {u"eFreteLogon"_s, u"eFreteProprietarios"_s, u"eFreteVeiculos"_s, u"eFreteMotoristas"_s, u"eFreteOperacaoTransporte"_s, u"eFreteFaturamentoTransportadora"_s, u"Pamcard"_s, u"ANTT"_s}},
    CasoTextos{"codigos_pagamento", [] { return Todos(TpTipoPagamentoToCodigo, 5); }, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}},
    CasoTextos{"codigos_calculo", [] { return Todos(TpViagemTipoDeCalculoToCodigo, 3); }, {u"1"_s, u"2"_s, u"3"_s}},
    CasoTextos{"codigos_base", [] { return Todos(TpDiferencaFreteBaseCalculoToCodigo, 2); }, {u"1"_s, u"2"_s}},
    CasoTextos{"codigos_pessoa", [] { return Todos(tpTipoPessoaToCodigo, 3); }, {u"0"_s, u"1"_s, u"2"_s}},
    CasoTextos{"codigos_embalagem", [] { return Todos(tpTipoEmbalagemToCodigo, 10); }, {u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s}}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(RORuVUVOConversao, VersaoEContaPamcard)
{
    // The integer is the ordinal: ContaPoupanca stands at index 2 in the "conta" row above.
    EXPECT_EQ(tpTipoContaToInt(tcContaPoupanca), 2);
    EXPECT_EQ(VersaoCIOTToInt(ve500), 5);
    EXPECT_DOUBLE_EQ(VersaoCIOTToDbl(ve500), 5.0);
}

// A row describes either a success or a failure, and an empty erro marks success. In failure rows
// esperado is never compared, so the 0 written there has no meaning.
struct CasoStrTo
{
    const char *nome;
    // Returning int gives parsers of different enumerations a single signature.
    std::function<int()> converte;
    int esperado;        // ordinal, when no error
    QString erro;        // message, when one
};
class StrToTest : public ::testing::TestWithParam<CasoStrTo> {};
TEST_P(StrToTest, Converte)
{
    const auto &c = GetParam();
    // The parser is called once, on the branch that applies, so an exception in a success row
    // fails the test instead of being compared.
    if (c.erro.isEmpty())
        EXPECT_EQ(c.converte(), c.esperado);
    else
        EXPECT_EQ(mensagemDe<EZORoException>([&] { c.converte(); }), c.erro);
}
// Names must match whole and in exact case: "truck" is refused where "Truck" gives 1, and "Bau" is
// refused although FechadaOuBau contains it. Empty text is an error too, with a message that ends
// after the colon and space. The numeric rows sit on the limits: cargo accepts 12 and refuses 13,
// operations accept 32 and refuse 33 and -1.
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
    // Walks the whole accepted range, 0 to 32, so an operation without a name fails and prints its
    // number. An operation added after the last needs this limit raised, along with the refused 33
    // in the table above.
    for (int i = 0; i <= 32; ++i)
        EXPECT_FALSE(TpOperacaoToStr(IntToTpOperacao(i)).isEmpty()) << i;
}

// The parser reports success through its bool argument and returns a value in both outcomes, so a
// row states both: esperado is the fallback when ok is false.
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
    // Starts as the opposite of the expected flag, so a parser that never writes it fails in
    // success and failure rows alike.
    bool ok = !GetParam().ok;
    // The conversion has to come before the flag check, because it is what sets ok.
    EXPECT_EQ(GetParam().converte(ok), GetParam().esperado);
    EXPECT_EQ(ok, GetParam().ok);
}
// The same code can mean different positions: "1" is the first payment type,
// TransferenciaBancaria, but the second rodado, trTruck, because payment codes start at 1 and
// rodado codes at 0. Hence "0" fails for payment and calculation, and the fallback is their first
// value. Code "5" gives DepositoAgendado, the fifth and last payment type.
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
    // Difference codes count from 1, whereas the proportion, packaging and body codes below equal
    // the ordinal: teTanque is the tenth packaging value and gives "9".
    EXPECT_EQ(TpDiferencaFreteToCodigo(SemDiferenca), u"1"_s);
    EXPECT_EQ(TpTipoProporcaoToCodigo(tpValorAbsoluto), u"2"_s);
    EXPECT_EQ(tpTipoEmbalagemToCodigo(teTanque), u"9"_s);
    EXPECT_EQ(TpTipoCarroceriaToCodigo(TpTipoCarroceria::tcSider), u"5"_s);
    // Each cargo value goes to its code and back, 0 to 12. The flag is reset on every pass so that
    // an earlier success cannot hide a later failure.
    for (int i = 0; i <= 12; ++i) {
        bool ok = false;
        EXPECT_EQ(int(CodigoTotpTipoCarga(ok, tpTipoCargaToCodigo(tpTipoCarga(i)))), i);
        EXPECT_TRUE(ok);
    }
    for (int i = 0; i <= 4; ++i) {
        bool ok = false;
        EXPECT_EQ(int(CodigoToTpTipoCategoriaPagamento(ok, TpTipoCategoriaPagamentoToCodigo(TpTipoCategoriaPagamento(i)))), i);
        // The flag is needed beside the value: a refused code also returns tcpAdiantamento, as the
        // "categoria_vazio" row shows, so for i = 0 the comparison alone would pass even if the
        // code were rejected.
        EXPECT_TRUE(ok);
    }
}
} // namespace
