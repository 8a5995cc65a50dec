#include "BancoAtualizado.h"

#include "ConexaoTeste.h"
#include "EsperaProcesso.h"
#include "PapelDeTeste.h"
#include "TestSupport.h"

#include "db/Query.h"
#include "db/SessaoServidor.h"
#include "util/FusoHorario.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include <libpq-fe.h>
#include <poll.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;

namespace {

const char *const kModoFilhoEstacao = "PANDRIVEL_FUSO_EMITENTE_FILHO";

// Another workstation: this program again, running each statement it is given on a connection
// of its own, each in its own transaction unless given BEGIN.
class OutraEstacao
{
public:
    explicit OutraEstacao(const BancoTeste &banco)
    {
        IniciaEstacaoFilha(m_filho, banco, kModoFilhoEstacao, u"FusoDoEmitenteFilho.Estacao"_s);
    }
    ~OutraEstacao()
    {
        m_filho.closeWriteChannel();
        EXPECT_TRUE(EsperaProcesso(m_filho, 30000));
    }

    // Fails the test when the statement fails there.
    void Executa(const QString &sql)
    {
        const QByteArray fim = "@@" + QByteArray::number(++m_comandos) + "@@";
        m_filho.write(sql.toUtf8() + '\n');
        EsperaProcesso(m_filho, 30000, [&] {
            m_saida += m_filho.readAll();
            return m_saida.contains(fim);
        });
        const qsizetype fimDoComando = m_saida.indexOf(fim);
        ASSERT_GE(fimDoComando, 0) << sql.toStdString() << "\n" << m_saida.toStdString();
        const QByteArray resposta = m_saida.left(fimDoComando);
        m_saida.remove(0, fimDoComando + fim.size());
        EXPECT_TRUE(resposta.endsWith("FEITO")) << sql.toStdString() << "\n" << resposta.toStdString();
    }

private:
    QProcess m_filho;
    QByteArray m_saida;
    int m_comandos = 0;
};

// Which of the two zones' wall clock the time shows now (within five minutes), else the time.
QString RelogioDe(const TDateTime &valor)
{
    const QDateTime lido(valor.Date(), valor.Time(), Qt::UTC);
    for (const char *zona : {"America/Sao_Paulo", "America/Manaus"}) {
        const QDateTime relogio = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(zona));
        if (std::abs(lido.secsTo(QDateTime(relogio.date(), relogio.time(), Qt::UTC))) < 300)
            return QString::fromLatin1(zona);
    }
    return lido.toString(Qt::ISODate);
}

// Workstation B is the program's main connection with the company opened in São Paulo; the
// process runs in UTC and the server's sessions start in Tokyo. Workstation A (another process)
// changes the company's state and commits.
class FusoDoEmitenteTest : public ConexaoPrincipalTeste
{
protected:
    void SetUp() override
    {
        ConexaoPrincipalTeste::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        DefinirFusoHorario({});
        DefinirUFDoEmitente({});
        Executa(u"ALTER DATABASE \"%1\" SET TimeZone = 'Asia/Tokyo'"_s.arg(Banco().Nome()));
        Executa(u"CREATE TABLE marca (id integer, servidor timestamp DEFAULT localtimestamp)"_s);
        m_saoPaulo = Cidade(3550308);
        m_manaus = Cidade(1302603);
        m_regime = Valor(u"INSERT INTO regimetributario (nomeregime) VALUES ('Simples Nacional') RETURNING codregime"_s);
        Executa(u"INSERT INTO emitente (codregime, codcidade, razaosocial) VALUES (%1, %2, 'Transportes Alfa')"_s
                    .arg(m_regime)
                    .arg(m_saoPaulo));
        Conecta();
        m_dm.AplicaFusoDoEmitente();
        ASSERT_EQ(UFDoEmitente(), u"SP"_s);
        m_estacaoA.emplace(Banco());
    }
    void TearDown() override
    {
        m_estacaoA.reset();
        m_dm.DBPostgres.Disconnect();
        DefinirFusoHorario(m_config);
        DefinirUFDoEmitente(m_uf);
        ConexaoPrincipalTeste::TearDown();
    }

    Connection &EstacaoB() { return m_dm.DBPostgres; }
    OutraEstacao &EstacaoA() { return *m_estacaoA; }

