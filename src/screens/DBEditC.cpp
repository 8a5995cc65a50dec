#include "DBEditC.h"

#include "db/DataSource.h"

#include "Exception.h"

#include <QDateTime>
#include <QFocusEvent>

#include <QKeyEvent>

using namespace Qt::StringLiterals;

namespace {
const QString kDigitosEdit = u"0123456789,."_s;

struct FormatoData
{
    QString mascara; // input mask
    QString formato; // QDateTime format of the text
    QString descricao; // as told to the user
};

// Date and date-time fields are typed through a mask; other fields have none.
const FormatoData *FormatoDoCampo(const TField *campo)
{
    static const FormatoData data{u"99/99/9999;_"_s, u"dd/MM/yyyy"_s, u"DD/MM/AAAA"_s};
    static const FormatoData dataHora{u"99/99/9999 99:99:99;_"_s, u"dd/MM/yyyy HH:mm:ss"_s,
                                      u"DD/MM/AAAA HH:MM:SS"_s};
    if (!campo)
        return nullptr;
    if (campo->DataType() == FieldType::Date)
        return &data;
    if (campo->DataType() == FieldType::DateTime)
        return &dataHora;
    return nullptr;
}

bool TemDigito(const QString &texto)
{
    return std::any_of(texto.begin(), texto.end(), [](QChar c) { return c.isDigit(); });
}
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
    const FormatoData *data = FormatoDoCampo(campo);
    const QString mascara = data ? data->mascara : QString();
    if (mascara != m_mascara) {
        m_mascara = mascara;
        setInputMask(mascara);
    }
    if (data && !campo->IsNull())
        setText(campo->AsDateTime().ToDateTime().toString(data->formato));
    else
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
    if (const FormatoData *data = FormatoDoCampo(campo)) {
        const QString texto = text();
        if (!TemDigito(texto)) {
            campo->Clear();
        } else {
            const QDateTime valor = QDateTime::fromString(texto, data->formato);
            if (!valor.isValid()) {
                MostraCampo();
                throw Exception(u"%1 inválida: \"%2\". Informe no formato %3."_s.arg(campo->DisplayLabel(), texto,
                                                                                   data->descricao));
            }
            if (campo->DataType() == FieldType::Date)
                campo->SetValue(valor.date());
            else
                campo->SetValue(valor);
        }
        m_modificado = false;
        return;
    }
    campo->SetAsString(text());
    m_modificado = false;
}

QString TDBEditC::TextoInformado() const
{
    const QString texto = text();
    return !m_mascara.isEmpty() && !TemDigito(texto) ? QString() : texto;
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
