#pragma once

// Header only: for the display test programs of the shell and the layers above it.

#include "TelaReal.h"
#include "UCarregando.h"

#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

#include <functional>

// The waiting window as the display showed it at one moment.
struct TVistaCarregando
{
    QRect janela;  // where it was on the screen; empty when it was not shown
    QImage pixels; // what the screen held there
};

inline TVistaCarregando VeCarregando(TTelaReal &tela)
{
    const QRect janela = tela.Janela(QStringLiteral("Carregando"));
    return {janela, janela.isNull() ? QImage() : tela.Pixels(janela)};
}

// The display showed the waiting window with `texto` painted in its status line, as the program
// paints that text (not what lay beneath, nor an earlier text).
inline void ConfereTextoNaTela(const TVistaCarregando &vista, const QString &texto)
{
    ASSERT_FALSE(vista.janela.isNull()) << "a janela \"Carregando\" não estava na tela";
    ASSERT_EQ(vista.janela.size(), QSize(512, 159));
    ASSERT_EQ(vista.pixels.size(), vista.janela.size());
    TFCarregando modelo;
    modelo.Label1()->setText(texto);
    modelo.layout()->activate();
    const QRect rotulo(modelo.Label1()->mapTo(&modelo, QPoint()), modelo.Label1()->size());
    const QImage esperado = modelo.grab().toImage().copy(rotulo);
    ASSERT_GT(PixelsEscuros(esperado), 100);
    EXPECT_LE(PixelsDiferentes(vista.pixels.copy(rotulo), esperado), rotulo.width() * rotulo.height() / 100)
        << "a tela não mostrava \"" << texto.toStdString() << "\"";
}

// How long the window manager is held as an action starts: it maps the waiting window only after
// the program's first passes over its events, as a busy one does, and well within the program's
// wait for it.
inline constexpr int kGerenciadorOcupadoMs = 500;

// Runs `acao` with the window manager busy as it starts.
inline void ComGerenciadorOcupado(const std::function<void()> &acao)
{
    TGerenciadorOcupado ocupado(kGerenciadorOcupadoMs);
    EXPECT_TRUE(ocupado.Parado()) << "sem o processo do gerenciador de janelas (PANDRIVEL_TEST_WM_PID)";
    acao();
}
