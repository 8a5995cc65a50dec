#pragma once

#include <QString>

// Whether a manifest's series can carry its issuer in the access key. The key of a model-58
// document holds a CPF only on the series that ChaveLevaCPF names (920 to 969) and a CNPJ on every
// other, so a person's manifest goes only on those series and a company's never.
//
// The refusal the clerk reads, naming the document, the series and the range; empty when the
// series fits the issuer, or when the document is empty (other checks name a missing issuer).
// A document of 11 letters and digits is a person's CPF, any other a company's CNPJ.
QString RecusaSerieDoEmitente(const QString &cnpjCpf, const QString &modelo, int serie);
