#pragma once

#include "uHistoricoPadrao.h"
#include "uListaBasicoPadrao.h"
#include "uListaPadrao.h"

#include <QPointer>

class QPushButton;
struct TDMCampos_Ordenacao;
struct TDMOrdenacao;

// "Lista Ordenação Filtro": the orderings of ModuloOrigem, over DSListaOrdenacao of the data
// module, with Novo, Alterar, Excluir and Histórico. DGListaOrigem is the calling screen's
// grid, whose columns the orderings choose from (borrowed).
class TFListaOrdenacao : public TFListaPadrao
{
    Q_OBJECT

public:
    explicit TFListaOrdenacao(TDMOrdenacao &DM, QWidget *parent = nullptr);
    ~TFListaOrdenacao() override;

    QString ModuloOrigem;
    QPointer<TDBGridC> DGListaOrigem;

    void BtnNovoClick() override;
    void BtnAlterarClick() override;
    void BtnApagarClick() override;
    void BtnHistoricoClick() override;

private:
    TDMOrdenacao &m_dm;
};

// "Campos Ordenação": the columns of one ordering (CodigoPai) inside its register screen, in
// posicao order, with Subir and Descer; no title sorting.
class TFListaCampos_Ordenacao : public TFListaBasicoPadrao
{
    Q_OBJECT

public:
    explicit TFListaCampos_Ordenacao(TDMCampos_Ordenacao &DM, QWidget *parent = nullptr);
    ~TFListaCampos_Ordenacao() override;

    QWidget *Panel1() const { return m_panel1; }
    QPushButton *BtnSubir() const { return m_btnSubir; }
    QPushButton *BtnDescer() const { return m_btnDescer; }
    QPointer<TDBGridC> DGListaOrigem;

    void BtnNovoClick() override;
    void BtnAlterarClick() override;
    void BtnApagarClick() override;
    virtual void BtnSubirClick();
    virtual void BtnDescerClick();

private:
    TDMCampos_Ordenacao &m_dm;
    QWidget *m_panel1;
    QPushButton *m_btnSubir;
    QPushButton *m_btnDescer;
};

// "Histórico Ordenação Filtro": the audit rows of the orderings.
class TFHistoricoOrdenacao : public TFHistoricoPadrao
{
    Q_OBJECT

public:
    explicit TFHistoricoOrdenacao(TDMOrdenacao &DM, QWidget *parent = nullptr);
    ~TFHistoricoOrdenacao() override;
};
