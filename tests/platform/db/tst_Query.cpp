/*
 * Runs queries against real MySQL and PostgreSQL databases and checks what comes back. The fixture
 * opens a connection to the test's own database; Banco() prepares tables directly, while the
 * statements under test go through Query on that connection. A typical test sets the SQL, which
 * creates the parameters, fills them by name, executes, and reads rows through fields or the
 * cursor. The same bodies run for both dialects, so SQL that differs is chosen by MySql(). The
 * last section is for PostgreSQL only.
 */
#include "ConexaoTeste.h"
#include "TestSupport.h"

#include "db/Connection.h"
#include "db/Query.h"

#include <thread>

using namespace Qt::StringLiterals;

namespace {
class QueryTest : public TesteComBanco
{
protected:
    bool MySql() const { return GetParam() == Dialeto::MySQL; }

    // Both branches keep the same column names and order, which InsertDeTipos and the index loops
    // over parameters and fields depend on. Only the type names differ, such as LONGBLOB and
    // BYTEA. A new column must go into both branches, the insert and the list of null types.
    void CriaTabelaDeTipos(const QString &tabela)
    {
        Banco().Executa(u"DROP TABLE IF EXISTS "_s + tabela);
        Banco().Executa(MySql()
            ? u"CREATE TABLE %1 (id INTEGER PRIMARY KEY, t VARCHAR(40), m TEXT, i INTEGER, g BIGINT, d DOUBLE,"
              " n DECIMAL(15,4), b BOOLEAN, dt DATE, h TIME, ts DATETIME, bs LONGBLOB)"_s.arg(tabela)
            : u"CREATE TABLE %1 (id INTEGER PRIMARY KEY, t VARCHAR(40), m TEXT, i INTEGER, g BIGINT,"
              " d DOUBLE PRECISION, n NUMERIC(15,4), b BOOLEAN, dt DATE, h TIME, ts TIMESTAMP, bs BYTEA)"_s.arg(tabela));
    }

    // The id comes first, so parameter 0 is the key and parameters 1 to 11 are the typed columns.
    // The loops that fill nulls start at 1 for this reason.
    static QString InsertDeTipos(const QString &tabela)
    {
        return u"INSERT INTO %1 (id, t, m, i, g, d, n, b, dt, h, ts, bs)\n"
               "VALUES (:id, :t, :m, :i, :g, :d, :n, :b, :dt, :h, :ts, :bs)"_s.arg(tabela);
    }

    // Stays null when the base set-up skipped or failed; test bodies do not run in that case.
    std::unique_ptr<Connection> m_conexao;
    void SetUp() override
    {
        TesteComBanco::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be checked here before the database is used.
        if (!IsSkipped() && !HasFatalFailure())
            m_conexao = ConexaoDeTeste(Banco());
    }
};

TEST_P(QueryTest, GravaNulosDeCadaTipo)
{
    CriaTabelaDeTipos(u"nulos"_s);
    Query q(m_conexao.get());
    q.SetSQL(InsertDeTipos(u"nulos"_s));
    ASSERT_EQ(q.ParamCount(), 12);
    q.ParamByName(u"id"_s).SetAsInteger(1);
    // Listed in the column order after id: tipos[i - 1] belongs to parameter i, so i = 1 is t with
    // String and i = 11 is bs with Blob.
    const FieldType tipos[] = {FieldType::String, FieldType::Memo, FieldType::Integer, FieldType::Largeint,
                               FieldType::Float, FieldType::BCD, FieldType::Boolean, FieldType::Date,
                               FieldType::Time, FieldType::DateTime, FieldType::Blob};
    for (int i = 1; i < q.ParamCount(); ++i)
        q.GetParams()[i].SetNull(tipos[i - 1]);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 1);

