#include "SessaoServidor.h"

#include "AnaliseSql.h"
#include "util/FusoHorario.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTimeZone>

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <set>

using namespace Qt::StringLiterals;

QString TextoErroSql(const QSqlError &erro)
{
    return erro.text().trimmed();
}

namespace {
// Makes the session read quoted texts as the program writes them: standard strings on
// PostgreSQL, backslash escapes on MySQL (a NO_BACKSLASH_ESCAPES in the session's sql_mode is
// taken out). Returns the failure, empty when the session is ready.
QString AjustaLeituraDeTextos(const QSqlDatabase &db, bool mysql)
{
    QSqlQuery q(db);
    if (!mysql) {
        if (!q.exec(u"SHOW standard_conforming_strings"_s) || !q.next())
            return TextoErroSql(q.lastError());
        if (q.value(0).toString() != u"on"_s)
            return u"O servidor não aceitou standard_conforming_strings = on, que o sistema exige."_s;
        return {};
    }
    if (!q.exec(u"SELECT @@SESSION.sql_mode"_s) || !q.next())
        return TextoErroSql(q.lastError());
    QStringList modos = q.value(0).toString().split(u',', Qt::SkipEmptyParts);
    if (modos.removeAll(u"NO_BACKSLASH_ESCAPES"_s) == 0)
        return {};
    static const QRegularExpression nomeDeModo(u"^[A-Z0-9_]+$"_s);
    for (const QString &modo : modos) {
        if (!nomeDeModo.match(modo).hasMatch())
            return u"O servidor informou um sql_mode que o sistema não reconhece: \"%1\"."_s.arg(modo);
    }
    if (!q.exec(u"SET SESSION sql_mode = '%1'"_s.arg(modos.join(u','))))
        return TextoErroSql(q.lastError());
    return {};
}

// Whether the program's zone may go to the server as it is named: a zone name, or a POSIX rule
// ("EST5EDT,M3.2.0,M11.1.0", "<-03>3"), each in its strict form. MySQL knows no rule.
bool NomeDeFusoAceito(const QString &nome, bool mysql)
{
    static const QRegularExpression kNome(u"^[A-Za-z][A-Za-z0-9_+-]*(?:/[A-Za-z0-9_+-]+)*$"_s);
    static const QString kAbreviatura = u"(?:[A-Za-z]{3,}|<[A-Za-z0-9+-]{3,}>)"_s;
    static const QString kDeslocamento = u"[+-]?\\d{1,2}(?::\\d{2}){0,2}"_s;
    static const QString kMudanca =
        u"(?:J\\d{1,3}|\\d{1,3}|M\\d{1,2}\\.\\d\\.\\d)(?:/[+-]?\\d{1,3}(?::\\d{2}){0,2})?"_s;
    static const QRegularExpression kRegra(
        u"^%1%2(?:%1(?:%2)?(?:,%3,%3)?)?$"_s.arg(kAbreviatura, kDeslocamento, kMudanca));
    if (nome.isEmpty() || nome.size() > 64)
        return false;
    return kNome.match(nome).hasMatch() || (!mysql && kRegra.match(nome).hasMatch());
}

// The channel on which the company database's triggers say that the issuer's state
// (ChamadaUFDoEmitente) changed.
constexpr const char *kCanalUFDoEmitente = "uf_do_emitente";

// The calling thread's sessions that were told of a change of the issuer's state, or left a
// reading of it for after their transaction, and have not read it since.
thread_local std::set<const PGconn *> t_ufPorLer;

// The client library's own receiver of the server's messages outside a statement.
std::atomic<PQnoticeReceiver> g_receptorPadraoPg{nullptr};

// A FATAL message outside a statement is the server ending the session (an administrator, a
// shutdown, an idle limit); the socket may stay open a moment after it. Our side is closed at
// once, so the check before the next statement sees the session gone. Every message still
// reaches the library's own receiver.
void ReceptorDeAvisosPg(void *conexao, const PGresult *aviso)
{
    const char *gravidade = PQresultErrorField(aviso, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (gravidade && (qstrcmp(gravidade, "FATAL") == 0 || qstrcmp(gravidade, "PANIC") == 0))
        shutdown(PQsocket(static_cast<PGconn *>(conexao)), SHUT_RDWR);
    if (const PQnoticeReceiver padrao = g_receptorPadraoPg.load())
        padrao(nullptr, aviso);
}

// The client library's connection under an open PostgreSQL handle; null when there is none.
PGconn *ConexaoPg(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    // The driver names the client library's type by its struct.
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// AbreSessao's `sobrepostas` on PostgreSQL.
std::optional<QStringList> NomesSobrepostosPg(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    // Nothing of the query may call what it looks for: catalog names and operators qualified.
    if (!q.prepare(u"SELECT DISTINCT proname FROM pg_catalog.pg_proc WHERE pronamespace OPERATOR(pg_catalog.<>)"
                   " CAST('pg_catalog' AS pg_catalog.regnamespace) AND proname OPERATOR(pg_catalog.=)"
                   " ANY (CAST(? AS pg_catalog.name[]))"_s))
        return std::nullopt;
    q.addBindValue(u"{%1}"_s.arg(AnaliseSql::ChamadasSemEscrita(false).join(u',')));
    if (!q.exec())
        return std::nullopt;
    QStringList nomes;
    while (q.next())
        nomes << q.value(0).toString();
    return nomes;
}
} // namespace

QString AjustaFusoHorario(const QSqlDatabase &db, bool mysql, FusoDaSessao &fuso)
{
    const std::uint64_t versao = VersaoDoFusoDoPrograma();
    const TFusoDoPrograma programa = FusoDoPrograma();
    QSqlQuery q(db);
    // The value travels bound: no text of the zone becomes part of the statement.
    const auto define = [&q, mysql](const QString &valor) {
        if (!q.prepare(mysql ? u"SET time_zone = ?"_s : u"SELECT set_config('TimeZone', ?, false)"_s))
            return false;
        q.addBindValue(valor);
        return q.exec();
    };
    if (!fuso.semNome && NomeDeFusoAceito(programa.nome, mysql)) {
        if (define(programa.nome)) {
            fuso = {versao, std::numeric_limits<qint64>::max(), false};
            return {};
        }
        fuso.semNome = true;
    }
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    const int minutos = programa.zona.offsetFromUtc(agora) / 60;
    const QString deslocamento =
        QString::asprintf("%c%02d:%02d", minutos < 0 ? '-' : '+', std::abs(minutos) / 60, std::abs(minutos) % 60);
    const bool definido =
        mysql ? define(deslocamento) : q.exec(u"SET TIME ZONE INTERVAL '%1' HOUR TO MINUTE"_s.arg(deslocamento));
    if (!definido)
        return TextoErroSql(q.lastError());
    const QDateTime mudanca = programa.zona.nextTransition(agora).atUtc;
    fuso.versao = versao;
    fuso.validoAte = mudanca.isValid() ? mudanca.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    return {};
}

namespace {
// A schema of the session's path other than the program's exists; otherwise the failure.
QString ConfereEsquemaDasTabelas(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(uR"(SELECT EXISTS (SELECT 1 FROM pg_catalog.unnest(pg_catalog.current_schemas(false)) AS s (nome)
                     WHERE s.nome OPERATOR(pg_catalog.<>) CAST('%1' AS pg_catalog.name)))"_s.arg(kEsquemaDoPrograma))
        || !q.next())
        return TextoErroSql(q.lastError());
    return q.value(0).toBool() ? QString() : TextoSemEsquemaDasTabelas();
}
} // namespace

