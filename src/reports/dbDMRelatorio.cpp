/*
 * Configures the datasets behind the user-defined reports: their SQL, column labels, hidden
 * columns, keys and post events, all on one PostgreSQL connection. The constructor runs three
 * setup steps that open nothing, so a caller has to bind :codrelatorio or :modulo and open a
 * dataset before reading it. Lists and editable tables reach the screens through data sources,
 * which the destructor detaches again. The width check on TabCampo takes the page orientation and
 * font size from the row in TabRelatorio, so both datasets must be on the same report while
 * columns are edited.
 */
#include "dbDMRelatorio.h"

#include "CFuncoesModuloRelatorio.h"

#include "uDMConexao.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Takes pairs of column name and label. The options are stored by column name, so they can be set
// here before the dataset has been opened and has fields.
void RotulosRelatorio(DataSet &ds, std::initializer_list<std::pair<const char16_t *, const char16_t *>> rotulos)
{
    for (const auto &[campo, rotulo] : rotulos)
        ds.FieldOptions(QString::fromUtf16(campo)).displayLabel = QString::fromUtf16(rotulo);
}

// Hidden columns stay in the select and can still be read by name; only their display is switched
// off.
void OcultaRelatorio(DataSet &ds, std::initializer_list<const char16_t *> campos)
{
    for (const char16_t *campo : campos)
        ds.FieldOptions(QString::fromUtf16(campo)).visible = false;
}

// Each post of the dataset is written at once.
void GravaAoPostar(DataSet &ds)
{
    ds.Eventos().AfterPost = [](DataSet &d) { d.ApplyUpdates(); };
    // A delete needs its own hook because AfterPost does not run for it; without this the removed
    // row would wait for a later ApplyUpdates.
    ds.Eventos().AfterDelete = [](DataSet &d) { d.ApplyUpdates(); };
}

} // namespace

// DMConexao is dereferenced in the initializer list, so the connection module must exist before
// this object is created.
TDMRelatorio::TDMRelatorio()
    : QRelatorio(&DMConexao->DBPostgres), QCampos(&DMConexao->DBPostgres), QFiltro(&DMConexao->DBPostgres),
      QOrdenacao(&DMConexao->DBPostgres), QListaCampoCalcular(&DMConexao->DBPostgres),
      QImprimeRelatorio(&DMConexao->DBPostgres), QListaRelatorio(&DMConexao->DBPostgres),
      QPesquisaRelatorio(&DMConexao->DBPostgres), TabRelatorio(&DMConexao->DBPostgres),
      TabCampo(&DMConexao->DBPostgres), QListaFiltro(&DMConexao->DBPostgres),
      QListaOrdenacao(&DMConexao->DBPostgres), TabCampoCalculado(&DMConexao->DBPostgres),
      TabFiltro(&DMConexao->DBPostgres), TabOrdenacaoRelatorio(&DMConexao->DBPostgres),
      QListaCamposFiltro(&DMConexao->DBPostgres), QListaCamposOrdenacao(&DMConexao->DBPostgres),
      QUltimaPosicao(&DMConexao->DBPostgres), QUltimaPosicaoOrdenacao(&DMConexao->DBPostgres),
      QComando(&DMConexao->DBPostgres)
{
    PreparaImpressao();
    PreparaDefinicoes();
    PreparaFilhos();
}

TDMRelatorio::~TDMRelatorio()
{
    // Detaching happens in the destructor body, while every dataset and data source is still
    // alive, so no source points at a dataset during the destruction of the members.
    for (DataSource *ds : {&DSImprimeRelatorio, &DSListaRelatorio, &DSPesquisaRelatorio, &DSTabRelatorio,
                           &DSTabCampo, &DSListaFiltro, &DSListaOrdenacao, &DSListaCamposFiltro,
                           &DSListaCamposOrdenacao, &DSListaCampoCalcular})
        ds->SetDataSet(nullptr);
}

