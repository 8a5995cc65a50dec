#pragma once

// libxml2's write callback for xmlSaveToIO: appends the bytes to the QByteArray the context
// points at and returns how many were taken.
int AcrescentaAoArray(void *destino, const char *bytes, int tamanho);
