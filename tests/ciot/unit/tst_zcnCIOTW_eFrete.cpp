/*
 * Checks the eFrete writer at two levels: the request body that GerarXml leaves in the generator,
 * and the SOAP envelope that TRORuVUVO builds around it. Whole bodies are compared with the golden
 * cases in kCasos, while the TCasoCampo table looks at single field rules through Gerar(). For
 * envelopes the transmit callback takes the text and returns a canned reply, and libxml2 then
 * checks the namespace prefixes. In the direct tests the provider is chosen before writer options
 * are set, because those options belong to the writer that CIOTWClass() gives.
 */
#include "component/RORuVUVO.h"
#include "component/RORuVUVOWebServices.h"
#include "component/zcnCIOT.h"
#include "component/zcnCIOTW.h"
#include "component/zcnCIOTW_eFrete.h"

#include "../CasosEFrete.h"
#include "ProvedoresCIOTFalsos.h"
#include "TestSupport.h"
#include "util/PonteiroLibXml.h"

#include <libxml/parser.h>

using namespace Qt::StringLiterals;

using namespace CasosEFrete;

namespace {

// Parameterized by golden case; the fixture holds no state, so each run builds its own document
// and dispatcher.
class EFreteCorpo : public ::testing::TestWithParam<TCasoEFrete>
{ };
} // namespace

// Generates one golden case with its own environment and indentation, then compares body, alerts
// and result.
TEST_P(EFreteCorpo, IgualAoArquivoDeOuro)
{
    const TCasoEFrete &caso = GetParam();
    TCIOT ciot;
    ciot.Integradora->Operacao = caso.operacao;
    caso.preencher(ciot);
    TCIOTW w(&ciot);
    w.SetIntegradora(ieFrete);
    w.CIOTWClass().Ambiente = caso.ambiente;
    // Must come after SetIntegradora and before GerarXml: it is set on the chosen writer and read
    // while the body is written.
    w.CIOTWClass().Gerador().Opcoes.IdentarXML = caso.identar;
    const bool ok = w.GerarXml();
    const TGerador &g = w.CIOTWClass().Gerador();
    QString corpo = g.ArquivoFormatoXML;
    if (caso.identar) {
        // Equal counts mean that no line feed stands without a carriage return: "a\r\nb\n" would
        // give 1 against 2 and fail. The breaks are then reduced to "\n" for the comparison with
        // the expected text.
        EXPECT_EQ(corpo.count(u"\r\n"_s), corpo.count(u'\n'));
        corpo.replace(u"\r\n"_s, u"\n"_s);
    }
    EXPECT_EQ(corpo, CorpoEsperado(caso));
    EXPECT_EQ(g.ListaDeAlertas, AlertasEsperados(caso.nome));
    // An alert does not stop the writing, but it does make the result false.
    EXPECT_EQ(ok, g.ListaDeAlertas.isEmpty());
}

// The case name becomes part of the test name, so GoogleTest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Casos, EFreteCorpo, ::testing::ValuesIn(kCasos),
                         [](const auto &info) { return std::string(info.param.nome); });

namespace {
// One field rule seen through a request that writes the field.
struct TCasoCampo
{
    // Becomes the test name, and PrintTo shows it when a case fails.
    const char *nome;
    TpOperacao operacao;
    std::function<void(TCIOT &)> preencher;
    QString presente;     // in the body
    // Empty means not checked. The test has to skip it explicitly, because contains() is true for
    // an empty text and the negative check would then fail.
    QString ausente = {}; // not in the body
    QString alerta = {};  // one of the alert lines
    // Three states, because many rules concern the text alone and their minimal documents may
    // raise alerts about other fields. Cases that leave it at -1 accept either result.
    int ok = -1;          // GerarXml's result: 0, 1, or -1 not checked
    // The values are given by position, so a case that changes a late field must also write out
    // the earlier ones: "acentos_mantidos" passes two empty texts, -1 and true to reach the accent
    // option.
    bool retirarEspacos = true;
    bool retirarAcentos = true;
};

// Holds copies of the output, because the document and the writer that made it are gone once
// Gerar() returns.
struct TGerado
{
    QString corpo;
    QStringList alertas;
    bool ok = false;
};

// Generates one request from a minimal document: the caller sets the fields under test and the
// rest stays at its defaults. Both text options are passed on explicitly, so a case does not
// depend on the generator's own defaults.
TGerado Gerar(TpOperacao operacao, const std::function<void(TCIOT &)> &preencher, bool retirarEspacos = true,
              bool retirarAcentos = true)
{
    TCIOT ciot;
    ciot.Integradora->Operacao = operacao;
    preencher(ciot);
    TCIOTW w(&ciot);
    w.SetIntegradora(ieFrete);
    w.CIOTWClass().Gerador().Opcoes.RetirarEspacos = retirarEspacos;
    w.CIOTWClass().Gerador().Opcoes.RetirarAcentos = retirarAcentos;
    TGerado g;
    g.ok = w.GerarXml();
    g.corpo = w.CIOTWClass().Gerador().ArquivoFormatoXML;
    g.alertas = w.CIOTWClass().Gerador().ListaDeAlertas;
    return g;
}

// Builds a filler for the cancellation request, whose reason field serves as the probe for the
// text rules. The code is filled too, so that a case can expect a generation without alerts, as
// "texto_1_1_com_uma_letra" does.
std::function<void(TCIOT &)> Motivo(const QString &motivo)
{
    // Captured by value: the function runs long after the argument of Motivo() is gone.
    return [motivo](TCIOT &c) {
        c.CancelarOperacao->CodigoIdentificacaoOperacao = u"C"_s;
        c.CancelarOperacao->Motivo = motivo;
    };
}

// The group path as it appears in an alert, with the opening tags joined from the outermost
// inwards.
const QString kCancelar = u"<pef:CancelarOperacaoTransporte><obj:CancelarOperacaoTransporteRequest>"_s;

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TCasoCampo. Without it a failing case would be printed as raw bytes.
void PrintTo(const TCasoCampo &caso, std::ostream *os)
{
    *os << caso.nome;
}

class EFreteCampo : public ::testing::TestWithParam<TCasoCampo>
{ };
} // namespace

// Applies just the checks that the case fills in; the expected text is the one check made in every
// case.
TEST_P(EFreteCampo, Regra)
{
    const TCasoCampo &caso = GetParam();
    const TGerado g = Gerar(caso.operacao, caso.preencher, caso.retirarEspacos, caso.retirarAcentos);
    // A substring search, so a case can name one element and ignore the rest of the request.
    EXPECT_TRUE(g.corpo.contains(caso.presente)) << g.corpo.toStdString();
    if (!caso.ausente.isEmpty()) {
        EXPECT_FALSE(g.corpo.contains(caso.ausente)) << g.corpo.toStdString();
    }
    if (!caso.alerta.isEmpty()) {
        // On a string list contains() compares whole entries, so the case must give the complete
        // alert line, with group path, field id and description.
        EXPECT_TRUE(g.alertas.contains(caso.alerta)) << g.alertas.join(u'\n').toStdString();
    }
    if (caso.ok >= 0) {
        EXPECT_EQ(g.ok, caso.ok == 1) << g.alertas.join(u'\n').toStdString();
    }
}

