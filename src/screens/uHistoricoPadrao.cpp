#include "uHistoricoPadrao.h"

#include "DBGridC.h"
#include "DBMemoC.h"
#include "PeriodoSql.h"
#include "UFuncoesFormulariosPadrao.h"

#include "Exception.h"
#include "db/DataSource.h"
#include "uADM.h"
#include "uDMConexao.h"
#include "util/Respondedor.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Each button's id is its position in the list, which lets ItemIndex() return the group's checked
// id directly. Reordering the captions changes what an index means to callers.
TRadioGroupC::TRadioGroupC(const QString &titulo, const QStringList &itens, QWidget *parent)
    : QGroupBox(titulo, parent), m_grupo(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < itens.size(); ++i) {
        auto *botao = new QRadioButton(itens[i], this);
        botao->setObjectName(objectName() + QString::number(i));
        layout->addWidget(botao);
        m_grupo->addButton(botao, i);
    }
    SetItemIndex(0);
    // idClicked fires on user clicks, not on setChecked. SetItemIndex can therefore be called from
    // within a Click handler without triggering it again.
    connect(m_grupo, &QButtonGroup::idClicked, this, [this] { Q_EMIT Click(); });
}

// Gives -1 when no button is checked, as with an empty item list.
int TRadioGroupC::ItemIndex() const
{
    return m_grupo->checkedId();
}

// An index without a button is ignored and the current choice stays.
void TRadioGroupC::SetItemIndex(int indice)
{
    if (QAbstractButton *botao = m_grupo->button(indice))
        botao->setChecked(true);
}

QString TRadioGroupC::Item(int indice) const
{
    QAbstractButton *botao = m_grupo->button(indice);
    return botao ? botao->text() : QString();
}

