#include "../BridgeCiotTeste.h"
#include "../DadosViagemTeste.h"
#include "../ProvedoresCiotReais.h"
#include "../gui/CiotTelas.h"

#include "UListaMDFe.h"
#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"
#include "screens/uConfirmaGeracaoCiot.h"
#include "screens/uEditarTrechoCiot.h"
#include "screens/uJanelasCIOT.h"
#include "screens/uListaCiotMdfe.h"
#include "service/cFuncoesModuloCIOT.h"
#include "service/dbDMCIOT.h"
#include "service/qxCiotIdGen.h"
#include "service/uGeocodeCEPRede.h"

#include "AgenciaFalsa.h"
#include "CarregandoNaTela.h"
#include "GeocodificacaoFalsa.h"
#include "PilhaNaTela.h"
#include "PkiTeste.h"
#include "ProvedoresCIOTFalsos.h"
#include "TestSupport.h"
#include "UCarregando.h"
#include "ssl/RepositorioCertificados.h"
#include "uModulos.h"
#include "uPrincipal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <functional>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Where the clerk starts the request, from the manifest's CIOT list.
enum class TCaminho {
    Gerar,              // Gerar, then "Confirmar" on the generation screen
    Consultar,          // the list's button on a CIOT with its number
    ConsultarTentativa, // the same on an attempt whose answer was lost: looked up by its operation
    Encerrar,
    Cancelar,
    EstimarKm, // Gerar, the first leg's editor, its "Estimar km"
};

struct TCasoCaminho
{
    const char *nome;
    TCaminho caminho;
    const char *rota, *ipef; // of the CIOT configuration
    const char *texto;       // on the display while each request waits (the geocoder's: by end)
};

// The CEPs typed in the leg editor, and the text of the lookup of each.
constexpr char kCepOrigem[] = "01001000";
constexpr char kCepDestino[] = "20040020";
constexpr char kTextoOrigem[] = "Consultando coordenadas da origem...";
constexpr char kTextoDestino[] = "Consultando coordenadas do destino...";

void PrintTo(const TCasoCaminho &c, std::ostream *os)
{
    *os << c.nome;
}

// What the display showed while one request waited at its peer, and how the window manager
// stacked the program's windows then (bottom to top).
struct TPedidoVisto
{
    QByteArray caminho;
    TVistaCarregando vista;
    QStringList pilha;
};

// Runs `acao` on the modal window of type T, of that object name, once the display shows it
// while `corpo` runs (it is closed afterwards); whether it did.
template<typename T>
bool NaJanelaModal(TTelaReal &tela, const QString &nome, const std::function<void(T &)> &acao,
                   const std::function<void()> &corpo)
{
    TNaJanelaModal vigia(tela, nome, [&](QWidget &janela) {
        if (T *t = qobject_cast<T *>(&janela))
            acao(*t);
    });
    corpo();
    return vigia.Executou();
}

