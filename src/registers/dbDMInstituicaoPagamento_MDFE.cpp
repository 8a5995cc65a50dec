/*
 * Prepares the payment institution queries, whose filters differ by purpose. The list and the
 * record query return inactive rows too, so these stay reachable, while search and lookup keep
 * only rows where ativo is true. All but the record query sort by name.
 */
#include "dbDMInstituicaoPagamento_MDFE.h"

using namespace Qt::StringLiterals;

namespace {
void PreparaCamposInstituicao(DataSet &q)
{
    q.FieldOptions(u"codinstituicaopagamento"_s).displayLabel = u"Codigo"_s;
    q.FieldOptions(u"nome"_s).displayLabel = u"Nome"_s;
    q.FieldOptions(u"cnpjipef"_s).displayLabel = u"CNPJ IPEF"_s;
    q.FieldOptions(u"codbanco"_s).displayLabel = u"Banco"_s;
    q.FieldOptions(u"codagencia"_s).displayLabel = u"Agencia"_s;
    q.FieldOptions(u"chavepix"_s).displayLabel = u"Chave PIX"_s;
    q.FieldOptions(u"ativo"_s).displayLabel = u"Ativo"_s;
    q.FieldOptions(u"ativo"_s).displayValues = u"Sim;Não"_s;
}

const QString kColunasInstituicao = u"select i.codinstituicaopagamento, i.nome, i.cnpjipef, i.codbanco, i.codagencia, "
                                    u"i.chavepix, i.ativo from instituicao_pagamento i"_s;
} // namespace

TDMInstituicaoPagamento_MDFE::TDMInstituicaoPagamento_MDFE(Connection *conexao) : TDMCadastro(conexao)
{
    QLista.SetSQL(kColunasInstituicao + u" order by i.nome"_s);
    Tab.SetSQL(kColunasInstituicao + u" where i.codinstituicaopagamento = :codinstituicaopagamento"_s);
    // Written out instead of using kColunasInstituicao because it leaves out codagencia and ativo;
    // the caption function still sets options for both on this dataset.
    QPesquisa.SetSQL(u"select i.codinstituicaopagamento, i.nome, i.cnpjipef, i.codbanco, i.chavepix "
                     u"from instituicao_pagamento i where i.ativo order by i.nome"_s);
    QPesquisa.SetFilterCaseInsensitive(true);
    for (DataSet *q : {&QLista, &Tab, &QPesquisa})
        PreparaCamposInstituicao(*q);
    // Replaces the caption set by the loop, on the record dataset only.
    Tab.FieldOptions(u"cnpjipef"_s).displayLabel = u"CNPJ IPEF (opc.)"_s;
    QListaLoockup.SetSQL(u"select i.codinstituicaopagamento, i.nome, i.cnpjipef, i.codbanco, i.codagencia, i.chavepix "
                         u"from instituicao_pagamento i where i.ativo order by i.nome"_s);
}