// Minimum sizes pad with zeros: 5 with minimum 7 becomes 0000005. A required zero is written, as
// in 0.00, while an optional zero drops the element. A text above its maximum is reported but
// still written in full, so "ABC" in a one-character field gives both the element and an alert.
// Line breaks vanish without leaving a blank, so "A\r\nB\rC\nD" becomes ABCD. Characters outside
// code page 1252 become "?", while the euro sign, which is in it, stays. Removing accents leaves
// the en dash alone.
INSTANTIATE_TEST_SUITE_P(
    Regras, EFreteCampo,
    ::testing::Values(
        TCasoCampo{"texto_obrigatorio_vazio", opEncerrar, [](TCIOT &) {}, u"<obj:CodigoIdentificacaoOperacao/>"_s,
                   u"</obj:CodigoIdentificacaoOperacao>"_s,
                   u"TAG:<pef:EncerrarOperacaoTransporte><obj:EncerrarOperacaoTransporteRequest> "
                   "ID:QP02/obj:CodigoIdentificacaoOperacao() - Nenhum valor informado."_s,
                   0},
        TCasoCampo{"inteiro_minimo_7_com_5", opGravarMotorista,
                   [](TCIOT &c) { c.GravarMotorista->Endereco->CodigoMunicipio = 5; },
                   u"<obj1:CodigoMunicipio>0000005</obj1:CodigoMunicipio>"_s},
        TCasoCampo{"inteiro_minimo_8_com_5", opGravarProprietario,
                   [](TCIOT &c) { c.GravarProprietario->Telefones->Fax->Numero = 5; },
                   u"<obj1:Fax><obj1:DDD>0</obj1:DDD><obj1:Numero>00000005</obj1:Numero></obj1:Fax>"_s},
        TCasoCampo{"inteiro_obrigatorio_zero", opRetificar, [](TCIOT &) {},
                   u"<obj:QuantidadeSaques>0</obj:QuantidadeSaques>"_s},
        TCasoCampo{"inteiro_opcional_zero", opEncerrar, [](TCIOT &) {}, u"<obj:CodigoIdentificacaoOperacao/>"_s,
                   u"QuantidadeSaques"_s},
        TCasoCampo{"decimal_1234_5", opEncerrar, [](TCIOT &c) { c.EncerrarOperacao->PesoCarga = 1234.5; },
                   u"<obj:PesoCarga>1234.50</obj:PesoCarga>"_s},
        TCasoCampo{"decimal_opcional_zero", opEncerrar, [](TCIOT &) {}, u"<obj:CodigoIdentificacaoOperacao/>"_s,
                   u"PesoCarga"_s},
        TCasoCampo{"decimal_obrigatorio_zero", opAdicionar, [](TCIOT &) {},
                   u"<adic:ValorSaques>0.00</adic:ValorSaques>"_s},
        TCasoCampo{"decimal_negativo", opEncerrar, [](TCIOT &c) { c.EncerrarOperacao->PesoCarga = -2; },
                   u"<obj:PesoCarga>-2.00</obj:PesoCarga>"_s},
        TCasoCampo{"data_hora", opAlterarDataLiberacaoPagamento,
                   [](TCIOT &c) { c.AlterarDataLiberacaoPagamento->DataDeLiberacao = Data(2025, 3, 5, 14, 7, 9); },
                   u"<obj:DataLiberacao>2025-03-05T14:07:09</obj:DataLiberacao>"_s},
        TCasoCampo{"data_hora_zero_obrigatoria", opGravarMotorista, [](TCIOT &) {}, u"<obj:DataNascimento/>"_s},
        TCasoCampo{"data_hora_zero_opcional", opAlterarDataLiberacaoPagamento, [](TCIOT &) {},
                   u"<obj1:Versao>1</obj1:Versao></obj:EditarPagamentoRequest>"_s, u"<obj:DataLiberacao"_s},
        TCasoCampo{"e_comercial_e_menor", opCancelar, Motivo(u"A & B < C"_s),
                   u"<obj:Motivo>A &amp; B &lt; C</obj:Motivo>"_s},
        TCasoCampo{"aspas_apostrofo_maior", opCancelar, Motivo(u"\"'>"_s),
                   u"<obj:Motivo>&quot;&#39;&gt;</obj:Motivo>"_s},
        TCasoCampo{"dois_brancos_reduzidos", opCancelar, Motivo(u"A  B"_s), u"<obj:Motivo>A B</obj:Motivo>"_s},
        TCasoCampo{"dois_brancos_mantidos",
                   opCancelar,
                   Motivo(u"A  B"_s),
                   u"<obj:Motivo>A  B</obj:Motivo>"_s,
                   {},
                   {},
                   -1,
                   false},
        TCasoCampo{"quebras_de_linha_somem", opCancelar, Motivo(u"A\r\nB\rC\nD"_s), u"<obj:Motivo>ABCD</obj:Motivo>"_s},
        TCasoCampo{"fora_do_1252", opCancelar, Motivo(u"€ ✓"_s), u"<obj:Motivo>€ ?</obj:Motivo>"_s},
        TCasoCampo{"texto_1_1_com_tres_letras",
                   opCancelar,
                   Motivo(u"ABC"_s),
                   u"<obj:Motivo>ABC</obj:Motivo>"_s,
                   {},
                   u"TAG:"_s + kCancelar + u" ID:KP02/obj:Motivo() - Tamanho maior que o máximo permitido [ABC]."_s,
                   0},
        TCasoCampo{"texto_1_1_com_uma_letra", opCancelar, Motivo(u"A"_s), u"<obj:Motivo>A</obj:Motivo>"_s, {}, {}, 1},
        TCasoCampo{"flag_falsa", opAdicionarViagem, [](TCIOT &) {},
                   u"<obj:NaoAdicionarParcialmente>false</obj:NaoAdicionarParcialmente>"_s},
        TCasoCampo{"flag_verdadeira", opAdicionarViagem,
                   [](TCIOT &c) { c.AdicionarViagem->NaoAdicionarParcialmente = true; },
                   u"<obj:NaoAdicionarParcialmente>true</obj:NaoAdicionarParcialmente>"_s},
        TCasoCampo{"descricao_do_motorista",
                   opAdicionar,
                   [](TCIOT &c) { c.AdicionarOperacao->Motorista->CpfOuCnpj = u"112223330001810"_s; },
                   u"<adic:CpfOuCnpj>112223330001810</adic:CpfOuCnpj>"_s,
                   {},
                   u"TAG:<pef:AdicionarOperacaoTransporte><adic:AdicionarOperacaoTransporteRequest><adic:Motorista> "
                   "ID:AP89/adic:CpfOuCnpj(CPF ou CNPJ do Motorista.) - Tamanho maior que o máximo permitido "
                   "[112223330001810]."_s},
        TCasoCampo{"descricao_do_codigo_de_pagamento",
                   opAdicionar,
                   [](TCIOT &c) { c.AdicionarOperacao->Pagamentos->New().CodigoPagamento = u"COD"_s; },
                   u"<adic:CodigoPagamento>COD</adic:CodigoPagamento>"_s,
                   {},
                   u"TAG:<pef:AdicionarOperacaoTransporte><adic:AdicionarOperacaoTransporteRequest><adic:Pagamentos> "
                   "ID:AP77/adic:CodigoPagamento(Campo em validação pela ANTT.) - Tamanho maior que o máximo permitido "
                   "[COD]."_s},
        TCasoCampo{"descricao_da_parcela",
                   opAdicionarPagamento,
                   [](TCIOT &c) { c.AdicionarPagamento->Pagamentos->New().NumeroParcela = 12; },
                   u"<adic:NumeroParcela>12</adic:NumeroParcela>"_s,
                   {},
                   u"TAG:<pef:AdicionarPagamento><obj:AdicionarPagamentoRequest><adic:Pagamentos><adic:Pagamento> "
                   "ID:AP74/adic:NumeroParcela(Número da parcela.) - Tamanho maior que o máximo permitido [12]."_s},
        TCasoCampo{"acentos_retirados", opCancelar, Motivo(u"Olá, São Paulo – 50%"_s),
                   u"<obj:Motivo>Ola, Sao Paulo – 50%</obj:Motivo>"_s},
        TCasoCampo{"acentos_mantidos",
                   opCancelar,
                   Motivo(u"Olá, São Paulo – 50%"_s),
                   u"<obj:Motivo>Olá, São Paulo – 50%</obj:Motivo>"_s,
                   {},
                   {},
                   -1,
                   true,
                   false}),
    [](const auto &info) { return std::string(info.param.nome); });

