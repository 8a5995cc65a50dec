#include "util/FusoHorario.h"

#include "Exception.h"
#include "util/Relogio.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

TConfigFusoHorario g_config;

struct ZonaUF {
    QByteArray iana;
    int padrao;   // standard offset in seconds, when the machine has no zone data
};

// States outside Brasília's zone; every other one follows America/Sao_Paulo.
ZonaUF ZonaDaUF(const QString &uf)
{
    static const struct { const char16_t *uf; const char *zona; int horas; } kZonas[] = {
        {u"AC", "America/Rio_Branco", -5},  {u"AM", "America/Manaus", -4},
        {u"RO", "America/Porto_Velho", -4}, {u"RR", "America/Boa_Vista", -4},
        {u"MT", "America/Cuiaba", -4},      {u"MS", "America/Campo_Grande", -4},
        {u"PA", "America/Belem", -3},       {u"AP", "America/Belem", -3},
        {u"TO", "America/Araguaina", -3},   {u"BA", "America/Bahia", -3},
        {u"PE", "America/Recife", -3},      {u"AL", "America/Maceio", -3},
        {u"SE", "America/Maceio", -3},      {u"CE", "America/Fortaleza", -3},
        {u"RN", "America/Fortaleza", -3},   {u"PB", "America/Fortaleza", -3},
        {u"PI", "America/Fortaleza", -3},   {u"MA", "America/Fortaleza", -3},
    };
    for (const auto &z : kZonas) {
        if (uf.compare(QStringView(z.uf), Qt::CaseInsensitive) == 0)
            return {z.zona, z.horas * 3600};
    }
    return {"America/Sao_Paulo", -3 * 3600};
}

QString TextoOffset(int segundos)
{
    const QChar sinal = segundos < 0 ? u'-' : u'+';
    const int minutos = std::abs(segundos) / 60;
    return u"%1%2:%3"_s.arg(sinal)
        .arg(minutos / 60, 2, 10, QChar(u'0'))
        .arg(minutos % 60, 2, 10, QChar(u'0'));
}

// The offset of the zone at that wall time. One the clock skips (the start of summer time)
// takes the offset in force once the clock has jumped.
int OffsetNaZona(const QDate &data, const QTime &hora, const QTimeZone &zona)
{
    const QDateTime local(data, hora, zona);
    if (local.isValid())
        return local.offsetFromUtc();
    const QDateTime comoUtc(data, hora, Qt::UTC);
    return zona.offsetFromUtc(comoUtc.addSecs(-zona.offsetFromUtc(comoUtc.addDays(-1))));
}

int SegundosDoOffsetTexto(const QString &texto)
{
    const int segundos = texto.mid(1, 2).toInt() * 3600 + texto.mid(4, 2).toInt() * 60;
    return texto.startsWith(u'-') ? -segundos : segundos;
}

bool OffsetManualValido(const QString &texto)
{
    // Whole hours from -11:00 to +12:00: the only offsets the MDF-e date-times take.
    static const QRegularExpression kFormato(u"^([+-](0\\d|1[01])|\\+12):00$"_s);
    return kFormato.match(texto).hasMatch();
}

void ConfereOffsetManual(const TConfigFusoHorario &config)
{
    if (config.Modo == TModoFusoHorario::tmManual && !OffsetManualValido(config.TimeZone))
        throw Exception(u"Fuso horário inválido: \"%1\". Informe o sinal, as horas e os minutos, como -03:00."_s
                            .arg(config.TimeZone));
}

} // namespace

void DefinirFusoHorario(const TConfigFusoHorario &config)
{
    ConfereOffsetManual(config);
    g_config = config;
}

TConfigFusoHorario FusoHorarioAtual()
{
    return g_config;
}

QString OffsetFusoHorarioUF(const QString &uf, TDateTime momento)
{
    return OffsetFusoHorario(g_config, uf, momento);
}

QString OffsetFusoHorario(const TConfigFusoHorario &config, const QString &uf, TDateTime momento)
{
    const QDate data = momento.Date();
    const QTime hora = momento.Time();
    switch (config.Modo) {
    case TModoFusoHorario::tmManual:
        return config.TimeZone;
    case TModoFusoHorario::tmPorUF: {
        const ZonaUF zonaUF = ZonaDaUF(uf);
        const QTimeZone zona(zonaUF.iana);
        return TextoOffset(zona.isValid() ? OffsetNaZona(data, hora, zona) : zonaUF.padrao);
    }
    case TModoFusoHorario::tmSistema:
        break;
    }
    const QDateTime local(data, hora, Qt::LocalTime);
    return TextoOffset(local.isValid() ? local.offsetFromUtc()
                                       : OffsetNaZona(data, hora, QTimeZone::systemTimeZone()));
}

TDateTime AgoraNaUF(const QString &uf)
{
    return AgoraFusoHorario(g_config, uf);
}

TDateTime AgoraFusoHorario(const TConfigFusoHorario &config, const QString &uf)
{
    ConfereOffsetManual(config);
    const QDateTime agora = AgoraLocal();
    QDateTime naZona;
    switch (config.Modo) {
    case TModoFusoHorario::tmManual:
        naZona = agora.toOffsetFromUtc(SegundosDoOffsetTexto(config.TimeZone));
        break;
    case TModoFusoHorario::tmPorUF: {
        const ZonaUF zonaUF = ZonaDaUF(uf);
        const QTimeZone zona(zonaUF.iana);
        naZona = zona.isValid() ? agora.toTimeZone(zona) : agora.toOffsetFromUtc(zonaUF.padrao);
        break;
    }
    case TModoFusoHorario::tmSistema: naZona = agora.toLocalTime(); break;
    }
    return TDateTime::FromDateTime(naZona);
}

std::optional<int> OffsetDoTexto(const QString &texto)
{
    static const QRegularExpression kOffset(u"T[0-9:.]+(Z|[+-][0-9]{2}:[0-9]{2})$"_s);
    const QRegularExpressionMatch m = kOffset.match(texto.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1) == u"Z"_s ? 0 : SegundosDoOffsetTexto(m.captured(1));
}

TDataHoraComOffset DataHoraNoFusoDaUF(const QString &uf, TDateTime momento, std::optional<int> offsetLido)
{
    const QString offset = OffsetFusoHorarioUF(uf, momento);
    if (!offsetLido || *offsetLido == SegundosDoOffsetTexto(offset))
        return {momento, offset};
    const QDateTime utc = QDateTime(momento.Date(), momento.Time(), Qt::UTC).addSecs(-*offsetLido);
    int segundos = 0;
    switch (g_config.Modo) {
    case TModoFusoHorario::tmManual: segundos = SegundosDoOffsetTexto(g_config.TimeZone); break;
    case TModoFusoHorario::tmPorUF: {
        const ZonaUF zonaUF = ZonaDaUF(uf);
        const QTimeZone zona(zonaUF.iana);
        segundos = zona.isValid() ? zona.offsetFromUtc(utc) : zonaUF.padrao;
        break;
    }
    case TModoFusoHorario::tmSistema: segundos = QTimeZone::systemTimeZone().offsetFromUtc(utc); break;
    }
    const QDateTime local = utc.addSecs(segundos);
    const QDate d = local.date();
    const QTime h = local.time();
    return {TDateTime::Encode(d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second(), h.msec()),
            TextoOffset(segundos)};
}
