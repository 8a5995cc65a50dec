/*
 * Defines the document model and series register and its own way of filling a lookup combo.
 * Modulo() builds the static module once from its descriptor. The free Lista sets the parameter
 * and filter on that module's lookup query, closes it, and then hands the combo to the module's
 * standard Lista, which opens the rows again.
 */
#include "cFuncoesModuloModelo_Serie.h"

#include "UCadastroModelo_Serie.h"
#include "dbDMModelo_Serie.h"

#include "DBLookupComboBoxC.h"
#include "uModulos.h"

using namespace Qt::StringLiterals;

namespace {
// The module's screens under their own names.
class TFListaModelo_Serie final : public TFListaRegistro
{
public:
    using TFListaRegistro::TFListaRegistro;
};
class TFPesquisaModelo_Serie final : public TFPesquisaRegistro
{
public:
    using TFPesquisaRegistro::TFPesquisaRegistro;
};
class TFHistoricoModelo_Serie final : public TFHistoricoRegistro
{
public:
    using TFHistoricoRegistro::TFHistoricoRegistro;
};
} // namespace

namespace cFuncoesModuloModelo_Serie {
TModuloRegistro &Modulo()
{
    static TModuloRegistro modulo([] {
        TDescritorCadastro d;
        d.Sufixo = u"Modelo_Serie"_s;
        d.Modulo = u"Modelo Série"_s;
        d.Tabela = u"modeloserie"_s;
        d.CampoCodigo = u"codmodeloserie"_s;
        d.CampoLookup = u"modeloserie"_s;
        d.OrdemLookup = u"modeloserie"_s;
        d.CampoHistorico = u"modelo"_s;
        d.RotuloHistorico = u"Modelo"_s;
        // A series is numbered once per model.
        d.DuplicadosPorFiltro = {{u"serie"_s, u"modelo"_s}};
        d.TituloLista = u"Lista Modelo Série"_s;
        d.TituloPesquisa = u"Pesquisa Modelo Série"_s;
        d.TituloHistorico = u"Histórico Modelo Série"_s;
        // Runs after the table's own defaults, so a new record starts with 1 here even if the
        // table sets another value.
        d.PadroesNovo = [](DataSet &tab) { tab.FieldByName(u"numeroinicionf"_s).SetAsInteger(1); };
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMModelo_Serie>(c); };
        d.CriaCadastro = [](TModuloRegistro &m) { return std::make_unique<TFCadastroModelo_Serie>(m); };
        d.CriaLista = [](TModuloRegistro &m) { return std::make_unique<TFListaModelo_Serie>(m); };
        d.CriaPesquisa = [](TModuloRegistro &m) { return std::make_unique<TFPesquisaModelo_Serie>(m); };
        d.CriaHistorico = [](TModuloRegistro &m) { return std::make_unique<TFHistoricoModelo_Serie>(m); };
        return d;
    }());
    return modulo;
}

// The lookup dataset belongs to the module, not to the combo, so the filter and parameter set here
// also affect other combos bound to the same rows.
void Lista(TDBLookupComboBoxC &Combo, const QString &Filtro, bool ExibeVazio)
{
    TModuloRegistro &m = Modulo();
    ChamaRotinaModulo(
        m.Descritor().Modulo, m.Descritor().Tabela, u"Lista"_s,
        [&] {
            // DM() throws when there is no main connection, so it is called inside the wrapped
            // routine.
            DataSet &lookup = m.DM().QListaLoockup;
            lookup.ParamByName(u"exibevazio"_s).SetAsBoolean(ExibeVazio);
            lookup.SetFilter(Filtro);
            // An empty Filtro switches filtering off, so a filter left by an earlier call does not
            // carry over.
            lookup.SetFiltered(!Filtro.isEmpty());
            // The parameter may have changed: the rows are read again.
            lookup.Close();
        },
        false);
    // Must come after the preparation: the standard routine opens the closed rows with the new
    // parameter value.
    m.Lista(Combo);
}
} // namespace cFuncoesModuloModelo_Serie
