#pragma once

#include "uTelaPadrao.h"

#include "db/DataSet.h"

#include <QPointer>
#include <QStatusBar>
#include <QString>

#include <array>

class DataSource;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class TDBGridC;
class TDBLookupComboBoxC;

// A query parameter given by name, its value as text. A slot is used when both are set.
struct TParametroC
{
    QString Campo;
    QString valor;
};

// The 20 parameter slots of the list and search screens, indexed 1 to 20.
class TParametrosC
{
public:
    static constexpr int Quantidade = 20;

    // Throws Exception outside 1..20.
    TParametroC &operator[](int indice);
    const TParametroC &operator[](int indice) const;

    // Sets each used slot's parameter of the query to its value (as text). A slot whose name
    // the query lacks is skipped, or with Exige an Exception naming it, before any is set.
    void Aplica(DataSet &Consulta, bool Exige) const;

private:
    std::array<TParametroC, Quantidade> m_slots;
};

// A status bar of fixed panels (QLabel each); Panels(i) is 0-based.
class TStatusBarC : public QStatusBar
{
    Q_OBJECT

public:
    TStatusBarC(const QList<int> &larguras, QWidget *parent = nullptr);
    QLabel *Panels(int indice) const { return m_paineis.at(indice); }
    int PanelCount() const { return int(m_paineis.size()); }

private:
    QList<QLabel *> m_paineis;
};

// The standard list screen every module's list extends: frameless, 999 x 619, centred, modal.
// The module sets DGLista's data source, Modulo and the Parametros its query needs before
// showing it, and re-declares the button handlers (calling the base one first). Function
// keys F1-F9 run the button of the same hint while that button is not hidden; F5 reloads.
// Showing reads the saved layout and the ordering last in use; closing saves them.
class TFListaPadrao : public TTelaPadrao
{
    Q_OBJECT

public:
    explicit TFListaPadrao(QWidget *parent = nullptr);
    ~TFListaPadrao() override;

    QWidget *PainelRodape() const { return m_painelRodape; }
    QGroupBox *gbOrdenacao() const { return m_gbOrdenacao; }
    TDBLookupComboBoxC *dblOrdenacao() const { return m_dblOrdenacao; }
    QPushButton *BtnPrimeiro() const { return m_btnPrimeiro; }
    QPushButton *BtnAnterior() const { return m_btnAnterior; }
    QPushButton *BtnProximo() const { return m_btnProximo; }
    QPushButton *BtnUltimo() const { return m_btnUltimo; }
    QWidget *PainelLista() const { return m_painelLista; }
    TDBGridC *DGLista() const { return m_dgLista; }
    QWidget *PainelBotoes() const { return m_painelBotoes; }
    QPushButton *BtnNovo() const { return m_btnNovo; }
    QPushButton *BtnAlterar() const { return m_btnAlterar; }
    QPushButton *BtnApagar() const { return m_btnApagar; }
    QPushButton *BtnPesquisa() const { return m_btnPesquisa; }
    QPushButton *BtnHistorico() const { return m_btnHistorico; }
    QPushButton *BtnRelatorio() const { return m_btnRelatorio; }
    QPushButton *BtnSuporte() const { return m_btnSuporte; }
    QPushButton *BtnSair() const { return m_btnSair; }
    QPushButton *BtnContato() const { return m_btnContato; }
    TStatusBarC *StatusBar() const { return m_statusBar; }
    QMenu *PopupLayout() const { return m_popupLayout; }
    QAction *EditarLayoutdaGrida1() const { return m_editarLayout; }
    QAction *Ordenao1() const { return m_ordenao1; }
    // The module's orderings (:modulo) on the main connection, listed by dblOrdenacao.
    DataSet &QListaOrdenacao() { return m_qListaOrdenacao; }
    DataSource *DSListaOrdenacao() const { return m_dsListaOrdenacao; }

    QString Modulo;
    TParametrosC Parametros;
    int CodigoUltimaOrdenacao = 0;

    void FormShow() override;
    void FormClose() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    // Sets the parameters, opens or refreshes the grid's query (through its pager when the
    // grid has one), applies the remembered ordering, fills the status bar. Logs and shows
    // its failures.
    virtual void IniciaLista();
    virtual void PreencheStatusBar();
    virtual void DGListaDblClick();
    virtual void DGLista_04DepoisdeOrdenarLista();
    virtual void EditarLayoutdaGrida1Click();
    virtual void Ordenao1Click();
    virtual void dblOrdenacao_OnChange();
    virtual void BtnNovoClick();
    virtual void BtnAlterarClick();
    virtual void BtnApagarClick();
    virtual void BtnPesquisaClick();
    virtual void BtnHistoricoClick();
    virtual void BtnRelatorioClick();
    virtual void BtnSuporteClick();
    virtual void BtnSairClick();
    virtual void BtnContatoClick();
    virtual void BtnPrimeiroClick();
    virtual void BtnAnteriorClick();
    virtual void BtnProximoClick();
    virtual void BtnUltimoClick();

protected:
    void keyPressEvent(QKeyEvent *evento) override;

private:
    QPushButton *CriaBotao(QWidget *painel, const QString &nome, const QString &texto, const QString &dica);
    void Liga(QPushButton *botao, void (TFListaPadrao::*handler)());
    void Move(void (DataSet::*movimento)());
    // Panel 1: the rows of the list, or with a pager every row the query matches.
    void MostraRegistros();

    DataSet m_qListaOrdenacao;
    QWidget *m_painelRodape;
    QGroupBox *m_gbOrdenacao;
    TDBLookupComboBoxC *m_dblOrdenacao;
    QPushButton *m_btnPrimeiro;
    QPushButton *m_btnAnterior;
    QPushButton *m_btnProximo;
    QPushButton *m_btnUltimo;
    QWidget *m_painelLista;
    TDBGridC *m_dgLista;
    QWidget *m_painelBotoes;
    QPushButton *m_btnNovo;
    QPushButton *m_btnAlterar;
    QPushButton *m_btnApagar;
    QPushButton *m_btnPesquisa;
    QPushButton *m_btnHistorico;
    QPushButton *m_btnRelatorio;
    QPushButton *m_btnSuporte;
    QPushButton *m_btnSair;
    QPushButton *m_btnContato;
    TStatusBarC *m_statusBar;
    QMenu *m_popupLayout;
    QAction *m_editarLayout;
    QAction *m_ordenao1;
    DataSource *m_dsListaOrdenacao;
    QPointer<DataSource> m_fonteContada; // the grid source whose rows panel 1 counts
};

// The grid's dataset; nullptr without one.
DataSet *DataSetDoGrid(const TDBGridC &Grid);
