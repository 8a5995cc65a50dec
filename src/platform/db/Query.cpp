/*
 * Runs SQL statements with named parameters and keeps their whole result in memory, with a cursor
 * over it. A change of text or connection goes through MudouSQL, which analyses the statement
 * again and rebuilds the parameters. Open and ExecSQL both go through Executa, which picks the
 * handle, writes the values as literals and reports failures; Open then reads the columns, then
 * the rows, and finishes the driver's query. Navigation afterwards touches only memory. The driver
 * query, its handle name, its thread and the prepared flag describe one server session and must be
 * dropped together.
 */
#include "Query.h"

#include "AnaliseSql.h"
#include "Connection.h"

#include "Exception.h"

#include "RegistroThreads.h"
#include "TextoSql.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>
#include <atomic>

using namespace Qt::StringLiterals;

namespace {
// These names serve both the CAST around a literal and the type list of PREPARE. With "unknown",
// PostgreSQL works out the type from the place where the parameter stands.
QString TipoPg(FieldType tipo)
{
    switch (tipo) {
    case FieldType::Smallint: return u"int2"_s;
    case FieldType::Integer: return u"int4"_s;
    case FieldType::Largeint: return u"int8"_s;
    case FieldType::Float: return u"float8"_s;
    case FieldType::BCD: return u"numeric"_s;
    case FieldType::Boolean: return u"bool"_s;
    case FieldType::Date: return u"date"_s;
    case FieldType::Time: return u"time"_s;
    case FieldType::DateTime: return u"timestamp"_s;
    case FieldType::Blob: return u"bytea"_s;
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Unknown: break;
    }
    return u"unknown"_s;
}

QString TextoEscapado(const QSqlDriver *driver, const QString &texto)
{
    RecusaCaractereNulo(texto);
    QSqlField campo(QString(), QMetaType::fromType<QString>());
    campo.setValue(texto);
    return driver->formatValue(campo);
}

// 17 significant digits are enough for a double to be read back unchanged. PostgreSQL takes the
// non-finite values only as quoted texts, which the cast in Literal then turns into float8.
QString NumeroReal(double d, bool mysql)
{
    if (!qIsFinite(d)) {
        if (mysql)
            throw Exception(u"O MySQL não aceita o valor real \"%1\"."_s.arg(d));
        return u"'%1'"_s.arg(qIsNaN(d) ? u"NaN"_s : d > 0 ? u"Infinity"_s : u"-Infinity"_s);
    }
    return QString::number(d, 'g', 17);
}

// The value written as a literal: texts escaped by the driver, bytes in hexadecimal,
// PostgreSQL literals cast to the parameter's type.
QString Literal(const Param &p, const QSqlDriver *driver, bool mysql)
{
    const FieldType tipo = p.TipoEfetivo();
    const QVariant v = p.ValorParaBanco();
    QString literal;
    // A null is also cast below on PostgreSQL, so an Integer null becomes CAST(NULL AS int4) and
    // keeps its type. The value 10 becomes CAST(10 AS int4) there and plain 10 on MySQL.
    if (v.isNull()) {
        literal = u"NULL"_s;
    } else {
        switch (tipo) {
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::Largeint: literal = QString::number(v.toLongLong()); break;
        case FieldType::Float: literal = NumeroReal(v.toDouble(), mysql); break;
        case FieldType::Boolean: literal = v.toBool() ? u"TRUE"_s : u"FALSE"_s; break;
        case FieldType::Date: literal = TextoEscapado(driver, v.toDate().toString(u"yyyy-MM-dd"_s)); break;
        case FieldType::Time: literal = TextoEscapado(driver, v.toTime().toString(u"HH:mm:ss.zzz"_s)); break;
        case FieldType::DateTime:
            literal = TextoEscapado(driver, v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s));
            break;
        case FieldType::Blob:
            literal = mysql ? u"X'%1'"_s.arg(QString::fromLatin1(v.toByteArray().toHex()))
                            : u"decode('%1', 'hex')"_s.arg(QString::fromLatin1(v.toByteArray().toHex()));
            break;
        default: literal = TextoEscapado(driver, v.toString()); break;
        }
    }
    const QString nomeTipo = TipoPg(tipo);
    if (mysql || nomeTipo == u"unknown"_s)
        return literal;
    return u"CAST(%1 AS %2)"_s.arg(literal, nomeTipo);
}

