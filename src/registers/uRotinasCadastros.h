#pragma once

// Puts the registers' routines in the main window's and the login's entries: the lists of the
// register modules and the issuing-company window. Called once at start-up.
void RegistraRotinasCadastros();
