/*
 * Checks the JSON that the iANTT writer builds from a TCIOT, by exact text or by fragments. TJson
 * joins a model to its writer: the constructor sets operation and provider, the test fills the
 * model, and Gerar then runs GerarXml and returns ArquivoFormatoXML, which holds JSON here despite
 * its name. The operation, and TipoViagem for opAdicionar, decide which groups appear. An
 * unsupported choice gives false and one alert instead of an exception.
 */
#include "component/zcnCIOT.h"
#include "component/zcnCIOTW.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {
struct TJson
{
    TCIOT ciot;
    // Keeps the address of ciot, so ciot must stay declared above it to be built first and
    // destroyed last.
    TCIOTW w{&ciot};
    TJson(TpOperacao op)
    {
        ciot.Integradora->Operacao = op;
        w.SetIntegradora(iANTT);
    }
    bool ok = false;
    QString Gerar()
    {
        // ok reflects the latest call only, so read it after Gerar.
        ok = w.GerarXml();
        return w.CIOTWClass().Gerador().ArquivoFormatoXML;
    }
    QStringList Alertas() { return w.CIOTWClass().Gerador().ListaDeAlertas; }
};

void Declaracao(TAdicionarOperacao &a, TpTipoViagem tipo)
{
    a.TipoViagem = tipo;
    a.IdOperacaoCliente = u"OP-1"_s;
    a.Contratado->CpfOuCnpj = u"123.456.789-09"_s;
    // Punctuation is removed and the number padded with zeros to nine digits, giving "000012345".
    a.Contratado->RNTRC = u"12.345"_s;
    a.Contratante->CpfOuCnpj = u"11.222.333/0001-81"_s;
    a.ValorFrete = 1500.5;
    a.DataDeclaracao = TDateTime::Encode(2025, 1, 31, 14, 5, 9);
    a.DataInicioViagem = TDateTime::Encode(2025, 2, 1);
    a.CodigoNCMNaturezaCarga = 1234;
    // In binary this sum is slightly above 0.3, so the expected 0.3 shows that the writer rounds.
    a.PesoCarga = 0.1 + 0.2;
    a.CodigoTipoCarga = tpCargaGeral;
    TViagemCollectionItem &v = a.Viagens->New();
    v.CodigoMunicipioOrigem = 4106902;
    v.CepDestino = u"80.000-000"_s;
    v.LatitudeOrigem = -25.4284;
    v.DistanciaPercorrida = 410;
    // Filled for each trip type, but the exact text for Padrao has no such list, while Fracionado
    // writes it inside DadosCarga.
    a.ContratantesCargaFracionada->New().CpfOuCnpj = u"98.765.432/0001-98"_s;
    a.ContratantesCargaFracionada->New().CpfOuCnpj = u"12345678909"_s;
}
} // namespace

TEST(TCIOTW_ANTT, DeclaracaoPorTipoDeViagem)
{
    TJson padrao(opAdicionar);
    Declaracao(*padrao.ciot.AdicionarOperacao, Padrao);
    padrao.ciot.AdicionarOperacao->RetornoVazio = true;
    // Unset values are left out of Origem and Destino, whereas an empty Veiculos is still written
    // as []. Without payments there is no InfPagamento. Key order counts, since whole texts are
    // compared.
    EXPECT_EQ(
        padrao.Gerar(),
        uR"({"IdOperacaoTransporte":"OP-1","TipoOperacao":1,"CpfCnpjContratado":"12345678909",)"
        uR"("RNTRCContratado":"000012345","CpfCnpjContratante":"11222333000181","ValorFrete":1500.5,)"
        uR"("DataDeclaracao":"2025-01-31T14:05:09","IndContingencia":false,"DataInicioViagem":"2025-02-01",)"
        uR"("Veiculos":[],"OrigemDestino":[{"Origem":{"CodigoMunicipioOrigem":4106902,"LatitudeOrigem":-25.4284},)"
        uR"("Destino":{"CepDestino":"80000000"},"DistanciaPercorrida":410}],"DadosCarga":{"CodigoNaturezaCarga":1234,)"
        uR"("PesoCarga":0.3,"CodigoTipoCarga":5},"InfIndicadoresOperacionais":{"IndAltoDesempenho":false,)"
        uR"("IndRetornoVazio":true,"ComposicaoVeicular":false}})"_s);
    EXPECT_TRUE(padrao.ok);

    TJson fracionado(opAdicionar);
    Declaracao(*fracionado.ciot.AdicionarOperacao, Fracionado);
    EXPECT_TRUE(
        fracionado.Gerar().contains(uR"("DadosCarga":{"CodigoNaturezaCarga":1234,"PesoCarga":0.3,"CodigoTipoCarga":5,)"
                                    uR"("ContratantesCargaFrac":["98765432000198","12345678909"]}})"_s));

    TJson tac(opAdicionar);
    Declaracao(*tac.ciot.AdicionarOperacao, TAC_Agregado);
    const QString t = tac.Gerar();
    EXPECT_TRUE(t.contains(uR"("TipoOperacao":3)"_s));
    // Declaracao filled these groups, so their absence comes from the trip type and not from
    // missing data.
    for (const QString &chave : {u"DataInicioViagem"_s, u"OrigemDestino"_s, u"DadosCarga"_s, u"InfIndicadores"_s})
        EXPECT_FALSE(t.contains(chave)) << chave.toStdString();

    TJson frota(opAdicionar);
    Declaracao(*frota.ciot.AdicionarOperacao, Frota);
    EXPECT_TRUE(frota.Gerar().contains(uR"("TipoOperacao":0)"_s));
    // Text is still produced with TipoOperacao 0, so a caller has to check the result and not
    // merely look for output.
    EXPECT_FALSE(frota.ok);
    ASSERT_EQ(frota.Alertas().size(), 1);
    EXPECT_TRUE(frota.Alertas()[0].contains(u"Tipo de viagem inválido para a integradora ANTT."_s));
}

