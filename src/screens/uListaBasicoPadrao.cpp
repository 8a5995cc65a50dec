/*
 * Builds a list that lives inside another screen, a row of buttons over a grid, and runs its
 * clicks, keys and double click through ExecutaHandler under one module name. FormShow restores
 * the layout and then loads the rows, so CampoPai, CodigoPai and the grid's data source must be
 * set before it runs. Clicks and shortcuts end in the same virtual handlers, whose base versions
 * call only TiraFoco; a derived list calls the base and then does its own work.
 */
#include "uListaBasicoPadrao.h"

#include "DBGridC.h"
#include "UFuncoesFormulariosPadrao.h"

#include "Exception.h"
#include "db/DataSource.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloListaBasico = u"TFListaBasicoPadrao"_s;
}

TFListaBasicoPadrao::TFListaBasicoPadrao(QWidget *parent) : TTelaPadrao(parent)
{
    setObjectName(u"FListaBasicoPadrao"_s);
    setWindowTitle(u"FListaBasicoPadrao"_s);
    setWindowFlags(Qt::Widget);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_painelBotoes = new QWidget(this);
    m_painelBotoes->setObjectName(u"PainelBotoes"_s);
    // The layout installs itself on the panel. CriaBotao reaches it through layout(), so it must
    // exist before the first button is made.
    new QHBoxLayout(m_painelBotoes);
    m_btnNovo = CriaBotao(u"BtnNovo"_s, u"Novo"_s, u"F1"_s);
    m_btnAlterar = CriaBotao(u"BtnAlterar"_s, u"Alterar"_s, u"F2"_s);
    m_btnApagar = CriaBotao(u"BtnApagar"_s, u"Excluir"_s, u"F3"_s);
    // The stretch packs the three buttons to the left; a widget that a derived list adds later
    // lands on the right of it.
    qobject_cast<QHBoxLayout *>(m_painelBotoes->layout())->addStretch(1);
    m_painelLista = new QWidget(this);
    m_painelLista->setObjectName(u"PainelLista"_s);
    auto *lista = new QVBoxLayout(m_painelLista);
    lista->setContentsMargins(0, 0, 0, 0);
    m_dgLista = new TDBGridC(m_painelLista);
    m_dgLista->setObjectName(u"DGLista"_s);
    m_dgLista->_01OrdenaPorTitulo = true;
    lista->addWidget(m_dgLista);
    layout->addWidget(m_painelBotoes);
    layout->addWidget(m_painelLista, 1);

    connect(m_dgLista, &QAbstractItemView::doubleClicked, this,
            [this] { ExecutaHandler(kModuloListaBasico, u"DGListaDblClick"_s, [this] { DGListaDblClick(); }); });
    Liga(m_btnNovo, &TFListaBasicoPadrao::BtnNovoClick);
    Liga(m_btnAlterar, &TFListaBasicoPadrao::BtnAlterarClick);
    Liga(m_btnApagar, &TFListaBasicoPadrao::BtnApagarClick);
}

QPushButton *TFListaBasicoPadrao::CriaBotao(const QString &nome, const QString &texto, const QString &dica)
{
    auto *botao = new QPushButton(texto, m_painelBotoes);
    botao->setObjectName(nome);
    botao->setToolTip(dica);
    // In a dialog, Enter would press an auto-default button.
    botao->setAutoDefault(false);
    m_painelBotoes->layout()->addWidget(botao);
    return botao;
}

void TFListaBasicoPadrao::Liga(QPushButton *botao, void (TFListaBasicoPadrao::*handler)())
{
    // The member pointer is called virtually, so a derived override runs. The handler's name comes
    // from the object name: BtnNovo gives "BtnNovoClick".
    connect(botao, &QPushButton::clicked, this, [this, handler, botao] {
        ExecutaHandler(kModuloListaBasico, botao->objectName() + u"Click"_s, [&] { (this->*handler)(); });
    });
}

void TFListaBasicoPadrao::MostraEm(QWidget &painel)
{
    if (!painel.layout()) {
        auto *layout = new QVBoxLayout(&painel);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Changing the parent hides a widget, so show() has to come after this.
    setParent(&painel, Qt::Widget);
    painel.layout()->addWidget(this);
    show();
}

void TFListaBasicoPadrao::FormShow()
{
    CarregaConfiguracaoFormulario(*this, CodigoUltimaOrdenacao);
    HabilitaDicas(*this);
    IniciaLista();
}

void TFListaBasicoPadrao::FormClose()
{
    SalvaConfiguracaoFormulario(*this, CodigoUltimaOrdenacao);
}

void TFListaBasicoPadrao::IniciaLista()
{
    ExecutaHandler(kModuloListaBasico, u"IniciaLista"_s, [this] {
        DataSet *ds = m_dgLista->GetDataSource() ? m_dgLista->GetDataSource()->GetDataSet() : nullptr;
        if (!ds)
            throw Exception(u"A lista não tem consulta."_s);
        // An open query would keep the previous parent's rows; closing it first makes the new key
        // count at Open.
        ds->Close();
        Param &p = ds->ParamByName(CampoPai);
        p.SetDataType(FieldType::Integer);
        p.SetValue(CodigoPai);
        ds->Open();
    });
}

void TFListaBasicoPadrao::keyPressEvent(QKeyEvent *evento)
{
    // Embedded: Esc and Enter belong to the screen around it.
    if (evento->key() == Qt::Key_Escape || evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) {
        // An ignored key event is offered by Qt to the parent widget, and the base class does not
        // see it.
        evento->ignore();
        return;
    }
    TTelaPadrao::keyPressEvent(evento);
}

void TFListaBasicoPadrao::FormKeyDown(int &Key, Qt::KeyboardModifiers)
{
    void (TFListaBasicoPadrao::*handler)() = nullptr;
    switch (Key) {
    case Qt::Key_F5: handler = &TFListaBasicoPadrao::IniciaLista; break;
    case Qt::Key_F1: handler = &TFListaBasicoPadrao::BtnNovoClick; break;
    case Qt::Key_F2: handler = &TFListaBasicoPadrao::BtnAlterarClick; break;
    case Qt::Key_F3: handler = &TFListaBasicoPadrao::BtnApagarClick; break;
    default: return;
    }
    // Key is cleared before the handler runs, so it counts as used even if the handler throws.
    // Other keys left above with Key unchanged.
    Key = 0;
    ExecutaHandler(kModuloListaBasico, u"FormKeyDown"_s, [&] { (this->*handler)(); });
}

void TFListaBasicoPadrao::DGListaDblClick()
{
    BtnAlterarClick();
}

void TFListaBasicoPadrao::BtnNovoClick()
{
    TiraFoco();
}
void TFListaBasicoPadrao::BtnAlterarClick()
{
    TiraFoco();
}
void TFListaBasicoPadrao::BtnApagarClick()
{
    TiraFoco();
}
