/*
 * Supplies the insurer register's names, captions and factories to the shared register routines.
 * The static module in Modulo() is built on the first call and lives until the program ends, so
 * the screens can hold a reference to it. Saving uses the standard checks alone, as the descriptor
 * sets neither a check of its own nor a filtered duplicate rule.
 */
#include "cFuncoesModuloSeguradora.h"

#include "UCadastroSeguradora.h"
#include "dbDMSeguradora.h"

using namespace Qt::StringLiterals;

namespace {
// The module's screens under their own names.
class TFListaSeguradora final : public TFListaRegistro
{
public:
    using TFListaRegistro::TFListaRegistro;
};
class TFPesquisaSeguradora final : public TFPesquisaRegistro
{
public:
    using TFPesquisaRegistro::TFPesquisaRegistro;
};
class TFHistoricoSeguradora final : public TFHistoricoRegistro
{
public:
    using TFHistoricoRegistro::TFHistoricoRegistro;
};
} // namespace

namespace cFuncoesModuloSeguradora {
TModuloRegistro &Modulo()
{
    static TModuloRegistro modulo([] {
        TDescritorCadastro d;
        d.Sufixo = u"Seguradora"_s;
        d.Modulo = u"Seguradora"_s;
        d.Tabela = u"seguradora"_s;
        d.CampoCodigo = u"codseguradora"_s;
        d.CampoLookup = u"razaosocialnome"_s;
        // Sorts the lookup rows in memory by the text the combo shows, whatever order the query
        // returns.
        d.OrdemLookup = u"razaosocialnome"_s;
        // The history query identifies a record by this column under the caption below; leaving it
        // empty would remove the history screen.
        d.CampoHistorico = u"razaosocialnome"_s;
        d.RotuloHistorico = u"Nome"_s;
        d.TituloLista = u"Lista Seguradora"_s;
        d.TituloPesquisa = u"Pesquisa Seguradora"_s;
        d.TituloHistorico = u"Histórico Seguradora"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMSeguradora>(c); };
        d.CriaCadastro = [](TModuloRegistro &m) { return std::make_unique<TFCadastroSeguradora>(m); };
        d.CriaLista = [](TModuloRegistro &m) { return std::make_unique<TFListaSeguradora>(m); };
        d.CriaPesquisa = [](TModuloRegistro &m) { return std::make_unique<TFPesquisaSeguradora>(m); };
        d.CriaHistorico = [](TModuloRegistro &m) { return std::make_unique<TFHistoricoSeguradora>(m); };
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModuloSeguradora
