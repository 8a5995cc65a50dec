/*
 * Describes the insurance-policy register to the generic TModuloRegistro: names, messages,
 * starting values and factories for its data module and screens. The descriptor is filled once, on
 * the first call to Modulo, and later calls return the same module, so callers share one data
 * module.
 */
#include "cFuncoesModuloApoliceSeguro.h"

#include "UCadastroApoliceSeguro.h"
#include "dbDMApoliceSeguro.h"

using namespace Qt::StringLiterals;

namespace {
// The module's screens under their own names.
class TFListaApoliceSeguro final : public TFListaRegistro
{
public:
    using TFListaRegistro::TFListaRegistro;
};
class TFPesquisaApoliceSeguro final : public TFPesquisaRegistro
{
public:
    using TFPesquisaRegistro::TFPesquisaRegistro;
};
class TFHistoricoApoliceSeguro final : public TFHistoricoRegistro
{
public:
    using TFHistoricoRegistro::TFHistoricoRegistro;
};
} // namespace

namespace cFuncoesModuloApoliceSeguro {
TModuloRegistro &Modulo()
{
    static TModuloRegistro modulo([] {
        TDescritorCadastro d;
        d.Sufixo = u"ApoliceSeguro"_s;
        d.Modulo = u"ApoliceSeguro"_s;
        d.Tabela = u"apolice_seguro"_s;
        d.CampoCodigo = u"codapolice"_s;
        d.CampoLookup = u"descricao_completa"_s;
        d.OrdemLookup = u"numero_apolice"_s;
        // A non-empty field here is what lets ChamaHistorico open the history at all.
        d.CampoHistorico = u"numero_apolice"_s;
        d.RotuloHistorico = u"Número da apólice"_s;
        d.AuditaExclusao = false;
        d.Mensagens = TConjuntoMensagens::C;
        // Takes the place of the failure text that message set C would supply.
        d.MsgFalhaExcluir =
            u"Não foi possível excluir o registro selecionado. Verifique se ele está em uso em algum MDF-e."_s;
        // ChamaLista throws when this title is empty.
        d.TituloLista = u"Lista Apólice de Seguro"_s;
        d.TituloPesquisa = u"Pesquisa Apólice de Seguro"_s;
        d.TituloHistorico = u"Histórico Apólice de Seguro"_s;
        // Runs on the new record before the form opens, so the user sees the policy marked active
        // and can still change it.
        d.PadroesNovo = [](DataSet &tab) { tab.FieldByName(u"ativo"_s).SetAsBoolean(true); };
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMApoliceSeguro>(c); };
        d.CriaCadastro = [](TModuloRegistro &m) { return std::make_unique<TFCadastroApoliceSeguro>(m); };
        // Without this factory ChamaLista would open a plain TFListaRegistro.
        d.CriaLista = [](TModuloRegistro &m) { return std::make_unique<TFListaApoliceSeguro>(m); };
        d.CriaPesquisa = [](TModuloRegistro &m) { return std::make_unique<TFPesquisaApoliceSeguro>(m); };
        d.CriaHistorico = [](TModuloRegistro &m) { return std::make_unique<TFHistoricoApoliceSeguro>(m); };
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModuloApoliceSeguro
