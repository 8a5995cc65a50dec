/*
 * Edits a field as text, with a mask for dates, for date-times or from SetEditMask, and adds
 * helpers for phone and number texts. MostraCampo picks the mask, text and length limit from the
 * field; typing reaches Digitou, which opens the edit and sets m_modificado; leaving the box or
 * AtualizaDados reaches UpdateRecord, which checks and writes. Without m_modificado nothing is
 * written, so displaying a value leaves the field alone.
 */
#include "DBEditC.h"

#include "db/DataSource.h"

#include "Exception.h"

#include <QDateTime>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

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
    // Static, so the pointers handed out stay valid after the call.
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

struct MascaraEdicao
{
    QString entrada;  // the input mask
    QString modelo;   // as told to the user: "0" for every digit
    QString literais; // the literal characters of the mask
    bool gravaLiterais = true;
};

// Reads a register form's edit mask: "0" a required digit, "9" an optional one, "\" quotes
// the next character; the parts after ";" say whether literals are stored and the blank.
MascaraEdicao LeMascaraEdicao(const QString &mascara)
{
    // Example: "00000-000;0;_" gives entrada "99999-999;_", modelo "00000-000", literais "-" and
    // gravaLiterais false. A missing second part means that literals are stored.
    const QStringList partes = mascara.split(u';');
    const QString corpo = partes.value(0);
    MascaraEdicao m;
    m.gravaLiterais = partes.value(1, u"1"_s) != u"0"_s;
    const QString branco = partes.value(2, u"_"_s).left(1);
    // Characters with a meaning of their own in a Qt input mask; as literals they need a
    // backslash.
    static const QString kEspeciais = u"AaNnXx90Dd#HhBb<>!\\[]{}"_s;
    for (qsizetype i = 0; i < corpo.size(); ++i) {
        QChar c = corpo.at(i);
        if (c == u'0' || c == u'9') {
            // The two notations are opposite: Qt's 9 requires a digit and its 0 permits one, so
            // the signs are swapped.
            m.entrada += c == u'0' ? u'9' : u'0';
            m.modelo += u'0';
            continue;
        }
        // Taking the next character here keeps a quoted "0" from being read as a digit position:
        // it is escaped again for Qt and counted as a literal. A lone backslash at the end stands
        // for itself.
        if (c == u'\\' && i + 1 < corpo.size())
            c = corpo.at(++i);
        if (kEspeciais.contains(c))
            m.entrada += u'\\';
        m.entrada += c;
        m.modelo += c;
        m.literais += c;
    }
    m.entrada += u';' + (branco.isEmpty() ? u"_"_s : branco);
    return m;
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
    // Parented to the edit because setValidator takes no ownership.
    setValidator(somenteNumeros ? new TValidadorCaracteres(kDigitosEdit, this) : nullptr);
}

void TDBEditC::SetEditMask(const QString &mascara)
{
    m_editMask = mascara;
    m_mascaraPropria = mascara.isEmpty() ? QString() : LeMascaraEdicao(mascara).entrada;
    m_gravaLiterais = mascara.isEmpty() || LeMascaraEdicao(mascara).gravaLiterais;
    // The new mask shows only if the field has no date mask; UpdateRecord keeps the same
    // precedence.
    MostraCampo();
}

void TDBEditC::SetTamanhoMaximo(int tamanho)
{
    m_tamanhoMaximo = tamanho;
    AjustaTamanhoMaximo();
}

void TDBEditC::AjustaTamanhoMaximo()
{
    const TField *campo = Field();
    const bool limitado = campo && campo->DataType() == FieldType::String && campo->Size() > 0;
    // A String field of size 40 with m_tamanhoMaximo 10 allows 10 characters, with 60 it allows
    // 40, and with 0 the field's size alone counts. A stored text of 45 raises the limit to 45
    // until it is shortened.
    int maximo = limitado ? campo->Size() : 32767;
    if (m_tamanhoMaximo > 0)
        maximo = std::min(maximo, m_tamanhoMaximo);
    // A stored value beyond the limit is shown whole, so the user sees what to shorten.
    if (m_mascara.isEmpty())
        maximo = std::max<int>(maximo, int(text().size()));
    setMaxLength(maximo);
}

void TDBEditC::MostraCampo()
{
    const TField *campo = Field();
    m_modificado = false;
    const FormatoData *data = FormatoDoCampo(campo);
    const QString mascara = data ? data->mascara : m_mascaraPropria;
    if (mascara != m_mascara) {
        m_mascara = mascara;
        setInputMask(mascara);
    }
    // Lifted before setText, which would cut a longer value to the limit left by the previous
    // record; AjustaTamanhoMaximo sets the new limit below.
    setMaxLength(32767);
    if (data && !campo->IsNull())
        setText(campo->AsDateTime().ToDateTime().toString(data->formato));
    else
        setText(campo ? campo->AsString() : QString());
    setReadOnly(campo && campo->ReadOnly());
    AjustaTamanhoMaximo();
}

