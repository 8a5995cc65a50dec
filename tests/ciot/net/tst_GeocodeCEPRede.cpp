#include "GeocodificacaoFalsa.h"
#include "PkiTeste.h"
#include "TestSupport.h"
#include "service/uGeocodeCEPRede.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// The three services on one fake peer, no spacing between requests, empty caches.
class GeocodeCEPRede : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ReiniciaCachesGeocode();
        Aponta(m_peer.Base(), 0);
    }
    void TearDown() override { ReiniciaCachesGeocode(); }

    static void Aponta(const QString &base, int intervaloMs)
    {
        TConfigGeocode c;
        c.UrlBrasilAPI = c.UrlNominatim = c.UrlViaCEP = base;
        c.ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
        c.IntervaloMinimoMs = intervaloMs;
        c.TimeOutConexaoMs = 3000;
        c.TimeOutMs = 5000;
        DefineConfigGeocode(c);
    }

    static TRespostaFalsa Cep(const QByteArray &lat, const QByteArray &lon)
    {
        return TGeocodificacaoFalsa::Json(R"({"cep":"01001000","location":{"type":"Point","coordinates":{"longitude":")"
                                          + lon + R"(","latitude":")" + lat + R"("}}})");
    }

    TGeocodificacaoFalsa m_peer;
};

TEST_F(GeocodeCEPRede, CepComESemHifenSaoUmaEntradaEUmaRequisicao)
{
    m_peer.Responder("/api/cep/v2/01001000", Cep("-23.5502784", "-46.6342179"));
    TGeocodeResultado r = GeocodeCEP(u"01001-000"_s);
    ASSERT_TRUE(r.Sucesso) << r.MensagemErro.toStdString();
    EXPECT_EQ(r.Fonte, TGeocodeFonte::gfCepApi);
    EXPECT_DOUBLE_EQ(r.Lat, -23.5502784);
    EXPECT_DOUBLE_EQ(r.Lon, -46.6342179);
    EXPECT_TRUE(r.MensagemErro.isEmpty());

    r = GeocodeCEP(u" 01001000"_s);
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.Fonte, TGeocodeFonte::gfCepCache);
    EXPECT_DOUBLE_EQ(r.Lat, -23.5502784);
    EXPECT_DOUBLE_EQ(r.Lon, -46.6342179);
    EXPECT_EQ(m_peer.Contagem("/api/cep/v2/01001000"), 1);

    const TRequisicaoRecebida req = m_peer.Requisicoes().first();
    EXPECT_EQ(req.Metodo, "GET");
    EXPECT_EQ(req.Cabecalhos.value("user-agent"), "PandrivelMDFe/CIOT-Geocode (tarvemo)");
    EXPECT_EQ(req.Cabecalhos.value("accept"), "application/json");

    // Not 8 digits: refused without a request.
    for (const QString &cep : {u"0100100"_s, u"010010001"_s, QString()}) {
        r = GeocodeCEP(cep);
        EXPECT_FALSE(r.Sucesso);
        EXPECT_EQ(r.Fonte, TGeocodeFonte::gfErro);
        EXPECT_EQ(r.MensagemErro, u"CEP invalido (esperado 8 digitos)."_s);
    }
    EXPECT_EQ(m_peer.Requisicoes().size(), 1);
}