    // Untyped NULLs bind too.
    q.ParamByName(u"id"_s).SetAsInteger(2);
    // A fresh Param with the same name drops the type given by SetNull, leaving a null with no
    // type for the server to work out.
    for (int i = 1; i < q.ParamCount(); ++i)
        q.GetParams()[i] = Param(q.GetParams()[i].Name());
    q.ExecSQL();

    Query s(m_conexao.get());
    s.SetSQL(u"SELECT * FROM nulos ORDER BY id"_s);
    s.Open();
    ASSERT_EQ(s.RecordCount(), 2);
    for (; !s.Eof(); s.Next()) {
        // Column 0 is the id, which holds 1 and 2, so the null checks begin at the next column.
        for (int i = 1; i < s.FieldCount(); ++i) {
            const Field &f = s.FieldAt(i);
            EXPECT_TRUE(f.IsNull()) << f.FieldName().toStdString();
            // A null field does not throw when read as a value: it gives an empty text, zero or a
            // default date. Only IsNull tells it apart from a real zero.
            EXPECT_EQ(f.AsString(), QString());
            EXPECT_EQ(f.AsInteger(), 0);
            EXPECT_EQ(f.AsDateTime(), TDateTime());
        }
    }
}

TEST_P(QueryTest, LeValoresTipados)
{
    CriaTabelaDeTipos(u"tipos"_s);
    Query q(m_conexao.get());
    q.SetSQL(InsertDeTipos(u"tipos"_s));
    // The explicit length is needed because the first byte is zero and would end a C string at
    // once. The quote, backslash and colon would break the statement if the bytes were pasted into
    // it unescaped.
    const QByteArray bytes("\x00\x01\xff'\\:x", 7);
    // The statement says :id in lower case, so this also checks that parameter names ignore case.
    q.ParamByName(u"ID"_s).SetAsInteger(7);
    q.ParamByName(u"t"_s).SetAsString(u"São Paulo d'Oeste"_s);
    q.ParamByName(u"m"_s).SetAsString(u"texto longo: \\ com barra"_s);
    q.ParamByName(u"i"_s).SetAsInteger(-42);
    // Larger than 2147483647, the highest 32-bit integer, so the value must travel as 64 bits.
    // Reading it back with AsInteger has to throw instead of cutting it.
    q.ParamByName(u"g"_s).SetAsLargeInt(9000000000LL);
    q.ParamByName(u"d"_s).SetAsFloat(1.5);
    q.ParamByName(u"n"_s).SetAsCurrency(*Currency::FromString(u"12.3456"_s));
    q.ParamByName(u"b"_s).SetAsBoolean(true);
    q.ParamByName(u"dt"_s).SetAsDate(TDateTime::Encode(2026, 2, 28));
    // 30/12/1899 is day zero of TDateTime, so this value is a time of day alone. The check after
    // reading compares only the time part.
    q.ParamByName(u"h"_s).SetAsTime(TDateTime::Encode(1899, 12, 30, 13, 14, 15));
    q.ParamByName(u"ts"_s).SetAsDateTime(TDateTime::Encode(2026, 3, 4, 5, 6, 7));
    q.ParamByName(u"bs"_s).SetAsBytes(bytes);
    q.ExecSQL();

    Query s(m_conexao.get());
    s.SetSQL(u"SELECT * FROM tipos"_s);
    s.Open();
    ASSERT_EQ(s.RecordCount(), 1);
    EXPECT_EQ(s.FieldByName(u"t"_s).AsString(), u"São Paulo d'Oeste"_s);
    EXPECT_EQ(s.FieldByName(u"t"_s).DataType(), FieldType::String);
    // The size is the 40 characters declared for the column, not the length of the stored text or
    // a count of bytes.
    EXPECT_EQ(s.FieldByName(u"t"_s).Size(), 40);
    EXPECT_EQ(s.FieldByName(u"m"_s).AsString(), u"texto longo: \\ com barra"_s);
    EXPECT_EQ(s.FieldByName(u"m"_s).DataType(), FieldType::Memo);
    EXPECT_EQ(s.FieldByName(u"i"_s).AsInteger(), -42);
    EXPECT_EQ(s.FieldByName(u"i"_s).DataType(), FieldType::Integer);
    EXPECT_EQ(s.FieldByName(u"g"_s).AsLargeInt(), 9000000000LL);
    EXPECT_EQ(s.FieldByName(u"g"_s).DataType(), FieldType::Largeint);
    EXPECT_THROW(s.FieldByName(u"g"_s).AsInteger(), Exception);
    EXPECT_DOUBLE_EQ(s.FieldByName(u"d"_s).AsFloat(), 1.5);
    EXPECT_EQ(s.FieldByName(u"d"_s).DataType(), FieldType::Float);
    EXPECT_EQ(s.FieldByName(u"n"_s).AsCurrency(), *Currency::FromString(u"12.3456"_s));
    EXPECT_EQ(s.FieldByName(u"n"_s).DataType(), FieldType::BCD);
    EXPECT_TRUE(s.FieldByName(u"b"_s).AsBoolean());
    EXPECT_EQ(s.FieldByName(u"b"_s).DataType(), FieldType::Boolean);
    EXPECT_EQ(s.FieldByName(u"dt"_s).AsDateTime(), TDateTime::Encode(2026, 2, 28));
    EXPECT_EQ(s.FieldByName(u"dt"_s).DataType(), FieldType::Date);
    EXPECT_EQ(s.FieldByName(u"dt"_s).AsString(), u"28/02/2026"_s);
    EXPECT_EQ(s.FieldByName(u"h"_s).AsDateTime().Time(), QTime(13, 14, 15));
    EXPECT_EQ(s.FieldByName(u"h"_s).DataType(), FieldType::Time);
    EXPECT_EQ(s.FieldByName(u"ts"_s).AsDateTime(), TDateTime::Encode(2026, 3, 4, 5, 6, 7));
    EXPECT_EQ(s.FieldByName(u"ts"_s).DataType(), FieldType::DateTime);
    EXPECT_EQ(s.FieldByName(u"ts"_s).AsString(), u"04/03/2026 05:06:07"_s);
    EXPECT_EQ(s.FieldByName(u"bs"_s).AsBytes(), bytes);
    EXPECT_EQ(s.FieldByName(u"bs"_s).DataType(), FieldType::Blob);
    // Latin-1 maps each byte to one character, so even the zero byte and 0xFF survive in the text.
    EXPECT_EQ(s.FieldByName(u"bs"_s).AsAnsiString(), QString::fromLatin1(bytes));
}

