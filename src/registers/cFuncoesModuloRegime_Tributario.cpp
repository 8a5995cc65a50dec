/*
 * Describes the tax-regime register, which supplies only a register screen and a search screen of
 * its own. Modulo() builds the descriptor on its first call and returns the same static module
 * afterwards.
 */
#include "cFuncoesModuloRegime_Tributario.h"

#include "UCadastroRegime_Tributario.h"
#include "dbDMRegime_Tributario.h"

using namespace Qt::StringLiterals;

namespace {
// The module's screens under their own names.
class TFPesquisaRegime_Tributario final : public TFPesquisaRegistro
{
public:
    using TFPesquisaRegistro::TFPesquisaRegistro;
};
} // namespace

namespace cFuncoesModuloRegime_Tributario {
TModuloRegistro &Modulo()
{
    static TModuloRegistro modulo([] {
        TDescritorCadastro d;
        d.Sufixo = u"Regime_Tributario"_s;
        d.Modulo = u"Regime_Tributário"_s;
        d.Tabela = u"regimetributario"_s;
        d.CampoCodigo = u"codregime"_s;
        d.CampoLookup = u"nomeregime"_s;
        d.OrdemLookup = u"nomeregime"_s;
        // Overrides the default of true, so a deletion through this module would leave no audit
        // row.
        d.AuditaExclusao = false;
        // Only the search has a caption, as the list and history factories are left empty too.
        d.TituloPesquisa = u"Pesquisa Regime_Tributário"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMRegime_Tributario>(c); };
        d.CriaCadastro = [](TModuloRegistro &m) { return std::make_unique<TFCadastroRegime_Tributario>(m); };
        d.CriaPesquisa = [](TModuloRegistro &m) { return std::make_unique<TFPesquisaRegime_Tributario>(m); };
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModuloRegime_Tributario
