/*
 * Turns doubles, money and dates into text, and rounds numbers by way of that text. General
 * doubles are split into significant digits and a decimal exponent, and the exponent picks plain
 * or exponent form. The date-time texts join a day pattern to one time pattern that SQL and
 * display share. No state is kept between calls.
 */
#include "qxValorTexto.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
constexpr int kDigitosGerais = 16;

QString Fixo(double valor, int precisao, QChar separador)
{
    // The 'f' format writes no group separators, so the only point that can be replaced is the
    // decimal one.
    QString texto = QString::number(valor, 'f', precisao);
    if (separador != u'.')
        texto.replace(u'.', separador);
    return texto;
}
} // namespace

QString TextoGeralDecimal(double valor, int precisao, int expoenteMaximo, QChar separador)
{
    // Also catches -0.0, which compares equal to zero and so loses its sign.
    if (valor == 0.0)
        return u"0"_s;
    if (!std::isfinite(valor))
        return std::isnan(valor) ? u"NAN"_s : (valor > 0 ? u"INF"_s : u"-INF"_s);
    // d.ddd...e±xx: correctly rounded mantissa and decimal exponent.
    const QString cientifico = QString::number(std::fabs(valor), 'e', precisao);
    const qsizetype posE = cientifico.indexOf(u'e');
    const int expoente = cientifico.mid(posE + 1).toInt();
    QString algarismos = cientifico.left(posE).remove(u'.');
    while (algarismos.size() > 1 && algarismos.endsWith(u'0'))
        algarismos.chop(1);

    QString texto;
    // 0.00001 has exponent -5 and stays plain; 0.000001 has -6 and becomes "1E-6".
    if (expoente >= expoenteMaximo || expoente < -5) {
        texto = algarismos.left(1);
        if (algarismos.size() > 1)
            texto += separador + algarismos.mid(1);
        texto += u'E' + QString::number(expoente);
    } else if (expoente >= 0) {
        const int inteiros = expoente + 1;
        // 1500 gives digits "15" and exponent 3, so four integer places: two zeros are added.
        // 1234.5 gives "12345" and is split after the fourth digit.
        if (algarismos.size() <= inteiros)
            texto = algarismos + QString(inteiros - algarismos.size(), u'0');
        else
            texto = algarismos.left(inteiros) + separador + algarismos.mid(inteiros);
    } else {
        // 0.05 has exponent -2 and digit "5": one zero goes between the separator and the digit.
        texto = u'0' + QString(separador) + QString(-expoente - 1, u'0') + algarismos;
    }
    return valor < 0 ? u'-' + texto : texto;
}

QString TextoDecimal(double valor, int precisao, QChar separador)
{
    if (precisao > 0)
        return Fixo(valor, precisao, separador);
    QString texto = TextoGeralDecimal(valor, kDigitosGerais - 1, kDigitosGerais);
    if (std::isfinite(valor) && texto.toDouble() != valor)
        texto = TextoGeralDecimal(valor, kDigitosGerais, kDigitosGerais);
    if (separador != u'.')
        texto.replace(u'.', separador);
    return texto;
}

QString TextoDecimal(Currency valor, int precisao, QChar separador)
{
    if (precisao <= 0)
        return valor.ToString(separador);
    // Money holds four decimals; more are zeros.
    return valor.ToFixed(precisao, separador) + QString(qMax(0, precisao - 4), u'0');
}

double ArredondaDecimal(double valor, int precisao)
{
    if (precisao < 1 || precisao > 15 || !std::isfinite(valor))
        return valor;
    return Fixo(valor, precisao, u'.').toDouble();
}

Currency ArredondaDecimal(Currency valor, int precisao)
{
    if (precisao < 1 || precisao > 15)
        return valor;
    return Currency::FromString(valor.ToFixed(precisao)).value_or(valor);
}

TDateTime SemFracaoDeSegundo(TDateTime valor)
{
    // Rebuilt from whole fields, so 10:15:59.999 stays at second 59.
    const QTime hora = valor.Time();
    return TDateTime::FromDateTime(QDateTime(valor.Date(), QTime(hora.hour(), hora.minute(), hora.second())));
}

QString DataSql(TDateTime valor)
{
    return valor.Date().toString(u"yyyy-MM-dd"_s);
}

QString DataHoraSql(TDateTime valor)
{
    return DataSql(valor) + u' ' + HoraSql(valor);
}

QString HoraSql(TDateTime valor)
{
    return valor.Time().toString(u"HH:mm:ss"_s);
}

QString DataExibicao(TDateTime valor)
{
    return valor.Date().toString(u"dd/MM/yyyy"_s);
}

QString DataHoraExibicao(TDateTime valor)
{
    return DataExibicao(valor) + u' ' + HoraSql(valor);
}