// For eFrete a missing request is no failure at this level: GerarXml returns true with an empty
// body, where Pamcard returns false with alerts. Callers must therefore look at the text too.
TEST(TCIOTW_eFrete, OperacaoSemRequisicaoNaoEscreveNada)
{
    for (const TpOperacao op : {opIncluirRota, opConsultaViagem, opConsultarCIOTGerado}) {
        TCIOT ciot;
        ciot.Integradora->Operacao = op;
        TCIOTW w(&ciot);
        w.SetIntegradora(ieFrete);
        TGerador &g = w.CIOTWClass().Gerador();
        g.ArquivoFormatoXML = u"<velho/>"_s;
        // Together with the old body this shows that both outputs are reset even when nothing is
        // written.
        g.ListaDeAlertas << u"alerta velho"_s;
        EXPECT_TRUE(w.GerarXml()) << TpOperacaoToStr(op).toStdString();
        EXPECT_TRUE(g.ArquivoFormatoXML.isEmpty());
        EXPECT_TRUE(g.ListaDeAlertas.isEmpty());
    }
}

// Sends several requests through one writer, so that whatever one request leaves behind would show
// up in the next.
TEST(TCIOTW_eFrete, VersaoDoUltimoCabecalhoEUmEscritorParaVariasRequisicoes)
{
    TCIOT ciot;
    TCIOTW w(&ciot);
    w.SetIntegradora(ieFrete);
    // The reference form of dynamic_cast throws for another type, so a wrong writer ends the test
    // here.
    auto &efrete = dynamic_cast<TCIOTW_eFrete &>(w.CIOTWClass());
    EXPECT_EQ(efrete.ObterNomeArquivo(), QString());
    // The version depends on operation and environment together: opAdicionarViagem gives 4 in
    // environment 1 and 3 in environment 2. Having both rows next to each other shows that the
    // value is worked out again for each request.
    struct Caso
    {
        TpOperacao op;
        int ambiente, versao;
    } casos[] = {{opAdicionarViagem, 1, 4},
                 {opAdicionarViagem, 2, 3},
                 {opGravarProprietario, 2, 4},
                 {opAdicionar, 2, 8},
                 {opCancelarPagamento, 2, 2}};
    for (const Caso &c : casos) {
        ciot.Integradora->Operacao = c.op;
        efrete.Ambiente = c.ambiente;
        w.GerarXml();
        EXPECT_EQ(efrete.Versao(), c.versao) << TpOperacaoToStr(c.op).toStdString();
        // Starts the match at the element's local name, so it works under any prefix: version 4 is
        // found as "Versao>4</".
        EXPECT_TRUE(efrete.Gerador().ArquivoFormatoXML.contains(u"Versao>%1</"_s.arg(c.versao)));
        // An empty level means that each group opened was closed again. A leftover one would show
        // up in the tag path of the next request's alerts.
        EXPECT_TRUE(efrete.Gerador().TagNivel().isEmpty());
    }
}