// PostgreSQL type identifiers that the Qt types do not tell apart.
constexpr int kPgText = 25;
constexpr int kPgInt2 = 21;
constexpr int kPgNumeric = 1700;
constexpr int kPgMoney = 790;
// MySQL column types.
constexpr int kMyDecimal = 0;
constexpr int kMyTiny = 1;
constexpr int kMyShort = 2;
constexpr int kMyTime = 11;
constexpr int kMyVarchar = 15;
constexpr int kMyVarString = 253;
constexpr int kMyString = 254;
// Text lengths come in bytes of the connection's character set (utf8mb4).
constexpr int kMyBytesPorCaractere = 4;
constexpr int kMyNewDecimal = 246;
constexpr int kMyTinyBlob = 249;
constexpr int kMyBlob = 252;

// The Qt type decides first, and the driver's own type number only splits cases that Qt merges.
// Numbers mean different types on the two servers, so each test of id is paired with the provider.
FieldType TipoDoCampo(const QSqlField &campo, bool mysql)
{
    const int id = campo.typeID();
    // MySQL keeps BOOLEAN as TINYINT(1).
    if (mysql && id == kMyTiny && campo.length() == 1)
        return FieldType::Boolean;
    switch (campo.metaType().id()) {
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return FieldType::Smallint;
    case QMetaType::Int:
    case QMetaType::UInt:
        if ((!mysql && id == kPgInt2) || (mysql && (id == kMyTiny || id == kMyShort)))
            return FieldType::Smallint;
        return FieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return FieldType::Largeint;
    case QMetaType::Double:
    case QMetaType::Float:
        // Exact decimals can arrive as doubles or as texts, so the same test appears again under
        // QString.
        if ((!mysql && (id == kPgNumeric || id == kPgMoney)) || (mysql && (id == kMyDecimal || id == kMyNewDecimal)))
            return FieldType::BCD;
        return FieldType::Float;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QTime: return FieldType::Time;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::QByteArray: return FieldType::Blob;
    case QMetaType::QString:
        if ((!mysql && id == kPgNumeric) || (mysql && (id == kMyDecimal || id == kMyNewDecimal)))
            return FieldType::BCD;
        if ((!mysql && id == kPgText) || (mysql && id >= kMyTinyBlob && id <= kMyBlob))
            return FieldType::Memo;
        if (mysql && id == kMyTime)
            return FieldType::Time;
        return FieldType::String;
    default: return FieldType::Unknown;
    }
}
} // namespace

Query::Query(Connection *conexao)
{
    SetConnection(conexao);
}

Query::~Query()
{
    // Unregistering comes first, so the connection no longer calls back into an object being
    // destroyed. The pointer itself stays set, because DescartaQsql still reads it.
    if (m_conexao)
        m_conexao->Desregistra(this);
    try {
        DescartaQsql();
    } catch (...) {
        // a destructor reports nothing
    }
}

void Query::SetConnection(Connection *conexao)
{
    // Without the m_analise test, the constructor's call with a null connection would return here
    // and leave the query with no analysis.
    if (conexao == m_conexao && m_analise)
        return;
    Close();
    if (m_conexao)
        m_conexao->Desregistra(this);
    // Dropped while m_conexao is still the old one; DescartaQsql, called by MudouSQL, would judge
    // the old query by the new connection's provider.
    m_qsql.reset();
    m_conexao = conexao;
    if (m_conexao)
        m_conexao->Registra(this);
    MudouSQL();
}

