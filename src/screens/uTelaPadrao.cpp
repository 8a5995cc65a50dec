#include "uTelaPadrao.h"

#include "DBComboBoxC.h"
#include "DBDateEditC.h"
#include "DBEditC.h"
#include "DBMemoC.h"
#include "uComportamentoTelas.h"
#include "uModulos.h"
#include "util/uLogErro.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>

namespace {
// Hands each key typed in a standard screen to the FormKeyDown of the screens around the
// control, innermost first, before the control sees it. One for the application.
class TPreviaTeclas : public QObject
{
public:
    static void Instala()
    {
        static QPointer<TPreviaTeclas> filtro;
        if (!filtro && qApp) {
            filtro = new TPreviaTeclas(qApp);
            qApp->installEventFilter(filtro);
        }
    }

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        switch (evento->type()) {
        case QEvent::KeyPress: break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyRelease:
            // Every press starts with its shortcut check and ends with its release.
            m_previa = {};
            return false;
        default: return false;
        }
        // The display hands a press to the window (a QWindow) first, which passes the same event
        // on to its focused control: the control is where it is previewed.
        auto *controle = qobject_cast<QWidget *>(alvo);
        if (!controle)
            return false;
        // A key not taken goes on to the parents of the control: it is previewed once.
        if (evento == m_previa.evento && m_previa.controle && controle != m_previa.controle
            && controle->isAncestorOf(m_previa.controle))
            return false;
        QList<QPointer<TTelaPadrao>> telas;
        for (QWidget *w = controle; w; w = w->parentWidget()) {
            if (auto *tela = qobject_cast<TTelaPadrao *>(w))
                telas.append(tela);
            if (w->isWindow())
                break;
        }
        auto *tecla = static_cast<QKeyEvent *>(evento);
        int key = tecla->key();
        const Qt::KeyboardModifiers modificadores = tecla->modifiers();
        const QPointer<QWidget> vigiado(controle);
        for (const QPointer<TTelaPadrao> &tela : telas) {
            if (!tela)
                break;
            tela->FormKeyDown(key, modificadores);
            if (key == 0)
                break;
        }
        // Set after the handlers: a key typed in a window they opened has its own record.
        m_previa = {evento, vigiado};
        return key == 0;
    }

private:
    using QObject::QObject;
    struct Previa
    {
        const QEvent *evento = nullptr;
        QPointer<QWidget> controle;
    };
    Previa m_previa;
};

void Acumula(const QObject &pai, QList<QObject *> &lista)
{
    for (QObject *filho : pai.children()) {
        lista.append(filho);
        if (!qobject_cast<TTelaPadrao *>(filho))
            Acumula(*filho, lista);
    }
}
// Writes a data-aware control's pending text to its field; other objects are left alone.
void GravaTextoPendente(QObject *o)
{
    if (auto *edit = qobject_cast<TDBEditC *>(o))
        edit->UpdateRecord();
    else if (auto *memo = qobject_cast<TDBMemoC *>(o))
        memo->UpdateRecord();
    else if (auto *combo = qobject_cast<TDBComboBoxC *>(o))
        combo->UpdateRecord();
    else if (auto *data = qobject_cast<TDBDateEditC *>(o))
        data->UpdateRecord();
}
} // namespace

TTelaPadrao::TTelaPadrao(QWidget *parent) : QDialog(parent)
{
    TPreviaTeclas::Instala();
    InstalaComportamentoTelas();
}

TTelaPadrao::~TTelaPadrao() = default;

QList<QObject *> TTelaPadrao::Componentes() const
{
    QList<QObject *> lista;
    Acumula(*this, lista);
    return lista;
}

void TTelaPadrao::TiraFoco()
{
    // Every control's pending text reaches its field, the focused one's first: the focus may
    // have moved without the control seeing it leave (with no window manager a message closing
    // leaves the screen inactive, and a click then moves the focus silently).
    QWidget *ativo = focusWidget();
    GravaTextoPendente(ativo);
    for (QObject *o : Componentes())
        GravaTextoPendente(o);
    if (ativo)
        ativo->clearFocus();
    // The screen itself keeps the focus: with none, a message closing would hand it to the next
    // control in tab order, and the next key typed would change a combo box.
    setFocus(Qt::OtherFocusReason);
}

void TTelaPadrao::Fecha(int resultado)
{
    m_fechando = true;
    done(resultado);
    m_fechando = false;
}

void TTelaPadrao::FormKeyDown(int &, Qt::KeyboardModifiers)
{ }

void TTelaPadrao::reject()
{
    if (m_soPorBotoes && !m_fechando)
        return;
    QDialog::reject();
}

void TTelaPadrao::done(int resultado)
{
    if (m_soPorBotoes && !m_fechando)
        return;
    const bool visivel = isVisible();
    QDialog::done(resultado);
    if (visivel)
        FormClose();
}

void TTelaPadrao::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    if (!evento->spontaneous()) {
        FormShow();
        // FormShow may have resized the screen: it is fitted to the screen again.
        if (isWindow())
            AjustaJanelaATela(*this);
    }
}

void TTelaPadrao::closeEvent(QCloseEvent *evento)
{
    if (m_soPorBotoes && !m_fechando) {
        evento->ignore();
        // Only the window manager's close is a request; the program's own close() is refused.
        if (evento->spontaneous())
            PedidoFechar();
        return;
    }
    QDialog::closeEvent(evento);
}

bool ExecutaHandler(const QString &modulo, const QString &funcao, const std::function<void()> &corpo)
{
    try {
        corpo();
        return true;
    } catch (...) {
        GravaLogErro(modulo, QString(), funcao, MensagemExcecao(std::current_exception()), true, false);
        return false;
    }
}
