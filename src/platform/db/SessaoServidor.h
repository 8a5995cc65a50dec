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
// that name runs; none when the catalog could not be read; on MySQL an empty list. With
// `confereParecidas` a PostgreSQL session that finds another role's look-alike in its path
// (ProcuraParecida) is not opened, the failure naming it: a session after a connection's first
// (another thread's, or one opened again), since the first one's login checks it itself; such a
// session whose path holds no schema of the tables is not opened either, with the login's text
// (TextoSemEsquemaDasTabelas). The first session and every new one come through here. Returns the
// failure, empty when the session is ready.
QString AbreSessao(QSqlDatabase &db, bool mysql, bool ouveUF, bool confereParecidas, FusoDaSessao &fuso,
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

// What the clerk reads when no schema of the search path exists: the program's tables are
// nowhere to be found or made.
QString TextoSemEsquemaDasTabelas();

// Sets the PostgreSQL session's search path from its default (EsquemasDasTabelas), the program's
// schema first when `comEsquemaDoPrograma`: no schema of another role's choosing is searched.
// Returns the failure, empty when set.
QString AjustaCaminhoDeBusca(const QSqlDatabase &db, bool comEsquemaDoPrograma);

// A function or operator another role put where the program's statements may run it: `objeto` as
// the catalog names it, its role, its schema and that schema's owner.
struct TParecida
{
    QString objeto;
    QString papel;
    QString esquema;
    QString donoDoEsquema;
};

// The first function or operator of another role (neither a superuser nor one that may act as the
// session's role already: a member of it that may take its privileges or become it) in a schema of
// the PostgreSQL session's search path but pg_catalog and the program's (that one the upgrade keeps
// its role's alone), under the name of a built-in or of one of the program's functions, that a value
// of a built-in type or of the program's could reach: it may run in place of the one the program's
// statements and older workstations' calls name, as the role that runs them (a varchar overload is
// a better match for a varchar column than the built-in's text, and so is one taking a domain over
// varchar beside it). Such a value reaches an argument of its type, of a pseudo-type (polymorphic,
// "any", variadic or not), of a domain over a type it reaches, of an array of one, or of a type one
// is cast to implicitly; whatever the other arguments. Left as they are: objects of an extension a
// superuser or a role that may act as the session's owns (what another role adds to an extension of
// its own is judged as that role's), and another program's on types of its own that no such value
// reaches (every argument one of them). None when there is none, or when the catalog could not be read (`erro` then says why).
std::optional<TParecida> ProcuraParecida(const QSqlDatabase &db, QSqlError &erro);

// What the program says of a look-alike, naming who may remove it, with what it does meanwhile.
QString TextoParecida(const TParecida &parecida, const QString &consequencia);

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
