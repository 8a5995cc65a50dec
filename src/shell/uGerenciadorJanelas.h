#pragma once

#include <QtGlobal>
#include <Qt>

#include <optional>

class QImage;
class QRect;
class QWidget;

// What the window manager is told about a window of the program: the buttons and menu of its
// title bar, and the window it stays above while it is open.

// The title bar a window manager reads from a window (the Motif hints most of them honour).
struct TDicasBarraTitulo
{
    quint32 funcoes = 0;
    quint32 decoracoes = 0;
    bool operator==(const TDicasBarraTitulo &) const = default;
};

namespace DicaBarraTitulo {
constexpr quint32 FuncRedimensiona = 0x02;
constexpr quint32 FuncMove = 0x04;
constexpr quint32 FuncMinimiza = 0x08;
constexpr quint32 FuncMaximiza = 0x10;
constexpr quint32 FuncFecha = 0x20;
constexpr quint32 DecBorda = 0x02;
constexpr quint32 DecAlca = 0x04;
constexpr quint32 DecTitulo = 0x08;
constexpr quint32 DecMenu = 0x10;
constexpr quint32 DecMinimiza = 0x20;
constexpr quint32 DecMaximiza = 0x40;
} // namespace DicaBarraTitulo

// The title bar of a window whose flags choose its buttons (Qt::CustomizeWindowHint with a
// title): a system menu, minimise and maximise only where the flags ask for them, moving always,
// resizing unless its size is fixed, and closing unless the window turns every close request
// down (`fechavel` false): a window without a close button still takes the window manager's
// close (Alt+F4, or the button the manager draws for it) to its own exit, and some managers
// offer neither without the function. Empty for any other window, which Qt describes well (Qt
// alone tells a window without buttons that every function, close included, is there).
std::optional<TDicasBarraTitulo> DicasBarraTitulo(Qt::WindowFlags flags, bool tamanhoFixo, bool fechavel);

// Marks a window that turns the window manager's close down for as long as it is open (a copy
// in progress): its title bar offers no close. Call it before the window is first shown.
void RecusaPedidoFechar(QWidget &janela);

// The title bar `janela` is given, as its flags, size and RecusaPedidoFechar make it
// (DicasBarraTitulo).
std::optional<TDicasBarraTitulo> DicasDaJanela(const QWidget &janela);

// The window `janela` was opened from and stays above: its parent's window; else the window in
// front (the modal one, or the active one), never itself nor one that stays above it. nullptr
// when there is none.
QWidget *JanelaDona(const QWidget &janela);

// Tells the window manager, before a dialog or tool window is mapped: the window it stays above
// (JanelaDona) and, under X11, its title bar (DicasBarraTitulo). Other windows are left alone.
void InformaGerenciadorJanelas(QWidget &janela);

// Returns once the display server has handled everything the program sent it (what it painted
// included). Under X11 a round trip; elsewhere nothing.
void SincronizaDisplay();

// What the screen shows in `area` of the screen of `janela` (device pixels, the screen's
// coordinates), read from the display's root window after everything the program sent before.
// A null image where the screen cannot be read so: not X11, a compositing manager drawing the
// screen, a pixel format other than 24 bits of colour.
QImage PixelsDaTela(const QWidget &janela, const QRect &area);
