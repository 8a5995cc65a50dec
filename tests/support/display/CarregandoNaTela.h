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
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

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
// paints that text (not what lay beneath, nor an earlier text). With `espera`, the window of a wait
// for another workstation: taller, with room for four lines and "Desistir".
inline void ConfereTextoNaTela(const TVistaCarregando &vista, const QString &texto, bool espera = false)
{
    const QSize tamanho = espera ? QSize(512, 240) : QSize(512, 159);
    ASSERT_FALSE(vista.janela.isNull()) << "a janela \"Carregando\" não estava na tela";
    ASSERT_EQ(vista.janela.size(), tamanho);
    ASSERT_EQ(vista.pixels.size(), vista.janela.size());
    TFCarregando modelo;
    if (espera) {
        modelo.BtnDesistir()->show();
        modelo.Label1()->setFixedHeight(110);
        modelo.setFixedSize(tamanho);
    }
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

// While it lives: the waiting window's place is covered (TTelaReal::Cobre) for `ms` from the moment
// the window shows (from now, when it is open), as a window manager that lost what the program
// painted leaves it, then uncovered.
class TCoberturaCarregando : public QObject
{
public:
    TCoberturaCarregando(TTelaReal &tela, int ms) : m_tela(tela), m_ms(ms)
    {
        if (TFCarregando *janela = JanelaCarregando(); janela && janela->isVisible())
            Cobre(*janela);
        else
            qApp->installEventFilter(this);
    }
    ~TCoberturaCarregando() override
    {
        qApp->removeEventFilter(this);
        if (m_relogio.joinable())
            m_relogio.join();
    }
    bool Coberta() const { return m_cobertura != 0; }
    // Set just before the cover goes: the program cannot have seen its place uncovered before.
    bool Descoberta() const { return m_descoberta; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Show && !m_cobertura)
            if (auto *janela = qobject_cast<TFCarregando *>(objeto))
                Cobre(*janela);
        return false;
    }

private:
    void Cobre(TFCarregando &janela)
    {
        m_cobertura = m_tela.Cobre(quint32(janela.winId()), QRect(QPoint(), janela.size()));
        if (!m_cobertura)
            return;
        m_relogio = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_ms));
            m_descoberta = true;
            m_tela.Descobre(m_cobertura);
        });
    }

    TTelaReal &m_tela;
    int m_ms;
    quint32 m_cobertura = 0;
    std::atomic<bool> m_descoberta{false};
    std::thread m_relogio;
};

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
