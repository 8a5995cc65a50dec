#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class TCiotConfiguracao;
class TDMqxCiot;

// Edits the one CIOT configuration row (the first of ciot_configuracao): route, provider,
// environment, the provider's credentials, and for the agency the client certificate and an
// optional address. Nothing is written until "Confirmar". The password is shown masked and
// stored as typed.
class TFConfigCiot : public QDialog
{
    Q_OBJECT
public:
    explicit TFConfigCiot(QWidget *parent = nullptr);
    ~TFConfigCiot() override;

    QComboBox *cbRota = nullptr;
    QComboBox *cbIpef = nullptr;
    QComboBox *cbAmbiente = nullptr;
    QLineEdit *edtUsuario = nullptr;
    QLineEdit *edtSenha = nullptr;
    QLineEdit *edtIntegrador = nullptr;
    QLineEdit *edtToken = nullptr;
    QLineEdit *edtCertSerie = nullptr;
    QPushButton *btnSelCert = nullptr;
    QLineEdit *edtUrlCustom = nullptr;
    QPushButton *btnConfirmar = nullptr;
    QPushButton *btnCancelar = nullptr;
    QPushButton *btnConsultarTransportador = nullptr;

    void FormShow();
    void cbRotaChange();
    void btnConfirmarClick();
    void btnCancelarClick();
    void btnSelCertClick();
    void btnConsultarTransportadorClick();

    const TCiotConfiguracao *Config() const { return FConfig.get(); }

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void Carregar();

    std::unique_ptr<TCiotConfiguracao> FConfig;
    int FEmpresaID = 0;
    std::unique_ptr<TDMqxCiot> FDMCiot;
    bool m_mostrado = false;
};
