#pragma once

#include "service/cFuncoesModuloCIOT.h"

// Puts the CIOT windows behind the module's ways in (main window, manifest list) and the
// network geocoder behind the trip legs' estimates. Called once at start-up.
void RegistraTelasCIOT();

// The CIOT windows as the module opens them.
TJanelasCIOT JanelasCIOT();