void TDMRelatorio::PreparaImpressao()
{
    QRelatorio.SetSQL(u"select * from relatorio where codrelatorio = :codrelatorio"_s);
    // Only visible columns are printed. The key breaks ties, so two columns with the same posicao
    // keep a stable order from one print to the next.
    QCampos.SetSQL(u"select * from relatoriocampo where codrelatorio = :codrelatorio and visivel = true "
                   "order by posicao, codrelatoriocampo"_s);
    QFiltro.SetSQL(u"select * from relatoriofiltro where codrelatorio = :codrelatorio order by codrelatoriofiltro"_s);
    QOrdenacao.SetSQL(u"select * from relatorioordenacao where codrelatorio = :codrelatorio "
                      "order by posicao, codrelatorioordenacao"_s);
    // Feeds the field picker of the calculated-field form. Limiting the types to float and integer
    // also leaves out rows typed 'Calculado', so a formula is not offered another calculated
    // field.
    QListaCampoCalcular.SetSQL(u"select codrelatoriocampo, campo, caption from relatoriocampo "
                               "where codrelatorio = :codrelatorio and visivel = true "
                               "and tipocampo in ('TFloatField', 'TIntegerField') order by caption"_s);
    // The source is attached although QImprimeRelatorio has no statement yet; whatever is bound to
    // the source follows the dataset once the print routine sets its SQL and opens it.
    DSImprimeRelatorio.SetDataSet(&QImprimeRelatorio);
    DSListaCampoCalcular.SetDataSet(&QListaCampoCalcular);
}

