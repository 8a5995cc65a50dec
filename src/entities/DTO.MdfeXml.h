/*
 * Keeps what came back for a manifest apart from the manifest itself, joined by Codmdfe. Idmdfe is
 * sized 44, the length of the access key. Codigoretornoerro is nullable, so the absence of a code
 * is null here, whereas TNfe holds a plain integer and uses 0 for it; code shared by both must
 * allow for that.
 */
#pragma once

#include "qxEntidade.h"

// The XML-status row of a manifest: receipt, protocol, access key and status of the last answer.
#define QX_PROPS_TMdfeXml(P) \
    P(Codxmlmdfe, Integer, Campo(u"codxmlmdfe"_s, u"codxmlmdfe"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Codmdfe, Integer, Campo(u"codmdfe"_s, u"codmdfe"_s), FKPg{}) \
    P(Numerorecibo, String, Campo(u"numerorecibo"_s, u"numerorecibo"_s), FormatField(20, 0)) \
    P(Numeroprotocolo, String, Campo(u"numeroprotocolo"_s, u"numeroprotocolo"_s), FormatField(20, 0)) \
    P(Idmdfe, String, Campo(u"idmdfe"_s, u"idmdfe"_s), FormatField(44, 0)) \
    P(Status, String, Campo(u"status"_s, u"status"_s), FormatField(30, 0)) \
    P(Nregistrodepec, String, Campo(u"nregistrodepec"_s, u"nregistrodepec"_s), FormatField(20, 0)) \
    P(Nregistrocompleto, String, Campo(u"nregistrocompleto"_s, u"nregistrocompleto"_s), FormatField(20, 0)) \
    P(Codigoretornoerro, NullableInteger, Campo(u"codigoretornoerro"_s, u"codigoretornoerro"_s))

class TMdfeXml : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeXml, QX_PROPS_TMdfeXml)
};
