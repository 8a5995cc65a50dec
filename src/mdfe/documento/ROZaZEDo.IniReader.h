#pragma once

#include "documento/ROZaZEDo.Conversao.h"

#include <QString>

class TMDFe;

// Fills an MDF-e from the INI text that TMDFeIniWriter writes (or from a file
// holding it). The document is never cleared: single members take the value
// read or its default, repeated sections are appended after the items a
// collection already holds. The identifier, `cDV`, `tpAmb` of `Ide` and the
// protocol are not read.
class TMDFeIniReader
{
public:
    // The document is borrowed and must outlive the reader.
    explicit TMDFeIniReader(TMDFe *mdfe)
        : MDFe(mdfe)
    {}

    // Reads the INI text, or the file it names, and returns true. Throws
    // Exception for an argument that is neither ("String INI informada não é
    // válida.") or a missing file, an unreadable date, and EZORoException for a
    // code of a shared table that is not known. What was read before a failure
    // stays in the document.
    bool LerIni(const QString &iniOuArquivo);

    TMDFe *MDFe;
    TVersaoMDFe VersaoDF = TVersaoMDFe::ve100; // its code is the default of "versao"
    int Ambiente = 0;                          // kept for the caller; not read
    int tpEmis = 0;                            // its decimal text is the default of "tpEmis"
};

// INI text as given, or the text of the INI file it names (UTF-8 or Windows-1252). Throws
// as TMDFeIniReader::LerIni does for a bad argument or a missing file.
QString TextoIniOuArquivoMDFe(const QString &iniOuArquivo);
