/*
 * Sets up the insurer register's queries as the object is built. List, record and search read the
 * same six columns, so one caption function fits them all; of the three, only the record query
 * takes a parameter, the insurer's code. The lookup needs just code and name.
 */
#include "dbDMSeguradora.h"

using namespace Qt::StringLiterals;

namespace {
void PreparaCamposSeguradora(DataSet &q)
{
    q.FieldOptions(u"codseguradora"_s).displayLabel = u"Código"_s;
    q.FieldOptions(u"razaosocialnome"_s).displayLabel = u"Nome"_s;
    q.FieldOptions(u"cnpj"_s).displayLabel = u"CNPJ"_s;
    q.FieldOptions(u"telefone1"_s).displayLabel = u"Telefone 1"_s;
    q.FieldOptions(u"telefone2"_s).displayLabel = u"Telefone 2"_s;
    q.FieldOptions(u"telefone3"_s).displayLabel = u"Telefone 3"_s;
}

const QString kColunasSeguradora =
    u"select s.codseguradora, s.razaosocialnome, s.cnpj, s.telefone1, s.telefone2, s.telefone3 from seguradora s"_s;
} // namespace

TDMSeguradora::TDMSeguradora(Connection *conexao) : TDMCadastro(conexao)
{
    QLista.SetSQL(kColunasSeguradora + u" order by s.codseguradora"_s);
    Tab.SetSQL(kColunasSeguradora + u" where s.codseguradora = :codseguradora"_s);
    QPesquisa.SetSQL(kColunasSeguradora + u" order by s.codseguradora"_s);
    QPesquisa.SetFilterCaseInsensitive(true);
    for (DataSet *q : {&QLista, &Tab, &QPesquisa})
        PreparaCamposSeguradora(*q);
    QListaLoockup.SetSQL(u"select s.codseguradora, s.razaosocialnome from seguradora s"_s);
    // Passes the table, its key column, and the name column with the caption it also has in the
    // list.
    PreparaConsultaHistorico(QHistoricoRegistro, u"seguradora"_s, u"codseguradora"_s, u"razaosocialnome"_s, u"Nome"_s);
}
