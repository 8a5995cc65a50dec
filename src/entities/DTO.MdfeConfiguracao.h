/*
 * Declares the stored settings for issuing manifests: environment and document version, file
 * locations, proxy access and outgoing mail. The class only carries the values; it neither checks
 * them nor applies them, so that work falls to the code that reads the row. Paths, the logo and
 * the mail text carry no FormatField, unlike most of the other strings.
 */
#pragma once

#include "qxEntidade.h"

// The MDF-e issuing configuration (its controller hands out the first row).
#define QX_PROPS_TMdfeConfiguracao(P) \
    P(Codconfiguracaomdfe, Integer, Campo(u"codconfiguracaomdfe"_s, u"codconfiguracaomdfe"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Ultcodmodeloseriemdfe, Integer, Campo(u"ultcodmodeloseriemdfe"_s, u"ultcodmodeloseriemdfe"_s)) \
    P(Tipovalormercadoriaigualtotalnf, Boolean, Campo(u"tipovalormercadoriaigualtotalnf"_s, u"tipovalormercadoriaigualtotalnf"_s)) \
    P(Tipodanfe, String, Campo(u"tipodanfe"_s, u"tipodanfe"_s), FormatField(20, 0)) \
    P(Formaemissao, String, Campo(u"formaemissao"_s, u"formaemissao"_s), FormatField(30, 0)) \
    P(Logodanfe, String, Campo(u"logodanfe"_s, u"logodanfe"_s)) \
    P(Caminhorespostas, String, Campo(u"caminhorespostas"_s, u"caminhorespostas"_s)) \
    P(Caminhoxml, String, Campo(u"caminhoxml"_s, u"caminhoxml"_s)) \
    P(Schemamdfe, String, Campo(u"schemamdfe"_s, u"schemamdfe"_s), FormatField(255, 0)) \
    P(Ufambiente, String, Campo(u"ufambiente"_s, u"ufambiente"_s), FormatField(2, 0)) \
    P(Tipoambiente, String, Campo(u"tipoambiente"_s, u"tipoambiente"_s), FormatField(20, 0)) \
    P(Versaodocumento, String, Campo(u"versaodocumento"_s, u"versaodocumento"_s), FormatField(10, 0)) \
    P(Tipoemitente, String, Campo(u"tipoemitente"_s, u"tipoemitente"_s), FormatField(50, 0)) \
    P(Proxyhost, String, Campo(u"proxyhost"_s, u"proxyhost"_s), FormatField(100, 0)) \
    P(Proxyporta, String, Campo(u"proxyporta"_s, u"proxyporta"_s), FormatField(10, 0)) \
    P(Proxyusuario, String, Campo(u"proxyusuario"_s, u"proxyusuario"_s), FormatField(100, 0)) \
    P(Proxysenha, String, Campo(u"proxysenha"_s, u"proxysenha"_s), FormatField(100, 0)) \
    P(Emailservidor, String, Campo(u"emailservidor"_s, u"emailservidor"_s), FormatField(100, 0)) \
    P(Emailporta, Integer, Campo(u"emailporta"_s, u"emailporta"_s)) \
    P(Emailusuario, String, Campo(u"emailusuario"_s, u"emailusuario"_s), FormatField(100, 0)) \
    P(Emailsenha, String, Campo(u"emailsenha"_s, u"emailsenha"_s), FormatField(100, 0)) \
    P(Emailassunto, String, Campo(u"emailassunto"_s, u"emailassunto"_s), FormatField(255, 0)) \
    P(Emailconseg, Boolean, Campo(u"emailconseg"_s, u"emailconseg"_s)) \
    P(Emailmensagem, String, Campo(u"emailmensagem"_s, u"emailmensagem"_s))

// Formaemissao and Tipoemitente have the same widths here as in TMdfe, 30 and 50, so a value that
// fits one fits the other; change both together. The two ports differ in type: Proxyporta is text
// and Emailporta an integer, so code that needs a numeric proxy port has to convert it and deal
// with an empty or non-numeric value.
class TMdfeConfiguracao : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeConfiguracao, QX_PROPS_TMdfeConfiguracao)
};
