/*
 * Encodes a blob field's bytes as Base64, checking the type first so other fields' values are
 * never read.
 */
#include "qxFuncoesBlobTexto.h"

#include "qxCampo.h"

QByteArray CampoBlobParaBase64(const IqxCampo *campo)
{
    if (!campo || !IsTipoCampoBlob(campo->Tipo()))
        return {};
    try {
        if (campo->IsNull())
            return {};
        return campo->AsBytes().toBase64();
    } catch (const std::exception &) {
        return {};
    }
}
