/*
 * Defines the descriptors that tie each test entity to its property list and to its table or
 * parent class.
 */
#include "EntidadesTeste.h"

QX_DESCRITOR(TItemTeste, "DTO.ItemTeste", QX_PROPS_TItemTeste, Tabela(u"item"_s, u"item"_s))
QX_DESCRITOR(TEntidadeTeste, "DTO.EntidadeTeste", QX_PROPS_TEntidadeTeste,
             Tabela(u"entidade"_s, u"entidades"_s, u"e"_s),
             RelacionamentoPg(u" left join contador cont on true"_s))
QX_DESCRITOR_FILHO(TDerivadaTeste, TItemTeste, "DTO.DerivadaTeste", QX_PROPS_TDerivadaTeste)
