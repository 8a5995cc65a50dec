/*
 * Sets up the SQL, captions and update rules of the manifest queries, so that the screens only
 * bind parameters and open them. The constructor builds the two list queries from one shared
 * column list and one shared set of joins, which keeps the browsing list and the search alike. The
 * edit dataset reads the mdfe columns unformatted instead, as its rows are meant to be written
 * back. The small queries at the end serve numbering and totals. Data sources are attached here
 * and detached again in the destructor.
 */
#include "dbDMMDFe.h"

#include "Controller.MdfeXml.h"

using namespace Qt::StringLiterals;

namespace {
// The manifest's status row, as every reader of the status takes it.
QString JuncoesListaMDFe()
{
    // The controller supplies the SQL that picks the status row for m.codmdfe, so the choice of
    // row is not repeated here. Left joins keep a manifest listed when it has no status row,
    // series or vehicle yet; the columns from those tables are then null.
    return u"from mdfe m left join xmlmdfe xm on xm.codxmlmdfe = %1 "
           u"left join modeloserie ms on ms.codmodeloserie = m.codmodeloserie "
           u"left join veiculomdfe v on v.codveiculomdfe = m.codveiculomdfe "_s.arg(
               ControllerMdfeXml::SqlLinhaDoManifesto(u"m.codmdfe"_s));
}

// Ends without a comma, so a caller can append further columns, as QListaMDFe does with m.cmdf.
// The dates leave the server as text, ready to show, and therefore sort as text rather than by
// time if sorted on the client.
const QString kColunasListaMDFe =
    u"select m.codmdfe, m.numerodfe, v.placa, ms.modelo, ms.serie, m.uf, "
    u"to_char(m.datahoraemissao, 'DD/MM/YYYY HH24:MI:SS')::varchar(19) as datahoraemissao, "
    u"to_char(m.datahorainicioviagem, 'DD/MM/YYYY HH24:MI:SS')::varchar(19) as datahorainicioviagem, "
    u"xm.status, m.modalidade, m.formaemissao, m.valormercadoria, m.pesobruto, m.tipoemitente, m.qtdcte, "
    u"m.qtdnfe, m.nlacre, m.inffisco, m.infcontribuinte, m.undpesobruto, "
    u"to_char(m.dataencerramento, 'DD/MM/YYYY')::varchar(10) as dataencerramento, xm.numerorecibo, xm.idmdfe, "
    u"ms.codmodeloserie"_s;

const QList<std::pair<QString, QString>> kRotulosListaMDFe{
    {u"codmdfe"_s, u"Código"_s},
    {u"numerodfe"_s, u"Nº MDF-e"_s},
    {u"placa"_s, u"Veículo Tração"_s},
    {u"modelo"_s, u"Modelo"_s},
    {u"serie"_s, u"Série"_s},
    {u"uf"_s, u"UF"_s},
    {u"datahoraemissao"_s, u"Data / Hora Emissão"_s},
    {u"datahorainicioviagem"_s, u"Data / Hora Viagem"_s},
    {u"status"_s, u"Status"_s},
    {u"modalidade"_s, u"Modalidade"_s},
    {u"formaemissao"_s, u"Forma Emissão"_s},
    {u"valormercadoria"_s, u"Valor Mercadoria"_s},
    {u"pesobruto"_s, u"Peso Bruto"_s},
    {u"tipoemitente"_s, u"Tipo Emitente"_s},
    {u"qtdcte"_s, u"Qtd. CTE"_s},
    {u"qtdnfe"_s, u"QTD. NF-e"_s},
    {u"nlacre"_s, u"Nº Lacre"_s},
    {u"inffisco"_s, u"Inf. Fisco"_s},
    {u"infcontribuinte"_s, u"Inf. Contribuinte"_s},
    {u"undpesobruto"_s, u"UND. Peso"_s},
    {u"dataencerramento"_s, u"Data Encerramento"_s},
    {u"numerorecibo"_s, u"Nº Recibo"_s},
    {u"idmdfe"_s, u"Chave Acesso"_s},
};

// comCmdf must be true only for a query that selects m.cmdf; QPesquisaMDFe does not select it and
// passes false.
void PreparaListaMDFe(DataSet &q, bool comCmdf)
{
    for (const auto &[campo, rotulo] : kRotulosListaMDFe)
        q.FieldOptions(campo).displayLabel = rotulo;
    // Each of these is either joined from another table or a date turned into text, so an edit of
    // it could not be stored in mdfe as it stands.
    for (const QString &campo : {u"placa"_s, u"modelo"_s, u"serie"_s, u"datahoraemissao"_s,
                                 u"datahorainicioviagem"_s, u"status"_s, u"dataencerramento"_s, u"numerorecibo"_s,
                                 u"idmdfe"_s})
        q.FieldOptions(campo).readOnly = true;
    q.FieldOptions(u"valormercadoria"_s).currency = true;
    q.FieldOptions(u"codmdfe"_s).visible = false;
    q.FieldOptions(u"codmodeloserie"_s).visible = false;
    if (comCmdf)
        q.FieldOptions(u"cmdf"_s).visible = false;
    // The rows come from four joined tables, so the one to write to, and its key, have to be
    // named.
    q.SetUpdatingTable(u"mdfe"_s);
    q.SetKeyFields(u"codmdfe"_s);
}

const QList<std::pair<QString, QString>> kRotulosTabMDFe{
    {u"codmdfe"_s, u"Código"_s},
    {u"datahoraemissao"_s, u"Data / Hora Emissão"_s},
    {u"datahorainicioviagem"_s, u"Data / Hora Viagem"_s},
    {u"uf"_s, u"UF"_s},
    {u"modalidade"_s, u"Modalidade"_s},
    {u"formaemissao"_s, u"Forma Emissão"_s},
    {u"tipoemitente"_s, u"Tipo Emitente"_s},
    {u"qtdcte"_s, u"Qtd. CTE"_s},
    {u"qtdnfe"_s, u"QTD. NF-e"_s},
    {u"valormercadoria"_s, u"Valor Mercadoria"_s},
    {u"pesobruto"_s, u"Peso Bruto"_s},
    {u"nlacre"_s, u"QTD. Lacre"_s},
    {u"inffisco"_s, u"Inf. Fisco"_s},
    {u"infcontribuinte"_s, u"Inf. Contribuinte"_s},
    {u"undpesobruto"_s, u"UND. Peso"_s},
    {u"dataencerramento"_s, u"Data Encerramento"_s},
    {u"numerodfe"_s, u"Nº MDF-e"_s},
    {u"nsequenciaenvento"_s, u"Nº Sequência Evento"_s},
    {u"produtopredominante"_s, u"Produto Predominante"_s},
    {u"gtinproduto"_s, u"GTIN"_s},
    {u"ncmproduto"_s, u"NCM"_s},
    {u"cepcarregamento"_s, u"CEP Carregamento"_s},
    {u"cepdescarregamento"_s, u"CEP Descarregamento"_s},
    {u"indcanalverde"_s, u"Ind. Canal Verde"_s},
    {u"indcarregaposterior"_s, u"Ind. Carrega Posterior"_s},
    {u"indaltodesemp"_s, u"Ind. Alto Desempenho"_s},
};
} // namespace