TEST(TCIOTW_ANTT, Pagamentos)
{
    TJson j(opAdicionar);
    TAdicionarOperacao &a = *j.ciot.AdicionarOperacao;
    a.TipoViagem = TAC_Agregado;
    TPagamentoCollectionItem &pix = a.Pagamentos->New();
    pix.TipoPagamento = Outros;
    pix.ValorChavePix = u"chave@pix"_s;
    pix.CpfCnpjCreditado = u"123.456.789-09"_s;
    // "a prazo" becomes IndPagamento 1 and brings the instalment keys, with an unset due date
    // written as "". The second payment has "0" and gets none of them.
    pix.IndicadorPagamento = u"a prazo"_s;
    pix.NumeroParcela = 2;
    pix.Valor = 300;
    TPagamentoCollectionItem &conta = a.Pagamentos->New();
    conta.InformacoesBancarias->TipoConta = tcContaPagamentos;
    // The hyphen goes and the rest is written as a number, so "001-9" comes out as 19.
    conta.InformacoesBancarias->InstituicaoBancaria = u"001-9"_s;
    conta.IndicadorPagamento = u"0"_s;
    EXPECT_TRUE(j.Gerar().endsWith(
        uR"("InfPagamento":[{"TipoPagamento":6,"ChavePix":"chave@pix","CpfCnpjCreditado":"12345678909",)"
        uR"("IndPagamento":1,"NumeroParcela":2,"DataVencimento":"","ValorParcela":300},)"
        uR"({"TipoPagamento":4,"CodigoInstituicaoFinanceira":19,"CpfCnpjCreditado":"","IndPagamento":0}]})"_s))
        << j.Gerar().toStdString();
}

TEST(TCIOTW_ANTT, OutrasOperacoes)
{
    struct Caso
    {
        TpOperacao op;
        // Runs after TJson has set the operation, and fills only the request part that this
        // operation reads.
        std::function<void(TCIOT &)> preencher;
        QString json;
    } casos[] = {
        {opCancelar, [](TCIOT &c) { c.CancelarOperacao->CodigoIdentificacaoOperacao = u"C1"_s; },
         uR"({"CodigoIdentificacaoOperacao":"C1","MotivoCancelamento":""})"_s},
        {opRetificar,
         [](TCIOT &c) {
             c.RetificarOperacao->CodigoIdentificacaoOperacao = u"C2"_s;
             c.RetificarOperacao->ValorFrete = 99.9;
         },
         uR"({"CodigoIdentificacaoOperacao":"C2","ValorFrete":99.9})"_s},
        {opConsultarCIOTGerado,
         [](TCIOT &c) {
             c.ObterCodigoOperacaoTransporte->CodigoIdentificacaoOperacao = u"C3"_s;
             c.ObterCodigoOperacaoTransporte->AnoDeclaracao = 2025;
         },
         uR"({"CodigoIdentificacaoOperacao":"C3","AnoDeclaracao":2025})"_s},
        {opEncerrar,
         [](TCIOT &c) {
             c.EncerrarOperacao->PesoCarga = 12.5;
             TViagemCollectionItem &v = c.EncerrarOperacao->Viagens->New();
             // With only the trip count set, Origem and Destino are still written, as empty
             // objects.
             v.QtdViagens = 3;
         },
         uR"({"CodigoIdentificacaoOperacao":"","OrigemDestino":[{"Origem":{},"Destino":{},"QtdViagens":3}],)"
         uR"("DadosCarga":{"PesoTotalCarga":12.5}})"_s},
        {opConsultarFrota,
         [](TCIOT &c) {
             c.ConsultarTransportador->CpfCnpjInteressado = u"1.2"_s;
             // Ten digits are cut to nine, giving "123456789", the same width that shorter numbers
             // are padded to.
             c.ConsultarTransportador->RNTRCTransportador = u"1234567890"_s;
             c.ConsultarTransportador->Placas->New().SetPlaca(u"ABC-1234"_s);
         },
         uR"({"CpfCnpjInteressado":"12","CpfCnpjTransportador":"","RNTRCTransportador":"123456789","Placas":["ABC1234"]})"_s},
        {opConsultarExcecao, [](TCIOT &c) { c.ConsultarTransportador->CpfCnpjTransportador = u"11.222.333/0001-81"_s; },
         uR"({"CPFCNPJTransportador":"11222333000181"})"_s},
    };
    for (Caso &c : casos) {
        TJson j(c.op);
        c.preencher(j.ciot);
        // Letter case matters: opConsultarExcecao writes CPFCNPJTransportador, but
        // opConsultarFrota writes CpfCnpjTransportador.
        EXPECT_EQ(j.Gerar(), c.json) << TpOperacaoToStr(c.op).toStdString();
        EXPECT_TRUE(j.ok);
    }
    TJson sem(opLogin);
    // Unlike an invalid trip type, an unsupported operation leaves no text at all.
    EXPECT_TRUE(sem.Gerar().isEmpty());
    EXPECT_FALSE(sem.ok);
    ASSERT_EQ(sem.Alertas().size(), 1);
    EXPECT_TRUE(sem.Alertas()[0].contains(u"Operação não disponível para a integradora ANTT."_s));
}