TEST_F(GeocodeCEPRede, SemCoordenadasFicaEmCacheMasErroHttpNao)
{
    m_peer.Responder("/api/cep/v2/02002000", TGeocodificacaoFalsa::Json(R"({"location":{"coordinates":{}}})"));
    TGeocodeResultado r = GeocodeCEP(u"02002-000"_s);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.MensagemErro, u"BrasilAPI nao retornou coordenadas para o CEP 02002000"_s);
    r = GeocodeCEP(u"02002000"_s);
    EXPECT_EQ(r.MensagemErro, u"CEP nao foi encontrado em consulta anterior."_s);
    EXPECT_EQ(m_peer.Contagem("/api/cep/v2/02002000"), 1);

    // 404 (no answer set): the reason phrase in the text, asked again next time.
    for (int i = 1; i <= 2; ++i) {
        r = GeocodeCEP(u"03003000"_s);
        EXPECT_FALSE(r.Sucesso);
        EXPECT_EQ(r.Fonte, TGeocodeFonte::gfErro);
        EXPECT_EQ(r.MensagemErro, u"BrasilAPI: HTTP 404: Not Found"_s);
        EXPECT_EQ(m_peer.Contagem("/api/cep/v2/03003000"), i);
    }

    // One coordinate 0, or a body that is not JSON: not found.
    m_peer.Responder("/api/cep/v2/04004000", Cep("0", "-46.6"));
    m_peer.Responder("/api/cep/v2/05005000", TGeocodificacaoFalsa::Json("<html>"));
    EXPECT_EQ(GeocodeCEP(u"04004000"_s).MensagemErro, u"BrasilAPI nao retornou coordenadas para o CEP 04004000"_s);
    EXPECT_EQ(GeocodeCEP(u"05005000"_s).MensagemErro, u"BrasilAPI nao retornou coordenadas para o CEP 05005000"_s);
    m_peer.Responder("/search?city=Itu&state=SP&country=Brazil&format=json&limit=1",
                     TGeocodificacaoFalsa::Json(R"([{"lat":"-23.26","lon":"0"}])"));
    EXPECT_EQ(GeocodeCidade(u"Itu"_s, u"SP"_s).MensagemErro, u"Nominatim nao retornou coordenadas para Itu/SP"_s);
    EXPECT_EQ(GeocodeCidade(u"ITU"_s, u"sp"_s).MensagemErro, u"Cidade nao encontrada em consulta anterior."_s);
}

TEST_F(GeocodeCEPRede, ChaveDaCidadeSoMaiusculasAscii)
{
    m_peer.Responder("/search?city=s%C3%A3o+paulo&state=sp&country=Brazil&format=json&limit=1",
                     TGeocodificacaoFalsa::Json(R"([{"lat":"-23.5489","lon":"-46.6388","display_name":"x"}])"));
    TGeocodeResultado r = GeocodeCidade(u"  são paulo "_s, u" sp\t"_s);
    ASSERT_TRUE(r.Sucesso) << r.MensagemErro.toStdString();
    EXPECT_EQ(r.Fonte, TGeocodeFonte::gfCidadeApi);
    EXPECT_DOUBLE_EQ(r.Lat, -23.5489);

    r = GeocodeCidade(u"São Paulo"_s, u"SP"_s);
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.Fonte, TGeocodeFonte::gfCidadeCache);
    EXPECT_DOUBLE_EQ(r.Lon, -46.6388);
    EXPECT_EQ(m_peer.Requisicoes().size(), 1);

    r = GeocodeCidade(u"SÃO PAULO"_s, u"SP"_s);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.MensagemErro, u"Nominatim: HTTP 404: Not Found"_s);
    EXPECT_EQ(m_peer.Contagem("/search?city=S%C3%83O+PAULO&state=SP&country=Brazil&format=json&limit=1"), 1);

    EXPECT_EQ(GeocodeCidade(u" "_s, u"SP"_s).MensagemErro, u"Cidade e UF sao obrigatorios."_s);
    EXPECT_EQ(GeocodeCidade(u"Itu"_s, {}).MensagemErro, u"Cidade e UF sao obrigatorios."_s);
    EXPECT_EQ(m_peer.Requisicoes().size(), 2);
}

