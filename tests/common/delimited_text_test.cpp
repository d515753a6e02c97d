// The reader of partners' delimited text files, on real files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/delimited_text.h"

using namespace brivona;

namespace {

class DelimitedText : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove(path_); }

    const std::string& write(const std::string& bytes) {
        std::ofstream(path_, std::ios::binary) << bytes;
        return path_;
    }
    // Every line of the file: its text, or its problem when unreadable.
    std::vector<std::string> lines(const std::string& bytes, TextEncoding* decided = nullptr) {
        DelimitedTextReader r(write(bytes));
        std::vector<std::string> out;
        while (r.next()) out.push_back(r.readable() ? r.text() : r.problem());
        if (decided) *decided = r.encoding();
        return out;
    }

    std::string path_ = (std::filesystem::temp_directory_path() /
                         ("delimited-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".csv"))
                            .string();
};

TEST_F(DelimitedText, FieldsSplitAtEverySeparatorQuotesAreData) {
    DelimitedTextReader r(write("a;\"b;c\";;d\"e\"\n;x;\n"));
    ASSERT_TRUE(r.next());
    // No quoting: a ";" between quotes still separates, quotes stay in the fields.
    EXPECT_EQ(r.fieldCount(), 5);
    const std::vector<std::string> expected = {"a", "\"b", "c\"", "", "d\"e\""};
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(r.field(i), expected[size_t(i - 1)]) << i;
    EXPECT_EQ(r.field(6), "");  // missing
    EXPECT_EQ(r.field(0), "");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.fieldCount(), 3);
    EXPECT_EQ(r.field(2), "x");
    EXPECT_EQ(r.field(3), "");  // after the trailing separator
    EXPECT_FALSE(r.next());
}

TEST_F(DelimitedText, LineEndsAndLineNumbers) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"LF", "a\nb\n", {"a", "b"}},
        {"CRLF", "a\r\nb\r\n", {"a", "b"}},
        {"last line without its end", "a\r\nb", {"a", "b"}},
        {"blank lines kept", "a\n\n  \nb\n", {"a", "", "  ", "b"}},
        {"empty file", "", {}},
        {"a lone CR ends a line", "a\rb\n", {"a", "b"}},
        {"CR, CRLF and LF mixed", "a\rb\r\nc\nd\r", {"a", "b", "c", "d"}},
        {"CR CR LF: an empty line between", "a\r\r\nb", {"a", "", "b"}},
        {"LF CR: an empty line between", "a\n\rb", {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lines(c.bytes), c.lines) << c.name;
        EXPECT_EQ(DelimitedTextReader::countLines(write(c.bytes)), static_cast<long long>(c.lines.size())) << c.name;
    }
    DelimitedTextReader r(write("a\n\nc\rd\n"));
    std::vector<long long> numbers;
    while (r.next()) numbers.push_back(r.lineNumber());
    EXPECT_EQ(numbers, (std::vector<long long>{1, 2, 3, 4}));
}

// A CRLF split by the reader's buffer (1 MiB) is still one line end.
TEST_F(DelimitedText, CrlfAcrossTheReadBufferIsOneLineEnd) {
    const size_t buffer = size_t(1) << 20;
    const std::string first(buffer - 1, 'x');  // its CR is the buffer's last byte, its LF the next one's first
    const std::string bytes = first + "\r\nb;c\r\n";
    const std::vector<std::string> got = lines(bytes);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], first);
    EXPECT_EQ(got[1], "b;c");
    EXPECT_EQ(DelimitedTextReader::countLines(write(bytes)), 2);
}

TEST_F(DelimitedText, EncodingWindows1252ByDefaultUtf8WhenTheBytesSaySo) {
    TextEncoding decided{};
    // Windows-1252: à è ò ù € and the curly quotes of a word processor.
    EXPECT_EQ(lines("cod;descr\nA1;Caff\xE8 \x93speciale\x94 \x80 5\n", &decided),
              (std::vector<std::string>{"cod;descr", "A1;Caffè “speciale” € 5"}));
    EXPECT_EQ(decided, TextEncoding::Windows1252);
    // UTF-8 without a byte order mark.
    EXPECT_EQ(lines("A1;Caffè € 5\nB2;però\n", &decided), (std::vector<std::string>{"A1;Caffè € 5", "B2;però"}));
    EXPECT_EQ(decided, TextEncoding::Utf8);
    // UTF-8 with its byte order mark, which is not part of the first field.
    DelimitedTextReader r(write("\xEF\xBB\xBF" "cod;x\nà;1\n"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.field(1), "cod");
    EXPECT_EQ(r.encoding(), TextEncoding::Utf8);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.field(1), "à");
}

TEST_F(DelimitedText, UnreadableLinesNameTheirNumberAndTheReadingGoesOn) {
    const char raw[] = "ok;1\nperò;2\nper\xF2;3\nnul\0x;4\nfine;5\n";
    const auto got = lines(std::string(raw, sizeof raw - 1));
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[1], "però;2");
    // The second line made the file UTF-8: a Windows-1252 byte later is not text of it.
    EXPECT_EQ(got[2], "Riga 3 non leggibile: non è testo UTF-8 valido (il file mescola codifiche diverse?)");
    EXPECT_EQ(got[3], "Riga 4 non leggibile: contiene caratteri che non sono testo (il file non è un CSV?)");
    EXPECT_EQ(got[4], "fine;5");

    DelimitedTextOptions small;
    small.maxLineBytes = 8;
    DelimitedTextReader r(write("corta\nmolto piu lunga di otto\nok\n"), small);
    ASSERT_TRUE(r.next());
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.problem(), "Riga 2 non leggibile: più lunga di 8 byte");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text(), "ok");
}

TEST_F(DelimitedText, FilesThatCannotBeReadSayWhy) {
    try {
        DelimitedTextReader r(path_ + ".manca");
        FAIL() << "opened a missing file";
    } catch (const DelimitedTextError& e) {
        EXPECT_EQ(std::string(e.what()), "Impossibile aprire il file " + path_ + ".manca: il file non esiste");
    }
    EXPECT_THROW(DelimitedTextReader(std::filesystem::temp_directory_path().string()), DelimitedTextError);
    const char utf16[] = "\xFF\xFE" "a\0;\0";
    DelimitedTextReader wide(write(std::string(utf16, sizeof utf16 - 1)));
    EXPECT_THROW(wide.next(), DelimitedTextError);
}

TEST(Utf8, Validity) {
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"abc", true},          {"caff\xC3\xA8", true},     {"\xE2\x82\xAC", true},  {"\xF0\x9F\x98\x80", true},
        {"caff\xE8", false},    {"\xC0\xAF", false},        {"\xE0\x80\xAF", false}, {"\xED\xA0\x80", false},
        {"\xC3", false},        {"\xF4\x90\x80\x80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(validUtf8(c.bytes), c.valid) << c.bytes;
}

}  // namespace