    // Waits, at most 30 s, until what A's commit sent reaches B's session, leaving it unread: the
    // moment B's next step may rely on it.
    void EsperaChegarEmB()
    {
        const QVariant handle = EstacaoB().Handle().driver()->handle();
        pollfd espera{PQsocket(*static_cast<PGconn *const *>(handle.constData())), POLLIN, 0};
        ASSERT_EQ(poll(&espera, 1, 30000), 1) << "nada chegou à sessão da estação B";
    }

    // A row written through B with the server's default time; that time.
    TDateTime GravaPeloServidor(bool emTransacao = false)
    {
        if (emTransacao)
            EstacaoB().StartTransaction();
        Query q(&EstacaoB());
        q.SetSQL(u"INSERT INTO marca (id) VALUES (%1) RETURNING servidor"_s.arg(++m_linhas));
        q.Open();
        if (emTransacao)
            EstacaoB().Commit();
        return q.FieldAt(0).AsDateTime();
    }

    // The database as the release before the state's functions had their schema left it: no
    // functions or triggers of the state, nothing recorded from the first script that made them.
    void VoltaAntesDoEstadoDoEmitente()
    {
        for (const QString &sql : QStringList{u"DROP SCHEMA %1 CASCADE"_s.arg(kEsquemaDoPrograma),
                                              u"DROP FUNCTION uf_do_emitente()"_s,
                                              u"DELETE FROM atualizacaobancomdfe WHERE numero >= 22"_s})
            Executa(sql);
    }

    // What B reads now as its time: the program's and the server's.
    void ConfereRelogiosDeB(const QString &zona)
    {
        EXPECT_EQ(RelogioDe(AgoraDoPrograma()), zona);
        EXPECT_EQ(RelogioDe(GravaPeloServidor()), zona);
    }

    int m_saoPaulo = 0;
    int m_manaus = 0;
    QString m_regime;
    int m_linhas = 0;

private:
    const ZonaDoProcesso m_processo{"UTC"};
    TConfigFusoHorario m_config = FusoHorarioAtual();
    QString m_uf = UFDoEmitente();
    std::optional<OutraEstacao> m_estacaoA;
};

// A commits a change of the company's state; B, with no restart and no read of its own, writes its
// next time in the new state's zone, whichever way that time is taken: the program's clock, a
// server default, a transaction begun after the change.
TEST_F(FusoDoEmitenteTest, MudancaDaOutraEstacaoValeAntesDaProximaGravacao)
{
    const struct
    {
        const char *nome;
        QString paraManaus, deVolta;
    } mudancas[] = {
        {"cidade da empresa", u"UPDATE emitente SET codcidade = %1"_s.arg(m_manaus),
         u"UPDATE emitente SET codcidade = %1"_s.arg(m_saoPaulo)},
        {"UF da própria cidade", u"UPDATE cidade SET uf = 'AM' WHERE codcidade = %1"_s.arg(m_saoPaulo),
         u"UPDATE cidade SET uf = 'SP' WHERE codcidade = %1"_s.arg(m_saoPaulo)},
        {"empresa de código menor", u"INSERT INTO emitente (codemitente, codregime, codcidade, razaosocial) VALUES"
                                    " (0, %1, %2, 'Outra')"_s.arg(m_regime).arg(m_manaus),
         u"DELETE FROM emitente WHERE codemitente = 0"_s},
    };
    const struct
    {
        const char *nome;
        std::function<TDateTime()> tempo;
    } gravacoes[] = {
        {"relógio do programa", [] { return AgoraDoPrograma(); }},
        {"padrão do servidor", [this] { return GravaPeloServidor(); }},
        {"transação iniciada depois", [this] { return GravaPeloServidor(true); }},
    };
    for (const auto &m : mudancas) {
        for (const auto &g : gravacoes) {
            SCOPED_TRACE(std::string(m.nome) + " / " + g.nome);
            EstacaoA().Executa(m.paraManaus);
            EsperaChegarEmB();
            EXPECT_EQ(RelogioDe(g.tempo()), u"America/Manaus"_s);
            EXPECT_EQ(UFDoEmitente(), u"AM"_s);

            EstacaoA().Executa(m.deVolta);
            EsperaChegarEmB();
            ConfereRelogiosDeB(u"America/Sao_Paulo"_s);
        }
    }
}

