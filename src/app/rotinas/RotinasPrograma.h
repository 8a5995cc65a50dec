#pragma once

// Everything the program registers at start-up after the QApplication and the responder
// exist: the behaviour of every window and control, the report outputs, the conversions, the
// routines of every module and the CIOT providers and screens. main() and the whole-program
// tests call this one routine.
void RegistraRotinasPrograma();
