/*
 * Prepares the toll-tag queries, each with its own column list: the record query adds who pays and
 * the two timestamps, and the search leaves out the active flag. Shared captions are applied first
 * and then partly replaced for the record dataset. The lookup builds one descriptive text per
 * active tag.
 */
#include "dbDMTagPedagio.h"

using namespace Qt::StringLiterals;

namespace {
void PreparaCamposTag(DataSet &q)
{
    q.FieldOptions(u"codtagpedagio"_s).displayLabel = u"Código"_s;
    q.FieldOptions(u"placa"_s).displayLabel = u"Placa"_s;
    q.FieldOptions(u"cnpj_fornecedor"_s).displayLabel = u"CNPJ fornecedor"_s;
    q.FieldOptions(u"numero_tag"_s).displayLabel = u"Número TAG"_s;
    q.FieldOptions(u"descricao"_s).displayLabel = u"Descrição"_s;
    q.FieldOptions(u"ativo"_s).displayLabel = u"Ativo"_s;
    q.FieldOptions(u"ativo"_s).displayValues = u"Sim;Não"_s;
}
} // namespace

TDMTagPedagio::TDMTagPedagio(Connection *conexao) : TDMCadastro(conexao)
{
    QLista.SetSQL(u"select t.codtagpedagio, t.placa, t.cnpj_fornecedor, t.numero_tag, t.descricao, t.ativo "
                  u"from tag_pedagio t order by t.numero_tag"_s);
    Tab.SetSQL(u"select t.codtagpedagio, t.numero_tag, t.placa, t.cnpj_fornecedor, t.responsavel_pagamento, "
               u"t.cnpjcpf_responsavel, t.descricao, t.ativo, t.created_at, t.updated_at "
               u"from tag_pedagio t where t.codtagpedagio = :codtagpedagio"_s);
    QPesquisa.SetSQL(u"select t.codtagpedagio, t.placa, t.cnpj_fornecedor, t.numero_tag, t.descricao "
                     u"from tag_pedagio t order by t.numero_tag"_s);
    QPesquisa.SetFilterCaseInsensitive(true);
    for (DataSet *q : {&QLista, &Tab, &QPesquisa})
        PreparaCamposTag(*q);
    // From here on the captions are for the record dataset; those for number, supplier and active
    // flag replace what the loop set, so they must follow it.
    Tab.FieldOptions(u"numero_tag"_s).displayLabel = u"Número da TAG"_s;
    Tab.FieldOptions(u"cnpj_fornecedor"_s).displayLabel = u"CNPJ do fornecedor (TAG)"_s;
    Tab.FieldOptions(u"responsavel_pagamento"_s).displayLabel = u"Responsável pagamento"_s;
    Tab.FieldOptions(u"cnpjcpf_responsavel"_s).displayLabel = u"CNPJ/CPF responsável"_s;
    Tab.FieldOptions(u"ativo"_s).displayLabel = u"TAG ativa"_s;
    // Kept by the database.
    Tab.FieldOptions(u"created_at"_s).readOnly = true;
    Tab.FieldOptions(u"updated_at"_s).readOnly = true;
    // A null joined to text gives null, so plate and description are each covered: tag 123 without
    // either reads "123 / (sem placa)", and with plate ABC1D23 and description Frota it reads "123
    // / ABC1D23 - Frota".
    QListaLoockup.SetSQL(QStringList{
        u"select t.codtagpedagio, t.numero_tag,"_s,
        u"       cast(t.numero_tag || ' / ' || coalesce(t.placa, '(sem placa)')"_s,
        u"            || coalesce(' - ' || t.descricao, '') as varchar(150)) as descricao_completa"_s,
        u"from tag_pedagio t where t.ativo order by t.numero_tag"_s,
    });
}
