#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The login window. When shown it runs the version check, lists the company databases and,
// with an automatic login in "arquivo.ini" (bd/usuario and bd/senha both set), confirms by
// itself once Timer1 fires. Confirming points the main connection at the chosen company and
// upgrades it, then checks user and password exactly as typed against funcionario; only an
// authenticated user gets the tax-reform switch, the reopened company queries and the
// issuing-company register. Accepted after a successful check, rejected by "C&ancelar" or
// when the company list cannot be built.
class TFLogin : public QDialog
{
    Q_OBJECT

public:
    explicit TFLogin(QWidget *parent = nullptr);

    // Interval 3000 ms, single shot; tests may shorten it before showing the window.
    QTimer *Timer1() const { return m_timer1; }

    void BtnConfirmarClick();
    void BtnCancelarClick();
    void PngBitBtn1Click();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void Cria();
    QWidget *CriaBotoes();
    void FormShow();
    void PreencheEmpresas(int selecionada);
    void EmpresaEscolhida(int indice);
    bool SenhaConfere();

    QLineEdit *m_edtUsuario = nullptr;
    QLineEdit *m_edtSenha = nullptr;
    QComboBox *m_dbLookupComboBox1 = nullptr;
    QPushButton *m_btnConfirmar = nullptr;
    QPushButton *m_btnCancelar = nullptr;
    QPushButton *m_pngBitBtn1 = nullptr;
    QLabel *m_image2 = nullptr;
    QTimer *m_timer1 = nullptr;
    QString m_usuarioIni;
    QString m_senhaIni;
    bool m_mostrada = false;
};
