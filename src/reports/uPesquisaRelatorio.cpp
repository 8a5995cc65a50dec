/*
 * Runs the standard search window over the report query and sends its new, change and print
 * buttons to the ModuloRelatorio functions, with the window's own DSPesquisa as their source.
 */
#include "uPesquisaRelatorio.h"

#include "CFuncoesModuloRelatorio.h"
#include "dbDMRelatorio.h"

#include "DBGridC.h"

using namespace Qt::Literals::StringLiterals;

TFPesquisaRelatorio::TFPesquisaRelatorio(TDMRelatorio &DM, QWidget *parent) : TFPesquisaPadrao(parent), m_dm(DM)
{
    setObjectName(u"FPesquisaRelatorio"_s);
    setWindowTitle(u"Pesquisa Relatório"_s);
    DSPesquisa()->SetDataSet(&m_dm.QPesquisaRelatorio);
}

TFPesquisaRelatorio::~TFPesquisaRelatorio()
{
    // The query belongs to the data module, so the link to it is dropped before the base class is
    // destroyed.
    DSPesquisa()->SetDataSet(nullptr);
}

void TFPesquisaRelatorio::BtnNovoClick()
{
    TFPesquisaPadrao::BtnNovoClick();
    ModuloRelatorio::RelatorioNovo(DSPesquisa(), ModuloRelatorio, DGListaModulo);
}

void TFPesquisaRelatorio::BtnAlterarClick()
{
    TFPesquisaPadrao::BtnAlterarClick();
    ModuloRelatorio::RelatorioAlterar(DSPesquisa(), DGListaModulo);
}

void TFPesquisaRelatorio::BtnImprimirClick()
{
    ModuloRelatorio::ImprimirRelatorioEscolhido(DSPesquisa(), DGListaModulo);
}
