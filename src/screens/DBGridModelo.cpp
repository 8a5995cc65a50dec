/*
 * Presents the records of an open dataset as a table, reading cell values from the dataset on
 * request instead of keeping copies. A change of the dataset passes through DadosDoConjunto, which
 * decides whether the default columns must be rebuilt, and then through Reinicia, which works out
 * the model columns. Two parallel lists, m_visiveis and m_campos, tie each model column to its
 * TColumn and to its field. RegistroAtualMudou is emitted after the reset, so a view places its
 * current row on rows that already exist.
 */
#include "DBGridModelo.h"

#include "db/DataSource.h"

#include "Exception.h"
#include "report/FormatoRelatorio.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

TModeloGridC::TModeloGridC(QObject *parent) : QAbstractTableModel(parent) {}

void TModeloGridC::SetFonte(DataSource *fonte)
{
    // Cuts the signals of the former source, which would otherwise go on resetting this model.
    if (m_fonte)
        disconnect(m_fonte, nullptr, this, nullptr);
    m_fonte = fonte;
    if (fonte) {
        connect(fonte, &DataSource::DataSetChange, this, &TModeloGridC::DadosDoConjunto);
        connect(fonte, &DataSource::DataChange, this, [this](TField *) {
            // Any field may have changed, so the whole table is repainted. The test avoids
            // building corner indexes for an empty table.
            if (rowCount() > 0 && columnCount() > 0)
                Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
            Q_EMIT RegistroAtualMudou();
        });
    }
    // Loads the present state at once instead of waiting for the source's next signal. With a null
    // source the model has no rows or columns, but m_colunas is kept.
    DadosDoConjunto();
}

DataSet *TModeloGridC::DataSetAberto() const
{
    if (!m_fonte || m_fonte->State() == TDataSetState::Inactive)
        return nullptr;
    return m_fonte->GetDataSet();
}

QStringList TModeloGridC::NomesDosCampos() const
{
    QStringList nomes;
    if (const DataSet *ds = DataSetAberto()) {
        for (int i = 0; i < ds->FieldCount(); ++i)
            nomes << ds->FieldAt(i).FieldName();
    }
    return nomes;
}

std::vector<TColumn> TModeloGridC::ColunasDosCampos() const
{
    std::vector<TColumn> colunas;
    if (const DataSet *ds = DataSetAberto()) {
        for (int i = 0; i < ds->FieldCount(); ++i) {
            const TField &campo = ds->FieldAt(i);
            // Width 0 leaves the measuring to the grid.
            colunas.push_back({campo.FieldName(), campo.DisplayLabel(), {}, 0, campo.Visible()});
        }
    }
    return colunas;
}

void TModeloGridC::DadosDoConjunto()
{
    // Sorting, filtering or refreshing keep the columns (and their title marks); only other
    // fields rebuild the default ones.
    const QStringList nomes = NomesDosCampos();
    // A closed dataset gives no names, so the columns, with their widths and title marks, survive
    // closing and reopening with the same fields.
    if (!m_personalizadas && !nomes.isEmpty() && nomes != m_nomesCampos) {
        m_nomesCampos = nomes;
        m_colunas = ColunasDosCampos();
    }
    Reinicia();
    Q_EMIT RegistroAtualMudou();
}

// Works out which columns are shown, and must run after each change to m_colunas that affects
// fields, order or visibility. With fields ID, NOME, VALOR and columns NOME, ID (hidden), VALOR,
// m_visiveis becomes {0, 2} and m_campos {1, 2}. The two lists grow together, so one model column
// indexes both.
void TModeloGridC::Reinicia()
{
    beginResetModel();
    m_visiveis.clear();
    m_campos.clear();
    const DataSet *ds = DataSetAberto();
    for (int i = 0; ds && i < int(m_colunas.size()); ++i) {
        const TField *campo = ds->FindField(m_colunas[std::size_t(i)].FieldName);
        if (m_colunas[std::size_t(i)].Visible && campo) {
            m_visiveis.push_back(i);
            m_campos.push_back(campo->Index());
        }
    }
    endResetModel();
}

void TModeloGridC::DefineColunas(std::vector<TColumn> colunas)
{
    m_colunas = std::move(colunas);
    // From here on a dataset with other fields no longer replaces the columns; those whose field
    // is absent are simply not shown until RestauraColunasPadrao is called.
    m_personalizadas = true;
    Reinicia();
    Q_EMIT RegistroAtualMudou();
}

void TModeloGridC::RestauraColunasPadrao()
{
    m_personalizadas = false;
    // The names are stored along with the columns, so the next data change with the same fields
    // does not rebuild them.
    m_nomesCampos = NomesDosCampos();
    m_colunas = ColunasDosCampos();
    Reinicia();
    Q_EMIT RegistroAtualMudou();
}

void TModeloGridC::AlteraColuna(int indice, const TColumn &coluna)
{
    // Works on a copy passed to DefineColunas, so changing a single column also makes the whole
    // set count as customised. A place outside the list throws before anything changes.
    std::vector<TColumn> colunas = m_colunas;
    colunas.at(std::size_t(indice)) = coluna;
    DefineColunas(std::move(colunas));
}

void TModeloGridC::DefineLargura(int indice, int largura)
{
    // Stores the width without a signal or a reset, as the header already shows it. It does not
    // mark the columns as customised, so rebuilding the default ones drops it.
    if (indice >= 0 && indice < int(m_colunas.size()))
        m_colunas[std::size_t(indice)].Width = largura;
}

