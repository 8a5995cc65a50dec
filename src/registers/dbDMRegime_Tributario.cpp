/*
 * Gives the datasets of the tax-regime register their SQL at construction. List and search are the
 * same query sorted by code, the record query picks one row by :codregime, and the lookup leaves
 * out the rate.
 */
#include "dbDMRegime_Tributario.h"

using namespace Qt::StringLiterals;

namespace {
void PreparaCamposRegime(DataSet &q)
{
    q.FieldOptions(u"codregime"_s).displayLabel = u"Código"_s;
    q.FieldOptions(u"nomeregime"_s).displayLabel = u"Regime Tributário"_s;
    q.FieldOptions(u"aliquota"_s).displayLabel = u"Alíquota"_s;
}

const QString kColunasRegime = u"select codregime, nomeregime, aliquota from regimetributario"_s;
} // namespace

TDMRegime_Tributario::TDMRegime_Tributario(Connection *conexao) : TDMCadastro(conexao)
{
    QLista.SetSQL(kColunasRegime + u" order by codregime"_s);
    Tab.SetSQL(kColunasRegime + u" where codregime = :codregime"_s);
    QPesquisa.SetSQL(kColunasRegime + u" order by codregime"_s);
    QPesquisa.SetFilterCaseInsensitive(true);
    for (DataSet *q : {&QLista, &Tab, &QPesquisa})
        PreparaCamposRegime(*q);
    QListaLoockup.SetSQL(u"select codregime, nomeregime from regimetributario order by codregime"_s);
    // codregime is passed twice: as the key and as the column that "Código" captions.
    PreparaConsultaHistorico(QHistoricoRegistro, u"regimetributario"_s, u"codregime"_s, u"codregime"_s, u"Código"_s);
}