TFHistoricoPadrao::TFHistoricoPadrao(QWidget *parent) : TTelaPadrao(parent)
{
    setObjectName(u"FHistoricoPadrao"_s);
    setWindowTitle(u"FHistoricoPadrao"_s);
    setWindowFlags(Qt::Dialog | Qt::Tool);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    m_pageControl = new QTabWidget(this);
    m_pageControl->setObjectName(u"PageControl1"_s);
    layout->addWidget(m_pageControl);
    // Created without a parent because addTab hands the page over to the tab widget.
    auto *aba = new QWidget;
    aba->setObjectName(u"TabRegistros"_s);
    m_pageControl->addTab(aba, u"Registros"_s);
    auto *abaLayout = new QVBoxLayout(aba);

    auto *painel = new QWidget(aba);
    painel->setObjectName(u"Panel1"_s);
    auto *filtros = new QHBoxLayout(painel);
    auto *periodo = new QGroupBox(u" Filtro Período "_s, painel);
    periodo->setObjectName(u"gbPeriodo"_s);
    auto *periodoLayout = new QHBoxLayout(periodo);
    auto *de = new QLabel(u"De:"_s, periodo);
    de->setObjectName(u"Label2"_s);
    m_dtInicial = new QDateEdit(periodo);
    m_dtInicial->setObjectName(u"dtInicial"_s);
    m_dtInicial->setDisplayFormat(u"dd/MM/yyyy"_s);
    m_dtInicial->setCalendarPopup(true);
    auto *ate = new QLabel(u"Até:"_s, periodo);
    ate->setObjectName(u"Label3"_s);
    m_dtFinal = new QDateEdit(periodo);
    m_dtFinal->setObjectName(u"dtFinal"_s);
    m_dtFinal->setDisplayFormat(u"dd/MM/yyyy"_s);
    m_dtFinal->setCalendarPopup(true);
    m_btnFiltroData = new QPushButton(periodo);
    m_btnFiltroData->setObjectName(u"btnFiltroData"_s);
    m_btnFiltroData->setAutoDefault(false);
    for (QWidget *w : std::initializer_list<QWidget *>{de, m_dtInicial, ate, m_dtFinal, m_btnFiltroData})
        periodoLayout->addWidget(w);
    filtros->addWidget(periodo);
    m_rgUsuario = new TRadioGroupC(u" Filtro Usuário "_s, {u"Logado"_s, u"Todos"_s}, painel);
    m_rgUsuario->setObjectName(u"rgUsuario"_s);
    filtros->addWidget(m_rgUsuario);
    m_rgFiltroRegistro = new TRadioGroupC(u"Filtro Registro "_s, {u"Selecionado"_s, u"Todos"_s}, painel);
    m_rgFiltroRegistro->setObjectName(u"rgFiltroRegistro"_s);
    filtros->addWidget(m_rgFiltroRegistro);
    auto *pesquisa = new QGroupBox(u" Pesquisa "_s, painel);
    pesquisa->setObjectName(u"GroupBox1"_s);
    m_edtFiltro = new QLineEdit(pesquisa);
    m_edtFiltro->setObjectName(u"edtFiltro"_s);
    (new QHBoxLayout(pesquisa))->addWidget(m_edtFiltro);
    filtros->addWidget(pesquisa, 1);
    abaLayout->addWidget(painel);

    m_grid = new TDBGridC(aba);
    m_grid->setObjectName(u"DGLista"_s);
    m_grid->_01OrdenaPorTitulo = true;
    abaLayout->addWidget(m_grid, 1);
    m_ds = new DataSource(this);
    m_ds->setObjectName(u"dsHistoricoRegistro"_s);
    m_ds->SetAutoEdit(false);
    m_grid->SetDataSource(m_ds);

    // Editing a date does not rerun the query; the new period takes effect with this button or the
    // next change of a radio group.
    connect(m_btnFiltroData, &QPushButton::clicked, this, [this] { btnFiltroDataClick(); });
    connect(m_rgUsuario, &TRadioGroupC::Click, this, [this] { rgUsuarioClick(); });
    connect(m_rgFiltroRegistro, &TRadioGroupC::Click, this, [this] { rgFiltroRegistroClick(); });
    connect(m_edtFiltro, &QLineEdit::textChanged, this, [this] { edtFiltroChange(); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { DGListaDblClick(); });
}

// Each showing starts again from the current month, the logged user and the selected record,
// whatever was chosen before.
void TFHistoricoPadrao::FormShow()
{
    ExecutaHandler(u"TFHistoricoPadrao"_s, u"FormShow"_s, [this] {
        const QDate hoje = Hoje();
        const QDate inicio(hoje.year(), hoje.month(), 1);
        m_dtInicial->setDate(inicio);
        // Going to the next month and back one day finds the last day whatever the month's length:
        // from 01/02/2024 to 01/03/2024, then 29/02/2024.
        m_dtFinal->setDate(inicio.addMonths(1).addDays(-1));
        // Setting the groups from code emits no Click, so neither the authorisation request nor
        // the alert appears, and the query runs just once, below.
        m_rgUsuario->SetItemIndex(0);
        m_rgFiltroRegistro->SetItemIndex(0);
        FiltrarHistoricoRegistro();
    });
}

// The single place where the query is bound and opened; the handlers of the period button and both
// radio groups end here. The parameters are those named in PreparaConsultaHistorico.
void TFHistoricoPadrao::FiltrarHistoricoRegistro()
{
    ExecutaHandler(u"FHistoricoPadrao"_s, u"FiltrarHistoricoRegistro"_s, [this] {
        // If the box held text, clearing it emits textChanged and runs edtFiltroChange first, so
        // the search is reset before the new rows arrive.
        m_edtFiltro->clear();
        DataSet *q = m_ds->GetDataSet();
        if (!q)
            throw Exception(u"O histórico não tem consulta."_s);
        q->Close();
        // The SQL includes both ends of the period, so the second bound has to be the end of the
        // final day for that day's changes to appear.
        q->ParamByName(u"d1"_s).SetAsString(InicioDoDiaSql(m_dtInicial->date()));
        q->ParamByName(u"d2"_s).SetAsString(FimDoDiaSql(m_dtFinal->date()));
        q->ParamByName(u"modulo"_s).SetAsString(modulo);
        q->ParamByName(u"codigo"_s).SetAsInteger(CodigoSelecionado);
        // Any index other than 1 falls back to the logged user.
        const bool todosFuncionarios = m_rgUsuario->ItemIndex() == 1;
        q->ParamByName(u"tipofuncionario"_s).SetAsString(todosFuncionarios ? u"Todos"_s : u"Logado"_s);
        q->ParamByName(u"codfuncionario"_s)
            .SetAsInteger(DMConexao ? DMConexao->QFuncionarioLogado.FieldByName(u"codfuncionario"_s).AsInteger() : 0);
        q->ParamByName(u"tiporegistro"_s)
            .SetAsString(m_rgFiltroRegistro->ItemIndex() == 1 ? u"Todos"_s : u"Selecionado"_s);
        q->Open();
    });
}

void TFHistoricoPadrao::btnFiltroDataClick()
{
    FiltrarHistoricoRegistro();
}

// Seeing every user's history needs an administrator's authorisation. When it is refused the group
// returns to "Logado", and the query then runs with that choice.
void TFHistoricoPadrao::rgUsuarioClick()
{
    ExecutaHandler(u"TFHistoricoPadrao"_s, u"rgUsuarioClick"_s, [this] {
        // The index is tested first, so going back to "Logado" asks for nothing.
        if (m_rgUsuario->ItemIndex() == 1 && !SolicitaAutorizacaoAdministrador(0, QString(), QString()))
            m_rgUsuario->SetItemIndex(0);
        FiltrarHistoricoRegistro();
    });
}

// The alert states the new scope before the list is reloaded; it does not let the user decline the
// change.
void TFHistoricoPadrao::rgFiltroRegistroClick()
{
    ExecutaHandler(u"TFHistoricoPadrao"_s, u"rgFiltroRegistroClick"_s, [this] {
        if (m_rgFiltroRegistro->ItemIndex() == 0)
            ExibeAlerta(u"Será Exibido o Histórico do Item Selecionado na Lista Principal!"_s,
                        TTipoAlerta::TAPressioneESC);
        else
            ExibeAlerta(u"Será Exibido o Histórico de todos os Itens deste Módulo!"_s, TTipoAlerta::TAPressioneESC);
        FiltrarHistoricoRegistro();
    });
}

void TFHistoricoPadrao::rgTipoRegistroClick()
{
    FiltrarHistoricoRegistro();
}

void TFHistoricoPadrao::edtFiltroChange()
{
    PesquisaFiltrarLista(*m_grid, *m_ds, m_edtFiltro->text(), 1);
}

void TFHistoricoPadrao::DGListaDblClick()
{
    VisualizaHistorico();
}

// The dialog's memo is bound to the same data source as the grid, so it shows the row the grid is
// on without a second query. The field "informacoes" is hidden in the grid and read here.
void TFHistoricoPadrao::VisualizaHistorico()
{
    TFVisualizaHistoricoRegistro visualiza(this);
    visualiza.dbmHistorico()->SetDataSource(m_ds);
    visualiza.dbmHistorico()->SetDataField(u"informacoes"_s);
    visualiza.exec();
}

// Only Escape is handled; Key is zeroed through the reference before closing, to mark it as taken.
void TFHistoricoPadrao::FormKeyDown(int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_Escape) {
        Key = 0;
        Fecha();
    }
}

