/*
 * Turns text from XML into numbers and dates without consulting the system locale. The date reader
 * splits the text into date and time, orders the date parts by the mask and passes any time to
 * LeHora; both refuse bad input through DataInvalida, which throws, so no code after such a call
 * runs.
 */
#include "ZORoConversao.h"

#include "Exception.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

void DataInvalida(const QString &texto)
{
    throw Exception(u"\"%1\" não é uma data e hora válida."_s.arg(texto));
}

namespace {
// hh:nn[:ss] after the zone suffix and the fraction have been dropped.
QTime LeHora(const QString &original, QString hora)
{
    // The zone has to go before the split on colons: "10:20:30-03:00" would otherwise give four
    // parts and be refused.
    static const QRegularExpression zona(u"(Z|[+-]\\d{2}:?\\d{2})$"_s);
    static const QRegularExpression separadorFracao(u"[.,]"_s);
    hora.remove(zona);
    const qsizetype fracao = hora.indexOf(separadorFracao);
    if (fracao >= 0)
        hora.truncate(fracao);
    const QStringList partes = hora.split(u':');
    if (partes.size() < 2 || partes.size() > 3)
        DataInvalida(original);
    // Seconds stay 0 when the text has only hours and minutes.
    int valores[3] = {0, 0, 0};
    for (qsizetype i = 0; i < partes.size(); ++i) {
        bool ok = false;
        valores[i] = partes.at(i).toInt(&ok);
        if (!ok)
            DataInvalida(original);
    }
    const QTime t(valores[0], valores[1], valores[2]);
    if (!t.isValid())
        DataInvalida(original);
    return t;
}
} // namespace

double LerNumeroFlexivel(const QString &texto, bool *ok)
{
    QString s = texto.trimmed();
    s.replace(u',', u'.');
    // "1.234,56" has become "1.234.56"; the dots before the last one go, leaving "1234.56". A lone
    // separator is always the decimal one, so "1.234" reads as 1.234.
    const qsizetype ultimo = s.lastIndexOf(u'.');
    if (ultimo >= 0)
        s = s.left(ultimo).remove(u'.') + s.mid(ultimo);
    bool convertido = false;
    const double valor = s.toDouble(&convertido);
    if (ok)
        *ok = convertido;
    return convertido ? valor : 0.0;
}

TDateTime LerDataHoraTexto(const QString &texto, const QString &mascara)
{
    const QString t = texto.trimmed();
    if (t.isEmpty() || t == u"0"_s)
        return TDateTime();
    const QString mascaraData = mascara.section(u' ', 0, 0).toUpper();

    static const QRegularExpression separadorHora(u"[T ]"_s);
    static const QRegularExpression naoDigitos(u"\\D+"_s);
    const qsizetype corte = t.indexOf(separadorHora);
    const QString data = corte < 0 ? t : t.left(corte);
    const QString hora = corte < 0 ? QString() : t.mid(corte + 1).trimmed();

    // Order and widths of year, month and day as the mask gives them.
    QString ordem;
    // "YYYY/MM/DD" gives the order "YMD" and the widths 4, 2, 2.
    QList<int> larguras;
    for (const QChar c : mascaraData) {
        if (c != u'Y' && c != u'M' && c != u'D')
            continue;
        if (ordem.isEmpty() || ordem.back() != c) {
            ordem.append(c);
            larguras.append(0);
        }
        ++larguras.last();
    }
    if (ordem.size() != 3)
        throw Exception(u"Máscara de data inválida: %1"_s.arg(mascara));

    QStringList partes = data.split(naoDigitos, Qt::SkipEmptyParts);
    // A single run of digits is cut by the mask's widths: "20240131" gives 2024, 01 and 31. The
    // widths must cover the text exactly, so a shorter or longer run is refused.
    if (partes.size() == 1) {
        partes.clear();
        qsizetype pos = 0;
        for (const int largura : larguras) {
            partes.append(data.mid(pos, largura));
            pos += largura;
        }
        if (pos != data.size())
            DataInvalida(texto);
    }
    if (partes.size() != 3)
        DataInvalida(texto);
    int ano = 0, mes = 0, dia = 0;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int valor = partes.at(i).toInt(&ok);
        if (!ok)
            DataInvalida(texto);
        (ordem.at(i) == u'Y' ? ano : ordem.at(i) == u'M' ? mes : dia) = valor;
    }
    // Tested before QDate, which has no year 0 and would make "0000-00-00" an error instead of the
    // zero date.
    if (ano == 0)
        return TDateTime();
    const QDate d(ano, mes, dia);
    if (!d.isValid())
        DataInvalida(texto);
    const QTime h = hora.isEmpty() ? QTime(0, 0) : LeHora(texto, hora);
    return TDateTime::FromDateTime(QDateTime(d, h));
}
