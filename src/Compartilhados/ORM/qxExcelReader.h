#pragma once

#include "util/DateTime.h"
#include "xlsx/PlanilhaXlsx.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// One cell value of a spreadsheet row with its conversions. Numbers, Booleans and dates turn
// into text the Brazilian way ("12,5", "True", "03/02/2026 09:05:00"); the conversions give
// 0 or false instead of failing.
class TqxExcelField
{
public:
    explicit TqxExcelField(const QVariant &valor) : m_valor(valor) {}

    const QVariant &Value() const { return m_valor; }
    bool IsNull() const;
    QString AsString() const;
    int AsInteger() const;       // AsString as a decimal integer, else 0
    double AsFloat() const;      // AsString with "," as decimal separator, else 0
    bool AsBoolean() const;      // AsString is "true", "yes" or "1", without case
    TDateTime AsDateTime() const;   // a date-time cell's value; 0 for any other value

private:
    QVariant m_valor;
};

// Reads the first worksheet of an .xlsx file row by row; row 1 holds the column titles,
// rows 2 to RowCount() the data.
class TqxExcelReader
{
public:
    // Throws Exception when the file cannot be read as an .xlsx workbook.
    explicit TqxExcelReader(const QString &arquivo);
    ~TqxExcelReader();
    TqxExcelReader(const TqxExcelReader &) = delete;
    TqxExcelReader &operator=(const TqxExcelReader &) = delete;

    void First() { m_linhaAtual = 2; }
    bool Eof() const { return m_linhaAtual > m_planilha.Linhas(); }
    void Next() { ++m_linhaAtual; }

    // The current row's cell under the title (trimmed, compared without case; the first of
    // equal titles wins), or nullptr when no column has it. The field belongs to the reader
    // and stays valid until the next FieldByName call; each call frees the previous one.
    TqxExcelField *FieldByName(const QString &nome);
    bool FieldExists(const QString &nome) const;

    int RowCount() const { return m_planilha.Linhas(); }
    int ColCount() const { return m_planilha.Colunas(); }
    int CurrentRow() const { return m_linhaAtual; }
    // Titles as kept: trimmed, letters a to z in capitals.
    const QStringList &Header() const { return m_cabecalho; }

private:
    qsizetype IndiceDoTitulo(const QString &nome) const;

    PlanilhaXlsx m_planilha;
    int m_linhaAtual = 2;
    QStringList m_cabecalho;
    QHash<QString, qsizetype> m_indices;   // case-folded title -> its first column (0-based)
    std::unique_ptr<TqxExcelField> m_ultimoCampo;
};
