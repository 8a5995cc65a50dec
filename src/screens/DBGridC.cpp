/*
 * Connects the table view, its model and the dataset, so that the current row and the current
 * record move together. Two paths cross here: MostraRegistroAtual carries the dataset's record to
 * the view, and LinhaMudou carries the user's row to the dataset; m_sincronizando keeps one from
 * setting off the other. A title click ends in OrdenaPelaColuna, which clears the old marks, sorts
 * through the pager or the dataset, and marks the new title. Indexes come in two kinds, the place
 * in Columns() and the model column, and IndiceDaColuna turns the second into the first.
 */
#include "DBGridC.h"

#include "DBLookupComboBoxC.h"
#include "uPaginacao.h"

#include "db/DataSource.h"

#include "Exception.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString kSeta = u" \u2193"_s;   // ascending
const QString kSetaDesc = u" \u2191"_s;

// Paints a cell the default way, then the check-mark pictures and the screen's own drawing.
class TPintorCelula : public QStyledItemDelegate
{
public:
    explicit TPintorCelula(TDBGridC *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override
    {
        QStyledItemDelegate::paint(painter, opcao, indice);
        const TModeloGridC *modelo = m_grid->Modelo();
        const int dataCol = modelo->IndiceDaColuna(indice.column());
        // The default painting has already drawn the value as text, so the fill covers it before
        // the picture goes on top. Without the fill the text would show around the picture.
        if (m_grid->ColunaMarcador(indice.column())) {
            const bool selecionada = opcao.state & QStyle::State_Selected;
            painter->fillRect(opcao.rect, selecionada ? opcao.palette.brush(QPalette::Highlight)
                                                      : indice.data(Qt::BackgroundRole).value<QBrush>());
            const QVariant valor = indice.data(Qt::EditRole);
            // A null mark is painted as false, which agrees with ExecutaMarcador, where a click on
            // a null field makes it true.
            const QPixmap &figura = !valor.isNull() && valor.toBool() ? m_grid->_12ImgTrue : m_grid->_13ImgFalse;
            // Centres the picture by the width of _12ImgTrue for both states, so the mark does not
            // shift when toggled. With a cell starting at 40, 100 wide, and a picture 16 wide, x
            // is 40 + 84 / 2 = 82; a picture wider than the cell starts at the cell's left edge.
            const int x = qMax(opcao.rect.left(), opcao.rect.left() + (opcao.rect.width() - m_grid->_12ImgTrue.width()) / 2);
            painter->drawPixmap(x, opcao.rect.top(), figura);
        }
        // Runs last, so the screen can draw over both the text and the mark. dataCol is the place
        // in Columns(), hidden columns counted, not the column seen on screen.
        if (m_grid->_OnDrawColumnCell && dataCol >= 0)
            m_grid->_OnDrawColumnCell(m_grid, *painter, opcao.rect, dataCol, modelo->Colunas()[std::size_t(dataCol)],
                                      opcao.state);
    }

private:
    TDBGridC *m_grid;
};
} // namespace

TDBGridC::TDBGridC(QWidget *parent) : QTableView(parent), m_modelo(new TModeloGridC(this))
{
    // The model must be set before the connections below: setModel gives the view a new selection
    // model, and selectionModel() has to return that one.
    setModel(m_modelo);
    setItemDelegate(new TPintorCelula(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette paleta = palette();
    paleta.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(paleta);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int secao) {
        ExecutaMostrandoErro([this, secao] { TitleClick(m_modelo->IndiceDaColuna(secao)); });
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int secao, int, int largura) {
        // Only widths the user drags are stored; AplicaLarguras raises the flag while it sizes the
        // sections itself.
        if (!m_aplicandoLarguras)
            m_modelo->DefineLargura(m_modelo->IndiceDaColuna(secao), largura);
    });
    // Column widths by their values look at this many rows around the visible ones.
    verticalHeader()->setResizeContentsPrecision(200);
    connect(m_modelo, &TModeloGridC::modelReset, this, &TDBGridC::AplicaLarguras);
    connect(m_modelo, &TModeloGridC::RegistroAtualMudou, this, &TDBGridC::MostraRegistroAtual);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &atual, const QModelIndex &) { LinhaMudou(atual); });
    connect(selectionModel(), &QItemSelectionModel::currentColumnChanged, this, [this](const QModelIndex &atual) {
        // An invalid index, as after a model reset, leaves the remembered column alone, so
        // MostraRegistroAtual can return to it.
        if (atual.isValid())
            m_colunaAtual = atual.column();
    });
}

void TDBGridC::SetDataSource(DataSource *fonte)
{
    m_modelo->SetFonte(fonte);
}

