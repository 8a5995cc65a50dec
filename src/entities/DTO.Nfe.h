/*
 * Keeps the electronic invoice's state apart from the sale, joined by Codvenda. Codigoretornoerro
 * is marked as a foreign key: NULL means no reference, while a stored 0 would need a matching row.
 * Codnfe lacks the AutoIncPG mark that the manifest keys carry.
 */
#pragma once

#include "qxEntidade.h"

// The NF-e status row of a sale. PostgreSQL only; Codigoretornoerro 0 is written as NULL.
#define QX_PROPS_TNfe(P) \
    P(Codnfe, Integer, Campo(u"codnfe"_s, u""_s), PKPg{}) \
    P(Codvenda, Integer, Campo(u"codvenda"_s, u""_s), FKPg{}) \
    P(Numerorecibo, String, Campo(u"numerorecibo"_s, u""_s), FormatField(20, 0)) \
    P(Numeroprotocolo, String, Campo(u"numeroprotocolo"_s, u""_s), FormatField(20, 0)) \
    P(Idnfe, String, Campo(u"idnfe"_s, u""_s), FormatField(44, 0)) \
    P(Status, String, Campo(u"status"_s, u""_s), FormatField(20, 0)) \
    P(Nregistrodepec, String, Campo(u"nregistrodepec"_s, u""_s), FormatField(15, 0)) \
    P(Nregistrocompleto, String, Campo(u"nregistrocompleto"_s, u""_s), FormatField(30, 0)) \
    P(Codigoretornoerro, Integer, Campo(u"codigoretornoerro"_s, u""_s), FKPg{})

class TNfe : public TqxEntidade
{
    QX_PROPRIEDADES(TNfe, QX_PROPS_TNfe)
};