TEST_F(GeocodeCEPRede, CepOuCidadeJuntaOsTextos)
{
    m_peer.Responder("/search?city=Campinas&state=SP&country=Brazil&format=json&limit=1",
                     TGeocodificacaoFalsa::Json(R"([{"lat":-22.9,"lon":-47.06}])"));
    const struct
    {
        QString cep, cidade, uf;
        bool sucesso;
        TGeocodeFonte fonte;
        QString mensagem;
    } casos[] = {
        {u"1300000"_s, u"Campinas"_s, u"SP"_s, true, TGeocodeFonte::gfCidadeApi, {}},
        {u"13000-000"_s, u"Campinas"_s, u"SP"_s, true, TGeocodeFonte::gfCidadeCache, {}},
        {u"13000000"_s, u"Sumidouro"_s, u"RJ"_s, false, TGeocodeFonte::gfErro,
         u"BrasilAPI: HTTP 404: Not Found | Nominatim: HTTP 404: Not Found"_s},
        {u"123"_s, u"Sumidouro"_s, u"RJ"_s, false, TGeocodeFonte::gfErro,
         u"CEP nao informado. | Nominatim: HTTP 404: Not Found"_s},
        {{}, {}, u"SP"_s, false, TGeocodeFonte::gfErro, u"CEP nao informado. | Cidade/UF tambem nao informados."_s},
        {u"13000000"_s, u"Campinas"_s, u" "_s, false, TGeocodeFonte::gfErro,
         u"BrasilAPI: HTTP 404: Not Found | Cidade/UF tambem nao informados."_s},
    };
    for (const auto &c : casos) {
        const TGeocodeResultado r = GeocodeCEPOuCidadeRede(c.cep, c.cidade, c.uf);
        EXPECT_EQ(r.Sucesso, c.sucesso) << c.cep.toStdString();
        EXPECT_EQ(r.Fonte, c.fonte) << c.cep.toStdString();
        EXPECT_EQ(r.MensagemErro, c.mensagem);
    }
    // A CEP found wins over the city.
    m_peer.Responder("/api/cep/v2/13010000", Cep("-22.1", "-47.1"));
    EXPECT_EQ(GeocodeCEPOuCidadeRede(u"13010-000"_s, u"Campinas"_s, u"SP"_s).Fonte, TGeocodeFonte::gfCepApi);

    // Installed behind the screens' routines.
    InstalaGeocodificadorRede();
    EXPECT_EQ(GeocodeCEPOuCidade(u"13010000"_s, {}, {}).Fonte, TGeocodeFonte::gfCepCache);
    DefineGeocodificador({});
}

TEST_F(GeocodeCEPRede, CepPorCidadeTentaAsPalavrasEmOrdem)
{
    const QByteArray base = "/ws/SP/S%C3%A3o%20Jos%C3%A9%20dos%20Campos/";
    m_peer.Responder(base + "Rua/json/", TGeocodificacaoFalsa::Json("[]"));
    m_peer.Responder(base + "Centro/json/", TGeocodificacaoFalsa::Json(R"([{"logradouro":"x"}])"));
    m_peer.Responder(base + "Avenida/json/", TGeocodificacaoFalsa::Json(R"([{"cep":"12210-000"},{"cep":"12210-001"}])"));
    m_peer.Responder(base + "Praca/json/", TGeocodificacaoFalsa::Json(R"([{"cep":"99999-999"}])"));
    EXPECT_EQ(BuscarCEPPorCidadeRede(u" São José dos Campos"_s, u"SP "_s), u"12210000"_s);
    QList<QByteArray> caminhos;
    for (const auto &r : m_peer.Requisicoes())
        caminhos << r.Caminho;
    EXPECT_EQ(caminhos, (QList<QByteArray>{base + "Rua/json/", base + "Centro/json/", base + "Avenida/json/"}));

    EXPECT_EQ(BuscarCEPPorCidadeRede(u"sãO josé DOS campos"_s, u"sp"_s), u"12210000"_s);
    EXPECT_EQ(m_peer.Requisicoes().size(), 3);

    // One word answered (with no CEP), the others 404: the miss is kept.
    m_peer.Responder("/ws/MT/Nenhures/Centro/json/", TGeocodificacaoFalsa::Json("[]"));
    EXPECT_EQ(BuscarCEPPorCidadeRede(u"Nenhures"_s, u"MT"_s), QString());
    EXPECT_EQ(m_peer.Requisicoes().size(), 7);
    EXPECT_EQ(BuscarCEPPorCidadeRede(u"Nenhures"_s, u"MT"_s), QString());
    EXPECT_EQ(m_peer.Requisicoes().size(), 7);
    EXPECT_EQ(BuscarCEPPorCidadeRede(u""_s, u"MT"_s), QString());
    EXPECT_EQ(m_peer.Requisicoes().size(), 7);
    // Every request failed (404): nothing kept, the next call asks again.
    EXPECT_EQ(BuscarCEPPorCidadeRede(u"Lugar"_s, u"MT"_s), QString());
    EXPECT_EQ(BuscarCEPPorCidadeRede(u"Lugar"_s, u"MT"_s), QString());
    EXPECT_EQ(m_peer.Contagem("/ws/MT/Lugar/Praca/json/"), 2);
}

