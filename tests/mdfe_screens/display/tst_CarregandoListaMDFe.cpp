#include "../../mdfe/net/MotorMDFeFixture.h"

#include "UCadastroMDFe.h"
#include "UListaMDFe.h"
#include "UValidacaoMDFe.h"
#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"
#include "uModulos.h"
#include "uMotorMDFe.h"
#include "uPrincipal.h"

#include "db/Connection.h"
#include "db/TravaSessao.h"
#include "motor/qxMDFe.h"
#include "uDM1.h"

#include "CarregandoNaTela.h"
#include "RespondedorTeste.h"
#include "TelaReal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// The text the engine's waiting window shows while a request of that service waits; empty for a
// request it shows none for.
QString TextoDoServico(const QString &servico)
{
    static const QHash<QString, QString> textos{
        {u"MDFeStatusServico"_s, u"Verificando status do serviço..."_s},
        {u"MDFeRecepcaoSinc"_s, u"Enviando MDFe..."_s},
        {u"MDFeConsulta"_s, u"Consultando MDFe..."_s},
        {u"MDFeRecepcaoEvento"_s, u"Enviando evento de MDFe..."_s},
    };
    return textos.value(servico);
}

enum class TAcaoLista { Transmitir, Consultar, Cancelar, Encerrar, XmlDoEncerramento };

struct TCasoLista
{
    const char *nome;
    TAcaoLista acao;
    const char *status; // the manifest's once the action is done
};

void PrintTo(const TCasoLista &c, std::ostream *os)
{
    *os << c.nome;
}

// What the screen showed while one request waited at the fake authority.
struct TPedidoVisto
{
    QString servico;
    TVistaCarregando vista;
};

// The manifest list's actions as the clerk reaches them: the main window, its "MDF-e" opening the
// list modal over it, the manifest chosen there, the action's button; the program's engine against
// the fake authority, which holds each request until the screen was read.
class CarregandoListaMDFe : public MotorMDFeTeste, public ::testing::WithParamInterface<TCasoLista>
{
protected:
    CarregandoListaMDFe() : MotorMDFeTeste(true) { }

    void SetUp() override
    {
        MotorMDFeTeste::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ExigeTelaReal();
        if (IsSkipped() || HasFatalFailure())
            return;
        Executa(u"UPDATE mdfe SET indcarregaposterior = 1"_s);
        Executa(u"UPDATE configuracaomdfe SET ultcodmodeloseriemdfe = %1"_s.arg(k.codmodeloserie));
        m_respondedor.AoPerguntar([](const PerguntaAlerta &) { return true; });
        DefineFabricaMotorMDFe([this](bool exibe) {
            auto motor = std::make_unique<TMotorMDFePrograma>(exibe);
            ApontaMotorParaSefazFalsa(motor->Motor(), lista, TPkiTeste::Instancia().ArquivoCA);
            motor->Motor().Componente().SetDAMDFE(&impressao);
            return motor;
        });
        cFuncoesModuloMDFe::RegistraRotinasMDFe();
    }
    void TearDown() override
    {
        if (sefaz)
            sefaz->Servidor().SetAoReceber({});
        LimpaRotinas();
        DefineFabricaMotorMDFe({});
        cFuncoesModuloMDFe::LiberaDM();
        MotorMDFeTeste::TearDown();
    }

    // On the peer's thread, while the program waits for the answer.
    void VeNoPedido(const TRequisicaoRecebida &r)
    {
        const QString servico = QString::fromLatin1(r.Caminho).section(u'/', 2, 2);
        const TVistaCarregando vista = VeCarregando(m_tela);
        const std::lock_guard trava(m_mutex);
        m_vistos << TPedidoVisto{servico, vista};
    }

    // The main window on the screen; its "MDF-e" opens the list, where `acao` runs on the manifest
    // once the screen shows the list.
    void PelaLista(const std::function<void(TFListaMDFe &)> &acao)
    {
        TFPrincipal principal;
        principal.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&principal));
        TNaJanelaModal naLista(m_tela, u"FListaMDFe"_s, [&](QWidget &janela) {
            auto &l = *qobject_cast<TFListaMDFe *>(&janela);
            l.FLoadingFilters = true;
            l.dtIni->setDate(QDate(2000, 1, 1));
            l.dtFim->setDate(QDate(2100, 12, 31));
            l.cbStatus->setCurrentText(u"Todos"_s);
            l.FLoadingFilters = false;
            l.AplicaFiltros();
            ASSERT_TRUE(cFuncoesModuloMDFe::DM().QListaMDFe.Locate(u"codmdfe"_s, k.codmdfe));
            sefaz->Servidor().SetAoReceber([this](const TRequisicaoRecebida &r) { VeNoPedido(r); });
            acao(l);
            sefaz->Servidor().SetAoReceber({});
        });
        principal.findChild<QAction *>(u"actMDFe"_s)->trigger();
        EXPECT_TRUE(naLista.Executou()) << "a lista de MDF-e não apareceu na tela";
    }

    TTelaReal m_tela;
    RespondedorTeste m_respondedor;
    std::mutex m_mutex;
    QList<TPedidoVisto> m_vistos;
};

