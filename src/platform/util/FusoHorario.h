#pragma once

#include "util/DateTime.h"

#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>

// The process-wide time-zone setting that the XML writers use for the offsets of the
// date-times they send, and the offset of a Brazilian state at a moment.
enum class TModoFusoHorario {
    tmPorUF,     // the legal zone of the issuer's state (the default)
    tmSistema,   // the machine's own zone
    tmManual,    // a fixed offset text such as "-03:00"
};

struct TConfigFusoHorario {
    TModoFusoHorario Modo = TModoFusoHorario::tmPorUF;
    QString TimeZone;   // the offset of tmManual
};

// Throws Exception when the mode is tmManual and the text is not a sign, hh and ":mm".
void DefinirFusoHorario(const TConfigFusoHorario &config);
TConfigFusoHorario FusoHorarioAtual();

// The UTC offset ("-03:00", "-05:00") for the state at the given wall-clock moment, by the
// current setting. A state without a zone of its own (empty, "EX") takes Brasília's.
QString OffsetFusoHorarioUF(const QString &uf, TDateTime momento);
// The same by the given setting instead of the process-wide one.
QString OffsetFusoHorario(const TConfigFusoHorario &config, const QString &uf, TDateTime momento);

// "Now" as the wall time of the state by the current setting: the state's legal zone, the
// machine's, or UTC moved by the manual offset. The one to use for every moment sent or stored
// as one of issue or event, so that it agrees with the offset written beside it.
TDateTime AgoraNaUF(const QString &uf);
// The same by the given setting instead of the process-wide one.
TDateTime AgoraFusoHorario(const TConfigFusoHorario &config, const QString &uf);

// The offset at the end of an XML date-time text ("...-03:00", "...Z") in seconds east of UTC;
// none when the text carries none.
std::optional<int> OffsetDoTexto(const QString &texto);

// A date-time as a writer sends it: the wall time and its offset text.
struct TDataHoraComOffset
{
    TDateTime momento;
    QString offset;
};
// What to write for the state, by the current setting, for a wall time read with the given
// offset: the same wall time when the state's offset there is the one read, otherwise the same
// instant as the state's wall time and offset. Without an offset read, the wall time as it is.
TDataHoraComOffset DataHoraNoFusoDaUF(const QString &uf, TDateTime momento, std::optional<int> offsetLido);

// --- The zone of the times the program stores ---------------------------------------------

// The issuer's state: by the setting above, its zone is the one of every time the program
// stores (its own writes, the server's defaults through the session, a screen's default). Set
// when the company is opened or read again; empty takes Brasília's.
void DefinirUFDoEmitente(const QString &uf);
QString UFDoEmitente();

// That zone, for a database session: `nome` names it to a server that may know it (a zone name
// such as "America/Manaus", or the machine's POSIX rule such as "EST5EDT,M3.2.0,M11.1.0"), empty
// for a fixed offset; `zona` gives its offset at every moment.
struct TFusoDoPrograma
{
    QString nome;
    QTimeZone zona;
};
TFusoDoPrograma FusoDoPrograma();
// Changes whenever that zone does (the setting or the issuer's state); sessions set it again.
std::uint64_t VersaoDoFusoDoPrograma();

// "Now" as that zone's wall clock: for every time the program stores or a screen offers. It first
// makes the call registered below.
TDateTime AgoraDoPrograma();
// The call AgoraDoPrograma makes first, on the calling thread: the database layer takes there what
// the thread's session has received of the issuer's state. Cheap (a round trip only after the state
// changed); must not throw.
void DefinirAntesDoAgoraDoPrograma(void (*chamada)());

// A date a peer sent, as it gave it, as that zone's wall clock: "yyyy-mm-dd", "dd/mm/yyyy",
// "yyyy-mm-ddThh:nn:ss" ("T" or "t" or a blank) with an optional fraction of any length and an
// offset "Z" or "z", "+hh:mm" or "-hhmm" up to 14 hours; "24:00" is the next day's midnight and a
// leap second (":60") the last second of its minute. A time with an offset is moved to the zone,
// one without is taken as already in it; a date without a time is that date, whatever offset it
// carries. comHora (when given) tells whether a time came with it. A text that is no date gives
// the zero date. For showing a peer's date: no rule of stored moments applies.
TDateTime LerDataDoPar(const QString &texto, bool *comHora = nullptr);
// LerDataDoPar as a moment to store: a moment after now gives now, and a placeholder (a year
// before 2000, a day past tomorrow) gives the zero date.
TDateTime DataDoPar(const QString &texto);
// The same for a date a reader already took without an offset.
TDateTime DataDoPar(TDateTime data);
