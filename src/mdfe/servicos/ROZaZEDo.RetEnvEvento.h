#pragma once

#include "servicos/ROZaZEDo.EventoMDFe.h"

#include <QString>

struct TRetInfeventoCollectionItem
{
    TRetInfEvento RetInfEvento;
};
using TRetInfEventoCollection = TZORoObjectList<TRetInfeventoCollectionItem>;

// Reads an event answer (`retEventoMDFe`), a processed event (`procEventoMDFe`) or a bare
// request (`eventoMDFe`, `evento`). Never throws: LerXml is false for an empty text or a read
// that failed; what was read before stays. Reading adds to what the object holds.
class TRetEventoMDFe
{
public:
    qint64 idLote = 0;
    QString versao;
    TZORoTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cStat = 0;
    int cOrgao = 0;
    QString xMotivo;
    TRetInfEventoCollection retEvento;
    TInfEvento InfEvento;
    TSignature signature;
    QString XML;
    QString XmlRetorno;

    [[nodiscard]] bool LerXml();
};