// A colon starts a parameter only in plain SQL. Inside quotes, after an escaped quote, in either
// comment style and in PostgreSQL's "::" cast, it must be left alone.
TEST_P(QueryTest, ParametrosNaoSeConfundemComCastsAspasEComentarios)
{
    Query q(m_conexao.get());
    // The MySQL text has a double-quoted string with an escaped quote and a "#" comment; the
    // PostgreSQL one has an E'' string and a "--" comment. If the escaped quote were taken as the
    // end of the string, :b would become a parameter.
    q.SetSQL(MySql() ? u"SELECT CAST(:a AS CHAR) AS x, 'hora 10:30 :nao' AS y, \"a\\\":b\" AS z # :c\n"
                       "  , :a AS w /* :d */"_s
                     : u"SELECT :a::text AS x, 'hora 10:30 :nao' AS y, E'a\\':b' AS z -- :c\n"
                       "  , :a::text || '::' AS w /* :d */"_s);
    // :a appears twice but counts once, and the one value set below fills both places. :nao, :b,
    // :c and :d are not counted.
    ASSERT_EQ(q.ParamCount(), 1);
    q.ParamByName(u"a"_s).SetAsString(u"valor"_s);
    q.Open();
    EXPECT_EQ(q.FieldByName(u"x"_s).AsString(), u"valor"_s);
    EXPECT_EQ(q.FieldByName(u"y"_s).AsString(), u"hora 10:30 :nao"_s);
    EXPECT_EQ(q.FieldByName(u"z"_s).AsString(), MySql() ? u"a\":b"_s : u"a':b"_s);
    EXPECT_EQ(q.FieldByName(u"w"_s).AsString(), MySql() ? u"valor"_s : u"valor::"_s);
}

TEST_P(QueryTest, CamposPorNomeSemCaso)
{
    Query q(m_conexao.get());
    // Two columns share a name: the first keeps "codigo" and the second is reached as "codigo_1".
    q.SetSQL(u"SELECT 1 AS codigo, 'x' AS Nome, 2 AS codigo"_s);
    q.Open();
    EXPECT_EQ(q.FieldByName(u"NOME"_s).AsString(), u"x"_s);
    EXPECT_EQ(q.FieldByName(u"CODIGO"_s).AsInteger(), 1);
    EXPECT_EQ(q.FieldByName(u"codigo_1"_s).AsInteger(), 2);
    // FindField answers null for an unknown name, while FieldByName throws; callers choose by
    // whether the column may be absent.
    EXPECT_EQ(q.FindField(u"nada"_s), nullptr);
    EXPECT_EQ(mensagemDe([&] { q.FieldByName(u"nada"_s); }), u"Campo \"nada\" não encontrado."_s);
    EXPECT_EQ(mensagemDe([&] { q.ParamByName(u"p"_s); }), u"Parâmetro \"p\" não encontrado."_s);
}

TEST_P(QueryTest, TextoQueNaoConverteFalhaComMensagem)
{
    Query q(m_conexao.get());
    // The second text has spaces around it and a decimal comma, and still reads as 12.5. The last
    // one, "S", reads as true.
    q.SetSQL(u"SELECT 'abc' AS t, ' 12,5 ' AS v, '2026-03-04 05:06:07' AS d, 'S' AS s"_s);
    q.Open();
    const Field &t = q.FieldByName(u"t"_s);
    EXPECT_EQ(mensagemDe([&] { t.AsInteger(); }), u"\"abc\" não é um número inteiro válido."_s);
    EXPECT_EQ(mensagemDe([&] { t.AsFloat(); }), u"\"abc\" não é um número válido."_s);
    EXPECT_EQ(mensagemDe([&] { t.AsBoolean(); }), u"\"abc\" não é um valor lógico válido."_s);
    EXPECT_EQ(mensagemDe([&] { t.AsDateTime(); }), u"\"abc\" não é uma data válida."_s);
    EXPECT_DOUBLE_EQ(q.FieldByName(u"v"_s).AsFloat(), 12.5);
    EXPECT_EQ(q.FieldByName(u"d"_s).AsDateTime(), TDateTime::Encode(2026, 3, 4, 5, 6, 7));
    EXPECT_TRUE(q.FieldByName(u"s"_s).AsBoolean());
}

// Sao Paulo's clock went from midnight to one o'clock on 4 November 2018.
TEST_P(QueryTest, TextoDeDataNoDiaEmQueORelogioPulou)
{
    const ZonaDoProcesso saoPaulo("America/Sao_Paulo");
    Query q(m_conexao.get());
    // The cast makes 1e308 a double on PostgreSQL, where the bare literal would be numeric. It is
    // a finite number far beyond any date, so its conversion must fail with a message.
    q.SetSQL(u"SELECT '04/11/2018' AS a, '2018-11-04' AS b, '05/11/2018' AS c, '04/11/2018 00:30:00' AS d,"
             " '2018-11-04T00:30:00' AS e, %1 AS f"_s.arg(MySql() ? u"1e308"_s : u"CAST(1e308 AS DOUBLE PRECISION)"_s));
    q.Open();
    // Midnight did not exist on that day, so a text with only the date gives 01:00. A text that
    // states 00:30 keeps it as written, and the next day starts at midnight as usual.
    const struct { const char *campo; TDateTime esperado; } casos[] = {
        {"a", TDateTime::Encode(2018, 11, 4, 1)}, {"b", TDateTime::Encode(2018, 11, 4, 1)},
        {"c", TDateTime::Encode(2018, 11, 5)},    {"d", TDateTime::Encode(2018, 11, 4, 0, 30)},
        {"e", TDateTime::Encode(2018, 11, 4, 0, 30)},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.campo);
        EXPECT_EQ(q.FieldByName(QString::fromLatin1(caso.campo)).AsDateTime(), caso.esperado);
    }
    EXPECT_EQ(mensagemDe([&] { q.FieldByName(u"f"_s).AsDateTime(); }), u"\"1e+308\" não é uma data válida."_s);
}

