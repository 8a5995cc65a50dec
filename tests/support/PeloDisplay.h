#pragma once

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Types a key as a display delivers it: the press and the release go to the window, which hands
// them to its focused control. The control is given the focus first.
inline void TeclaPelaJanela(QWidget &controle, Qt::Key tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier)
{
    controle.setFocus(Qt::OtherFocusReason);
    QWindow *janela = controle.window()->windowHandle();
    QTest::keyClick(janela, tecla, modificadores);
}

// Clicks a control as a display delivers it: the press and the release go to its window at the
// control's middle, and the window hands them to what lies there.
inline void CliquePelaJanela(QWidget &controle)
{
    QWidget *janela = controle.window();
    QTest::mouseClick(janela->windowHandle(), Qt::LeftButton, {}, controle.mapTo(janela, controle.rect().center()));
}

// How a test hands a key to a control: straight to it, or through its window as a display does.
enum class EntregaTecla { Controle, Janela };

inline void Tecla(EntregaTecla entrega, QWidget &controle, Qt::Key tecla,
                  Qt::KeyboardModifiers modificadores = Qt::NoModifier)
{
    if (entrega == EntregaTecla::Janela)
        TeclaPelaJanela(controle, tecla, modificadores);
    else
        QTest::keyClick(&controle, tecla, modificadores);
}

inline const char *NomeEntrega(EntregaTecla entrega)
{
    return entrega == EntregaTecla::Janela ? "PelaJanela" : "NoControle";
}

// The window manager's close (its close button, Alt+F4 under it, its menu): the display hands the
// window a close event, which reaches the widget as a spontaneous one.
inline void PedeFecharPelaJanela(QWidget &janela)
{
    QCloseEvent pedido;
    QCoreApplication::sendEvent(janela.window()->windowHandle(), &pedido);
}
