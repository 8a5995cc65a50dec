/*
 * Keeps a combo box in step with a key: the items come from a list dataset, each holding its key
 * as item data, while the key itself lives in m_chave and may be bound to a field. Changes of the
 * field enter through MostraCampo, and the user's choices through Escolheu, which writes to the
 * field first; both meet in SetKeyValue, which ignores an equal key and so ends the loop between
 * box and field. Reloading the list never changes the key, only the item shown for it. Typed keys
 * run an incremental search, both on the closed box and in the open list.
 */
#include "DBLookupComboBoxC.h"

#include "db/DataSource.h"

#include "Exception.h"
#include "util/FiltroTexto.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {
bool MesmaChave(const QVariant &a, const QVariant &b)
{
    // Null equals only null. It differs from 0, so going from one to the other counts as a change
    // of key.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a == b)
        return true;
    // Keys of different numeric types, or a number against its text.
    return a.toString() == b.toString();
}

// Where the open list goes: below the box when it fits there or when there is no more room
// above, else above; never taller than the free height on its side of the box.
QRect LugarDaLista(const QRect &caixa, const QRect &lista, const QRect &tela)
{
    // On a screen with rows 0 to 1079, a box from 900 to 929 has 150 pixels below and 900 above. A
    // list 300 tall does not fit below and there is more room above, so it ends at 899 with its
    // full height.
    const int abaixo = tela.bottom() - caixa.bottom();
    const int acima = caixa.top() - tela.top();
    QRect lugar = lista;
    if (lista.height() <= abaixo || abaixo >= acima) {
        lugar.setHeight(qMin(lista.height(), abaixo));
        lugar.moveTop(caixa.bottom() + 1);
    } else {
        lugar.setHeight(qMin(lista.height(), acima));
        lugar.moveBottom(caixa.top() - 1);
    }
    return lugar;
}
} // namespace

TDBLookupComboBoxC::TDBLookupComboBoxC(QWidget *parent)
    : QComboBox(parent), m_ligacao(new TLigacaoCampo(this)), m_menu(new QMenu(this))
{
    m_menu->setObjectName(u"PopupMenu1"_s);
    QAction *limpar = m_menu->addAction(u"Limpar"_s);
    limpar->setObjectName(u"Limpar1"_s);
    connect(limpar, &QAction::triggered, this, [this] { ExecutaMostrandoErro([this] { Limpar(); }); });
    connect(m_ligacao, &TLigacaoCampo::DadosMudaram, this, &TDBLookupComboBoxC::MostraCampo);
    // Qt emits activated for the user's choices and not for setCurrentIndex, so showing a key from
    // code does not write to the field.
    connect(this, &QComboBox::activated, this, &TDBLookupComboBoxC::Escolheu);
    connect(this, &QComboBox::currentTextChanged, this, &TDBLookupComboBoxC::MostraTextoInteiro);
    // Ahead of the open list's own handling of keys.
    view()->installEventFilter(this);
}

void TDBLookupComboBoxC::SetListSource(DataSource *lista)
{
    // Without this the former list would still reload the box when it changes.
    if (m_lista)
        disconnect(m_lista, nullptr, this, nullptr);
    m_lista = lista;
    if (lista)
        connect(lista, &DataSource::DataSetChange, this, &TDBLookupComboBoxC::RecarregaLista);
    RecarregaLista();
}

void TDBLookupComboBoxC::SetKeyField(const QString &campo)
{
    m_campoChave = campo;
    RecarregaLista();
}

void TDBLookupComboBoxC::SetListField(const QString &campo)
{
    m_campoLista = campo;
    RecarregaLista();
}

void TDBLookupComboBoxC::RecarregaLista()
{
    // Clearing and filling would emit index and text changes for items that are only passing
    // through. MostraChave, at the end, refreshes what depends on the text.
    const QSignalBlocker bloqueio(this);
    clear();
    DataSet *ds = m_lista && m_lista->State() != TDataSetState::Inactive ? m_lista->GetDataSet() : nullptr;
    const TField *chave = ds ? ds->FindField(m_campoChave) : nullptr;
    const TField *texto = ds ? ds->FindField(m_campoLista) : nullptr;
    // While the list is closed or one of the two fields is missing, the box stays empty, but
    // m_chave is kept and shows again once the list loads.
    if (chave && texto) {
        for (int linha = 0; linha < ds->RecordCount(); ++linha)
            addItem(texto->TextoDe(ds->ValorNaLinha(linha, texto->Index())), ds->ValorNaLinha(linha, chave->Index()));
    }
    MostraChave();
}

