/*
 * Builds the driver register's queries in the constructor. The list, record and search datasets
 * take the same columns and differ only in their ending: the record one filters by :codcondutor,
 * the other two sort by code. The lookup reads just code and name.
 */
#include "dbDMCondutorMDFE.h"

using namespace Qt::StringLiterals;

namespace {
void PreparaCamposCondutor(DataSet &q)
{
    q.FieldOptions(u"codcondutor"_s).displayLabel = u"Código"_s;
    q.FieldOptions(u"nomecondutor"_s).displayLabel = u"Nome Condutor"_s;
    q.FieldOptions(u"cpfcondutor"_s).displayLabel = u"CPF"_s;
    q.FieldOptions(u"telefone"_s).displayLabel = u"Telefone"_s;
    q.FieldOptions(u"tipo_vinculo"_s).displayLabel = u"Vínculo"_s;
}

const QString kColunasCondutor =
    u"select cm.codcondutor, cm.nomecondutor, cm.cpfcondutor, cm.telefone, cm.tipo_vinculo from condutormdfe cm"_s;
} // namespace

TDMCondutorMDFE::TDMCondutorMDFE(Connection *conexao) : TDMCadastro(conexao)
{
    QLista.SetSQL(kColunasCondutor + u" order by cm.codcondutor"_s);
    Tab.SetSQL(kColunasCondutor + u" where cm.codcondutor = :codcondutor"_s);
    QPesquisa.SetSQL(kColunasCondutor + u" order by cm.codcondutor"_s);
    QPesquisa.SetFilterCaseInsensitive(true);
    for (DataSet *q : {&QLista, &Tab, &QPesquisa})
        PreparaCamposCondutor(*q);
    // Must stay after the loop, which gives all three datasets the short caption "Vínculo" and
    // would overwrite this longer one.
    Tab.FieldOptions(u"tipo_vinculo"_s).displayLabel = u"Tipo de vínculo"_s;
    QListaLoockup.SetSQL(u"select cm.codcondutor, cm.nomecondutor from condutormdfe cm"_s);
    PreparaConsultaHistorico(QHistoricoRegistro, u"condutormdfe"_s, u"codcondutor"_s, u"nomecondutor"_s,
                             u"Nome Condutor"_s);
}
