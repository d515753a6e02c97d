#include <gtest/gtest.h>

#include "common/format.h"
#include "common/helpers.h"

using namespace brivona;

namespace {
struct Helpers : ::testing::Test {
    void SetUp() override { applyLibraryFormatSettings(); }
    void TearDown() override { applyLibraryFormatSettings(); }
};
}  // namespace

TEST_F(Helpers, RiempiZeriPadsOrCuts) {
    struct Case {
        const char* text;
        int width;
        const char* expected;
    } cases[] = {
        {"123", 6, "000123"}, {"123", 2, "12"}, {"123", 3, "123"},   {"", 3, "000"},
        {"AB", 0, ""},        {"AB", -1, ""},   {"àè", 4, "00àè"},  {"àèì", 2, "àè"},
    };
    for (const auto& c : cases) EXPECT_EQ(RiempiZeri(c.text, c.width), c.expected) << c.text << " " << c.width;
}

TEST_F(Helpers, ValoreNumericoKeepsDigitsAndTheDecimalSeparator) {
    struct Case {
        const char* text;
        char separator;
        double expected;
    } cases[] = {
        {"€ 1.234,50", ',', 1234.5},
        {"-3", ',', 3},
        {"abc", ',', 0},
        {"", ',', 0},
        {"1,2,3", ',', 0},      // two separators: not a number
        {"12.5", '.', 12.5},    // with "." as the current separator
        {"1.234,50", '.', 1.2345},
        {",5", ',', 0.5},
    };
    for (const auto& c : cases) {
        DecimalSeparatorScope scope(c.separator);
        EXPECT_DOUBLE_EQ(ValoreNumerico(c.text), c.expected) << c.text;
    }
}

TEST_F(Helpers, ValoreNumericoReadsAtMost127Characters) {
    const std::string longText = std::string(127, '1') + "999";
    const double v = ValoreNumerico(longText);
    EXPECT_NEAR(v / 1e126, 1.1111111111, 1e-9);
}

TEST_F(Helpers, ArrotondaHalvesAwayFromZeroWithBias) {
    struct Case {
        int decimals;
        double value;
        double expected;
    } cases[] = {
        {2, 2.345, 2.35},   // held slightly below 2.345: the bias still rounds it up
        {2, -2.345, -2.35}, {0, 2.5, 3},      {0, -2.5, -3},  {0, 2.4999998, 2},
        {0, 2.4999999, 3},  // a hair below a half goes up too
        {2, 1.005, 1.01},   {3, 0.1 + 0.2, 0.3}, {2, 0, 0},   {4, 12.34564999, 12.3456},
        {9, 1.0000000005, 1.000000001},
    };
    for (const auto& c : cases) {
        const double r = Arrotonda(c.decimals, c.value);
        EXPECT_EQ(r, c.expected) << c.decimals << " " << c.value;
    }
}

TEST_F(Helpers, ArrotondaLeavesNoBinaryResidueWhateverTheSeparator) {
    for (char separator : {',', '.'}) {
        DecimalSeparatorScope scope(separator);
        EXPECT_EQ(floatToText(Arrotonda(2, 0.1 * 3)), separator == ',' ? "0,3" : "0.3");
        EXPECT_EQ(Arrotonda(2, 19.999), 20.0);
    }
}

TEST_F(Helpers, EstraiCampoNumbersFieldsFromOne) {
    struct Case {
        const char* text;
        int field;
        const char* expected;
    } cases[] = {
        {"a;b;;d", 1, "a"}, {"a;b;;d", 2, "b"}, {"a;b;;d", 3, ""},  {"a;b;;d", 4, "d"},
        {"a;b;;d", 5, ""},  {"a;b;;d", 0, ""},  {"a;b;;d", -1, ""}, {"", 1, ""},
        {"solo", 1, "solo"}, {"x;", 2, ""},     {"; a b ;c", 2, " a b "},
    };
    for (const auto& c : cases) EXPECT_EQ(EstraiCampo(c.text, c.field, ";"), c.expected) << c.text << " " << c.field;
    EXPECT_EQ(EstraiCampo("; a b ;c", 2, ";", true), "ab");
}

TEST_F(Helpers, TogliSpaziRemovesOnlyBlanks) {
    EXPECT_EQ(TogliSpazi(" a b\tc "), "ab\tc");
    EXPECT_EQ(TogliSpazi(""), "");
}

TEST_F(Helpers, DataSQLIsMonthFirstWithSlashes) {
    EXPECT_EQ(DataSQL(Date{2007, 3, 25}), "'03/25/2007'");
    formatSettings().dateSeparator = '-';
    EXPECT_EQ(DataSQL(Date{2024, 12, 1}), "'12/01/2024'");
}
