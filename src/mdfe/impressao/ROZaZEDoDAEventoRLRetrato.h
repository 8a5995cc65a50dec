#pragma once

#include "report/RelatorioModelo.h"

#include <QString>

#include <memory>

class TMDFe;
class TROZaZEDoDAMDFeClass;
struct TInfEventoCollectionItem;

// The print of one MDF-e event, A4 portrait: title, the manifest and issuer (when the event
// has a manifest), the event, its description and the system line. The event, the manifest
// and the settings are borrowed and must outlive the report.
std::unique_ptr<TRelatorio> CriaEventoRetrato(const TInfEventoCollectionItem &evento, const TMDFe *mdfe,
                                              const TROZaZEDoDAMDFeClass &damdfe);

// The title and keywords of the event's PDF.
QString TituloPdfEvento(const TInfEventoCollectionItem &evento);
QString PalavrasChavePdfEvento(const TInfEventoCollectionItem &evento);

// The description lines of the event (empty for types without one).
QStringList DescricaoEvento(const TInfEventoCollectionItem &evento);
