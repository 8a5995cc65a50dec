#pragma once

#include "uListaPadrao.h"

#include <QPointer>

class TDMRelatorio;

// "Lista Relatório": the user-defined reports of ModuloRelatorio over DSListaRelatorio.
// DGListaModulo is the calling module list's grid, whose query gives the reports' data
// (borrowed). "Relatório" prints the selected report.
class TFListaRelatorio : public TFListaPadrao
{
    Q_OBJECT

public:
    explicit TFListaRelatorio(TDMRelatorio &DM, QWidget *parent = nullptr);
    ~TFListaRelatorio() override;

    QString ModuloRelatorio;
    QPointer<TDBGridC> DGListaModulo;

    void BtnNovoClick() override;
    void BtnAlterarClick() override;
    void BtnApagarClick() override;
    void BtnPesquisaClick() override;
    void BtnRelatorioClick() override;

private:
    TDMRelatorio &m_dm;
};
