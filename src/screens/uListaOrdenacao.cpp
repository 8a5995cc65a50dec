/*
 * Binds the standard screens to the ordering data modules: the list of orderings, the embedded
 * list of one ordering's columns, and the audit history. Each constructor links its grid or data
 * source to the module it receives and each destructor undoes that link, so the module must
 * outlive the screen. The Novo, Alterar, Excluir and Histórico overrides run the base handler
 * first and then hand the data source to the ModuloOrdenacao or ModuloCampos_Ordenacao function
 * that does the work.
 */
#include "uListaOrdenacao.h"

#include "DBGridC.h"
#include "cFuncoesModuloCampos_Ordenacao.h"
#include "cFuncoesModuloOrdenacao.h"
#include "uCadastroCampos_Ordenacao.h"
#include "uCadastroOrdenacao.h"

#include "db/DataSource.h"

#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

TFListaOrdenacao::TFListaOrdenacao(TDMOrdenacao &DM, QWidget *parent) : TFListaPadrao(parent), m_dm(DM)
{
    setObjectName(u"FListaOrdenacao"_s);
    setWindowTitle(u"Lista Ordenação Filtro"_s);
    // Replaces the frameless dialog flags set by TFListaPadrao.
    setWindowFlags(Qt::Tool);
    setModal(true);
    DGLista()->SetDataSource(&m_dm.DSListaOrdenacao);
    StatusBar()->setVisible(false);
    // This entry opens the list of orderings, which is the very screen being built, so it is both
    // disabled and hidden here.
    Ordenao1()->setEnabled(false);
    Ordenao1()->setVisible(false);
}

TFListaOrdenacao::~TFListaOrdenacao()
{
    // The grid is a child widget and is freed only later, by the base classes. Unlinking it now
    // keeps it from holding a data source whose module may be freed next.
    DGLista()->SetDataSource(nullptr);
}

void TFListaOrdenacao::BtnNovoClick()
{
    TFListaPadrao::BtnNovoClick();
    ModuloOrdenacao::OrdenacaoNovo(&m_dm.DSListaOrdenacao, ModuloOrigem, DGListaOrigem);
}

void TFListaOrdenacao::BtnAlterarClick()
{
    TFListaPadrao::BtnAlterarClick();
    ModuloOrdenacao::OrdenacaoAlterar(&m_dm.DSListaOrdenacao, DGListaOrigem);
}

void TFListaOrdenacao::BtnApagarClick()
{
    TFListaPadrao::BtnApagarClick();
    ModuloOrdenacao::OrdenacaoExcluir(&m_dm.DSListaOrdenacao);
}

void TFListaOrdenacao::BtnHistoricoClick()
{
    TFListaPadrao::BtnHistoricoClick();
    ModuloOrdenacao::ChamaHistoricoOrdenacao(&m_dm.DSListaOrdenacao);
}

TFListaCampos_Ordenacao::TFListaCampos_Ordenacao(TDMCampos_Ordenacao &DM, QWidget *parent)
    : TFListaBasicoPadrao(parent), m_dm(DM)
{
    setObjectName(u"FListaCampos_Ordenacao"_s);
    setWindowTitle(u"Campos Ordenação"_s);
    DGLista()->SetDataSource(&m_dm.DSListaCampos_Ordenacao);
    // The base constructor turned title sorting on. Subir and Descer only make sense while the
    // rows stand in posicao order, so a click on a title must not rearrange them.
    DGLista()->_01OrdenaPorTitulo = false;
    m_panel1 = new QWidget(PainelBotoes());
    m_panel1->setObjectName(u"Panel1"_s);
    auto *layout = new QHBoxLayout(m_panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    m_btnSubir = new QPushButton(u"Subir"_s, m_panel1);
    m_btnSubir->setObjectName(u"BtnSubir"_s);
    m_btnSubir->setAutoDefault(false);
    m_btnDescer = new QPushButton(u"Descer"_s, m_panel1);
    m_btnDescer->setObjectName(u"BtnDescer"_s);
    m_btnDescer->setAutoDefault(false);
    layout->addWidget(m_btnSubir);
    layout->addWidget(m_btnDescer);
    PainelBotoes()->layout()->addWidget(m_panel1);
    // These two buttons are not wired by the base class's Liga. Their module name is objectName(),
    // read at the click, and not the base list's constant.
    connect(m_btnSubir, &QPushButton::clicked, this,
            [this] { ExecutaHandler(objectName(), u"BtnSubirClick"_s, [this] { BtnSubirClick(); }); });
    connect(m_btnDescer, &QPushButton::clicked, this,
            [this] { ExecutaHandler(objectName(), u"BtnDescerClick"_s, [this] { BtnDescerClick(); }); });
}

TFListaCampos_Ordenacao::~TFListaCampos_Ordenacao()
{
    DGLista()->SetDataSource(nullptr);
}

void TFListaCampos_Ordenacao::BtnNovoClick()
{
    TFListaBasicoPadrao::BtnNovoClick();
    ModuloCampos_Ordenacao::Campos_OrdenacaoNovo(&m_dm.DSListaCampos_Ordenacao, CodigoPai, DGListaOrigem);
}

void TFListaCampos_Ordenacao::BtnAlterarClick()
{
    TFListaBasicoPadrao::BtnAlterarClick();
    ModuloCampos_Ordenacao::Campos_OrdenacaoAlterar(&m_dm.DSListaCampos_Ordenacao, CodigoPai, DGListaOrigem);
}

void TFListaCampos_Ordenacao::BtnApagarClick()
{
    TFListaBasicoPadrao::BtnApagarClick();
    ModuloCampos_Ordenacao::Campos_OrdenacaoExcluir(&m_dm.DSListaCampos_Ordenacao, CodigoPai);
}

void TFListaCampos_Ordenacao::BtnSubirClick()
{
    TiraFoco();
    ModuloCampos_Ordenacao::SobeCampo(m_dm.QListaCampos_Ordenacao);
}

void TFListaCampos_Ordenacao::BtnDescerClick()
{
    TiraFoco();
    ModuloCampos_Ordenacao::DesceCampo(m_dm.QListaCampos_Ordenacao);
}

TFHistoricoOrdenacao::TFHistoricoOrdenacao(TDMOrdenacao &DM, QWidget *parent) : TFHistoricoPadrao(parent)
{
    setObjectName(u"FHistoricoOrdenacao"_s);
    setWindowTitle(u"Histórico Ordenação Filtro"_s);
    dsHistoricoRegistro()->SetDataSet(&DM.QHistoricoRegistroOrdenacao);
}

TFHistoricoOrdenacao::~TFHistoricoOrdenacao()
{
    // The data source belongs to the base screen and outlives this destructor; only the dataset is
    // borrowed.
    dsHistoricoRegistro()->SetDataSet(nullptr);
}
