#pragma once

#include "REZaVOv.Conversao.h"
#include "util/DateTime.h"

#include <QString>

// Reads the service-status answer. Never throws: LerXml is false when the text is empty, not
// well-formed or holds a value that cannot be converted; the fields read before keep their
// values.
class TRetConsStatServ
{
public:
    explicit TRetConsStatServ(const QString &tagGrupoMsg) : tagGrupoMsg(tagGrupoMsg) { }

    [[nodiscard]] bool LerXml();

    QString versao;
    TZORoTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    TDateTime dhRecbto;
    int tMed = 0;
    TDateTime dhRetorno;
    QString xObs;
    QString XmlRetorno;
    QString tagGrupoMsg;
};
