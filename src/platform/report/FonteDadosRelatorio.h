#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class DataSet;

// Rows a report reads. Rows are 0-based; reading never moves a dataset's cursor.
class IFonteDados
{
public:
    virtual ~IFonteDados() = default;
    virtual int Linhas() const = 0;
    // Whether the source has the field (name without case).
    virtual bool TemCampo(const QString &campo) const = 0;
    // The value on a row; null for an unknown field or row.
    virtual QVariant Valor(int linha, const QString &campo) const = 0;
    // The text a list shows for the value (the field's display text).
    virtual QString Texto(int linha, const QString &campo) const;
    // Whether the field holds money (formatted as currency by default).
    virtual bool Moeda(const QString &campo) const;
};

// The rows of a dataset in view order. Borrowed: the dataset must stay open while the report
// is laid out.
class TFonteDataSet : public IFonteDados
{
public:
    explicit TFonteDataSet(const DataSet &dataSet) : m_dataSet(dataSet) {}
    int Linhas() const override;
    bool TemCampo(const QString &campo) const override;
    QVariant Valor(int linha, const QString &campo) const override;
    QString Texto(int linha, const QString &campo) const override;
    bool Moeda(const QString &campo) const override;

private:
    int Indice(const QString &campo) const;
    const DataSet &m_dataSet;
};

// Rows held in memory, one value per field in the order of the field names.
class TFonteLista : public IFonteDados
{
public:
    explicit TFonteLista(QStringList campos, QList<QVariantList> linhas = {})
        : m_campos(std::move(campos)), m_linhas(std::move(linhas)) {}
    void AdicionaLinha(const QVariantList &valores) { m_linhas.append(valores); }
    int Linhas() const override { return int(m_linhas.size()); }
    bool TemCampo(const QString &campo) const override;
    QVariant Valor(int linha, const QString &campo) const override;

private:
    QStringList m_campos;
    QList<QVariantList> m_linhas;
};

// Text of a value as the reports show it: pt-BR decimals, dates dd/mm/yyyy, Booleans
// "Sim"/"Não" (what a field without display values shows is its own business).
QString TextoValorRelatorio(const QVariant &valor);
