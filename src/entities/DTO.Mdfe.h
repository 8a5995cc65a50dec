/*
 * Declares the manifest header entity, whose Codmdfe the drivers, contractors, CT-es, payment
 * groups, endorsements and authorised XML readers refer to. The field list is written once as a
 * macro and used twice: the class below takes its properties from it, and the descriptor in the
 * .cpp takes the column mapping. A new field therefore needs just one more P entry, with a
 * trailing backslash on each line but the last. The column names are the same on both databases,
 * though Empresa_id is marked as ignored on PostgreSQL.
 */
#pragma once

#include "qxEntidade.h"

// The manifest header, one row per manifest.
#define QX_PROPS_TMdfe(P) \
    P(Codmdfe, Integer, Campo(u"codmdfe"_s, u"codmdfe"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Codmodeloserie, Integer, Campo(u"codmodeloserie"_s, u"codmodeloserie"_s), FKPg{}) \
    P(Codveiculomdfe, Integer, Campo(u"codveiculomdfe"_s, u"codveiculomdfe"_s), FKPg{}) \
    P(Numerodfe, Integer, Campo(u"numerodfe"_s, u"numerodfe"_s)) \
    P(Cmdf, NullableInteger, Campo(u"cmdf"_s, u"cmdf"_s)) \
    P(Datahoraemissao, TDateTime, Campo(u"datahoraemissao"_s, u"datahoraemissao"_s)) \
    P(Datahorainicioviagem, NullableDateTime, Campo(u"datahorainicioviagem"_s, u"datahorainicioviagem"_s)) \
    P(Dataencerramento, NullableDateTime, Campo(u"dataencerramento"_s, u"dataencerramento"_s)) \
    P(Uf, String, Campo(u"uf"_s, u"uf"_s), FormatField(2, 0)) \
    P(Localdedescarregamento, String, Campo(u"localdedescarregamento"_s, u"localdedescarregamento"_s), FormatField(2, 0)) \
    P(Modalidade, String, Campo(u"modalidade"_s, u"modalidade"_s), FormatField(20, 0)) \
    P(Formaemissao, String, Campo(u"formaemissao"_s, u"formaemissao"_s), FormatField(30, 0)) \
    P(Tipoemitente, String, Campo(u"tipoemitente"_s, u"tipoemitente"_s), FormatField(50, 0)) \
    P(Qtdcte, Integer, Campo(u"qtdcte"_s, u"qtdcte"_s)) \
    P(Qtdnfe, Integer, Campo(u"qtdnfe"_s, u"qtdnfe"_s)) \
    P(Valormercadoria, Double, Campo(u"valormercadoria"_s, u"valormercadoria"_s)) \
    P(Pesobruto, Double, Campo(u"pesobruto"_s, u"pesobruto"_s)) \
    P(Undpesobruto, String, Campo(u"undpesobruto"_s, u"undpesobruto"_s), FormatField(2, 0)) \
    P(Nlacre, Integer, Campo(u"nlacre"_s, u"nlacre"_s)) \
    P(Inffisco, String, Campo(u"inffisco"_s, u"inffisco"_s)) \
    P(Infcontribuinte, String, Campo(u"infcontribuinte"_s, u"infcontribuinte"_s)) \
    P(Nsequenciaenvento, Integer, Campo(u"nsequenciaenvento"_s, u"nsequenciaenvento"_s)) \
    P(Tipocarga, String, Campo(u"tipocarga"_s, u"tipocarga"_s), FormatField(2, 0)) \
    P(Produtopredominante, String, Campo(u"produtopredominante"_s, u"produtopredominante"_s), FormatField(120, 0)) \
    P(Gtinproduto, String, Campo(u"gtinproduto"_s, u"gtinproduto"_s), FormatField(14, 0)) \
    P(Ncmproduto, String, Campo(u"ncmproduto"_s, u"ncmproduto"_s), FormatField(8, 0)) \
    P(Cepcarregamento, String, Campo(u"cepcarregamento"_s, u"cepcarregamento"_s), FormatField(8, 0)) \
    P(Cepdescarregamento, String, Campo(u"cepdescarregamento"_s, u"cepdescarregamento"_s), FormatField(8, 0)) \
    P(Ciot, String, Campo(u"ciot"_s, u"ciot"_s), FormatField(12, 0)) \
    P(Ciot_cnpjcpf, String, Campo(u"ciot_cnpjcpf"_s, u"ciot_cnpjcpf"_s), FormatField(14, 0)) \
    P(Categcombveic, String, Campo(u"categcombveic"_s, u"categcombveic"_s), FormatField(2, 0)) \
    P(Indcanalverde, NullableInteger, Campo(u"indcanalverde"_s, u"indcanalverde"_s)) \
    P(Indcarregaposterior, NullableInteger, Campo(u"indcarregaposterior"_s, u"indcarregaposterior"_s)) \
    P(Indaltodesemp, NullableInteger, Campo(u"indaltodesemp"_s, u"indaltodesemp"_s)) \
    P(Nsequenciainclusaodfe, Integer, Campo(u"nsequenciainclusaodfe"_s, u"nsequenciainclusaodfe"_s)) \
    P(Nsequenciaenventopadraoantigo, Boolean, \
      Campo(u"nsequenciaenventopadraoantigo"_s, u"nsequenciaenventopadraoantigo"_s)) \
    P(Dataencerramentoinformada, NullableDateTime, \
      Campo(u"dataencerramentoinformada"_s, u"dataencerramentoinformada"_s)) \
    P(Dataeventoencerramento, NullableDateTime, Campo(u"dataeventoencerramento"_s, u"dataeventoencerramento"_s))

// Values that may be missing have Nullable types, such as Dataencerramento on a manifest not yet
// closed, so keep the null apart from a real date or zero. Qtdcte, Qtdnfe, Valormercadoria and
// Pesobruto are plain stored columns: nothing in this class recomputes them when the linked
// documents change, so the code that changes those must update them too.
class TMdfe : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfe, QX_PROPS_TMdfe)
};
