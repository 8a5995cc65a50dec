/*
 * Sorts field types into groups and reads a field's value as bytes.
 */
#include "qxCampo.h"

bool IsTipoCampoInteiro(TTipoCampo tipo)
{
    switch (tipo) {
    case TTipoCampo::SmallInt:
    case TTipoCampo::Integer:
    case TTipoCampo::Word:
    case TTipoCampo::AutoInc:
    case TTipoCampo::LargeInt:
    case TTipoCampo::LongWord:
    case TTipoCampo::ShortInt:
    case TTipoCampo::Byte:
        return true;
    default:
        return false;
    }
}

bool IsTipoCampoTemporal(TTipoCampo tipo)
{
    return tipo == TTipoCampo::Date || tipo == TTipoCampo::Time || tipo == TTipoCampo::DateTime
        || tipo == TTipoCampo::TimeStamp;
}

// Integer types are not included here; IsTipoCampoInteiro covers them.
bool IsTipoCampoNumericoOuTemporal(TTipoCampo tipo)
{
    return tipo == TTipoCampo::Float || tipo == TTipoCampo::Currency || tipo == TTipoCampo::BCD
        || tipo == TTipoCampo::FMTBcd || IsTipoCampoTemporal(tipo);
}

// Bytes and VarBytes do not count as blobs, so TBlob::SetBlobField rejects them.
bool IsTipoCampoBlob(TTipoCampo tipo)
{
    return tipo == TTipoCampo::Blob || tipo == TTipoCampo::Memo || tipo == TTipoCampo::WideMemo;
}

QByteArray IqxCampo::AsBytes() const
{
    const TVariant v = Valor();
    // Binary values are returned directly, since a detour through text and UTF-8 could change
    // bytes above 0x7F.
    if (v.Tipo() == TVarTipo::Bytes)
        return v.ToBytes();
    return v.ToString().toUtf8();
}
