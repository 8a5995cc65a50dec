#pragma once

#include "util/Respondedor.h"

#include <QDialog>
#include <QFont>
#include <QMargins>
#include <QSize>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The message dialog: borderless, modal, sized to its text and centred on the screen.
// One dialog lives for one question; a question asked while another is open (from a timer
// inside the modal loop) gets a dialog of its own.
class TFAlerta : public QDialog
{
    Q_OBJECT

public:
    explicit TFAlerta(QWidget *parent = nullptr);

    // Sets the text (untrimmed), the kind, the visible rows and the button captions.
    void Prepara(const QString &Texto, TTipoAlerta Tipo, const QString &CaptionConfirmar,
                 const QString &CaptionCancelar);

    bool Resposta() const { return m_resposta; }
    TTipoAlerta TipoAlerta() const { return m_tipoAlerta; }
    QLabel *Texto() const { return texto; }

protected:
    // Fonts and measures of one look of the dialog.
    struct TEstilo
    {
        QFont fonteTexto;
        QMargins margemTexto;
        QFont fonteRodape;
        int alturaRodape = 0;
        int margemInferiorRodape = 0;
        QFont fonteBotoes;
        int alturaBotoes = 0;
        QSize tamanhoConfirmar;
        QSize tamanhoCancelar;
        int margemConfirmar = 0;  // between BtnConfirmar and the centre line
        int margemCancelar = 0;   // between the centre line and BtnCancelar
    };
    TFAlerta(const TEstilo &estilo, const QString &nome, QWidget *parent);

    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void Cria(const TEstilo &estilo);
    QWidget *CriaBotoes(const TEstilo &estilo);
    void FormShow();
    bool FormKeyDown(const QKeyEvent &tecla);
    void BtnConfirmarClick();
    void BtnCancelarClick();
    void FechaSePressioneESC();

    QFrame *Panel2 = nullptr;
    QLabel *texto = nullptr;
    QLabel *Label2 = nullptr;
    QWidget *GridPanel1 = nullptr;
    QPushButton *BtnConfirmar = nullptr;
    QPushButton *BtnCancelar = nullptr;
    bool m_resposta = false;
    TTipoAlerta m_tipoAlerta = TTipoAlerta::TAPressioneESC;
};

// Shows the message on a new TFAlerta; true only when the first button was pressed.
// The dialog is gone when this returns, also when showing it threw.
bool ExibeAlertaPadrao(const QString &Texto, TTipoAlerta Tipo,
                       const QString &CaptionConfirmar = QString(),
                       const QString &CaptionCancelar = QString());

// Sizes the dialog to the text (trimmed for measuring, wrapped at half the screen width,
// at least 406 x 136) and centres it on the primary screen.
void AjustaTamanhoAlerta(TFAlerta &form, const QString &Texto);

// Runs one question on a prepared dialog and returns its answer.
bool MostraAlerta(TFAlerta &form, const QString &Texto, TTipoAlerta Tipo,
                  const QString &CaptionConfirmar, const QString &CaptionCancelar);
