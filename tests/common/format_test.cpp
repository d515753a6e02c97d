#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "common/format.h"
#include "common/helpers.h"
#include "common/text.h"

using namespace brivona;

namespace {
struct LibraryFormat : ::testing::Test {
    void SetUp() override { applyLibraryFormatSettings(); }
};
}  // namespace

TEST_F(LibraryFormat, FloatToTextShortestUpTo15Digits) {
    struct Case {
        double v;
        const char* comma;
        const char* point;
    } cases[] = {
        {0, "0", "0"},
        {1234.5, "1234,5", "1234.5"},
        {-0.25, "-0,25", "-0.25"},
        {12, "12", "12"},
        {0.1 + 0.2, "0,3", "0.3"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1e15, "1E15", "1E15"},
        {0.0001, "0,0001", "0.0001"},
        {0.00001, "1E-5", "1E-5"},
        {2.0 / 3.0, "0,666666666666667", "0.666666666666667"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(floatToText(c.v), c.comma) << c.v;
        DecimalSeparatorScope scope('.');
        EXPECT_EQ(floatToText(c.v), c.point) << c.v;
    }
    EXPECT_EQ(formatSettings().decimalSeparator, ',');
}

TEST_F(LibraryFormat, DecimalScopeRestoresOnException) {
    try {
        DecimalSeparatorScope scope('.');
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(formatSettings().decimalSeparator, ',');
}

TEST_F(LibraryFormat, TextToFloatFollowsCurrentSeparator) {
    EXPECT_EQ(textToFloat("12,5"), 12.5);
    EXPECT_EQ(textToFloat(" -3 "), -3.0);
    EXPECT_FALSE(textToFloat("12.5"));
    EXPECT_FALSE(textToFloat("1,2,3"));
    EXPECT_FALSE(textToFloat(""));
    EXPECT_FALSE(textToFloat("abc"));
    DecimalSeparatorScope scope('.');
    EXPECT_EQ(textToFloat("12.5"), 12.5);
    EXPECT_FALSE(textToFloat("12,5"));
}

TEST_F(LibraryFormat, FormatFloatPictures) {
    struct Case {
        const char* pic;
        double v;
        const char* out;
    } cases[] = {
        {"###,##0", 1234567.4, "1.234.567"}, {"###,##0", 0, "0"},          {"#,##0.00", 1234.5, "1.234,50"},
        {"0.00", 2.345, "2,35"},             {"0.00", -2.345, "-2,35"},    {"0", 2.5, "3"},
        {"0.##", 1.5, "1,5"},                {"#,##0.00", -0.001, "0,00"}, {"000", 7, "007"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatFloat(c.pic, c.v), c.out) << c.pic << " " << c.v;
}

TEST_F(LibraryFormat, Dates) {
    EXPECT_EQ(dateToText({2007, 3, 5}), "05/03/2007");
    EXPECT_EQ(textToDate("5/3/2007"), (Date{2007, 3, 5}));
    EXPECT_EQ(textToDate("05/03/07"), (Date{2007, 3, 5}));
    EXPECT_FALSE(textToDate("31/02/2007"));
    EXPECT_FALSE(textToDate("2007-03-05"));
    EXPECT_FALSE(textToDate(""));
    Date d{2024, 2, 29};
    EXPECT_EQ(Date::fromDayNumber(d.toDayNumber()), d);
    EXPECT_EQ((Date{1, 1, 1}).toDayNumber(), 1);
}

TEST(Text, CodePagesRoundTrip) {
    const std::string utf8 = "Perché l´uomo è già così";
    EXPECT_EQ(cp1252ToUtf8(utf8ToCp1252(utf8)), utf8);
    EXPECT_EQ(utf8ToCp1252("\xC2\xB4"), "\xB4");
    EXPECT_EQ(codePageToUtf8("\x85", 437), "à");
    EXPECT_EQ(utf8Left("èèèè", 2), "èè");
    EXPECT_EQ(utf8Length("èa"), 2u);
    EXPECT_EQ(apostrophesToAcute("l'a'"), "l´a´");
}

// NaN and infinities (a division by a zero exchange rate): every helper that
// turns a number into text either gives the documented text or refuses with
// an Italian message; none of them crashes.
TEST_F(LibraryFormat, NotANumberAndInfinities) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        const char* text;
    } cases[] = {{nan, "NAN"}, {inf, "INF"}, {-inf, "-INF"}, {0.0 / 1.0 - nan, "NAN"}};
    for (const auto& c : cases) {
        EXPECT_EQ(floatToText(c.v), c.text);
        EXPECT_EQ(floatToText(c.v, '.'), c.text);
        for (const char* picture : {"0.00", "#,##0.00", "0", "###,##0;-###,##0"}) {
            try {
                formatFloat(picture, c.v);
                ADD_FAILURE() << picture << " " << c.text << " formatted";
            } catch (const std::domain_error& e) {
                EXPECT_NE(std::string(e.what()).find("Valore numerico non valido (" + std::string(c.text) + ")"),
                          std::string::npos)
                    << e.what();
            }
        }
        for (int decimals : {0, 2, 9}) EXPECT_THROW(Arrotonda(decimals, c.v), std::domain_error);
    }
    EXPECT_EQ(ValoreNumerico("NAN"), 0.0);  // text is never read as NaN or infinity
    EXPECT_EQ(ValoreNumerico("inf"), 0.0);
    EXPECT_FALSE(textToFloat("nan"));
    EXPECT_FALSE(textToFloat("inf"));
    EXPECT_FALSE(textToFloat("1e999"));
    // the largest and smallest finite numbers still format
    EXPECT_EQ(floatToText(std::numeric_limits<double>::max()), "1,79769313486232E308");
    EXPECT_EQ(floatToText(std::numeric_limits<double>::denorm_min()), "4,94065645841247E-324");
    EXPECT_EQ(formatFloat("0.00", 1e300).size(), 304u);
}

// The shortest text up to 15 digits, as the old engine printed numbers.
TEST_F(LibraryFormat, FloatToTextRoundTripsOrRoundsTo15Digits) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0.1, "0,1"},           {1.0 / 3.0, "0,333333333333333"}, {100, "100"},
        {1e14, "100000000000000"}, {123456789.125, "123456789,125"}, {-1234567890123456.0, "-1,23456789012346E15"},
        {0.00012, "0,00012"},   {1.5e-5, "1,5E-5"},                 {2.5e20, "2,5E20"},
        {9.999999999999999, "10"}, {1e21, "1E21"},
    };
    for (const auto& c : cases) EXPECT_EQ(floatToText(c.v), c.text) << c.v;
}

