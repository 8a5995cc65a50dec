/*
 * Describes the driver register to the shared register routines and adds one check of its own
 * before saving. Modulo() builds the descriptor on its first call and returns the same module from
 * then on. The factories tie the data module, the register screen and the list, search and history
 * screens to that module.
 */
#include "cFuncoesModuloCondutorMDFE.h"

#include "UCadastroCondutorMDFE.h"
#include "dbDMCondutorMDFE.h"

using namespace Qt::StringLiterals;

namespace {
// The module's screens under their own names.
class TFListaCondutorMDFE final : public TFListaRegistro
{
public:
    using TFListaRegistro::TFListaRegistro;
};
class TFPesquisaCondutorMDFE final : public TFPesquisaRegistro
{
public:
    using TFPesquisaRegistro::TFPesquisaRegistro;
};
class TFHistoricoCondutorMDFE final : public TFHistoricoRegistro
{
public:
    using TFHistoricoRegistro::TFHistoricoRegistro;
};
} // namespace

namespace cFuncoesModuloCondutorMDFE {
TModuloRegistro &Modulo()
{
    static TModuloRegistro modulo([] {
        TDescritorCadastro d;
        d.Sufixo = u"CondutorMDFE"_s;
        // This text, with its space, goes into audit rows, the error log and saved layouts, while
        // Sufixo forms the screen names. Changing it would part new entries from those already
        // stored.
        d.Modulo = u"Condutor MDFE"_s;
        d.Tabela = u"condutormdfe"_s;
        d.CampoCodigo = u"codcondutor"_s;
        d.CampoLookup = u"nomecondutor"_s;
        d.OrdemLookup = u"nomecondutor"_s;
        d.CampoHistorico = u"nomecondutor"_s;
        d.RotuloHistorico = u"Nome Condutor"_s;
        d.TituloLista = u"Lista Condutor MDFE"_s;
        d.TituloPesquisa = u"Pesquisa Condutor MDFE"_s;
        d.TituloHistorico = u"Histórico Condutor MDFE"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMCondutorMDFE>(c); };
        d.CriaCadastro = [](TModuloRegistro &m) { return std::make_unique<TFCadastroCondutorMDFE>(m); };
        // Returning false stops the save. A screen of another type makes the cast null and passes
        // unchecked; otherwise VerificaNome decides.
        d.VerificaCadastro = [](TFCadastroPadrao &tela) {
            auto *condutor = qobject_cast<TFCadastroCondutorMDFE *>(&tela);
            return !condutor || condutor->VerificaNome();
        };
        d.CriaLista = [](TModuloRegistro &m) { return std::make_unique<TFListaCondutorMDFE>(m); };
        d.CriaPesquisa = [](TModuloRegistro &m) { return std::make_unique<TFPesquisaCondutorMDFE>(m); };
        d.CriaHistorico = [](TModuloRegistro &m) { return std::make_unique<TFHistoricoCondutorMDFE>(m); };
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModuloCondutorMDFE
