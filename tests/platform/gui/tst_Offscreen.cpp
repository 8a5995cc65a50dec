#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(PlataformaGrafica, OffscreenAceitaTeclado)
{
    EXPECT_EQ(QGuiApplication::platformName(), u"offscreen"_s);
    QLineEdit edit;
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QTest::keyClicks(&edit, u"abc"_s);
    EXPECT_EQ(edit.text(), u"abc"_s);
}
