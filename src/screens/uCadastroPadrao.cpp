/*
 * Builds the two standard register screens, a full one that also navigates the calling list and a
 * smaller one for child records. Button clicks and the F7, F9 and F10 keys end in the same virtual
 * handlers, run inside ExecutaHandler, so a module's override is reached either way. In the full
 * screen DSTabela's state decides which buttons are offered, and it has to be applied before the
 * first focus is chosen. Navigation moves the dataset behind ListaChamada, passes its new position
 * on to DSTabela through PreencheParametro, then works out the navigation buttons again.
 */
#include "uCadastroPadrao.h"

#include "EnterTabC.h"
#include "UFuncoesFormulariosPadrao.h"

#include "db/DataSource.h"
#include "uModulos.h"
#include "util/Respondedor.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The name the full screen's handlers pass to ExecutaHandler, the same for screens derived from
// it. The basic screen passes its objectName() instead.
const QString kModuloCadastroPadrao = u"FCadastroPadrao"_s;

// The panel must already have its layout, since the button is added through painel->layout().
// Buttons appear from left to right in the order of the calls, and the panel owns them.
QPushButton *Botao(QWidget *painel, const QString &nome, const QString &texto, const QString &dica)
{
    auto *botao = new QPushButton(texto, painel);
    botao->setObjectName(nome);
    botao->setToolTip(dica);
    // In a QDialog an auto-default button would be pressed by Enter, which these screens use to
    // move between fields.
    botao->setAutoDefault(false);
    painel->layout()->addWidget(botao);
    return botao;
}

// A tool window without a close button, centred, that previews keys.
void ConfiguraJanela(QDialog &tela, const QString &titulo)
{
    tela.setWindowTitle(titulo);
    tela.setWindowFlags(Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    tela.setModal(true);
}

// Focuses the first control in tab order, the module's controls (created after the buttons)
// before the buttons.
void FocaPrimeiro(QWidget &tela, QWidget *painel)
{
    QWidget *primeiro = nullptr;
    // The focus chain is a ring, so the walk ends when it comes back to the window itself.
    for (QWidget *w = tela.nextInFocusChain(); w && w != &tela; w = w->nextInFocusChain()) {
        // isVisibleTo asks whether the control would show once the window does, so the test also
        // works before the window is on screen.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(&tela) || !tela.isAncestorOf(w))
            continue;
        // The first usable control on the module's panel wins and ends the search. One found
        // elsewhere, such as a button, is kept as the fallback while the walk goes on.
        if (painel->isAncestorOf(w)) {
            primeiro = w;
            break;
        }
        if (!primeiro)
            primeiro = w;
    }
    if (primeiro)
        primeiro->setFocus(Qt::TabFocusReason);
}

// Leaves the widget alone when it is already in the wanted state, so repeated state changes cause
// no needless updates.
void MudaHabilitado(QWidget *w, bool habilitado)
{
    if (w->isEnabled() != habilitado)
        w->setEnabled(habilitado);
}

void MudaVisivel(QWidget *w, bool visivel)
{
    // isHidden tells the widget's own hidden state, whether or not its window is on screen yet.
    // Equal values mean a change is due: hidden (true) and wanted visible (true) shows it, not
    // hidden (false) and wanted hidden (false) hides it.
    if (w->isHidden() == visivel)
        w->setVisible(visivel);
}
} // namespace

bool RegistroEmEdicao(TDataSetState estado)
{
    return estado == TDataSetState::Insert || estado == TDataSetState::Edit;
}

void FechaPeloCancelar(TDataSetState estado, const std::function<void()> &cancelar)
{
    // The question is reached only in Insert or Edit. Any other state goes straight to `cancelar`,
    // and a refusal returns without calling it.
    if (RegistroEmEdicao(estado)
        && !ExibeAlerta(u"Deseja sair sem salvar as informações digitadas?"_s, TTipoAlerta::TANaoSim))
        return;
    cancelar();
}

