#include "../ProvedoresCiotReais.h"
#include "../gui/CiotTelas.h"

#include "screens/uConfirmaGeracaoCiot.h"
#include "screens/uEditarTrechoCiot.h"
#include "screens/uListaCiotMdfe.h"
#include "service/dbDMCIOT.h"

#include "AgenciaFalsa.h"
#include "CarregandoNaTela.h"
#include "DBLookupComboBoxC.h"
#include "PkiTeste.h"
#include "ProvedoresCIOTFalsos.h"
#include "TestSupport.h"
#include "UCarregando.h"
#include "ssl/RepositorioCertificados.h"

#include <QPushButton>
#include <QtTest/QTest>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

enum class TAcaoLista { Consultar, Encerrar };

struct TCasoPedido
{
    const char *nome;
    TAcaoLista acao;
    const char *rota, *ipef; // of the CIOT configuration
    const char *texto;
};

void PrintTo(const TCasoPedido &c, std::ostream *os)
{
    *os << c.nome;
}

// CIOT requests on the test display, the real providers talking to the fake peers, which hold the
// first request until the display was read.
class CarregandoNaTela : public CiotTelasTeste
{
protected:
    void SetUp() override
    {
        CiotTelasTeste::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ExigeTelaReal();
        if (IsSkipped() || HasFatalFailure())
            return;
        const TPkiTeste &pki = TPkiTeste::Instancia();
        TRepositorioCertificados().Importar(pki.ClientePfx, TPkiTeste::kSenha);
        ASSERT_FALSE(EscreverIniServicosCIOT(PastaBaseTeste(), m_efrete.Url(u"PefV2"_s), m_pamcard.Url()).isEmpty());
        RegistraProvedoresReaisCiot(60000, 180000);
        Executa(u"DELETE FROM ciot"_s);
        for (TServidorSoapFalso *peer : {&m_agencia.Servidor(), &m_efrete.Servidor(), &m_pamcard.Servidor()})
            peer->SetAoReceber([this](const TRequisicaoRecebida &) { VeNoPrimeiroPedido(); });
    }
    void TearDown() override
    {
        for (TServidorSoapFalso *peer : {&m_agencia.Servidor(), &m_efrete.Servidor(), &m_pamcard.Servidor()})
            peer->SetAoReceber({});
        delete DMCIOT;
        CiotTelasTeste::TearDown();
    }

    // On the peer's thread, while the program waits for the answer.
    void VeNoPrimeiroPedido()
    {
        const std::lock_guard trava(m_mutex);
        if (m_visto)
            return;
        m_visto = true;
        m_vista = VeCarregando(m_tela);
    }

    // The display showed `texto` when the first request reached its peer; the window is gone.
    void ConfereTextoNoPedido(const QString &texto)
    {
        const std::lock_guard trava(m_mutex);
        ASSERT_TRUE(m_visto) << "nenhum pedido chegou ao provedor: "
                             << m_respondedor.Textos().join(u"|"_s).toStdString();
        ConfereTextoNaTela(m_vista, texto);
        EXPECT_EQ(JanelaCarregando(), nullptr);
    }

    void Configura(const QString &rota, const QString &ipef)
    {
        Executa(u"DELETE FROM ciot_configuracao"_s);
        Executa(u"INSERT INTO ciot_configuracao (rota, ipef, ambiente, usuario, senha, token, certificado_numserie,"
                u" url_customizada) VALUES ('%1', '%2', 'Homologacao', 'joao', 's3nh@', 'tok-fixo', '%3', '%4')"_s.arg(
                    rota, ipef, TPkiTeste::Instancia().SerieCliente, m_agencia.Base()));
    }

    TTelaReal m_tela;
    std::mutex m_mutex;
    bool m_visto = false;
    TVistaCarregando m_vista;
    TAgenciaFalsa m_agencia{{.ExigirCertificadoCliente = true}};
    TEFreteFalso m_efrete{{.ExigirCertificadoCliente = true}};
    TPamcardFalso m_pamcard{{.ExigirCertificadoCliente = true}};
};

// From the manifest's CIOT list.
class CarregandoNaLista : public CarregandoNaTela, public ::testing::WithParamInterface<TCasoPedido>
{ };

TEST_P(CarregandoNaLista, TextoPintadoEnquantoOPedidoEspera)
{
    const TCasoPedido &c = GetParam();
    Configura(QString::fromLatin1(c.rota), QString::fromLatin1(c.ipef));
    InsereCiot(u"Gerado"_s, QString::fromLatin1(c.rota), u"123456789012"_s);
    TFListaCiotMdfe lista;
    lista.SetDocumento(u"MDFe"_s, m_k.codmdfe);
    lista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
    ComGerenciadorOcupado([&] { (c.acao == TAcaoLista::Consultar ? lista.btnConsultar : lista.btnEncerrar)->click(); });
    ConfereTextoNoPedido(QString::fromUtf8(c.texto));
}

INSTANTIATE_TEST_SUITE_P(
    Rotas, CarregandoNaLista,
    ::testing::Values(
        TCasoPedido{"consultar_na_agencia", TAcaoLista::Consultar, "ANTT", "", "Consultando CIOT na ANTT..."},
        TCasoPedido{"encerrar_no_efrete", TAcaoLista::Encerrar, "IPEF", "EFRETE",
                    "Encerrando CIOT 123456789012 (IPEF)..."}),
    [](const auto &info) { return std::string(info.param.nome); });

// From the generation screen's "Confirmar".
TEST_F(CarregandoNaTela, GerarNoPamcard)
{
    Configura(u"IPEF"_s, u"PAMCARD"_s);
    TFConfirmaGeracaoCiot tela;
    tela.SetDocumento(u"MDFe"_s, m_k.codmdfe);
    tela.show();
    ComDistancias(tela);
    tela.edtPlaca->setText(u"abc-1d23"_s);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
    ComGerenciadorOcupado([&] { tela.btnConfirmar->click(); });
    ConfereTextoNoPedido(u"Gerando CIOT, aguarde..."_s);
}

// The leg editor's estimate geocodes each end under a text of its own: each text is on the
// display before its lookup runs.
TEST_F(CarregandoNaTela, CadaConsultaDeCoordenadasComOSeuTexto)
{
    QList<TVistaCarregando> vistas;
    DefineGeocodificador({.GeocodeCEPOuCidade =
                              [&](const QString &, const QString &, const QString &) {
                                  vistas << VeCarregando(m_tela);
                                  TGeocodeResultado r;
                                  r.Sucesso = true;
                                  r.Lat = -20.0 - vistas.size();
                                  r.Lon = -45.0;
                                  return r;
                              },
                          .BuscarCEPPorCidade = {}});
    TFEditarTrechoCiot editor;
    editor.dblcCidOrigem->SetKeyValue(Cidade(3550308));
    editor.dblcCidDestino->SetKeyValue(Cidade(3304557));
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    ComGerenciadorOcupado([&] { editor.btnEstimarKm->click(); });
    ASSERT_EQ(vistas.size(), 2);
    ConfereTextoNaTela(vistas[0], u"Consultando coordenadas da origem..."_s);
    ConfereTextoNaTela(vistas[1], u"Consultando coordenadas do destino..."_s);
    EXPECT_TRUE(m_respondedor.Textos().last().startsWith(u"Distancia ESTIMADA: "_s));
}

} // namespace
