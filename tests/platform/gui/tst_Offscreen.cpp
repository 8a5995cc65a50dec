/*
 * Pins down the offscreen display: typed keys must reach a shown widget, and the screen must be
 * exactly 1024 by 768.
 */
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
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

// The screen tests see is the smallest the program is made for.
TEST(PlataformaGrafica, TelaDe1024Por768)
{
    // Stops the test on a null screen, which the next line would dereference.
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1024, 768));
}