TEST_P(QueryTest, CursorPercorreAsLinhasEmOrdem)
{
    Query q(m_conexao.get());
    q.SetSQL(u"SELECT n FROM (SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3) x ORDER BY n"_s);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 3);
    QList<int> lidos;
    for (q.First(); !q.Eof(); q.Next())
        lidos << q.FieldByName(u"n"_s).AsInteger();
    EXPECT_EQ(lidos, (QList<int>{1, 2, 3}));
    // Running past the end leaves the cursor on the last row with Eof set, so the Prior below goes
    // to row 2, not back to row 3.
    EXPECT_EQ(q.RecNo(), 3);
    q.Prior();
    EXPECT_EQ(q.FieldByName(u"n"_s).AsInteger(), 2);
    EXPECT_FALSE(q.Eof());
    q.First();
    // Prior on the first row does not move; it only sets Bof, and RecNo stays 1.
    q.Prior();
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.RecNo(), 1);

    q.SetSQL(u"SELECT n FROM (SELECT 1 AS n) x WHERE n > 1"_s);
    q.Open();
    // An empty result is still open: Eof and Bof are both true, RecNo is 0, and the column exists
    // but reads as null. After Close the columns are gone too.
    EXPECT_TRUE(q.Active());
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Eof() && q.Bof());
    EXPECT_EQ(q.RecNo(), 0);
    EXPECT_TRUE(q.FieldByName(u"n"_s).IsNull());
    q.Close();
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.FindField(u"n"_s), nullptr);
}

// Rows are read in batches of growing size: every count around a batch's end keeps each value
// on its row and no row more or less.
TEST_P(QueryTest, LeCadaLinhaUmaVezEmQualquerQuantidade)
{
    // Ten digits joined four times give n = a + 10b + 100c + 1000e + 1, that is 1 to 10000, with
    // no table needed. Every limit below must stay within 10000.
    const QString digitos = u"(SELECT 0 AS d UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL "
                            "SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8 "
                            "UNION ALL SELECT 9)"_s;
    Query q(m_conexao.get());
    q.SetSQL(u"SELECT n, CONCAT('r', n) AS t FROM (SELECT a.d + 10 * b.d + 100 * c.d + 1000 * e.d + 1 AS n "
             "FROM %1 a, %1 b, %1 c, %1 e) x WHERE n <= :limite ORDER BY n"_s.arg(digitos));
    // Zero covers the empty result; the others sit on or beside powers of two, such as 1023, 1024
    // and 1025. The same query is opened again each time with a new value.
    for (const int limite : {0, 1, 2, 3, 4, 1023, 1024, 1025, 2049, 4097}) {
        q.ParamByName(u"limite"_s).SetAsInteger(limite);
        q.Open();
        ASSERT_EQ(q.RecordCount(), limite);
        int esperado = 1;
        for (q.First(); !q.Eof(); q.Next(), ++esperado) {
            ASSERT_EQ(q.FieldByName(u"n"_s).AsInteger(), esperado) << limite;
            ASSERT_EQ(q.FieldByName(u"t"_s).AsString(), u"r%1"_s.arg(esperado)) << limite;
        }
        // Confirms how many rows the cursor visited, apart from what RecordCount says: with a
        // limit of 3 the counter must end at 4.
        EXPECT_EQ(esperado, limite + 1);
    }
}

