#include "DBEditC.h"

#include "db/DataSource.h"

#include "Exception.h"

#include <QFocusEvent>

#include <QKeyEvent>

using namespace Qt::StringLiterals;

namespace {
const QString kDigitosEdit = u"0123456789,."_s;
} // namespace

TDBEditC::TDBEditC(QWidget *parent) : QLineEdit(parent), m_ligacao(new TLigacaoCampo(this))
{
    connect(m_ligacao, &TLigacaoCampo::DadosMudaram, this, &TDBEditC::MostraCampo);
    connect(m_ligacao, &TLigacaoCampo::AtualizaDados, this, &TDBEditC::UpdateRecord);
    connect(this, &QLineEdit::textEdited, this, &TDBEditC::Digitou);
    MostraCampo();
}

void TDBEditC::Set_03SomenteNumeros(bool somenteNumeros)
{
    m_somenteNumeros = somenteNumeros;
    setValidator(somenteNumeros ? new TValidadorCaracteres(kDigitosEdit, this) : nullptr);
}

void TDBEditC::MostraCampo()
{
    const TField *campo = Field();
    m_modificado = false;
    setText(campo ? campo->AsString() : QString());
    setReadOnly(campo && campo->ReadOnly());
    const bool limitado = campo && campo->DataType() == FieldType::String && campo->Size() > 0;
    setMaxLength(limitado ? campo->Size() : 32767);
}

void TDBEditC::Digitou()
{
    if (m_ligacao->ComecaEdicao())
        m_modificado = true;
    else
        MostraCampo();
}

void TDBEditC::UpdateRecord()
{
    TField *campo = Field();
    if (!m_modificado || !campo)
        return;
    campo->SetAsString(text());
    m_modificado = false;
}

void TDBEditC::focusInEvent(QFocusEvent *evento)
{
    QLineEdit::focusInEvent(evento);
    Entrou(this);
}

void TDBEditC::focusOutEvent(QFocusEvent *evento)
{
    QLineEdit::focusOutEvent(evento);
    ExecutaMostrandoErro([this] { UpdateRecord(); });
    Saiu(this);
}

void TDBEditC::keyPressEvent(QKeyEvent *evento)
{
    if (m_somenteNumeros && TeclaRecusada(evento->text(), evento->key(), kDigitosEdit)) {
        evento->accept();
        return;
    }
    QLineEdit::keyPressEvent(evento);
}

QString RemoveMascara(const QString &Texto)
{
    QString resto = Texto;
    for (const QChar c : u". ,-/()"_s)
        resto.remove(c);
    return resto;
}

void FormataTelefone(TField &Campo)
{
    const TDataSetState estado = Campo.GetDataSet().State();
    if (estado != TDataSetState::Edit && estado != TDataSetState::Insert)
        return;
    const QString d = RemoveMascara(Campo.AsString());
    switch (d.size()) {
    case 8: Campo.SetAsString(u"(  )"_s + d.left(4) + u'-' + d.right(4)); break;
    case 9: Campo.SetAsString(u"(  )"_s + d.left(5) + u'-' + d.right(4)); break;
    case 10: Campo.SetAsString(u'(' + d.left(2) + u')' + d.mid(2, 4) + u'-' + d.right(4)); break;
    case 11: Campo.SetAsString(u'(' + d.left(2) + u')' + d.mid(2, 5) + u'-' + d.right(4)); break;
    default: break;
    }
}

QString FloatToStrPonto(double Valor)
{
    return QString::number(Valor, 'g', QLocale::FloatingPointShortest);
}
