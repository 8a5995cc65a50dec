/*
 * Configures the payment institution register, which has list, search and register screens but no
 * history. One static module, built on the first call to Modulo(), holds the descriptor and
 * creates the data module and screens through its factories.
 */
#include "cFuncoesModuloInstituicaoPagamento_MDFE.h"

#include "UCadastroInstituicaoPagamento_MDFE.h"
#include "dbDMInstituicaoPagamento_MDFE.h"

using namespace Qt::StringLiterals;

namespace {
// The module's screens under their own names.
class TFListaInstituicaoPagamento_MDFE final : public TFListaRegistro
{
public:
    using TFListaRegistro::TFListaRegistro;
};
class TFPesquisaInstituicaoPagamento_MDFE final : public TFPesquisaRegistro
{
public:
    using TFPesquisaRegistro::TFPesquisaRegistro;
};
} // namespace

namespace cFuncoesModuloInstituicaoPagamento_MDFE {
TModuloRegistro &Modulo()
{
    static TModuloRegistro modulo([] {
        TDescritorCadastro d;
        d.Sufixo = u"InstituicaoPagamento_MDFE"_s;
        // This name differs from Sufixo, which has an underscore: screens are named from Sufixo,
        // audit rows and layouts from this one.
        d.Modulo = u"InstituicaoPagamentoMDFE"_s;
        d.Tabela = u"instituicao_pagamento"_s;
        d.CampoCodigo = u"codinstituicaopagamento"_s;
        d.CampoLookup = u"nome"_s;
        // The query orders by name; the combo is never enabled or disabled here.
        d.HabilitaLookup = THabilitaLookup::Nenhuma;
        // Replaces the default set B for the empty-list, deletion and failed-deletion texts.
        d.Mensagens = TConjuntoMensagens::A;
        d.TituloLista = u"Instituicoes de Pagamento MDFe"_s;
        // CampoHistorico stays empty, which means no history screen. AuditaExclusao keeps its
        // default of true, so deletions are still audited.
        d.TituloPesquisa = u"Pesquisa Instituicao de Pagamento MDFe"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMInstituicaoPagamento_MDFE>(c); };
        d.CriaCadastro = [](TModuloRegistro &m) { return std::make_unique<TFCadastroInstituicaoPagamento_MDFE>(m); };
        d.CriaLista = [](TModuloRegistro &m) { return std::make_unique<TFListaInstituicaoPagamento_MDFE>(m); };
        d.CriaPesquisa = [](TModuloRegistro &m) { return std::make_unique<TFPesquisaInstituicaoPagamento_MDFE>(m); };
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModuloInstituicaoPagamento_MDFE
