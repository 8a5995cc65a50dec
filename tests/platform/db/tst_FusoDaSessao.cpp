#include "ConexaoTeste.h"
#include "TestSupport.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "util/FusoHorario.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlQuery>
#include <QThread>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString ValorFuso(Connection &conexao, const QString &sql)
{
    Query q(&conexao);
    q.SetSQL(sql);
    q.Open();
    return q.FieldAt(0).AsString();
}

// The first statement after the server ended the session: it may fail once, the next one runs
// on a new session.
void PrimeiroComando(Connection &conexao)
{
    try {
        ValorFuso(conexao, u"SELECT 1"_s);
    } catch (const EDatabaseError &) {
    }
}

// The server's clock is in another zone than the program's, and the machine's in a third: a
// row's time filled by the server (a column's default) and the one the program writes are the
// issuer's wall clock, on the first session, on the one opened after the server ended it, and
// after the company's state changed.
class FusoDaSessaoTest : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_mysql = GetParam() == Dialeto::MySQL;
        if (!m_mysql)
            Banco().Executa(u"ALTER DATABASE \"%1\" SET TimeZone = 'Asia/Tokyo'"_s.arg(Banco().Nome()));
        Banco().Executa(u"DROP TABLE IF EXISTS fuso"_s);
        Banco().Executa(m_mysql
                            ? u"CREATE TABLE fuso (id INTEGER, escrita DATETIME, datacadastro DATETIME DEFAULT NOW())"_s
                            : u"CREATE TABLE fuso (id INTEGER, escrita TIMESTAMP, datacadastro TIMESTAMP DEFAULT now())"_s);
    }
    void TearDown() override
    {
        DefinirFusoHorario(m_config);
        DefinirUFDoEmitente(m_uf);
    }

    // A row with the program's time beside the server's default; the moment it was written is
    // kept for ConfereLinhas.
    void Insere(Connection &conexao, int id)
    {
        m_momentos[id] = QDateTime::currentDateTimeUtc();
        Query q(&conexao);
        q.SetSQL(u"INSERT INTO fuso (id, escrita) VALUES (:id, :escrita)"_s);
        q.ParamByName(u"id"_s).SetAsInteger(id);
        q.ParamByName(u"escrita"_s).SetAsDateTime(AgoraDoPrograma());
        q.ExecSQL();
    }

    // The server (the session ended by another one of the test's, as an administrator would).
    void EncerraSessao(Connection &estacao, Connection &outra)
    {
        if (!m_mysql) {
            EncerraSessaoPeloServidor(PidDaSessao(estacao), [&outra](const QString &sql) { return ValorFuso(outra, sql); });
            return;
        }
        const QString id = ValorFuso(estacao, u"SELECT CONNECTION_ID()"_s);
        Query kill(&outra);
        kill.SetSQL(u"KILL "_s + id);
        kill.ExecSQL();
        QElapsedTimer relogio;
        relogio.start();
        while (ValorFuso(outra, u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1"_s.arg(id)) != u"0"_s
               && relogio.elapsed() < 30000)
            QThread::msleep(20);
    }

    // Each row's two times within a minute of the wall clock of `zona` when the row was written.
    void ConfereLinhas(Connection &conexao, const QTimeZone &zona)
    {
        Query q(&conexao);
        q.SetSQL(u"SELECT id, escrita, datacadastro FROM fuso ORDER BY id"_s);
        q.Open();
        EXPECT_GT(q.RecordCount(), 0);
        for (q.First(); !q.Eof(); q.Next()) {
            const int id = q.FieldByName(u"id"_s).AsInteger();
            SCOPED_TRACE(id);
            const QDateTime relogio = m_momentos.value(id).toTimeZone(zona);
            const QDateTime esperado(relogio.date(), relogio.time(), Qt::UTC);
            for (const QString &coluna : {u"escrita"_s, u"datacadastro"_s}) {
                const TDateTime valor = q.FieldByName(coluna).AsDateTime();
                const QDateTime lido(valor.Date(), valor.Time(), Qt::UTC);
                EXPECT_LT(std::abs(lido.secsTo(esperado)), 60)
                    << coluna.toStdString() << " " << lido.toString(Qt::ISODate).toStdString() << " / "
                    << esperado.toString(Qt::ISODate).toStdString();
            }
        }
    }

    bool m_mysql = false;
    QHash<int, QDateTime> m_momentos;

private:
    TConfigFusoHorario m_config = FusoHorarioAtual();
    QString m_uf = UFDoEmitente();
};

TEST_P(FusoDaSessaoTest, ServidorEProgramaGravamNoFusoDoEmitente)
{
    const struct
    {
        const char *nome;
        const char *zonaDoProcesso;
        TConfigFusoHorario config;
        const char *uf;
        const char *zona;   // the issuer's
        const char *ufDepois;
        const char *zonaDepois;
        std::optional<TConfigFusoHorario> configDepois = {};
    } casos[] = {
        {"processo em UTC, empresa em SP", "UTC", {}, "SP", "America/Sao_Paulo", "AM", "America/Manaus"},
        {"processo em Manaus, empresa em SP", "America/Manaus", {}, "SP", "America/Sao_Paulo", "AC",
         "America/Rio_Branco"},
        {"processo em São Paulo, empresa no AM", "America/Sao_Paulo", {}, "AM", "America/Manaus", "SP",
         "America/Sao_Paulo"},
        {"deslocamento configurado", "America/Sao_Paulo", {TModoFusoHorario::tmManual, u"+05:00"_s}, "SP",
         "UTC+05:00", "AM", "UTC-02:00", TConfigFusoHorario{TModoFusoHorario::tmManual, u"-02:00"_s}},
        {"regra POSIX da máquina", "EST5EDT,M3.2.0,M11.1.0", {TModoFusoHorario::tmSistema, {}}, "SP",
         "EST5EDT,M3.2.0,M11.1.0", "AM", "EST5EDT,M3.2.0,M11.1.0"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Banco().Executa(u"DELETE FROM fuso"_s);
        const ZonaDoProcesso processo(c.zonaDoProcesso);
        DefinirFusoHorario(c.config);
        DefinirUFDoEmitente(QString::fromLatin1(c.uf));
        auto outra = ConexaoDeTeste(Banco());
        auto estacao = ConexaoDeTeste(Banco());
        const auto zonaDaSessao = [&] {
            return ValorFuso(*estacao, m_mysql ? u"SELECT @@session.time_zone"_s : u"SHOW TimeZone"_s);
        };
        const QString primeira = zonaDaSessao();
        Insere(*estacao, 1);
        const std::uint64_t sessao = estacao->Sessao();
        EncerraSessao(*estacao, *outra);
        PrimeiroComando(*estacao);
        Insere(*estacao, 2);
        EXPECT_NE(estacao->Sessao(), sessao);
        EXPECT_EQ(zonaDaSessao(), primeira);
        ConfereLinhas(*estacao, QTimeZone(c.zona));
        if (c.config.Modo == TModoFusoHorario::tmSistema && !m_mysql) {
            // The rule itself, with both of its offsets.
            EXPECT_EQ(primeira, QString::fromLatin1(c.zonaDoProcesso));
            EXPECT_EQ(ValorFuso(*estacao, u"SELECT to_char(timestamptz '2026-01-15 12:00:00+00', 'HH24')"_s), u"07"_s);
            EXPECT_EQ(ValorFuso(*estacao, u"SELECT to_char(timestamptz '2026-07-15 12:00:00+00', 'HH24')"_s), u"08"_s);
        }

        // The company or the configured offset changes: the open session takes the zone before its
        // next statement.
        Banco().Executa(u"DELETE FROM fuso"_s);
        DefinirUFDoEmitente(QString::fromLatin1(c.ufDepois));
        if (c.configDepois)
            DefinirFusoHorario(*c.configDepois);
        Insere(*estacao, 3);
        ConfereLinhas(*estacao, QTimeZone(c.zonaDepois));
    }
}

// The company changes while a transaction is open: the session takes its zone once the
// transaction ends, confirmed or undone, begun by the connection or by the caller's own
// statement (a setting made inside it would go with a ROLLBACK while the connection counted it
// made).
TEST_P(FusoDaSessaoTest, FusoMudadoNaTransacaoValeDepoisDoFim)
{
    using Passo = std::function<void(Connection &)>;
    const struct
    {
        const char *nome;
        Passo inicio, fim;
    } casos[] = {
        {"Rollback", [](Connection &c) { c.StartTransaction(); }, [](Connection &c) { c.Rollback(); }},
        {"Commit", [](Connection &c) { c.StartTransaction(); }, [](Connection &c) { c.Commit(); }},
        {"ROLLBACK do chamador", [](Connection &c) { c.ExecSQL(u"BEGIN"_s); },
         [](Connection &c) { c.ExecSQL(u"ROLLBACK"_s); }},
    };
    const auto zonaDaSessao = [this](Connection &conexao) {
        return ValorFuso(conexao, m_mysql ? u"SELECT @@session.time_zone"_s : u"SHOW TimeZone"_s);
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        DefinirFusoHorario({});
        DefinirUFDoEmitente(u"SP"_s);
        auto estacao = ConexaoDeTeste(Banco());
        c.inicio(*estacao);
        Insere(*estacao, 1);
        DefinirUFDoEmitente(u"AM"_s);
        Insere(*estacao, 2);
        c.fim(*estacao);
        Banco().Executa(u"DELETE FROM fuso"_s);
        Insere(*estacao, 3);
        ConfereLinhas(*estacao, QTimeZone("America/Manaus"));
        EXPECT_EQ(zonaDaSessao(*estacao), zonaDaSessao(*ConexaoDeTeste(Banco())));
    }
}

// The machine's zone is a POSIX rule whose offset changes a few seconds from now: the rows
// written on either side of the change, and on a session opened after it, agree.
TEST_P(FusoDaSessaoTest, RegraDaMaquinaAtravessaUmaMudancaDeDeslocamento)
{
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    // A standard offset that puts the local clock near noon, so that the change and its day stay
    // whole; summer time an hour ahead, from a few seconds from now to the evening.
    const int horas = std::clamp(12 - agora.time().hour(), -11, 12);
    const auto nome = [](int h) { return u"<%1%2>"_s.arg(h < 0 ? u'-' : u'+').arg(std::abs(h), 2, 10, QChar(u'0')); };
    const QDateTime local = agora.addSecs(horas * 3600 + 6);
    const QString regra = u"%1%2%3%4,%5/%6,%5/23:00:00"_s.arg(nome(horas))
                              .arg(-horas)
                              .arg(nome(horas + 1))
                              .arg(-(horas + 1))
                              .arg(local.date().dayOfYear() - 1)
                              .arg(local.time().toString(u"HH:mm:ss"_s));
    const QByteArray regraLatin1 = regra.toLatin1();
    const ZonaDoProcesso processo(regraLatin1.constData());
    const QTimeZone zona(regraLatin1);
    const QDateTime mudanca = zona.nextTransition(agora).atUtc;
    ASSERT_TRUE(mudanca.isValid()) << regraLatin1.constData();
    ASSERT_LT(agora.secsTo(mudanca), 60) << regraLatin1.constData();
    DefinirFusoHorario({TModoFusoHorario::tmSistema, {}});

    auto outra = ConexaoDeTeste(Banco());
    auto estacao = ConexaoDeTeste(Banco());
    Insere(*estacao, 1);
    QElapsedTimer espera;
    espera.start();
    while (QDateTime::currentDateTimeUtc() <= mudanca && espera.elapsed() < 120000)
        QThread::msleep(50);
    Insere(*estacao, 2);
    EncerraSessao(*estacao, *outra);
    PrimeiroComando(*estacao);
    Insere(*estacao, 3);
    ConfereLinhas(*estacao, zona);
    EXPECT_EQ(zona.offsetFromUtc(QDateTime::currentDateTimeUtc()), (horas + 1) * 3600);
}

INSTANTIATE_TEST_SUITE_P(Dialetos, FusoDaSessaoTest, DialetosDeTeste(), NomeDialeto);

} // namespace
