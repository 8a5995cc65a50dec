/*
 * Turns dates into ISO text and reads them back from four fixed layouts. Reading takes numbers by
 * character position through Peca, checks them as a calendar date and time in Le, and tries the
 * layouts in order; ParseIsoDateTime then maps a failure to the zero date.
 */
#include "jsonbr.utils.h"

#include "qxValorTexto.h"

#include <QDate>
#include <QTime>

namespace {
// A piece of the text by 1-based position, as far as the text goes; an optional sign and
// digits only.
std::optional<int> Peca(const QString &texto, int posicao, int tamanho)
{
    // mid clips at the end of the text, so a short piece is read as it is: position 6 of "2024-5"
    // gives 5, and a position past the end gives nothing.
    const QStringView peca = QStringView(texto).mid(posicao - 1, tamanho);
    if (peca.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negativo = false;
    if (peca[0] == u'-' || peca[0] == u'+') {
        negativo = peca[0] == u'-';
        ++i;
    }
    if (i == peca.size())
        return std::nullopt;
    int valor = 0;
    for (; i < peca.size(); ++i) {
        const char16_t c = peca[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        valor = valor * 10 + (c - u'0');
    }
    return negativo ? -valor : valor;
}

struct Layout
{
    int ano, mes, dia;   // positions; hour, minute and second follow at 12, 15 and 18
    bool comHora;
};

std::optional<TDateTime> Le(const QString &texto, const Layout &l)
{
    const auto ano = Peca(texto, l.ano, 4), mes = Peca(texto, l.mes, 2), dia = Peca(texto, l.dia, 2);
    if (!ano || !mes || !dia || *ano < 1)
        return std::nullopt;
    const QDate data(*ano, *mes, *dia);
    if (!data.isValid())
        return std::nullopt;
    QTime hora(0, 0);
    if (l.comHora) {
        const auto h = Peca(texto, 12, 2), m = Peca(texto, 15, 2), s = Peca(texto, 18, 2);
        if (!h || !m || !s || !QTime::isValid(*h, *m, *s))
            return std::nullopt;
        hora = QTime(*h, *m, *s);
    }
    return TDateTime::FromDateTime(QDateTime(data, hora));
}
} // namespace

QString FormatIsoDateTime(TDateTime valor)
{
    if (valor.IsZero())
        return {};
    return valor.Value() != valor.DateOnly().Value() ? DataHoraSql(valor) : DataSql(valor);
}

std::optional<TDateTime> TryParseIsoDateTime(const QString &texto)
{
    // Layouts with a time come first, otherwise the date-only ones would match and drop it.
    // "10/05/2024" fails the first two at the year piece "10/0" and the third for lack of an hour,
    // then fits the fourth.
    static const Layout layouts[] = {
        {1, 6, 9, true}, {1, 6, 9, false}, {7, 4, 1, true}, {7, 4, 1, false}};
    for (const Layout &l : layouts) {
        if (auto valor = Le(texto, l))
            return valor;
    }
    return std::nullopt;
}

TDateTime ParseIsoDateTime(const QString &texto)
{
    return TryParseIsoDateTime(texto).value_or(TDateTime());
}
