#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include <vector>

class DataSource;
class QItemSelectionModel;
class TField;

// A table model for grids over the dataset of a data source: one row per record in view order,
// one column per visible field, titles from the display labels, cells as the fields show them.
// It follows the dataset through the source's signals. The source is borrowed.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DataSetModel(DataSource *fonte, QObject *parent = nullptr);
    ~DataSetModel() override;

    DataSource *Fonte() const { return m_fonte; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &indice) const override;

    // The field shown in a column; nullptr outside the columns or with the dataset closed.
    TField *CampoDaColuna(int coluna) const;
    // The column of a field (name without case); -1 when it is not shown.
    int ColunaDoCampo(const QString &nome) const;

    // Keeps a view's current row and the dataset's current record in step, both ways. The
    // selection model is borrowed; pass nullptr to unlink.
    void LigaSelecao(QItemSelectionModel *selecao);

Q_SIGNALS:
    // Moving the dataset to the row picked in the view failed (for example a pending edit that
    // cannot be posted); the view was put back on the dataset's record.
    void FalhaAoMover(const QString &mensagem);

private:
    void Reinicia();
    void RegistroMudou();
    void CampoMudou();
    void SelecaoMudou(const QModelIndex &atual);
    void MostraRegistroAtual();
    int LinhaAtual() const;
    // The current row when it stands for the user's choice (DataSet::SemEscolha); -1 otherwise.
    int LinhaEscolhida() const;
    void AvisaLinha(int linha);

    QPointer<DataSource> m_fonte;
    QPointer<QItemSelectionModel> m_selecao;
    std::vector<int> m_campos;       // field index per column
    int m_linhaMostrada = -1;
    bool m_sincronizando = false;
};
