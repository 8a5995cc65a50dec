/*
 * Edits a date field as masked text, with a calendar pop-up as a second way in. Typed and picked
 * dates both reach Digitou, which opens the edit and sets m_modificado; the field itself changes
 * only in UpdateRecord, on leaving the box or on AtualizaDados. MostraCampo goes the other way and
 * clears the flag.
 */
#include "DBDateEditC.h"

#include "db/DataSource.h"

#include "Exception.h"

#include <QFocusEvent>

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {
const QString kDigitosData = u"0123456789,"_s;
const QString kFormato = u"dd/MM/yyyy"_s;
} // namespace

TDBDateEditC::TDBDateEditC(QWidget *parent) : QLineEdit(parent), m_ligacao(new TLigacaoCampo(this))
{
    // A 9 demands a digit and "_" marks a blank. QLineEdit::text() leaves blanks out, so an empty
    // box reads "//".
    setInputMask(u"99/99/9999;_"_s);
    auto *calendario = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendario->setObjectName(u"acCalendario"_s);
    connect(calendario, &QAction::triggered, this, &TDBDateEditC::AbreCalendario);
    connect(m_ligacao, &TLigacaoCampo::DadosMudaram, this, &TDBDateEditC::MostraCampo);
    connect(m_ligacao, &TLigacaoCampo::AtualizaDados, this, &TDBDateEditC::UpdateRecord);
    connect(this, &QLineEdit::textEdited, this, &TDBDateEditC::Digitou);
    MostraCampo();
}

QString TDBDateEditC::TextoInformado() const
{
    // The separators remain in an empty box, so a digit, not the length, shows that something was
    // typed.
    return text().contains(QRegularExpression(u"\\d"_s)) ? text() : QString();
}

QDate TDBDateEditC::Date() const
{
    if (TextoInformado().isEmpty())
        return {};
    // The mask checks digits, not dates: 31/02/2024 fits it and fails here, as does an unfinished
    // text.
    const QDate data = QDate::fromString(text(), kFormato);
    if (!data.isValid())
        throw Exception(u"'%1' não é uma data válida."_s.arg(text()));
    return data;
}

void TDBDateEditC::SetDate(const QDate &data)
{
    setText(data.isValid() ? data.toString(kFormato) : QString());
}

void TDBDateEditC::MostraCampo()
{
    const TField *campo = Field();
    m_modificado = false;
    SetDate(campo && !campo->IsNull() ? campo->AsDateTime().Date() : QDate());
    setReadOnly(campo && campo->ReadOnly());
}

void TDBDateEditC::Digitou()
{
    if (m_ligacao->ComecaEdicao())
        m_modificado = true;
    else
        MostraCampo();
}

void TDBDateEditC::UpdateRecord()
{
    TField *campo = Field();
    if (!m_modificado || !campo)
        return;
    // Throws before the field or m_modificado is touched, so a wrong text stays in the box, still
    // pending, for the user to correct. An empty box gives a null date, which clears the field.
    const QDate data = Date();
    if (data.isValid())
        campo->SetAsDateTime(TDateTime::FromDate(data));
    else
        campo->Clear();
    m_modificado = false;
}

void TDBDateEditC::AbreCalendario()
{
    auto *calendario = new QCalendarWidget(this);
    calendario->setObjectName(u"Calendario"_s);
    calendario->setAttribute(Qt::WA_DeleteOnClose);
    calendario->setWindowFlags(Qt::Popup);
    try {
        if (const QDate atual = Date(); atual.isValid())
            calendario->setSelectedDate(atual);
    } catch (const Exception &) {
        // An unfinished text: the calendar opens on today.
    }
    connect(calendario, &QCalendarWidget::activated, this, [this, calendario](const QDate &data) {
        // WA_DeleteOnClose deletes through the event loop, so the calendar outlives this handler.
        calendario->close();
        SetDate(data);
        // setText does not emit textEdited, so it is emitted here to send the picked date through
        // Digitou. If the dataset refuses the edit, the field's old date returns.
        Q_EMIT textEdited(text());
    });
    calendario->move(mapToGlobal(rect().bottomLeft()));
    calendario->show();
}

void TDBDateEditC::focusInEvent(QFocusEvent *evento)
{
    QLineEdit::focusInEvent(evento);
    Entrou(this);
}

void TDBDateEditC::focusOutEvent(QFocusEvent *evento)
{
    QLineEdit::focusOutEvent(evento);
    // The calendar pop-up takes the focus for a moment; the edit is not left then.
    if (evento->reason() != Qt::PopupFocusReason) {
        ExecutaMostrandoErro([this] { UpdateRecord(); });
    }
    Saiu(this);
}

void TDBDateEditC::keyPressEvent(QKeyEvent *evento)
{
    if (m_somenteNumeros && TeclaRecusada(evento->text(), evento->key(), kDigitosData)) {
        // An accepted event stops here; an ignored one would travel on to the parent widget.
        evento->accept();
        return;
    }
    QLineEdit::keyPressEvent(evento);
}
