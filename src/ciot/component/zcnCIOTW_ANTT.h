#pragma once

#include "zcnCIOTW.h"

// The agency's JSON request of the operation, compact and with its keys in a fixed order,
// into Gerador().ArquivoFormatoXML. An operation without a body, or a trip type the agency
// does not know, gives an alert and false.
class TCIOTW_ANTT : public TCIOTWClass
{
public:
    using TCIOTWClass::TCIOTWClass;

    QString ObterNomeArquivo() override { return {}; }
    bool GerarXml() override;

protected:
    QString NomeClasse() const override;
};