TFVisualizaHistoricoRegistro::TFVisualizaHistoricoRegistro(QWidget *parent) : TTelaPadrao(parent)
{
    setObjectName(u"FVisualizaHistoricoRegistro"_s);
    setWindowTitle(u"Visualizar"_s);
    setWindowFlags(Qt::Dialog | Qt::Tool);
    auto *layout = new QVBoxLayout(this);
    m_memo = new TDBMemoC(this);
    m_memo->setObjectName(u"dbmHistorico"_s);
    m_memo->setReadOnly(true);
    // Long lines are not wrapped, so the stored line structure stays visible and the memo scrolls
    // sideways.
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_memo, 1);
    auto *painel = new QLabel(u"Pressione ESC para Sair"_s, this);
    painel->setObjectName(u"Panel1"_s);
    painel->setAlignment(Qt::AlignCenter);
    layout->addWidget(painel);
}

void TFVisualizaHistoricoRegistro::FormKeyDown(int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_Escape) {
        Key = 0;
        Fecha();
    }
}

// Table and column names cannot be bound as parameters, so they are checked and then written into
// the SQL text. A refused name throws before Consulta is changed. RotuloNome needs no such check
// because it is used only as a display label.
void PreparaConsultaHistorico(DataSet &Consulta, const QString &Tabela, const QString &CampoCodigo,
                              const QString &CampoNome, const QString &RotuloNome)
{
    // Accepts a letter or underscore followed by letters, digits or underscores. Empty,
    // schema-qualified ("a.b"), quoted and accented names are refused.
    static const QRegularExpression valido(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    for (const QString &nome : {Tabela, CampoCodigo, CampoNome}) {
        if (!valido.match(nome).hasMatch())
            throw Exception(u"Nome inválido para o banco de dados: \"%1\"."_s.arg(nome));
    }
    Consulta.SetSQL(QStringList{
        u"select hr.codhistoricoregistro, hr.codfuncionario,"_s,
        u"       cast(to_char(hr.datahora, 'DD/MM/YYYY HH24:MI:SS') as varchar(20)) as datahora,"_s,
        u"       f.nome as fhnome, hr.modulo, hr.tabelabanco, hr.codregistro, hr.sequenciaregistro, hr.informacoes,"_s,
        u"       case when t.%1 is null then 'Excluído' else cast(t.%2 as varchar(100)) end as %2,"_s.arg(CampoCodigo,
                                                                                                          CampoNome),
        u"       hr.tipoalteracao"_s,
        u"from historicoregistro hr"_s,
        u"left join funcionario f on f.codfuncionario = hr.codfuncionario"_s,
        u"left join %1 t on t.%2 = hr.codregistro"_s.arg(Tabela, CampoCodigo),
        u"where hr.datahora >=:d1 and hr.datahora <=:d2 and hr.modulo =:modulo"_s,
        u"  and case when :tipofuncionario = 'Todos' then true"_s,
        u"           when :tipofuncionario = 'Logado' then hr.codfuncionario =:codfuncionario END"_s,
        u"  and case when :tiporegistro = 'Todos' then TRUE"_s,
        u"           when :tiporegistro = 'Selecionado' then hr.codregistro =:codigo END"_s,
        u"order by hr.codhistoricoregistro"_s,
    });
    Consulta.SetUpdatingTable(u"historicoregistro"_s);
    Consulta.FieldOptions(u"datahora"_s).displayLabel = u"Data / Hora"_s;
    Consulta.FieldOptions(u"fhnome"_s).displayLabel = u"Funcionário"_s;
    Consulta.FieldOptions(u"codregistro"_s).displayLabel = u"Código"_s;
    Consulta.FieldOptions(u"tipoalteracao"_s).displayLabel = u"Operação"_s;
    // The SQL gives its name column the alias CampoNome, so the label has to be set under that
    // same name.
    Consulta.FieldOptions(CampoNome).displayLabel = RotuloNome;
    // These columns are hidden but stay in the select, so code can still read them, as the details
    // dialog does with "informacoes".
    for (const QString &oculto : {u"codhistoricoregistro"_s, u"codfuncionario"_s, u"modulo"_s, u"tabelabanco"_s,
                                  u"sequenciaregistro"_s, u"informacoes"_s})
        Consulta.FieldOptions(oculto).visible = false;
}
