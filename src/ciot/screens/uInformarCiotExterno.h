#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Records a CIOT generated in another system for a document: one new ciot row with the route
// "Externo" and the status "Gerado", without any call to a provider. The date is typed in the
// Brazilian form and may lie at most one day ahead of the clock. The row is saved under the
// manifest's session lock, and not when the contractor typed already has a CIOT in force on the
// manifest (the check a generation makes) or another workstation keeps the manifest: the screen
// says why and stays open.
class TFInformarCiotExterno : public QDialog
{
    Q_OBJECT
public:
    explicit TFInformarCiotExterno(QWidget *parent = nullptr);

    void SetDocumento(const QString &TipoDoc, qint32 CodDoc);
    // Keeps the digits of the CPF/CNPJ and the trimmed name.
    void SetContratanteSugerido(const QString &Cnpj, const QString &Nome);

    QLabel *lblTitulo = nullptr;
    QLineEdit *edtNumero = nullptr;
    QLineEdit *edtCnpjCpf = nullptr;
    QLabel *lblNomeContratante = nullptr;
    QComboBox *cbIpef = nullptr;
    QLineEdit *edtProtocolo = nullptr;
    QLineEdit *edtDataGeracao = nullptr;
    QPushButton *btnConfirmar = nullptr;
    QPushButton *btnCancelar = nullptr;

    void FormShow();
    void btnConfirmarClick();
    void btnCancelarClick();

protected:
    void showEvent(QShowEvent *evento) override;

private:
    bool Falha(const QString &mensagem, QWidget *campo);

    QString FTipoDoc;
    qint32 FCodDoc = 0;
    QString FCnpjSugerido;
    QString FNomeContratanteSugerido;
    bool m_mostrado = false;
};
