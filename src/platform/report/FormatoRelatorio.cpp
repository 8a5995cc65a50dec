/*
 * Prints report values through printf-like formats that set the decimal places and choose between
 * a plain number and money. The format and the value are read separately, and if either fails the
 * value keeps its plain report text. Separators are put in by hand, so the output does not follow
 * the system's locale.
 */
#include "report/FormatoRelatorio.h"

#include "report/FonteDadosRelatorio.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

struct FormatoLido
{
    int casas = 2;
    bool moeda = false;
};

bool LeFormatoRelatorio(const QString &formato, FormatoLido &lido)
{
    // The digits before the point are accepted but not used: "%2.2f" and "%10.2f" print alike.
    static const QRegularExpression re(u"^%\\d*\\.(\\d+)([fm])$"_s);
    const auto m = re.match(formato.trimmed());
    if (!m.hasMatch())
        return false;
    lido.casas = m.captured(1).toInt();
    lido.moeda = m.captured(2) == u"m"_s;
    // The output is already filled in when this refuses more than ten places, so callers must
    // check the result before using it.
    return lido.casas <= 10;
}

std::optional<double> NumeroDoValor(const QVariant &valor)
{
    if (valor.isNull())
        return std::nullopt;
    switch (valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return valor.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        QString texto = valor.toString().trimmed();
        // A comma marks pt-BR text, whose points are thousands: "1.234,56" reads as 1234.56.
        // Without a comma the point is the decimal one, so "1.234" reads as 1.234.
        if (texto.contains(u','))
            texto = texto.remove(u'.').replace(u',', u'.');
        const double d = texto.toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

namespace FormatoRelatorio {

bool Conhecido(const QString &formato)
{
    FormatoLido lido;
    return LeFormatoRelatorio(formato, lido);
}

QString Numero(double valor, int casas, bool milhares)
{
    // The tiny addition makes up for binary fractions: 1.005 times 100 falls just under 100.5, and
    // the extra 0.0000001 lets it round to 1.01.
    const double escala = std::pow(10.0, casas);
    // Half away from zero, on the decimal text of the value.
    const double arredondado = std::round(std::fabs(valor) * escala + 1e-9 * escala) / escala;
    QString texto = QString::number(arredondado, 'f', casas);
    // Grouping works from the right so that an inserted point does not shift the places still to
    // come: "1234567" becomes "1234.567", then "1.234.567".
    QString inteira = texto.section(u'.', 0, 0);
    const QString fracao = casas > 0 ? texto.section(u'.', 1, 1) : QString();
    if (milhares)
        for (qsizetype i = inteira.size() - 3; i > 0; i -= 3)
            inteira.insert(i, u'.');
    QString resultado = fracao.isEmpty() ? inteira : inteira + u',' + fracao;
    // Checked after rounding, so -0.001 with two places prints "0,00" without a minus.
    if (valor < 0 && arredondado != 0)
        resultado.prepend(u'-');
    return resultado;
}

QString FormataValor(const QVariant &valor, const QString &formato)
{
    FormatoLido lido;
    const auto numero = NumeroDoValor(valor);
    if (!LeFormatoRelatorio(formato, lido) || !numero)
        return TextoValorRelatorio(valor);
    if (!lido.moeda)
        return Numero(*numero, lido.casas, false);
    // The minus moves ahead of the currency sign: "-1.234,50" becomes "-R$ 1.234,50".
    QString texto = Numero(*numero, lido.casas, true);
    if (texto.startsWith(u'-'))
        return u"-R$ "_s + texto.mid(1);
    return u"R$ "_s + texto;
}

} // namespace FormatoRelatorio