QString Query::SQLText() const
{
    QString texto;
    for (const QString &linha : m_sql)
        texto += linha + u'\n';
    return texto;
}

void Query::SetSQL(const QString &texto)
{
    QString t = texto;
    t.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    // Only one final break is removed, the one SQLText adds, so its text can be set again without
    // growing. "a\r\nb\n" gives the lines "a" and "b"; an empty text gives no lines, but "\n"
    // gives one empty line.
    if (t.endsWith(u'\n'))
        t.chop(1);
    SetSQL(t.isEmpty() && texto.isEmpty() ? QStringList() : t.split(u'\n'));
}

void Query::SetSQL(const QStringList &linhas)
{
    Close();
    m_sql = linhas;
    MudouSQL();
}

void Query::AddSQL(const QString &linha)
{
    Close();
    m_sql.append(linha);
    MudouSQL();
}

void Query::ClearSQL()
{
    SetSQL(QStringList());
}

// Parameters are matched by name without case and take the new text's spelling; those no longer
// named are lost. The list is replaced as a whole, so references obtained from ParamByName before
// this call are no longer valid.
void Query::MudouSQL()
{
    DescartaQsql();
    m_analise = std::make_unique<AnaliseSql>(SQLText(), m_conexao && m_conexao->IsMySQL());
    Params novos;
    for (const QString &nome : m_analise->Nomes()) {
        const Param *antigo = m_params.FindParam(nome);
        novos.Add(antigo ? Param(nome, antigo->DataType(), antigo->Value()) : Param(nome));
    }
    m_params = std::move(novos);
    AoMudarComando();
}

const AnaliseSql &Query::Analise()
{
    // The provider may have changed since the statement was read.
    if (!m_analise || (m_conexao && m_analise->MySql() != m_conexao->IsMySQL()))
        MudouSQL();
    return *m_analise;
}

void Query::SetAutoPrepare(bool ligado)
{
    m_autoPrepara = ligado;
    if (!ligado) {
        DescartaQsql();
    }
}

void Query::Open()
{
    // Closing first empties the fields and the name index that LeCampos fills. If Executa throws,
    // the query simply stays closed.
    Close();
    QSqlQuery &q = Executa();
    LeCampos(q);
    // Needs the fields already read, since their count gives the width of each row.
    LeLinhas(q);
    // Must come before finish(): an inactive QSqlQuery answers -1 for the affected rows and has no
    // last id.
    AnotaResultado(q);
    q.finish();
    if (!m_autoPrepara)
        DescartaQsql();
    m_ativa = true;
    First();
    AoAbrir();
}

// Unlike Open, this does not close the query, so rows read earlier stay readable.
void Query::ExecSQL()
{
    QSqlQuery &q = Executa();
    AnotaResultado(q);
    q.finish();
    if (!m_autoPrepara)
        DescartaQsql();
}

void Query::AnotaResultado(QSqlQuery &q)
{
    m_linhasAfetadas = q.numRowsAffected();
    // PostgreSQL's driver would run another statement to answer this.
    m_ultimoId = m_conexao->IsMySQL() ? q.lastInsertId() : QVariant();
}

// DEALLOCATE is sent only from the thread that made the query, as a Qt database connection belongs
// to its thread; the false argument keeps the lookup from opening a closed connection. In every
// case the local query is dropped and the next run creates another.
void Query::DescartaQsql()
{
    // A statement prepared on a session that is still ours is freed on the server; one on a
    // closing session goes with it.
    if (m_qsql && m_preparado && m_conexao && !m_conexao->IsMySQL() && m_threadDoQsql == RegistroThreads::Atual()
        && QSqlDatabase::database(m_handleDoQsql, false).isOpen())
        DesalocaPg(*m_qsql);
    m_qsql.reset();
    m_preparado = false;
}

QSqlQuery &Query::Executa()
{
    if (!m_conexao)
        throw Exception(u"A consulta não tem conexão com o banco de dados."_s);
    if (m_sql.join(QString()).trimmed().isEmpty())
        throw Exception(u"A consulta não tem comando SQL."_s);
    const AnaliseSql &analise = Analise();
    for (const QString &linha : m_sql)
        RecusaCaractereNulo(linha);
    // A statement that begins or ends a transaction is run by the connection: it gives no rows.
    const bool transacao = m_conexao->ControlaTransacao(SQLText(), analise);
    QSqlDatabase db = transacao ? m_conexao->Handle() : m_conexao->HandleDoComando();
    // The handle changes when the query moves to another thread or is given another session. A
    // prepared statement lives in one session, so nothing of the old one can be reused.
    if (m_qsql && m_handleDoQsql != db.connectionName())
        DescartaQsql();
    if (!m_qsql) {
        m_qsql.emplace(db);
        // Has to be set before the statement runs. LeLinhas reads the rows once, in order, and
        // keeps its own copy, so the driver need not hold them for moving back.
        m_qsql->setForwardOnly(true);
        m_handleDoQsql = db.connectionName();
        m_threadDoQsql = RegistroThreads::Atual();
    }
    QSqlQuery &q = *m_qsql;
    // The query returned here has not been executed, so it is inactive: Open finds no columns and
    // no rows, and the affected count becomes -1.
    if (transacao)
        return q;
    bool ok;
    {
        // The error below is reported after the statement has ended.
        const Connection::StatementScope emCurso;
        // A statement without parameters takes this path even with AutoPrepare on, so it is never
        // prepared by name.
        if (analise.Nomes().isEmpty())
            ok = q.exec(analise.TextoExecutavel());
        else
            ok = ExecutaComLiterais(q);
    }
    if (!ok) {
        // Copied before DescartaQsql destroys the object that q refers to.
        const QSqlError erro = q.lastError();
        DescartaQsql();
        m_conexao->Falha(SQLText(), u"Erro no banco de dados."_s, erro);
    }
    return q;
}

// The driver's own placeholder handling does not know casts, E'' texts, dollar quotes or
// backslash escapes, and its MySQL prepared statements lose text results whose length the
// server cannot tell in advance; so values are written into the statement as literals by the
// driver's escaping. With AutoPrepare on PostgreSQL, the statement is prepared on the server
// once, with the parameters' types declared, and each run only sends the values.
bool Query::ExecutaComLiterais(QSqlQuery &q)
{
    const QSqlDriver *driver = q.driver();
    const bool mysql = m_conexao->IsMySQL();
    QStringList literais;
    // Literals are matched by position. MudouSQL adds one parameter per name in the analysis's
    // order, and that order must hold here and in EXECUTE.
    for (const Param &p : m_params)
        literais << Literal(p, driver, mysql);
    if (!m_autoPrepara || mysql)
        return q.exec(m_analise->TextoComLiterais(literais));
    QStringList tipos;
    for (const Param &p : m_params)
        tipos << TipoPg(p.TipoEfetivo());
    // The types are fixed at PREPARE, so a change of type needs a new statement. A parameter
    // holding the int 5 gives "int4"; if it has no declared type and then gets a 64-bit value, the
    // signature becomes "int8" and the old statement is released.
    const QString assinatura = tipos.join(u',');
    if (m_preparado && assinatura != m_assinaturaPg)
        DesalocaPg(q);
    if (!m_preparado) {
        // Shared by all queries and atomic, because several queries can use one session, where
        // prepared names must differ, and queries may run on different threads.
        static std::atomic<std::uint64_t> proximo{1};
        m_nomePreparadoPg = u"pandrivel_q%1"_s.arg(proximo.fetch_add(1));
        if (!q.exec(u"PREPARE %1 (%2) AS %3"_s.arg(m_nomePreparadoPg, assinatura, m_analise->TextoExecutavel())))
            return false;
        // Set only after PREPARE succeeds, so a failed one is never followed by EXECUTE.
        m_preparado = true;
        m_assinaturaPg = assinatura;
    }
    return q.exec(u"EXECUTE %1 (%2)"_s.arg(m_nomePreparadoPg, literais.join(u", "_s)));
}

