/*
 * Holds the queries, the register screen and the routines for the columns that make up one
 * ordering. PreencheCamposGrid turns the calling grid's visible columns into a query of constants
 * that feeds the screen's combo; the combo stores the field name, and confirming copies the
 * matching title beside it. TDMCampos_Ordenacao owns the datasets and the module description that
 * points at one of them, so it must outlive the screen. A new column gets its ordering's code and
 * position before the screen opens.
 */
#include "uCadastroCampos_Ordenacao.h"

#include "DBCheckBoxC.h"
#include "DBGridC.h"
#include "DBLookupComboBoxC.h"
#include "cFuncoesModuloCampos_Ordenacao.h"

#include "qxFuncoesTexto.h"

#include <QFormLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

TDMCampos_Ordenacao::TDMCampos_Ordenacao(Connection &Conexao)
    : TabCampos_Ordenacao(&Conexao), QListaCampos_Ordenacao(&Conexao), QCamposGrid(&Conexao)
{
    // Both parameters must be set before opening. The standard routines fill in just the key,
    // codordenacaocampo, so codordenacao has to be given beforehand, as Campos_OrdenacaoNovo does.
    TabCampos_Ordenacao.SetSQL(
        u"Select opc.codordenacaocampo, opc.codordenacao, opc.campo, opc.caption, opc.decrescente, opc.posicao "
        "From ordenacaocampo opc where opc.codordenacaocampo = :codordenacaocampo and opc.codordenacao = "
        ":codordenacao"_s);
    // The key comes from the table's sequence, so no code here assigns it.
    TabCampos_Ordenacao.FieldOptions(u"codordenacaocampo"_s).defaultExpression =
        u"nextval('ordenacaocampo_codordenacaocampo_seq'::regclass)"_s;
    const QList<std::pair<QString, QString>> rotulos = {{u"codordenacaocampo"_s, u"Código"_s},
                                                        {u"codordenacao"_s, u"Código Ordenação"_s},
                                                        {u"campo"_s, u"Campo"_s},
                                                        {u"caption"_s, u"Coluna"_s},
                                                        {u"decrescente"_s, u"Decrescente"_s},
                                                        {u"posicao"_s, u"Sequência"_s}};
    for (const auto &[campo, rotulo] : rotulos)
        TabCampos_Ordenacao.FieldOptions(campo).displayLabel = rotulo;

    QListaCampos_Ordenacao.SetSQL(
        u"Select opc.codordenacaocampo, opc.codordenacao, opc.campo, opc.caption, opc.decrescente, opc.posicao "
        "From ordenacaocampo opc where opc.codordenacao = :codordenacao order by posicao"_s);
    for (const QString &oculto : {u"codordenacaocampo"_s, u"codordenacao"_s, u"campo"_s})
        QListaCampos_Ordenacao.FieldOptions(oculto).visible = false;
    QListaCampos_Ordenacao.FieldOptions(u"caption"_s).displayLabel = u"Coluna"_s;
    QListaCampos_Ordenacao.FieldOptions(u"decrescente"_s).displayLabel = u"Decrescente"_s;
    QListaCampos_Ordenacao.FieldOptions(u"decrescente"_s).displayValues = u"Sim;Não"_s;
    QListaCampos_Ordenacao.FieldOptions(u"posicao"_s).displayLabel = u"Sequência"_s;
    DSListaCampos_Ordenacao.SetDataSet(&QListaCampos_Ordenacao);

    // Only labels are set here: the statement depends on the calling grid and is built in
    // PreencheCamposGrid.
    QCamposGrid.FieldOptions(u"campo"_s).displayLabel = u"Campo"_s;
    QCamposGrid.FieldOptions(u"caption"_s).displayLabel = u"Coluna"_s;
    DSCamposGrid.SetDataSet(&QCamposGrid);

    Modulo.Modulo = u"Campos_Ordenacao"_s;
    Modulo.Tabela = u"ordenacaocampo"_s;
    Modulo.CampoCodigo = u"codordenacaocampo"_s;
    // Limits the duplicate check to one ordering: the same column may serve two orderings, but not
    // appear twice in one.
    Modulo.CampoFiltro = u"codordenacao"_s;
    Modulo.TabCadastro = &TabCampos_Ordenacao;
    Modulo.MsgFalhaExcluir = u"Não Foi Possível Excluir O Registro Selecionado!"_s;
}

TDMCampos_Ordenacao::~TDMCampos_Ordenacao()
{
    // Detached before the members are destroyed, so neither source still points at a dataset while
    // they go.
    DSCamposGrid.SetDataSet(nullptr);
    DSListaCampos_Ordenacao.SetDataSet(nullptr);
}

