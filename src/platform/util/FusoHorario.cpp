/*
 * Decides which time zone the program works in and expresses dates in it. The setting and the
 * issuer's state are shared between threads under one mutex; readers copy them out and compute
 * without the lock. FusoDaConfig turns a setting and a state into a zone, on which the offsets,
 * the current time and the conversions rest. The last functions read date texts into that zone and
 * limit them against the program's current time.
 */
#include "util/FusoHorario.h"

#include "Exception.h"
#include "util/Relogio.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <atomic>
#include <cstdlib>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// The setting and the issuer's state; a database session's thread reads them too.
std::mutex g_trava;
TConfigFusoHorario g_config;
QString g_ufEmitente;
// Rises when the setting changes or the issuer's state brings another zone, so a holder of a
// computed zone can compare numbers to learn that it is stale. It is atomic so that it can be read
// without the mutex.
std::atomic<std::uint64_t> g_versao{1};
std::atomic<void (*)()> g_antesDoAgora{nullptr};

// Returns a copy, so callers work without the lock. The mutex is not recursive: do not call this
// while holding it.
TConfigFusoHorario ConfigAtual()
{
    std::lock_guard lock(g_trava);
    return g_config;
}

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
    // Case is ignored, and an empty or unknown state falls through to São Paulo's zone.
    for (const auto &z : kZonas) {
        if (uf.compare(QStringView(z.uf), Qt::CaseInsensitive) == 0)
            return {z.zona, z.horas * 3600};
    }
    return {"America/Sao_Paulo", -3 * 3600};
}

QString TextoOffset(int segundos)
{
    const QChar sinal = segundos < 0 ? u'-' : u'+';
    // The sign is taken apart first, so half an hour west gives "-00:30". Seconds below a whole
    // minute are dropped.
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
    // The offset of the day before places the skipped time on the UTC line, and the zone is then
    // asked again. In São Paulo, 2018-11-04 00:30 did not exist: with -03:00 it is 03:30 UTC, past
    // the 03:00 UTC change, so the answer is -02:00.
    return zona.offsetFromUtc(comoUtc.addSecs(-zona.offsetFromUtc(comoUtc.addDays(-1))));
}

int SegundosDoOffsetTexto(const QString &texto)
{
    // Reads fixed positions, so the text must already have the form "-03:30", which gives -12600.
    // Callers match the format beforehand.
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

// The zone of the setting for the state: the state's legal zone by name, the machine's by its
// name or rule, or the fixed manual offset (no name).
TFusoDoPrograma FusoDaConfig(const TConfigFusoHorario &config, const QString &uf)
{
    switch (config.Modo) {
    case TModoFusoHorario::tmManual: return {{}, QTimeZone(SegundosDoOffsetTexto(config.TimeZone))};
    case TModoFusoHorario::tmPorUF: {
        const ZonaUF zonaUF = ZonaDaUF(uf);
        const QTimeZone zona(zonaUF.iana);
        if (zona.isValid())
            return {QString::fromLatin1(zonaUF.iana), zona};
        // Without zone data on the machine, the standard offset applies all year, with no summer
        // time.
        return {{}, QTimeZone(zonaUF.padrao)};
    }
    case TModoFusoHorario::tmSistema: break;
    }
    const QTimeZone sistema = QTimeZone::systemTimeZone();
    if (sistema.isValid())
        return {QString::fromLatin1(QTimeZone::systemTimeZoneId()), sistema};
    // The last resort is the offset in force now, held fixed for any date.
    return {{}, QTimeZone(QDateTime::currentDateTime().offsetFromUtc())};
}
} // namespace

void DefinirFusoHorario(const TConfigFusoHorario &config)
{
    // Checked before the lock and any change, so a refused setting leaves the previous one and its
    // version in place.
    ConfereOffsetManual(config);
    std::lock_guard lock(g_trava);
    if (config.Modo != g_config.Modo || config.TimeZone != g_config.TimeZone)
        ++g_versao;
    g_config = config;
}

TConfigFusoHorario FusoHorarioAtual()
{
    return ConfigAtual();
}

QString OffsetFusoHorarioUF(const QString &uf, TDateTime momento)
{
    return OffsetFusoHorario(ConfigAtual(), uf, momento);
}

