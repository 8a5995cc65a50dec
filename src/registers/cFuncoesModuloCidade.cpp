/*
 * Builds the descriptor of the city register and keeps the single module object that runs the
 * shared routines over it. The first call to Modulo() fills in names, captions and factories, and
 * later calls return the same object. The factories are only stored here; the module calls them
 * when it needs its data module or a screen.
 */
#include "cFuncoesModuloCidade.h"

#include "UCadastroCidade.h"
#include "dbDMCidade.h"

using namespace Qt::StringLiterals;

namespace {
// The module's screens under their own names.
class TFListaCidade final : public TFListaRegistro
{
public:
    using TFListaRegistro::TFListaRegistro;
};
class TFPesquisaCidade final : public TFPesquisaRegistro
{
public:
    using TFPesquisaRegistro::TFPesquisaRegistro;
};
class TFHistoricoCidade final : public TFHistoricoRegistro
{
public:
    using TFHistoricoRegistro::TFHistoricoRegistro;
};
} // namespace

namespace cFuncoesModuloCidade {
TModuloRegistro &Modulo()
{
    // The lambda runs once, on the first call, and its descriptor initialises the static. The
    // module cannot be copied, so callers work on it by reference.
    static TModuloRegistro modulo([] {
        TDescritorCadastro d;
        d.Sufixo = u"Cidade"_s;
        d.Modulo = u"Cidade"_s;
        d.Tabela = u"cidade"_s;
        d.CampoCodigo = u"codcidade"_s;
        // OrdemLookup stays empty, so the lookup rows keep the order of the data module's query.
        d.CampoLookup = u"nomecidade"_s;
        d.CampoHistorico = u"codcidade"_s;
        d.RotuloHistorico = u"Código"_s;
        // 233 names of the municipality table exist in several states.
        d.DuplicadosPorFiltro = {{u"nomecidade"_s, u"uf"_s}};
        d.TituloLista = u"Lista Cidade"_s;
        d.TituloPesquisa = u"Pesquisa Cidade"_s;
        d.TituloHistorico = u"Histórico Cidade"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMCidade>(c); };
        d.CriaCadastro = [](TModuloRegistro &m) { return std::make_unique<TFCadastroCidade>(m); };
        d.CriaLista = [](TModuloRegistro &m) { return std::make_unique<TFListaCidade>(m); };
        d.CriaPesquisa = [](TModuloRegistro &m) { return std::make_unique<TFPesquisaCidade>(m); };
        d.CriaHistorico = [](TModuloRegistro &m) { return std::make_unique<TFHistoricoCidade>(m); };
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModuloCidade
