#include "EsperaProcesso.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct TCasoEsperaProcesso
{
    const char *nome;
    const char *script;  // run by sh -c; nullptr: a program that does not exist
    bool fimNoLaco;      // the child ends, and its end is handled, inside a processEvents before the wait
    const char *saida;   // the output waited for; nullptr: the end
    int ms;
    const char *falha;   // a piece of the failure's text; nullptr: the wait succeeds
    int codigo;          // the exit code read after the wait; -1: not read
};

void PrintTo(const TCasoEsperaProcesso &c, std::ostream *os)
{
    *os << c.nome;
}

class EsperaProcessoFilho : public ::testing::TestWithParam<TCasoEsperaProcesso>
{
};

TEST_P(EsperaProcessoFilho, JulgaPeloEstadoDoProcesso)
{
    const TCasoEsperaProcesso &c = GetParam();
    QProcess filho;
    filho.setProcessChannelMode(QProcess::MergedChannels);
    if (c.script)
        filho.start(u"/bin/sh"_s, {u"-c"_s, QString::fromUtf8(c.script)});
    else
        filho.start(u"/nao/existe/programa"_s, {});
    if (c.fimNoLaco) {
        // As while a wait for a lock processes events: the child's output and end are handled there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return filho.state() == QProcess::NotRunning; }, 30000));
        EXPECT_FALSE(filho.waitForFinished(30000)); // why waitForFinished's answer alone misleads
    }
    QByteArray lido;
    std::function<bool()> ate;
    if (c.saida)
        ate = [&] {
            lido += filho.readAll();
            return lido.contains(c.saida);
        };
    const ::testing::AssertionResult r = EsperaProcesso(filho, c.ms, ate);
    if (c.falha) {
        EXPECT_FALSE(r);
        EXPECT_NE(std::string(r.message()).find(c.falha), std::string::npos) << r.message();
    } else {
        EXPECT_TRUE(r) << r.message();
    }
    if (c.codigo >= 0) {
        EXPECT_EQ(filho.state(), QProcess::NotRunning);
        EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(filho.exitCode(), c.codigo);
    }
    if (c.saida && !c.falha && filho.state() != QProcess::NotRunning) {
        // Seen while it runs; it goes on until its input closes.
        filho.closeWriteChannel();
        EXPECT_TRUE(EsperaProcesso(filho, 30000));
        EXPECT_EQ(filho.exitCode(), 0);
    }
    if (filho.state() != QProcess::NotRunning) {
        filho.kill();
        EXPECT_TRUE(EsperaProcesso(filho, 30000));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, EsperaProcessoFilho,
    ::testing::Values(
        TCasoEsperaProcesso{"FimTratadoNoLaco", "echo fim; exit 3", true, nullptr, 30000, nullptr, 3},
        TCasoEsperaProcesso{"SaidaLidaNoLaco", "echo PRONTO; exit 0", true, "PRONTO", 30000, nullptr, 0},
        TCasoEsperaProcesso{"TerminaNaEspera", "sleep 0.3; exit 4", false, nullptr, 30000, nullptr, 4},
        TCasoEsperaProcesso{"SaidaNaEspera", "sleep 0.3; echo PRONTO; read x; exit 0", false, "PRONTO", 30000,
                            nullptr, -1},
        // Its end may come a moment after the output: the code is read once it ended, below.
        TCasoEsperaProcesso{"SaidaSoNoFim", "printf PRON; sleep 0.3; echo TO", false, "PRONTO", 30000, nullptr, -1},
        TCasoEsperaProcesso{"NaoTerminaNoPrazo", "sleep 30", false, nullptr, 300,
                            "o processo filho não terminou em 300 ms", -1},
        TCasoEsperaProcesso{"TerminaSemASaida", "echo outra; exit 2", true, "PRONTO", 30000,
                            "terminou com código 2 sem mostrar o que se esperava", 2},
        TCasoEsperaProcesso{"CaiSemASaida", "kill -9 $$", false, "PRONTO", 30000, "o processo filho caiu", -1},
        TCasoEsperaProcesso{"NaoInicia", nullptr, false, nullptr, 30000, "o processo filho não iniciou", -1}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