// The outcome of DEALLOCATE is ignored and the flag is cleared regardless; the next preparation
// takes a fresh name, so a leftover cannot clash with it.
void Query::DesalocaPg(QSqlQuery &q)
{
    if (m_preparado && !m_nomePreparadoPg.isEmpty())
        q.exec(u"DEALLOCATE "_s + m_nomePreparadoPg);
    m_preparado = false;
    m_nomePreparadoPg.clear();
}

void Query::LeCampos(const QSqlQuery &q)
{
    const QSqlRecord registro = q.record();
    const bool mysql = m_conexao->IsMySQL();
    m_campos.reserve(std::size_t(registro.count()));
    for (int i = 0; i < registro.count(); ++i) {
        const QSqlField campo = registro.field(i);
        QString nome = campo.name();
        // Names are compared case-folded, as FindField does. Columns "id", "ID", "id" become "id",
        // "ID_1" and "id_2": the third tries "id_1", finds it taken and goes on.
        for (int n = 1; m_indiceCampos.contains(nome.toCaseFolded()); ++n)
            nome = campo.name() + u"_"_s + QString::number(n);
        m_indiceCampos.insert(nome.toCaseFolded(), i);
        int tamanho = qMax(campo.length(), 0);
        // A VARCHAR(50) column is reported as 200 bytes, and 200 / 4 gives back 50 characters. A
        // negative length was already raised to 0.
        if (mysql && (campo.typeID() == kMyVarchar || campo.typeID() == kMyVarString || campo.typeID() == kMyString))
            tamanho /= kMyBytesPorCaractere;
        m_campos.push_back(std::make_unique<Field>(*this, i, nome, TipoDoCampo(campo, mysql), tamanho,
                                                   qMax(campo.precision(), 0)));
    }
}

void Query::LeLinhas(QSqlQuery &q)
{
    const int colunas = int(m_campos.size());
    if (colunas == 0)
        return;
    const int previstas = q.size();
    // The rows' values lie together in the query's blocks, one block when the driver tells the
    // number of rows, instead of among the driver's short-lived allocations of each row; closing
    // releases the blocks at once instead of freeing each row.
    constexpr std::size_t kBlocoSemPrevisao = 64 * 1024;
    const std::size_t bytesPorLinha = std::size_t(colunas) * sizeof(QVariant);
    // Replacing the resource is only allowed with m_linhas empty, as each row's allocator points
    // at it; Close guarantees that. With 1000 rows of 3 columns and a 32-byte QVariant, the first
    // block is 96000 bytes. A size of 0 or -1 means no forecast, and the fixed size is used.
    m_blocos.emplace(previstas > 0 ? std::size_t(previstas) * bytesPorLinha : kBlocoSemPrevisao);
    if (previstas > 0)
        m_linhas.reserve(std::size_t(previstas));
    while (q.next()) {
        // Each value is made in its place: the null there holds nothing to destroy, and a
        // move would cost a call per cell.
        QVariant *celula = m_linhas.emplace_back(std::size_t(colunas), Linha::allocator_type(&*m_blocos)).data();
        for (int i = 0; i < colunas; ++i)
            new (celula + i) QVariant(q.value(i));
    }
}

// May be called on a query already closed. The hook runs first, while rows and fields still exist;
// the rows go before the blocks that hold their values. Field pointers handed out earlier die
// here, while the statement and parameters stay.
void Query::Close()
{
    AoFechar();
    m_ativa = false;
    m_linhas.clear();
    m_blocos.reset();
    m_campos.clear();
    m_indiceCampos.clear();
    m_atual = -1;
    m_eof = m_bof = true;
}

