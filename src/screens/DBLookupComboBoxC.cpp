#include "DBLookupComboBoxC.h"

#include "db/DataSource.h"

#include "Exception.h"

#include <QFocusEvent>

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace {
bool MesmaChave(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a == b)
        return true;
    // Keys of different numeric types, or a number against its text.
    return a.toString() == b.toString();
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
    connect(this, &QComboBox::activated, this, &TDBLookupComboBoxC::Escolheu);
}

void TDBLookupComboBoxC::SetListSource(DataSource *lista)
{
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
    const QSignalBlocker bloqueio(this);
    clear();
    DataSet *ds = m_lista && m_lista->State() != TDataSetState::Inactive ? m_lista->GetDataSet() : nullptr;
    const TField *chave = ds ? ds->FindField(m_campoChave) : nullptr;
    const TField *texto = ds ? ds->FindField(m_campoLista) : nullptr;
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
        if (MesmaChave(itemData(i), m_chave))
            achado = i;
    }
    setCurrentIndex(achado);
}

void TDBLookupComboBoxC::SetKeyValue(const QVariant &chave)
{
    if (MesmaChave(chave, m_chave))
        return;
    m_chave = chave;
    KeyValueChanged();
}

void TDBLookupComboBoxC::KeyValueChanged()
{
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
        if (!GetDataSource() || DataField().isEmpty())
            return;
        if (!m_ligacao->Edita())
            throw Exception(u"Não é possível alterar o campo \"%1\" agora."_s.arg(DataField()));
        // The field's change comes back through MostraCampo and sets the key.
        Field()->SetValue(chave);
    });
    if (ok)
        SetKeyValue(chave);
    else
        MostraChave();
}

void TDBLookupComboBoxC::Limpar()
{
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
    if (!nenhum || lista == window() || !lista->isVisible())
        return;
    view()->setCurrentIndex(QModelIndex());
    const QRect caixa(mapToGlobal(QPoint(0, 0)), size());
    const QRect tela = screen() ? screen()->availableGeometry() : QRect();
    int topo = caixa.bottom() + 1;
    if (tela.isValid() && topo + lista->height() > tela.bottom() + 1 && caixa.top() - lista->height() >= tela.top())
        topo = caixa.top() - lista->height();
    lista->move(lista->x(), topo);
}

void TDBLookupComboBoxC::contextMenuEvent(QContextMenuEvent *evento)
{
    m_menu->popup(evento->globalPos());
    evento->accept();
}

void TDBLookupComboBoxC::focusInEvent(QFocusEvent *evento)
{
    QComboBox::focusInEvent(evento);
    Entrou(this);
}

void TDBLookupComboBoxC::focusOutEvent(QFocusEvent *evento)
{
    QComboBox::focusOutEvent(evento);
    Saiu(this);
}
