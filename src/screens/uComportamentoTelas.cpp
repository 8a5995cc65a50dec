#include "uComportamentoTelas.h"

#include "uGerenciadorJanelas.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

namespace {
const QLocale &LocaleTelas()
{
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    return brasil;
}

// The windows the program lays out itself; pop-ups, tool tips and menus are left to Qt.
bool JanelaDaTela(const QWidget &w)
{
    switch (w.windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool: return true;
    default: return false;
    }
}

// Where a window the program has not placed opens: centred over its parent's window, else in the
// middle of the area (a window without a parent stays above the window it was opened from, but
// opens where the screens open, on the screen's centre).
QPoint CentroDe(const QWidget &janela, const QRect &area)
{
    if (const QWidget *pai = janela.parentWidget(); pai && pai->window()->isVisible())
        return pai->window()->geometry().center();
    return area.center();
}

// Whether the wheel over this control would change its value.
bool MudaPelaRoda(const QObject *o)
{
    return qobject_cast<const QComboBox *>(o) || qobject_cast<const QAbstractSpinBox *>(o);
}

class TComportamentoTelas : public QObject
{
public:
    static void Instala()
    {
        static QPointer<TComportamentoTelas> filtro;
        if (!filtro && qApp) {
            filtro = new TComportamentoTelas(qApp);
            qApp->installEventFilter(filtro);
        }
    }

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        switch (evento->type()) {
        case QEvent::Polish:
            Prepara(alvo);
            return false;
        case QEvent::Show:
            if (auto *w = qobject_cast<QWidget *>(alvo); w && w->isWindow()) {
                if (!evento->spontaneous())
                    InformaGerenciadorJanelas(*w);
                AjustaJanelaATela(*w);
            }
            return false;
        case QEvent::Wheel:
            if (!MudaPelaRoda(alvo) || static_cast<QWidget *>(alvo)->hasFocus())
                return false;
            RolaAFormaEmVolta(*static_cast<QWidget *>(alvo), *static_cast<QWheelEvent *>(evento));
            return true;
        default: return false;
        }
    }

private:
    using QObject::QObject;

    // The wheel over an unfocused control scrolls the form around it (the nearest scrolled area
    // of its window); the control keeps its value.
    static void RolaAFormaEmVolta(QWidget &controle, const QWheelEvent &roda)
    {
        for (QWidget *w = controle.parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
            auto *area = qobject_cast<QAbstractScrollArea *>(w);
            if (!area)
                continue;
            QWidget *vista = area->viewport();
            QWheelEvent repassada(vista->mapFromGlobal(roda.globalPosition()), roda.globalPosition(), roda.pixelDelta(),
                                  roda.angleDelta(), roda.buttons(), roda.modifiers(), roda.phase(), roda.inverted(),
                                  roda.source(), roda.pointingDevice());
            QCoreApplication::sendEvent(vista, &repassada);
            return;
        }
    }

    static void Prepara(QObject *alvo)
    {
        auto *w = qobject_cast<QWidget *>(alvo);
        if (!w)
            return;
        if (MudaPelaRoda(w) && (w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        if ((qobject_cast<QCalendarWidget *>(w) || qobject_cast<QDateTimeEdit *>(w))
            && !w->testAttribute(Qt::WA_SetLocale))
            w->setLocale(LocaleTelas());
    }
};
} // namespace

void InstalaComportamentoTelas()
{
    TComportamentoTelas::Instala();
}

void AjustaJanelaATela(QWidget &janela)
{
    if (!JanelaDaTela(janela) || (janela.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    // Qt has activated the window's layout before showing it: its size and minimum are known.
    const TLugarNaTela lugar = LugarNaTela(janela);
    const QRect &area = lugar.area;
    const QMargins &moldura = lugar.moldura;
    QRect cliente = janela.geometry();
    // Placed here, not left to the dialog's own centring, which knows no frame.
    const bool colocada = janela.testAttribute(Qt::WA_Moved);
    if (!colocada) {
        QRect fora = cliente.marginsAdded(moldura);
        fora.moveCenter(CentroDe(janela, area));
        cliente = fora.marginsRemoved(moldura);
    }
    const QRect nova = GeometriaNaTela(cliente, moldura, janela.minimumSize(), area);
    if (nova != janela.geometry())
        janela.setGeometry(nova);
    // Placed now, also where it already was: a dialog left unplaced centres itself over the
    // window it stays above, frame left out.
    if (!colocada)
        janela.setAttribute(Qt::WA_Moved);
}
