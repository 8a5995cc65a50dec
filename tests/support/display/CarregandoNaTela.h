#pragma once

// Header only: for the display test programs of the shell and the layers above it.

#include "TelaReal.h"
#include "UCarregando.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QWindow>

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

// While it lives: once the program's active modal window is the one of that object name and the
// display shows it (mapped and viewable, exposed to Qt), runs `acao` on it once from within its
// modal loop, as the clerk's click there would, then closes it. One that does not show within
// ten seconds is closed unused.
class TNaJanelaModal
{
public:
    TNaJanelaModal(TTelaReal &tela, QString nome, std::function<void(QWidget &)> acao)
    {
        m_vigia.setInterval(10);
        QObject::connect(&m_vigia, &QTimer::timeout,
                         [this, &tela, nome = std::move(nome), acao = std::move(acao)] {
                             QPointer<QWidget> janela = QApplication::activeModalWidget();
                             const bool dela = janela && janela->objectName() == nome;
                             if (!dela && !m_prazo.hasExpired())
                                 return;
                             if (dela && !m_prazo.hasExpired()
                                 && (!janela->windowHandle() || !janela->windowHandle()->isExposed()
                                     || tela.Janela(janela->windowTitle()).isNull()))
                                 return;
                             m_vigia.stop();
                             if (dela && !m_prazo.hasExpired()) {
                                 m_executou = true;
                                 acao(*janela);
                             }
                             if (janela)
                                 janela->close();
                         });
        m_vigia.start();
    }
    bool Executou() const { return m_executou; }

private:
    QDeadlineTimer m_prazo{10000};
    QTimer m_vigia;
    bool m_executou = false;
};

// Shows `dialogo` modal and runs `acao` from within its modal loop once the display shows it.
inline void ExecutaNoModal(TTelaReal &tela, QDialog &dialogo, const std::function<void()> &acao)
{
    if (dialogo.objectName().isEmpty())
        dialogo.setObjectName(QStringLiteral("DialogoModalDoTeste"));
    TNaJanelaModal vigia(tela, dialogo.objectName(), [&](QWidget &) { acao(); });
    dialogo.exec();
    EXPECT_TRUE(vigia.Executou()) << "o diálogo modal não apareceu na tela";
}