TFCadastroPadrao::TFCadastroPadrao(QWidget *parent) : TTelaPadrao(parent)
{
    setObjectName(u"FCadastroPadrao"_s);
    ConfiguraJanela(*this, u"Cadastro Padrão"_s);
    SetFechaSoPorBotoes(true);
    auto *layout = new QVBoxLayout(this);

    m_painelInferior = new QWidget(this);
    m_painelInferior->setObjectName(u"PainelInferior"_s);
    // The layout installs itself on the panel it is given; Botao relies on it, so this comes
    // before the first button.
    new QHBoxLayout(m_painelInferior);
    m_btnSair = Botao(m_painelInferior, u"BtnSair"_s, u"Sair"_s, QString());
    // Starts hidden, with Cancelar in its place, until DSTabelaStateChange swaps the two by state.
    m_btnSair->setVisible(false);
    m_btnSuporte = Botao(m_painelInferior, u"BtnSuporte"_s, u"Suporte"_s, u"F7"_s);
    m_btnUltimo = Botao(m_painelInferior, u"BtnUltimo"_s, u"Último"_s, QString());
    m_btnProximo = Botao(m_painelInferior, u"BtnProximo"_s, u"Próximo"_s, QString());
    m_btnAnterior = Botao(m_painelInferior, u"BtnAnterior"_s, u"Anterior"_s, QString());
    m_btnPrimeiro = Botao(m_painelInferior, u"BtnPrimeiro"_s, u"Primeiro"_s, QString());
    m_btnCancelar = Botao(m_painelInferior, u"BtnCancelar"_s, u"Cancelar"_s, u"F10"_s);
    m_btnConfirmar = Botao(m_painelInferior, u"BtnConfirmar"_s, u"Confirmar"_s, u"F9"_s);

    m_painelSuperior = new QWidget(this);
    m_painelSuperior->setObjectName(u"PainelSuperior"_s);
    // The order of these two calls puts the module's panel on top, although it was created last.
    // Stretch 1 gives it the spare height.
    layout->addWidget(m_painelSuperior, 1);
    layout->addWidget(m_painelInferior);
    m_popupLayout = new QMenu(this);
    m_popupLayout->setObjectName(u"PopupLayout"_s);
    m_enterTab = new TEnterTabC(this);
    m_enterTab->setObjectName(u"EnterTabC1"_s);
    m_enterTab->SetEnterAsTab(true);
    m_dsTabela = new DataSource(this);
    m_dsTabela->setObjectName(u"DSTabela"_s);
    // Calls the virtual method, so a module's override also runs when the state changes.
    connect(m_dsTabela, &DataSource::StateChange, this, [this] { DSTabelaStateChange(); });

    Liga(m_btnConfirmar, &TFCadastroPadrao::BtnConfirmarClick);
    Liga(m_btnCancelar, &TFCadastroPadrao::BtnCancelarClick);
    Liga(m_btnPrimeiro, &TFCadastroPadrao::BtnPrimeiroClick);
    Liga(m_btnAnterior, &TFCadastroPadrao::BtnAnteriorClick);
    Liga(m_btnProximo, &TFCadastroPadrao::BtnProximoClick);
    Liga(m_btnUltimo, &TFCadastroPadrao::BtnUltimoClick);
    Liga(m_btnSair, &TFCadastroPadrao::BtnSairClick);
    Liga(m_btnSuporte, &TFCadastroPadrao::BtnSuporteClick);
}

// `handler` names a base method, but the call through the member pointer is virtual and runs the
// module's override. The name given to ExecutaHandler comes from the button's object name: BtnSair
// gives "BtnSairClick". Renaming a button therefore changes that name too.
void TFCadastroPadrao::Liga(QPushButton *botao, void (TFCadastroPadrao::*handler)())
{
    connect(botao, &QPushButton::clicked, this, [this, handler, botao] {
        ExecutaHandler(kModuloCadastroPadrao, botao->objectName() + u"Click"_s, [&] { (this->*handler)(); });
    });
}

