#pragma once

#include "ZORoXmlReader.h"

class TMDFe;

// Reads the XML of one MDF-e, bare (root `MDFe`) or processed
// (`mdfeProc`/`MDFeProc` with `protMDFe`), into the bound TMDFe. The model is
// not reset first: a group whose element is missing keeps its values, a
// repeated group whose parent element is found is emptied and refilled.
// Elements are found by local name, so prefixed documents of other systems read
// too.
class TMDFeXmlReader : public TZORoXmlReader
{
public:
    // The model is borrowed and must outlive the reader.
    explicit TMDFeXmlReader(TMDFe *mdfe);

    TMDFe *MDFe() const { return m_mdfe; }

    // Reads Arquivo into the model and returns true. Throws Exception (no model,
    // empty text, no infMDFe, a missing Id or versao, a versao or paper-NF number
    // that is no number), EZORoXmlException (text that does not parse) and
    // EZORoException (a strict code that is missing or unknown). What was read
    // before the failure stays in the model.
    bool LerXml() override;

private:
    TMDFe *m_mdfe;
};
