/*
 * Describes a vehicle together with its owner in a single row. Manifests reach it by key:
 * TMdfeReboque stores only Codveiculomdfe, so editing a vehicle changes what every linked manifest
 * sees. Weights and capacities are whole numbers, so a fraction of a kilogram or cubic metre has
 * no place here.
 */
#pragma once

#include "qxEntidade.h"

// The vehicle register, for traction vehicles and trailers alike.
#define QX_PROPS_TMdfeVeiculo(P) \
    P(Codveiculomdfe, Integer, Campo(u"codveiculomdfe"_s, u"codveiculomdfe"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Tipoveiculo, String, Campo(u"tipoveiculo"_s, u"tipoveiculo"_s), FormatField(20, 0)) \
    P(Placa, String, Campo(u"placa"_s, u"placa"_s), FormatField(7, 0)) \
    P(Ufplaca, String, Campo(u"ufplaca"_s, u"ufplaca"_s), FormatField(2, 0)) \
    P(Renanvan, String, Campo(u"renanvan"_s, u"renanvan"_s), FormatField(11, 0)) \
    P(Tarakg, Integer, Campo(u"tarakg"_s, u"tarakg"_s)) \
    P(Capacidadekg, Integer, Campo(u"capacidadekg"_s, u"capacidadekg"_s)) \
    P(Capacidadem3, Integer, Campo(u"capacidadem3"_s, u"capacidadem3"_s)) \
    P(Tiporodado, String, Campo(u"tiporodado"_s, u"tiporodado"_s), FormatField(2, 0)) \
    P(Tipocarroceria, String, Campo(u"tipocarroceria"_s, u"tipocarroceria"_s), FormatField(2, 0)) \
    P(Rntrcveiculo, String, Campo(u"rntrcveiculo"_s, u"rntrcveiculo"_s), FormatField(9, 0)) \
    P(Codagentamentodoporto, String, Campo(u"codagentamentodoporto"_s, u"codagentamentodoporto"_s), FormatField(16, 0)) \
    P(Emitenteproprietario, String, Campo(u"emitenteproprietario"_s, u"emitenteproprietario"_s), FormatField(20, 0)) \
    P(Nome, String, Campo(u"nome"_s, u"nome"_s), FormatField(60, 0)) \
    P(Cpfcnpj, String, Campo(u"cpfcnpj"_s, u"cpfcnpj"_s), FormatField(14, 0)) \
    P(Ie, String, Campo(u"ie"_s, u"ie"_s), FormatField(14, 0)) \
    P(Uf, String, Campo(u"uf"_s, u"uf"_s), FormatField(2, 0)) \
    P(Tipoproprietario, String, Campo(u"tipoproprietario"_s, u"tipoproprietario"_s), FormatField(20, 0)) \
    P(Rntrcproprietario, String, Campo(u"rntrcproprietario"_s, u"rntrcproprietario"_s), FormatField(9, 0)) \
    P(Taf, String, Campo(u"taf"_s, u"taf"_s), FormatField(20, 0)) \
    P(Nroregestadual, String, Campo(u"nroregestadual"_s, u"nroregestadual"_s), FormatField(20, 0)) \
    P(Tipotransportador, String, Campo(u"tipotransportador"_s, u"tipotransportador"_s), FormatField(1, 0))

// Text is sized for unpunctuated values. Placa takes 7 characters, so ABC1234 fits and ABC-1234
// does not, while TTagPedagio.Placa takes 8; compare the two only after bringing them to one form.
// Cpfcnpj takes either the 11 digits of a CPF or the 14 of a CNPJ. Ufplaca belongs to the plate,
// and Uf stands among the owner's fields.
class TMdfeVeiculo : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeVeiculo, QX_PROPS_TMdfeVeiculo)
};
