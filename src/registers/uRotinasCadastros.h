#pragma once

// Puts the registers' routines in the main window's and the login's entries: the city,
// vehicle and driver lists and the issuing-company window. Called once at start-up.
void RegistraRotinasCadastros();
