#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

// The first worksheet of an .xlsx workbook, read whole into memory.
// A cell's value is a QVariant: invalid for an empty cell, double for a number, bool, QString
// for text (shared, inline and formula texts; an error value as its text such as "#N/A"), and
// QDateTime (local time, no zone) for a number shown with a date or time format.
class PlanilhaXlsx
{
public:
    // How far the used range may reach past the number of cells the sheet holds (empty styled
    // ones included), so the rows a reader walks stay bounded by what the file holds.
    static constexpr int LinhasAlemDasCelulas = 1000;

    // Reads the first sheet of the workbook in the file. Throws Exception when the file is
    // missing, is larger than LimitesEntrada::TamanhoMaximo, is an old binary .xls workbook,
    // is not a readable .xlsx workbook, or its sheet reaches rows past LinhasAlemDasCelulas.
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
    QHash<quint64, QVariant> m_celulas;   // the cells that hold a value, by Chave(row, column)

    static quint64 Chave(int linha, int coluna) { return (quint64(quint32(linha)) << 32) | quint32(coluna); }
};