void TDBLookupComboBoxC::MostraChave()
{
    const QSignalBlocker bloqueio(this);
    int achado = -1;
    for (int i = 0; i < count() && achado < 0; ++i) {
        // The first item with the key wins; a key not in the list leaves achado at -1 and the box
        // blank.
        if (MesmaChave(itemData(i), m_chave))
            achado = i;
    }
    setCurrentIndex(achado);
    // Called directly because the blocked signals keep currentTextChanged from doing it.
    MostraTextoInteiro();
}

void TDBLookupComboBoxC::MostraTextoInteiro()
{
    // A tooltip the screen gave the box stays.
    if (toolTip() != m_dicaDoTexto)
        return;
    QStyleOptionComboBox opcao;
    initStyleOption(&opcao);
    const QRect campo = style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField, this);
    const QString texto = currentText();
    // The style draws the text a pixel in from each side of the field.
    m_dicaDoTexto = fontMetrics().horizontalAdvance(texto) > campo.width() - 2 ? texto : QString();
    setToolTip(m_dicaDoTexto);
}

void TDBLookupComboBoxC::resizeEvent(QResizeEvent *evento)
{
    QComboBox::resizeEvent(evento);
    MostraTextoInteiro();
}

void TDBLookupComboBoxC::SetAoLado(QWidget *ao_lado)
{
    if (!ao_lado)
        return;
    QWidget *anterior = this;
    // Chains each widget that accepts Tab after the previous one: with a panel that does not
    // accept it, holding two buttons that do, the order becomes box, first button, second button.
    const auto segue = [&anterior](QWidget *w) {
        if (w->focusPolicy() & Qt::TabFocus) {
            QWidget::setTabOrder(anterior, w);
            anterior = w;
        }
    };
    segue(ao_lado);
    for (QWidget *filho : ao_lado->findChildren<QWidget *>())
        segue(filho);
}

void TDBLookupComboBoxC::SetKeyValue(const QVariant &chave)
{
    // Stops the echo: when Escolheu writes the field and the change returns through MostraCampo,
    // the second call with the same key ends here and _OnChange is not called twice.
    if (MesmaChave(chave, m_chave))
        return;
    m_chave = chave;
    KeyValueChanged();
}

void TDBLookupComboBoxC::KeyValueChanged()
{
    // The item and the list's record are in place before _OnChange runs, so the handler can read
    // the other fields of the chosen record.
    MostraChave();
    SeguraListaNaChave();
    if (_OnChange)
        _OnChange(this);
}

void TDBLookupComboBoxC::SeguraListaNaChave()
{
    DataSet *ds = m_lista && m_lista->State() != TDataSetState::Inactive ? m_lista->GetDataSet() : nullptr;
    if (!ds || m_chave.isNull() || !ds->FindField(m_campoChave))
        return;
    // A failure to move is shown and not thrown, so the key stays set and _OnChange still runs.
    ExecutaMostrandoErro([&] { ds->Locate(m_campoChave, m_chave); });
}

void TDBLookupComboBoxC::MostraCampo()
{
    if (const TField *campo = Field())
        SetKeyValue(campo->Value());
    else if (GetDataSource() && !DataField().isEmpty())
        SetKeyValue(QVariant());
}

void TDBLookupComboBoxC::Escolheu(int indice)
{
    const QVariant chave = itemData(indice);
    const bool ok = ExecutaMostrandoErro([&] {
        // Leaving the lambda here counts as success, so in a box without a field the choice simply
        // becomes the key below.
        if (!GetDataSource() || DataField().isEmpty())
            return;
        if (!m_ligacao->Edita())
            throw Exception(
                u"Não é possível alterar o campo \"%1\" agora."_s.arg(NomeNaMensagem(Field(), DataField())));
        // The field's change comes back through MostraCampo and sets the key.
        Field()->SetValue(chave);
    });
    // After a refusal the box already displays the new item, so MostraChave puts back the one of
    // the unchanged key.
    if (ok)
        SetKeyValue(chave);
    else
        MostraChave();
}

void TDBLookupComboBoxC::Limpar()
{
    // Without a field the cleared key is 0, not null, and that is what _OnChange finds.
    SetKeyValue(0);
    if (TField *campo = Field())
        campo->Clear();
}

