/*
 * Installs translations, responder and routines before TInicio runs, then returns its result as
 * the exit code.
 */
#include "RotinasPrograma.h"
#include "TraducoesQt.h"
#include "uAplicacao.h"
#include "uInicio.h"
#include "uRespondedorQt.h"

int main(int argc, char *argv[])
{
    TAplicacao app(argc, argv);
    InstalaTraducoesQt(app);
    InstalaRespondedorQt();
    RegistraRotinasPrograma();
    TInicio inicio;
    return inicio.Executa();
}
