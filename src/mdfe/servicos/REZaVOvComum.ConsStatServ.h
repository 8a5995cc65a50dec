#pragma once

#include "REZaVOv.Conversao.h"

#include <QString>

// Escapes "&", "<", ">" and '"' for element content and attribute values. Request values go
// through it, so a value holding them still makes well-formed XML.
QString EscaparTextoXml(const QString &valor);

// The service-status request ("consStatServ" + group suffix), one line, no declaration.
class TConsStatServ
{
public:
    // nameSpace is the attribute text as it is to appear (xmlns="...").
    TConsStatServ(const QString &versao, const QString &nameSpace, const QString &tagGrupoMsg, bool gerarcUF);

    QString GerarXML() const;
    // Now as "yyyyMMddhhmmss" + "-ped-sta.xml".
    QString ObterNomeArquivo() const;

    TZORoTipoAmbiente tpAmb = taHomologacao;
    int cUF = 0;
    QString Versao;
    QString NameSpace;
    QString tagGrupoMsg;
    bool GerarcUF = false;
};