void TDBEditC::Digitou()
{
    if (m_ligacao->ComecaEdicao())
        m_modificado = true;
    else
        MostraCampo();
    // A long stored value shortened by the user: typing goes back to the limit.
    AjustaTamanhoMaximo();
}

void TDBEditC::UpdateRecord()
{
    TField *campo = Field();
    if (!m_modificado || !campo)
        return;
    if (const FormatoData *data = FormatoDoCampo(campo)) {
        const QString texto = text();
        // An emptied mask still holds its separators, so the lack of digits is what means null.
        if (!TemDigito(texto)) {
            campo->Clear();
        } else {
            const QDateTime valor = QDateTime::fromString(texto, data->formato);
            if (!valor.isValid()) {
                // Puts the field's value back and clears m_modificado before the throw, so the
                // same wrong text does not raise the error again at the next exit or post. The
                // message still quotes it from the copy in texto.
                MostraCampo();
                throw Exception(u"%1 inválida: \"%2\". Informe no formato %3."_s.arg(NomeNaMensagem(campo), texto,
                                                                                   data->descricao));
            }
            // The field gets a value of its own type: a Date field receives no time part.
            if (campo->DataType() == FieldType::Date)
                campo->SetValue(valor.date());
            else
                campo->SetValue(valor);
        }
        m_modificado = false;
        return;
    }
    if (!m_mascaraPropria.isEmpty()) {
        GravaMascarado(*campo);
        // GravaMascarado resets m_modificado itself.
        return;
    }
    campo->SetAsString(text());
    m_modificado = false;
}

void TDBEditC::GravaMascarado(TField &campo)
{
    const QString texto = text();
    if (!TemDigito(texto)) {
        campo.Clear();
        m_modificado = false;
        return;
    }
    const MascaraEdicao mascara = LeMascaraEdicao(m_editMask);
    // With a mask this is false while a required position is blank, so "123" in "00000-000" is
    // refused rather than stored in part.
    if (!hasAcceptableInput()) {
        // Read before MostraCampo replaces the text; displayText, unlike text(), keeps the blanks,
        // so the message shows where digits are missing.
        const QString mostrado = displayText();
        MostraCampo();
        throw Exception(
            u"%1 incompleto: \"%2\". Informe no formato %3."_s.arg(NomeNaMensagem(&campo), mostrado, mascara.modelo));
    }
    QString valor = texto;
    // With the mask "00000-000;0" the text "12345-678" is stored as "12345678"; with literals kept
    // it is stored as shown.
    if (!m_gravaLiterais)
        for (const QChar c : mascara.literais)
            valor.remove(c);
    campo.SetAsString(valor);
    m_modificado = false;
}

QString TDBEditC::TextoInformado() const
{
    const QString texto = text();
    // Otherwise the separators of an untouched mask would count as an entry in the required-field
    // check.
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

// A click past what was typed puts the caret on the first blank of the mask, where typing goes.
void TDBEditC::mousePressEvent(QMouseEvent *evento)
{
    QLineEdit::mousePressEvent(evento);
    // A selection made by the click stays, since moving the caret would drop it.
    if (inputMask().isEmpty() || hasSelectedText())
        return;
    const QString mostrado = displayText();
    const QString branco = inputMask().section(u';', -1).left(1);
    const qsizetype primeiro = mostrado.indexOf(branco.isEmpty() ? u" "_s : branco);
    // In "12/__/____" the first blank is at 3, so a click at 8 goes back to 3, while one at 1
    // stays for correcting typed digits.
    if (primeiro >= 0 && cursorPosition() > primeiro)
        setCursorPosition(int(primeiro));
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
    // Removes these characters wherever they stand and keeps the rest, letters included: "(11)
    // 2222-3333" becomes "1122223333".
    QString resto = Texto;
    for (const QChar c : u". ,-/()"_s)
        resto.remove(c);
    return resto;
}

void FormataTelefone(TField &Campo)
{
    const TDataSetState estado = Campo.GetDataSet().State();
    // Outside these states the field is not open for writing, so it is left as it is.
    if (estado != TDataSetState::Edit && estado != TDataSetState::Insert)
        return;
    const QString d = RemoveMascara(Campo.AsString());
    // The length alone picks the layout: "1122223333" (10) becomes "(11)2222-3333" and
    // "11922223333" (11) becomes "(11)92222-3333"; 8 or 9 characters get a blank area code. Other
    // lengths stay unchanged. Old punctuation is stripped first, so a formatted number comes out
    // the same again.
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
    // QString::number ignores the user's locale, so 0.5 gives "0.5" even where a comma is usual.
    // The shortest precision uses just enough digits to read back the same double; a very large
    // value such as 1e100 comes out with an exponent.
    return QString::number(Valor, 'g', QLocale::FloatingPointShortest);
}
