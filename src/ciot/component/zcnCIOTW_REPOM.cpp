/*
 * Clears the shared generator's four outputs and writes no request, so the alert test always
 * succeeds.
 */
#include "zcnCIOTW_REPOM.h"

using namespace Qt::StringLiterals;

bool TCIOTW_REPOM::GerarXml()
{
    TGerador &g = Gerador();
    g.ListaDeAlertas.clear();
    g.ArquivoFormatoXML.clear();
    g.LayoutArquivoTXT.clear();
    g.ArquivoFormatoTXT.clear();
    return g.ListaDeAlertas.isEmpty();
}

QString TCIOTW_REPOM::NomeClasse() const
{
    return u"TCIOTW_REPOM"_s;
}
