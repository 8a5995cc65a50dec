/*
 * Keeps two replaceable report callbacks in one shared static pair and forwards calls to them.
 * Registration swaps the pair; each forwarder copies its callback, then calls it or, when it is
 * empty, shows an alert.
 */
#include "uEntradasRelatorio.h"

#include "util/Respondedor.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct EntradasRelatorio
{
    TChamaListaRelatorio chamaLista;
    TImprimirGrid imprimirGrid;
};

EntradasRelatorio &EntradasRegistradas()
{
    // Built on first use, so registering from another static initialiser works in whatever order
    // those run.
    static EntradasRelatorio entradas;
    return entradas;
}

void AvisaRelatorioIndisponivel()
{
    ExibeAlerta(u"Esta função não está disponível nesta instalação."_s, TTipoAlerta::TAPressioneESC);
}

} // namespace

void RegistraEntradasRelatorio(TChamaListaRelatorio chamaLista, TImprimirGrid imprimirGrid)
{
    // Replaces both entries at once: renewing one means passing the other again.
    EntradasRegistradas() = {std::move(chamaLista), std::move(imprimirGrid)};
}

void ChamaListaRelatorio(const QString &modulo, TDBGridC *grid)
{
    // A copy: the routine may register entry points itself.
    const TChamaListaRelatorio chama = EntradasRegistradas().chamaLista;
    if (!chama) {
        AvisaRelatorioIndisponivel();
        return;
    }
    chama(modulo, grid);
}

void ImprimirGrid(TDBGridC *grid, const QString &modulo, const QString &textoPesquisa, const QString &filtroAplicado)
{
    const TImprimirGrid imprime = EntradasRegistradas().imprimirGrid;
    if (!imprime) {
        AvisaRelatorioIndisponivel();
        return;
    }
    imprime(grid, modulo, textoPesquisa, filtroAplicado);
}
