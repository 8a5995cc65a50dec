/*
 * Sets the statements and field options of the insurance policy register's queries: list, single
 * record, search, lookup and history. The constructor gives the three policy queries their common
 * labels first and then refines those of the edited record. Nothing is opened here; the module's
 * routines and screens use the queries later.
 */
#include "dbDMApoliceSeguro.h"

using namespace Qt::StringLiterals;

namespace {
// Labels shared by the list, the record and the search; the caller may override them afterwards.
void PreparaCamposApolice(DataSet &q)
{
    q.FieldOptions(u"codapolice"_s).displayLabel = u"Código"_s;
    q.FieldOptions(u"responsavel"_s).displayLabel = u"Responsável"_s;
    q.FieldOptions(u"numero_apolice"_s).displayLabel = u"Número apólice"_s;
    q.FieldOptions(u"cnpjcpf_responsavel"_s).displayLabel = u"CNPJ/CPF responsável"_s;
    q.FieldOptions(u"descricao"_s).displayLabel = u"Descrição"_s;
    q.FieldOptions(u"ativo"_s).displayLabel = u"Ativo"_s;
    q.FieldOptions(u"ativo"_s).displayValues = u"Sim;Não"_s;
}
} // namespace

TDMApoliceSeguro::TDMApoliceSeguro(Connection *conexao) : TDMCadastro(conexao)
{
    // The left join keeps policies without an insurer, and coalesce shows them as "(sem
    // seguradora)".
    QLista.SetSQL(QStringList{
        u"select a.codapolice, a.responsavel, a.numero_apolice, a.cnpjcpf_responsavel,"_s,
        u"       cast(coalesce(s.razaosocialnome, '(sem seguradora)') as varchar(65)) as seguradora_nome,"_s,
        u"       a.descricao, a.ativo"_s,
        u"from apolice_seguro a left join seguradora s on s.codseguradora = a.codseguradora"_s,
        u"order by a.numero_apolice"_s,
    });
    // The list joins two tables, so the one that receives changes is named; the insurer's name is
    // read-only for the same reason.
    QLista.SetUpdatingTable(u"apolice_seguro"_s);
    QLista.FieldOptions(u"seguradora_nome"_s).displayLabel = u"Seguradora"_s;
    QLista.FieldOptions(u"seguradora_nome"_s).readOnly = true;
    // The parameter bears the key's name, as the register query requires.
    Tab.SetSQL(u"select a.codapolice, a.numero_apolice, a.responsavel, a.cnpjcpf_responsavel, a.codseguradora, "
               u"a.descricao, a.ativo, a.created_at, a.updated_at "
               u"from apolice_seguro a where a.codapolice = :codapolice"_s);
    QPesquisa.SetSQL(u"select a.codapolice, a.responsavel, a.numero_apolice, a.cnpjcpf_responsavel, a.descricao "
                     u"from apolice_seguro a order by a.numero_apolice"_s);
    QPesquisa.SetFilterCaseInsensitive(true);
    for (DataSet *q : {&QLista, &Tab, &QPesquisa})
        PreparaCamposApolice(*q);
    // Must follow the loop, which would otherwise put the shared labels back: "Número apólice"
    // becomes "Número da apólice" for the edited record only.
    Tab.FieldOptions(u"numero_apolice"_s).displayLabel = u"Número da apólice"_s;
    Tab.FieldOptions(u"cnpjcpf_responsavel"_s).displayLabel = u"CNPJ/CPF do responsável"_s;
    Tab.FieldOptions(u"codseguradora"_s).displayLabel = u"Seguradora"_s;
    Tab.FieldOptions(u"ativo"_s).displayLabel = u"Apólice ativa"_s;
    // Kept by the database.
    Tab.FieldOptions(u"created_at"_s).readOnly = true;
    Tab.FieldOptions(u"updated_at"_s).readOnly = true;
    // Offers active policies only. Number 123, responsible "Emitente" and description "Frota" give
    // "123 - Emitente (Frota)"; a null description makes the bracketed part null, and coalesce
    // turns it into nothing, giving "123 - Emitente".
    QListaLoockup.SetSQL(QStringList{
        u"select a.codapolice, a.numero_apolice,"_s,
        u"       cast(a.numero_apolice || ' - ' || a.responsavel"_s,
        u"            || coalesce(' (' || a.descricao || ')', '') as varchar(150)) as descricao_completa"_s,
        u"from apolice_seguro a where a.ativo order by a.numero_apolice"_s,
    });
    // The standard history query, so the history screen finds every parameter it fills.
    PreparaConsultaHistorico(QHistoricoRegistro, u"apolice_seguro"_s, u"codapolice"_s, u"numero_apolice"_s,
                             u"Número da apólice"_s);
}
