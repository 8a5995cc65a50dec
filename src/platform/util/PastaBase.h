#pragma once

#include <QString>

// The program's base folder: PANDRIVEL_HOME when set, otherwise the executable's folder.
// Settings, logs and saved files live here.
QString PastaBase();

// A path inside the base folder.
QString CaminhoBase(const QString &relativo);
