#pragma once

#include "qxEntidade.h"

// The issuing company as the engines read it: emitente with its city, tax-regime code and
// accountant on PostgreSQL (the accountant joined "on true", so one row per accountant row);
// empresas with its fiscal configuration and taxation on MySQL. Read only in practice.
#define QX_PROPS_TEmitenteDFe(P) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"id"_s, u"e"_s, u""_s), IgnorePg{}, PKMy{}) \
    P(Razaosocial, String, Campo(u"razaosocial"_s, u"nome"_s, u"e"_s, u""_s)) \
    P(Nomefantasia, String, Campo(u"nomefantasia"_s, u"nome_fantasia"_s, u"e"_s, u""_s)) \
    P(Cep, String, Campo(u"cep"_s, u"cep"_s, u"e"_s, u"c"_s), CampoJoinMy{}) \
    P(Logradouro, String, Campo(u"logradouro"_s, u"logradouro"_s, u"e"_s, u"c"_s), CampoJoinMy{}) \
    P(Numero, String, Campo(u"numero"_s, u"numero"_s, u"e"_s, u"c"_s), CampoJoinMy{}) \
    P(Complemento, String, Campo(u"complemento"_s, u"complemento"_s, u"e"_s, u"c"_s), CampoJoinMy{}) \
    P(Bairro, String, Campo(u"bairro"_s, u"bairro"_s, u"e"_s, u"c"_s), CampoJoinMy{}) \
    P(Telefone, String, Campo(u"telefone"_s, u"telefone"_s, u"e"_s, u""_s), CampoJoinMy{}) \
    P(Cnpjcpf, String, Campo(u"cnpjcpf"_s, u"cnpj"_s, u"e"_s, u""_s)) \
    P(Inscricaoestadualrg, String, Campo(u"inscricaoestadualrg"_s, u"ie"_s, u"e"_s, u"c"_s), CampoJoinMy{}) \
    P(Inscricaomunicipal, String, Campo(u"inscricaomunicipal"_s, u"inscricao_municipal"_s, u"e"_s, u"c"_s), CampoJoinMy{}) \
    P(Cnaeprimario, String, Campo(u"cnaeprimario"_s, u""_s, u"e"_s, u""_s), IgnoreMy{}) \
    P(Nomecidade, String, Campo(u"nomecidade"_s, u"municipio"_s, u"c"_s, u"c"_s)) \
    P(Uf, String, Campo(u"uf"_s, u"UF"_s, u"c"_s, u"c"_s)) \
    P(Codigomunicipio, Integer, Campo(u"codigomunicipio"_s, u"codMun"_s, u"c"_s, u"c"_s)) \
    P(Crt, Integer, Campo(u"crt"_s, u""_s, u""_s, u""_s), IgnoreMy{}) \
    P(Contador_BaixarXml, String, Campo(u"baixarxml"_s, u""_s, u"cont"_s, u""_s), IgnoreMy{}, CampoJoinPg{}, \
      AliasCampo(u"contador_baixarxml"_s)) \
    P(Contador_Cnpj, String, Campo(u"cnpj"_s, u""_s, u"cont"_s, u""_s), IgnoreMy{}, CampoJoinPg{}, \
      AliasCampo(u"contador_cnpj"_s)) \
    P(Contador_Cpf, String, Campo(u"cpf"_s, u""_s, u"cont"_s, u""_s), IgnoreMy{}, CampoJoinPg{}, \
      AliasCampo(u"contador_cpf"_s)) \
    P(CodUltimoModelo, Integer, Campo(u"codultimomodelo"_s, u""_s, u"e"_s, u""_s), IgnoreMy{}, FKPg{}) \
    P(Regime, String, Campo(u"regime"_s, u"regime"_s, u"t"_s, u""_s), IgnorePg{}) \
    P(Email, String, Campo(u"email"_s, u"email"_s, u"e"_s, u""_s))

class TEmitenteDFe : public TqxEntidade
{
    QX_PROPRIEDADES(TEmitenteDFe, QX_PROPS_TEmitenteDFe)

public:
    // Cnpjcpf with only its letters and digits, upper-cased.
    QString CnpjCpf_OnlyNumber() const;
    // The state's full name ("São Paulo" for "sp"); empty for anything that is no state.
    QString UF_Extenso() const;
};