// The CIOT screens reached as the clerk reaches them: the main window, its "MDF-e" button, the
// modal manifest list, its "CIOT do MDF-e", the modal CIOT list of the manifest, and from there
// the action (over the generation screen and the leg editor for the generation's paths); the real
// providers and geocoder talk to the fake peers, which hold each request until the display
// was read.
class CarregandoNaTela : public CiotTelasTeste, public ::testing::WithParamInterface<std::tuple<TCasoCaminho, bool>>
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
        InstalaBridgeCiot(kBridgeSequencial);
        RegistraProvedoresReaisCiot(60000, 180000);
        Executa(u"DELETE FROM ciot"_s);
        // The list opens on the manifest's model and series, the one this workstation used last.
        Executa(u"UPDATE configuracaomdfe SET ultcodmodeloseriemdfe = %1"_s.arg(m_k.codmodeloserie));

        InstalaGeocodificadorRede();
        ReiniciaCachesGeocode();
        TConfigGeocode geo;
        geo.UrlBrasilAPI = geo.UrlNominatim = geo.UrlViaCEP = m_geocodificacao.Base();
        geo.ArquivoCA = pki.ArquivoCA;
        geo.IntervaloMinimoMs = 0;
        DefineConfigGeocode(geo);
        m_geocodificacao.Responder("/api/cep/v2/"_ba + kCepOrigem, Cep("-23.5502784", "-46.6342179"));
        m_geocodificacao.Responder("/api/cep/v2/"_ba + kCepDestino, Cep("-22.9035393", "-43.2095869"));

        for (TServidorSoapFalso *peer : {&m_agencia.Servidor(), &m_efrete.Servidor(), &m_pamcard.Servidor()})
            peer->SetAoReceber([this](const TRequisicaoRecebida &r) { VeNoPedido(r); });
        m_geocodificacao.SetAoReceber([this](const TRequisicaoRecebida &r) { VeNoPedido(r); });

        TmCIOT::DefineJanelas(JanelasCIOT());
        TmCIOT::RegistraRotinas();
        cFuncoesModuloMDFe::RegistraRotinasMDFe();
    }
    void TearDown() override
    {
        for (TServidorSoapFalso *peer : {&m_agencia.Servidor(), &m_efrete.Servidor(), &m_pamcard.Servidor()})
            peer->SetAoReceber({});
        m_geocodificacao.SetAoReceber({});
        LimpaRotinas();
        TmCIOT::DefineJanelas({});
        ReiniciaCachesGeocode();
        cFuncoesModuloMDFe::LiberaDM();
        delete DMCIOT;
        CiotTelasTeste::TearDown();
    }

    static TRespostaFalsa Cep(const QByteArray &lat, const QByteArray &lon)
    {
        return TGeocodificacaoFalsa::Json(R"({"location":{"type":"Point","coordinates":{"longitude":")" + lon
                                          + R"(","latitude":")" + lat + R"("}}})");
    }

    // On the peer's thread, while the program waits for the answer: only the requests of the
    // action (the generation screen looks up CEPs as it opens).
    void VeNoPedido(const TRequisicaoRecebida &r)
    {
        const std::lock_guard trava(m_mutex);
        if (m_armado)
            m_pedidos.append({r.Caminho, VeCarregando(m_tela), TitulosEmPilha()});
    }
    void Arma()
    {
        const std::lock_guard trava(m_mutex);
        m_armado = true;
    }
    QList<TPedidoVisto> Pedidos()
    {
        const std::lock_guard trava(m_mutex);
        m_armado = false;
        return m_pedidos;
    }

    void Configura(const QString &rota, const QString &ipef)
    {
        Executa(u"DELETE FROM ciot_configuracao"_s);
        Executa(u"INSERT INTO ciot_configuracao (rota, ipef, ambiente, usuario, senha, token, certificado_numserie,"
                u" url_customizada) VALUES ('%1', '%2', 'Homologacao', 'joao', 's3nh@', 'tok-fixo', '%3', '%4')"_s.arg(
                    rota, ipef, TPkiTeste::Instancia().SerieCliente, m_agencia.Base()));
    }

    // An attempt on the configured route whose answer was lost: a row without a number, its
    // operation at the provider.
    void TentativaSemResposta(const QString &ipef)
    {
        Executa(
            u"UPDATE contratante SET cnpjcpf = '33444555000166' WHERE codcontratante = %1"_s.arg(m_k.codcontratante));
        if (ipef == u"EFRETE"_s)
            m_efrete.PerderResposta("AdicionarOperacaoTransporte");
        else if (ipef == u"PAMCARD"_s)
            m_pamcard.PerderResposta(u"InsertFreightContract"_s);
        else
            m_agencia.PerderResposta("DeclaracaoOperacaoTransporte");
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_FALSE(ciot.Gerar(DadosViagemTeste(m_k.codmdfe, m_k.codcidadeCarrega, m_k.codcidadeDescarga), r));
        ASSERT_GT(ciot.UltimoCodCiot(), 0);
        ASSERT_TRUE(Valor(u"SELECT coalesce(numero_ciot, '') FROM ciot"_s).isEmpty());
    }

    // The clerk's action, with the window manager held as it starts when `ocupado`.
    void Aciona(QPushButton *botao, bool ocupado)
    {
        Arma();
        if (ocupado)
            ComGerenciadorOcupado([&] { botao->click(); });
        else
            botao->click();
    }

    // From the main window to the manifest's CIOT list, `acao` run there; whether it got there.
    bool NaListaCiotDoManifesto(const std::function<void(TFListaCiotMdfe &)> &acao)
    {
        TFPrincipal principal;
        principal.show();
        if (!QTest::qWaitForWindowExposed(&principal))
            return false;
        bool naLista = false;
        const bool naListaMdfe = NaJanelaModal<TFListaMDFe>(
            m_tela, u"FListaMDFe"_s,
            [&](TFListaMDFe &manifestos) {
                manifestos.FLoadingFilters = true;
                manifestos.dtIni->setDate(QDate(2000, 1, 1));
                manifestos.dtFim->setDate(QDate(2100, 12, 31));
                manifestos.cbStatus->setCurrentText(u"Todos"_s);
                manifestos.FLoadingFilters = false;
                manifestos.AplicaFiltros();
                if (!cFuncoesModuloMDFe::DM().QListaMDFe.Locate(u"codmdfe"_s, m_k.codmdfe))
                    return;
                naLista = NaJanelaModal<TFListaCiotMdfe>(m_tela, u"FListaCiotMdfe"_s, acao,
                                                         [&] { manifestos.GerarCIOT1->trigger(); });
            },
            [&] { principal.findChild<QAction *>(u"actMDFe"_s)->trigger(); });
        return naListaMdfe && naLista;
    }

    // Gerar on the CIOT list, `acao` run on the generation screen (its vehicle typed); the clerk's
    // "Cancelar" closes it when it stays open.
    bool NaTelaDeGeracao(TFListaCiotMdfe &lista, const std::function<void(TFConfirmaGeracaoCiot &)> &acao)
    {
        return NaJanelaModal<TFConfirmaGeracaoCiot>(
            m_tela, u"FConfirmaGeracaoCiot"_s,
            [&](TFConfirmaGeracaoCiot &tela) {
                tela.edtPlaca->setText(u"abc-1d23"_s);
                acao(tela);
                if (tela.isVisible())
                    tela.btnCancelar->click();
            },
            [&] { lista.btnGerar->click(); });
    }

    TTelaReal m_tela;
    std::mutex m_mutex;
    bool m_armado = false;
    QList<TPedidoVisto> m_pedidos;
    TAgenciaFalsa m_agencia{{.ExigirCertificadoCliente = true}};
    TEFreteFalso m_efrete{{.ExigirCertificadoCliente = true}};
    TPamcardFalso m_pamcard{{.ExigirCertificadoCliente = true}};
    TGeocodificacaoFalsa m_geocodificacao;
};