TEST_P(QueryTest, ErroPassaPeloGanchoAntesDoChamador)
{
    QStringList vistos;
    // Each call adds two entries, the SQL and the error, so a list of two means the hook ran
    // exactly once.
    m_conexao->SetErrorHook([&](const QString &sql, const QString &erro, bool) { vistos << sql << erro; });
    Query q(m_conexao.get());
    q.SetSQL(u"SELECT * FROM tabela_que_nao_existe WHERE a = :a"_s);
    q.ParamByName(u"a"_s).SetAsInteger(1);
    const QString mensagem = mensagemDe<EDatabaseError>([&] { q.Open(); });
    ASSERT_EQ(vistos.size(), 2);
    // The hook gets the text as written, with :a and not its value. A Query adds a line break at
    // the end, while ExecSQL on the connection, checked below, passes the text unchanged.
    EXPECT_EQ(vistos[0], u"SELECT * FROM tabela_que_nao_existe WHERE a = :a\n"_s);
    EXPECT_TRUE(vistos[1].contains(u"tabela_que_nao_existe"_s)) << vistos[1].toStdString();
    EXPECT_TRUE(mensagem.startsWith(u"Erro no banco de dados.\n"_s)) << mensagem.toStdString();
    EXPECT_TRUE(mensagem.contains(vistos[1]));
    EXPECT_FALSE(q.Active());

    vistos.clear();
    EXPECT_THROW(m_conexao->ExecSQL(u"UPDATE nada SET x = 1"_s), EDatabaseError);
    EXPECT_EQ(vistos.value(0), u"UPDATE nada SET x = 1"_s);

    // The connection is still usable afterwards.
    q.SetSQL(u"SELECT 5 AS n"_s);
    q.Open();
    EXPECT_EQ(q.FieldByName(u"n"_s).AsInteger(), 5);
}

TEST_P(QueryTest, SemConexaoOuSemComando)
{
    Query semConexao;
    semConexao.SetSQL(u"SELECT 1"_s);
    EXPECT_EQ(mensagemDe([&] { semConexao.Open(); }), u"A consulta não tem conexão com o banco de dados."_s);
    Query vazia(m_conexao.get());
    // Spaces and line breaks alone count as no command.
    vazia.SetSQL(u"  \n "_s);
    EXPECT_EQ(mensagemDe([&] { vazia.ExecSQL(); }), u"A consulta não tem comando SQL."_s);
    // Comes last because the query before it still needs an open connection to reach its own
    // error.
    m_conexao->Disconnect();
    Query q(m_conexao.get());
    q.SetSQL(u"SELECT 1"_s);
    EXPECT_EQ(mensagemDe<EDatabaseError>([&] { q.Open(); }), u"Não há conexão com o banco de dados."_s);
}

TEST_P(QueryTest, PreparadaSobreviveAReconexaoENovosValores)
{
    Query q(m_conexao.get());
    q.SetAutoPrepare(true);
    q.SetSQL(u"SELECT :a + 1 AS n"_s);
    q.ParamByName(u"a"_s).SetAsInteger(1);
    q.Open();
    EXPECT_EQ(q.FieldByName(u"n"_s).AsInteger(), 2);
    q.ParamByName(u"a"_s).SetAsInteger(10);
    q.Open();
    EXPECT_EQ(q.FieldByName(u"n"_s).AsInteger(), 11);

    m_conexao->Disconnect();
    m_conexao->Connect();
    // Nothing was set again after reconnecting: the query must prepare itself on the new session
    // and still hold a = 10, which gives 11.
    q.Open();
    EXPECT_EQ(q.FieldByName(u"n"_s).AsInteger(), 11);

    // A new statement keeps the values of the parameters whose names stay.
    q.SetSQL(u"SELECT :a + :b AS n"_s);
    q.ParamByName(u"b"_s).SetAsInteger(5);
    q.Open();
    EXPECT_EQ(q.FieldByName(u"n"_s).AsInteger(), 15);
}

