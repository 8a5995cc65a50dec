#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// How Connection opens a server session and keeps it set: the settings the program puts on
// every session, and the checks that need the client library.

// The driver's text of a failure.
QString TextoErroSql(const QSqlError &erro);

// The zone a session's clock was given: the program's zone of that version; a fixed offset
// (the server knew no name for the zone) fits until validoAte (ms since the epoch); semNome: the
// server refused the zone's name, so the session takes offsets.
struct FusoDaSessao
{
    std::uint64_t versao = 0;
    qint64 validoAte = 0;
    bool semNome = false;
};

// Sets the session's clock to the zone the program writes its times in (FusoDoPrograma), so
// that now() and CURRENT_TIMESTAMP (a column's default) agree with the program's times. By the
// zone's name or rule, so the server follows its changes of offset; a server that knows neither
// (MySQL without zone tables, or with a rule) gets the offset in force now, and `fuso` says when
// it stops fitting. Returns the failure, empty when the session is set.
QString AjustaFusoHorario(const QSqlDatabase &db, bool mysql, FusoDaSessao &fuso);

// Opens a handle's session with everything the program sets on one: the handle's connect
// options (application name, keepalives, PostgreSQL's server options) and the session settings
// (the reading of quoted texts, the search path (AjustaCaminhoDeBusca), the time zone); with `ouveUF` a PostgreSQL session listens for the
// issuer's state (RecebeUFDoEmitente) and reads it (LeUFDoEmitente), so that a change committed
// while no session listened is not missed. On PostgreSQL `sobrepostas` gets the names of the
// built-ins the analysis takes for reads (AnaliseSql::ChamadasSemEscrita) that a function outside
// pg_catalog also bears, since an overload there, of other argument types, may be what a call of
// that name runs; none when the catalog could not be read; on MySQL an empty list. The first
// session and every new one come through here. Returns the failure, empty when the session is
// ready.
QString AbreSessao(QSqlDatabase &db, bool mysql, bool ouveUF, FusoDaSessao &fuso,
                   std::optional<QStringList> &sobrepostas);

// The schema of the program's own functions in the company database: the upgrade makes it and
// no other role may create in it, so a function of the same name elsewhere is never the one
// called. The program names it in every call of them.
inline constexpr QLatin1StringView kEsquemaDoPrograma{"programa_mdfe"};

// The schemas a PostgreSQL session's default search path (`padrao`, as SHOW gives it) names for
// the program's tables, in its order, as written there: without "$user" (a schema of the login
// role's name may be any role's), pg_catalog (searched first when not named), the program's
// schema and an empty name (""); "public" when nothing is left.
QStringList EsquemasDasTabelas(const QString &padrao);

// Sets the PostgreSQL session's search path from its default (EsquemasDasTabelas), the program's
// schema first when `comEsquemaDoPrograma`: no schema of another role's choosing is searched.
// Returns the failure, empty when set.
QString AjustaCaminhoDeBusca(const QSqlDatabase &db, bool comEsquemaDoPrograma);

// A function of the program's own named by that schema, as every call of one names it.
QString FuncaoDoPrograma(QLatin1StringView nome);

// The call of the company database's one definition of the issuer's state.
QString ChamadaUFDoEmitente();

// Reads the issuer's state (ChamadaUFDoEmitente) on the PostgreSQL session and makes it the
// program's (DefinirUFDoEmitente). Never inside a transaction, where a failed reading would fail
// it and lose what it wrote: the reading waits for it to end (RecebeUFDoEmitente). A database
// without the function (no company's, or one the upgrade has not reached) leaves it as it is.
// Returns the failure, empty when read or left for later.
QString LeUFDoEmitente(const QSqlDatabase &db);

// Takes what the listening PostgreSQL session of an open handle was told: when the company
// database said the issuer's state changed (its triggers do on every committed change), the state
// is read again there (LeUFDoEmitente); what the notification carries is never used, since any
// role may send one. Reads what the client library holds without waiting; a round trip only after
// such a notification or a reading left for later. Nothing while the session is inside a statement
// or a transaction (it reads once that ended), and for any other handle. A reading that fails is
// tried again the next time.
void RecebeUFDoEmitente(const QSqlDatabase &db);

// Whether the PostgreSQL session of an open handle still lives, from what the client library
// has already received (a server that ended it sent its reason and closed the socket): no
// round trip. True for any other handle.
bool SessaoPgViva(const QSqlDatabase &db);
