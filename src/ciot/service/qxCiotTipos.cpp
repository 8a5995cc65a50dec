/*
 * Maps a route's text to its enum and resets the layer's plain structs by assigning a freshly
 * built value, so no field of an earlier use survives.
 */
#include "qxCiotTipos.h"

using namespace Qt::StringLiterals;

TCiotRota StrToCiotRota(const QString &texto)
{
    return texto.trimmed().compare(u"ANTT"_s, Qt::CaseInsensitive) == 0 ? TCiotRota::crANTT : TCiotRota::crIPEF;
}

void LimparResultado(TCiotResultado &resultado)
{
    resultado = TCiotResultado{};
}

void LimparDadosViagem(TCiotDadosViagem &dados)
{
    dados = TCiotDadosViagem{};
    dados.TipoOperacao = 1;
    dados.NumeroEixos = 2;
    dados.CodTipoCarga = 5;
}

void LimparTrecho(TCiotOrigemDestinoItem &trecho)
{
    trecho = TCiotOrigemDestinoItem{};
}
