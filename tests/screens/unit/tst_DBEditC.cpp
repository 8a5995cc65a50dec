/*
 * Checks two text helpers: one strips separators, brackets and blanks from a masked number, the
 * other writes a double with a decimal point, no digit grouping and no padding zeros.
 */
#include "DBEditC.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(TextoCampoTest, RemoveMascara)
{
    EXPECT_EQ(RemoveMascara(u"1.2-3/4 (5),6"_s), u"123456"_s);
    EXPECT_EQ(RemoveMascara(u"(11) 98765-4321"_s), u"11987654321"_s);
    EXPECT_EQ(RemoveMascara(QString()), QString());
}

TEST(TextoCampoTest, FloatToStrPonto)
{
    EXPECT_EQ(FloatToStrPonto(1.5), u"1.5"_s);
    EXPECT_EQ(FloatToStrPonto(2), u"2"_s);
    EXPECT_EQ(FloatToStrPonto(-1234567.25), u"-1234567.25"_s);
    EXPECT_EQ(FloatToStrPonto(0.1), u"0.1"_s);
}