void TModeloGridC::AlteraTitulo(int indice, const QString &caption, const TFontStyles &estilo)
{
    TColumn &coluna = m_colunas.at(std::size_t(indice));
    coluna.Caption = caption;
    coluna.TitleStyle = estilo;
    // A hidden column keeps the new title too, but has no section to repaint. Avoiding a reset
    // here leaves the view's current cell and widths untouched.
    if (const int c = ColunaDoIndice(indice); c >= 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, c, c);
}

QByteArray TModeloGridC::SalvaColunas() const
{
    QJsonArray lista;
    for (const TColumn &c : m_colunas) {
        // The array keeps the order of the columns, hidden ones included. Of the title style only
        // the bold is stored.
        lista.append(QJsonObject{{u"campo"_s, c.FieldName}, {u"titulo"_s, c.Caption}, {u"largura"_s, c.Width},
                                 {u"visivel"_s, c.Visible}, {u"negrito"_s, c.TitleStyle.fsBold}});
    }
    return QJsonDocument(lista).toJson(QJsonDocument::Compact);
}

void TModeloGridC::CarregaColunas(const QByteArray &bytes)
{
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isArray())
        throw Exception(u"As colunas gravadas da lista não puderam ser lidas: %1."_s.arg(erro.errorString()));
    // Gathered apart and handed over only when every entry has been read, so a bad entry in the
    // middle changes nothing.
    std::vector<TColumn> colunas;
    for (const QJsonValue &valor : doc.array()) {
        const QJsonObject o = valor.toObject();
        if (o.value(u"campo"_s).toString().isEmpty())
            throw Exception(u"As colunas gravadas da lista não puderam ser lidas: coluna sem campo."_s);
        // An entry without "visivel" is visible, and one without "largura" gets 0, the measured
        // width.
        TColumn c{o.value(u"campo"_s).toString(), o.value(u"titulo"_s).toString(), {}, o.value(u"largura"_s).toInt(),
                  o.value(u"visivel"_s).toBool(true)};
        c.TitleStyle.fsBold = o.value(u"negrito"_s).toBool();
        colunas.push_back(c);
    }
    DefineColunas(std::move(colunas));
}

int TModeloGridC::IndiceDaColuna(int colunaModelo) const
{
    return colunaModelo >= 0 && colunaModelo < columnCount() ? m_visiveis[std::size_t(colunaModelo)] : -1;
}

int TModeloGridC::ColunaDoIndice(int indice) const
{
    // The inverse of IndiceDaColuna; a hidden column gives -1.
    const auto it = std::find(m_visiveis.begin(), m_visiveis.end(), indice);
    return it == m_visiveis.end() ? -1 : int(it - m_visiveis.begin());
}

TField *TModeloGridC::CampoDaColuna(int colunaModelo) const
{
    DataSet *ds = DataSetAberto();
    // The dataset may have fewer fields than at the last reset; the stored field index is checked
    // so that a view asking in between gets no field instead of one out of range.
    if (!ds || colunaModelo < 0 || colunaModelo >= columnCount() || m_campos[std::size_t(colunaModelo)] >= ds->FieldCount())
        return nullptr;
    return &ds->FieldAt(m_campos[std::size_t(colunaModelo)]);
}

int TModeloGridC::rowCount(const QModelIndex &parent) const
{
    const DataSet *ds = DataSetAberto();
    // A table has no child rows, so a valid parent gives 0, as in columnCount.
    return parent.isValid() || !ds ? 0 : ds->RecordCount();
}

int TModeloGridC::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visiveis.size());
}

QVariant TModeloGridC::data(const QModelIndex &indice, int papel) const
{
    const TField *campo = CampoDaColuna(indice.column());
    // Rows are checked against the dataset's present count, as it may have shrunk since the view
    // last asked.
    if (!campo || indice.row() >= rowCount())
        return {};
    switch (papel) {
    case Qt::DisplayRole: {
        const QVariant valor = DataSetAberto()->ValorNaLinha(indice.row(), campo->Index());
        // Money as the reports show it: "R$ 1.234,56".
        if (campo->Moeda() && campo->IsNumeric() && !valor.isNull())
            return FormatoRelatorio::FormataValor(valor, u"%2.2m"_s);
        return campo->TextoDe(valor);
    }
    // The raw value, unformatted; the grid's painter reads the check marks through this role.
    case Qt::EditRole: return DataSetAberto()->ValorNaLinha(indice.row(), campo->Index());
    case Qt::BackgroundRole:
        // Record numbers count from 1: the first row is odd.
        return QBrush(indice.row() % 2 == 0 ? QColor(0xE9, 0xE9, 0xE9) : QColor(Qt::white));
    case Qt::ForegroundRole: return QBrush(Qt::black);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (campo->IsNumeric() ? Qt::AlignRight : Qt::AlignLeft));
    default: return {};
    }
}

QVariant TModeloGridC::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    // Row headers and sections without a column get Qt's default header.
    if (orientacao != Qt::Horizontal || IndiceDaColuna(secao) < 0)
        return QAbstractTableModel::headerData(secao, orientacao, papel);
    const TColumn &coluna = m_colunas[std::size_t(IndiceDaColuna(secao))];
    if (papel == Qt::DisplayRole)
        return coluna.Caption;
    // A font is given only for a styled title; the others fall through to the header's own font.
    if (papel == Qt::FontRole && !(coluna.TitleStyle == TFontStyles{})) {
        QFont fonte;
        AplicaEstilo(fonte, coluna.TitleStyle);
        return fonte;
    }
    return {};
}

Qt::ItemFlags TModeloGridC::flags(const QModelIndex &indice) const
{
    // Without the editable flag the cells are read-only, whatever the view's edit triggers.
    return indice.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
