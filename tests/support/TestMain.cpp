// One main for every test program: a QApplication on the offscreen platform, and a fresh
// temporary base folder for each test so none touches the user's files.
#include "TestSupport.h"

#include <QApplication>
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PastaPorTeste);
    return RUN_ALL_TESTS();
}
