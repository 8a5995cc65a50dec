#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right at their preferred sizes and starts a new row when the next
// one does not fit the width: a bar of buttons that wraps on a narrow screen instead of widening
// its window. Its minimum width is its widest item's.
class TLayoutFluxo : public QLayout
{
    Q_OBJECT

public:
    explicit TLayoutFluxo(QWidget *pai = nullptr);
    ~TLayoutFluxo() override;

    // The widget at that place of the order (at the end when past it).
    void InsereWidget(int indice, QWidget *widget);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int indice) const override;
    QLayoutItem *takeAt(int indice) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int largura) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &area) override;

private:
    int Espaco(bool horizontal) const;
    // Places the items in the area (only measures when not colocar); the height they take.
    int Arruma(const QRect &area, bool colocar) const;

    QList<QLayoutItem *> m_itens;
};
