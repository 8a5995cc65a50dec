/*
 * Holds the queries and the register screen of a module's orderings, and starts a new ordering for
 * a given module. The screen edits the ordering itself in its upper part and hosts the list of its
 * columns in a panel below, loaded when the screen is shown and released when it closes. Since
 * columns refer to a saved ordering, the panel stays disabled during an insert, and confirming
 * saves without closing so that the user can go on to the columns.
 */
#include "uCadastroOrdenacao.h"

#include "DBCheckBoxC.h"
#include "DBEditC.h"
#include "cFuncoesModuloCampos_Ordenacao.h"

#include "util/Respondedor.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TDMOrdenacao::TDMOrdenacao(Connection &Conexao)
    : QListaOrdenacao(&Conexao), TabOrdenacao(&Conexao), QHistoricoRegistroOrdenacao(&Conexao)
{
    QListaOrdenacao.SetSQL(u"Select op.codordenacao, op.nomeordenacao, op.posicionainiciolista From ordenacao op "
                           "where op.modulo =:modulo"_s);
    QListaOrdenacao.FieldOptions(u"codordenacao"_s).displayLabel = u"Código"_s;
    QListaOrdenacao.FieldOptions(u"nomeordenacao"_s).displayLabel = u"Nome Ordenação"_s;
    // This assignment replaces the field's whole options record, so an option set for it earlier
    // would be lost; the label and the Sim/Não texts are therefore given together.
    QListaOrdenacao.FieldOptions(u"posicionainiciolista"_s) = {
        u"Posicionar no Início da Lista"_s, true, false, false, u"Sim;Não"_s, {}, {}};
    DSListaOrdenacao.SetDataSet(&QListaOrdenacao);

    TabOrdenacao.SetSQL(u"Select op.codordenacao, op.modulo, op.nomeordenacao, op.posicionainiciolista "
                        "From ordenacao op where op.codordenacao = :codordenacao"_s);
    TabOrdenacao.FieldOptions(u"codordenacao"_s).displayLabel = u"Código"_s;
    // The database sequence supplies the key, which is why the screen shows the code but does not
    // let it be typed.
    TabOrdenacao.FieldOptions(u"codordenacao"_s).defaultExpression =
        u"nextval('ordenacao_codordenacao_seq'::regclass)"_s;
    TabOrdenacao.FieldOptions(u"modulo"_s).displayLabel = u"Módulo"_s;
    TabOrdenacao.FieldOptions(u"nomeordenacao"_s).displayLabel = u"Nome Ordenação"_s;
    TabOrdenacao.FieldOptions(u"posicionainiciolista"_s).displayLabel = u"Posicionar no Início da Lista"_s;

    QHistoricoRegistroOrdenacao.SetSQL(
        u"SELECT hr.codhistoricoregistro, hr.codfuncionario, cast(to_char(hr.datahora,'DD/MM/YYYY HH24:MI:SS') as "
        "varchar(20)) as datahora, fh.nome as fhnome, hr.modulo, hr.tabelabanco, hr.codregistro, "
        "hr.sequenciaregistro, hr.informacoes, cast((case when op.nomeordenacao is null then 'Excluído' else "
        "op.nomeordenacao end) as varchar(200)) as nomeordenacao, hr.tipoalteracao FROM historicoregistro hr inner "
        "join funcionario fh on fh.codfuncionario=hr.codfuncionario left join ordenacao op on "
        "op.codordenacao=hr.codregistro where hr.datahora >=:d1 and hr.datahora <=:d2 and hr.modulo =:modulo and "
        "case when :tipofuncionario = 'Todos' then true when :tipofuncionario = 'Logado' then hr.codfuncionario "
        "=:codfuncionario END and case when :tiporegistro = 'Todos' then TRUE when :tiporegistro = 'Selecionado' "
        "then hr.codregistro =:codigo END"_s);

    const QList<std::pair<QString, QString>> rotulosHistorico = {{u"datahora"_s, u"Data / Hora"_s},
                                                                 {u"fhnome"_s, u"Funcionário"_s},
                                                                 {u"codregistro"_s, u"Código"_s},
                                                                 {u"nomeordenacao"_s, u"Nome Ordenação"_s},
                                                                 {u"tipoalteracao"_s, u"Operação"_s}};
    for (const auto &[campo, rotulo] : rotulosHistorico)
        QHistoricoRegistroOrdenacao.FieldOptions(campo).displayLabel = rotulo;
    // The statement joins three tables, so the one that updates go to has to be named.
    QHistoricoRegistroOrdenacao.SetUpdatingTable(u"historicoregistro"_s);
    // These columns are not plain fields of historicoregistro: datahora is formatted text, and the
    // two names come from or are computed over the joined tables.
    for (const QString &campo : {u"datahora"_s, u"fhnome"_s, u"nomeordenacao"_s})
        QHistoricoRegistroOrdenacao.FieldOptions(campo).readOnly = true;
    for (const QString &oculto : {u"codhistoricoregistro"_s, u"codfuncionario"_s, u"modulo"_s, u"tabelabanco"_s,
                                  u"sequenciaregistro"_s, u"informacoes"_s})
        QHistoricoRegistroOrdenacao.FieldOptions(oculto).visible = false;

    // CampoFiltro stays empty, and the messages and the audit of deletions keep the defaults of
    // TModuloCadastro.
    Modulo.Modulo = u"Ordenacao"_s;
    Modulo.Tabela = u"ordenacao"_s;
    Modulo.CampoCodigo = u"codordenacao"_s;
    Modulo.TabCadastro = &TabOrdenacao;
}

