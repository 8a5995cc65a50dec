/*
 * Declares the entity holding the CIOT settings, with its members and its column mapping both
 * drawn from one property list. The list serves two databases, and the attributes after each Campo
 * say where they differ: Empresa_id, for instance, is left out on PostgreSQL and is a foreign key
 * on MySQL.
 */
#pragma once

#include "qxEntidade.h"

// The CIOT configuration: which route, provider, environment, credentials and certificate the
// CIOT operations use. Only the first row is ever read, whatever the company.
#define QX_PROPS_TCiotConfiguracao(P) \
    P(Codciotconfiguracao, Integer, Campo(u"codciotconfiguracao"_s, u"codciotconfiguracao"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Rota, String, Campo(u"rota"_s, u"rota"_s), FormatField(10, 0)) \
    P(Ipef, String, Campo(u"ipef"_s, u"ipef"_s), FormatField(20, 0)) \
    P(Ambiente, String, Campo(u"ambiente"_s, u"ambiente"_s), FormatField(20, 0)) \
    P(Usuario, String, Campo(u"usuario"_s, u"usuario"_s), FormatField(100, 0)) \
    P(Senha, String, Campo(u"senha"_s, u"senha"_s), FormatField(100, 0)) \
    P(Integrador, String, Campo(u"integrador"_s, u"integrador"_s), FormatField(100, 0)) \
    P(Token, String, Campo(u"token"_s, u"token"_s), FormatField(255, 0)) \
    P(Url_customizada, String, Campo(u"url_customizada"_s, u"url_customizada"_s), FormatField(255, 0)) \
    P(Certificado_numserie, String, Campo(u"certificado_numserie"_s, u"certificado_numserie"_s), FormatField(80, 0)) \
    P(Caminho_log, String, Campo(u"caminho_log"_s, u"caminho_log"_s), FormatField(255, 0)) \
    P(Caminho_xml, String, Campo(u"caminho_xml"_s, u"caminho_xml"_s), FormatField(255, 0)) \
    P(Datacadastro, NullableDateTime, Campo(u"datacadastro"_s, u"datacadastro"_s)) \
    P(Dataalteracao, NullableDateTime, Campo(u"dataalteracao"_s, u"dataalteracao"_s))

// Only the two date properties are nullable. The text settings are plain strings, so code reading
// them tests for empty text rather than for null. Senha and Token are ordinary properties like the
// rest, so code that writes out a whole entity writes them out as well.
class TCiotConfiguracao : public TqxEntidade
{
    // Takes the same list as the descriptor in the .cpp; giving the two different lists would
    // leave members and mapped columns out of step.
    QX_PROPRIEDADES(TCiotConfiguracao, QX_PROPS_TCiotConfiguracao)
};
