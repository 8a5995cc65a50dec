#include "PreviaAberta.h"
#include "TelaReal.h"

#include "uGeometriaJanela.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;

inline void PrintTo(const QMargins &m, std::ostream *os)
{
    *os << m.left() << ',' << m.top() << ',' << m.right() << ',' << m.bottom();
}

namespace {

struct CasoLugar
{
    const char *nome;
    Qt::WindowFlags flags;
    friend void PrintTo(const CasoLugar &c, std::ostream *os) { *os << c.nome; }
};

// Whether the display shows the window of that title inside a frame of the window manager's
// (a window the manager has not framed yet has none around it); `cliente` and `moldura` get
// where they are.
bool Emoldurada(TTelaReal &tela, const QString &titulo, QRect &cliente, QRect &moldura)
{
    cliente = tela.Janela(titulo, &moldura);
    return !cliente.isNull() && moldura != cliente;
}

class LugarNaTelaTest : public ::testing::TestWithParam<CasoLugar>
{
protected:
    void SetUp() override { ExigeTelaReal(); }
};

// A window larger than the screen, centred before it is first shown: the frame reckoned then is
// the one the window manager draws around it, and that frame lies in the screen's available area
// with the window at the size the program gave it (each kind of window has a frame of its own).
TEST_P(LugarNaTelaTest, MolduraSabidaAntesDeMostrar)
{
    const CasoLugar &c = GetParam();
    QDialog janela(nullptr, c.flags);
    const QString titulo = u"Lugar na tela - "_s + QString::fromLatin1(c.nome);
    janela.setWindowTitle(titulo);
    janela.resize(1200, 1000);
    CentraNaTela(janela);
    const TLugarNaTela lugar = LugarNaTela(janela);
    const QRect dada = janela.geometry();
    janela.show();
    TTelaReal tela;
    QRect cliente;
    QRect moldura;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Emoldurada(tela, titulo, cliente, moldura); }, 20000))
        << "a janela não apareceu na tela com a moldura do gerenciador";
    ASSERT_FALSE(cliente.isNull());
    EXPECT_EQ(cliente, dada);
    EXPECT_EQ(lugar.moldura, QMargins(cliente.left() - moldura.left(), cliente.top() - moldura.top(),
                                      moldura.right() - cliente.right(), moldura.bottom() - cliente.bottom()))
        << ::testing::PrintToString(cliente) << " em " << ::testing::PrintToString(moldura);
    EXPECT_TRUE(lugar.area.contains(moldura)) << ::testing::PrintToString(moldura);
}

