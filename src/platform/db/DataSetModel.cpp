/*
 * Presents a data source's records to Qt views and ties the view's current row to the dataset's
 * current record. The source's signals drive it: a changed dataset rebuilds the column list, other
 * changes repaint the rows concerned. MostraRegistroAtual carries the dataset's position to the
 * view and SelecaoMudou carries the user's pick back, with m_sincronizando keeping one from
 * answering the other. Access to the dataset goes through Aberto, so a closed or destroyed source
 * leaves an empty model.
 */
#include "DataSetModel.h"

#include "DataSource.h"

#include "Exception.h"

#include <QItemSelectionModel>

DataSetModel::DataSetModel(DataSource *fonte, QObject *parent) : QAbstractTableModel(parent), m_fonte(fonte)
{
    connect(fonte, &DataSource::DataSetChange, this, &DataSetModel::Reinicia);
    // A signal with a field repaints the current row only; without one the current record itself
    // may be another, so the row left behind and the selection are brought up to date too.
    connect(fonte, &DataSource::DataChange, this, [this](TField *campo) {
        if (campo)
            CampoMudou();
        else
            RegistroMudou();
    });
    connect(fonte, &DataSource::StateChange, this, &DataSetModel::CampoMudou);
    Reinicia();
}

DataSetModel::~DataSetModel() = default;

namespace {
DataSet *Aberto(const DataSource *fonte)
{
    // The source is borrowed and held in a QPointer, which turns null when the source is
    // destroyed; that case is treated like a closed dataset.
    if (!fonte || fonte->State() == TDataSetState::Inactive)
        return nullptr;
    return fonte->GetDataSet();
}
} // namespace

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    const DataSet *ds = Aberto(m_fonte);
    return parent.isValid() || !ds ? 0 : ds->RecordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_campos.size());
}

TField *DataSetModel::CampoDaColuna(int coluna) const
{
    DataSet *ds = Aberto(m_fonte);
    // The last test guards against a column list older than the dataset: until Reinicia runs, a
    // remembered index may lie beyond the present fields.
    if (!ds || coluna < 0 || std::size_t(coluna) >= m_campos.size() || m_campos[std::size_t(coluna)] >= ds->FieldCount())
        return nullptr;
    return &ds->FieldAt(m_campos[std::size_t(coluna)]);
}

