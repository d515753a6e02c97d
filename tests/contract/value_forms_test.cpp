// The shared helpers of the import workspace and the range filters.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "contract/value_forms.h"
#include "common/format.h"
#include "legacy/legacy.h"

using namespace brivona;
using namespace brivona::contract;

namespace {

// helper is used only in the failure message; fn wraps each helper behind one signature.
struct Case {
    const char* helper;
    std::function<std::string(const std::string&)> fn;
    std::string in, out;
};

// Each helper is wrapped in a lambda so that all of them fit the one std::function type of Case.
TEST(ImportHelpers, TextHelpers) {
    const auto sqlDate = [](const std::string& s) { return ReturnSQLDate(s); };
    const auto sqlYmd = [](const std::string& s) { return ReturnSQLDateYYYYMMDD(s); };
    const auto nome = [](const std::string& s) { return GetNomeFile(s); };
    const auto zeri = [](const std::string& s) { return TogliZeriIniziali(s); };
    const auto data = [](const std::string& s) { return NormalizzaDataTesto(s); };
    const auto apici = [](const std::string& s) { return SostituisciApici(s); };
    // From these cases, ReturnSQLDate turns day/month/year into year-month-day. It keeps a time,
    // collapses the surrounding spaces, reads 07 as 2007 and gives "" for a dash date.
    // ReturnSQLDateYYYYMMDD drops the time. GetNomeFile keeps what follows the last backslash.
    // NormalizzaDataTesto needs two-digit day and month. SostituisciApici replaces each apostrophe
    // with ´.
    const std::vector<Case> cases = {
        {"ReturnSQLDate", sqlDate, "05/03/2007", "2007-03-05"},
        {"ReturnSQLDate", sqlDate, "05/03/2007 10:20:30", "2007-03-05 10:20:30"},
        {"ReturnSQLDate", sqlDate, "  05/03/2007   10:20  ", "2007-03-05 10:20"},
        {"ReturnSQLDate", sqlDate, "05/03/07", "2007-03-05"},
        {"ReturnSQLDate", sqlDate, "", ""},
        {"ReturnSQLDate", sqlDate, "05-03-2007", ""},
        {"ReturnSQLDateYYYYMMDD", sqlYmd, "2007-03-05 10:20", "2007-03-05"},
        {"ReturnSQLDateYYYYMMDD", sqlYmd, "2007-03-05", "2007-03-05"},
        {"ReturnSQLDateYYYYMMDD", sqlYmd, "2007/03/05", ""},
        {"GetNomeFile", nome, "C:\\Doc\\F1.pdf", "F1.pdf"},
        {"GetNomeFile", nome, "F1.pdf", "F1.pdf"},
        {"GetNomeFile", nome, "C:\\Doc\\", ""},
        {"TogliZeriIniziali", zeri, "000123", "123"},
        {"TogliZeriIniziali", zeri, "0000", ""},
        {"TogliZeriIniziali", zeri, "", ""},
        {"TogliZeriIniziali", zeri, "A001", "A001"},
        {"NormalizzaDataTesto", data, "05.03.2007", "05/03/2007"},
        {"NormalizzaDataTesto", data, "05-03-2007", "05/03/2007"},
        {"NormalizzaDataTesto", data, "5.3.2007", ""},
        {"NormalizzaDataTesto", data, "2007-03-05", ""},
        {"NormalizzaDataTesto", data, "", ""},
        {"SostituisciApici", apici, "dell'Orto", "dell\xC2\xB4Orto"},
        {"SostituisciApici", apici, "''", "\xC2\xB4\xC2\xB4"},
    };
    // The message names the helper and its input, so a failing case can be found among the others.
    for (const auto& c : cases) EXPECT_EQ(c.fn(c.in), c.out) << c.helper << "(\"" << c.in << "\")";
}

// Explode returns the number of parts. Two adjacent separators give an empty part, an empty text
// gives one empty part, and a trailing separator gives a trailing empty part. A separator may span
// several characters.
TEST(ImportHelpers, Explode) {
    const std::vector<std::tuple<std::string, std::string, TStrArray>> cases = {
        {"/", "a//b", {"a", "", "b"}},
        {"/", "", {""}},
        {";", "", {""}},
        {"/", "a/", {"a", ""}},
        {"<>", "x<>y<>z", {"x", "y", "z"}},
    };
    for (const auto& [sep, text, parts] : cases) {
        // out starts non-empty, so the test shows that Explode replaces the array's content
        // instead of appending to it.
        TStrArray out{"stale"};
        EXPECT_EQ(Explode(out, sep, text), static_cast<int>(parts.size())) << text;
        EXPECT_EQ(out, parts) << text;
    }
}

// The company range binds its bounds as year-month-day parameters behind "?". The legacy range
// writes quoted month/day/year literals. An empty bound drops its clause, and two empty bounds
// give no text and no parameters.
TEST(ImportHelpers, RangeFilters) {
    struct R {
        std::string from, to, company, legacy;
        fb::Params params;
    };
    const std::vector<R> cases = {
        {"", "", "", "", {}},
        {"05/03/2007", "", "AND DATA>=?", "AND DATA>='03/05/2007'", {"2007-03-05"}},
        {"", "25/03/2007", "AND DATA<=?", "AND DATA<='03/25/2007'", {"2007-03-25"}},
        {"01/03/2007", "31/03/2007", "AND DATA>=? AND DATA<=?", "AND DATA>='03/01/2007' AND DATA<='03/31/2007'",
         {"2007-03-01", "2007-03-31"}},
    };
    for (const auto& c : cases) {
        const SqlFilter f = companyDateRange("DATA", c.from, c.to);
        EXPECT_EQ(f.text, c.company) << c.from << ".." << c.to;
        EXPECT_EQ(f.params, c.params) << c.from << ".." << c.to;
        EXPECT_EQ(legacyDateRange("DATA", c.from, c.to), c.legacy) << c.from << ".." << c.to;
    }

    // Document numbers: bound on the company database, quoted in legacy SQL.
    const SqlFilter n = companyTextRange("NDOCUMENTO", "10", "x' OR '1'='1");
    EXPECT_EQ(n.text, "AND NDOCUMENTO>=? AND NDOCUMENTO<=?");
    EXPECT_EQ(n.params, (fb::Params{"10", "x' OR '1'='1"}));
    // The legacy form doubles each single quote inside the literal, and the empty lower bound
    // leaves out the >= clause.
    EXPECT_EQ(legacyTextRange("NDocumento", "", "x' OR '1'='1"), "AND NDocumento<='x'' OR ''1''=''1'");

    // A typed date that is not a date never reaches SQL.
    for (const std::string bad : {"31/02/2007", "05/03/2007' OR 1=1 --", "oggi"}) {
        // 31/02/2007 is no calendar date, so both forms throw InvalidInput for it as for the other
        // texts.
        EXPECT_THROW(companyDateRange("DATA", bad, ""), InvalidInput) << bad;
        EXPECT_THROW(legacyDateRange("DATA", "", bad), InvalidInput) << bad;
    }
    // A column name that is not an identifier throws std::logic_error, not InvalidInput.
    EXPECT_THROW(companyDateRange("DATA; DROP TABLE X", "05/03/2007", ""), std::logic_error);
}

}  // namespace