// Alert lines can quote the value they complain about, as the size alerts do in brackets. For the
// login the secret must reach the body but no alert.
TEST(TCIOTW_eFrete, SegredosNaoVaoParaOsAlertas)
{
    const TGerado g = Gerar(opLogin, [](TCIOT &c) {
        c.Integradora->Integrador = u"HASH-42"_s;
        c.Integradora->Senha = u"s3nh@-secreta"_s;
    });
    EXPECT_TRUE(g.corpo.contains(u"<obj:Senha>s3nh@-secreta</obj:Senha>"_s));
    // The count keeps the loop below from passing on an empty list, where nothing would be
    // compared.
    EXPECT_EQ(g.alertas.size(), 2);
    for (const QString &a : g.alertas)
        EXPECT_FALSE(a.contains(u"s3nh@"_s) || a.contains(u"HASH-42"_s)) << a.toStdString();
}

namespace {
// Well-formed XML in which every prefix is declared where it is used.
bool NamespacesBemFormados(const QString &xml)
{
    // The context is kept, rather than using a one-call parse, because the namespace result is
    // read from it after parsing.
    PtrLibXml<xmlParserCtxt> ctxt(xmlNewParserCtxt());
    const QByteArray bytes = xml.toUtf8();
    // The options forbid network access and keep libxml2 from printing messages, as some tests
    // feed it broken XML on purpose.
    PtrLibXml<xmlDoc> doc(xmlCtxtReadMemory(ctxt.get(), bytes.constData(), int(bytes.size()), nullptr,
                                                           "UTF-8",
                                                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // All three are needed: broken markup gives no document, while an undeclared prefix still
    // gives one and is seen only in nsWellFormed.
    return doc && ctxt->wellFormed && ctxt->nsWellFormed;
}

// The envelope the transport builds around the body of the case, caught before it is sent.
QString EnvelopeDoCaso(const TCasoEFrete &caso)
{
    // Runs the complete sending path with the network replaced by the callback. An empty return
    // value means that the callback was not reached.
    auto comp = TREZaVOv::Novo<TRORuVUVO>();
    TConfiguracoesCIOT &c = comp->Configuracoes();
    c.Geral().Integradora = ieFrete;
    c.Geral().IdentarXML = caso.identar;
    // The cases store the environment as a number: 1 is production and any other value is taken as
    // the test environment.
    c.WebServices().Ambiente = caso.ambiente == 1 ? taProducao : taHomologacao;
    c.Arquivos().SetIniServicos(EscreverIniServicosCIOT(PastaBaseTeste(), u"https://127.0.0.1:9"_s, {}));
    // Saving is switched off in all three configuration groups, so that a run leaves no files from
    // them behind.
    c.Arquivos().Salvar = false;
    c.Geral().Salvar = false;
    c.WebServices().Salvar = false;
    QString envelope;
    // Takes the place of the HTTP call. It captures the local envelope by reference, which holds
    // because Enviar() runs and finishes within this function.
    comp->OnTransmit = [&](const QString &dados, const QString &, const QString &, const QString &, QString &resposta,
                           int &status, int &) {
        envelope = dados;
        // A generic success reply that serves every operation. With it and status 200 the
        // component has an answer to process after the envelope is captured.
        resposta = u"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                   "<XResponse><XResult><Versao>1</Versao><Sucesso>true</Sucesso></XResult></XResponse>"
                   "</soap:Body></soap:Envelope>"_s;
        status = 200;
    };
    // Marks each log entry as handled, so that the component has no need to deal with it itself.
    comp->OnGerarLog = [](const QString &, bool &tratado) { tratado = true; };
    TContrato &contrato = comp->Contratos().Add();
    // The operation is set before the case fills its data, in the same order as in the body test.
    contrato.CIOT().Integradora->Operacao = caso.operacao;
    caso.preencher(contrato.CIOT());
    comp->Enviar();
    return envelope;
}

class EFreteEnvelope : public ::testing::TestWithParam<TCasoEFrete>
{ };
} // namespace

// Tests the checker itself: one good document, one with the undeclared prefix b, and one with an
// unclosed element. Without the two failing examples, a checker that accepted everything would let
// the envelope cases pass unnoticed.
TEST(EFreteEnvelopeVerificacao, PrefixoNaoDeclaradoFalha)
{
    EXPECT_TRUE(NamespacesBemFormados(u"<a:X xmlns:a=\"urn:a\"><a:Y/></a:X>"_s));
    EXPECT_FALSE(NamespacesBemFormados(u"<a:X xmlns:a=\"urn:a\"><b:Y/></a:X>"_s));
    EXPECT_FALSE(NamespacesBemFormados(u"<a:X xmlns:a=\"urn:a\"><a:Y></a:X>"_s));
}

// Every prefix a body uses is one its operation's envelope declares.
TEST_P(EFreteEnvelope, PrefixosDeclarados)
{
    const TCasoEFrete &caso = GetParam();
    const QString envelope = EnvelopeDoCaso(caso);
    // Stops here on an empty envelope, so the failure points to the sending and not to the XML.
    ASSERT_FALSE(envelope.isEmpty());
    // The exact comparison is limited to bodies without indentation, since the line breaks of an
    // indented one differ from those of the expected text. Indented cases still get the namespace
    // check.
    if (!caso.identar) {
        EXPECT_TRUE(envelope.contains(u"<soap:Body>"_s + CorpoEsperado(caso) + u"</soap:Body>"_s));
    }
    EXPECT_TRUE(NamespacesBemFormados(envelope)) << envelope.toStdString();
}

// Relies on position: the bodiless query must stay last in kCasos. A case added after it would be
// left out, and the query would run in its place.
INSTANTIATE_TEST_SUITE_P(Casos, EFreteEnvelope,
                         ::testing::ValuesIn(std::begin(kCasos), std::end(kCasos) - 1), // all but the bodiless query
                         [](const auto &info) { return std::string(info.param.nome); });

// The transport refuses the empty text of an operation eFrete has no request for.
TEST(EFreteEnvelopeVerificacao, OperacaoSemRequisicaoNaoEEnviada)
{
    auto comp = TREZaVOv::Novo<TRORuVUVO>();
    TConfiguracoesCIOT &c = comp->Configuracoes();
    c.Geral().Integradora = ieFrete;
    c.Arquivos().SetIniServicos(EscreverIniServicosCIOT(PastaBaseTeste(), u"https://127.0.0.1:9"_s, {}));
    // Records whether the callback ran, because the exception alone does not show if it came
    // before or after sending.
    bool transmitido = false;
    comp->OnTransmit = [&](const QString &, const QString &, const QString &, const QString &, QString &, int &,
                           int &) { transmitido = true; };
    comp->Contratos().Add().CIOT().Integradora->Operacao = opConsultaViagem;
    // GerarXml reports success for this operation, so it is the sending step that must refuse it,
    // with this exact message.
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { comp->Enviar(); }),
              u"Operação não disponível para a integradora eFrete."_s);
    EXPECT_FALSE(transmitido);
}
