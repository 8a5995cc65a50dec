#include "uComportamentoTelas.h"

#include <gtest/gtest.h>

namespace {
struct CasoGeometria
{
    const char *nome;
    QRect cliente;
    QSize minimo;
    QRect area;
    QRect esperado;
};

const QMargins kMoldura(4, 30, 4, 4);
const QRect kPequena(0, 0, 1024, 768);
const QRect kGrande(0, 0, 1920, 1080);

class GeometriaNaTelaTest : public ::testing::TestWithParam<CasoGeometria>
{ };

TEST_P(GeometriaNaTelaTest, JanelaDentroDaArea)
{
    const CasoGeometria &c = GetParam();
    const QRect r = GeometriaNaTela(c.cliente, kMoldura, c.minimo, c.area);
    EXPECT_EQ(r, c.esperado);
    // Frame and title bar inside, unless the minimum size cannot fit.
    if (c.minimo.width() + 8 <= c.area.width() && c.minimo.height() + 34 <= c.area.height()) {
        EXPECT_TRUE(c.area.contains(r.marginsAdded(kMoldura)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, GeometriaNaTelaTest,
    ::testing::Values(
        // Inside already: left where it is, on any screen.
        CasoGeometria{"dentro", QRect(100, 100, 800, 500), QSize(400, 300), kPequena, QRect(100, 100, 800, 500)},
        CasoGeometria{"dentro_grande", QRect(500, 200, 999, 619), QSize(792, 250), kGrande,
                      QRect(500, 200, 999, 619)},
        // The manifest list as it was, 1324 wide from x 0: narrowed to the screen and centred.
        CasoGeometria{"larga_demais", QRect(0, 74, 1324, 619), QSize(792, 320), kPequena, QRect(4, 87, 1016, 619)},
        // A register centred by its own size, its title bar above the top: moved down.
        CasoGeometria{"titulo_acima", QRect(22, 10, 980, 701), QSize(818, 701), kPequena, QRect(22, 30, 980, 701)},
        // Taller than the screen: as tall as the area lets it, title bar in.
        CasoGeometria{"alta_demais", QRect(22, -20, 980, 800), QSize(818, 600), kPequena, QRect(22, 30, 980, 734)},
        // Past the right and bottom edges: moved in, size kept.
        CasoGeometria{"alem_da_borda", QRect(900, 700, 300, 200), QSize(100, 100), kPequena,
                      QRect(720, 564, 300, 200)},
        // Never under its minimum: a minimum wider than the screen keeps the left edge in.
        CasoGeometria{"minimo_maior", QRect(-50, 40, 1300, 500), QSize(1100, 400), kPequena,
                      QRect(4, 147, 1100, 500)},
        // An area that does not start at 0 (a panel on the left or at the top).
        CasoGeometria{"area_deslocada", QRect(0, 0, 600, 400), QSize(300, 200), QRect(60, 24, 964, 744),
                      QRect(64, 54, 600, 400)}),
    [](const auto &info) { return std::string(info.param.nome); });
} // namespace