// Traced cases: Key keeps an empty text as "", while Text and FreeText make it NULL.
// FreeTextTrimmed strips spaces and tabs, and an all-blank text becomes NULL. DateMonthFirst turns
// 25/03/2007 into 03/25/2007 and keeps only a timestamp's date. NumberFixed3 rounds 0,0005 to
// 0.001 and passes "abc" through. ExtensionCode turns "" into "0".
TEST(ImportHelpers, ValueForms) {
    // The settings are applied before the comma-decimal inputs are converted.
    applyLibraryFormatSettings();
    using F = ValueForm;
    const fb::Param null;
    const std::vector<std::tuple<F, std::string, fb::Param>> cases = {
        {F::Key, "", std::string("")},
        {F::Key, "B'B", std::string("B'B")},
        {F::KeyAccented, "dell'Orto", std::string("dell´Orto")},
        {F::Text, "", null},
        {F::Text, "PZ", std::string("PZ")},
        {F::FreeText, "", null},
        {F::FreeText, "Vite 3/4'", std::string("Vite 3/4´")},
        {F::FreeTextTrimmed, "  USD ", std::string("USD")},
        {F::FreeTextTrimmed, " it's\t", std::string("it´s")},
        {F::FreeTextTrimmed, "   ", null},
        {F::NumberDot, "12,5", std::string("12.5")},
        {F::NumberDot, "", null},
        {F::DateMonthFirst, "25/03/2007", std::string("03/25/2007")},
        {F::DateMonthFirst, "", null},
        {F::DateMonthFirst, "05/03/2007 10:30:00", std::string("03/05/2007")},  // a timestamp's date part
        {F::SqlDate, "05/03/2007", std::string("2007-03-05")},
        {F::SqlDate, "05/03/07", std::string("2007-03-05")},
        {F::SqlDate, "05/03/2007 10:30:15", std::string("2007-03-05 10:30:15")},
        {F::SqlDate, "", null},
        {F::SqlDateAlways, "", std::string("")},
        {F::SqlDateAlways, "29/02/2008", std::string("2008-02-29")},
        {F::NumberFixed3, "12,5", std::string("12.500")},
        {F::NumberFixed3, "12.5", std::string("12.500")},
        {F::NumberFixed3, "0,0005", std::string("0.001")},
        {F::NumberFixed3, "", null},
        {F::NumberFixed3, "abc", std::string("abc")},  // refused by the database
        {F::ExtensionCode, "", std::string("0")},
        {F::ExtensionCode, "X'L", std::string("X´L")},
    };
    for (const auto& [forma, in, out] : cases) EXPECT_EQ(sqlValue(forma, in), out) << in;

    // A text that is not a date in the documented form never reaches a date
    // column (the database would read "05-03-2007" month first).
    for (F form : {F::SqlDate, F::SqlDateAlways, F::DateMonthFirst})
        for (const char* bad : {"05-03-2007", "2007-03-05", "31/02/2007", "marzo", "5/3", "05/03/2007 25:00"})
            EXPECT_THROW(sqlValue(form, bad), InvalidValue) << static_cast<int>(form) << " " << bad;
}

// Accepted parts come back unchanged; "DOC..2007" passes because ".." there is not a whole path
// component. A parent component, a leading slash or backslash, and a drive letter throw
// legacy::Error.
TEST(ImportHelpers, ArchivePartsStayInsideTheWorkingDirectory) {
    for (const char* ok : {"", "ANAMAG", "ANAMAG\\DISTLAV", "MOVORD/DDT", "DOC..2007"})
        EXPECT_EQ(archivePart(ok), ok);
    for (const char* bad : {"..", "..\\ALTRO", "DOC\\..\\..\\x", "\\etc", "/etc", "C:\\DATI", "a/../../b"})
        EXPECT_THROW(archivePart(bad), legacy::Error) << bad;
}
