/*
 * Binds the XML authorisation fields to table cnpjcpfmdfe, alias cm.
 */
#include "DTO.MdfeAutXml.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeAutXml, "DTO.MdfeAutXml", QX_PROPS_TMdfeAutXml, Tabela(u"cnpjcpfmdfe"_s, u"cnpjcpfmdfe"_s, u"cm"_s))
