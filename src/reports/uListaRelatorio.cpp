/*
 * Hooks the standard list window to the report data source and passes that source on to the
 * ModuloRelatorio functions that create, change, delete, search and print reports. The handlers
 * read the public ModuloRelatorio and DGListaModulo when a button is pressed; the constructor
 * takes neither, so the caller sets them before showing the window.
 */
#include "uListaRelatorio.h"

#include "CFuncoesModuloRelatorio.h"
#include "dbDMRelatorio.h"

#include "DBGridC.h"

#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

TFListaRelatorio::TFListaRelatorio(TDMRelatorio &DM, QWidget *parent) : TFListaPadrao(parent), m_dm(DM)
{
    setObjectName(u"FListaRelatorio"_s);
    setWindowTitle(u"Lista Relatório"_s);
    setWindowFlags(Qt::Tool);
    setModal(true);
    resize(644, 480);
    DGLista()->SetDataSource(&m_dm.DSListaRelatorio);
    BtnHistorico()->setVisible(false);
}

TFListaRelatorio::~TFListaRelatorio()
{
    // The source is a member of the data module, not of this window, so the grid is detached
    // before the base class is destroyed.
    DGLista()->SetDataSource(nullptr);
}

void TFListaRelatorio::BtnNovoClick()
{
    TFListaPadrao::BtnNovoClick();
    ModuloRelatorio::RelatorioNovo(&m_dm.DSListaRelatorio, ModuloRelatorio, DGListaModulo);
}

void TFListaRelatorio::BtnAlterarClick()
{
    TFListaPadrao::BtnAlterarClick();
    ModuloRelatorio::RelatorioAlterar(&m_dm.DSListaRelatorio, DGListaModulo);
}

void TFListaRelatorio::BtnApagarClick()
{
    TFListaPadrao::BtnApagarClick();
    ModuloRelatorio::RelatorioExcluir(&m_dm.DSListaRelatorio);
}

void TFListaRelatorio::BtnPesquisaClick()
{
    TFListaPadrao::BtnPesquisaClick();
    ModuloRelatorio::PesquisaRelatorio(&m_dm.DSListaRelatorio, ModuloRelatorio, DGListaModulo);
}

void TFListaRelatorio::BtnRelatorioClick()
{
    // No call to the base handler here, unlike the other four: printing the chosen report takes
    // its place.
    ModuloRelatorio::ImprimirRelatorioEscolhido(&m_dm.DSListaRelatorio, DGListaModulo);
}