TEST(Text, CodePagesThroughIconv) {
    struct Case {
        int codePage;
        std::string bytes;
        const char* utf8;
    } cases[] = {
        {850, "citt\x85", "città"},           {865, "\x9D", "Ø"},
        {866, "\x86\xe3\xe0\xad\xa0\xab", "Журнал"}, {1251, "\xC6\xF3\xF0", "Жур"},
        {936, "\xD6\xD0\xCE\xC4", "中文"},    {1252, "\x80 \xB4", "€ ´"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(codePageSupported(c.codePage)) << c.codePage;
        EXPECT_EQ(codePageToUtf8(c.bytes, c.codePage), c.utf8) << c.codePage;
        EXPECT_EQ(utf8ToCodePage(c.utf8, c.codePage), c.bytes) << c.codePage;
    }
    EXPECT_EQ(utf8ToCodePage("€uro", 437), "?uro");        // not in the target
    EXPECT_EQ(utf8ToCodePage("a\xE8" "b", 1252), "a?b");   // not UTF-8: one byte, one '?'
    EXPECT_EQ(codePageToUtf8("\x81x", 1252), "?x");         // undefined in the source
    EXPECT_FALSE(codePageSupported(9999));
    EXPECT_FALSE(codePageSupported(0));
    EXPECT_THROW(codePageToUtf8("\xE0", 9999), std::invalid_argument);
    EXPECT_EQ(codePageToUtf8("ascii", 9999), "ascii");  // plain ASCII needs no conversion
}
