#pragma once

// Header only: the test support library does not link the shell.

#include "UCarregando.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

// How a wait for another workstation showed: whether the waiting window became the active and
// the modal window, its text, and how long after the action began it showed its "Desistir"
// (-1: never).
struct TEsperaNaFrente
{
    bool naFrente = false;
    QString frente; // the active modal widget and the active window, by object name
    QString texto;
    qint64 ms = -1;
};

// Runs acao, which waits for another workstation; once the waiting window offers "Desistir" and
// is in front (the platform activates windows by events: a second at most), notes how it shows
// and presses the button.
inline TEsperaNaFrente DesisteDaEspera(const std::function<void()> &acao)
{
    TEsperaNaFrente vista;
    bool desistiu = false;
    QElapsedTimer relogio;
    relogio.start();
    QTimer vigia;
    vigia.setInterval(10);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        TFCarregando *janela = JanelaCarregando();
        if (desistiu || !janela || !janela->BtnDesistir()->isVisible())
            return;
        if (vista.ms < 0)
            vista.ms = relogio.elapsed();
        vista.naFrente = janela->isVisible() && QApplication::activeModalWidget() == janela
            && QApplication::activeWindow() == janela;
        if (!vista.naFrente && relogio.elapsed() - vista.ms < 1000)
            return;
        const auto nome = [](const QWidget *w) { return w ? w->objectName() : QStringLiteral("nenhuma"); };
        vista.frente = nome(QApplication::activeModalWidget()) + QLatin1Char('/') + nome(QApplication::activeWindow());
        vista.texto = janela->Label1()->text();
        desistiu = true;
        QTest::mouseClick(janela->BtnDesistir(), Qt::LeftButton);
    });
    vigia.start();
    acao();
    return vista;
}