void TFCadastroPadrao::FormShow()
{
    ExecutaHandler(kModuloCadastroPadrao, u"FormShow"_s, [this] {
        // Settles which buttons are shown and enabled before FocaPrimeiro, which skips hidden and
        // disabled controls.
        DSTabelaStateChange();
        HabilitaDicas(*this);
        FocaPrimeiro(*this, m_painelSuperior);
    });
}

void TFCadastroPadrao::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    ExecutaHandler(kModuloCadastroPadrao, u"FormKeyDown"_s, [&] {
        // Alt+F4 is consumed here with no action.
        if (Key == Qt::Key_F4 && (Shift & Qt::AltModifier)) {
            Key = 0;
            return;
        }
        // The handler, not click(): a disabled button's key still reaches the module.
        void (TFCadastroPadrao::*handler)() = nullptr;
        QPushButton *botao = nullptr;
        if (Key == Qt::Key_F9) {
            handler = &TFCadastroPadrao::BtnConfirmarClick;
            botao = m_btnConfirmar;
        } else if (Key == Qt::Key_F10) {
            handler = &TFCadastroPadrao::BtnCancelarClick;
            botao = m_btnCancelar;
        } else if (Key == Qt::Key_F7) {
            handler = &TFCadastroPadrao::BtnSuporteClick;
            botao = m_btnSuporte;
        }
        // A key whose button is hidden stays unconsumed: F10 does nothing here while Sair has
        // taken Cancelar's place.
        if (!botao || botao->isHidden())
            return;
        // Cleared before the handler runs, so the key counts as consumed even if the handler
        // fails.
        Key = 0;
        (this->*handler)();
    });
}

// In Browse, Confirmar is disabled, Sair replaces Cancelar and navigation follows the list. Insert
// enables Confirmar, shows Cancelar and turns navigation off, as a new record has no place in the
// list yet. Edit differs from Insert in that the navigation buttons keep following the list,
// though Navega ignores moves outside Browse.
void TFCadastroPadrao::DSTabelaStateChange()
{
    ExecutaHandler(kModuloCadastroPadrao, u"DSTabelaStateChange"_s, [this] {
        const TDataSetState estado = m_dsTabela->State();
        const bool editando = RegistroEmEdicao(estado);
        MudaHabilitado(m_btnConfirmar, editando);
        MudaVisivel(m_btnCancelar, editando);
        MudaVisivel(m_btnSair, !editando);
        if (estado == TDataSetState::Insert)
            NavegacaoDesabilitar();
        else
            NavegacaoHabilitar();
    });
}

// The base step neither saves nor closes; a module's override calls it first and then runs its own
// routine.
void TFCadastroPadrao::BtnConfirmarClick()
{
    TiraFoco();
}
// Like Confirmar, leaves the cancelling and the closing to the module's override.
void TFCadastroPadrao::BtnCancelarClick()
{
    TiraFoco();
}

void TFCadastroPadrao::BtnPrimeiroClick()
{
    TiraFoco();
    NavegacaoPrimeiro();
}

void TFCadastroPadrao::BtnAnteriorClick()
{
    TiraFoco();
    NavegacaoAnterior();
}

void TFCadastroPadrao::BtnProximoClick()
{
    TiraFoco();
    NavegacaoProximo();
}

void TFCadastroPadrao::BtnUltimoClick()
{
    TiraFoco();
    NavegacaoUltimo();
}

// Unlike Cancelar, closes the screen here in the base.
void TFCadastroPadrao::BtnSairClick()
{
    TiraFoco();
    Fecha();
}

