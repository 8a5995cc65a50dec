/*
 * Configures the toll-tag register, with a list screen that hides two of its standard buttons and
 * with starting values for new records. Modulo() builds the static module once, and its factories
 * create the data module and screens on request.
 */
#include "cFuncoesModuloTagPedagio.h"

#include "UCadastroTagPedagio.h"
#include "dbDMTagPedagio.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
// The module's screens under their own names.
// The list has neither history nor report.
class TFListaTagPedagio final : public TFListaRegistro
{
public:
    explicit TFListaTagPedagio(TModuloRegistro &Modulo) : TFListaRegistro(Modulo)
    {
        // The base constructor has already run, so the buttons exist and can be hidden. They stay
        // in the screen as objects, only out of view.
        BtnHistorico()->setVisible(false);
        BtnRelatorio()->setVisible(false);
    }
};
class TFPesquisaTagPedagio final : public TFPesquisaRegistro
{
public:
    using TFPesquisaRegistro::TFPesquisaRegistro;
};
} // namespace

namespace cFuncoesModuloTagPedagio {
TModuloRegistro &Modulo()
{
    static TModuloRegistro modulo([] {
        TDescritorCadastro d;
        d.Sufixo = u"TagPedagio"_s;
        d.Modulo = u"TagPedagio"_s;
        d.Tabela = u"tag_pedagio"_s;
        d.CampoCodigo = u"codtagpedagio"_s;
        d.CampoLookup = u"descricao_completa"_s;
        // The combo shows descricao_completa but sorts by numero_tag, so the lookup query has to
        // return both columns.
        d.OrdemLookup = u"numero_tag"_s;
        d.AuditaExclusao = false;
        d.Mensagens = TConjuntoMensagens::C;
        d.TituloLista = u"Lista TAG de Pedágio"_s;
        d.TituloPesquisa = u"Pesquisa TAG de Pedágio"_s;
        // Applied after the table's own defaults, so these two values win on a new record.
        d.PadroesNovo = [](DataSet &tab) {
            tab.FieldByName(u"ativo"_s).SetAsBoolean(true);
            tab.FieldByName(u"responsavel_pagamento"_s).SetAsString(u"Emitente"_s);
        };
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMTagPedagio>(c); };
        d.CriaCadastro = [](TModuloRegistro &m) { return std::make_unique<TFCadastroTagPedagio>(m); };
        d.CriaLista = [](TModuloRegistro &m) { return std::make_unique<TFListaTagPedagio>(m); };
        d.CriaPesquisa = [](TModuloRegistro &m) { return std::make_unique<TFPesquisaTagPedagio>(m); };
        return d;
    }());
    return modulo;
}
} // namespace cFuncoesModuloTagPedagio