QString AbreSessao(QSqlDatabase &db, bool mysql, bool ouveUF, bool confereParecidas, FusoDaSessao &fuso,
                   std::optional<QStringList> &sobrepostas)
{
    if (!db.open())
        return TextoErroSql(db.lastError());
    if (PGconn *conexao = mysql ? nullptr : ConexaoPg(db)) {
        const PQnoticeReceiver anterior = PQsetNoticeReceiver(conexao, ReceptorDeAvisosPg, conexao);
        if (anterior != ReceptorDeAvisosPg)
            g_receptorPadraoPg.store(anterior);
    }
    fuso = {};
    QString erro = AjustaLeituraDeTextos(db, mysql);
    if (erro.isEmpty() && !mysql)
        erro = AjustaCaminhoDeBusca(db, true);
    if (erro.isEmpty() && !mysql && confereParecidas)
        erro = ConfereEsquemaDasTabelas(db);
    if (erro.isEmpty() && !mysql && confereParecidas) {
        QSqlError falha;
        if (const std::optional<TParecida> parecida = ProcuraParecida(db, falha))
            erro =
                TextoParecida(*parecida, u"O sistema não abre outra sessão no banco de dados enquanto ele existir."_s);
        else if (falha.isValid())
            erro = TextoErroSql(falha);
    }
    if (erro.isEmpty() && ouveUF && !mysql) {
        QSqlQuery q(db);
        erro =
            q.exec(u"LISTEN "_s + QLatin1String(kCanalUFDoEmitente)) ? LeUFDoEmitente(db) : TextoErroSql(q.lastError());
    }
    if (erro.isEmpty())
        erro = AjustaFusoHorario(db, mysql, fuso);
    if (!erro.isEmpty()) {
        db.close();
        return erro;
    }
    sobrepostas = mysql ? std::optional<QStringList>(QStringList()) : NomesSobrepostosPg(db);
    return {};
}

