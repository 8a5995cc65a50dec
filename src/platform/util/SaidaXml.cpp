#include "util/SaidaXml.h"

#include <QByteArray>

#include <algorithm>

int AcrescentaAoArray(void *destino, const char *bytes, int tamanho)
{
    // Grown here, by doubling: append alone copies the whole array into a new block each
    // time it grows, where reserve lets the C library extend the block in place.
    auto *xml = static_cast<QByteArray *>(destino);
    const qsizetype preciso = xml->size() + tamanho;
    if (preciso > xml->capacity())
        xml->reserve(std::max(preciso, 2 * xml->capacity()));
    xml->append(bytes, tamanho);
    return tamanho;
}