const QVariant &Query::ValorDoCampo(int indice) const
{
    return ValorDaLinhaAtual(indice);
}

const QVariant &Query::Nulo()
{
    static const QVariant nulo;
    return nulo;
}

void Query::First()
{
    m_atual = m_linhas.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_linhas.empty();
}

// Past the last row only the flag changes. With 3 rows the third Next leaves m_atual at 2 and sets
// Eof, so the fields still show the last row and loops must test Eof.
void Query::Next()
{
    if (m_atual + 1 < RecordCount()) {
        ++m_atual;
        m_bof = false;
    } else {
        m_eof = true;
    }
}

// Mirrors Next: stepping back onto the first row does not set Bof, only a further Prior does.
void Query::Prior()
{
    if (m_atual > 0) {
        --m_atual;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

void Query::Last()
{
    // Eof is set at once, without a further Next. On an empty result this gives -1, the value that
    // stands for no row.
    m_atual = RecordCount() - 1;
    m_eof = true;
    m_bof = m_linhas.empty();
}

void Query::SetRecNo(int numero)
{
    // Without rows the bounds below would be 1 and 0, which qBound does not accept. Otherwise
    // numbers are clamped: with 10 rows, 0 goes to the first and 99 to the tenth.
    if (m_linhas.empty())
        return;
    m_atual = qBound(1, numero, RecordCount()) - 1;
    m_bof = m_eof = false;
}

Field *Query::FindField(const QString &nome) const
{
    const auto it = m_indiceCampos.constFind(nome.toCaseFolded());
    return it == m_indiceCampos.cend() ? nullptr : m_campos[std::size_t(*it)].get();
}

Field &Query::FieldByName(const QString &nome) const
{
    if (Field *f = FindField(nome))
        return *f;
    throw Exception(u"Campo \"%1\" não encontrado."_s.arg(nome));
}

void Query::EnableControls()
{
    // An extra call is ignored, so the count cannot go negative and cancel a later
    // DisableControls.
    if (m_controlesDesligados > 0)
        --m_controlesDesligados;
}

// Sends nothing to the server, unlike DescartaQsql. Qt requires the queries on a connection to be
// gone before that connection is removed.
void Query::SoltaHandle(const QString &nomeHandle)
{
    if (m_qsql && m_handleDoQsql == nomeHandle) {
        m_qsql.reset();
        m_preparado = false;
    }
}

void Query::ConexaoLiberada()
{
    m_qsql.reset();
    m_preparado = false;
    // With the pointer cleared, the destructor will not try to unregister and a new run throws for
    // lack of a connection. Rows already read remain usable.
    m_conexao = nullptr;
}

void Query::Edit()
{
    throw Exception(u"Esta consulta não permite alterações."_s);
}

void Query::Append()
{
    // Edit is virtual, so a subclass that overrides only Edit has its own version called here and
    // in ApplyUpdates.
    Edit();
}

void Query::ApplyUpdates()
{
    Edit();
}

namespace {
FabricaDeQuery &FabricaAtual()
{
    // Created on first use, so it is ready even when called during the start-up of other static
    // objects.
    static FabricaDeQuery fabrica;
    return fabrica;
}
} // namespace

std::unique_ptr<Query> CriaQuery(Connection *conexao)
{
    const FabricaDeQuery &fabrica = FabricaAtual();
    // An empty std::function tests false, which is what selects the plain Query.
    return fabrica ? fabrica(conexao) : std::make_unique<Query>(conexao);
}

FabricaDeQuery DefineFabricaDeQuery(FabricaDeQuery fabrica)
{
    // Handing back the old factory lets a caller install one for a while and then restore what was
    // there.
    return std::exchange(FabricaAtual(), std::move(fabrica));
}