// What A has not committed reaches nothing; a transaction of A's that leaves the state as it was
// leaves B in it, also one that changed it on the way.
TEST_F(FusoDoEmitenteTest, SoOQueAOutraEstacaoConfirmaChega)
{
    EstacaoA().Executa(u"BEGIN"_s);
    EstacaoA().Executa(u"UPDATE emitente SET codcidade = %1"_s.arg(m_manaus));
    ConfereRelogiosDeB(u"America/Sao_Paulo"_s);
    EstacaoA().Executa(u"ROLLBACK"_s);
    ConfereRelogiosDeB(u"America/Sao_Paulo"_s);

    // The name first (the state sent stays São Paulo's), then to Manaus and back.
    EstacaoA().Executa(u"BEGIN"_s);
    EstacaoA().Executa(u"UPDATE emitente SET razaosocial = 'Transportes Beta'"_s);
    EstacaoA().Executa(u"UPDATE emitente SET codcidade = %1"_s.arg(m_manaus));
    EstacaoA().Executa(u"UPDATE emitente SET codcidade = %1"_s.arg(m_saoPaulo));
    ConfereRelogiosDeB(u"America/Sao_Paulo"_s);
    EstacaoA().Executa(u"COMMIT"_s);
    EsperaChegarEmB();
    ConfereRelogiosDeB(u"America/Sao_Paulo"_s);
}

// A notification is only a sign: whatever it says, from whatever role, the program reads the
// state the database holds.
TEST_F(FusoDoEmitenteTest, AvisoSoFazLerOQueOBancoDiz)
{
    EstacaoA().Executa(u"UPDATE emitente SET codcidade = %1"_s.arg(m_manaus));
    EsperaChegarEmB();
    ConfereRelogiosDeB(u"America/Manaus"_s);
    PapelDeTeste papel(Banco());
    const struct
    {
        const char *texto;
        bool manaus; // the state the database holds: AM, else SP
    } avisos[] = {
        {"AC", true}, {"XX", true}, {"'); DELETE FROM marca; --", true}, {"", true},
        {"SP", true}, {" sp ", true}, {"AM", false}, {"am", false},
    };
    for (const auto &a : avisos) {
        SCOPED_TRACE(std::string("aviso \"") + a.texto + "\" com o banco em " + (a.manaus ? "AM" : "SP"));
        const QString cidade = QString::number(a.manaus ? m_manaus : m_saoPaulo);
        if (Valor(u"SELECT codcidade FROM emitente"_s) != cidade) {
            EstacaoA().Executa(u"UPDATE emitente SET codcidade = "_s + cidade);
            EsperaChegarEmB();
            GravaPeloServidor();
        }
        ASSERT_EQ(papel.Executa(u"SELECT pg_notify('uf_do_emitente', '%1')"_s.arg(QString::fromUtf8(a.texto).replace(
                      u"'"_s, u"''"_s))),
                  u"FEITO"_s);
        EsperaChegarEmB();
        ConfereRelogiosDeB(a.manaus ? u"America/Manaus"_s : u"America/Sao_Paulo"_s);
        EXPECT_EQ(UFDoEmitente(), a.manaus ? u"AM"_s : u"SP"_s);
    }
    EXPECT_EQ(Valor(u"SELECT count(*) > 0 FROM marca"_s), u"true"_s);
}

// A transaction whose triggers fire at each statement goes SP, AM, SP: its notifications say SP
// and AM (the server drops the repeated one), and the program stays on SP, as the database does.
TEST_F(FusoDoEmitenteTest, TransacaoImediataQueVoltaDeixaOEstadoFinal)
{
    for (const QString &sql :
         {u"BEGIN"_s, u"SET CONSTRAINTS ALL IMMEDIATE"_s, u"UPDATE emitente SET codcidade = %1"_s.arg(m_saoPaulo),
          u"UPDATE emitente SET codcidade = %1"_s.arg(m_manaus),
          u"UPDATE emitente SET codcidade = %1"_s.arg(m_saoPaulo), u"COMMIT"_s})
        EstacaoA().Executa(sql);
    EsperaChegarEmB();
    EXPECT_EQ(RelogioDe(GravaPeloServidor()), u"America/Sao_Paulo"_s);
    EXPECT_EQ(RelogioDe(AgoraDoPrograma()), u"America/Sao_Paulo"_s);
    EXPECT_EQ(UFDoEmitente(), u"SP"_s);
}