QString OffsetFusoHorario(const TConfigFusoHorario &config, const QString &uf, TDateTime momento)
{
    if (config.Modo == TModoFusoHorario::tmManual)
        return config.TimeZone;
    // The offset is the one in force at momento, not today's, so a past date in summer time keeps
    // the offset it had.
    return TextoOffset(OffsetNaZona(momento.Date(), momento.Time(), FusoDaConfig(config, uf).zona));
}

TDateTime AgoraNaUF(const QString &uf)
{
    return AgoraFusoHorario(ConfigAtual(), uf);
}

TDateTime AgoraFusoHorario(const TConfigFusoHorario &config, const QString &uf)
{
    ConfereOffsetManual(config);
    // TDateTime carries no zone, so the instant is moved to the target zone first and only then
    // reduced to its wall time.
    return TDateTime::FromDateTime(AgoraLocal().toTimeZone(FusoDaConfig(config, uf).zona));
}

std::optional<int> OffsetDoTexto(const QString &texto)
{
    // The "T" and a time are required before the offset, so the "-10" ending "2024-05-10" is not
    // taken for one. "T10:00:00-03:00" gives -10800.
    static const QRegularExpression kOffset(u"T[0-9:.]+(Z|[+-][0-9]{2}:[0-9]{2})$"_s);
    const QRegularExpressionMatch m = kOffset.match(texto.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1) == u"Z"_s ? 0 : SegundosDoOffsetTexto(m.captured(1));
}

TDataHoraComOffset DataHoraNoFusoDaUF(const QString &uf, TDateTime momento, std::optional<int> offsetLido)
{
    // One copy serves both lookups below, so a change of setting in another thread cannot mix two
    // zones in one result.
    const TConfigFusoHorario config = ConfigAtual();
    const QString offset = OffsetFusoHorario(config, uf, momento);
    if (!offsetLido || *offsetLido == SegundosDoOffsetTexto(offset))
        return {momento, offset};
    // Goes through UTC to keep the instant. For 12:00 read at -03:00 and a state at -04:00, utc is
    // 15:00 and the result is 11:00 with "-04:00".
    const QDateTime utc = QDateTime(momento.Date(), momento.Time(), Qt::UTC).addSecs(-*offsetLido);
    // Asked again for the instant, since the offset found above belongs to the unconverted wall
    // time and may differ near a clock change.
    const int segundos = FusoDaConfig(config, uf).zona.offsetFromUtc(utc);
    const QDateTime local = utc.addSecs(segundos);
    const QDate d = local.date();
    const QTime h = local.time();
    return {TDateTime::Encode(d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second(), h.msec()),
            TextoOffset(segundos)};
}

void DefinirUFDoEmitente(const QString &uf)
{
    const QString limpa = uf.trimmed().toUpper();
    std::lock_guard lock(g_trava);
    if (limpa == g_ufEmitente)
        return;
    // Only a change of zone matters: going from CE to RN stays in Fortaleza's zone and keeps the
    // version. ZonaDaUF takes no lock, so it can be called under this one.
    if (g_config.Modo == TModoFusoHorario::tmPorUF && ZonaDaUF(limpa).iana != ZonaDaUF(g_ufEmitente).iana)
        ++g_versao;
    g_ufEmitente = limpa;
}

QString UFDoEmitente()
{
    std::lock_guard lock(g_trava);
    return g_ufEmitente;
}

TFusoDoPrograma FusoDoPrograma()
{
    TConfigFusoHorario config;
    QString uf;
    {
        // Both values are copied under one lock, so the zone never pairs a new setting with an old
        // state.
        std::lock_guard lock(g_trava);
        config = g_config;
        uf = g_ufEmitente;
    }
    return FusoDaConfig(config, uf);
}

std::uint64_t VersaoDoFusoDoPrograma()
{
    return g_versao.load();
}

TDateTime AgoraDoPrograma()
{
    // Runs before the setting and state are read, so what it changes counts for this call. No lock
    // is held, so it may call the Definir functions, but it must not call AgoraDoPrograma, which
    // would invoke it again.
    if (const auto antes = g_antesDoAgora.load())
        antes();
    return AgoraNaUF(UFDoEmitente());
}

void DefinirAntesDoAgoraDoPrograma(void (*chamada)())
{
    // A null pointer turns the call off.
    g_antesDoAgora.store(chamada);
}