void TFCadastroPadrao::PedidoFechar()
{
    // Sair while it is offered; else Cancelar, once the clerk agrees to leave the typed record.
    if (!m_btnSair->isHidden()) {
        // This path does not pass through Liga, so it wraps the handler itself, under the same
        // name a click would give.
        ExecutaHandler(kModuloCadastroPadrao, u"BtnSairClick"_s, [this] { BtnSairClick(); });
        return;
    }
    FechaPeloCancelar(m_dsTabela->State(), [this] {
        ExecutaHandler(kModuloCadastroPadrao, u"BtnCancelarClick"_s, [this] { BtnCancelarClick(); });
    });
}

void TFCadastroPadrao::BtnSuporteClick()
{
    TiraFoco();
    ExecutaRotina(TRotinaModulo::SuporteRemoto);
}

// Shows or hides the four buttons; whether they are enabled is decided apart, by
// NavegacaoHabilitar and NavegacaoDesabilitar.
void TFCadastroPadrao::HabilitaBotoesNavegacao(bool Habilita)
{
    for (QPushButton *b : {m_btnPrimeiro, m_btnAnterior, m_btnProximo, m_btnUltimo})
        b->setVisible(Habilita);
}

// Shared body of the four moves; `movimento` is the DataSet method to run on the calling list.
void TFCadastroPadrao::Navega(const QString &funcao, void (DataSet::*movimento)())
{
    ExecutaHandler(kModuloCadastroPadrao, funcao, [&] {
        // Moves only from Browse, so a record being typed is not left behind. ListaChamada turns
        // null if its list is destroyed, which ends the move here too.
        if (m_dsTabela->State() != TDataSetState::Browse || !ListaChamada || !ListaChamada->GetDataSet())
            return;
        (ListaChamada->GetDataSet()->*movimento)();
        // Has to follow the move, because it works from the list's new current row.
        PreencheParametro(*m_dsTabela, *ListaChamada);
        NavegacaoHabilitar();
    });
}

void TFCadastroPadrao::NavegacaoPrimeiro()
{
    Navega(u"NavegacaoPrimeiro"_s, &DataSet::First);
}
void TFCadastroPadrao::NavegacaoAnterior()
{
    Navega(u"NavegacaoAnterior"_s, &DataSet::Prior);
}
void TFCadastroPadrao::NavegacaoProximo()
{
    Navega(u"NavegacaoProximo"_s, &DataSet::Next);
}
void TFCadastroPadrao::NavegacaoUltimo()
{
    Navega(u"NavegacaoUltimo"_s, &DataSet::Last);
}

// Derives the buttons from the list's position. At record 1 of 3, Primeiro and Anterior are off
// and the others on; at 3 of 3 it is the reverse; at 1 of 1 all four are off.
void TFCadastroPadrao::NavegacaoHabilitar()
{
    ExecutaHandler(kModuloCadastroPadrao, u"NavegacaoHabilitar"_s, [this] {
        const DataSet *lista = ListaChamada ? ListaChamada->GetDataSet() : nullptr;
        // Without a list, or with its dataset closed, there is no position to read.
        if (!lista || !lista->Active()) {
            NavegacaoDesabilitar();
            return;
        }
        const bool primeiro = lista->RecNo() <= 1;
        const bool ultimo = lista->RecNo() >= lista->RecordCount();
        MudaHabilitado(m_btnPrimeiro, !primeiro);
        MudaHabilitado(m_btnAnterior, !primeiro);
        MudaHabilitado(m_btnProximo, !ultimo);
        MudaHabilitado(m_btnUltimo, !ultimo);
    });
}

void TFCadastroPadrao::NavegacaoDesabilitar()
{
    for (QPushButton *b : {m_btnPrimeiro, m_btnAnterior, m_btnProximo, m_btnUltimo})
        MudaHabilitado(b, false);
}

