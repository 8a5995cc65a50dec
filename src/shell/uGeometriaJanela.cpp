#include "uGeometriaJanela.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {
// A window manager's usual frame: a title bar and thin borders.
constexpr QMargins kMolduraMinima(4, 30, 4, 4);
} // namespace

QMargins MolduraJanela(const QWidget &janela)
{
    if (janela.windowFlags() & Qt::FramelessWindowHint)
        return {};
    QMargins informada;
    const QWindow *propria = janela.windowHandle();
    if (propria && !propria->frameMargins().isNull()) {
        informada = propria->frameMargins();
    } else {
        for (const QWindow *outra : QGuiApplication::topLevelWindows()) {
            if (outra == propria || !outra->isVisible() || (outra->flags() & Qt::FramelessWindowHint)
                || (outra->type() != Qt::Window && outra->type() != Qt::Dialog))
                continue;
            if (!outra->frameMargins().isNull()) {
                informada = outra->frameMargins();
                break;
            }
        }
    }
    return QMargins(std::max(informada.left(), kMolduraMinima.left()), std::max(informada.top(), kMolduraMinima.top()),
                    std::max(informada.right(), kMolduraMinima.right()),
                    std::max(informada.bottom(), kMolduraMinima.bottom()));
}

QRect GeometriaNaTela(const QRect &cliente, const QMargins &moldura, const QSize &minimo, const QRect &disponivel)
{
    const QSize maximo = disponivel.size().shrunkBy(moldura).expandedTo(minimo);
    QRect fora = cliente.marginsAdded(moldura);
    if (cliente.width() > maximo.width() || cliente.height() > maximo.height()) {
        fora.setSize(cliente.size().boundedTo(maximo).grownBy(moldura));
        fora.moveCenter(disponivel.center());
    }
    // Past an edge: moved in; a window larger than the area keeps its title bar and left edge in.
    if (fora.right() > disponivel.right())
        fora.moveRight(disponivel.right());
    if (fora.bottom() > disponivel.bottom())
        fora.moveBottom(disponivel.bottom());
    if (fora.left() < disponivel.left())
        fora.moveLeft(disponivel.left());
    if (fora.top() < disponivel.top())
        fora.moveTop(disponivel.top());
    return fora.marginsRemoved(moldura);
}

void CentraNaTela(QWidget &janela)
{
    const QScreen *tela = janela.screen() ? janela.screen() : QGuiApplication::primaryScreen();
    if (!tela)
        return;
    const QRect area = tela->availableGeometry();
    const QMargins moldura = MolduraJanela(janela);
    QRect fora = QRect(QPoint(), janela.size()).marginsAdded(moldura);
    fora.moveCenter(area.center());
    // The client's geometry: a position given by move() is taken as the frame's, and a window
    // manager puts the frame there, the client a title bar lower.
    janela.setGeometry(GeometriaNaTela(fora.marginsRemoved(moldura), moldura, janela.minimumSize(), area));
}