void TDBGridC::AplicaLarguras()
{
    QHeaderView *cabecalho = horizontalHeader();
    // A column without a width of its own shows its whole title and its values (up to a
    // limit), measured again each time the rows change until the user sizes it.
    const int limite = fontMetrics().averageCharWidth() * 60;
    // resizeSection emits sectionResized. Without this flag a measured width would be stored as
    // the user's own, and the column would no longer be measured again.
    m_aplicandoLarguras = true;
    for (int c = 0; c < m_modelo->columnCount(); ++c) {
        int largura = m_modelo->Colunas()[std::size_t(m_modelo->IndiceDaColuna(c))].Width;
        // The widest of the header's default, the title and the values wins, but only the values
        // are held to the limit. With a default of 100, a title needing 80, values needing 240 and
        // a limit of 420, the width is 244.
        if (largura <= 0)
            largura = std::max({cabecalho->defaultSectionSize(), cabecalho->sectionSizeHint(c),
                                std::min(sizeHintForColumn(c) + 4, limite)});
        cabecalho->resizeSection(c, largura);
    }
    m_aplicandoLarguras = false;
}

bool TDBGridC::ColunaMarcador(int colunaModelo) const
{
    // Both pictures must be there; otherwise the column is painted as ordinary text. This governs
    // painting only, since ExecutaMarcador does not look at the pictures.
    if (!_10UsaCampoMarcador || _11CampoMarcador.isEmpty() || _12ImgTrue.isNull() || _13ImgFalse.isNull())
        return false;
    const int i = m_modelo->IndiceDaColuna(colunaModelo);
    // The names are compared exactly, upper and lower case included, and a space after a comma
    // would become part of the name.
    return i >= 0 && _11CampoMarcador.split(u',').contains(m_modelo->Colunas()[std::size_t(i)].FieldName);
}

