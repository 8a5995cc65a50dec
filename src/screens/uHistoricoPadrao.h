#pragma once

#include "uTelaPadrao.h"

#include "db/DataSet.h"

#include <QDate>
#include <QGroupBox>

#include <functional>

class DataSource;
class QButtonGroup;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TDBGridC;
class TDBMemoC;

// A group box of radio buttons, one chosen: ItemIndex. Click() fires when the user chooses.
class TRadioGroupC : public QGroupBox
{
    Q_OBJECT

public:
    TRadioGroupC(const QString &titulo, const QStringList &itens, QWidget *parent = nullptr);

    int ItemIndex() const;
    // Chooses an item without firing Click.
    void SetItemIndex(int indice);
    QString Item(int indice) const;

Q_SIGNALS:
    void Click();

private:
    QButtonGroup *m_grupo;
};

// The standard history screen: a module's audit rows of a period, of the logged-in employee
// or (after an administrator's authorisation) of all, of the selected record or all, with an
// in-memory text search; a double click shows one row's full report. The module links
// dsHistoricoRegistro to its history query (see PreparaConsultaHistorico).
class TFHistoricoPadrao : public TTelaPadrao
{
    Q_OBJECT

public:
    explicit TFHistoricoPadrao(QWidget *parent = nullptr);

    QString modulo;
    int CodigoSelecionado = 0;
    int codigoultimaordenacao = 0;
    // Today's date; tests give their own.
    std::function<QDate()> Hoje = [] { return QDate::currentDate(); };

    DataSource *dsHistoricoRegistro() const { return m_ds; }
    TDBGridC *DGLista() const { return m_grid; }
    QDateEdit *dtInicial() const { return m_dtInicial; }
    QDateEdit *dtFinal() const { return m_dtFinal; }
    TRadioGroupC *rgUsuario() const { return m_rgUsuario; }
    TRadioGroupC *rgFiltroRegistro() const { return m_rgFiltroRegistro; }
    QLineEdit *edtFiltro() const { return m_edtFiltro; }

    void FormShow() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    virtual void FiltrarHistoricoRegistro();
    virtual void btnFiltroDataClick();
    virtual void rgUsuarioClick();
    virtual void rgFiltroRegistroClick();
    virtual void rgTipoRegistroClick();
    virtual void edtFiltroChange();
    virtual void DGListaDblClick();
    virtual void VisualizaHistorico();

private:
    QTabWidget *m_pageControl;
    QDateEdit *m_dtInicial;
    QDateEdit *m_dtFinal;
    QPushButton *m_btnFiltroData;
    TRadioGroupC *m_rgUsuario;
    TRadioGroupC *m_rgFiltroRegistro;
    QLineEdit *m_edtFiltro;
    TDBGridC *m_grid;
    DataSource *m_ds;
};

// "Visualizar": the report of the history's current row, read-only; Esc closes it.
class TFVisualizaHistoricoRegistro : public TTelaPadrao
{
    Q_OBJECT

public:
    explicit TFVisualizaHistoricoRegistro(QWidget *parent = nullptr);
    TDBMemoC *dbmHistorico() const { return m_memo; }
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;

private:
    TDBMemoC *m_memo;
};

// Sets a module's history query to the contract of the history screen: the audit rows of
// `modulo` with their employee and, as `CampoNome`, the record's current `CampoNome` of
// `Tabela` ("Excluído" for a record that no longer exists). Table and field names must be
// plain identifiers (Exception otherwise).
void PreparaConsultaHistorico(DataSet &Consulta, const QString &Tabela, const QString &CampoCodigo,
                              const QString &CampoNome, const QString &RotuloNome);
