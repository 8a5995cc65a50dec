/*
 * Maps the issuing company to its table and joins on both databases, and derives two display forms
 * from the loaded fields. Neither derived value is stored: each call works from the current
 * Cnpjcpf or Uf, so the row must be loaded first.
 */
#include "DTO.EmitenteDFe.h"

#include "uFuncoesDocumentos.h"

#include <QHash>

using namespace Qt::StringLiterals;

// The aliases e, c, cont and t must match those in the header's field list. Alias c is the city on
// PostgreSQL but config_notas on MySQL. The PostgreSQL inner joins drop a company without a city
// or vcrtemitente row, while the left joins keep it.
QX_DESCRITOR(TEmitenteDFe, "DTO.EmitenteDFe", QX_PROPS_TEmitenteDFe,
             Tabela(u"emitente"_s, u"empresas"_s, u"e"_s),
             RelacionamentoPg(u" inner join cidade c on c.codcidade=e.codcidade   inner join vcrtemitente cr on "
                              u"cr.codemitente = e.codemitente  left join contador cont on true "_s),
             RelacionamentoMy(u" left join config_notas c on c.empresa_id = e.id left join tributacaos t on "
                              u"t.empresa_id = e.id"_s))

QString TEmitenteDFe::CnpjCpf_OnlyNumber() const
{
    return LimpaCnpjCpf(Cnpjcpf);
}

QString TEmitenteDFe::UF_Extenso() const
{
    // Built once, on the first call; the keys are upper case.
    static const QHash<QString, QString> nomes{
        {u"AC"_s, u"Acre"_s},           {u"AL"_s, u"Alagoas"_s},
        {u"AM"_s, u"Amazonas"_s},       {u"AP"_s, u"Amapá"_s},
        {u"BA"_s, u"Bahia"_s},          {u"CE"_s, u"Ceará"_s},
        {u"DF"_s, u"Distrito Federal"_s}, {u"ES"_s, u"Espírito Santo"_s},
        {u"GO"_s, u"Goiás"_s},          {u"MA"_s, u"Maranhão"_s},
        {u"MG"_s, u"Minas Gerais"_s},   {u"MS"_s, u"Mato Grosso do Sul"_s},
        {u"MT"_s, u"Mato Grosso"_s},    {u"PA"_s, u"Pará"_s},
        {u"PB"_s, u"Paraíba"_s},        {u"PE"_s, u"Pernambuco"_s},
        {u"PI"_s, u"Piauí"_s},          {u"PR"_s, u"Paraná"_s},
        {u"RJ"_s, u"Rio de Janeiro"_s}, {u"RN"_s, u"Rio Grande do Norte"_s},
        {u"RO"_s, u"Rondônia"_s},       {u"RR"_s, u"Roraima"_s},
        {u"RS"_s, u"Rio Grande do Sul"_s}, {u"SC"_s, u"Santa Catarina"_s},
        {u"SE"_s, u"Sergipe"_s},        {u"SP"_s, u"São Paulo"_s},
        {u"TO"_s, u"Tocantins"_s},
    };
    // Spaces are not trimmed, so "mg" gives "Minas Gerais" but " MG" gives an empty string.
    return nomes.value(Uf.toUpper());
}