// Every request the action sends waits with the waiting window on the screen, above the list
// (and whatever the action opened over it), its text painted: what the screen's own pixels held
// at the window's place once the request reached the authority.
TEST_P(CarregandoListaMDFe, JanelaDeEsperaNaTelaEmCadaPedido)
{
    const TCasoLista &c = GetParam();
    QString msg;
    if (c.acao != TAcaoLista::Transmitir)
        NovoAutorizado();
    const QString chave = Coluna(u"xmlmdfe"_s, u"idmdfe"_s);
    const QString destino = PastaBaseTeste() + u"/copia"_s;
    if (c.acao == TAcaoLista::XmlDoEncerramento) {
        ASSERT_TRUE(Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg)) << msg.toStdString();
        // The closure's file fetched again from the authority.
        ASSERT_TRUE(QFile::remove(ArquivoEvento(u"110112"_s, chave, 1)));
        ASSERT_TRUE(QDir().mkpath(destino));
    }
    ASSERT_NO_FATAL_FAILURE(PelaLista([&](TFListaMDFe &l) {
        switch (c.acao) {
        case TAcaoLista::Transmitir: {
            // The check's findings, should it show them, accepted.
            TNaJanelaModal validacao(m_tela, u"FValidacaoMDFe"_s, [](QWidget &w) {
                qobject_cast<TFValidacaoMDFe *>(&w)->btnTransmitir->click();
            });
            l.BitBtn9->click();
            break;
        }
        case TAcaoLista::Consultar:
            m_respondedor.RespondeCampo(chave);
            l.BitBtn11->click();
            break;
        case TAcaoLista::Cancelar:
            m_respondedor.RespondeCampo(u"Carga devolvida ao remetente"_s);
            l.BitBtn15->click();
            break;
        case TAcaoLista::Encerrar: {
            TNaJanelaModal dados(m_tela, u"FDadosEncerramento"_s, [](QWidget &w) {
                auto &d = *qobject_cast<TFDadosEncerramento *>(&w);
                d.edtData->setText(u"06/03/2024 09:00:00"_s);
                d.BtnConfirmar()->click();
            });
            l.PngBitBtn1->click();
            EXPECT_TRUE(dados.Executou());
            break;
        }
        case TAcaoLista::XmlDoEncerramento:
            m_respondedor.RespondeArquivo(destino);
            l.SalvarXMLEncerramento1->trigger();
            break;
        }
    }));
    EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"status"_s), QString::fromLatin1(c.status))
        << m_respondedor.Textos().join(u" | "_s).toStdString();
    if (c.acao == TAcaoLista::XmlDoEncerramento) {
        EXPECT_TRUE(QFile::exists(destino + u"/110112"_s + chave + u"01-procEventoMDFe.xml"_s));
    }
    const std::lock_guard trava(m_mutex);
    int comJanela = 0;
    for (const TPedidoVisto &p : std::as_const(m_vistos)) {
        const QString texto = TextoDoServico(p.servico);
        if (texto.isEmpty())
            continue;
        SCOPED_TRACE(p.servico.toStdString());
        ++comJanela;
        // The text names the manifest the request is about.
        ConfereTextoNaTela(p.vista, texto + u"\r\nMDF-e nº 1, série 01"_s);
    }
    EXPECT_GT(comJanela, 0) << "nenhum pedido com a janela de espera chegou à SEFAZ";
    EXPECT_EQ(JanelaCarregando(), nullptr);
}