void TDBGridC::MostraRegistroAtual()
{
    // RecNo counts from 1 and view rows from 0, so record 5 is row 4; -1 stands for no row.
    const DataSet *ds = m_modelo->DataSetAberto();
    // A list whose chosen row went shows none until the user picks one.
    const int linha = ds && ds->RecordCount() > 0 && !ds->SemEscolha() ? ds->RecNo() - 1 : -1;
    const QModelIndex atual = currentIndex();
    if (m_sincronizando)
        return;
    if (atual.isValid() && atual.row() == linha) {
        // The current cell stays; the selection follows it where a press left it elsewhere.
        const QModelIndexList selecionadas = selectionModel()->selectedRows();
        if (selecionadas.size() != 1 || selecionadas.front().row() != linha)
            selectionModel()->select(atual, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
    }
    // Changing the current index emits currentRowChanged, and the flag makes LinhaMudou ignore it,
    // so showing a record is not taken for the user picking one.
    m_sincronizando = true;
    if (linha < 0) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
    } else {
        // The remembered column is held within the columns there are now: with column 5 remembered
        // and three columns left, the current cell goes to column 2.
        selectionModel()->setCurrentIndex(m_modelo->index(linha, qBound(0, m_colunaAtual, m_modelo->columnCount() - 1)),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_sincronizando = false;
}

// Takes a row change made in the view to the dataset. Changes made by MostraRegistroAtual arrive
// with m_sincronizando set and stop here.
void TDBGridC::LinhaMudou(const QModelIndex &atual)
{
    DataSet *ds = m_modelo->DataSetAberto();
    if (m_sincronizando || !ds || !atual.isValid())
        return;
    if (atual.row() == ds->RecNo() - 1) {
        // The row under the cursor picked: it is the user's choice now.
        if (ds->SemEscolha())
            ExecutaMostrandoErro([&] { ds->Escolhe(); });
        return;
    }
    // While the record moves, signals of the dataset may call MostraRegistroAtual; the flag holds
    // it back until the move has ended, and the call at the end then shows the result once.
    m_sincronizando = true;
    ExecutaMostrandoErro([&] { ds->SetRecNo(atual.row() + 1); });
    m_sincronizando = false;
    // Posting on the way may have reset the rows (and the view's current cell), and a move
    // that failed leaves the dataset where it was.
    MostraRegistroAtual();
}

void TDBGridC::LimparTitulos()
{
    // Passing an empty style removes the bold together with the arrow.
    for (int i = 0; i < int(Columns().size()); ++i)
        m_modelo->AlteraTitulo(i, RotuloLimpo(Columns()[std::size_t(i)].Caption), {});
}

void TDBGridC::TitleClick(int indice)
{
    if (_01OrdenaPorTitulo && indice >= 0 && indice < int(Columns().size()))
        OrdenaPelaColuna(indice);
}

void TDBGridC::Ordenar(const QString &Campo)
{
    for (int i = 0; i < int(Columns().size()); ++i) {
        if (Columns()[std::size_t(i)].FieldName.toUpper() == Campo.toUpper()) {
            OrdenaPelaColuna(i);
            return;
        }
    }
}

void TDBGridC::OrdenaPelaColuna(int indice)
{
    // A copy, because LimparTitulos changes the captions and the handler may change the columns
    // themselves.
    const TColumn coluna = Columns()[std::size_t(indice)];
    if (_03AntesdeOrdenarLista)
        _03AntesdeOrdenarLista(coluna);
    // The old arrow must go before a new one is added, or the arrows would pile up in the caption.
    LimparTitulos();
    if (_Paginacao)
        OrdenaNoPager(indice);
    else
        OrdenaNoDataSet(indice);
    if (_09DBLookupOrdenacao)
        _09DBLookupOrdenacao->SetKeyValue(0);
    // Read again from Columns(), so this handler gets the title with its new arrow, unlike the one
    // called before the sort.
    if (_04DepoisdeOrdenarLista)
        _04DepoisdeOrdenarLista(Columns()[std::size_t(indice)]);
}

void TDBGridC::OrdenaNoDataSet(int indice)
{
    DataSet *ds = GetDataSource() ? GetDataSource()->GetDataSet() : nullptr;
    if (!ds)
        throw Exception(u"A lista não tem dados para ordenar."_s);
    const TColumn &coluna = Columns()[std::size_t(indice)];
    const QString campo = coluna.FieldName;
    // Only an index that is exactly this field ascending turns to descending: successive clicks on
    // NOME give "NOME ASC", "NOME DESC", "NOME ASC". Coming from another column starts ascending.
    const bool desc = ds->IndexFieldNames() == campo + u" ASC"_s;
    ds->SetIndexFieldNames(campo + (desc ? u" DESC"_s : u" ASC"_s));
    // Marked only after the sort, so a sort that throws leaves the titles without marks.
    m_modelo->AlteraTitulo(indice, coluna.Caption + (desc ? kSetaDesc : kSeta), kEstiloFoco);
}

void TDBGridC::OrdenaNoPager(int indice)
{
    const TColumn &coluna = Columns()[std::size_t(indice)];
    const QString origem = _Paginacao->OrigemDoCampo(coluna.FieldName);
    // The direction is judged by the pager's own order text, built on the name OrigemDoCampo gives
    // and not on the grid's field name.
    const bool desc = _Paginacao->CampoOrdenacao == origem + u" ASC"_s;
    const QString titulo = coluna.Caption + (desc ? kSetaDesc : kSeta);
    m_modelo->AlteraTitulo(indice, titulo, {});
    _Paginacao->TextoCampoOrdenado = titulo;
    _Paginacao->CampoOrdenacao = origem + (desc ? u" DESC"_s : u" ASC"_s);
    // The order of the whole list changes, so it is opened again from its first page.
    _Paginacao->PaginaAtual = 1;
    _Paginacao->AbrirLista();
    // Opening the list may have changed the columns, so the title is looked up by its text, not by
    // the old place, and only then made bold.
    for (int i = 0; i < int(Columns().size()); ++i) {
        if (Columns()[std::size_t(i)].Caption == titulo) {
            m_modelo->AlteraTitulo(i, titulo, kEstiloFoco);
            break;
        }
    }
}

void TDBGridC::mousePressEvent(QMouseEvent *evento)
{
    QTableView::mousePressEvent(evento);
    // A move the record refused leaves the press's selection on the row it did not go to.
    MostraRegistroAtual();
}

void TDBGridC::mouseReleaseEvent(QMouseEvent *evento)
{
    QTableView::mouseReleaseEvent(evento);
    // Puts the current cell back on the dataset's record first, because ExecutaMarcador takes the
    // clicked column from currentIndex().
    MostraRegistroAtual();
    const QModelIndex celula = indexAt(evento->position().toPoint());
    ExecutaMostrandoErro([this, evento, celula] { ExecutaMarcador(evento->button(), celula); });
    if (_OnMouseUP) {
        const QPoint p = evento->position().toPoint();
        _OnMouseUP(this, evento->button(), evento->modifiers(), p.x(), p.y());
    }
}

void TDBGridC::ExecutaMarcador(Qt::MouseButton botao, const QModelIndex &celula)
{
    DataSet *ds = m_modelo->DataSetAberto();
    if (!_10UsaCampoMarcador || _11CampoMarcador.isEmpty() || !ds || botao != Qt::LeftButton)
        return;
    // A click on another row whose move the record refused leaves every mark as it was.
    if (celula.isValid() && celula.row() != ds->RecNo() - 1)
        return;
    const int indice = m_modelo->IndiceDaColuna(currentIndex().column());
    const QString campoSelecionado = indice >= 0 ? Columns()[std::size_t(indice)].FieldName : QString();
    for (const QString &nome : _11CampoMarcador.split(u',')) {
        // Only the mark under the current cell is switched; the other fields listed stay as they
        // are, and the dataset enters edit mode only for a match.
        if (nome != campoSelecionado)
            continue;
        ds->Edit();   // nothing when already editing
        TField &campo = ds->FieldByName(nome);
        // Null counts as false: null and false become true, and true becomes false.
        campo.SetAsBoolean(!(!campo.IsNull() && campo.AsBoolean()));
    }
    if (_11ApplyAposMarcador)
        ds->ApplyUpdates();
    if (_OnDepoisExecutarMarcador)
        _OnDepoisExecutarMarcador();
}
