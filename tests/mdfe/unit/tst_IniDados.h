#pragma once

#include <QString>

class TMDFe;

// Filled manifests, one per modal, that the INI tests write and read back.
enum class ModalTeste { Rodo, Aereo, Aquav, Ferrov };
void PreencheMDFe(TMDFe &m, ModalTeste modal);
// The golden INI text of that manifest (hand-written, LF line ends).
QString IniEsperado(ModalTeste modal);
const char *NomeModal(ModalTeste modal);