void TDBLookupComboBoxC::showPopup()
{
    const bool nenhum = currentIndex() < 0;
    if (nenhum)
        view()->setCurrentIndex(QModelIndex());
    QComboBox::showPopup();
    QWidget *lista = view()->window();
    // A list without a window of its own, or one that did not open, is not to be moved.
    if (lista == window() || !lista->isVisible())
        return;
    // Repeated after opening, as the base class may have given the list a current row; with
    // nothing chosen, none should look chosen.
    if (nenhum)
        view()->setCurrentIndex(QModelIndex());
    const QRect tela = screen() ? screen()->availableGeometry() : QRect();
    if (tela.isValid()) {
        // A frame the window system puts around the list is on the screen too.
        const QMargins margens = lista->windowHandle() ? lista->windowHandle()->frameMargins() : QMargins();
        const QRect caixa(mapToGlobal(QPoint(0, 0)), size());
        // The frame is added to measure the room the list takes and removed again, because
        // setGeometry expects the area inside the frame.
        lista->setGeometry(LugarDaLista(caixa, lista->geometry() + margens, tela) - margens);
    }
    // Scrolled only after the resize, since a change of height would move the row away from the
    // centre.
    if (!nenhum)
        view()->scrollTo(view()->currentIndex(), QAbstractItemView::PositionAtCenter);
}

void TDBLookupComboBoxC::keyPressEvent(QKeyEvent *evento)
{
    if (BuscaDigitada(*evento, false))
        evento->accept();
    else
        QComboBox::keyPressEvent(evento);
}

bool TDBLookupComboBoxC::eventFilter(QObject *objeto, QEvent *evento)
{
    // Returning true keeps a key used by the search from the list's own handling; keys the search
    // declines go on as usual.
    if (objeto == view() && evento->type() == QEvent::KeyPress
        && BuscaDigitada(*static_cast<QKeyEvent *>(evento), true))
        return true;
    return QComboBox::eventFilter(objeto, evento);
}

// Returns true when the key was used up by the search, even if the selection did not move, and
// false to leave it to the normal handling.
bool TDBLookupComboBoxC::BuscaDigitada(const QKeyEvent &tecla, bool naLista)
{
    if (isEditable() || (tecla.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // After a pause longer than kPausaBuscaMs the next key starts a new search instead of
    // extending the old one.
    if (!m_ultimaTecla.isValid() || m_ultimaTecla.hasExpired(kPausaBuscaMs))
        m_busca.clear();
    QString procura;
    if (tecla.key() == Qt::Key_Backspace) {
        if (m_busca.isEmpty())
            return false;
        procura = m_busca.chopped(1);
    } else {
        const QString texto = tecla.text();
        // A space counts only inside a search, as in a name of two words; as the first key it
        // keeps its usual effect in the box.
        if (texto.isEmpty() || !texto.at(0).isPrint() || (texto == u" "_s && m_busca.isEmpty()))
            return false;
        procura = m_busca + texto;
    }
    m_ultimaTecla.start();
    // Deleting the last character ends the search and leaves the present row where it is.
    if (procura.isEmpty()) {
        m_busca.clear();
        return true;
    }
    const int linha = LinhaQueComeca(procura);
    if (linha < 0)
        return true; // a key that matches nothing is left out of the search
    // Stored only after a match: with "Ana" and "Santos" in the list, typing s, x, a searches "s",
    // drops the x, and goes on with "sa".
    m_busca = procura;
    if (naLista) {
        // In the open list only the highlighted row moves; the key changes when the user confirms
        // the row.
        const QModelIndex indice = model()->index(linha, modelColumn(), rootModelIndex());
        view()->setCurrentIndex(indice);
        view()->scrollTo(indice);
    } else if (linha != currentIndex()) {
        // On the closed box the move is itself the choice. setCurrentIndex does not emit
        // activated, so it is emitted here to make Escolheu write the key.
        setCurrentIndex(linha);
        Q_EMIT activated(linha);
        Q_EMIT textActivated(itemText(linha));
    }
    return true;
}

int TDBLookupComboBoxC::LinhaQueComeca(const QString &texto) const
{
    // Both sides go through the same folding, so case does not matter. The search always starts at
    // the top, so the first match in list order wins, wherever the current row is.
    const QString procurado = RemoverAcentos(texto).toCaseFolded();
    for (int i = 0; i < count(); ++i)
        if (RemoverAcentos(itemText(i)).toCaseFolded().startsWith(procurado))
            return i;
    return -1;
}

void TDBLookupComboBoxC::contextMenuEvent(QContextMenuEvent *evento)
{
    m_menu->popup(evento->globalPos());
    evento->accept();
}

void TDBLookupComboBoxC::focusInEvent(QFocusEvent *evento)
{
    // Coming back to the box starts a new search (the open list takes no focus of its own).
    if (!view()->isVisible())
        m_busca.clear();
    QComboBox::focusInEvent(evento);
    Entrou(this);
}

void TDBLookupComboBoxC::focusOutEvent(QFocusEvent *evento)
{
    QComboBox::focusOutEvent(evento);
    Saiu(this);
}