TEST_P(CarregandoNaTela, TextoPintadoSobreAsJanelasDoPrograma)
{
    const auto &[c, ocupado] = GetParam();
    Configura(QString::fromLatin1(c.rota), QString::fromLatin1(c.ipef));
    if (c.caminho == TCaminho::ConsultarTentativa)
        ASSERT_NO_FATAL_FAILURE(TentativaSemResposta(QString::fromLatin1(c.ipef)));
    else if (c.caminho != TCaminho::Gerar && c.caminho != TCaminho::EstimarKm)
        InsereCiot(u"Gerado"_s, QString::fromLatin1(c.rota), u"123456789012"_s);
    if (c.caminho == TCaminho::Cancelar)
        m_respondedor.RespondeCampo(u"Carga desistida pelo contratante"_s);

    bool naTela = false; // the clerk reached the screen of the action
    const bool naLista = NaListaCiotDoManifesto([&](TFListaCiotMdfe &lista) {
        switch (c.caminho) {
        case TCaminho::Consultar:
        case TCaminho::ConsultarTentativa:
            naTela = true;
            Aciona(lista.btnConsultar, ocupado);
            break;
        case TCaminho::Encerrar:
            naTela = true;
            Aciona(lista.btnEncerrar, ocupado);
            break;
        case TCaminho::Cancelar:
            naTela = true;
            Aciona(lista.btnCancelar, ocupado);
            break;
        case TCaminho::Gerar:
            NaTelaDeGeracao(lista, [&](TFConfirmaGeracaoCiot &tela) {
                ComDistancias(tela);
                naTela = true;
                Aciona(tela.btnConfirmar, ocupado);
            });
            break;
        case TCaminho::EstimarKm:
            NaTelaDeGeracao(lista, [&](TFConfirmaGeracaoCiot &tela) {
                tela.sgTrechos->selectRow(0);
                NaJanelaModal<TFEditarTrechoCiot>(
                    m_tela, u"FEditarTrechoCiot"_s,
                    [&](TFEditarTrechoCiot &editor) {
                        editor.edtCepOrigem->setText(QString::fromLatin1(kCepOrigem));
                        editor.edtCepDestino->setText(QString::fromLatin1(kCepDestino));
                        naTela = true;
                        Aciona(editor.btnEstimarKm, ocupado);
                    },
                    [&] { tela.btnEditarTrecho->click(); });
            });
            break;
        }
    });
    ASSERT_TRUE(naLista) << "a lista de CIOT do MDF-e não abriu: " << m_respondedor.Textos().join(u"|"_s).toStdString();
    ASSERT_TRUE(naTela) << "a tela da ação não abriu: " << m_respondedor.Textos().join(u"|"_s).toStdString();

    const QList<TPedidoVisto> pedidos = Pedidos();
    ASSERT_FALSE(pedidos.isEmpty()) << "nenhum pedido chegou: " << m_respondedor.Textos().join(u"|"_s).toStdString();
    QStringList caminhos;
    for (const TPedidoVisto &p : pedidos) {
        caminhos << QString::fromLatin1(p.caminho);
        QString texto = QString::fromUtf8(c.texto);
        if (c.caminho == TCaminho::EstimarKm)
            texto = QString::fromLatin1(p.caminho.endsWith(kCepOrigem) ? kTextoOrigem : kTextoDestino);
        SCOPED_TRACE(p.caminho.toStdString());
        ConfereTextoNaTela(p.vista, texto);
        // On top, not only drawn once: the list beneath, blocked meanwhile, leaves on the screen
        // what covered it until it paints again, and covers the window when it does.
        EXPECT_EQ(p.pilha.isEmpty() ? QString() : p.pilha.last(), u"Carregando"_s)
            << "a janela de espera não estava acima das janelas do programa: " << p.pilha.join(u" < "_s).toStdString();
    }
    if (c.caminho == TCaminho::EstimarKm) {
        EXPECT_EQ(caminhos,
                  (QStringList{u"/api/cep/v2/"_s + QString::fromLatin1(kCepOrigem),
                               u"/api/cep/v2/"_s + QString::fromLatin1(kCepDestino)}));
    }
    EXPECT_EQ(JanelaCarregando(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Caminhos, CarregandoNaTela,
    ::testing::Combine(
        ::testing::Values(
            TCasoCaminho{"gerar_na_agencia", TCaminho::Gerar, "ANTT", "", "Gerando CIOT, aguarde..."},
            TCasoCaminho{"gerar_no_pamcard", TCaminho::Gerar, "IPEF", "PAMCARD", "Gerando CIOT, aguarde..."},
            TCasoCaminho{"consultar_na_agencia", TCaminho::Consultar, "ANTT", "", "Consultando CIOT na ANTT..."},
            TCasoCaminho{"consultar_tentativa_no_pamcard", TCaminho::ConsultarTentativa, "IPEF", "PAMCARD",
                         "Consultando CIOT na ANTT..."},
            TCasoCaminho{"encerrar_no_efrete", TCaminho::Encerrar, "IPEF", "EFRETE",
                         "Encerrando CIOT 123456789012 (IPEF)..."},
            TCasoCaminho{"cancelar_na_agencia", TCaminho::Cancelar, "ANTT", "",
                         "Cancelando CIOT 123456789012 (ANTT)..."},
            TCasoCaminho{"estimar_km_no_editor", TCaminho::EstimarKm, "ANTT", "", ""}),
        ::testing::Bool()),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).nome) + (std::get<1>(info.param) ? "_gerenciador_ocupado" : "");
    });

} // namespace
