/*
 * Arranges child items in rows that wrap at the available width. Arruma does the whole calculation
 * and serves both uses: heightForWidth runs it only to measure, setGeometry to place the items, so
 * the height announced and the rows drawn agree. Empty items, such as hidden widgets, take no
 * room.
 */
#include "LayoutFluxo.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

TLayoutFluxo::TLayoutFluxo(QWidget *pai) : QLayout(pai) { }

TLayoutFluxo::~TLayoutFluxo()
{
    // The layout owns its items, though deleting a QWidgetItem leaves its widget alone.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void TLayoutFluxo::InsereWidget(int indice, QWidget *widget)
{
    addChildWidget(widget);
    m_itens.insert(std::clamp<qsizetype>(indice, 0, m_itens.size()), new QWidgetItem(widget));
    invalidate();
}

void TLayoutFluxo::addItem(QLayoutItem *item)
{
    m_itens.append(item);
}

int TLayoutFluxo::count() const
{
    return int(m_itens.size());
}

QLayoutItem *TLayoutFluxo::itemAt(int indice) const
{
    return indice >= 0 && indice < m_itens.size() ? m_itens.at(indice) : nullptr;
}

QLayoutItem *TLayoutFluxo::takeAt(int indice)
{
    return indice >= 0 && indice < m_itens.size() ? m_itens.takeAt(indice) : nullptr;
}

Qt::Orientations TLayoutFluxo::expandingDirections() const
{
    return {};
}

bool TLayoutFluxo::hasHeightForWidth() const
{
    return true;
}

int TLayoutFluxo::heightForWidth(int largura) const
{
    return Arruma(QRect(0, 0, largura, 0), false);
}

QSize TLayoutFluxo::minimumSize() const
{
    QSize tamanho;
    for (const QLayoutItem *item : m_itens)
        if (!item->isEmpty())
            tamanho = tamanho.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return tamanho + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TLayoutFluxo::sizeHint() const
{
    // All in one row.
    int largura = 0;
    int altura = 0;
    int visiveis = 0;
    for (const QLayoutItem *item : m_itens) {
        if (item->isEmpty())
            continue;
        largura += item->sizeHint().width();
        altura = std::max(altura, item->sizeHint().height());
        ++visiveis;
    }
    if (visiveis > 1)
        largura += (visiveis - 1) * Espaco(true);
    const QMargins m = contentsMargins();
    return QSize(largura + m.left() + m.right(), altura + m.top() + m.bottom());
}

void TLayoutFluxo::setGeometry(const QRect &area)
{
    QLayout::setGeometry(area);
    Arruma(area, true);
}

int TLayoutFluxo::Espaco(bool horizontal) const
{
    // A negative spacing means none was set, so the style of the parent widget decides.
    if (spacing() >= 0)
        return spacing();
    const QWidget *pai = parentWidget();
    if (!pai)
        return 0;
    return pai->style()->pixelMetric(horizontal ? QStyle::PM_LayoutHorizontalSpacing : QStyle::PM_LayoutVerticalSpacing,
                                     nullptr, pai);
}

int TLayoutFluxo::Arruma(const QRect &area, bool colocar) const
{
    const QRect dentro = area.marginsRemoved(contentsMargins());
    const int entreColunas = Espaco(true);
    const int entreLinhas = Espaco(false);
    int x = dentro.x();
    int y = dentro.y();
    int alturaLinha = 0;
    for (QLayoutItem *item : m_itens) {
        if (item->isEmpty())
            continue;
        // A preferred width beyond the row is cut to it, but never below the item's minimum.
        const QSize tamanho = item->sizeHint().boundedTo(QSize(std::max(dentro.width(), 1), QWIDGETSIZE_MAX))
                                  .expandedTo(item->minimumSize());
        // The first item of a row stays even when too wide, so no empty row arises. With width
        // 100, spacing 5 and items of 40, the second ends at 85 and fits; the third would end at
        // 130 and wraps. The + 1 is there because QRect::right() is the last pixel inside.
        if (x > dentro.x() && x + tamanho.width() > dentro.right() + 1) {
            x = dentro.x();
            y += alturaLinha + entreLinhas;
            alturaLinha = 0;
        }
        if (colocar)
            item->setGeometry(QRect(QPoint(x, y), tamanho));
        x += tamanho.width() + entreColunas;
        alturaLinha = std::max(alturaLinha, tamanho.height());
    }
    // y began below the top margin, so only the bottom one is added.
    return y + alturaLinha - area.y() + contentsMargins().bottom();
}
