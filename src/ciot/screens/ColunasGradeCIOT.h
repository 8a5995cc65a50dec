#pragma once

#include "DBGridC.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>

#include <algorithm>
#include <initializer_list>
#include <vector>

// One column of a CIOT grid: width in characters of the grid's font (0: the grid's default).
struct TColunaGradeCIOT
{
    const char16_t *campo;
    const char16_t *titulo;
    int largura;
};

// Shows a CIOT grid's date-times as "dd/mm/yyyy hh:nn"; every other cell is painted by the
// grid's own painter.
class TDatasGradeCIOT : public QStyledItemDelegate
{
public:
    explicit TDatasGradeCIOT(TDBGridC &grade) : QStyledItemDelegate(&grade), m_anterior(grade.itemDelegate()) { }

    // The text the cell shows.
    QString Texto(const QModelIndex &indice) const
    {
        QStyleOptionViewItem opcao;
        initStyleOption(&opcao, indice);
        return opcao.text;
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override
    {
        if (EhDataHora(indice) || !m_anterior)
            QStyledItemDelegate::paint(painter, opcao, indice);
        else
            m_anterior->paint(painter, opcao, indice);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *opcao, const QModelIndex &indice) const override
    {
        QStyledItemDelegate::initStyleOption(opcao, indice);
        if (EhDataHora(indice))
            opcao->text = indice.data(Qt::EditRole).toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    }

private:
    static bool EhDataHora(const QModelIndex &indice)
    {
        const QVariant valor = indice.data(Qt::EditRole);
        return !valor.isNull() && valor.typeId() == QMetaType::QDateTime;
    }
    QPointer<QAbstractItemDelegate> m_anterior;
};

// Sets the grid's columns in this order, titled and sized, its dates shown as the CIOT lists
// show them.
inline void DefineColunasGradeCIOT(TDBGridC &grade, std::initializer_list<TColunaGradeCIOT> colunas)
{
    if (!dynamic_cast<TDatasGradeCIOT *>(grade.itemDelegate()))
        grade.setItemDelegate(new TDatasGradeCIOT(grade));
    const int caractere = QFontMetrics(grade.font()).averageCharWidth();
    // Never narrower than the title with its sort arrow and the header's margins.
    const QFontMetrics cabecalho(grade.horizontalHeader()->font());
    std::vector<TColumn> lista;
    for (const TColunaGradeCIOT &c : colunas) {
        TColumn coluna;
        coluna.FieldName = QString::fromUtf16(c.campo);
        coluna.Caption = QString::fromUtf16(c.titulo);
        const int titulo = cabecalho.horizontalAdvance(coluna.Caption + QStringLiteral(" \u2193")) + 24;
        coluna.Width = c.largura > 0 ? std::max(c.largura * caractere, titulo) : 0;
        lista.push_back(coluna);
    }
    grade.SetColumns(std::move(lista));
}