bool SessaoPgViva(const QSqlDatabase &db)
{
    PGconn *conexao = ConexaoPg(db);
    if (!conexao)
        return true;
    // The reason comes first and the end of the stream after it: read while something waits.
    // Reading the reason (PQisBusy parses what was read) closes our side (ReceptorDeAvisosPg).
    for (int leitura = 0; leitura < 4 && PQstatus(conexao) == CONNECTION_OK; ++leitura) {
        pollfd espera{PQsocket(conexao), POLLIN, 0};
        if (poll(&espera, 1, 0) <= 0 || !PQconsumeInput(conexao))
            break;
        PQisBusy(conexao);
    }
    return PQstatus(conexao) == CONNECTION_OK;
}

QStringList EsquemasDasTabelas(const QString &padrao)
{
    // Names split at commas outside double quotes; an unquoted name is folded to lower case.
    QStringList nomes;
    QString atual;
    bool aspas = false;
    for (const QChar c : padrao + u',') {
        if (c == u'"')
            aspas = !aspas;
        if (c != u',' || aspas) {
            atual += c;
            continue;
        }
        nomes << atual.trimmed();
        atual.clear();
    }
    const auto nomeDe = [](const QString &escrito) {
        if (escrito.size() >= 2 && escrito.startsWith(u'"') && escrito.endsWith(u'"'))
            return escrito.mid(1, escrito.size() - 2).replace(u"\"\""_s, u"\""_s);
        return escrito.toLower();
    };
    QStringList esquemas;
    for (const QString &escrito : std::as_const(nomes)) {
        const QString nome = nomeDe(escrito);
        // "" names no schema a table can be in, as nothing written does.
        if (nome.isEmpty() || nome == u"$user"_s || nome == u"pg_catalog"_s || nome == kEsquemaDoPrograma)
            continue;
        esquemas << escrito;
    }
    if (esquemas.isEmpty())
        esquemas << u"public"_s;
    return esquemas;
}

QString TextoSemEsquemaDasTabelas()
{
    return u"Nenhum dos esquemas do caminho de busca (search_path) do banco de dados existe: a atualização não tem "
           "onde encontrar nem criar as tabelas do sistema."_s;
}

QString AjustaCaminhoDeBusca(const QSqlDatabase &db, bool comEsquemaDoPrograma)
{
    QSqlQuery q(db);
    if (!q.exec(u"SHOW search_path"_s) || !q.next())
        return TextoErroSql(q.lastError());
    QStringList caminho = EsquemasDasTabelas(q.value(0).toString());
    if (comEsquemaDoPrograma)
        caminho.prepend(kEsquemaDoPrograma);
    if (!q.prepare(u"SELECT pg_catalog.set_config(CAST(? AS pg_catalog.text), CAST(? AS pg_catalog.text), false)"_s))
        return TextoErroSql(q.lastError());
    q.addBindValue(u"search_path"_s);
    q.addBindValue(caminho.join(u", "_s));
    if (!q.exec())
        return TextoErroSql(q.lastError());
    return {};
}