// A panel across the bottom of the screen, as a taskbar is: a dock window that reserves its
// height there, on a connection of the test's own. Gone when this goes.
class TPainelNaTela
{
public:
    explicit TPainelNaTela(int altura)
    {
        m_conexao = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_conexao))
            return;
        const xcb_screen_t *tela = xcb_setup_roots_iterator(xcb_get_setup(m_conexao)).data;
        m_janela = xcb_generate_id(m_conexao);
        xcb_create_window(m_conexao, XCB_COPY_FROM_PARENT, m_janela, tela->root, 0,
                          int16_t(tela->height_in_pixels - altura), tela->width_in_pixels, uint16_t(altura), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, tela->root_visual, 0, nullptr);
        const xcb_atom_t doca = Atomo("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(m_conexao, XCB_PROP_MODE_REPLACE, m_janela, Atomo("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                            32, 1, &doca);
        // left, right, top, bottom, then the start and end of each along its edge.
        const std::array<uint32_t, 12> faixa{0, 0, 0, uint32_t(altura), 0, 0, 0, 0, 0, 0,
                                             0, uint32_t(tela->width_in_pixels - 1)};
        xcb_change_property(m_conexao, XCB_PROP_MODE_REPLACE, m_janela, Atomo("_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, uint32_t(faixa.size()), faixa.data());
        xcb_change_property(m_conexao, XCB_PROP_MODE_REPLACE, m_janela, Atomo("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32,
                            4, faixa.data());
        xcb_map_window(m_conexao, m_janela);
        xcb_flush(m_conexao);
    }
    ~TPainelNaTela()
    {
        if (m_janela) {
            // Its room given back first: a manager may keep the room of a window that just goes.
            const std::array<uint32_t, 12> nada{};
            xcb_change_property(m_conexao, XCB_PROP_MODE_REPLACE, m_janela, Atomo("_NET_WM_STRUT_PARTIAL"),
                                XCB_ATOM_CARDINAL, 32, uint32_t(nada.size()), nada.data());
            xcb_change_property(m_conexao, XCB_PROP_MODE_REPLACE, m_janela, Atomo("_NET_WM_STRUT"), XCB_ATOM_CARDINAL,
                                32, 4, nada.data());
            xcb_unmap_window(m_conexao, m_janela);
            xcb_destroy_window(m_conexao, m_janela);
        }
        xcb_flush(m_conexao);
        xcb_disconnect(m_conexao);
    }
    TPainelNaTela(const TPainelNaTela &) = delete;
    TPainelNaTela &operator=(const TPainelNaTela &) = delete;

    bool Aberto() const { return m_janela != 0; }

private:
    xcb_atom_t Atomo(const char *nome)
    {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
            m_conexao, xcb_intern_atom(m_conexao, 0, uint16_t(std::strlen(nome)), nome), nullptr);
        const xcb_atom_t atomo = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return atomo;
    }

    xcb_connection_t *m_conexao = nullptr;
    xcb_window_t m_janela = 0;
};

// The screen's available area as the program reads it, once it is `esperada` (false when it
// does not come to that in time).
bool AreaChegaA(const QRect &esperada)
{
    return QTest::qWaitFor([&] { return QGuiApplication::primaryScreen()->availableGeometry() == esperada; }, 20000);
}

// With a panel at the bottom, a window larger than the screen opens above it, frame and all; the
// area comes back whole when the panel goes.
TEST_P(LugarNaTelaTest, JanelaFicaForaDoPainel)
{
    // icewm keeps the room of a panel that has gone: the display would stay short for the
    // tests after this one.
    if (qgetenv("PANDRIVEL_TEST_GERENCIADOR") == "icewm")
        GTEST_SKIP() << "o icewm não devolve a área de um painel que saiu";
    const CasoLugar &c = GetParam();
    const QRect tela = QGuiApplication::primaryScreen()->geometry();
    ASSERT_TRUE(AreaChegaA(tela)) << "a área da tela não estava inteira";
    {
        TPainelNaTela painel(48);
        ASSERT_TRUE(painel.Aberto());
        const QRect acima(tela.topLeft(), tela.size() - QSize(0, 48));
        ASSERT_TRUE(AreaChegaA(acima)) << "o gerenciador não deixou o painel fora da área";
        QDialog janela(nullptr, c.flags);
        const QString titulo = u"Acima do painel - "_s + QString::fromLatin1(c.nome);
        janela.setWindowTitle(titulo);
        janela.resize(1200, 1000);
        CentraNaTela(janela);
        janela.show();
        TTelaReal real;
        QRect cliente;
        QRect moldura;
        EXPECT_TRUE(QTest::qWaitFor([&] { return Emoldurada(real, titulo, cliente, moldura); }, 20000))
            << "a janela não apareceu na tela com a moldura do gerenciador";
        EXPECT_TRUE(acima.contains(moldura)) << ::testing::PrintToString(moldura);
    }
    EXPECT_TRUE(AreaChegaA(tela)) << "a área não voltou inteira";
}

INSTANTIATE_TEST_SUITE_P(Janelas, LugarNaTelaTest,
                         ::testing::Values(CasoLugar{"janela", Qt::Window}, CasoLugar{"dialogo", Qt::Dialog},
                                           CasoLugar{"ferramenta", Qt::Tool}),
                         [](const auto &info) { return std::string(info.param.nome); });

} // namespace
