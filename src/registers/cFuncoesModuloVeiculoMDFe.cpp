/*
 * Defines the vehicle register and the rule that ties its owner controls to the chosen owner.
 * Modulo() builds the static module on its first call. HabilitaCamposProprietario works directly
 * on an open register screen: it reads the owner combo, then sets each owner control's required
 * mark, field value and enabled state.
 */
#include "cFuncoesModuloVeiculoMDFe.h"

#include "UCadastroVeiculoMDFe.h"
#include "dbDMVeiculoMDFe.h"

#include "DBComboBoxC.h"
#include "DBEditC.h"

using namespace Qt::StringLiterals;

namespace {
// The module's screens under their own names.
class TFListaVeiculoMDFe final : public TFListaRegistro
{
public:
    using TFListaRegistro::TFListaRegistro;
};
class TFPesquisaVeiculoMDFe final : public TFPesquisaRegistro
{
public:
    using TFPesquisaRegistro::TFPesquisaRegistro;
};
class TFHistoricoVeiculoMDFe final : public TFHistoricoRegistro
{
public:
    using TFHistoricoRegistro::TFHistoricoRegistro;
};
} // namespace

namespace cFuncoesModuloVeiculoMDFe {
TModuloRegistro &Modulo()
{
    static TModuloRegistro modulo([] {
        TDescritorCadastro d;
        d.Sufixo = u"VeiculoMDFe"_s;
        d.Modulo = u"Veículo MDFe"_s;
        d.Tabela = u"veiculomdfe"_s;
        d.CampoCodigo = u"codveiculomdfe"_s;
        d.CampoLookup = u"placa"_s;
        d.OrdemLookup = u"placa"_s;
        d.CampoHistorico = u"placa"_s;
        d.RotuloHistorico = u"Placa"_s;
        d.TituloLista = u"Lista Veículo"_s;
        d.TituloPesquisa = u"Pesquisa Veículo"_s;
        d.TituloHistorico = u"Histórico Veículo"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMVeiculoMDFe>(c); };
        d.CriaCadastro = [](TModuloRegistro &m) { return std::make_unique<TFCadastroVeiculoMDFe>(m); };
        d.CriaLista = [](TModuloRegistro &m) { return std::make_unique<TFListaVeiculoMDFe>(m); };
        d.CriaPesquisa = [](TModuloRegistro &m) { return std::make_unique<TFPesquisaVeiculoMDFe>(m); };
        d.CriaHistorico = [](TModuloRegistro &m) { return std::make_unique<TFHistoricoVeiculoMDFe>(m); };
        return d;
    }());
    return modulo;
}

void HabilitaCamposProprietario(TFCadastroVeiculoMDFe &Tela, bool Limpa)
{
    // Reads the text shown in the combo, not the record's field, so the combo must already show
    // the new owner.
    const QString dono = Tela.cbProprietario->currentText();
    // Empty text and "Emitente" both give false; any other text gives true.
    const bool outros = !dono.isEmpty() && dono != u"Emitente"_s;
    const QList<QWidget *> controles = Tela.ControlesProprietario();
    for (int i = 0; i < controles.size(); ++i) {
        QWidget *w = controles.at(i);
        auto *controle = dynamic_cast<TDBControleC *>(w);
        // Required controls are picked by position: indexes 0 to 5 follow the owner, later ones
        // are only enabled or disabled. Reordering ControlesProprietario() changes which fields
        // are required.
        if (i < 6 && controle)
            controle->Set_01Obrigatorio(outros);
        // Without Limpa the stored values stay, so merely showing a record does not alter it.
        if (!outros && Limpa) {
            TField *campo = nullptr;
            if (auto *edit = qobject_cast<TDBEditC *>(w))
                campo = edit->Field();
            else if (auto *combo = qobject_cast<TDBComboBoxC *>(w))
                campo = combo->Field();
            // Stays null for a control of another type or one bound to no field, and nothing is
            // emptied then.
            if (campo)
                campo->SetAsString(QString());
        }
        w->setEnabled(outros);
    }
}
} // namespace cFuncoesModuloVeiculoMDFe
