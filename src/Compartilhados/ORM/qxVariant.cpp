#include "qxVariant.h"

#include "Json/jsonbr.builders.h"
#include "Json/jsonbr.utils.h"
#include "qxValorTexto.h"

#include <QLocale>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
// Half to even, as the stored values were rounded.
std::optional<qint64> Arredonda(double valor)
{
    if (!std::isfinite(valor))
        return std::nullopt;
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(valor);
    // The bounds are -2^63 and 2^63. The lower one fits a qint64 and the upper does not, hence "<"
    // against ">=". The test must precede the cast, which is undefined for values out of range.
    if (r < -9.2233720368547758e18 || r >= 9.2233720368547758e18)
        return std::nullopt;
    return static_cast<qint64>(r);
}

std::optional<qint64> TextoParaInt64(const QString &texto)
{
    // The whole trimmed text must be an integer: " 42 " reads as 42, "12.5" is refused rather than
    // cut.
    bool ok = false;
    const qint64 v = texto.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// "." or "," as the decimal separator (one of them), an optional exponent.
std::optional<double> TextoParaDouble(const QString &texto)
{
    QString t = texto.trimmed();
    // "1,5" becomes 1.5. A lone comma is never taken as a thousands mark: "1,234" reads as 1.234.
    if (!t.contains(u'.'))
        t.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString TextoData(TDateTime valor, TTipoData tipo)
{
    switch (tipo) {
    case TTipoData::Data:
        return DataExibicao(valor);
    case TTipoData::Hora:
        return HoraSql(valor);
    case TTipoData::DataHora:
        break;
    }
    // Only date-times drop a midnight time; a value marked Hora has returned above and still shows
    // 00:00:00.
    return valor.TimeOnly().IsZero() ? DataExibicao(valor) : DataHoraExibicao(valor);
}
} // namespace

// Defined here because the header only forward-declares TJsonData. Copies of the TVariant then
// share this one const document through the pointer.
TVariant::TVariant(const TJsonData &documento)
    : m_tipo(TVarTipo::Documento), m_valor(std::make_shared<const TJsonData>(documento))
{
}

TVariant TVariant::Null()
{
    // m_valor stays monostate, as in Empty; the tag alone separates the two states.
    TVariant v;
    v.m_tipo = TVarTipo::Null;
    return v;
}

void TVariant::Falha(const QString &destino) const
{
    // Null is handled first because its text is empty and would say nothing in the message.
    if (IsNull())
        throw EVariantConversao(u"Não é possível converter um valor nulo (Null) para %1."_s.arg(destino));
    // ToString must not fail for the value's own kind, or it and Falha would call each other
    // endlessly. The three-argument arg fills all places in one pass, so a "%2" inside the value
    // is left alone.
    throw EVariantConversao(u"Não é possível converter o valor \"%1\" (%2) para %3."_s
                                .arg(ToString().left(200), NomeTipo(), destino));
}

qint64 TVariant::ToInt64() const
{
    switch (m_tipo) {
    case TVarTipo::Empty:
        return 0;
    case TVarTipo::Integer:
        return std::get<qint32>(m_valor);
    case TVarTipo::Int64:
        return std::get<qint64>(m_valor);
    case TVarTipo::Boolean:
        return std::get<bool>(m_valor) ? 1 : 0;
    case TVarTipo::Double:
    case TVarTipo::Currency:
    case TVarTipo::Date:
        // Fractions are rounded, not cut. A date goes by its day count, so 45000.75 gives 45001,
        // the following day.
        if (auto v = Arredonda(ToDouble()))
            return *v;
        break;
    case TVarTipo::String:
        if (auto v = TextoParaInt64(std::get<QString>(m_valor)))
            return *v;
        break;
    default:
        break;
    }
    Falha(u"inteiro"_s);
}

qint32 TVariant::ToInt32() const
{
    // Checked while still 64 bits wide, so 3000000000 raises instead of wrapping to a negative
    // number.
    const qint64 v = ToInt64();
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        throw EVariantConversao(
            u"O valor %1 está fora do intervalo de um inteiro de 32 bits."_s.arg(v));
    return static_cast<qint32>(v);
}

double TVariant::ToDouble() const
{
    switch (m_tipo) {
    case TVarTipo::Empty:
        return 0.0;
    case TVarTipo::Integer:
        return std::get<qint32>(m_valor);
    case TVarTipo::Int64:
        // Beyond 2^53 neighbouring integers can share one double, so the last digits may change.
        return static_cast<double>(std::get<qint64>(m_valor));
    case TVarTipo::Double:
        return std::get<double>(m_valor);
    case TVarTipo::Currency:
        return std::get<Currency>(m_valor).ToDouble();
    case TVarTipo::Date:
        return std::get<TDateTime>(m_valor).Value();
    case TVarTipo::Boolean:
        return std::get<bool>(m_valor) ? 1.0 : 0.0;
    case TVarTipo::String:
        if (auto v = TextoParaDouble(std::get<QString>(m_valor)))
            return *v;
        break;
    default:
        break;
    }
    Falha(u"número"_s);
}

Currency TVariant::ToCurrency() const
{
    switch (m_tipo) {
    case TVarTipo::Currency:
        return std::get<Currency>(m_valor);
    case TVarTipo::Integer:
    case TVarTipo::Int64:
        // Integers skip the double path, which could lose digits of a large Int64.
        return Currency::FromInt(ToInt64());
    case TVarTipo::String:
        if (auto v = Currency::FromString(std::get<QString>(m_valor)))
            return *v;
        // Falha does not return, so a text that is not money cannot fall into the default branch.
        Falha(u"moeda"_s);
    default: {
        const double d = ToDouble();
        if (std::fabs(d) >= 9.2e14)
            throw EVariantConversao(u"O valor %1 está fora do intervalo de moeda."_s.arg(FloatToTexto(d)));
        return Currency::FromDouble(d);
    }
    }
}

bool TVariant::ToBool() const
{
    switch (m_tipo) {
    case TVarTipo::Empty:
        return false;
    case TVarTipo::Boolean:
        return std::get<bool>(m_valor);
    case TVarTipo::Integer:
    case TVarTipo::Int64:
        return ToInt64() != 0;
    case TVarTipo::Double:
    case TVarTipo::Currency:
    case TVarTipo::Date:
        return ToDouble() != 0.0;
    case TVarTipo::String: {
        // The words are tried before the number: "TRUE" is true, "0,0" is false, "2" is true, and
        // "sim" raises.
        const QString t = std::get<QString>(m_valor).trimmed();
        if (t.compare(u"true"_s, Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(u"false"_s, Qt::CaseInsensitive) == 0)
            return false;
        if (auto v = TextoParaDouble(t))
            return *v != 0.0;
        break;
    }
    default:
        break;
    }
    Falha(u"lógico"_s);
}

TDateTime TVariant::ToDateTime() const
{
    switch (m_tipo) {
    case TVarTipo::Empty:
        return TDateTime();
    case TVarTipo::Date:
        return std::get<TDateTime>(m_valor);
    case TVarTipo::Integer:
    case TVarTipo::Int64:
    case TVarTipo::Double:
    case TVarTipo::Currency:
        return TDateTime(ToDouble());
    case TVarTipo::String:
        if (auto v = TryParseIsoDateTime(std::get<QString>(m_valor).trimmed()))
            return *v;
        break;
    default:
        break;
    }
    Falha(u"data"_s);
}

QByteArray TVariant::ToBytes() const
{
    if (m_tipo == TVarTipo::Empty)
        return {};
    // Only stored bytes qualify; a text is refused, not encoded.
    if (m_tipo == TVarTipo::Bytes)
        return std::get<QByteArray>(m_valor);
    Falha(u"bytes"_s);
}

const TJsonData &TVariant::ToDocumento() const
{
    // The reference points into the shared document and is valid only while some TVariant still
    // holds it.
    if (m_tipo == TVarTipo::Documento)
        return *std::get<std::shared_ptr<const TJsonData>>(m_valor);
    throw EJsonBrException(u"JSONBrVariantData.Data(%1<>JSONVariant)"_s.arg(Codigo()));
}

QString TVariant::ToString() const
{
    switch (m_tipo) {
    case TVarTipo::Empty:
    case TVarTipo::Null:
        return {};
    case TVarTipo::Integer:
    case TVarTipo::Int64:
        return QString::number(ToInt64());
    case TVarTipo::Double:
        return FloatToTexto(std::get<double>(m_valor));
    case TVarTipo::Currency:
        return std::get<Currency>(m_valor).ToString();
    case TVarTipo::Boolean:
        return std::get<bool>(m_valor) ? u"True"_s : u"False"_s;
    case TVarTipo::String:
        return std::get<QString>(m_valor);
    case TVarTipo::Date:
        return TextoData(std::get<TDateTime>(m_valor), m_tipoData);
    case TVarTipo::Bytes:
        // Latin-1 maps each byte to one character, so no byte value is lost or rejected.
        return QString::fromLatin1(std::get<QByteArray>(m_valor));
    case TVarTipo::Documento:
        return ToDocumento().ToJson();
    }
    return {};
}

QString TVariant::NomeTipo() const
{
    switch (m_tipo) {
    case TVarTipo::Empty: return u"vazio"_s;
    case TVarTipo::Null: return u"nulo"_s;
    case TVarTipo::Integer: return u"inteiro"_s;
    case TVarTipo::Int64: return u"inteiro de 64 bits"_s;
    case TVarTipo::Double: return u"número"_s;
    case TVarTipo::Currency: return u"moeda"_s;
    case TVarTipo::Date: return u"data"_s;
    case TVarTipo::Boolean: return u"lógico"_s;
    case TVarTipo::String: return u"texto"_s;
    case TVarTipo::Bytes: return u"bytes"_s;
    case TVarTipo::Documento: return u"documento JSON"_s;
    }
    return {};
}

bool operator==(const TVariant &a, const TVariant &b)
{
    // Kinds must match exactly: Integer 1 and Int64 1 are different values.
    if (a.m_tipo != b.m_tipo)
        return false;
    // Comparing m_valor would compare pointers, and equal documents built separately would differ.
    if (a.m_tipo == TVarTipo::Documento)
        return a.ToDocumento().ToJson() == b.ToDocumento().ToJson();
    // The same day count as a date and as a date-time is not equal.
    if (a.m_tipo == TVarTipo::Date && a.m_tipoData != b.m_tipoData)
        return false;
    return a.m_valor == b.m_valor;
}

QString FloatToTexto(double valor)
{
    // The limit here is 15, against 16 in TextoDecimal: 1e15 becomes "1E15" here and is written in
    // full there.
    return TextoGeralDecimal(valor, QLocale::FloatingPointShortest, 15);
}
