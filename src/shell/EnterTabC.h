#pragma once

#include <QMetaType>
#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

// The form's own key-press handler: the sender and the typed key, which it may change
// (a null character discards it).
using TKeyPressEvent = std::function<void(QObject *sender, QChar &key)>;
Q_DECLARE_METATYPE(TKeyPressEvent)

// Makes Enter act as Tab on its owner form: while EnterAsTab is on, the form previews every
// key typed in it; Enter on a focused button clicks it (with AllowDefault), elsewhere it moves
// the focus to the next control. The form's key-press handler, set before the component is
// made, still runs for every previewed key; Enter is then discarded. Destroying the component
// gives the form back its own key handling.
class TEnterTabC : public QObject
{
    Q_OBJECT

public:
    // Throws Exception when the owner is not a form (a window: dialog, main window ...).
    explicit TEnterTabC(QObject *owner);
    ~TEnterTabC() override;

    bool EnterAsTab() const { return m_enterAsTab; }
    void SetEnterAsTab(bool ligado);
    bool AllowDefault() const { return m_allowDefault; }
    void SetAllowDefault(bool permite) { m_allowDefault = permite; }

    // The handler installed on the form while EnterAsTab is on.
    void DoEnterAsTab(QObject *sender, QChar &key);

    // The key-press handler of a form; TEnterTabC remembers the one a form has when it is made.
    static void DefineKeyPress(QWidget *form, TKeyPressEvent handler);

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    QPointer<QWidget> m_form;
    bool m_enterAsTab = false;
    bool m_allowDefault = true;
    bool m_keyPreviewAnterior = false;
    TKeyPressEvent m_keyPressAnterior;
};
