/*
 * Keeps an editable combo box and one field in step. Typing and choosing both pass through
 * Digitou, which opens the edit and raises m_modificado; UpdateRecord writes nothing without that
 * flag, so a value merely shown is not written back.
 */
#include "DBComboBoxC.h"

#include "db/DataSource.h"

#include <QFocusEvent>

#include <QLineEdit>

TDBComboBoxC::TDBComboBoxC(QWidget *parent) : QComboBox(parent), m_ligacao(new TLigacaoCampo(this))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(m_ligacao, &TLigacaoCampo::DadosMudaram, this, &TDBComboBoxC::MostraCampo);
    connect(m_ligacao, &TLigacaoCampo::AtualizaDados, this, &TDBComboBoxC::UpdateRecord);
    connect(this, &QComboBox::activated, this, &TDBComboBoxC::Escolheu);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TDBComboBoxC::Digitou);
    MostraCampo();
}

void TDBComboBoxC::MostraCampo()
{
    const TField *campo = Field();
    m_modificado = false;
    const QString texto = campo ? campo->AsString() : QString();
    const QSignalBlocker bloqueio(this);
    // A value missing from the items gives index -1; the next line still shows it as text.
    setCurrentIndex(findText(texto));
    setEditText(texto);
}

void TDBComboBoxC::Digitou()
{
    if (m_ligacao->ComecaEdicao())
        m_modificado = true;
    else
        MostraCampo();
}

void TDBComboBoxC::Escolheu()
{
    Digitou();
    // A refused edit made MostraCampo clear the flag, so it stands here only when the dataset can
    // be written.
    if (m_modificado)
        ExecutaMostrandoErro([this] { UpdateRecord(); });
}

void TDBComboBoxC::UpdateRecord()
{
    TField *campo = Field();
    if (!m_modificado || !campo)
        return;
    campo->SetAsString(currentText());
    // Skipped when the write throws, so the text can stay pending for another attempt.
    m_modificado = false;
}

void TDBComboBoxC::focusInEvent(QFocusEvent *evento)
{
    QComboBox::focusInEvent(evento);
    Entrou(this);
}

void TDBComboBoxC::focusOutEvent(QFocusEvent *evento)
{
    QComboBox::focusOutEvent(evento);
    if (evento->reason() != Qt::PopupFocusReason)
        ExecutaMostrandoErro([this] { UpdateRecord(); });
    Saiu(this);
}
