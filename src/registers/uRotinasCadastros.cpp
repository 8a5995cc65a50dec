/*
 * Ties each TRotinaModulo entry to a lambda that opens the matching register list, or the
 * issuing-company window.
 */
#include "uRotinasCadastros.h"

#include "cFuncoesModuloApoliceSeguro.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloCidade.h"
#include "cFuncoesModuloCondutorMDFE.h"
#include "cFuncoesModuloContratante.h"
#include "cFuncoesModuloInstituicaoPagamento_MDFE.h"
#include "cFuncoesModuloModelo_Serie.h"
#include "cFuncoesModuloSeguradora.h"
#include "cFuncoesModuloTagPedagio.h"
#include "cFuncoesModuloVeiculoMDFe.h"
#include "uEmitente.h"

#include "uModulos.h"

// The lambdas capture nothing and reach their module through Modulo() when they run, not when they
// are registered, so registering opens no window and builds no list. A new register needs its own
// TRotinaModulo value and a line here.
void RegistraRotinasCadastros()
{
    RegistraRotina(TRotinaModulo::ListaCidade, [] { cFuncoesModuloCidade::Modulo().ChamaLista(); });
    RegistraRotina(TRotinaModulo::ListaVeiculo, [] { cFuncoesModuloVeiculoMDFe::Modulo().ChamaLista(); });
    RegistraRotina(TRotinaModulo::ListaCondutor, [] { cFuncoesModuloCondutorMDFE::Modulo().ChamaLista(); });
    // The issuing company is a single row edited in a modal window, so this entry calls a free
    // function instead of a module's ChamaLista.
    RegistraRotina(TRotinaModulo::CadastroEmitente, [] { ChamaEmitente(); });
    RegistraRotina(TRotinaModulo::ListaModeloSerie, [] { cFuncoesModuloModelo_Serie::Modulo().ChamaLista(); });
    RegistraRotina(TRotinaModulo::ListaInstituicaoPagamento,
                   [] { cFuncoesModuloInstituicaoPagamento_MDFE::Modulo().ChamaLista(); });
    RegistraRotina(TRotinaModulo::ListaTagPedagio, [] { cFuncoesModuloTagPedagio::Modulo().ChamaLista(); });
    RegistraRotina(TRotinaModulo::ListaSeguradora, [] { cFuncoesModuloSeguradora::Modulo().ChamaLista(); });
    RegistraRotina(TRotinaModulo::ListaApolice, [] { cFuncoesModuloApoliceSeguro::Modulo().ChamaLista(); });
    RegistraRotina(TRotinaModulo::ListaContratante, [] { cFuncoesModuloContratante::Modulo().ChamaLista(); });
}
