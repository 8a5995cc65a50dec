#pragma once

// For the test programs that run on the test display (tests/<layer>/display): the X server and
// window manager the test servers start, whose address is PANDRIVEL_TEST_DISPLAY.

#include <QImage>
#include <QRect>
#include <QString>

#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <thread>

struct xcb_connection_t;

// Fails the running test (under CI, or with the test servers up) or skips it when the program
// does not run on the test display or no window manager runs there. Call it from SetUp and
// check IsSkipped() and HasFatalFailure() after it.
void ExigeTelaReal();

// What the display's X server holds, read over a connection of the test's own: usable from any
// thread (one call at a time), also while the program's thread waits for a peer.
class TTelaReal
{
public:
    TTelaReal();
    ~TTelaReal();
    TTelaReal(const TTelaReal &) = delete;
    TTelaReal &operator=(const TTelaReal &) = delete;

    bool Conectada() const { return m_conexao != nullptr; }
    // Whether a window manager runs on the display (it names itself on the root window).
    bool TemGerenciadorJanelas();
    // Where the display shows the window of that title (_NET_WM_NAME, else WM_NAME), in screen
    // coordinates; empty when no such window is mapped and viewable. With `moldura`, the frame the
    // window manager put around it too.
    QRect Janela(const QString &titulo, QRect *moldura = nullptr);
    // The title of the window with the keyboard's focus (or of the nearest window holding it that
    // has one); empty when none has it.
    QString TituloDoFoco();
    // The title of the window that the window of that title is transient for (WM_TRANSIENT_FOR),
    // the one a window manager keeps it above; empty when it has none or is not mapped.
    QString TituloDaDona(const QString &titulo);
    // The screen's pixels in that rectangle, as the server holds them (a null image when the
    // server refuses).
    QImage Pixels(const QRect &area);
    // Types the key of that keysym (X11/keysymdef.h) through the server, as the keyboard does:
    // the window with the input focus gets it. False when the server has no such key or refuses.
    bool Tecla(quint32 keysym);
    // Types the keys together (pressed in order, released the other way round), as Alt+F4 is.
    bool Teclas(std::initializer_list<quint32> keysyms);
    // Asks the window manager to close the window of that title as a pager or a taskbar does
    // (_NET_CLOSE_WINDOW); the manager closes it only where it offers the window a close. False
    // when no such window is mapped or the server refuses.
    bool PedeFechar(const QString &titulo);
    // Whether the window manager offers to close the window of that title (_NET_WM_ACTION_CLOSE
    // among the actions it allows it, _NET_WM_ALLOWED_ACTIONS).
    bool OfereceFechar(const QString &titulo);
    // Covers `area` (in the window's own coordinates) of the X window `janela` with a white child
    // window of this connection's, which the program neither knows nor paints: what the program
    // paints there does not reach the screen until Descobre. 0 when the server refuses.
    quint32 Cobre(quint32 janela, const QRect &area);
    void Descobre(quint32 cobertura);

private:
    quint32 Atomo(const char *nome);
    QRect Geometria(quint32 janela);
    QString Titulo(quint32 janela);
    QRect Procura(quint32 janela, const QString &titulo, int profundidade, quint32 *topo, quint32 *achada = nullptr);

    std::mutex m_mutex;
    xcb_connection_t *m_conexao = nullptr;
    quint32 m_raiz = 0;
    quint32 m_nomeUtf8 = 0;
};

// Holds the display's window manager (PANDRIVEL_TEST_WM_PID) for `ms` from now, as a busy one
// does: meanwhile it maps no new window. It goes on at the end of that time, or when this goes.
class TGerenciadorOcupado
{
public:
    explicit TGerenciadorOcupado(int ms);
    ~TGerenciadorOcupado();
    TGerenciadorOcupado(const TGerenciadorOcupado &) = delete;
    TGerenciadorOcupado &operator=(const TGerenciadorOcupado &) = delete;

    // Whether the manager was held (its process was given).
    bool Parado() const { return m_pid > 0; }
    // Whether its time is over and it goes on.
    bool Solto();

private:
    void Solta();

    int m_pid = 0;
    std::mutex m_mutex;
    std::condition_variable m_fim;
    bool m_acabou = false;
    bool m_solto = false;
    std::thread m_relogio;
};

// The pixels of `obtida` that differ from `esperada` (same size) by more than a trace in some
// channel; -1 when the sizes differ.
int PixelsDiferentes(const QImage &obtida, const QImage &esperada);
// The pixels darker than mid-grey: drawn text on a light background.
int PixelsEscuros(const QImage &imagem);