void TDMRelatorio::PreparaDefinicoes()
{
    // The date is turned into DD/MM/YYYY text by the server, so in this list datarelatorio is a
    // string and would sort by day first. Use TabRelatorio where the real date is needed.
    QListaRelatorio.SetSQL(u"select codrelatorio, nomerelatorio, modulo, orientacao, numerorelatorio, "
                           "arquivorelatorio, cast(to_char(datarelatorio, 'DD/MM/YYYY') as varchar(10)) as datarelatorio, "
                           "zebrado from relatorio where modulo = :modulo order by codrelatorio"_s);
    QPesquisaRelatorio.SetSQL(u"select codrelatorio, nomerelatorio, modulo, orientacao, numerorelatorio, "
                              "arquivorelatorio, cast(to_char(datarelatorio, 'DD/MM/YYYY') as varchar(10)) as datarelatorio "
                              "from relatorio where modulo = :modulo order by codrelatorio"_s);
    // Both lists share one setup. QPesquisaRelatorio does not select zebrado, so hiding that
    // column matters only for QListaRelatorio.
    for (DataSet *ds : {&QListaRelatorio, &QPesquisaRelatorio}) {
        RotulosRelatorio(*ds, {{u"codrelatorio", u"Código"}, {u"nomerelatorio", u"Nome Relatório"},
                               {u"orientacao", u"Orientação"}});
        OcultaRelatorio(*ds, {u"modulo", u"numerorelatorio", u"arquivorelatorio", u"datarelatorio", u"zebrado"});
        // Names the table and key that identify a row when a change made through the list is
        // written back.
        ds->SetUpdatingTable(u"relatorio"_s);
        ds->SetKeyFields(u"codrelatorio"_s);
    }
    DSListaRelatorio.SetDataSet(&QListaRelatorio);
    DSPesquisaRelatorio.SetDataSet(&QPesquisaRelatorio);

    // Selects by key, so it holds one report or none. TabRelatorioPaisagem and
    // TabRelatorioTamanhoFonte rely on this when they read the current row.
    TabRelatorio.SetSQL(u"select codrelatorio, nomerelatorio, modulo, orientacao, numerorelatorio, arquivorelatorio, "
                        "datarelatorio, tamanhofonte, zebrado from relatorio where codrelatorio = :codrelatorio"_s);
    // The key comes from the table's sequence when a row is appended, so child rows can refer to
    // the new codrelatorio.
    TabRelatorio.FieldOptions(u"codrelatorio"_s).defaultExpression = u"nextval('relatorio_codrelatorio_seq'::regclass)"_s;
    TabRelatorio.FieldOptions(u"codrelatorio"_s).required = true;
    TabRelatorio.FieldOptions(u"nomerelatorio"_s).required = true;
    RotulosRelatorio(TabRelatorio, {{u"codrelatorio", u"Código"}, {u"nomerelatorio", u"Nome Relatório"},
                                    {u"tamanhofonte", u"Tamanho"}, {u"orientacao", u" Orientação "},
                                    {u"zebrado", u"Zebrar Linhas"}});
    DSTabRelatorio.SetDataSet(&TabRelatorio);

    // Unlike QCampos this has no visivel condition: hidden columns must stay listed so that they
    // can be switched on again.
    TabCampo.SetSQL(u"select codrelatoriocampo, codrelatorio, campo, caption, posicao, visivel, largura, totalizar, "
                    "tipocampo, alinhamento, formula, formato from relatoriocampo "
                    "where codrelatorio = :codrelatorio order by posicao, codrelatoriocampo"_s);
    TabCampo.FieldOptions(u"codrelatoriocampo"_s).defaultExpression =
        u"nextval('relatoriocampo_codrelatoriocampo_seq'::regclass)"_s;
    RotulosRelatorio(TabCampo, {{u"caption", u"Campo"}, {u"visivel", u"Imprimir"}, {u"largura", u"Largura"}});
    OcultaRelatorio(TabCampo, {u"codrelatoriocampo", u"codrelatorio", u"campo", u"posicao", u"totalizar",
                               u"tipocampo", u"alinhamento", u"formula", u"formato"});
    GravaAoPostar(TabCampo);
    // A width typed for a column must fit the report's page and show a character of its font; one stored before is left to the print.
    TabCampo.Eventos().BeforePost = [this](DataSet &d) {
        // Compares the width being posted with the one loaded. Null equals only null: going from
        // null to 0 counts as a change. Editing just the caption of a column stored with width 40
        // gives 40 == 40 and skips the check, while changing 40 to 55 runs it. An inserted row is
        // checked whatever its width.
        const TField &largura = d.FieldByName(u"largura"_s);
        const QVariant antes = largura.OldValue();
        const bool mesma = antes.isNull() ? largura.IsNull() : !largura.IsNull() && antes.toDouble() == largura.AsFloat();
        if (d.State() == TDataSetState::Edit && mesma)
            return;
        // Orientation and font size are read at each post, so a change made to them in
        // TabRelatorio counts for the next column posted.
        ModuloRelatorio::VerificaLarguraColuna(largura.AsFloat(), TabRelatorioPaisagem(), TabRelatorioTamanhoFonte());
    };
    DSTabCampo.SetDataSet(&TabCampo);

    QListaFiltro.SetSQL(u"select codrelatoriofiltro, codrelatorio, caption, filtro, valorpadrao, campo, tipocampo "
                        "from relatoriofiltro where codrelatorio = :codrelatorio order by codrelatoriofiltro"_s);
    RotulosRelatorio(QListaFiltro, {{u"caption", u"Campo"}, {u"filtro", u"Filtro"}, {u"valorpadrao", u"Valor Padrao"}});
    OcultaRelatorio(QListaFiltro, {u"codrelatoriofiltro", u"codrelatorio", u"campo", u"tipocampo"});
    DSListaFiltro.SetDataSet(&QListaFiltro);

    QListaOrdenacao.SetSQL(u"select codrelatorioordenacao, codrelatorio, caption, decrescente, posicao, campo "
                           "from relatorioordenacao where codrelatorio = :codrelatorio "
                           "order by posicao, codrelatorioordenacao"_s);
    RotulosRelatorio(QListaOrdenacao, {{u"caption", u"Campo"}, {u"decrescente", u"Decrescente"},
                                       {u"posicao", u"Sequência"}});
    // Shows the flag as Sim or Não in the list instead of its raw value.
    QListaOrdenacao.FieldOptions(u"decrescente"_s).displayValues = u"Sim;Não"_s;
    OcultaRelatorio(QListaOrdenacao, {u"codrelatorioordenacao", u"codrelatorio", u"campo"});
    DSListaOrdenacao.SetDataSet(&QListaOrdenacao);
}