// Accepts ISO dates, with optional time and offset, and day/month/year dates. A text that does not
// match or names an impossible date, time or offset gives the zero value.
TDateTime LerDataDoPar(const QString &texto, bool *comHora)
{
    static const QRegularExpression kIso(
        u"^(\\d{4})-(\\d{2})-(\\d{2})(?:[Tt ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?)?"
        u"([Zz]|[+-]\\d{2}(?::?\\d{2})?)?$"_s);
    // Has only six groups. The fraction and offset groups read below then come back empty, so both
    // formats share the same steps.
    static const QRegularExpression kBrasileira(u"^(\\d{2})/(\\d{2})/(\\d{4})(?: (\\d{2}):(\\d{2})(?::(\\d{2}))?)?$"_s);
    // Cleared at the start, so a refused text leaves it false.
    if (comHora)
        *comHora = false;
    const QString t = texto.trimmed();
    int ano = 0, mes = 0, dia = 0;
    QRegularExpressionMatch m = kIso.match(t);
    if (m.hasMatch()) {
        ano = m.captured(1).toInt();
        mes = m.captured(2).toInt();
        dia = m.captured(3).toInt();
    } else if (m = kBrasileira.match(t); m.hasMatch()) {
        dia = m.captured(1).toInt();
        mes = m.captured(2).toInt();
        ano = m.captured(3).toInt();
    } else {
        return {};
    }
    QDate data(ano, mes, dia);
    const bool temHora = m.capturedLength(4) > 0;
    const int horas = m.captured(4).toInt();
    // Pads or cuts the fraction to milliseconds: "5" becomes 500 and "123456" becomes 123.
    const int fracao = m.captured(7).left(3).leftJustified(3, u'0').toInt();
    // "24:00" is the end of the day: the next one's midnight.
    const bool fimDoDia = horas == 24 && m.captured(5).toInt() == 0 && m.captured(6).toInt() == 0
        && QStringView(m.captured(7)).count(u'0') == m.captured(7).size();
    // A leap second is the last second of its minute.
    int segundos = m.captured(6).toInt();
    if (segundos == 60)
        segundos = 59;
    // QTime refuses hour 24, so the end of the day is held as midnight and the day is added after
    // the checks: "2024-12-31T24:00" becomes 2025-01-01 00:00. "24:00:01" is refused.
    const QTime hora = fimDoDia ? QTime(0, 0) : QTime(horas, m.captured(5).toInt(), segundos, fracao);
    if (!data.isValid() || !hora.isValid())
        return {};
    if (fimDoDia)
        data = data.addDays(1);
    const QString offset = m.captured(8).toUpper();
    int deslocamento = 0;
    if (!offset.isEmpty() && offset != u"Z"_s) {
        // Dropping the colon gives "-03:00" and "-0300" one layout. For "-03" the minutes are
        // empty and count as 0.
        const QString digitos = QString(offset).remove(u':');
        const int h = digitos.mid(1, 2).toInt(), min = digitos.mid(3, 2).toInt();
        // No zone on Earth is further than 14 hours from UTC.
        if (min > 59 || h * 60 + min > 14 * 60)
            return {};
        deslocamento = h * 3600 + min * 60;
        if (offset.startsWith(u'-'))
            deslocamento = -deslocamento;
    }
    if (comHora)
        *comHora = temHora;
    // With no offset the fields stand as written. A date without a time also keeps its day, since
    // moving midnight to another zone could change it.
    if (offset.isEmpty() || !temHora)
        return TDateTime::Encode(data.year(), data.month(), data.day(), hora.hour(), hora.minute(), hora.second(),
                                 hora.msec());
    // Subtracting the offset gives UTC: "2024-05-10T10:00:00Z" becomes 07:00 when the program's
    // zone is São Paulo's.
    const QDateTime instante = QDateTime(data, hora, Qt::UTC).addSecs(-deslocamento);
    return TDateTime::FromDateTime(instante.toTimeZone(FusoDoPrograma().zona));
}

TDateTime DataDoPar(const QString &texto)
{
    return DataDoPar(LerDataDoPar(texto));
}

TDateTime DataDoPar(TDateTime data)
{
    // Valido comes first because the date of any other value is invalid and its year means
    // nothing.
    if (!data.Valido() || data.IsZero() || data.Date().year() < 2000)
        return {};
    const TDateTime agora = AgoraDoPrograma();
    // Dates up to the end of tomorrow are tolerated but brought back to now. At 15:00 on 10 May,
    // 23:00 on the 11th becomes 15:00 on the 10th, while the 12th gives zero.
    if (data.Date() > agora.Date().addDays(1))
        return {};
    return data > agora ? agora : data;
}
