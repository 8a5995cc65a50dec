#pragma once

#include "REZaVOv.Conversao.h"

#include <QString>

// The query of the manifests of one CNPJ or CPF that are not closed, one line, no
// declaration. The document goes as CNPJ when its letters and digits number 14, else as CPF.
class TConsMDFeNaoEnc
{
public:
    QString GerarXML() const;

    TZORoTipoAmbiente tpAmb = taHomologacao;
    QString CNPJCPF;
    QString Versao;
};
