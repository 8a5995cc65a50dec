#include "util/FusoHorario.h"
#include "util/Relogio.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {

// Restores the process-wide setting, the issuer's state and the clock after each test.
class FusoHorario : public ::testing::Test
{
protected:
    void TearDown() override
    {
        DefinirFusoHorario(m_anterior);
        DefinirUFDoEmitente(m_ufAnterior);
        DefineRelogio({});
    }

private:
    TConfigFusoHorario m_anterior = FusoHorarioAtual();
    QString m_ufAnterior = UFDoEmitente();
};

TEST_F(FusoHorario, PorUFSegueAZonaLegalDoEstado)
{
    DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}});
    const TDateTime marco2024 = TDateTime::Encode(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(OffsetFusoHorarioUF(u"SP"_s, marco2024), u"-03:00"_s);
    EXPECT_EQ(OffsetFusoHorarioUF(u"AC"_s, marco2024), u"-05:00"_s);
    EXPECT_EQ(OffsetFusoHorarioUF(u"mt"_s, marco2024), u"-04:00"_s);
    EXPECT_EQ(OffsetFusoHorarioUF(u"EX"_s, marco2024), u"-03:00"_s);
    // Summer time was in force in the south-east until 2019.
    EXPECT_EQ(OffsetFusoHorarioUF(u"SP"_s, TDateTime::Encode(2018, 1, 10, 12)), u"-02:00"_s);
    EXPECT_EQ(OffsetFusoHorarioUF(u"BA"_s, TDateTime::Encode(2018, 1, 10, 12)), u"-03:00"_s);
}

TEST_F(FusoHorario, ManualDaOTextoConfigurado)
{
    DefinirFusoHorario({TModoFusoHorario::tmManual, u"+12:00"_s});
    EXPECT_EQ(OffsetFusoHorarioUF(u"SP"_s, TDateTime::Encode(2024, 3, 5)), u"+12:00"_s);
}

TEST_F(FusoHorario, ManualInvalidoERecusadoEMantemOAnterior)
{
    DefinirFusoHorario({TModoFusoHorario::tmManual, u"-02:00"_s});
    for (const QString &texto : {u"-3:00"_s, u"03:00"_s, QString(), u"-03:00 "_s, u"-03:60"_s,
                                 u"-04:30"_s, u"+05:30"_s, u"+14:00"_s, u"-12:00"_s}) {
        EXPECT_TRUE(mensagemDe([&] { DefinirFusoHorario({TModoFusoHorario::tmManual, texto}); })
                        .startsWith(u"Fuso horário inválido"_s))
            << texto.toStdString();
    }
    EXPECT_EQ(OffsetFusoHorarioUF(u"SP"_s, TDateTime::Encode(2024, 3, 5)), u"-02:00"_s);
}

TEST_F(FusoHorario, SistemaUsaAZonaDaMaquina)
{
    const ZonaDoProcesso manaus("America/Manaus");
    DefinirFusoHorario({TModoFusoHorario::tmSistema, {}});
    EXPECT_EQ(OffsetFusoHorarioUF(u"AC"_s, TDateTime::Encode(2024, 7, 1, 10)), u"-04:00"_s);
}

TEST_F(FusoHorario, PadraoEAZonaDaUF)
{
    const ZonaDoProcesso utc("UTC");
    DefinirFusoHorario({});
    EXPECT_EQ(FusoHorarioAtual().Modo, TModoFusoHorario::tmPorUF);
    EXPECT_EQ(OffsetFusoHorarioUF(u"AM"_s, TDateTime::Encode(2024, 7, 1, 10)), u"-04:00"_s);
}

// Sao Paulo's clock skipped from midnight to one o'clock on 4 November 2018: the times in
// between take the summer offset, not "+00:00".
TEST_F(FusoHorario, HoraQueORelogioPulouTomaOOffsetDepoisDoSalto)
{
    const ZonaDoProcesso saoPaulo("America/Sao_Paulo");
    const TDateTime salto = TDateTime::Encode(2018, 11, 4, 0, 30);
    DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}});
    EXPECT_EQ(OffsetFusoHorarioUF(u"SP"_s, salto), u"-02:00"_s);
    EXPECT_EQ(OffsetFusoHorarioUF(u"SP"_s, TDateTime::Encode(2018, 11, 3, 23, 59)), u"-03:00"_s);
    EXPECT_EQ(OffsetFusoHorarioUF(u"BA"_s, salto), u"-03:00"_s);
    DefinirFusoHorario({TModoFusoHorario::tmSistema, {}});
    EXPECT_EQ(OffsetFusoHorarioUF(u"SP"_s, salto), u"-02:00"_s);
}

// "Now" is the wall time of the setting's zone, so that with the offset written beside it
// it is the clock's moment, whatever the machine's zone.
TEST_F(FusoHorario, AgoraEAHoraDoEstadoNoMomentoDoRelogio)
{
    const struct
    {
        TModoFusoHorario modo;
        const char *manual;
        const char *uf;
        const char *zonaMaquina;
        QDateTime relogio;
        TDateTime esperado;
    } casos[] = {
        {TModoFusoHorario::tmPorUF, "", "MS", "UTC", QDateTime(QDate(2024, 7, 1), QTime(2, 30), Qt::UTC),
         TDateTime::Encode(2024, 6, 30, 22, 30)},
        {TModoFusoHorario::tmPorUF, "", "AC", "America/Sao_Paulo", QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC),
         TDateTime::Encode(2024, 7, 1, 7, 0)},
        {TModoFusoHorario::tmPorUF, "", "", "UTC", QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC),
         TDateTime::Encode(2024, 7, 1, 9, 0)},
        // Summer time of the south-east, before 2019.
        {TModoFusoHorario::tmPorUF, "", "SP", "UTC", QDateTime(QDate(2018, 1, 10), QTime(12, 0), Qt::UTC),
         TDateTime::Encode(2018, 1, 10, 10, 0)},
        {TModoFusoHorario::tmManual, "+12:00", "SP", "America/Sao_Paulo",
         QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC), TDateTime::Encode(2024, 7, 2, 0, 0)},
        {TModoFusoHorario::tmSistema, "", "AC", "America/Manaus", QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC),
         TDateTime::Encode(2024, 7, 1, 8, 0)},
    };
    for (const auto &caso : casos) {
        const ZonaDoProcesso zona(caso.zonaMaquina);
        const QString uf = QString::fromLatin1(caso.uf);
        DefinirFusoHorario({caso.modo, QString::fromLatin1(caso.manual)});
        DefineRelogio([&] { return caso.relogio.toLocalTime(); });
        const TDateTime agora = AgoraNaUF(uf);
        DefineRelogio({});
        EXPECT_EQ(agora, caso.esperado) << caso.uf << " " << caso.zonaMaquina;
        const QDateTime comOffset = QDateTime::fromString(
            agora.ToDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s) + OffsetFusoHorarioUF(uf, agora), Qt::ISODate);
        EXPECT_EQ(comOffset, caso.relogio) << caso.uf << " " << caso.zonaMaquina;
    }
    EXPECT_TRUE(mensagemDe([] {
                    AgoraFusoHorario({TModoFusoHorario::tmManual, u"-3"_s}, u"SP"_s);
                }).startsWith(u"Fuso horário inválido"_s));
}

// A date-time read with its offset is sent as the same instant: a Mato Grosso do Sul time
// read at -03:00 used to come back with the state's -04:00 and the same clock time.
TEST_F(FusoHorario, OffsetLidoVoltaComOMesmoInstante)
{
    const struct
    {
        const char *nome;
        QString texto;
        std::optional<int> offset;
    } textos[] = {
        {"negativo", u"2024-03-05T10:41:00-03:00"_s, -3 * 3600},
        {"positivo com minutos", u"2024-03-05T10:41:00+05:30"_s, 5 * 3600 + 1800},
        {"UTC", u" 2024-03-05T10:41:00Z "_s, 0},
        {"sem offset", u"2024-03-05T10:41:00"_s, std::nullopt},
        {"só a data com offset", u"2024-03-05-03:00"_s, std::nullopt},
        {"vazio", QString(), std::nullopt},
    };
    for (const auto &t : textos)
        EXPECT_EQ(OffsetDoTexto(t.texto), t.offset) << t.nome;

    const auto hora = [](int dia, int h, int m = 41) { return TDateTime::Encode(2024, 3, dia, h, m); };
    const struct
    {
        const char *nome;
        TConfigFusoHorario config;
        QString uf;
        TDateTime lido;
        std::optional<int> offset;
        TDateTime esperado;
        QString esperadoOffset;
    } casos[] = {
        {"MS lido a -03:00", {}, u"MS"_s, hora(5, 10), -3 * 3600, hora(5, 9), u"-04:00"_s},
        {"SP lido a -03:00 fica igual", {}, u"SP"_s, hora(5, 10), -3 * 3600, hora(5, 10), u"-03:00"_s},
        {"sem offset lido", {}, u"MS"_s, hora(5, 10), std::nullopt, hora(5, 10), u"-04:00"_s},
        {"UTC no Acre, dia anterior", {}, u"AC"_s, hora(5, 2, 0), 0, hora(4, 21, 0), u"-05:00"_s},
        {"horário de verão",
         {},
         u"SP"_s,
         TDateTime::Encode(2018, 1, 10, 12),
         -3 * 3600,
         TDateTime::Encode(2018, 1, 10, 13),
         u"-02:00"_s},
        {"manual", {TModoFusoHorario::tmManual, u"+12:00"_s}, u"SP"_s, hora(5, 13), -3 * 3600, hora(6, 4), u"+12:00"_s},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        DefinirFusoHorario(c.config);
        const TDataHoraComOffset r = DataHoraNoFusoDaUF(c.uf, c.lido, c.offset);
        EXPECT_EQ(r.momento.ToDateTime(), c.esperado.ToDateTime());
        EXPECT_EQ(r.offset, c.esperadoOffset);
    }
}

// The zone of the stored times follows the issuer's state by the setting, whatever the
// machine's; it names itself to a database server by its zone name or the machine's POSIX rule,
// and its version moves only when the zone does.
TEST_F(FusoHorario, ZonaDoProgramaSegueOEmitenteEAConfiguracao)
{
    const ZonaDoProcesso utc("UTC");
    DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}});
    DefinirUFDoEmitente(u"sp"_s);
    EXPECT_EQ(UFDoEmitente(), u"SP"_s);
    EXPECT_EQ(FusoDoPrograma().nome, u"America/Sao_Paulo"_s);
    std::uint64_t versao = VersaoDoFusoDoPrograma();
    DefinirUFDoEmitente(u"RJ"_s);
    EXPECT_EQ(VersaoDoFusoDoPrograma(), versao);
    DefinirUFDoEmitente(u"AM"_s);
    EXPECT_NE(VersaoDoFusoDoPrograma(), versao);
    EXPECT_EQ(FusoDoPrograma().nome, u"America/Manaus"_s);

    const QDateTime relogio(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC);
    DefineRelogio([&] { return relogio; });
    EXPECT_EQ(AgoraDoPrograma(), TDateTime::Encode(2026, 7, 1, 8, 0));

    versao = VersaoDoFusoDoPrograma();
    DefinirFusoHorario({TModoFusoHorario::tmManual, u"-02:00"_s});
    EXPECT_NE(VersaoDoFusoDoPrograma(), versao);
    EXPECT_TRUE(FusoDoPrograma().nome.isEmpty());
    EXPECT_EQ(FusoDoPrograma().zona.offsetFromUtc(relogio), -2 * 3600);
    EXPECT_EQ(AgoraDoPrograma(), TDateTime::Encode(2026, 7, 1, 10, 0));
    // Another offset in the same mode is another zone; the same one is not.
    versao = VersaoDoFusoDoPrograma();
    DefinirFusoHorario({TModoFusoHorario::tmManual, u"+05:00"_s});
    EXPECT_NE(VersaoDoFusoDoPrograma(), versao);
    EXPECT_EQ(AgoraDoPrograma(), TDateTime::Encode(2026, 7, 1, 17, 0));
    versao = VersaoDoFusoDoPrograma();
    DefinirFusoHorario({TModoFusoHorario::tmManual, u"+05:00"_s});
    DefinirUFDoEmitente(u"SP"_s);
    EXPECT_EQ(VersaoDoFusoDoPrograma(), versao);

    const ZonaDoProcesso regra("EST5EDT,M3.2.0,M11.1.0");
    DefinirFusoHorario({TModoFusoHorario::tmSistema, {}});
    const TFusoDoPrograma sistema = FusoDoPrograma();
    EXPECT_EQ(sistema.nome, u"EST5EDT,M3.2.0,M11.1.0"_s);
    EXPECT_EQ(sistema.zona.offsetFromUtc(QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC)), -5 * 3600);
    EXPECT_EQ(sistema.zona.offsetFromUtc(relogio), -4 * 3600);
    EXPECT_EQ(AgoraDoPrograma(), TDateTime::Encode(2026, 7, 1, 8, 0));
}

// A peer's date is read with its offset as the wall clock of the program's zone; one without an
// offset is that clock already; a moment after now gives now; placeholders give nothing.
TEST_F(FusoHorario, DataDoParLidaComSeuOffsetNoFusoDoPrograma)
{
    DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}});
    // 14:30 in São Paulo.
    DefineRelogio([] { return QDateTime(QDate(2026, 5, 6), QTime(17, 30), Qt::UTC); });
    const TDateTime agoraSP = TDateTime::Encode(2026, 5, 6, 14, 30);
    const struct
    {
        const char *uf;
        const char *texto;
        TDateTime esperado;
    } casos[] = {
        {"SP", "2026-05-05T17:30:00Z", TDateTime::Encode(2026, 5, 5, 14, 30)},
        {"SP", "2026-05-05T17:30:00+00:00", TDateTime::Encode(2026, 5, 5, 14, 30)},
        {"SP", "2026-05-05T17:30:00-03:00", TDateTime::Encode(2026, 5, 5, 17, 30)},
        {"SP", "2026-05-05T17:30:00", TDateTime::Encode(2026, 5, 5, 17, 30)},
        {"SP", " 2026-05-05T17:30:00.250-0300 ", TDateTime::Encode(2026, 5, 5, 17, 30, 0, 250)},
        {"SP", "2026-05-05T18:30:00.1234567+01:00", TDateTime::Encode(2026, 5, 5, 14, 30, 0, 123)},
        {"SP", "2026-05-06T01:00:00Z", TDateTime::Encode(2026, 5, 5, 22, 0)},
        {"SP", "2026-05-05", TDateTime::Encode(2026, 5, 5)},
        {"SP", "05/05/2026", TDateTime::Encode(2026, 5, 5)},
        {"SP", "05/05/2026 10:15", TDateTime::Encode(2026, 5, 5, 10, 15)},
        {"AM", "2026-05-05T17:30:00Z", TDateTime::Encode(2026, 5, 5, 13, 30)},
        {"AM", "2026-05-05T17:30:00-03:00", TDateTime::Encode(2026, 5, 5, 16, 30)},
        // "24:00" ends its day; "z" is "Z"; no zone is past 14 hours from UTC.
        {"SP", "2026-05-04T24:00:00", TDateTime::Encode(2026, 5, 5)},
        {"SP", "2026-05-04T24:00:00.000Z", TDateTime::Encode(2026, 5, 4, 21, 0)},
        {"SP", "2026-05-04T24:00:01", TDateTime()},
        {"SP", "2026-05-05T17:30:00z", TDateTime::Encode(2026, 5, 5, 14, 30)},
        {"SP", "2026-05-05T17:30:00+14:00", TDateTime::Encode(2026, 5, 5, 0, 30)},
        {"SP", "2026-05-05T17:30:00+25:00", TDateTime()},
        {"SP", "2026-05-05T17:30:00-14:01", TDateTime()},
        {"SP", "2026-05-05T17:30:00+03:60", TDateTime()},
        // A lower-case "t", any number of fraction digits, a date with an offset and no time, a
        // leap second (the last second of its minute, in its own zone).
        {"SP", "2026-05-05t17:30:00Z", TDateTime::Encode(2026, 5, 5, 14, 30)},
        {"SP", "2026-05-05T17:30:00.1234567890123Z", TDateTime::Encode(2026, 5, 5, 14, 30, 0, 123)},
        {"SP", "2026-05-05Z", TDateTime::Encode(2026, 5, 5)},
        {"SP", "2026-05-05-03:00", TDateTime::Encode(2026, 5, 5)},
        {"SP", "2026-05-05+09:00", TDateTime::Encode(2026, 5, 5)},
        {"SP", "2026-05-05+15:00", TDateTime()},
        {"SP", "2026-05-04T23:59:60Z", TDateTime::Encode(2026, 5, 4, 20, 59, 59)},
        {"SP", "2026-05-04T21:59:60-02:00", TDateTime::Encode(2026, 5, 4, 20, 59, 59)},
        {"SP", "2026-05-04T23:59:61Z", TDateTime()},
        // Later today, tomorrow, and an instant still to come though its date is today's.
        {"SP", "2026-05-06T16:00:00", agoraSP},
        {"SP", "2026-05-06T18:00:00Z", agoraSP},
        {"SP", "2026-05-07T10:00:00-03:00", agoraSP},
        {"SP", "07/05/2026", agoraSP},
        // Placeholders and texts that are no date.
        {"SP", "2026-05-08T10:00:00", TDateTime()},
        {"SP", "9999-12-31T23:59:59", TDateTime()},
        {"SP", "0001-01-01T00:00:00", TDateTime()},
        {"SP", "0001-01-01T00:00:00Z", TDateTime()},
        {"SP", "0001-01-01", TDateTime()},
        {"SP", "01/01/0001", TDateTime()},
        {"SP", "1999-12-31T23:00:00", TDateTime()},
        {"SP", "2026-02-30T10:00:00", TDateTime()},
        {"SP", "2026-05-05T25:00:00", TDateTime()},
        {"SP", "2026-05-05T17:30:00 garbage", TDateTime()},
        {"SP", "null", TDateTime()},
        {"SP", "", TDateTime()},
    };
    for (const auto &c : casos) {
        DefinirUFDoEmitente(QString::fromLatin1(c.uf));
        const TDateTime lida = DataDoPar(QString::fromLatin1(c.texto));
        EXPECT_EQ(lida.ToDateTime(), c.esperado.ToDateTime()) << c.uf << " " << c.texto;
    }
    DefinirUFDoEmitente(u"SP"_s);
    EXPECT_EQ(DataDoPar(TDateTime::Encode(2026, 5, 6, 9, 0)), TDateTime::Encode(2026, 5, 6, 9, 0));
    EXPECT_EQ(DataDoPar(TDateTime::Encode(2026, 5, 7)), agoraSP);
    EXPECT_EQ(DataDoPar(TDateTime::Encode(1, 1, 1)), TDateTime());
    EXPECT_EQ(DataDoPar(TDateTime()), TDateTime());

    DefinirFusoHorario({TModoFusoHorario::tmManual, u"+12:00"_s});
    EXPECT_EQ(DataDoPar(u"2026-05-05T17:30:00Z"_s), TDateTime::Encode(2026, 5, 6, 5, 30));
}

// Read to be shown, a peer's date is the one it gave, in the program's zone: one still to come, or
// far off, stays itself; whether a time came with it is told.
TEST_F(FusoHorario, DataLidaDoParComoODeu)
{
    DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}});
    DefinirUFDoEmitente(u"SP"_s);
    DefineRelogio([] { return QDateTime(QDate(2026, 5, 6), QTime(17, 30), Qt::UTC); });
    const struct
    {
        const char *texto;
        TDateTime esperado;
        bool comHora;
    } casos[] = {
        {"2026-05-07T09:00:00", TDateTime::Encode(2026, 5, 7, 9, 0), true},
        {"2026-05-09", TDateTime::Encode(2026, 5, 9), false},
        {"2026-05-09T13:00:00Z", TDateTime::Encode(2026, 5, 9, 10, 0), true},
        {"09/05/2026 10:15", TDateTime::Encode(2026, 5, 9, 10, 15), true},
        {"9999-12-31T23:59:59", TDateTime::Encode(9999, 12, 31, 23, 59, 59), true},
        {"2026-05-05t17:30:00Z", TDateTime::Encode(2026, 5, 5, 14, 30), true},
        {"2026-05-05T17:30:00.1234567890Z", TDateTime::Encode(2026, 5, 5, 14, 30, 0, 123), true},
        {"2026-05-09Z", TDateTime::Encode(2026, 5, 9), false},
        {"2026-05-09-03:00", TDateTime::Encode(2026, 5, 9), false},
        {"2026-12-31T23:59:60Z", TDateTime::Encode(2026, 12, 31, 20, 59, 59), true},
        {"2026-12-31T21:59:60-02:00", TDateTime::Encode(2026, 12, 31, 20, 59, 59), true},
        {"2026-05-05T17:30:00+25:00", TDateTime(), false},
        {"null", TDateTime(), false},
    };
    for (const auto &c : casos) {
        bool comHora = !c.comHora;
        EXPECT_EQ(LerDataDoPar(QString::fromLatin1(c.texto), &comHora).ToDateTime(), c.esperado.ToDateTime())
            << c.texto;
        EXPECT_EQ(comHora, c.comHora) << c.texto;
    }
    DefineRelogio({});
}

} // namespace