bool TDMRelatorio::TabRelatorioPaisagem() const
{
    // With the dataset closed or empty there is no row to read, so an empty orientation is passed
    // on and OrientacaoPaisagem decides the default. This keeps the rule for unknown orientations
    // in one place.
    const bool temRelatorio = TabRelatorio.Active() && !TabRelatorio.IsEmpty();
    return ModuloRelatorio::OrientacaoPaisagem(temRelatorio ? TabRelatorio.FieldByName(u"orientacao"_s).AsString()
                                                            : QString());
}

int TDMRelatorio::TabRelatorioTamanhoFonte() const
{
    // A result of 0 means that no size is known; callers must not take it as a real font size.
    const bool temRelatorio = TabRelatorio.Active() && !TabRelatorio.IsEmpty();
    return temRelatorio ? TabRelatorio.FieldByName(u"tamanhofonte"_s).AsInteger() : 0;
}

void TDMRelatorio::PreparaFilhos()
{
    // The child tables are selected by their own key together with the report's, so a child key
    // paired with another report's code yields no row.
    TabCampoCalculado.SetSQL(u"select * from relatoriocampo where codrelatoriocampo = :codrelatoriocampo "
                             "and codrelatorio = :codrelatorio"_s);
    TabCampoCalculado.FieldOptions(u"codrelatoriocampo"_s).defaultExpression =
        u"nextval('relatoriocampo_codrelatoriocampo_seq'::regclass)"_s;
    TabCampoCalculado.FieldOptions(u"caption"_s).required = true;
    TabCampoCalculado.FieldOptions(u"caption"_s).displayLabel = u"Campo"_s;
    TabFiltro.SetSQL(u"select * from relatoriofiltro where codrelatoriofiltro = :codrelatoriofiltro "
                     "and codrelatorio = :codrelatorio"_s);
    TabFiltro.FieldOptions(u"campo"_s).required = true;
    TabFiltro.FieldOptions(u"campo"_s).displayLabel = u"Campo"_s;
    TabOrdenacaoRelatorio.SetSQL(u"select * from relatorioordenacao where codrelatorioordenacao = "
                                 ":codrelatorioordenacao and codrelatorio = :codrelatorio"_s);
    // Offers hidden columns too, so a report can be filtered by a field it does not print. Boolean
    // and calculated columns are left out; the filter form has no page for either.
    QListaCamposFiltro.SetSQL(u"select codrelatoriocampo, campo, caption, tipocampo from relatoriocampo "
                              "where codrelatorio = :codrelatorio and tipocampo not in ('TBooleanField', 'Calculado') "
                              "order by caption"_s);
    DSListaCamposFiltro.SetDataSet(&QListaCamposFiltro);
    // Sorting is narrower than filtering: the column must also be visible.
    QListaCamposOrdenacao.SetSQL(u"select codrelatoriocampo, campo, caption from relatoriocampo "
                                 "where codrelatorio = :codrelatorio and visivel = true "
                                 "and tipocampo not in ('TBooleanField', 'Calculado') order by caption"_s);
    DSListaCamposOrdenacao.SetDataSet(&QListaCamposOrdenacao);
    // Gives the next free position at the end. With no rows max is null, coalesce makes it -1 and
    // the result is 0; with positions 0, 1 and 5 it is 6, so gaps are not reused.
    QUltimaPosicao.SetSQL(u"select coalesce(max(posicao), -1) + 1 as posicao from relatoriocampo "
                          "where codrelatorio = :codrelatorio"_s);
    QUltimaPosicaoOrdenacao.SetSQL(u"select coalesce(max(posicao), -1) + 1 as posicao from relatorioordenacao "
                                   "where codrelatorio = :codrelatorio"_s);
}
