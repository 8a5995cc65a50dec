/*
 * Prepares the SQL, column captions and data-source links of the CIOT module's list, search,
 * lookup and per-document queries. The data module's constructor runs this once and nothing is
 * opened here, so whoever opens a query with parameters must fill them first. Captions are matched
 * to the result by column name, so a column renamed in a select must be renamed in its caption
 * list too.
 */
#include "dbDMCIOT.h"

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {
struct TCampoListaCIOT
{
    // Raw pointers are enough here because the entries are built from string literals, which live
    // as long as the program.
    const char16_t *nome;
    const char16_t *titulo;
    // An entry that gives only name and caption stays visible; a third value of false hides the
    // column.
    bool visivel = true;
};

void RotulaListaCIOT(DataSet &consulta, std::initializer_list<TCampoListaCIOT> campos)
{
    for (const TCampoListaCIOT &c : campos) {
        // Taken by reference, so the assignments below change the query's own options and not a
        // copy.
        TFieldOptions &o = consulta.FieldOptions(QString::fromUtf16(c.nome));
        o.displayLabel = QString::fromUtf16(c.titulo);
        o.visible = c.visivel;
    }
}
} // namespace

void TDMCIOT::CriaConsultasListaCIOT()
{
    QListaCIOT.SetSQL(
        u"select codciot, tipo_documento, cod_documento, rota_usada, ipef_usada, numero_ciot, protocolo, "
        u"cnpjcpf_responsavel, status, mensagem_retorno, data_geracao, data_cancelamento, data_retificacao, "
        u"data_encerramento, datacadastro from ciot where coalesce(data_geracao, datacadastro) >= cast(:dataini as "
        u"timestamp) and coalesce(data_geracao, datacadastro) <= cast(:datafim as timestamp) and (:statusfiltro = "
        u"'Todos' or status = :statusfiltro) and (:tipodocfiltro = 'Todos' or tipo_documento = :tipodocfiltro) and "
        u"(:viafiltro = 'Todas' or rota_usada = :viafiltro) and (:ipeffiltro = 'Todas' or coalesce(ipef_usada, '') = "
        u":ipeffiltro) order by codciot desc"_s);
    RotulaListaCIOT(QListaCIOT, {{u"codciot", u"Código"},
                                 {u"tipo_documento", u"Documento"},
                                 {u"cod_documento", u"Nº Doc."},
                                 {u"rota_usada", u"Via"},
                                 {u"ipef_usada", u"IPEF"},
                                 {u"numero_ciot", u"Número CIOT"},
                                 {u"protocolo", u"Protocolo"},
                                 {u"cnpjcpf_responsavel", u"CNPJ/CPF Responsável"},
                                 {u"status", u"Status"},
                                 {u"mensagem_retorno", u"Mensagem de Retorno"},
                                 {u"data_geracao", u"Geração"},
                                 {u"data_cancelamento", u"Cancelamento"},
                                 {u"data_retificacao", u"Retificação"},
                                 {u"data_encerramento", u"Encerramento"},
                                 {u"datacadastro", u"Cadastro"}});
    DSListaCIOT.SetDataSet(&QListaCIOT);

    // There is no where clause, so the search starts from every row of the table.
    QPesquisaCIOT.SetSQL(
        u"select codciot, numero_ciot, status, tipo_documento, cod_documento from ciot order by codciot desc"_s);
    // Filtering ignores letter case, so "erro" also finds "Erro".
    QPesquisaCIOT.SetFilterCaseInsensitive(true);
    RotulaListaCIOT(QPesquisaCIOT, {{u"codciot", u"Código"},
                                    {u"numero_ciot", u"Número CIOT"},
                                    {u"status", u"Status"},
                                    {u"tipo_documento", u"Documento"},
                                    {u"cod_documento", u"Nº Doc."}});

    // Rows that have no number yet are included as well, since nothing filters them out.
    QListaLoockupCIOT.SetSQL(u"select codciot, numero_ciot, status from ciot order by numero_ciot"_s);
    RotulaListaCIOT(QListaLoockupCIOT,
                    {{u"codciot", u"Código"}, {u"numero_ciot", u"Número CIOT"}, {u"status", u"Status"}});
    DSListaLoockupCIOT.SetDataSet(&QListaLoockupCIOT);

    QListaCiotPorDoc.SetSQL(
        u"select codciot, numero_ciot, protocolo, status, rota_usada, ipef_usada, data_geracao, data_encerramento, "
        u"data_cancelamento, justificativa, mensagem_retorno, cast(request_payload as varchar(8000)) as "
        u"request_payload, cast(response_payload as varchar(8000)) as response_payload from ciot where "
        u"tipo_documento = :tipo_documento and cod_documento = :cod_documento order by codciot desc"_s);
    // The columns marked false are hidden but still fetched, so their values can be read from the
    // current row.
    RotulaListaCIOT(QListaCiotPorDoc, {{u"codciot", u"Código"},
                                       {u"numero_ciot", u"Número CIOT"},
                                       {u"protocolo", u"Protocolo", false},
                                       {u"status", u"Status"},
                                       {u"rota_usada", u"Via"},
                                       {u"ipef_usada", u"IPEF"},
                                       {u"data_geracao", u"Geração"},
                                       {u"data_encerramento", u"Encerramento"},
                                       {u"data_cancelamento", u"Cancelamento"},
                                       {u"mensagem_retorno", u"Mensagem de Retorno"},
                                       {u"justificativa", u"Justificativa", false},
                                       {u"request_payload", u"request_payload", false},
                                       {u"response_payload", u"response_payload", false}});
    DSListaCiotPorDoc.SetDataSet(&QListaCiotPorDoc);
}
