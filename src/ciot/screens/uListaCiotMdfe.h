#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TDBGridC;
enum class TAcaoNoCiot;

// Every CIOT row of one document, newest first, with the actions on them: generate, record an
// external CIOT, query, close or cancel at the provider, delete a local row, and read the
// stored request and answer. Uses DMCIOT's per-document query (the data module is created
// when missing).
class TFListaCiotMdfe : public QDialog
{
    Q_OBJECT
public:
    explicit TFListaCiotMdfe(QWidget *parent = nullptr);
    ~TFListaCiotMdfe() override;

    // Stores the document and sets the heading ("CIOTs do MDF-e 1234").
    void SetDocumento(const QString &TipoDoc, qint32 CodDoc);

    QLabel *lblTitulo = nullptr;
    TDBGridC *dbgLista = nullptr;
    QPushButton *btnGerar = nullptr;
    QPushButton *btnExterno = nullptr;
    QPushButton *btnConsultar = nullptr;
    QPushButton *btnEncerrar = nullptr;
    QPushButton *btnCancelar = nullptr;
    QPushButton *btnExcluir = nullptr;
    QPushButton *btnAtualizar = nullptr;
    QPushButton *btnFechar = nullptr;
    QMenu *pmLista = nullptr;
    QAction *miVisualizarRetorno = nullptr;

    void FormShow();
    void Recarregar();
    void btnGerarClick();
    void btnExternoClick();
    void btnConsultarClick();
    void btnEncerrarClick();
    void btnCancelarClick();
    void btnExcluirClick();
    void miVisualizarRetornoClick();

    // The text "Visualizar retorno" shows for the current row.
    QString TextoRetorno() const;
    // The viewer window of the current row, not yet shown (owned by the caller).
    QDialog *CriaVisualizador(QPlainTextEdit **texto = nullptr);

protected:
    void showEvent(QShowEvent *evento) override;
    void done(int resultado) override;

private:
    // The codciot of the row the clerk chose, read again (RegistroEscolhido), or 0 after telling
    // the user to select one or which one went.
    qint32 Selecionado();
    void AcaoProvedor(TAcaoNoCiot acao);

    QString FTipoDoc;
    qint32 FCodDoc = 0;
    bool m_mostrado = false;
};
