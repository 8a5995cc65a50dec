#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

// The first worksheet of an .xlsx workbook, read whole into memory.
// A cell's value is a QVariant: invalid for an empty cell, double for a number, bool, QString
// for text (shared, inline and formula texts; an error value as its text such as "#N/A"), and
// QDateTime (local time, no zone) for a number shown with a date or time format.
class PlanilhaXlsx
{
public:
    // Reads the first sheet of the workbook in the file. Throws Exception when the file is
    // missing, is an old binary .xls workbook, or is not a readable .xlsx workbook.
    static PlanilhaXlsx LePrimeiraPlanilha(const QString &caminho);

    const QString &Nome() const { return m_nome; }
    // The used range, taken to start at A1: the last row and column that hold a cell.
    int Linhas() const { return m_linhas; }
    int Colunas() const { return m_colunas; }
    // 1-based row and column; an invalid QVariant outside the range or for an empty cell.
    QVariant Valor(int linha, int coluna) const;

private:
    friend class LeitorPlanilha;
    QString m_nome;
    int m_linhas = 0;
    int m_colunas = 0;
    QHash<int, QList<QVariant>> m_celulas;   // row -> values of columns 1..n
};
