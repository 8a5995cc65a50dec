#pragma once

class TModuloRegistro;
class TFCadastroVeiculoMDFe;

// The vehicle register ("Veículo MDFe", table veiculomdfe, key codveiculomdfe).
namespace cFuncoesModuloVeiculoMDFe {
TModuloRegistro &Modulo();

// The owner rule: an owner other than "Emitente" (and not empty) enables the eight owner
// controls and requires six of them; otherwise they are disabled and optional, and with
// `Limpa` (a change of the owner while editing) their fields are emptied.
void HabilitaCamposProprietario(TFCadastroVeiculoMDFe &Tela, bool Limpa);
} // namespace cFuncoesModuloVeiculoMDFe
