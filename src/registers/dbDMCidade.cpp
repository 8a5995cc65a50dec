/*
 * Fills in the five queries of the city register when the object is built: list, single record,
 * search, lookup and history. List, record and search share one column text and one set of
 * captions, so a column added to kColunasCidade reaches all three, and its caption belongs in
 * PreparaCamposCidade.
 */
#include "dbDMCidade.h"

using namespace Qt::StringLiterals;

namespace {
void PreparaCamposCidade(DataSet &q)
{
    q.FieldOptions(u"codcidade"_s).displayLabel = u"Código"_s;
    q.FieldOptions(u"nomecidade"_s).displayLabel = u"Cidade"_s;
    q.FieldOptions(u"uf"_s).displayLabel = u"UF"_s;
    q.FieldOptions(u"codigomunicipio"_s).displayLabel = u"Código IBGE"_s;
    q.FieldOptions(u"exterior"_s).displayLabel = u"Exterior"_s;
    q.FieldOptions(u"exterior"_s).displayValues = u"Sim;Não"_s;
    q.FieldOptions(u"regiao"_s).displayLabel = u"Região"_s;
}

const QString kColunasCidade = u"select codcidade, nomecidade, uf, codigomunicipio, exterior, regiao from cidade"_s;
} // namespace

TDMCidade::TDMCidade(Connection *conexao) : TDMCadastro(conexao)
{
    QLista.SetSQL(kColunasCidade + u" order by codcidade"_s);
    Tab.SetSQL(kColunasCidade + u" where codcidade = :codcidade"_s);
    QPesquisa.SetSQL(kColunasCidade + u" order by codcidade"_s);
    QPesquisa.SetFilterCaseInsensitive(true);
    for (DataSet *q : {&QLista, &Tab, &QPesquisa})
        PreparaCamposCidade(*q);
    // A missing UF becomes an empty string, since joining a null would blank the whole text:
    // "Lisboa" without a UF gives "Lisboa - ".
    QListaLoockup.SetSQL(QStringList{
        u"select c.codcidade, cast(c.nomecidade || ' - ' || coalesce(c.uf, '') as varchar(43)) as nomecidade"_s,
        u"from cidade c"_s,
        u"order by c.nomecidade, c.uf, c.codcidade"_s,
    });
    PreparaConsultaHistorico(QHistoricoRegistro, u"cidade"_s, u"codcidade"_s, u"codcidade"_s, u"Código"_s);
}
