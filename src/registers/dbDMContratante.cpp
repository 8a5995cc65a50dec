/*
 * Sets the SQL of the contractor register's datasets once, at construction. One column text, ended
 * by a sort or by a key filter, serves list, record and search, and their captions come from a
 * single function. The lookup takes only the key and the name.
 */
#include "dbDMContratante.h"

using namespace Qt::StringLiterals;

namespace {
void PreparaCamposContratante(DataSet &q)
{
    q.FieldOptions(u"codcontratante"_s).displayLabel = u"Código"_s;
    q.FieldOptions(u"razaosocialnome"_s).displayLabel = u"Nome"_s;
    q.FieldOptions(u"cnpjcpf"_s).displayLabel = u"CNPJ / CPF"_s;
    q.FieldOptions(u"telefone1"_s).displayLabel = u"Telefone 1"_s;
    q.FieldOptions(u"telefone2"_s).displayLabel = u"Telefone 2"_s;
    q.FieldOptions(u"telefone3"_s).displayLabel = u"Telefone 3"_s;
}

// The alias c has to stay in step with the endings appended in the constructor, which name
// c.codcontratante; they begin with a space because this text ends without one.
const QString kColunasContratante = u"select c.codcontratante, c.razaosocialnome, c.cnpjcpf, c.telefone1, "
                                    u"c.telefone2, c.telefone3 from contratante c"_s;
} // namespace

TDMContratante::TDMContratante(Connection *conexao) : TDMCadastro(conexao)
{
    QLista.SetSQL(kColunasContratante + u" order by c.codcontratante"_s);
    Tab.SetSQL(kColunasContratante + u" where c.codcontratante = :codcontratante"_s);
    QPesquisa.SetSQL(kColunasContratante + u" order by c.codcontratante"_s);
    QPesquisa.SetFilterCaseInsensitive(true);
    for (DataSet *q : {&QLista, &Tab, &QPesquisa})
        PreparaCamposContratante(*q);
    QListaLoockup.SetSQL(u"select c.codcontratante, c.razaosocialnome from contratante c"_s);
    PreparaConsultaHistorico(QHistoricoRegistro, u"contratante"_s, u"codcontratante"_s, u"razaosocialnome"_s,
                             u"Nome"_s);
}