TEST_F(GeocodeCEPRede, ServicoForaDoArENovamenteNoAr)
{
    QString fechado;
    {
        TGeocodificacaoFalsa morto;
        fechado = morto.Base();
    }
    Aponta(fechado, 0);
    EXPECT_EQ(BuscarCEPPorCidadeRede(u"Itu"_s, u"SP"_s), QString());
    const TGeocodeResultado r = GeocodeCidade(u"Itu"_s, u"SP"_s);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_TRUE(r.MensagemErro.startsWith(u"Nominatim: EHttpException: "_s)) << r.MensagemErro.toStdString();
    EXPECT_EQ(GeocodeCEP(u"13300000"_s).MensagemErro.left(27), u"BrasilAPI: EHttpException: "_s);

    Aponta(m_peer.Base(), 0);
    m_peer.Responder("/ws/SP/Itu/Rua/json/", TGeocodificacaoFalsa::Json(R"([{"cep":"13300-001"}])"));
    m_peer.Responder("/search?city=Itu&state=SP&country=Brazil&format=json&limit=1",
                     TGeocodificacaoFalsa::Json(R"([{"lat":"-23.26","lon":"-47.29"}])"));
    EXPECT_EQ(BuscarCEPPorCidadeRede(u"Itu"_s, u"SP"_s), u"13300001"_s);
    EXPECT_TRUE(GeocodeCidade(u"Itu"_s, u"SP"_s).Sucesso);
    EXPECT_EQ(m_peer.Requisicoes().size(), 2);
}

TEST_F(GeocodeCEPRede, CorpoMantidoEmQualquerStatus)
{
    TRespostaFalsa r = TGeocodificacaoFalsa::Json(R"({"erro":"fora"})", 503);
    r.TextoStatus = "Servico Em Manutencao";
    m_peer.Responder("/x", r);
    m_peer.Responder("/y", TGeocodificacaoFalsa::Json(u"{\"nome\":\"São Paulo\"}"_s.toUtf8()));
    QString corpo = u"lixo"_s, erro = u"lixo"_s;
    EXPECT_FALSE(HttpGetGeocode(m_peer.Base() + u"/x"_s, corpo, erro));
    EXPECT_EQ(corpo, u"{\"erro\":\"fora\"}"_s);
    EXPECT_EQ(erro, u"HTTP 503: Servico Em Manutencao"_s);
    EXPECT_TRUE(HttpGetGeocode(m_peer.Base() + u"/y"_s, corpo, erro));
    EXPECT_EQ(corpo, u"{\"nome\":\"São Paulo\"}"_s);
    EXPECT_TRUE(erro.isEmpty());
}

TEST_F(GeocodeCEPRede, RequisicoesEspacadas)
{
    // A request leaves no sooner than the interval after the one before it left, and that one
    // left after its call began: each arrival is at least the interval after the call before it
    // began, however long a handshake takes on a busy machine.
    Aponta(m_peer.Base(), 1000);
    QList<std::chrono::steady_clock::time_point> chamadas;
    for (const QString &cep : {u"01001000"_s, u"01001001"_s, u"01001002"_s}) {
        chamadas << std::chrono::steady_clock::now();
        GeocodeCEP(cep);
    }
    const auto chegadas = m_peer.Chegadas();
    ASSERT_EQ(chegadas.size(), 3);
    for (int i = 1; i < chegadas.size(); ++i)
        EXPECT_GE(chegadas[i] - chamadas[i - 1], std::chrono::milliseconds(1000)) << i;
}
} // namespace
