#include "PreviaAberta.h"
#include "TelaReal.h"

#include "uGeometriaJanela.h"

#include <QDialog>
#include <QtTest/QTest>

#include <gtest/gtest.h>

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
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(cliente = tela.Janela(titulo, &moldura)).isNull(); }, 20000))
        << "a janela não apareceu na tela";
    ASSERT_FALSE(cliente.isNull());
    EXPECT_EQ(cliente, dada);
    EXPECT_EQ(lugar.moldura, QMargins(cliente.left() - moldura.left(), cliente.top() - moldura.top(),
                                      moldura.right() - cliente.right(), moldura.bottom() - cliente.bottom()))
        << ::testing::PrintToString(cliente) << " em " << ::testing::PrintToString(moldura);
    EXPECT_TRUE(lugar.area.contains(moldura)) << ::testing::PrintToString(moldura);
}

INSTANTIATE_TEST_SUITE_P(Janelas, LugarNaTelaTest,
                         ::testing::Values(CasoLugar{"janela", Qt::Window}, CasoLugar{"dialogo", Qt::Dialog},
                                           CasoLugar{"ferramenta", Qt::Tool}),
                         [](const auto &info) { return std::string(info.param.nome); });

} // namespace
