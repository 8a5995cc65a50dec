#pragma once

#include "REZaVOv.Conversao.h"

#include <QString>

// The receipt query ("consReci" + group suffix), one line, no declaration.
class TConsReciDFe
{
public:
    TConsReciDFe(const QString &versao, const QString &nameSpace, const QString &tagGrupoMsg);

    QString GerarXML() const;
    // The digits of nRec + "-ped-rec.xml".
    QString ObterNomeArquivo() const;

    TZORoTipoAmbiente tpAmb = taHomologacao;
    QString nRec;
    QString Versao;
    QString NameSpace;
    QString tagGrupoMsg;
};
