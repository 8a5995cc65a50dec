#include "ExecutaTestes.h"

#include "BancoTeste.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <memory>

namespace {
class PastaPorTeste : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo &) override
    {
        m_pasta = std::make_unique<QTemporaryDir>();
        qputenv("PANDRIVEL_HOME", m_pasta->path().toUtf8());
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        qunsetenv("PANDRIVEL_HOME");
        m_pasta.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_pasta;
};
} // namespace

int ExecutaTestes(int argc, char **argv, const QByteArray &plataforma)
{
    qputenv("QT_QPA_PLATFORM", plataforma);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PastaPorTeste);
    const int resultado = RUN_ALL_TESTS();
    // Whatever the filter left open goes while the application and its SQL drivers live.
    LiberaBancosDeTeste();
    return resultado;
}

int ExecutaTestesSemDisplay(int argc, char **argv)
{
    // The offscreen platform reads its screens from a file named in its options.
    QTemporaryFile telas;
    if (!telas.open())
        return 1;
    telas.write(R"({"screens": [{"name": "tela", "x": 0, "y": 0, "width": 1024, "height": 768}]})");
    telas.close();
    return ExecutaTestes(argc, argv, "offscreen:configfile=" + telas.fileName().toLocal8Bit());
}