TFCadastroCampos_Ordenacao::TFCadastroCampos_Ordenacao(TDMCampos_Ordenacao &DM, QWidget *parent)
    : TFCadastroModulo(DM.Modulo, parent), m_dm(DM)
{
    setObjectName(u"FCadastroCampos_Ordenacao"_s);
    setWindowTitle(u"Campos Ordenação"_s);
    auto *form = new QFormLayout(PainelSuperior());
    auto *rotulo = new QLabel(u"Coluna"_s, PainelSuperior());
    m_combo = new TDBLookupComboBoxC(PainelSuperior());
    m_combo->setObjectName(u"DBLookupComboBoxC1"_s);
    // The combo works on two datasets: it lists the rows of QCamposGrid, showing caption, and
    // writes the chosen row's campo into the record behind DSTabela.
    m_combo->SetListSource(&m_dm.DSCamposGrid);
    m_combo->SetKeyField(u"campo"_s);
    m_combo->SetListField(u"caption"_s);
    m_combo->SetDataSource(DSTabela());
    m_combo->SetDataField(u"campo"_s);
    m_combo->Set_02Titulo(rotulo);
    m_combo->Set_04VerificaDuplicado(true);
    form->addRow(rotulo, m_combo);
    m_decrescente = new TDBCheckBoxC(u"Decrescente"_s, PainelSuperior());
    m_decrescente->setObjectName(u"DBCheckBox1"_s);
    m_decrescente->SetDataSource(DSTabela());
    m_decrescente->SetDataField(u"decrescente"_s);
    form->addRow(QString(), m_decrescente);
}

void TFCadastroCampos_Ordenacao::FormShow()
{
    TFCadastroModulo::FormShow();
    // Must follow the inherited FormShow, which turns the navigation buttons on.
    HabilitaBotoesNavegacao(false);
}

void TFCadastroCampos_Ordenacao::BtnConfirmarClick()
{
    // Calls TFCadastroPadrao directly, skipping TFCadastroModulo, whose version would save and
    // close before the title below is filled in.
    TFCadastroPadrao::BtnConfirmarClick();
    // The title of the column the combo points at.
    DataSet &tab = m_dm.TabCampos_Ordenacao;
    // The title is written only while the record is being inserted or edited, and only if the
    // column list is open and holds the chosen field. Otherwise caption keeps its value; an edited
    // column that is no longer visible in the grid keeps its old title.
    if ((tab.State() == TDataSetState::Insert || tab.State() == TDataSetState::Edit) && m_dm.QCamposGrid.Active()
        && m_dm.QCamposGrid.Locate(u"campo"_s, QVariantList{m_combo->KeyValue()}))
        tab.FieldByName(u"caption"_s).SetAsString(m_dm.QCamposGrid.FieldByName(u"caption"_s).AsString());
    ModuloCadastro::Gravar(m_dm.Modulo, *this, true);
}

namespace ModuloCampos_Ordenacao {

void PreencheCamposGrid(TDMCampos_Ordenacao &DM, const TDBGridC &Grid, bool MySql)
{
    // May stay null: a grid without a source or an open dataset still gives its columns, with
    // their own captions in place of the fields' labels.
    DataSet *ds = Grid.GetDataSource() ? Grid.GetDataSource()->GetDataSet() : nullptr;
    QStringList selects;
    for (const TColumn &coluna : Grid.Columns()) {
        if (!coluna.Visible)
            continue;
        QString rotulo = coluna.Caption;
        if (ds && ds->Active()) {
            if (const TField *campo = ds->FindField(coluna.FieldName))
                rotulo = campo->DisplayLabel();
        }
        // One select of two constants for each visible column. A field nome labelled Nome gives
        // campo 'nome' and caption 'Nome'; the casts give the rows of the union one common type.
        selects << u"select cast( "_s + LiteralTextoSQL(coluna.FieldName, !MySql) + u" as varchar(150)) as campo, "_s
                + u"cast( "_s + LiteralTextoSQL(rotulo, !MySql) + u" as varchar(150)) as caption"_s;
    }
    // Closed even when the grid has no visible column, so columns of a previous grid do not
    // linger. The query then stays closed, which BtnConfirmarClick tests with Active.
    DM.QCamposGrid.Close();
    if (selects.isEmpty())
        return;
    DM.QCamposGrid.SetSQL(u"select campo, caption from ( "_s + selects.join(u" union all "_s)
                          + u" ) as colunas order by caption"_s);
    DM.QCamposGrid.Open();
}

void Campos_OrdenacaoNovo(TDMCampos_Ordenacao &DM, DataSource *Lista, int CodOrdenacao,
                          const TChamaCadastro &ChamaCadastro)
{
    // The ordering's code goes in before Novo, because opening the query there sets just the key
    // parameter.
    DM.TabCampos_Ordenacao.Close();
    DM.TabCampos_Ordenacao.ParamByName(u"codordenacao"_s).SetValue(CodOrdenacao);
    ModuloCadastro::Novo(DM.Modulo, Lista, [&](DataSource *lista) {
        DataSet &tab = DM.TabCampos_Ordenacao;
        // Runs after the row is appended and before the screen is shown. The user does not enter
        // the ordering's code or the position, since the screen has no control for them.
        tab.FieldByName(u"codordenacao"_s).SetAsInteger(CodOrdenacao);
        tab.FieldByName(u"posicao"_s).SetAsInteger(NumeroProximaSequencia(*tab.GetConnection(), CodOrdenacao));
        ChamaCadastro(lista);
    });
}

} // namespace ModuloCampos_Ordenacao