// Two changes committed on A before B's next statement: B writes in the zone of the last one,
// whether its next time is a server default or the program's clock.
TEST_F(FusoDoEmitenteTest, DuasMudancasAntesDoProximoComandoValeAUltima)
{
    const int beloHorizonte = Cidade(3106200);
    const struct
    {
        const char *nome;
        int inicio, primeira, ultima;
        const char16_t *uf, *zona;
    } casos[] = {
        {"AM, depois SP e MG", m_manaus, m_saoPaulo, beloHorizonte, u"MG", u"America/Sao_Paulo"},
        {"SP, depois MG e AM", m_saoPaulo, beloHorizonte, m_manaus, u"AM", u"America/Manaus"},
    };
    for (const bool peloServidor : {true, false}) {
        for (const auto &c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (peloServidor ? " / padrão do servidor" : " / relógio do programa"));
            EstacaoA().Executa(u"UPDATE emitente SET codcidade = %1"_s.arg(c.inicio));
            EsperaChegarEmB();
            GravaPeloServidor();
            EstacaoA().Executa(u"UPDATE emitente SET codcidade = %1"_s.arg(c.primeira));
            EstacaoA().Executa(u"UPDATE emitente SET codcidade = %1"_s.arg(c.ultima));
            EsperaChegarEmB();
            EXPECT_EQ(RelogioDe(peloServidor ? GravaPeloServidor() : AgoraDoPrograma()), QString::fromUtf16(c.zona));
            EXPECT_EQ(UFDoEmitente(), QString::fromUtf16(c.uf));
        }
    }
}

// No role that can merely connect holds up a change of the company: the advisory lock the
// triggers once took, or a lock on the tables they read, is not one it can keep.
TEST_F(FusoDoEmitenteTest, PapelSemPermissaoNaoSeguraAMudanca)
{
    PapelDeTeste papel(Banco());
    EXPECT_EQ(papel.Executa(u"SELECT pg_advisory_lock(5803, 0)"_s), u"FEITO"_s);
    EXPECT_EQ(papel.Executa(u"BEGIN"_s), u"FEITO"_s);
    EXPECT_NE(papel.Executa(u"LOCK TABLE emitente IN SHARE MODE"_s), u"FEITO"_s);
    EXPECT_EQ(papel.Executa(u"ROLLBACK"_s), u"FEITO"_s);
    // A stalled commit fails after this instead of waiting without end.
    EstacaoA().Executa(u"SET lock_timeout = '10s'"_s);
    EstacaoA().Executa(u"UPDATE emitente SET codcidade = %1"_s.arg(m_manaus));
    EsperaChegarEmB();
    ConfereRelogiosDeB(u"America/Manaus"_s);
}

// A change committed while B had no session (the server ended it) is read by the new one.
TEST_F(FusoDoEmitenteTest, NovaSessaoLeOQueMudouSemEla)
{
    EncerraSessaoPeloServidor(PidDaSessao(EstacaoB()), [this](const QString &sql) { return Valor(sql); });
    EstacaoA().Executa(u"UPDATE emitente SET codcidade = %1"_s.arg(m_manaus));
    try {
        GravaPeloServidor();
    } catch (const EDatabaseError &) {
        // the statement that met the ended session
    }
    ConfereRelogiosDeB(u"America/Manaus"_s);
}

