#pragma once

#include <QByteArray>

class IqxCampo;

// Base64 (no line breaks) of a blob field's content; "" for no field, a field that is no blob
// (memo fields are), NULL, no bytes or any error.
QByteArray CampoBlobParaBase64(const IqxCampo *campo);
