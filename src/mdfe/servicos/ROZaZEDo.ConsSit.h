#pragma once

#include "REZaVOv.Conversao.h"

#include <QString>

// The situation query of one manifest by its access key, one line, no declaration.
class TConsSitMDFe
{
public:
    QString GerarXML() const;
    // The key from its first two consecutive digits on + "-ped-sit.xml".
    QString ObterNomeArquivo() const;

    TZORoTipoAmbiente tpAmb = taHomologacao;
    QString chMDFe;
    QString Versao;
};
