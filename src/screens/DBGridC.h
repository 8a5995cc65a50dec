#pragma once

#include "DBGridModelo.h"
#include "DBLookupComboBoxC.h"
#include "uPaginacao.h"

#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QTableView>

#include <functional>

class DataSource;
class QPainter;

// Events of the grid, re-offered because it keeps the view's own for itself.
using TColumnEvent = std::function<void(const TColumn &column)>;
using TDrawColumnCellEvent = std::function<void(QObject *sender, QPainter &painter, const QRect &rect,
                                                int dataCol, const TColumn &column, QStyle::State state)>;
using TMouseEvent = std::function<void(QObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                       int x, int y)>;
using TTarvBeforeMarcador = std::function<void()>;

// The data-aware grid of every list: rows of a data source's dataset under its columns
// (TModeloGridC), striped; a click on a title sorts by that column (or hands the sort to a
// pager), marking the title " ↓" (ascending) or " ↑" (descending) in bold; Boolean fields
// listed in _11CampoMarcador show as two pictures and a left click toggles them. Its current
// row follows the dataset's record and moves it; while the dataset has no chosen record
// (DataSet::SemEscolha) it shows none, and a row the user picks becomes the chosen one.
// Everything it is given is borrowed.
class TDBGridC : public QTableView
{
    Q_OBJECT

public:
    explicit TDBGridC(QWidget *parent = nullptr);

    DataSource *GetDataSource() const { return m_modelo->Fonte(); }
    void SetDataSource(DataSource *fonte);
    TModeloGridC *Modelo() const { return m_modelo; }

    // The columns (all of them, hidden ones too) and their layout bytes.
    const std::vector<TColumn> &Columns() const { return m_modelo->Colunas(); }
    void SetColumns(std::vector<TColumn> colunas) { m_modelo->DefineColunas(std::move(colunas)); }
    void RebuildColumns() { m_modelo->RestauraColunasPadrao(); }
    QByteArray SalvaColunas() const { return m_modelo->SalvaColunas(); }
    void CarregaColunas(const QByteArray &bytes) { m_modelo->CarregaColunas(bytes); }

    bool _01OrdenaPorTitulo = false;
    TColumnEvent _03AntesdeOrdenarLista;
    TColumnEvent _04DepoisdeOrdenarLista;
    QPointer<TDBLookupComboBoxC> _09DBLookupOrdenacao;
    bool _10UsaCampoMarcador = false;
    QString _11CampoMarcador;
    bool _11ApplyAposMarcador = false;
    QPixmap _12ImgTrue;
    QPixmap _13ImgFalse;
    TDrawColumnCellEvent _OnDrawColumnCell;
    TMouseEvent _OnMouseUP;
    TTarvBeforeMarcador _OnDepoisExecutarMarcador;
    QPointer<TPaginacao> _Paginacao;

    // Sorts by the first column of that field (name without case) as a title click would;
    // nothing without one. Throws what the dataset or the pager throws.
    void Ordenar(const QString &Campo);
    // Removes the sort marks (arrows and bold) from every title.
    void LimparTitulos();
    // A click on the title of a column (its place in Columns()), with _01OrdenaPorTitulo on.
    void TitleClick(int indice);

    // For the cell painter: is this model column drawn as check marks?
    bool ColunaMarcador(int colunaModelo) const;

protected:
    void mousePressEvent(QMouseEvent *evento) override;
    void mouseReleaseEvent(QMouseEvent *evento) override;

private:
    void OrdenaPelaColuna(int indice);
    void OrdenaNoDataSet(int indice);
    void OrdenaNoPager(int indice);
    // A left click on a check-mark cell of the current record switches its field.
    void ExecutaMarcador(Qt::MouseButton botao, const QModelIndex &celula);
    void MostraRegistroAtual();
    void LinhaMudou(const QModelIndex &atual);
    void AplicaLarguras();

    TModeloGridC *m_modelo;
    bool m_sincronizando = false;
    bool m_aplicandoLarguras = false;
    int m_colunaAtual = 0;   // kept across the model's resets
};