std::optional<TParecida> ProcuraParecida(const QSqlDatabase &db, QSqlError &erro)
{
    erro = {};
    QSqlQuery q(db);
    // Nothing of the query may call what it looks for: catalog names and operators qualified.
    if (!q.exec(uR"(WITH RECURSIVE esquemas AS (
            SELECT n.oid, n.nspname, n.nspowner
              FROM pg_catalog.unnest(pg_catalog.current_schemas(false)) AS s (nome)
              JOIN pg_catalog.pg_namespace n ON n.nspname OPERATOR(pg_catalog.=) s.nome
             WHERE n.oid OPERATOR(pg_catalog.<>) CAST('pg_catalog' AS pg_catalog.regnamespace)
               AND n.nspname OPERATOR(pg_catalog.<>) CAST('%1' AS pg_catalog.name)),
        proprios AS (
            SELECT n.oid FROM pg_catalog.pg_namespace n
             WHERE n.nspname OPERATOR(pg_catalog.=) CAST('pg_catalog' AS pg_catalog.name)
                OR n.nspname OPERATOR(pg_catalog.=) CAST('%1' AS pg_catalog.name)),
        agentes AS (
            SELECT r.oid FROM pg_catalog.pg_roles r
             WHERE r.rolsuper
                OR CASE WHEN CAST(pg_catalog.current_setting(CAST('server_version_num' AS pg_catalog.text))
                                  AS pg_catalog.int4) OPERATOR(pg_catalog.>=) 160000
                        THEN pg_catalog.pg_has_role(r.oid, CURRENT_USER, CAST('USAGE' AS pg_catalog.text))
                             OR pg_catalog.pg_has_role(r.oid, CURRENT_USER, CAST('SET' AS pg_catalog.text))
                        ELSE pg_catalog.pg_has_role(r.oid, CURRENT_USER, CAST('MEMBER' AS pg_catalog.text)) END),
        alcancados (oid) AS (
            SELECT t.oid FROM pg_catalog.pg_type t
             WHERE t.typnamespace OPERATOR(pg_catalog.=) CAST('pg_catalog' AS pg_catalog.regnamespace)
                OR EXISTS (SELECT 1 FROM agentes a WHERE a.oid OPERATOR(pg_catalog.=) t.typowner)
            UNION
            SELECT p.destino
              FROM alcancados a
              JOIN (SELECT t.typbasetype, t.oid FROM pg_catalog.pg_type t
                     WHERE t.typtype OPERATOR(pg_catalog.=) CAST('d' AS pg_catalog."char")
                    UNION ALL
                    SELECT t.typelem, t.oid FROM pg_catalog.pg_type t
                     WHERE t.typcategory OPERATOR(pg_catalog.=) CAST('A' AS pg_catalog."char")
                    UNION ALL
                    SELECT c.castsource, c.casttarget FROM pg_catalog.pg_cast c
                     WHERE c.castcontext OPERATOR(pg_catalog.=) CAST('i' AS pg_catalog."char"))
                   AS p (origem, destino) ON p.origem OPERATOR(pg_catalog.=) a.oid),
        objetos AS (
            SELECT CAST('pg_catalog.pg_proc' AS pg_catalog.regclass) AS classe, p.oid, p.proowner AS dono,
                   p.pronamespace AS esquema, CAST(p.proargtypes AS pg_catalog.oid[]) AS tipos,
                   p.pronargs OPERATOR(pg_catalog.>) p.pronargdefaults AS exigeArgumento
              FROM pg_catalog.pg_proc p JOIN esquemas e ON e.oid OPERATOR(pg_catalog.=) p.pronamespace
             WHERE EXISTS (SELECT 1 FROM pg_catalog.pg_proc b JOIN proprios r ON r.oid OPERATOR(pg_catalog.=) b.pronamespace
                            WHERE b.proname OPERATOR(pg_catalog.=) p.proname)
            UNION ALL
            SELECT CAST('pg_catalog.pg_operator' AS pg_catalog.regclass), o.oid, o.oprowner, o.oprnamespace,
                   ARRAY[o.oprleft, o.oprright], true
              FROM pg_catalog.pg_operator o JOIN esquemas e ON e.oid OPERATOR(pg_catalog.=) o.oprnamespace
             WHERE EXISTS (SELECT 1 FROM pg_catalog.pg_operator b
                            WHERE b.oprnamespace OPERATOR(pg_catalog.=) CAST('pg_catalog' AS pg_catalog.regnamespace)
                              AND b.oprname OPERATOR(pg_catalog.=) o.oprname))
        SELECT (pg_catalog.pg_identify_object(o.classe, o.oid, 0)).identity, pg_catalog.pg_get_userbyid(o.dono),
               e.nspname, pg_catalog.pg_get_userbyid(e.nspowner)
          FROM objetos o JOIN esquemas e ON e.oid OPERATOR(pg_catalog.=) o.esquema
         WHERE NOT EXISTS (SELECT 1 FROM agentes a WHERE a.oid OPERATOR(pg_catalog.=) o.dono)
           AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d
                             JOIN pg_catalog.pg_extension x ON x.oid OPERATOR(pg_catalog.=) d.refobjid
                            WHERE d.classid OPERATOR(pg_catalog.=) o.classe AND d.objid OPERATOR(pg_catalog.=) o.oid
                              AND d.refclassid OPERATOR(pg_catalog.=) CAST('pg_catalog.pg_extension' AS pg_catalog.regclass)
                              AND d.deptype OPERATOR(pg_catalog.=) CAST('e' AS pg_catalog."char")
                              AND EXISTS (SELECT 1 FROM agentes a WHERE a.oid OPERATOR(pg_catalog.=) x.extowner))
           AND NOT (o.exigeArgumento
                    AND NOT EXISTS (SELECT 1 FROM pg_catalog.unnest(o.tipos) AS a (tipo)
                                      JOIN pg_catalog.pg_type t ON t.oid OPERATOR(pg_catalog.=) a.tipo
                                     WHERE t.typowner OPERATOR(pg_catalog.<>) o.dono
                                        OR EXISTS (SELECT 1 FROM alcancados c
                                                   WHERE c.oid OPERATOR(pg_catalog.=) t.oid)))
         ORDER BY 1 LIMIT 1)"_s.arg(kEsquemaDoPrograma))) {
        erro = q.lastError();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    return TParecida{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

QString TextoParecida(const TParecida &parecida, const QString &consequencia)
{
    return u"O esquema \"%1\", onde estão as tabelas do sistema, contém \"%2\", do papel \"%3\", com o nome de uma "
           u"função ou de um operador que o sistema usa, ao qual valores dos tipos que ele usa chegam: o sistema e as "
           u"estações ainda não atualizadas poderiam executá-lo no lugar do seu, com o papel com que entraram. %5 Um "
           u"administrador do banco deve examiná-lo e removê-lo; quem pode removê-lo: o papel \"%3\", o dono do "
           u"esquema, o papel \"%4\", ou um superusuário."_s.arg(parecida.esquema, parecida.objeto, parecida.papel,
                                                                 parecida.donoDoEsquema, consequencia);
}

QString FuncaoDoPrograma(QLatin1StringView nome)
{
    return kEsquemaDoPrograma + u'.' + nome;
}

QString ChamadaUFDoEmitente()
{
    return FuncaoDoPrograma("uf_do_emitente"_L1) + u"()"_s;
}

QString LeUFDoEmitente(const QSqlDatabase &db)
{
    PGconn *conexao = ConexaoPg(db);
    if (conexao && PQtransactionStatus(conexao) != PQTRANS_IDLE) {
        t_ufPorLer.insert(conexao);
        return {};
    }
    QSqlQuery q(db);
    // The built-in by its schema, the name it is given as a text.
    if (!q.prepare(u"SELECT pg_catalog.to_regprocedure(CAST(? AS pg_catalog.text)) IS NOT NULL"_s))
        return TextoErroSql(q.lastError());
    q.addBindValue(ChamadaUFDoEmitente());
    if (!q.exec() || !q.next())
        return TextoErroSql(q.lastError());
    if (!q.value(0).toBool()) {
        t_ufPorLer.erase(conexao);
        return {};
    }
    if (!q.exec(u"SELECT "_s + ChamadaUFDoEmitente()) || !q.next())
        return TextoErroSql(q.lastError());
    DefinirUFDoEmitente(q.value(0).toString());
    t_ufPorLer.erase(conexao);
    return {};
}

void RecebeUFDoEmitente(const QSqlDatabase &db)
{
    PGconn *conexao = ConexaoPg(db);
    // Inside a statement what arrives belongs to the driver's reading of its rows.
    if (!conexao || PQstatus(conexao) != CONNECTION_OK || PQtransactionStatus(conexao) == PQTRANS_ACTIVE)
        return;
    // The socket does not block: this reads only what has already arrived. A session that ended
    // shows in the check before its next statement.
    PQconsumeInput(conexao);
    while (PGnotify *aviso = PQnotifies(conexao)) {
        // Any role that can connect may send on the channel: what it sends is never read.
        if (qstrcmp(aviso->relname, kCanalUFDoEmitente) == 0)
            t_ufPorLer.insert(conexao);
        PQfreemem(aviso);
    }
    // Inside a transaction LeUFDoEmitente leaves it for later; the server holds back what is sent
    // meanwhile until it ends anyway.
    if (t_ufPorLer.contains(conexao))
        LeUFDoEmitente(db);
}