int DataSetModel::ColunaDoCampo(const QString &nome) const
{
    for (int c = 0; c < columnCount(); ++c) {
        if (const TField *campo = CampoDaColuna(c); campo && campo->FieldName().compare(nome, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

QVariant DataSetModel::data(const QModelIndex &indice, int papel) const
{
    const TField *campo = CampoDaColuna(indice.column());
    if (!campo || indice.row() >= rowCount())
        return {};
    // The value comes from the requested row, while the field only supplies its index, format and
    // alignment.
    const QVariant valor = m_fonte->GetDataSet()->ValorNaLinha(indice.row(), campo->Index());
    switch (papel) {
    case Qt::DisplayRole: return campo->TextoDe(valor);
    case Qt::EditRole: return valor;
    case Qt::TextAlignmentRole:
        if (campo->IsNumeric())
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant DataSetModel::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole) {
        if (const TField *campo = CampoDaColuna(secao))
            return campo->DisplayLabel();
    }
    return QAbstractTableModel::headerData(secao, orientacao, papel);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &indice) const
{
    // Without ItemIsEditable the cells can be picked but not edited in place.
    return indice.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void DataSetModel::Reinicia()
{
    // The columns are rebuilt between begin and end so that no view reads a half-filled list. With
    // fields 0, 1 and 2 and field 1 hidden, m_campos becomes {0, 2} and column 1 shows field 2.
    // The current row is shown only afterwards, because a reset clears the selection model.
    beginResetModel();
    m_campos.clear();
    if (DataSet *ds = Aberto(m_fonte)) {
        for (int i = 0; i < ds->FieldCount(); ++i) {
            if (ds->FieldAt(i).Visible())
                m_campos.push_back(i);
        }
    }
    m_linhaMostrada = LinhaAtual();
    endResetModel();
    MostraRegistroAtual();
}

int DataSetModel::LinhaAtual() const
{
    const DataSet *ds = Aberto(m_fonte);
    // RecNo counts from 1 and model rows from 0, so record 1 is row 0. An empty dataset gives -1,
    // which AvisaLinha ignores.
    return ds && ds->RecordCount() > 0 ? ds->RecNo() - 1 : -1;
}

int DataSetModel::LinhaEscolhida() const
{
    const DataSet *ds = Aberto(m_fonte);
    return ds && !ds->SemEscolha() ? LinhaAtual() : -1;
}

void DataSetModel::AvisaLinha(int linha)
{
    // The remembered row may be past the end once records are gone, and with no columns there is
    // no last cell to name.
    if (linha >= 0 && linha < rowCount() && columnCount() > 0)
        Q_EMIT dataChanged(index(linha, 0), index(linha, columnCount() - 1));
}

void DataSetModel::CampoMudou()
{
    AvisaLinha(LinhaAtual());
}

void DataSetModel::RegistroMudou()
{
    // The record left behind may show other values now (a cancelled edit).
    AvisaLinha(m_linhaMostrada);
    m_linhaMostrada = LinhaAtual();
    AvisaLinha(m_linhaMostrada);
    MostraRegistroAtual();
}

void DataSetModel::LigaSelecao(QItemSelectionModel *selecao)
{
    // The former selection model is unhooked first, otherwise its view would go on moving the
    // dataset.
    if (m_selecao)
        disconnect(m_selecao, nullptr, this, nullptr);
    m_selecao = selecao;
    if (!selecao)
        return;
    connect(selecao, &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &atual, const QModelIndex &) { SelecaoMudou(atual); });
    MostraRegistroAtual();
}

void DataSetModel::MostraRegistroAtual()
{
    // Row numbers only mean the same records when the selection works directly on this model; over
    // a proxy that sorts or filters they would point elsewhere.
    if (!m_selecao || m_sincronizando || m_selecao->model() != this)
        return;
    // None chosen (the chosen record went): no row shows as the current one.
    const int linha = LinhaEscolhida();
    const QModelIndex atual = m_selecao->currentIndex();
    if (atual.isValid() && atual.row() == linha)
        return;
    // Changing the current index makes the selection model emit currentRowChanged, and the flag
    // stops SelecaoMudou from taking that for a pick by the user.
    m_sincronizando = true;
    if (linha < 0) {
        m_selecao->clearCurrentIndex();
        m_selecao->clearSelection();
    } else
        m_selecao->setCurrentIndex(index(linha, atual.isValid() ? atual.column() : 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_sincronizando = false;
}

void DataSetModel::SelecaoMudou(const QModelIndex &atual)
{
    DataSet *ds = Aberto(m_fonte);
    if (m_sincronizando || !ds || !atual.isValid() || atual.row() == LinhaEscolhida())
        return;
    // Qt calls this from its event loop: nothing may escape.
    QString falha;
    try {
        // Raised during the move so that a signal coming back from the dataset repaints rows but
        // leaves the selection alone. Row 3 asks for record 4.
        m_sincronizando = true;
        // The row under the cursor picked: it is the user's choice now.
        if (atual.row() == LinhaAtual())
            ds->Escolhe();
        else
            ds->SetRecNo(atual.row() + 1);
    } catch (const Exception &e) {
        falha = e.Message();
    } catch (const std::exception &e) {
        falha = QString::fromUtf8(e.what());
    }
    // Lowered before the view is put back, since MostraRegistroAtual returns at once while the
    // flag is up.
    m_sincronizando = false;
    if (!falha.isNull()) {
        MostraRegistroAtual();
        Q_EMIT FalhaAoMover(falha);
    }
}
