/*
 * Applies Enter as a focus move or a button click within one window. SetEnterAsTab puts the object
 * on the application as an event filter; eventFilter turns each key press meant for the form into
 * a character and passes it to DoEnterAsTab. A character that comes back null stops the event
 * there. The form's handler lives in a property of the form and is copied by the constructor, so
 * DefineKeyPress has to run first.
 */
#include "EnterTabC.h"

#include "Exception.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {
const char *const kKeyPreview = "keyPreview";
const char *const kKeyPress = "pandrivelKeyPress";

QWidget *Formulario(QObject *owner)
{
    auto *widget = qobject_cast<QWidget *>(owner);
    return widget && widget->isWindow() ? widget : nullptr;
}

TKeyPressEvent KeyPressDo(const QWidget *form)
{
    // With the property unset this gives an empty function, which callers must test before
    // calling.
    return form->property(kKeyPress).value<TKeyPressEvent>();
}

// The next control after the focused one in tab order that takes the focus by Tab.
void FocaProximo(QWidget *form)
{
    QWidget *atual = form->focusWidget() ? form->focusWidget() : form;
    // The focus chain is a ring: when nothing else qualifies the walk comes back to its start and
    // the focus stays put.
    for (QWidget *w = atual->nextInFocusChain(); w && w != atual; w = w->nextInFocusChain()) {
        if (w->window() == form && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool EhEnter(QChar key)
{
    return key == QChar(u'\r');
}
} // namespace

TEnterTabC::TEnterTabC(QObject *owner) : QObject(owner), m_form(Formulario(owner))
{
    if (!m_form)
        throw Exception(u"\"Owner\" do componente ZORoEnterTab deve ser do tipo TForm"_s);
    m_keyPreviewAnterior = m_form->property(kKeyPreview).toBool();
    m_keyPressAnterior = KeyPressDo(m_form);
}

TEnterTabC::~TEnterTabC()
{
    if (m_form) {
        m_form->setProperty(kKeyPreview, m_keyPreviewAnterior);
        DefineKeyPress(m_form, m_keyPressAnterior);
    }
}

void TEnterTabC::DefineKeyPress(QWidget *form, TKeyPressEvent handler)
{
    form->setProperty(kKeyPress, QVariant::fromValue(std::move(handler)));
}

void TEnterTabC::SetEnterAsTab(bool ligado)
{
    if (ligado == m_enterAsTab)
        return;
    m_enterAsTab = ligado;
    if (ligado) {
        m_form->setProperty(kKeyPreview, true);
        // On the application, since a filter on the form would not see keys sent to its child
        // controls.
        qApp->installEventFilter(this);
    } else {
        m_form->setProperty(kKeyPreview, m_keyPreviewAnterior);
        qApp->removeEventFilter(this);
    }
}

void TEnterTabC::DoEnterAsTab(QObject *sender, QChar &key)
{
    if (auto *form = Formulario(sender); form && EhEnter(key)) {
        auto *botao = qobject_cast<QAbstractButton *>(form->focusWidget());
        if (botao && m_allowDefault)
            botao->click();
        else
            FocaProximo(form);
    }
    if (m_keyPressAnterior)
        m_keyPressAnterior(sender, key);
    // Tested again because the earlier handler may have replaced the character.
    if (EhEnter(key))
        key = QChar();
}

bool TEnterTabC::eventFilter(QObject *alvo, QEvent *evento)
{
    // Each key reaches the filter once per widget it is offered to; only the first one counts.
    if (evento->type() != QEvent::KeyPress || !m_form || alvo != QApplication::focusWidget())
        return false;
    auto *widget = qobject_cast<QWidget *>(alvo);
    if (!widget || widget->window() != m_form)
        return false;
    auto *tecla = static_cast<QKeyEvent *>(evento);
    const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
    // Both Enter keys become '\r'; a key without text, such as an arrow, gives null and goes on
    // untouched.
    QChar key = enter ? QChar(u'\r') : (tecla->text().isEmpty() ? QChar() : tecla->text().at(0));
    if (key.isNull())
        return false;
    DoEnterAsTab(m_form, key);
    return key.isNull();
}
