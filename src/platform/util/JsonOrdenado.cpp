/*
 * Builds JSON text from a tree of values. A value carries a type tag and one matching payload;
 * ToJson switches on the tag and recurses through nested objects and arrays, while text and
 * doubles go to the two free functions at the end. The Add calls return the container itself, so
 * they can be chained. Output is assembled from strings in insertion order, and nothing here
 * parses JSON.
 */
#include "JsonOrdenado.h"

#include <cmath>

using namespace Qt::StringLiterals;

TJsonValor::TJsonValor(bool valor) : m_tipo(TTipo::Logico), m_logico(valor)
{ }
TJsonValor::TJsonValor(int valor) : m_tipo(TTipo::Inteiro), m_inteiro(valor)
{ }
TJsonValor::TJsonValor(qint64 valor) : m_tipo(TTipo::Inteiro), m_inteiro(valor)
{ }
TJsonValor::TJsonValor(double valor) : m_tipo(TTipo::Decimal), m_decimal(valor)
{ }
TJsonValor::TJsonValor(const QString &valor) : m_tipo(TTipo::Texto), m_texto(valor)
{ }
// Needed as its own overload: without it a string literal would convert to bool, a built-in
// conversion that wins over QString.
TJsonValor::TJsonValor(const char *valor) : m_tipo(TTipo::Texto), m_texto(QString::fromUtf8(valor))
{ }
// Copies the object at this moment, so a later Add on the original does not show here. Copies of
// the value share that one constant object.
TJsonValor::TJsonValor(const TJsonObjeto &valor)
    : m_tipo(TTipo::Objeto), m_objeto(std::make_shared<const TJsonObjeto>(valor))
{ }
TJsonValor::TJsonValor(const TJsonArray &valor)
    : m_tipo(TTipo::Array), m_array(std::make_shared<const TJsonArray>(valor))
{ }

QString TJsonValor::ToJson() const
{
    switch (m_tipo) {
    case TTipo::Nulo: return u"null"_s;
    case TTipo::Logico: return m_logico ? u"true"_s : u"false"_s;
    case TTipo::Inteiro: return QString::number(m_inteiro);
    case TTipo::Decimal: return NumeroJson(m_decimal);
    case TTipo::Texto: return TextoJsonEscapado(m_texto);
    case TTipo::Objeto: return m_objeto->ToJson();
    case TTipo::Array: return m_array->ToJson();
    }
    return u"null"_s;
}

TJsonObjeto &TJsonObjeto::Add(const QString &chave, const TJsonValor &valor)
{
    m_pares.emplace_back(chave, valor);
    return *this;
}

QString TJsonObjeto::ToJson() const
{
    QString texto = u"{"_s;
    for (std::size_t i = 0; i < m_pares.size(); ++i) {
        if (i > 0)
            texto += u',';
        // The key is escaped like any text, and the value's ToJson recurses into nested
        // containers.
        texto += TextoJsonEscapado(m_pares[i].first) + u':' + m_pares[i].second.ToJson();
    }
    return texto + u'}';
}

TJsonArray &TJsonArray::Add(const TJsonValor &valor)
{
    m_itens.push_back(valor);
    return *this;
}

QString TJsonArray::ToJson() const
{
    QString texto = u"["_s;
    for (std::size_t i = 0; i < m_itens.size(); ++i) {
        if (i > 0)
            texto += u',';
        texto += m_itens[i].ToJson();
    }
    return texto + u']';
}

QString TextoJsonEscapado(const QString &texto)
{
    QString saida;
    saida.reserve(texto.size() + 2);
    saida += u'"';
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u == u'"')
            saida += u"\\\""_s;
        else if (u == u'\\')
            saida += u"\\\\"_s;
        else if (u < 32 || u > 127)
            saida += u"\\u%1"_s.arg(uint(u), 4, 16, QChar(u'0'));
        else
            saida += c;
    }
    saida += u'"';
    return saida;
}

QString NumeroJson(double valor)
{
    if (!std::isfinite(valor))
        return u"null"_s;
    // Also catches negative zero, which is written without its sign.
    if (valor == 0.0)
        return u"0"_s;
    // The 15 significant digits and the exponent, then written out without the exponent.
    const QString cientifico = QString::number(std::fabs(valor), 'e', 14);
    // The exponent is read after rounding, so a carry is already in it. 1234.5 is
    // "1.23450000000000e+03": digits "12345" once trimmed, exponent 3, and the point goes after
    // the fourth digit.
    const qsizetype e = cientifico.indexOf(u'e');
    QString digitos = cientifico.left(e).remove(u'.');
    const int expoente = cientifico.mid(e + 1).toInt();
    while (digitos.size() > 1 && digitos.endsWith(u'0'))
        digitos.chop(1);
    QString texto;
    // 0.05 has digits "5" and exponent -2, so one zero follows "0."; 1500 has digits "15" and
    // exponent 3, so two zeros are added.
    if (expoente < 0)
        texto = u"0."_s + QString(-expoente - 1, u'0') + digitos;
    else if (digitos.size() <= expoente + 1)
        texto = digitos + QString(expoente + 1 - digitos.size(), u'0');
    else
        texto = digitos.left(expoente + 1) + u'.' + digitos.mid(expoente + 1);
    return valor < 0 ? u'-' + texto : texto;
}
