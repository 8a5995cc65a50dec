#pragma once

#include "uPesquisaPadrao.h"

#include <QPointer>

class TDMRelatorio;

// "Pesquisa Relatório": the standard search over QPesquisaRelatorio; "Imprimir" prints the
// selected report instead of the grid.
class TFPesquisaRelatorio : public TFPesquisaPadrao
{
    Q_OBJECT

public:
    explicit TFPesquisaRelatorio(TDMRelatorio &DM, QWidget *parent = nullptr);
    ~TFPesquisaRelatorio() override;

    QString ModuloRelatorio;
    QPointer<TDBGridC> DGListaModulo;

    void BtnNovoClick() override;
    void BtnAlterarClick() override;
    void BtnImprimirClick() override;

private:
    TDMRelatorio &m_dm;
};
