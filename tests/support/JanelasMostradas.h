#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QStringList>
#include <QWidget>

// Every window shown while it lives, modal or not, also one closed again before the test looks:
// its title and the texts of its labels, on one line, in the order they were shown.
class JanelasMostradas : public QObject
{
public:
    JanelasMostradas() { QCoreApplication::instance()->installEventFilter(this); }
    ~JanelasMostradas() override { QCoreApplication::instance()->removeEventFilter(this); }
    JanelasMostradas(const JanelasMostradas &) = delete;
    JanelasMostradas &operator=(const JanelasMostradas &) = delete;

    const QStringList &Janelas() const { return m_janelas; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() != QEvent::Show || !objeto->isWidgetType())
            return false;
        const auto *janela = static_cast<QWidget *>(objeto);
        if (!janela->isWindow())
            return false;
        QStringList partes{janela->windowTitle()};
        for (const QLabel *rotulo : janela->findChildren<QLabel *>())
            partes << rotulo->text();
        m_janelas << partes.join(QStringLiteral(" | "));
        return false;
    }

private:
    QStringList m_janelas;
};