TEST_P(QueryTest, UltimoIdGeradoNoMySql)
{
    Banco().Executa(u"DROP TABLE IF EXISTS auto_id"_s);
    Banco().Executa(MySql() ? u"CREATE TABLE auto_id (id INTEGER AUTO_INCREMENT PRIMARY KEY, nome VARCHAR(10))"_s
                            : u"CREATE TABLE auto_id (id SERIAL PRIMARY KEY, nome VARCHAR(10))"_s);
    Query q(m_conexao.get());
    q.SetSQL(u"INSERT INTO auto_id (nome) VALUES (:nome)"_s);
    q.ParamByName(u"nome"_s).SetAsString(u"a"_s);
    q.ExecSQL();
    // The second run reuses the same statement and value. The table was just created, so the
    // generated ids are 1 and 2.
    q.ExecSQL();
    if (MySql()) {
        EXPECT_EQ(q.LastInsertId().toInt(), 2);
    }
    Query c(m_conexao.get());
    c.SetSQL(u"SELECT COUNT(*) AS qtd FROM auto_id"_s);
    c.Open();
    EXPECT_EQ(c.FieldByName(u"qtd"_s).AsInteger(), 2);
}

TEST_P(QueryTest, CadaThreadUsaSuaPropriaSessao)
{
    const QString sql = MySql() ? u"SELECT CONNECTION_ID() AS s"_s : u"SELECT pg_backend_pid() AS s"_s;
    Query principal(m_conexao.get());
    principal.SetSQL(sql);
    principal.Open();
    const qint64 sessaoPrincipal = principal.FieldByName(u"s"_s).AsLargeInt();

    qint64 sessaoDaThread = 0;
    QString erro;
    // Joined at once, so the thread never runs beside the main one and the captured variables need
    // no lock.
    std::thread([&] {
        // An exception leaving the thread's function would end the whole process, so its message
        // is carried out and checked after the join.
        try {
            Query q(m_conexao.get());
            q.SetSQL(sql);
            q.Open();
            sessaoDaThread = q.FieldByName(u"s"_s).AsLargeInt();
        } catch (const Exception &e) {
            erro = e.Message();
        }
    }).join();
    EXPECT_EQ(erro, QString());
    EXPECT_NE(sessaoDaThread, 0);
    EXPECT_NE(sessaoDaThread, sessaoPrincipal);

    // The main thread must still be on its first session after the other thread used the same
    // connection.
    principal.Open();
    EXPECT_EQ(principal.FieldByName(u"s"_s).AsLargeInt(), sessaoPrincipal);
}

INSTANTIATE_TEST_SUITE_P(Dialetos, QueryTest, DialetosDeTeste(), NomeDialeto);
} // namespace

namespace {
class QueryPostgresTest : public TesteComPostgres {};

TEST_F(QueryPostgresTest, VariosComandosNumTexto)
{
    auto conexao = ConexaoDeTeste(Banco());
    Query q(conexao.get());
    // Four statements in one text without parameters, sent by a single ExecSQL. The sum 1 + 2 = 3
    // proves that both inserts ran.
    q.SetSQL(u"DROP TABLE IF EXISTS varios;\nCREATE TABLE varios (x INTEGER);\n"
             "INSERT INTO varios VALUES (1);\nINSERT INTO varios VALUES (2);"_s);
    q.ExecSQL();
    q.SetSQL(u"SELECT SUM(x) AS s FROM varios"_s);
    q.Open();
    EXPECT_EQ(q.FieldByName(u"s"_s).AsInteger(), 3);
}
} // namespace
