#pragma once

#include "DBControlesC.h"

#include "db/DataSource.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QVariant>

class QKeyEvent;
class QMenu;
class QAction;
class TField;

// The data-aware lookup combo box: lists the rows of a list source (the ListField shown, the
// KeyField kept) and holds the chosen row's key in KeyValue, written to the DataField of the
// data source when one is bound. _OnChange fires on every change of the key value: a choice
// in the list, a key set by code, and a change of the bound field (a record move). The list
// dataset follows the key to its row. Its pop-up menu offers "Limpar".
class TDBLookupComboBoxC : public QComboBox, public TDBControleC
{
    Q_OBJECT

public:
    explicit TDBLookupComboBoxC(QWidget *parent = nullptr);

    DataSource *GetDataSource() const { return m_ligacao->Fonte(); }
    void SetDataSource(DataSource *fonte) { m_ligacao->SetFonte(fonte); }
    const QString &DataField() const { return m_ligacao->NomeCampo(); }
    void SetDataField(const QString &campo) { m_ligacao->SetNomeCampo(campo); }
    [[nodiscard]] TField *Field() const { return m_ligacao->Campo(); }

    // The rows offered. The source is borrowed.
    DataSource *ListSource() const { return m_lista; }
    void SetListSource(DataSource *lista);
    const QString &KeyField() const { return m_campoChave; }
    void SetKeyField(const QString &campo);
    const QString &ListField() const { return m_campoLista; }
    void SetListField(const QString &campo);

    const QVariant &KeyValue() const { return m_chave; }
    // Shows the row with that key (none when no row has it); fires _OnChange when it changed.
    void SetKeyValue(const QVariant &chave);

    // Key 0 and, with a bound field, the field cleared; the dataset must be in edit or insert
    // state (Exception otherwise, the key already 0).
    void Limpar();

    QString TextoInformado() const override { return currentText(); }

    // The list opens below the box, or above it when it does not fit below and there is more
    // room above, never taller than the screen's free height on that side: it scrolls to the
    // chosen row. With nothing chosen no row is current: Enter chooses only a row the user
    // moved to.
    void showPopup() override;

    // The widget beside the box (its search button, or a panel of buttons) comes right after
    // the box in tab order, so Tab and Enter stop in the box first.
    void SetAoLado(QWidget *ao_lado);

    QMenu *PopupMenu1() const { return m_menu; }

    TNotifyEvent _OnChange;

    // Typing searches the list, in the closed box (the row found is chosen) and in the open
    // list (the row found becomes current): the keys typed within a short pause make one text,
    // spaces included, matched at the start of the rows' texts without regard to case or
    // accents, so "sao paulo" finds "São Paulo - SP". Backspace takes back the last key;
    // coming back to the box starts anew.
    static constexpr int kPausaBuscaMs = 2000;

protected:
    void keyPressEvent(QKeyEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void focusInEvent(QFocusEvent *evento) override;
    void focusOutEvent(QFocusEvent *evento) override;
    void contextMenuEvent(QContextMenuEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;

private:
    void KeyValueChanged();
    void MostraCampo();
    void RecarregaLista();
    void Escolheu(int indice);
    void MostraChave();
    // The list dataset rests on the row of the key, where the duplicate check reads it.
    void SeguraListaNaChave();
    // The search of a typed key: true when the key belongs to it (found or not), so nothing
    // else handles it. `naLista`: the open list's current row moves instead of the choice.
    bool BuscaDigitada(const QKeyEvent &tecla, bool naLista);
    int LinhaQueComeca(const QString &texto) const;
    // A chosen text the box is too narrow for is shown whole in its tooltip.
    void MostraTextoInteiro();

    TLigacaoCampo *m_ligacao;
    QPointer<DataSource> m_lista;
    QString m_campoChave;
    QString m_campoLista;
    QVariant m_chave;
    QMenu *m_menu;
    QString m_busca;
    QElapsedTimer m_ultimaTecla;
    QString m_dicaDoTexto;
};