// The wait for another workstation's lock as the clerk reaches it: Consultar on the manifest list,
// modal over the main window, with the window manager busy as the wait starts (and the main window
// the active one). By the time the engine tries the lock again the screen shows the wait painted
// with its text, kept by the window manager above the list; "Desistir" ends it with nothing sent.
TEST_F(CarregandoListaMDFe, EsperaPorOutraEstacaoNaTelaSobreALista)
{
    NovoAutorizado();
    const QString chave = Coluna(u"xmlmdfe"_s, u"idmdfe"_s);
    const std::unique_ptr<Connection> outra = TDM1::GetConn()->Clone();
    outra->Connect();
    TravaSessao trava(*outra, TqxMDFe::kClasseTravaMDFe, k.codmdfe);
    ASSERT_TRUE(trava.Tentar());
    bool viu = false;
    TVistaCarregando vista;
    QString dona;
    DefineFabricaMotorMDFe([&](bool exibe) {
        auto motor = std::make_unique<TMotorMDFePrograma>(exibe);
        ApontaMotorParaSefazFalsa(motor->Motor(), lista, TPkiTeste::Instancia().ArquivoCA);
        motor->Motor().AoPassarEtapa = [&](const QString &etapa) {
            TFCarregando *janela = JanelaCarregando();
            if (etapa != u"aguardando outra estação"_s || viu || !janela)
                return;
            viu = true;
            vista = VeCarregando(m_tela);
            dona = m_tela.TituloDaDona(u"Carregando"_s);
            janela->BtnDesistir()->click();
        };
        return motor;
    });
    const qsizetype pedidos = sefaz->Requisicoes().size();
    QString tituloLista;
    ASSERT_NO_FATAL_FAILURE(PelaLista([&](TFListaMDFe &l) {
        tituloLista = l.windowTitle();
        m_respondedor.RespondeCampo(chave);
        // The window manager gave the focus to the main window under the list: the wait still
        // belongs to the list, the window the clerk works in.
        for (QWidget *janela : QApplication::topLevelWidgets())
            if (qobject_cast<TFPrincipal *>(janela))
                QApplication::setActiveWindow(janela);
        ComGerenciadorOcupado([&] { l.BitBtn11->click(); });
    }));
    ASSERT_TRUE(viu);
    ConfereTextoNaTela(vista, TqxMDFe::TextoAguardaTrava(k.codmdfe, u"consultar"_s), true);
    EXPECT_FALSE(tituloLista.isEmpty());
    EXPECT_EQ(dona, tituloLista);
    EXPECT_EQ(sefaz->Requisicoes().size(), pedidos);
    EXPECT_TRUE(m_respondedor.Textos().join(u"\n"_s).contains(TqxMDFe::TextoDesistencia()))
        << m_respondedor.Textos().join(u" | "_s).toStdString();
    EXPECT_EQ(JanelaCarregando(), nullptr);
}

// The manifest register, opened from the list with a record being edited, under the display's
// window manager: its close (as a taskbar asks it, and Alt+F4 where the manager binds it) reaches
// the register's own exit, which asks about the typed data; "Não" keeps it open.
TEST_F(CarregandoListaMDFe, CadastroFechaPeloGerenciadorComAPerguntaDaSaida)
{
    constexpr quint32 kXkAltL = 0xffe9; // XK_Alt_L
    constexpr quint32 kXkF4 = 0xffc1;   // XK_F4
    const QString pergunta = u"Deseja sair sem salvar as informações digitadas?"_s;
    const bool icewm = qgetenv("PANDRIVEL_TEST_GERENCIADOR") == "icewm";
    cFuncoesCadastroMDFe::Registra();
    bool abriu = false;
    int perguntas = 0;
    bool sai = false;
    ASSERT_NO_FATAL_FAILURE(PelaLista([&](TFListaMDFe &l) {
        TNaJanelaModal cadastro(m_tela, u"FCadastroMDFe"_s, [&](QWidget &w) {
            abriu = true;
            auto &tela = *qobject_cast<TTelaPadrao *>(&w);
            const QString titulo = tela.windowTitle();
            m_respondedor.AoPerguntar([&](const PerguntaAlerta &p) {
                if (p.texto == pergunta)
                    ++perguntas;
                return sai;
            });
            EXPECT_TRUE(m_tela.OfereceFechar(titulo)) << "o gerenciador não oferece fechar o cadastro";
            // As a taskbar asks it: the register answers with its question, and stays.
            ASSERT_TRUE(m_tela.PedeFechar(titulo));
            EXPECT_TRUE(QTest::qWaitFor([&] { return perguntas == 1; }, 5000))
                << "o pedido de fechar do gerenciador não chegou à saída do cadastro";
            EXPECT_TRUE(tela.isVisible());
            // Then the manager's key (icewm's Alt+F4; openbox here binds no key), "Sim" to the
            // question.
            sai = true;
            if (icewm) {
                tela.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
                ASSERT_TRUE(m_tela.Teclas({kXkAltL, kXkF4}));
            } else {
                ASSERT_TRUE(m_tela.PedeFechar(titulo));
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return !tela.isVisible(); }, 5000))
                << (icewm ? "Alt+F4 não fechou o cadastro" : "o pedido de fechar não fechou o cadastro");
            EXPECT_EQ(perguntas, 2);
            m_respondedor.AoPerguntar([](const PerguntaAlerta &) { return true; });
            if (tela.isVisible())
                tela.Fecha();
        });
        l.BtnAlterar()->click();
    }));
    EXPECT_TRUE(abriu) << "o cadastro do MDF-e não apareceu na tela: "
                       << m_respondedor.Textos().join(u" | "_s).toStdString();
    cFuncoesModuloMDFe::RegistraCadastro({});
}

INSTANTIATE_TEST_SUITE_P(
    Acoes, CarregandoListaMDFe,
    ::testing::Values(TCasoLista{"transmitir", TAcaoLista::Transmitir, "Autorizado"},
                      TCasoLista{"consultar", TAcaoLista::Consultar, "Autorizado"},
                      TCasoLista{"cancelar", TAcaoLista::Cancelar, "Cancelado"},
                      TCasoLista{"encerrar", TAcaoLista::Encerrar, "Encerrado"},
                      TCasoLista{"xml_do_encerramento", TAcaoLista::XmlDoEncerramento, "Encerrado"}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
