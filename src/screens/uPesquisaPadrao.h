#pragma once

#include "uListaPadrao.h"
#include "uTelaPadrao.h"

#include "db/DataSet.h"

#include <QPointer>
#include <QString>

class DataSource;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TDBGridC;
class TDBLookupComboBoxC;

// The standard search screen every module's search extends: the module links DSPesquisa to
// its search query and sets CampoCodigo, Modulo (and ListaChamada, Campo, Parametros) before
// showing it modally. The user narrows the rows by the sorted columns (simple page), by words
// over every visible column (advanced page) or by typed filters added to the query's SQL
// (filter page), and confirms a row (Confirmar, F9, Enter in the grid): codigo then holds its
// key and ValorCampo the text of Campo; the row is read again first, and with none chosen (the
// chosen one went) the clerk is asked for one and the search stays open. Esc, closing and a
// confirm on no rows give codigo 0.
// Closing drops the filters and puts the query's SQL back, and refreshes the calling list
// when its row count differs from the search's.
class TFPesquisaPadrao : public TTelaPadrao
{
    Q_OBJECT

public:
    explicit TFPesquisaPadrao(QWidget *parent = nullptr);
    ~TFPesquisaPadrao() override;

    QWidget *Panel1() const { return m_panel1; }
    QTabWidget *PcTipoPesquisa() const { return m_pcTipoPesquisa; }
    QWidget *TabPesquisaSimples() const { return m_tabSimples; }
    QWidget *TabPesquisaAvancada() const { return m_tabAvancada; }
    QWidget *TabFiltro() const { return m_tabFiltro; }
    QLabel *lbPesquisaSimples() const { return m_lbPesquisaSimples; }
    QLineEdit *edtPesquisaSimples() const { return m_edtPesquisaSimples; }
    QLineEdit *edtPesquisaAvancada() const { return m_edtPesquisaAvancada; }
    TDBLookupComboBoxC *dblOrdenacao() const { return m_dblOrdenacao; }
    TDBLookupComboBoxC *DBLookupComboBoxC1() const { return m_dbLookupColunas; }
    QPushButton *btnAdicionarFiltro() const { return m_btnAdicionarFiltro; }
    QPushButton *btnLimparFiltro() const { return m_btnLimparFiltro; }
    QPlainTextEdit *mFiltroAplicado() const { return m_mFiltroAplicado; }
    QPushButton *BtnConfirma() const { return m_btnConfirma; }
    QPushButton *BtnAlterar() const { return m_btnAlterar; }
    QPushButton *BtnNovo() const { return m_btnNovo; }
    QPushButton *BtnImprimir() const { return m_btnImprimir; }
    QPushButton *BtnPesquisar() const { return m_btnPesquisar; }
    QWidget *Panel2() const { return m_panel2; }
    TDBGridC *DGLista() const { return m_dgLista; }
    DataSource *DSPesquisa() const { return m_dsPesquisa; }
    QMenu *PopupMenu1() const { return m_popupMenu1; }
    QAction *EditarLista1() const { return m_editarLista1; }
    QAction *Ordenao1() const { return m_ordenao1; }
    DataSet &QListaOrdenacao() { return m_qListaOrdenacao; }
    DataSource *DSListaOrdenacao() const { return m_dsListaOrdenacao; }
    // The grid's visible columns for the filter page: campo, caption, tipo.
    DataSet &QListaColunas() { return m_qListaColunas; }
    DataSource *DSListaColunas() const { return m_dsListaColunas; }

    int codigo = 0;
    QString CampoCodigo;
    // The calling list's data source, or none. Borrowed.
    QPointer<DataSource> ListaChamada;
    QString Modulo;
    int CodigoUltimaOrdenacao = 0;
    TParametrosC Parametros;
    QString SqlOriginal;
    // The typed filters' conditions joined by " and " (added to the WHERE of SqlOriginal), or empty.
    QString parametro;
    QString Campo;
    QString ValorCampo;

    void FormShow() override;
    void FormClose() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    // Clears the in-memory filter, sets the parameters (a slot naming a parameter the query
    // lacks fails before the query opens), opens the query, applies the remembered ordering.
    // Logs and shows its failures.
    virtual void IniciaLista();
    virtual void MudaLabelPesquisar();
    virtual void BtnConfirmaClick();
    virtual void BtnPesquisarClick();
    virtual void BtnImprimirClick();
    virtual void BtnNovoClick();
    virtual void BtnAlterarClick();
    virtual void edtPesquisaSimplesChange();
    virtual void edtPesquisaAvancadaKeyPress();
    virtual void DGListaKeyPress();
    virtual void DGListaDblClick();
    virtual void DGLista_04DepoisdeOrdenarLista();
    virtual void PcTipoPesquisaChange();
    virtual void btnAdicionarFiltroClick();
    virtual void btnLimparFiltroClick();
    virtual void dblOrdenacao_OnChange();
    virtual void EditarLista1Click();
    virtual void Ordenao1Click();

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    // The search query; Exception without one.
    DataSet &Consulta() const;
    // Rebuilds the query's sort from a sorted title of the grid; false when there is none or
    // the grid is paged.
    bool RestauraOrdenacaoTitulo();
    QPushButton *CriaBotao(QWidget *painel, const QString &nome, const QString &texto, const QString &dica);
    void Liga(QPushButton *botao, void (TFPesquisaPadrao::*handler)());
    void CriaPaginas();

    DataSet m_qListaOrdenacao;
    DataSet m_qListaColunas;
    QWidget *m_panel1;
    QTabWidget *m_pcTipoPesquisa;
    QWidget *m_tabSimples;
    QWidget *m_tabAvancada;
    QWidget *m_tabFiltro;
    QLabel *m_lbPesquisaSimples;
    QLineEdit *m_edtPesquisaSimples;
    QLineEdit *m_edtPesquisaAvancada;
    TDBLookupComboBoxC *m_dblOrdenacao;
    TDBLookupComboBoxC *m_dbLookupColunas;
    QPushButton *m_btnAdicionarFiltro;
    QPushButton *m_btnLimparFiltro;
    QPlainTextEdit *m_mFiltroAplicado;
    QPushButton *m_btnConfirma;
    QPushButton *m_btnAlterar;
    QPushButton *m_btnNovo;
    QPushButton *m_btnImprimir;
    QPushButton *m_btnPesquisar;
    QWidget *m_panel2;
    TDBGridC *m_dgLista;
    DataSource *m_dsPesquisa;
    QMenu *m_popupMenu1;
    QAction *m_editarLista1;
    QAction *m_ordenao1;
    DataSource *m_dsListaOrdenacao;
    DataSource *m_dsListaColunas;
};
