/*
 * Creates the root manifest with its protocol builder set for layout 3.00.
 */
#include "documento/ROZaZEDo.Classes.h"

using namespace Qt::StringLiterals;

TMDFe::TMDFe()
    : procMDFe(u"3.00"_s, u"xmlns=\"%1\""_s.arg(kNamespaceMDFe), u"mdfeProc"_s, u"MDFe"_s)
{
}
