/*
 * Checks the ANTT helpers as plain functions on text and structs, with no component or network
 * involved. Small routines come first: digits, messages, JSON values and the state of a queried
 * CIOT. Then come the reader that turns an answer into a TCiotResultado, the validation done
 * before generating, and the masking of secrets in JSON. The larger groups are tables of named
 * cases, so a new rule usually means a new row.
 */
#include "TestSupport.h"
#include "service/qxCiotAntt.h"
#include "service/qxCiotAnttTransporte.h"
#include "component/RORuVUVOSegredos.h"

using namespace Qt::StringLiterals;

namespace {

TEST(CiotAnttRotinas, DigitosComZerosENatureza)
{
    // Everything but digits is dropped before padding: " 12.345 " becomes 12345, then 000012345.
    EXPECT_EQ(CiotAntt::DigitosComZeros(u" 12.345 "_s, 9), u"000012345"_s);
    // Text without digits stays empty instead of turning into nine zeros, so a missing value
    // remains recognisable.
    EXPECT_EQ(CiotAntt::DigitosComZeros(u"abc"_s, 9), u""_s);
    // The width is a minimum: ten digits asked for nine come back whole, not cut.
    EXPECT_EQ(CiotAntt::DigitosComZeros(u"1234567890"_s, 9), u"1234567890"_s);
    // One or two digits give their own number after trimming, while the four-digit text and empty
    // text both give 1.
    EXPECT_EQ(CiotAntt::CodigoNaturezaCarga(u"1234"_s), 1);
    EXPECT_EQ(CiotAntt::CodigoNaturezaCarga(u" 12 "_s), 12);
    EXPECT_EQ(CiotAntt::CodigoNaturezaCarga(u"7"_s), 7);
    EXPECT_EQ(CiotAntt::CodigoNaturezaCarga({}), 1);
}

TEST(CiotAnttRotinas, MensagemRetornoECodigos)
{
    EXPECT_EQ(CiotAntt::MensagemRetorno(219, {}), u"219 - Código de identificação da operação já cadastrado"_s);
    // Text that already holds the code is only trimmed. "Placa" below does not, so it is appended
    // to the code and its description after a bar.
    EXPECT_EQ(CiotAntt::MensagemRetorno(219, u" Erro 219: duplicado "_s), u"Erro 219: duplicado"_s);
    EXPECT_EQ(CiotAntt::MensagemRetorno(205, u"Placa"_s), u"205 - Campo inválido | Placa"_s);
    // A code without a known description still yields a readable message, built from the number
    // itself.
    EXPECT_EQ(CiotAntt::MensagemRetorno(999, {}), u"999 - Codigo 999"_s);
    EXPECT_TRUE(CiotAntt::RetornoSucesso(110));
    EXPECT_TRUE(CiotAntt::RetornoSucesso(111));
    EXPECT_FALSE(CiotAntt::RetornoSucesso(219));
}

TEST(CiotAnttRotinas, TextoJsonPorTipo)
{
    const QString corpo = uR"({"s":"a","n":12.5,"i":110,"v":[],"l":["x",2,true],"b":false,"z":null,"o":{"k":1}})"_s;
    EXPECT_EQ(CiotAntt::TextoJson(corpo, u"s"_s, u"d"_s), u"a"_s);
    EXPECT_EQ(CiotAntt::TextoJson(corpo, u"n"_s, u"d"_s), u"12.5"_s);
    EXPECT_EQ(CiotAntt::TextoJson(corpo, u"i"_s, u"d"_s), u"110"_s);
    // An empty list counts as no value and gives the default, like an absent key or a root that is
    // not an object.
    EXPECT_EQ(CiotAntt::TextoJson(corpo, u"v"_s, u"d"_s), u"d"_s);
    // List items are turned to text one by one, numbers and booleans included, and joined with " |
    // ".
    EXPECT_EQ(CiotAntt::TextoJson(corpo, u"l"_s, u"d"_s), u"x | 2 | true"_s);
    EXPECT_EQ(CiotAntt::TextoJson(corpo, u"b"_s, u"d"_s), u"false"_s);
    // A null gives the text "null", not the default, so callers must treat that word as no value
    // themselves.
    EXPECT_EQ(CiotAntt::TextoJson(corpo, u"z"_s, u"d"_s), u"null"_s);
    EXPECT_EQ(CiotAntt::TextoJson(corpo, u"o"_s, u"d"_s), u"{\"k\":1}"_s);
    EXPECT_EQ(CiotAntt::TextoJson(corpo, u"ausente"_s, u"d"_s), u"d"_s);
    EXPECT_EQ(CiotAntt::TextoJson(u"[1]"_s, u"s"_s, u"d"_s), u"d"_s);
}

// The agency's answer to a CIOT query: the situation it names decides; without one, only a
// real date of a cancellation or closure, never a placeholder such as "0001-01-01T00:00:00".
TEST(CiotAnttRotinas, EstadoDaConsultaPelaSituacaoEDatasReais)
{
    constexpr int cancelado = TqxCiotBase::opCancelamento, encerrado = TqxCiotBase::opEncerramento;
    // A named situation outranks dates: "Vigente" with a real cancellation date still gives -1. A
    // bare "3" names nothing, so there the date decides. Each date is judged separately: a
    // placeholder cancellation is passed over and the day-first closure date after it gives
    // encerrado. Years 1, 1900 and 9999 count as placeholders.
    const struct
    {
        const char *nome;
        QString corpo;
        int estado;
    } casos[] = {
        {"cancelado", uR"({"Codigo":111,"Situacao":"Cancelado","DataCancelamento":"2024-03-02T10:00:00"})"_s,
         cancelado},
        {"encerrado_maiusculas", uR"({"Codigo":111,"Situacao":"ENCERRADO"})"_s, encerrado},
        {"status_no_lugar", uR"({"Codigo":111,"Status":"Cancelada"})"_s, cancelado},
        // The closure refused, the placeholder dates of an open CIOT: it stays open.
        {"vigente_datas_falsas",
         uR"({"Codigo":111,"Situacao":"Vigente","DataCancelamento":"0001-01-01T00:00:00",)"
         uR"("DataEncerramento":"0001-01-01T00:00:00"})"_s,
         -1},
        {"vigente_data_real", uR"({"Codigo":111,"Situacao":"Vigente","DataCancelamento":"2024-03-02"})"_s, -1},
        {"sem_situacao_datas_falsas",
         uR"({"Codigo":111,"DataCancelamento":"0001-01-01T00:00:00","DataEncerramento":"0001-01-01"})"_s, -1},
        {"sem_situacao_ano_9999", uR"({"Codigo":111,"DataCancelamento":"9999-12-31T23:59:59"})"_s, -1},
        {"sem_situacao_1900", uR"({"Codigo":111,"DataEncerramento":"1900-01-01T00:00:00"})"_s, -1},
        {"sem_situacao_texto", uR"({"Codigo":111,"DataCancelamento":"sim"})"_s, -1},
        {"sem_situacao_data_real", uR"({"Codigo":111,"DataEncerramento":"2024-03-02T10:00:00"})"_s, encerrado},
        {"falsa_de_cancelamento_real_de_encerramento",
         uR"({"Codigo":111,"DataCancelamento":"0001-01-01T00:00:00","DataEncerramento":"02/03/2024"})"_s, encerrado},
        {"situacao_so_codigo", uR"({"Codigo":111,"Situacao":"3","DataCancelamento":"2024-03-02"})"_s, cancelado},
        {"situacao_null", uR"({"Codigo":111,"Situacao":null,"Status":"null"})"_s, -1},
        {"nao_json", u"<html/>"_s, -1},
    };
    for (const auto &c : casos) {
        // Names the row in a failure message, since all rows share one assertion.
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(CiotAntt::EstadoDaConsulta(c.corpo), c.estado);
    }
}

struct CasoRespostaAntt
{
    const char *nome;
    QString corpo;
    // Number to use when a JSON object brings none. It is not used when the text is not an object:
    // "NaoJson" passes "N" and still expects an empty number.
    QString padrao;
    bool sucesso;
    // Accepts a number or numeric text, so "219" gives 219; "abc" and unreadable answers give 0.
    int codigo;
    // Joins the trimmed identifier and its verifier: 123456789012 and 3456 give 1234567890123456.
    // Without a verifier that identifier is ignored and CodigoIdentificacaoOperacao is taken, as
    // in the row expecting 99. A refused duplicate still reports its number.
    QString numero;
    QString mensagem;
};

class CiotAnttResposta : public ::testing::TestWithParam<CasoRespostaAntt>
{ };

TEST_P(CiotAnttResposta, LerRespostaOperacao)
{
    const CasoRespostaAntt &c = GetParam();
    TCiotResultado r;
    r.Protocolo = u"anterior"_s;
    CiotAntt::LerRespostaOperacao(c.corpo, c.padrao, r);
    EXPECT_EQ(r.Sucesso, c.sucesso);
    EXPECT_EQ(r.CodigoRetorno, c.codigo);
    EXPECT_EQ(r.Numero, c.numero);
    EXPECT_EQ(r.Mensagem, c.mensagem);
}

// The lambda at the end makes nome part of the test name, so GoogleTest needs it unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Casos, CiotAnttResposta,
    ::testing::Values(
        CasoRespostaAntt{"IdEVerificador",
                         uR"({"Codigo":110,"IdOperacaoTransporte":" 123456789012 ","CodigoVerificador":"3456","Protocolo":"P1"})"_s,
                         {}, true, 110, u"1234567890123456"_s, u"110 - Dados inseridos com sucesso"_s},
        CasoRespostaAntt{"Duplicado",
                         uR"({"Codigo":"219","IdOperacaoTransporte":"123456789012","CodigoVerificador":"3456"})"_s,
                         {}, false, 219, u"1234567890123456"_s,
                         u"219 - Código de identificação da operação já cadastrado"_s},
        CasoRespostaAntt{"DuplicadoComMensagem", uR"({"Codigo":219,"Mensagem":"Erro 219 na operacao"})"_s, {}, false,
                         219, u""_s, u"Erro 219 na operacao"_s},
        CasoRespostaAntt{"SemIdentificadorUsaPadrao", uR"({"Codigo":110})"_s, u"1234567890123456"_s, true, 110,
                         u"1234567890123456"_s, u"110 - Dados inseridos com sucesso"_s},
        CasoRespostaAntt{"IdentificacaoSemVerificador",
                         uR"({"Codigo":110,"IdOperacaoTransporte":"1","CodigoIdentificacaoOperacao":" 99 "})"_s, {},
                         true, 110, u"99"_s, u"110 - Dados inseridos com sucesso"_s},
        CasoRespostaAntt{"MensagemEmLista", uR"({"Codigo":205,"Mensagem":["Placa","RNTRC"]})"_s, u"N"_s, false, 205,
                         u"N"_s, u"205 - Campo inválido | Placa | RNTRC"_s},
        CasoRespostaAntt{"CodigoNaoInteiro", uR"({"Codigo":"abc"})"_s, {}, false, 0, u""_s, u"0 - Codigo 0"_s},
        CasoRespostaAntt{"NaoJson", u"<html>erro</html>"_s, u"N"_s, false, 0, u""_s,
                         u"Resposta nao e um objeto JSON valido."_s},
        CasoRespostaAntt{"Lista", u"[{\"Codigo\":110}]"_s, u"N"_s, false, 0, u""_s,
                         u"Resposta nao e um objeto JSON valido."_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(CiotAnttRotinas, ValidarDadosGeracao)
{
    TCiotDadosViagem d;
    LimparDadosViagem(d);
    // Set explicitly, so the axle line is expected whatever value the clearing leaves.
    d.NumeroEixos = 0;
    // All problems are gathered into one text, a heading and ten lines in fixed order, instead of
    // stopping at the first.
    EXPECT_EQ(CiotAntt::ValidarDadosGeracao(d),
              u"Dados insuficientes para gerar CIOT na ANTT. Corrija na tela de confirmacao:\r\n"
              u"- CPF/CNPJ do contratado esta vazio.\r\n"
              u"- RNTRC do contratado (ou contratante) esta vazio.\r\n"
              u"- Placa do veiculo esta vazia.\r\n"
              u"- Numero de eixos esta zerado.\r\n"
              u"- Municipio de origem nao foi selecionado.\r\n"
              u"- Municipio de destino nao foi selecionado.\r\n"
              u"- Distancia percorrida (km) esta zerada.\r\n"
              u"- Peso da carga (kg) esta zerado.\r\n"
              u"- Codigo da natureza da carga (NCM) esta vazio.\r\n"
              u"- Valor do frete esta zerado.\r\n"_s);
    // Three digits are enough here, because the check is for an empty document, not a valid one.
    d.CpfCnpjContratado = u"123"_s;
    // Only the contratante's RNTRC is filled, and that alone satisfies the rule.
    d.RNTRCContratante = u"5"_s;
    d.Placa = u"ABC1D23"_s;
    d.NumeroEixos = 2;
    d.CodMunOrigem = 1;
    d.CodCidadeDestino = 3;
    d.DistanciaKm = 1;
    // Fractions must count as filled; converting 0.5 kg or the 0.01 freight below to an integer
    // would make them look like zero.
    d.PesoCargaKg = 0.5;
    d.CodNaturezaCarga = u"1"_s;
    d.ValorFrete = 0.01;
    // Empty text is the success result.
    EXPECT_EQ(CiotAntt::ValidarDadosGeracao(d), u""_s);
}

struct CasoSegredoJson
{
    const char *nome;
    QString texto, esperado;
};

// Every value of a secret key is masked, whatever its kind; what the reader does not read is
// hidden from where it stopped.
TEST(CiotAnttRotinas, MascaraSegredosJson)
{
    // Keys match in any letter case and after decoding escapes. "AccessToken" and "tokens" are
    // masked, but "pass_x" and "passagem" are not. A secret word used as a value stays. Where
    // reading stops, the rest becomes eight asterisks: in "lido_ate_o_erro" the bad list is kept
    // and the token after it disappears. The two-million-character value and the 20000 open
    // brackets check that neither length nor depth defeats the masking.
    const CasoSegredoJson casos[] = {
        {"texto_e_numero", uR"({"Senha":"s","AccessToken":"a\"b","token":123,"Valor":1.5})"_s,
         uR"({"Senha":"***","AccessToken":"***","token":"***","Valor":1.5})"_s},
        {"lista_objeto_nulo", uR"({"tokens":["a","b"],"secret": {"x":{"y":"z"}, "w":[1]},"password":null,"n":0})"_s,
         uR"({"tokens":"***","secret": "***","password":"***","n":0})"_s},
        {"chaves_curtas", uR"({"PWD":"a","Pass":true,"pass_x":"b","passagem":"c","SENHA" : "d"})"_s,
         uR"({"PWD":"***","Pass":"***","pass_x":"b","passagem":"c","SENHA" : "***"})"_s},
        {"aninhado_em_lista", uR"([{"user":{"senha":"1"}},{"Token":"2"}])"_s,
         uR"([{"user":{"senha":"***"}},{"Token":"***"}])"_s},
        {"chave_como_valor_fica", uR"({"tipo":"senha","senha":"x"})"_s, uR"({"tipo":"senha","senha":"***"})"_s},
        {"aspas_e_chaves_dentro_do_segredo", uR"({"token":{"a":"}]\"","b":"["},"c":1})"_s,
         uR"({"token":"***","c":1})"_s},
        {"segredo_longo", u"{\"senha\":\""_s + QString(2000000, u'x') + u"\"}"_s, uR"({"senha":"***"})"_s},
        {"chaves_com_escapes", uR"({"s\u0065nha":"x","\u0070wd":2,"\u0054OKEN":[1],"a\u0062":"c"})"_s,
         uR"({"s\u0065nha":"***","\u0070wd":"***","\u0054OKEN":"***","a\u0062":"c"})"_s},
        {"texto_aberto_sem_segredo", uR"({"a":"b)"_s, uR"({"a":********)"_s},
        {"segredo_sem_fim", uR"({"senha":"abc)"_s, uR"({"senha":"***"********)"_s},
        {"objeto_sem_fim", uR"({"token":{"a":[1,2)"_s, uR"({"token":"***"********)"_s},
        {"segredo_sem_valor", uR"({"senha":)"_s, uR"({"senha":"***"********)"_s},
        {"vinte_mil_aberturas", uR"({"secret":)"_s + u"["_s.repeated(20000), uR"({"secret":"***"********)"_s},
        {"lido_ate_o_erro", uR"({"senha":"x","a":1,"b":[tru],"token":"y"})"_s, uR"({"senha":"***","a":1,"b":[tru]********)"_s},
        {"duas_vezes_a_mesma_chave", uR"({"senha":"x","senha":"y"})"_s, uR"({"senha":"***","senha":"***"})"_s},
        {"lista_no_topo", uR"([{"pwd":"x"}, "senha"])"_s, uR"([{"pwd":"***"}, "senha"])"_s},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The comparison is exact: spacing, escapes and repeated keys must survive, which parsing
        // and writing the JSON again would not preserve.
        EXPECT_EQ(OcultarSegredosCIOT(caso.texto), caso.esperado);
    }
}

} // namespace
