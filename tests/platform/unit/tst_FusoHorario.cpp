#include "util/FusoHorario.h"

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

} // namespace
