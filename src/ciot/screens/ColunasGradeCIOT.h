#pragma once

#include "DBGridC.h"

#include <QFontMetrics>

#include <initializer_list>
#include <vector>

// One column of a CIOT grid: width in characters of the grid's font (0: the grid's default).
struct TColunaGradeCIOT
{
    const char16_t *campo;
    const char16_t *titulo;
    int largura;
};

// Sets the grid's columns in this order, titled and sized.
inline void DefineColunasGradeCIOT(TDBGridC &grade, std::initializer_list<TColunaGradeCIOT> colunas)
{
    const int caractere = QFontMetrics(grade.font()).averageCharWidth();
    std::vector<TColumn> lista;
    for (const TColunaGradeCIOT &c : colunas) {
        TColumn coluna;
        coluna.FieldName = QString::fromUtf16(c.campo);
        coluna.Caption = QString::fromUtf16(c.titulo);
        coluna.Width = c.largura > 0 ? c.largura * caractere : 0;
        lista.push_back(coluna);
    }
    grade.SetColumns(std::move(lista));
}
