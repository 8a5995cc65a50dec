#pragma once

#include "qxEntidade.h"

// A CNPJ or CPF authorised to obtain the manifest's XML document.
#define QX_PROPS_TMdfeAutXml(P) \
    P(Codcnpjcpfmdfe, Integer, Campo(u"codcnpjcpfmdfe"_s, u"codcnpjcpfmdfe"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Codmdfe, Integer, Campo(u"codmdfe"_s, u"codmdfe"_s), FKPg{}) \
    P(Cpfcnpj, String, Campo(u"cpfcnpj"_s, u"cpfcnpj"_s), FormatField(14, 0))

class TMdfeAutXml : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeAutXml, QX_PROPS_TMdfeAutXml)
};
