#pragma once

#include "zcnCIOTW.h"

// The REPOM writer: every request is an empty text.
class TCIOTW_REPOM : public TCIOTWClass
{
public:
    using TCIOTWClass::TCIOTWClass;
    TVersaoCIOT VersaoDF = ve500;

    QString ObterNomeArquivo() override { return {}; }
    // Clears the generator's texts and alerts; true.
    bool GerarXml() override;

protected:
    QString NomeClasse() const override;
};
