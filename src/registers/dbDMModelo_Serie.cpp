/*
 * Prepares the queries of the model and series register. List, record and search are one column
 * text with different endings, all captioned by the same function. The lookup instead joins a
 * blank row to the table in a subquery, so that one outer condition can keep or drop it through
 * the parameter exibevazio.
 */
#include "dbDMModelo_Serie.h"

using namespace Qt::StringLiterals;

namespace {
void PreparaCamposModeloSerie(DataSet &q)
{
    q.FieldOptions(u"codmodeloserie"_s).displayLabel = u"Código"_s;
    q.FieldOptions(u"modelo"_s).displayLabel = u"Modelo"_s;
    q.FieldOptions(u"serie"_s).displayLabel = u"Série"_s;
    q.FieldOptions(u"numeroinicionf"_s).displayLabel = u"Nº Próx. Nota"_s;
    q.FieldOptions(u"subserie"_s).displayLabel = u"Subserie"_s;
    q.FieldOptions(u"notamanual"_s).displayLabel = u"Nota Manual"_s;
    q.FieldOptions(u"notamanual"_s).displayValues = u"Sim;Não"_s;
}

const QString kColunasModeloSerie =
    u"select ms.codmodeloserie, ms.modelo, ms.serie, ms.numeroinicionf, ms.subserie, ms.notamanual from modeloserie ms"_s;
} // namespace

TDMModelo_Serie::TDMModelo_Serie(Connection *conexao) : TDMCadastro(conexao)
{
    QLista.SetSQL(kColunasModeloSerie + u" order by ms.codmodeloserie"_s);
    Tab.SetSQL(kColunasModeloSerie + u" where ms.codmodeloserie = :codmodeloserie"_s);
    QPesquisa.SetSQL(kColunasModeloSerie + u" order by ms.codmodeloserie"_s);
    QPesquisa.SetFilterCaseInsensitive(true);
    for (DataSet *q : {&QLista, &Tab, &QPesquisa})
        PreparaCamposModeloSerie(*q);
    // A blank subseries (or none) leaves the text ending in " | ".
    QListaLoockup.SetSQL(QStringList{
        u"select x.codmodeloserie, x.modelo, x.modeloserie, x.numeroinicionf from ("_s,
        u"  select cast(null as integer) as codmodeloserie, cast('' as varchar(2)) as modelo,"_s,
        u"         cast('' as text) as modeloserie, cast(null as integer) as numeroinicionf"_s,
        u"  union all"_s,
        u"  select ms.codmodeloserie, ms.modelo,"_s,
        u"         cast(rtrim(coalesce(ms.modelo, '')) || ' | ' || rtrim(coalesce(ms.serie, '')) || ' | '"_s,
        u"              || rtrim(coalesce(ms.subserie, '')) as text),"_s,
        u"         ms.numeroinicionf"_s,
        u"  from modeloserie ms) x"_s,
        u"where cast(:exibevazio as boolean) or coalesce(x.codmodeloserie, 0) > 0"_s,
    });
    // With false, the blank row's null code counts as 0, fails the test 0 > 0 and drops out, while
    // code 5 passes; with true every row passes, the blank one included. For the text, model 55,
    // series 1 and no subseries give "55 | 1 | ". Set after the SQL, since that text is what names
    // the parameter.
    QListaLoockup.ParamByName(u"exibevazio"_s).SetAsBoolean(false);
    PreparaConsultaHistorico(QHistoricoRegistro, u"modeloserie"_s, u"codmodeloserie"_s, u"modelo"_s, u"Modelo"_s);
}
