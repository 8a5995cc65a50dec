#pragma once

#include "DBControlesC.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QPointer>

#include <vector>

class DataSet;
class DataSource;
class TField;

// A column of a data-aware grid: the field it shows and how.
struct TColumn
{
    QString FieldName;
    QString Caption;           // the title
    TFontStyles TitleStyle;
    int Width = 0;             // pixels; 0: the grid's default
    bool Visible = true;

    friend bool operator==(const TColumn &, const TColumn &) = default;
};

// The rows of a data source's dataset under the columns of a grid. Until columns are given
// (DefineColunas, CarregaColunas) they follow the dataset: one per field, titled with its
// display label, visible when the field is. Only visible columns whose field exists are
// model columns. Rows are striped: record 1, 3, 5 ... on E9E9E9, the others on white.
class TModeloGridC : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TModeloGridC(QObject *parent = nullptr);

    DataSource *Fonte() const { return m_fonte; }
    void SetFonte(DataSource *fonte);
    // The open dataset; nullptr without one.
    DataSet *DataSetAberto() const;

    const std::vector<TColumn> &Colunas() const { return m_colunas; }
    void DefineColunas(std::vector<TColumn> colunas);
    // Back to the columns the dataset's fields give.
    void RestauraColunasPadrao();
    bool ColunasPersonalizadas() const { return m_personalizadas; }
    // Changes one column (by its place in Colunas()) and shows it.
    void AlteraColuna(int indice, const TColumn &coluna);
    // The width the user gave a column; nothing for -1.
    void DefineLargura(int indice, int largura);
    // Title and style only, without rebuilding the model's columns.
    void AlteraTitulo(int indice, const QString &caption, const TFontStyles &estilo);

    // The columns as bytes (JSON) and back; CarregaColunas throws Exception for bytes it
    // cannot read, leaving the columns as they were.
    QByteArray SalvaColunas() const;
    void CarregaColunas(const QByteArray &bytes);

    // The place in Colunas() of a model column; -1 outside.
    int IndiceDaColuna(int colunaModelo) const;
    int ColunaDoIndice(int indice) const;
    TField *CampoDaColuna(int colunaModelo) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &indice) const override;

Q_SIGNALS:
    // The current record or the rows changed: views put their current row on the record.
    void RegistroAtualMudou();

private:
    void DadosDoConjunto();
    void Reinicia();
    std::vector<TColumn> ColunasDosCampos() const;
    QStringList NomesDosCampos() const;

    QPointer<DataSource> m_fonte;
    std::vector<TColumn> m_colunas;
    std::vector<int> m_visiveis;       // place in m_colunas per model column
    std::vector<int> m_campos;         // field index per model column
    QStringList m_nomesCampos;         // the field names the default columns came from
    bool m_personalizadas = false;
};
