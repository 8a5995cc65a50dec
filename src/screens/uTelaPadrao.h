#pragma once

#include <QDialog>
#include <QList>

#include <functional>

class QObject;

// The base of every standard screen. The objectName is the component name ("FCadastroPadrao").
// Key preview: FormKeyDown sees each key typed in the screen before the focused control does
// (an embedded screen first, then the screens around it); a handler that sets Key to 0 takes
// the key. A screen that only its buttons may close (FechaSoPorBotoes) refuses Esc and close
// events; a close request from the window manager (its close button, Alt+F4) goes to
// PedidoFechar, the screen's own exit. Fecha() still closes it.
class TTelaPadrao : public QDialog
{
    Q_OBJECT

public:
    explicit TTelaPadrao(QWidget *parent = nullptr);
    ~TTelaPadrao() override;

    // The objects of the screen depth-first in creation order; an embedded screen is listed
    // but not entered (its objects are its own).
    QList<QObject *> Componentes() const;
    // The first component of that type and name; nullptr when none.
    template<typename T>
    T *Componente(const QString &nome) const
    {
        for (QObject *o : Componentes()) {
            if (auto *c = qobject_cast<T *>(o); c && c->objectName() == nome)
                return c;
        }
        return nullptr;
    }

    // Takes the focus from the active control, first writing its pending text to its field.
    // Throws what the field throws (the focus then stays).
    void TiraFoco();

    bool FechaSoPorBotoes() const { return m_soPorBotoes; }
    void SetFechaSoPorBotoes(bool ligado) { m_soPorBotoes = ligado; }
    // Closes the screen (also one that only its buttons may close) with the modal result.
    void Fecha(int resultado = QDialog::Rejected);

    // Handlers named as in the screens; the derived screens re-declare them.
    virtual void FormShow() { }
    // Key is the Qt key code; 0 takes the key.
    virtual void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift);
    virtual void FormClose() { }
    // A close request from the window manager on a screen that only its buttons may close: the
    // screen answers it as its own exit button would. The base ignores it.
    virtual void PedidoFechar() { }

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    void done(int resultado) override;

private:
    bool m_soPorBotoes = false;
    bool m_fechando = false;
};

// Runs a screen handler from Qt's event loop: an exception is written to the error log under
// the module and routine names and shown; false then.
bool ExecutaHandler(const QString &modulo, const QString &funcao, const std::function<void()> &corpo);
