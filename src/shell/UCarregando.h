#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

enum class TTipoCarregando { TCInicio = 0, TCFim = 1 };

// The waiting window: a borderless, non-modal window with a status text and a progress bar
// that keeps cycling while the main thread handles events. It stays above the window the clerk
// works in (the modal dialog on top, else the active window) without taking its focus.
class TFCarregando : public QWidget
{
    Q_OBJECT

public:
    explicit TFCarregando(QWidget *parent = nullptr);

    QLabel *Label1() const { return m_label1; }
    QProgressBar *ProgressBar1() const { return m_progressBar1; }
    QTimer *Timer1() const { return m_timer1; }
    // "Desistir": shown only while the window waits for another workstation.
    QPushButton *BtnDesistir() const { return m_btnDesistir; }

    // One step of the bar: +5, back to 1 once it reaches the end.
    void Timer1Timer();

    // Asks for the text to be painted again; TextoNaTela is false until it was, on a window the
    // display shows.
    void PedePintura();
    bool TextoNaTela() const;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override;
    void hideEvent(QHideEvent *evento) override;

private:
    QLabel *m_label1 = nullptr;
    QProgressBar *m_progressBar1 = nullptr;
    QTimer *m_timer1 = nullptr;
    QPushButton *m_btnDesistir = nullptr;
    bool m_textoPintado = false;
};

// TCInicio shows the window (creating it when there is none; an open one keeps its text) and
// returns once the display shows it painted, or after two seconds at most; TCFim closes and frees
// it. Never throws: failures go to the error log only.
void Carregando(TTipoCarregando Tipo);

// Changes the status text of the open window and returns once the display shows it (bounded as
// TCInicio). Does nothing when no window is open or the text is empty.
void AtualizaTextoCarregando(const QString &Texto);

// The open waiting window, or nullptr.
TFCarregando *JanelaCarregando();

// A wait for another workstation: the waiting window shows Texto modal in front of the window
// the clerk works in (the active modal dialog, else the active window) at once, with the button
// "Desistir". FimEsperaCarregando gives the window back as it was before (closed, or with its
// text). Never throw: failures go to the error log only.
void InicioEsperaCarregando(const QString &Texto);
// Handles the pending events, the clerk's too (the window is modal); false once "Desistir" was
// pressed or the window is gone.
bool ContinuaEsperaCarregando();
void FimEsperaCarregando();
