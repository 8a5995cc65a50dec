/*
 * Pins down the state of a freshly built TCIOT tree and the behaviour of the collections and part
 * holders it is made of. All of it runs on the model in memory, with no INI or JSON text involved.
 * The tests cover default values, plate cleaning, bounds checks, and who owns an item or part when
 * it is replaced, cleared or swapped for null. Each test builds its own objects, so none depends
 * on another having run first.
 */
#include "component/zcnCIOT.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {
TEST(TCIOT, ValoresIniciais)
{
    TCIOT ciot;
    EXPECT_EQ(ciot.Integradora->Operacao, opLogin);
    EXPECT_EQ(ciot.Integradora->Integradora, iNone);
    const TAdicionarOperacao &op = *ciot.AdicionarOperacao;
    EXPECT_EQ(op.TipoViagem, Indefinido);
    EXPECT_EQ(op.TipoPagamento, TransferenciaBancaria);
    EXPECT_EQ(op.CodigoTipoCarga, tpNaoAplicavel);
    EXPECT_EQ(op.EntregaDocumentacao, edNenhum);
    EXPECT_EQ(op.DataInicioViagem, TDateTime());
    EXPECT_EQ(op.Viagens->Count(), 0);
    EXPECT_EQ(op.Veiculos->Count(), 0);
    EXPECT_EQ(op.ContratantesCargaFracionada->Count(), 0);
    EXPECT_EQ(op.Motorista->CNH, QString());
    EXPECT_EQ(op.Motorista->Celular->DDD, 0);
    EXPECT_EQ(op.Contratado->InformacoesBancarias->Cartao->Numero, QString());
    EXPECT_EQ(op.CiotEmissor->Telefones->Fax->Numero, 0);
    EXPECT_EQ(op.Frete->Itens->Count(), 0);
    EXPECT_EQ(op.Quitacao->DescontoFaixas->Count(), 0);
    EXPECT_EQ(ciot.GravarVeiculo->TipoRodado, TpTipoRodado::trNaoAplicavel);
    EXPECT_EQ(ciot.ConsultarTransportador->Placas->Count(), 0);

    // An untouched reply already reads ecEmViagem and tpTAC, so these two values alone can't tell
    // a filled reply from an empty one.
    const TRetEnvio ret;
    EXPECT_EQ(ret.EstadoCiot, ecEmViagem);
    EXPECT_EQ(ret.Sucesso, QString());
    EXPECT_EQ(ret.DocumentoViagem->Count(), 0);
    EXPECT_EQ(ret.Proprietario->Tipo, tpTAC);
}

struct CasoPlaca
{
    // Becomes the suffix of the test name, so it must be unique and hold only ASCII letters,
    // digits and underscores.
    const char *nome;
    QString entrada, placa;
};
class PlacaTest : public ::testing::TestWithParam<CasoPlaca> {};
TEST_P(PlacaTest, Limpa)
{
    TVeiculoCollectionItem v;
    v.SetPlaca(GetParam().entrada);
    EXPECT_EQ(v.Placa(), GetParam().placa);
}
// Spaces, slashes, backslashes, asterisks, underscores and hyphens are dropped, while letter case
// and the dot stay: " a/B\c*1_2-3 " gives "aBc123".
INSTANTIATE_TEST_SUITE_P(Casos, PlacaTest, ::testing::Values(
    CasoPlaca{"hifen", u"ABC-1234"_s, u"ABC1234"_s},
    CasoPlaca{"todos_os_separadores", u" a/B\\c*1_2-3 "_s, u"aBc123"_s},
    CasoPlaca{"mercosul", u"BRA2E19"_s, u"BRA2E19"_s},
    CasoPlaca{"outros_ficam", u"AB.C1"_s, u"AB.C1"_s},
    CasoPlaca{"vazia", u" - "_s, u""_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(Colecoes, NovosItensComPadroes)
{
    TViagemCollection viagens;
    TViagemCollectionItem &v = viagens.New();
    EXPECT_EQ(v.TipoPagamento, TransferenciaBancaria);
    EXPECT_EQ(v.NotasFiscais->Count(), 0);
    EXPECT_DOUBLE_EQ(v.Valores->TotalOperacao, 0);
    EXPECT_EQ(v.InformacoesBancarias->TipoConta, tcIndefinido);

    TFreteItemCollection fretes;
    const TFreteItemCollectionItem &f = fretes.Add();
    // A new freight item isn't simply zero-filled: this field starts at 4.
    EXPECT_EQ(f.TarifaQuantidade, 4);
    EXPECT_EQ(f.Tipo, 0);
    EXPECT_DOUBLE_EQ(f.Valor, 0);
}

TEST(Colecoes, IndicesForaDosLimites)
{
    TVeiculoCollection veiculos;
    veiculos.New().SetPlaca(u"AAA1111"_s);
    veiculos.New().SetPlaca(u"BBB2222"_s);
    EXPECT_EQ(veiculos[veiculos.Count() - 1].Placa(), u"BBB2222"_s);
    // Valid indexes run from 0 to Count() - 1, so -1 and Count() are the nearest wrong ones on
    // each side.
    EXPECT_FALSE(mensagemDe<EArgumentOutOfRange>([&] { veiculos[-1]; }).isEmpty());
    EXPECT_FALSE(mensagemDe<EArgumentOutOfRange>([&] { veiculos[veiculos.Count()]; }).isEmpty());
}

// Replacing and clearing destroy what they drop: LeakSanitizer fails the test otherwise.
TEST(Colecoes, SubstituirELimparLiberam)
{
    TNotaFiscalCollection notas;
    // The reference dies when SetItem replaces slot 0 below, so it must not be used after that.
    TNotaFiscalCollectionItem &primeira = notas.New();
    primeira.Remetente->Telefones->Celular->Numero = 1;
    primeira.DiferencaDeFrete->MargemGanho->Valor = 2.5;
    auto nova = std::make_unique<TNotaFiscalCollectionItem>();
    nova->Numero = u"99"_s;
    notas.SetItem(0, std::move(nova));
    EXPECT_EQ(notas[0].Numero, u"99"_s);
    // Null leaves the stored item in place, so the slot still reads "99".
    notas.SetItem(0, nullptr);
    EXPECT_EQ(notas[0].Numero, u"99"_s);
    notas.New().Destinatario->InformacoesBancarias->Cartao->Numero = u"1"_s;
    notas.Clear();
    EXPECT_EQ(notas.Count(), 0);

    TPessoaCollection pessoas;
    pessoas.New().NomeOuRazaoSocial = u"x"_s;
    // A TPessoa collection may hold a derived object; the cast proves it was kept whole and not
    // sliced to its base.
    pessoas.SetItem(0, std::make_unique<TMotorista>());
    EXPECT_NE(dynamic_cast<TMotorista *>(&pessoas[0]), nullptr);
}

TEST(TParte, SubstituiNuncaFicaNula)
{
    TAdicionarOperacao op;
    auto motorista = std::make_unique<TMotorista>();
    motorista->CNH = u"123"_s;
    motorista->Celular->Numero = 5;
    op.Motorista.Substituir(std::move(motorista));
    EXPECT_EQ(op.Motorista->CNH, u"123"_s);
    op.Motorista.Substituir(nullptr);
    // The 5 belongs to the driver installed before the null call, which shows that null neither
    // empties the part nor resets it.
    EXPECT_EQ((*op.Motorista).Celular->Numero, 5);
    op.Veiculos.Substituir(std::make_unique<TVeiculoCollection>());
    EXPECT_EQ(op.Veiculos->Count(), 0);
}
} // namespace