// The upgrade scripts on a database an older upgrade left, where B already works: A's change then
// reaches B; run again, they change nothing. The triggers run the program's function, and every
// function of the program's schema has its search path pinned.
TEST_F(FusoDoEmitenteTest, AtualizacaoDeBancoAntigo)
{
    VoltaAntesDoEstadoDoEmitente();
    EstacaoB().Disconnect();
    ASSERT_NO_THROW(EstacaoB().Connect());
    EXPECT_EQ(UFDoEmitente(), u"SP"_s);

    const QString kObjetos =
        u"SELECT string_agg(o, ' | ' ORDER BY o) FROM (SELECT tgrelid::regclass || '.' || tgname || ':' || tgtype || ':'"
        " || tgdeferrable || tginitdeferred || ':' || tgfoid::regprocedure AS o FROM pg_trigger"
        " WHERE tgname LIKE 'tg_uf_do_emitente%' UNION ALL"
        " SELECT pronamespace::regnamespace || '.' || proname || ':' || md5(prosrc) || ':'"
        " || coalesce(array_to_string(proconfig, ';'), '') FROM pg_proc WHERE proname LIKE '%uf_do_emitente') x"_s;
    ASSERT_NO_THROW(AtualizaDesde(Db(), 22));
    const QString ultimo = Valor(u"SELECT max(numero) FROM atualizacaobancomdfe"_s);
    EXPECT_GE(ultimo.toInt(), 24);
    const QString objetos = Valor(kObjetos);
    EXPECT_EQ(objetos.count(u" | "_s), 5) << objetos.toStdString();
    EXPECT_EQ(objetos.count(u":programa_mdfe.notifica_uf_do_emitente()"_s), 3) << objetos.toStdString();
    EXPECT_EQ(objetos.count(u":search_path=pg_catalog, programa_mdfe"_s), 3) << objetos.toStdString();
    EXPECT_FALSE(objetos.contains(u"public.notifica_uf_do_emitente"_s)) << objetos.toStdString();
    Executa(u"DELETE FROM atualizacaobancomdfe WHERE numero >= 22"_s);
    ASSERT_NO_THROW(AtualizaDesde(Db(), 22));
    EXPECT_EQ(Valor(kObjetos), objetos);
    EXPECT_EQ(Valor(u"SELECT count(*) = max(numero) FROM atualizacaobancomdfe"_s), u"true"_s);

    EstacaoA().Executa(u"UPDATE emitente SET codcidade = %1"_s.arg(m_manaus));
    EsperaChegarEmB();
    ConfereRelogiosDeB(u"America/Manaus"_s);
}

// A database the earlier release upgraded, where any role may create in public (an older
// server's default, or a database carried over): another role puts there a function that looks
// like the state's, with an argument that has a default. Once upgraded, changing the company's
// state commits on any workstation, the program reads it, and the look-alike runs never.
TEST_F(FusoDoEmitenteTest, FuncaoParecidaEmPublicNaoMudaNada)
{
    VoltaAntesDoEstadoDoEmitente();
    ASSERT_NO_THROW(AtualizaDesde(Db(), 22, 23));
    ASSERT_NO_THROW(AtualizaDesde(Db(), 24));
    EstacaoB().Disconnect();
    ASSERT_NO_THROW(EstacaoB().Connect());

    Executa(u"GRANT CREATE ON SCHEMA public TO PUBLIC"_s);
    {
        PapelDeTeste papel(Banco());
        ASSERT_EQ(papel.Executa(u"CREATE TABLE public.chamadas_parecida (n integer)"_s), u"FEITO"_s);
        ASSERT_EQ(papel.Executa(u"GRANT INSERT ON public.chamadas_parecida TO PUBLIC"_s), u"FEITO"_s);
        ASSERT_EQ(papel.Executa(u"CREATE FUNCTION public.uf_do_emitente(x integer DEFAULT 0) RETURNS text"
                                " LANGUAGE sql AS 'INSERT INTO public.chamadas_parecida VALUES (1); SELECT ''RR''::text'"_s),
                  u"FEITO"_s);
        ASSERT_EQ(papel.Executa(u"CREATE FUNCTION public.notifica_uf_do_emitente(x integer DEFAULT 0) RETURNS text"
                                " LANGUAGE sql AS 'INSERT INTO public.chamadas_parecida VALUES (2); SELECT ''RR''::text'"_s),
                  u"FEITO"_s);
        Executa(u"REVOKE CREATE ON SCHEMA public FROM PUBLIC"_s);
        Executa(u"ALTER FUNCTION public.uf_do_emitente(integer) OWNER TO CURRENT_USER"_s);
        Executa(u"ALTER FUNCTION public.notifica_uf_do_emitente(integer) OWNER TO CURRENT_USER"_s);
        Executa(u"ALTER TABLE public.chamadas_parecida OWNER TO CURRENT_USER"_s);
    }

    EstacaoA().Executa(u"UPDATE emitente SET codcidade = %1"_s.arg(m_manaus));
    EsperaChegarEmB();
    ConfereRelogiosDeB(u"America/Manaus"_s);
    EXPECT_EQ(UFDoEmitente(), u"AM"_s);
    EstacaoA().Executa(u"UPDATE cidade SET uf = 'AC' WHERE codcidade = %1"_s.arg(m_manaus));
    EsperaChegarEmB();
    EXPECT_NO_THROW(m_dm.AplicaFusoDoEmitente());
    EXPECT_EQ(UFDoEmitente(), u"AC"_s);
    EstacaoA().Executa(u"UPDATE cidade SET uf = 'AM' WHERE codcidade = %1"_s.arg(m_manaus));
    EsperaChegarEmB();
    ConfereRelogiosDeB(u"America/Manaus"_s);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM public.chamadas_parecida"_s), u"0"_s);
}

// The state is never read inside one of the program's transactions, where a failed reading would
// fail the transaction and lose what it wrote: neither when a change was announced nor when the
// program asks for it; it is read once the transaction ended.
TEST_F(FusoDoEmitenteTest, EstadoLidoForaDaTransacao)
{
    const QString definicao = Valor(u"SELECT pg_get_functiondef('%1'::regprocedure)"_s.arg(ChamadaUFDoEmitente()));
    PapelDeTeste papel(Banco());
    const auto linhas = [this] { return Valor(u"SELECT count(*) FROM marca"_s).toInt(); };
    const struct
    {
        const char *nome;
        std::function<void()> antes, dentro; // before the transaction, and inside it
    } casos[] = {
        // The reading as the transaction begins fails: it is tried again at every statement.
        {"mudança anunciada",
         [&] {
             ASSERT_EQ(papel.Executa(u"SELECT pg_notify('uf_do_emitente', '')"_s), u"FEITO"_s);
             EsperaChegarEmB();
         },
         [] {}},
        {"leitura pedida", [] {}, [this] { m_dm.AplicaFusoDoEmitente(); }},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Every reading fails meanwhile.
        Executa(u"CREATE OR REPLACE FUNCTION %1 RETURNS text LANGUAGE plpgsql AS"
                " $$BEGIN RAISE EXCEPTION 'leitura falhou'; END$$"_s.arg(ChamadaUFDoEmitente()));
        const int antes = linhas();
        caso.antes();
        EXPECT_NO_THROW({
            EstacaoB().StartTransaction();
            GravaPeloServidor();
            caso.dentro();
            GravaPeloServidor();
            EstacaoB().Commit();
        });
        EXPECT_EQ(linhas(), antes + 2);
        Executa(definicao);
    }

    // B's own transaction moves the company to Manaus: the state is São Paulo's until it commits.
    EstacaoB().StartTransaction();
    Query q(&EstacaoB());
    q.SetSQL(u"UPDATE emitente SET codcidade = %1"_s.arg(m_manaus));
    q.ExecSQL();
    m_dm.AplicaFusoDoEmitente();
    EXPECT_EQ(UFDoEmitente(), u"SP"_s);
    EstacaoB().Commit();
    ConfereRelogiosDeB(u"America/Manaus"_s);
    EXPECT_EQ(UFDoEmitente(), u"AM"_s);
}

} // namespace

// Workstation A of FusoDoEmitenteTest: runs each line of its input as a statement and answers
// "FEITO" or the error, then "@@n@@"; nothing in a normal run.
TEST(FusoDoEmitenteFilho, Estacao)
{
    const std::unique_ptr<Connection> conexao = ConexaoDaEstacaoFilha(kModoFilhoEstacao);
    if (!conexao)
        GTEST_SKIP() << "só roda como processo filho";
    std::string linha;
    for (int n = 1; std::getline(std::cin, linha); ++n) {
        QByteArray resposta = "FEITO";
        try {
            conexao->ExecSQL(QString::fromStdString(linha));
        } catch (const Exception &e) {
            resposta = "ERRO " + e.Message().toUtf8();
        }
        std::printf("%s@@%d@@\n", resposta.constData(), n);
        std::fflush(stdout);
    }
}
