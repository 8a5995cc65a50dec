#pragma once

#include "REZaVOv.Conversao.h"

// The older tables of the tag layer.

// As StrToEnumerado, but the last matching text wins (ok true when any text matched).
template<typename T>
T StrToEnumeradoZcn(bool &ok, const QString &texto, const QStringList &textos, const QList<T> &valores)
{
    ok = false;
    T achado = valores.value(0);
    for (qsizetype i = 0; i < textos.size() && i < valores.size(); ++i) {
        if (textos.at(i).compare(texto, Qt::CaseInsensitive) == 0) {
            ok = true;
            achado = valores.at(i);
        }
    }
    return achado;
}

template<typename T>
QString EnumeradoToStrZcn(const T &valor, const QStringList &textos, const QList<T> &valores)
{
    return EnumeradoToStr(valor, textos, valores);
}

// The two-digit IBGE code of a state abbreviation (exact, upper case); -1 for anything else.
int SiglaUFToCodigoIBGE(const QString &sigla);
// The abbreviation of a state code; empty for an unknown one.
QString CodigoIBGEToSiglaUF(int codigo);
// "1" to "9" for the ordinals 0 to 8; empty otherwise.
QString TipoEmissaoToStrZcn(int ordinal);
// "1" for 0, "2" for 1; empty otherwise.
QString TipoAmbienteToStrZcn(int ordinal);
// The event name, empty for the types the older table does not name.
QString TipoEventoToNomeZcn(TZORoTipoEvento tipo);