TDMMDFe::TDMMDFe(Connection *conexao)
    : QListaMDFe(conexao), QPesquisaMDFe(conexao), QCondutor(conexao), TabMDFe(conexao),
      TabConfiguracaoMDFe(conexao), QUltimoMDFE(conexao), QNumeroMDFE(conexao), QTotaisMDFE(conexao),
      m_conexao(conexao)
{
    DSListaMDFe.SetDataSet(&QListaMDFe);
    DSTabMDFe.SetDataSet(&TabMDFe);
    DSConfiguracaoMDFe.SetDataSet(&TabConfiguracaoMDFe);

    QListaMDFe.SetSQL(QStringList{
        kColunasListaMDFe + u", m.cmdf"_s,
        JuncoesListaMDFe(),
        u"where m.codmodeloserie = :codmodeloserie"_s,
        u"  and m.datahoraemissao >= cast(:dataini as timestamp)"_s,
        u"  and m.datahoraemissao <= cast(:datafim as timestamp)"_s,
        u"  and (:statusfiltro = 'Todos' or coalesce(xm.status, '') = :statusfiltro)"_s,
        u"order by m.codmdfe"_s,
    });
    PreparaListaMDFe(QListaMDFe, true);
    // The search covers the whole series, with no period and no status filter.
    QPesquisaMDFe.SetSQL(QStringList{
        kColunasListaMDFe,
        JuncoesListaMDFe(),
        u"where m.codmodeloserie =:codmodeloserie"_s,
        u"order by m.codmdfe"_s,
    });
    PreparaListaMDFe(QPesquisaMDFe, false);
    QPesquisaMDFe.SetFilterCaseInsensitive(true);

    QCondutor.SetSQL(u"select codcondutor, nomecondutor, cpfcondutor, telefone from condutormdfe "
                     u"where codcondutor = :codcondutor"_s);

    // Only mdfe is read and the dates stay real timestamps, so every column here can be edited and
    // stored. The query yields one manifest at most, chosen by codmdfe.
    TabMDFe.SetSQL(QStringList{
        u"select m.codmdfe, m.datahoraemissao, m.datahorainicioviagem, m.uf, m.modalidade, m.formaemissao,"_s,
        u"       m.tipoemitente, m.qtdcte, m.qtdnfe, m.valormercadoria, m.pesobruto, m.nlacre, m.inffisco,"_s,
        u"       m.infcontribuinte, m.undpesobruto, m.dataencerramento, m.numerodfe, m.localdedescarregamento,"_s,
        u"       m.codmodeloserie, m.codveiculomdfe, m.nsequenciaenvento, m.tipocarga, m.produtopredominante,"_s,
        u"       m.gtinproduto, m.ncmproduto, m.cepcarregamento, m.cepdescarregamento, m.ciot, m.ciot_cnpjcpf,"_s,
        u"       m.categcombveic, m.indcanalverde, m.indcarregaposterior, m.indaltodesemp"_s,
        u"from mdfe m"_s,
        u"where m.codmdfe = :codmdfe"_s,
    });
    for (const auto &[campo, rotulo] : kRotulosTabMDFe)
        TabMDFe.FieldOptions(campo).displayLabel = rotulo;
    TabMDFe.FieldOptions(u"codmdfe"_s).visible = false;
    TabMDFe.FieldOptions(u"nsequenciaenvento"_s).visible = false;
    // A new manifest takes its key from the database sequence, so two workstations inserting at
    // once get different codes.
    TabMDFe.FieldOptions(u"codmdfe"_s).defaultExpression = u"nextval('mdfe_codmdfe_seq')"_s;
    TabMDFe.FieldOptions(u"nsequenciaenvento"_s).defaultExpression = u"0"_s;
    TabMDFe.FieldOptions(u"ciot"_s).defaultExpression = u"''"_s;
    TabMDFe.FieldOptions(u"ciot_cnpjcpf"_s).defaultExpression = u"''"_s;
    TabMDFe.SetUpdatingTable(u"mdfe"_s);
    TabMDFe.SetKeyFields(u"codmdfe"_s);

    // The order matters: readers use the first row, and without it the server could return another
    // one from one opening to the next.
    TabConfiguracaoMDFe.SetSQL(
        u"select * from configuracaomdfe order by codconfiguracaomdfe"_s);
    TabConfiguracaoMDFe.SetUpdatingTable(u"configuracaomdfe"_s);
    TabConfiguracaoMDFe.SetKeyFields(u"codconfiguracaomdfe"_s);

    // max over no rows still yields one row. For a series without manifests this query answers 0,
    // while QNumeroMDFE below answers null; the two also name their series parameter differently.
    QUltimoMDFE.SetSQL(
        u"select coalesce(max(m.numerodfe), 0) as max from mdfe m where m.codmodeloserie = :codmodeloserie"_s);
    QNumeroMDFE.SetSQL(u"select max(m.numerodfe) as ultimonumero from mdfe m where m.codmodeloserie=:codmodelo"_s);
    // Adds three groups: NF-e linked to a sale, with amounts from venda; NF-e without a sale, with
    // amounts typed on the row; and CT-e, whose single value counts both as document total and as
    // goods value. The weights are summed per CT-e before the join: one with KG rows of 100 and 50
    // joins as one row of 150, whereas a direct join would count it twice and double its value.
    // Units other than KG add no weight. "union all" keeps groups whose totals happen to be equal.
    QTotaisMDFE.SetSQL(QStringList{
        u"select coalesce(sum(t.totalnf), 0)::float8 as totalnf,"_s,
        u"       coalesce(sum(t.valortotalnf), 0)::float8 as valortotalnf,"_s,
        u"       coalesce(sum(t.valortotalmercadoria), 0)::float8 as valortotalmercadoria,"_s,
        u"       coalesce(sum(t.pesobruto), 0)::float8 as pesobruto,"_s,
        u"       coalesce(sum(t.totalcte), 0)::float8 as totalcte"_s,
        u"from ("_s,
        u"  select count(n.codvenda) as totalnf, coalesce(sum(v.valortotalnf), 0) as valortotalnf,"_s,
        u"         coalesce(sum(v.valortotalproduto), 0) as valortotalmercadoria,"_s,
        u"         coalesce(sum(v.pesobruto), 0) as pesobruto, 0 as totalcte"_s,
        u"    from nfemdfe n inner join venda v on v.codvenda = n.codvenda"_s,
        u"   where n.codmdfe = :codmdfe and n.codvenda is not null"_s,
        u"  union all"_s,
        u"  select count(n.codnfemdfe), coalesce(sum(n.valortotalnf), 0), coalesce(sum(n.valormercadoria), 0),"_s,
        u"         coalesce(sum(n.pesobruto), 0), 0"_s,
        u"    from nfemdfe n where n.codmdfe = :codmdfe and n.codvenda is null"_s,
        u"  union all"_s,
        u"  select 0, coalesce(sum(n.valortotalnf), 0), coalesce(sum(n.valortotalnf), 0),"_s,
        u"         coalesce(sum(coalesce(q.peso, 0)), 0), count(n.codcte)"_s,
        u"    from ctemdfe n"_s,
        u"    left join (select c.codcte, sum(coalesce(c.quantidade, 0)) as peso from qtdcargacet c"_s,
        u"                where upper(trim(c.unidade)) = 'KG' group by c.codcte) q on q.codcte = n.codcte"_s,
        u"   where n.codmdfe = :codmdfe"_s,
        u") t"_s,
    });
}

// The sources let go of their datasets while all members still exist.
TDMMDFe::~TDMMDFe()
{
    DSListaMDFe.SetDataSet(nullptr);
    DSTabMDFe.SetDataSet(nullptr);
    DSConfiguracaoMDFe.SetDataSet(nullptr);
}
