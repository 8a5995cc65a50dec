#pragma once

#include "RORuVUVOConversao.h"

#include <QString>

class TCIOT;

// The INI text of the one operation a CIOT request carries: section infCIOT names the
// operation, one main section holds its data, further sections its groups and lists. Values
// have fixed forms whatever the locale: numbers with "," (the reader takes "." too), dates
// dd/mm/yyyy, flags 0/1, codes as the enumerations' INI codes. A CR, an LF and a backslash
// that would start "\xHH" are written as "\x0D", "\x0A" and "\x5C"; the reader turns every
// "\xHH" of a value into that Windows-1252 character.
class TCIOTIniWriter
{
public:
    explicit TCIOTIniWriter(TCIOT *ciot) : CIOT(ciot) { } // borrowed

    TCIOT *CIOT;
    // Lines end in CR LF, no blank line between sections. Throws Exception "Opção não
    // implementada: <section>" for an operation without INI form.
    QString GravarIni();
};

class TCIOTIniReader
{
public:
    explicit TCIOTIniReader(TCIOT *ciot) : CIOT(ciot) { } // borrowed

    TCIOT *CIOT;
    TVersaoCIOT VersaoDF = ve500; // set by the contract; reading does not use them
    int Ambiente = 0;
    int tpEmis = 0;

    // INI text (it holds "[", "]" and "="), else the name of a file holding it. Lists are
    // appended to. A list ends at a list key that is missing, "FIM" or blank. Throws Exception
    // for a missing file, an unusable text, an Operacao outside the enumeration and an
    // operation without INI form; true otherwise.
    bool LerIni(const QString &iniString);
};
