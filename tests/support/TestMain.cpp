// One main for every test program: a QApplication on the offscreen platform with one screen of
// 1024 x 768 (the smallest the program is made for), and a fresh temporary base folder for each
// test so none touches the user's files.
#include "TestSupport.h"

#include <QApplication>
#include <QTemporaryFile>
#include <QTemporaryDir>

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

int main(int argc, char **argv)
{
    // The offscreen platform reads its screens from a file named in its options.
    QTemporaryFile telas;
    if (!telas.open())
        return 1;
    telas.write(R"({"screens": [{"name": "tela", "x": 0, "y": 0, "width": 1024, "height": 768}]})");
    telas.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + telas.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PastaPorTeste);
    return RUN_ALL_TESTS();
}
