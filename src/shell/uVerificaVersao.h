#pragma once

#include <QString>

// The program's own build number as decimal text; empty when it is 0 or less.
QString VersaoPrograma();
