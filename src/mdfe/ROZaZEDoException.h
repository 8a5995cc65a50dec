#pragma once

#include "REZaVOvException.h"

// Failures of the MDF-e component and of the MDF-e INI writer.
class EROZaZEDoException : public EREZaVOvException
{
public:
    using EREZaVOvException::EREZaVOvException;
};
