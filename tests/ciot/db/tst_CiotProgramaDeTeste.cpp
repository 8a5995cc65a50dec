#include "BancoTeste.h"

#include <QCoreApplication>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

// A suite that keeps its schema database to the program's end: its TearDownTestSuite stands in
// for its base's, as a suite holding a server of its own does.
class CiotBancoAteOFim : public TesteComEsquema
{
protected:
    static void TearDownTestSuite() { }
};

TEST_F(CiotBancoAteOFim, UsaOBanco)
{
    EXPECT_TRUE(Banco().Conexao().isOpen());
}

// This program run on part of its tests (a filter, as the README's examples run it) ends with 0
// once they pass, whatever database a suite left open: it goes before Qt's SQL drivers do.
TEST(CiotProgramaDeTeste, SaiComZeroEmQualquerFiltro)
{
    if (!ServidorDoAmbiente(Dialeto::PostgreSQL))
        GTEST_SKIP() << "sem servidor de teste (rode ./test.sh)";
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"GTEST_TOTAL_SHARDS"_s);
    env.remove(u"GTEST_SHARD_INDEX"_s);
    env.remove(u"GTEST_OUTPUT"_s);
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=CiotBancoAteOFim.*"_s});
    ASSERT_TRUE(filho.waitForFinished(300000));
    const QString saida = QString::fromLocal8Bit(filho.readAll());
    EXPECT_TRUE(saida.contains(u"[  PASSED  ] 1 test."_s)) << saida.toStdString();
    EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit) << saida.toStdString();
    EXPECT_EQ(filho.exitCode(), 0) << saida.toStdString();
}

} // namespace