TDMOrdenacao::~TDMOrdenacao()
{
    // Released before the members are destroyed, so the source does not point at a dataset that is
    // going away.
    DSListaOrdenacao.SetDataSet(nullptr);
}

TFCadastroOrdenacao::TFCadastroOrdenacao(TDMOrdenacao &DM, QWidget *parent)
    : TFCadastroModulo(DM.Modulo, parent), m_dm(DM)
{
    setObjectName(u"FCadastroOrdenacao"_s);
    setWindowTitle(u"Cadastro Ordenação Filtro"_s);
    auto *layout = new QVBoxLayout(PainelSuperior());
    auto *form = new QFormLayout;
    layout->addLayout(form);
    auto *lblCodigo = new QLabel(u"Código"_s, PainelSuperior());
    m_dbEditC1 = new TDBEditC(PainelSuperior());
    m_dbEditC1->setObjectName(u"DBEditC1"_s);
    m_dbEditC1->SetDataSource(DSTabela());
    m_dbEditC1->SetDataField(u"codordenacao"_s);
    // Required and yet disabled further down: the value comes from the sequence and not from the
    // user, and the check before saving still covers it.
    m_dbEditC1->Set_01Obrigatorio(true);
    m_dbEditC1->Set_02Titulo(lblCodigo);
    m_dbEditC1->Set_03SomenteNumeros(true);
    m_dbEditC1->setEnabled(false);
    form->addRow(lblCodigo, m_dbEditC1);
    auto *lblNome = new QLabel(u"Nome Ordenação"_s, PainelSuperior());
    m_dbEditC2 = new TDBEditC(PainelSuperior());
    m_dbEditC2->setObjectName(u"DBEditC2"_s);
    m_dbEditC2->SetDataSource(DSTabela());
    m_dbEditC2->SetDataField(u"nomeordenacao"_s);
    m_dbEditC2->Set_01Obrigatorio(true);
    m_dbEditC2->Set_02Titulo(lblNome);
    m_dbEditC2->Set_04VerificaDuplicado(true);
    form->addRow(lblNome, m_dbEditC2);
    m_dbCheckBox1 = new TDBCheckBoxC(u"Posicionar no Início da Lista"_s, PainelSuperior());
    m_dbCheckBox1->setObjectName(u"DBCheckBox1"_s);
    m_dbCheckBox1->SetDataSource(DSTabela());
    m_dbCheckBox1->SetDataField(u"posicionainiciolista"_s);
    form->addRow(QString(), m_dbCheckBox1);
    // An empty host for the column list, which FormShow places in it. The stretch of 1 below gives
    // it the height the form fields leave over.
    m_panel1 = new QWidget(PainelSuperior());
    m_panel1->setObjectName(u"Panel1"_s);
    layout->addWidget(m_panel1, 1);
}

void TFCadastroOrdenacao::FormShow()
{
    TFCadastroModulo::FormShow();
    // Has to come after the inherited FormShow, which enables these buttons.
    HabilitaBotoesNavegacao(false);
    DataSet &tab = m_dm.TabOrdenacao;
    // Falls back to 0 when the query is closed, since there is no record to read a code from.
    const int codigo = tab.Active() ? tab.FieldByName(u"codordenacao"_s).AsInteger() : 0;
    // Loaded here and not in the constructor, because DGListaOrigem and the current record belong
    // to the particular call that shows the screen.
    ModuloCampos_Ordenacao::ChamaListaCampos_Ordenacao(*m_panel1, codigo, DSTabela(), DGListaOrigem);
}

void TFCadastroOrdenacao::FormClose()
{
    TFCadastroModulo::FormClose();
    // Counterpart of ChamaListaCampos_Ordenacao in FormShow; the list sits in this screen's panel
    // and is released when the screen closes.
    ModuloCampos_Ordenacao::LiberaListaCampos_Ordenacao();
}

// Ties the panel to the record's state: it is disabled while a new ordering is pending and enabled
// again once a save takes the query out of insert, with the screen still open.
void TFCadastroOrdenacao::DSTabelaStateChange()
{
    TFCadastroModulo::DSTabelaStateChange();
    // Columns can be added only once the ordering is saved.
    m_panel1->setEnabled(m_dm.TabOrdenacao.State() != TDataSetState::Insert);
}

void TFCadastroOrdenacao::BtnConfirmarClick()
{
    // Goes straight to TFCadastroPadrao, because the TFCadastroModulo version would save with
    // closing. GravaCadastro shows its success message only when it closes the screen, so the
    // message is given here, and only after a save that returned true.
    TFCadastroPadrao::BtnConfirmarClick();
    // The screen stays open for the column list, so the save does not close it.
    if (ModuloCadastro::Gravar(m_dm.Modulo, *this, false))
        ExibeAlerta(u"Operação realizada com sucesso!"_s, TTipoAlerta::TAPressioneESC);
}

namespace ModuloOrdenacao {
// ModuloOrigem is the module whose list is being ordered, while DM.Modulo describes the orderings'
// own register.
void OrdenacaoNovo(TDMOrdenacao &DM, DataSource *Lista, const QString &ModuloOrigem,
                   const TChamaCadastro &ChamaCadastro)
{
    ModuloCadastro::Novo(DM.Modulo, Lista, [&](DataSource *lista) {
        // Set once the row has been appended and before the screen opens. The screen has no
        // control for this field, and QListaOrdenacao selects by it, so an ordering saved without
        // it would not appear in its module's list.
        DM.TabOrdenacao.FieldByName(u"modulo"_s).SetAsString(ModuloOrigem);
        ChamaCadastro(lista);
    });
}
} // namespace ModuloOrdenacao
