#pragma once

#include "REZaVOv.Conversao.h"

#include <QString>

// The Portuguese texts that the registers and the MDF-e configuration store, turned into the
// enumerations of the MDF-e document. Comparisons are exact (letter case and accents count)
// and nothing is trimmed. A text outside a table gives that table's neutral value:
// tcNaoAplicavel, trNaoAplicavel, tpOutros, uKG and taHomologacao; the emission form falls
// back to teNormal.

TTipoCarroceria ConverterTipoCarroceria(const QString &texto);
TZORoTipoEmissao ConverterTipoEmissao(const QString &texto);
TTipoRodado ConverterTipoRodado(const QString &texto);
TtpProp ConverterTipoProprietario(const QString &texto);
TUnidMed ConverterUnidadeMedida(const QString &texto);
TZORoTipoAmbiente ConverterTipoAmbiente(const QString &texto);

// The text without ".", "-" and "/"; every other character stays.
QString RetirarMascaraCnpjCpf(const QString &texto);
