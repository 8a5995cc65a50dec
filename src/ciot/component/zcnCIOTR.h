#pragma once

#include "zcnLeitor.h"

class TCIOT;

// The reader frame of a contract: loading a text keeps it in the reader and reads nothing
// into the model.
class TCIOTR
{
public:
    explicit TCIOTR(TCIOT *ciot) : CIOT(ciot) { } // borrowed

    TLeitor &Leitor() { return m_leitor; }
    TCIOT *CIOT;

    // Grupo becomes the whole text; true.
    bool LerXml();

private:
    TLeitor m_leitor;
};
