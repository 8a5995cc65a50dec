#pragma once

#include "util/DateTime.h"

#include <QString>

// The infrastructure protocol that a situation answer may carry.
struct TProcInfraSA {
    QString nProtDTe;
    TDateTime dhProt;
};