// Has no Sair and no navigation, and connects nothing to DSTabela's state, so Confirmar and
// Cancelar stay offered throughout.
TFCadastroBasicoPadrao::TFCadastroBasicoPadrao(QWidget *parent) : TTelaPadrao(parent)
{
    setObjectName(u"FCadastroBasicoPadrao"_s);
    ConfiguraJanela(*this, u"Cadastro Básico Padrão"_s);
    SetFechaSoPorBotoes(true);
    auto *layout = new QVBoxLayout(this);
    auto *painelInferior = new QWidget(this);
    painelInferior->setObjectName(u"PainelInferior"_s);
    new QHBoxLayout(painelInferior);
    m_btnConfirmar = Botao(painelInferior, u"BtnConfirmar"_s, u"Confirmar"_s, u"F9"_s);
    m_btnCancelar = Botao(painelInferior, u"BtnCancelar"_s, u"Cancelar"_s, u"F10"_s);
    m_btnSuporte = Botao(painelInferior, u"BtnSuporte"_s, u"Suporte"_s, u"F7"_s);
    m_painelSuperior = new QWidget(this);
    m_painelSuperior->setObjectName(u"PainelSuperior"_s);
    layout->addWidget(m_painelSuperior, 1);
    layout->addWidget(painelInferior);
    m_enterTab = new TEnterTabC(this);
    m_enterTab->setObjectName(u"EnterTabC1"_s);
    m_enterTab->SetEnterAsTab(true);
    m_dsTabela = new DataSource(this);
    m_dsTabela->setObjectName(u"DSTabela"_s);
    // objectName() is read at the click, so a derived screen that renames itself is reported under
    // its own name.
    connect(m_btnConfirmar, &QPushButton::clicked, this,
            [this] { ExecutaHandler(objectName(), u"BtnConfirmarClick"_s, [this] { BtnConfirmarClick(); }); });
    connect(m_btnCancelar, &QPushButton::clicked, this,
            [this] { ExecutaHandler(objectName(), u"BtnCancelarClick"_s, [this] { BtnCancelarClick(); }); });
    connect(m_btnSuporte, &QPushButton::clicked, this,
            [this] { ExecutaHandler(objectName(), u"BtnSuporteClick"_s, [this] { BtnSuporteClick(); }); });
}

void TFCadastroBasicoPadrao::FormShow()
{
    HabilitaDicas(*this);
    FocaPrimeiro(*this, m_painelSuperior);
}

void TFCadastroBasicoPadrao::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    if (Key == Qt::Key_F4 && (Shift & Qt::AltModifier)) {
        Key = 0;
        return;
    }
    // Key is zeroed before the handler runs, so the choice below works on this copy.
    const int tecla = Key;
    if (tecla == Qt::Key_F9 || tecla == Qt::Key_F10 || tecla == Qt::Key_F7)
        Key = 0;
    // Qt does not carry exceptions through its event loop: failures are logged and shown.
    ExecutaHandler(objectName(), u"FormKeyDown"_s, [&] {
        if (tecla == Qt::Key_F9)
            BtnConfirmarClick();
        else if (tecla == Qt::Key_F10)
            BtnCancelarClick();
        else if (tecla == Qt::Key_F7)
            BtnSuporteClick();
    });
}

// As in the full screen, saving and closing belong to the child module's override.
void TFCadastroBasicoPadrao::BtnConfirmarClick()
{
    TiraFoco();
}
void TFCadastroBasicoPadrao::BtnCancelarClick()
{
    TiraFoco();
}

void TFCadastroBasicoPadrao::PedidoFechar()
{
    // Its exit is Cancelar, once the clerk agrees to leave the typed record.
    FechaPeloCancelar(m_dsTabela->State(), [this] {
        ExecutaHandler(objectName(), u"BtnCancelarClick"_s, [this] { BtnCancelarClick(); });
    });
}

void TFCadastroBasicoPadrao::BtnSuporteClick()
{
    TiraFoco();
    ExecutaRotina(TRotinaModulo::SuporteRemoto);
}
