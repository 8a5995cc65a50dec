#include "uRotinasCadastros.h"

#include "uEmitente.h"

#include "uModulos.h"

void RegistraRotinasCadastros()
{
    RegistraRotina(TRotinaModulo::CadastroEmitente, [] { ChamaEmitente(); });
}
