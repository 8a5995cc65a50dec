#include "uLiberaMemoria.h"

#include <QCoreApplication>

#include <malloc.h>

void LiberaMemoria()
{
    // Returns whether memory was released; neither answer is a failure.
    malloc_trim(0);
    QCoreApplication::processEvents();
}
