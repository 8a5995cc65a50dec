/*
 * Edits a text field in a plain text editor and writes it back on leaving or when the link asks.
 * The link's DadosMudaram signal reloads the text through MostraCampo, and AtualizaDados calls
 * UpdateRecord. m_modificado joins the two ways: PodeMudar sets it once the link has begun an
 * edit, and without it UpdateRecord writes nothing.
 */
#include "DBMemoC.h"

#include "db/DataSource.h"

#include <QFocusEvent>

#include <QKeyEvent>

TDBMemoC::TDBMemoC(QWidget *parent) : QPlainTextEdit(parent), m_ligacao(new TLigacaoCampo(this))
{
    connect(m_ligacao, &TLigacaoCampo::DadosMudaram, this, &TDBMemoC::MostraCampo);
    connect(m_ligacao, &TLigacaoCampo::AtualizaDados, this, &TDBMemoC::UpdateRecord);
    MostraCampo();
}

void TDBMemoC::MostraCampo()
{
    const TField *campo = Field();
    m_modificado = false;
    setPlainText(campo ? campo->AsString() : QString());
    setReadOnly(campo && campo->ReadOnly());
}

bool TDBMemoC::PodeMudar()
{
    if (m_modificado)
        return true;
    m_modificado = m_ligacao->ComecaEdicao();
    return m_modificado;
}

void TDBMemoC::keyPressEvent(QKeyEvent *evento)
{
    const bool muda = !evento->text().isEmpty() || evento->key() == Qt::Key_Backspace || evento->key() == Qt::Key_Delete;
    if (muda && !isReadOnly() && !PodeMudar()) {
        // The key is swallowed, so the text never differs from a field that cannot be edited now.
        evento->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(evento);
}

void TDBMemoC::insertFromMimeData(const QMimeData *dados)
{
    if (PodeMudar())
        QPlainTextEdit::insertFromMimeData(dados);
}

void TDBMemoC::UpdateRecord()
{
    TField *campo = Field();
    if (!m_modificado || !campo)
        return;
    campo->SetAsString(toPlainText());
    m_modificado = false;
}

void TDBMemoC::focusInEvent(QFocusEvent *evento)
{
    QPlainTextEdit::focusInEvent(evento);
    Entrou(this);
}

void TDBMemoC::focusOutEvent(QFocusEvent *evento)
{
    QPlainTextEdit::focusOutEvent(evento);
    // A pop-up menu takes the focus only for a while, so the edit goes on.
    if (evento->reason() != Qt::PopupFocusReason)
        ExecutaMostrandoErro([this] { UpdateRecord(); });
    Saiu(this);
}
