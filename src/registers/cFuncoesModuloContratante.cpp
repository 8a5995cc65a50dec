/*
 * Sets up the contractor register as data: a descriptor of names, captions and factories over
 * which one static module runs the shared routines. It adds no defaults for new records and no
 * check before saving, so both follow the standard path. Modulo() is the way in, and its first
 * call does the building.
 */
#include "cFuncoesModuloContratante.h"

#include "UCadastroContratante.h"
#include "dbDMContratante.h"

using namespace Qt::StringLiterals;

namespace {
// The module's screens under their own names.
class TFListaContratante final : public TFListaRegistro
{
public:
    using TFListaRegistro::TFListaRegistro;
};
class TFPesquisaContratante final : public TFPesquisaRegistro
{
public:
    using TFPesquisaRegistro::TFPesquisaRegistro;
};
class TFHistoricoContratante final : public TFHistoricoRegistro
{
public:
    using TFHistoricoRegistro::TFHistoricoRegistro;
};
} // namespace

namespace cFuncoesModuloContratante {
TModuloRegistro &Modulo()
{
    static TModuloRegistro modulo([] {
        TDescritorCadastro d;
        d.Sufixo = u"Contratante"_s;
        d.Modulo = u"Contratante"_s;
        d.Tabela = u"contratante"_s;
        d.CampoCodigo = u"codcontratante"_s;
        // The same column is the combo's text, its in-memory sort key and the history's
        // identifying column, so renaming it in the table touches all three settings.
        d.CampoLookup = u"razaosocialnome"_s;
        d.OrdemLookup = u"razaosocialnome"_s;
        d.CampoHistorico = u"razaosocialnome"_s;
        d.RotuloHistorico = u"Nome"_s;
        d.TituloLista = u"Lista Contratante"_s;
        d.TituloPesquisa = u"Pesquisa Contratante"_s;
        d.TituloHistorico = u"Histórico Contratante"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMContratante>(c); };
        // The screen receives the module by reference, which holds because the module is static
        // and outlives it.
        d.CriaCadastro = [](TModuloRegistro &m) { return std::make_unique<TFCadastroContratante>(m); };
        d.CriaLista = [](TModuloRegistro &m) { return std::make_unique<TFListaContratante>(m); };
        d.CriaPesquisa = [](TModuloRegistro &m) { return std::make_unique<TFPesquisaContratante>(m); };
        d.CriaHistorico = [](TModuloRegistro &m) { return std::make_unique<TFHistoricoContratante>(m); };
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModuloContratante
