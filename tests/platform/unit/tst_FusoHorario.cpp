#include "util/FusoHorario.h"
#include "util/Relogio.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {

// Restores the process-wide setting after each test.
class FusoHorario : public ::testing::Test
{
protected:
    void TearDown() override { DefinirFusoHorario(m_anterior); }

private:
    TConfigFusoHorario m_anterior = FusoHorarioAtual();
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

} // namespace
