#include "uRotinasCadastros.h"

#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloCidade.h"
#include "cFuncoesModuloCondutorMDFE.h"
#include "cFuncoesModuloVeiculoMDFe.h"
#include "uEmitente.h"

#include "uModulos.h"

void RegistraRotinasCadastros()
{
    RegistraRotina(TRotinaModulo::ListaCidade, [] { cFuncoesModuloCidade::Modulo().ChamaLista(); });
    RegistraRotina(TRotinaModulo::ListaVeiculo, [] { cFuncoesModuloVeiculoMDFe::Modulo().ChamaLista(); });
    RegistraRotina(TRotinaModulo::ListaCondutor, [] { cFuncoesModuloCondutorMDFE::Modulo().ChamaLista(); });
    RegistraRotina(TRotinaModulo::CadastroEmitente, [] { ChamaEmitente(); });
}
