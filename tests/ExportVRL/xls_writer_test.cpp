// The .xls writer read back by an independent reader (xlrd): values and
// their types, the bold Arial header on every sheet, the split into sheets,
// widths, and a workbook big enough to need the extended allocation table.
#include <gtest/gtest.h>

#include <filesystem>

#include "ExportVRL/support.h"
#include "common/biff8.h"
#include "common/output_file.h"
#include "support/tempdir.h"

using namespace brivona;
using namespace brivona::test;

namespace {

// Wraps a string in single quotes, the form in which the read-back helper reports a text cell's
// value (a Python repr), so expected text cells can be written as text("TESTO").
std::string text(const std::string& s) { return "'" + s + "'"; }

}  // namespace

TEST(XlsWriter, ValuesTypesAndHeaderReadBack) {
    TempDir dir("xls");
    const std::string path = dir.file("prova.xls");
    {
        // Four header names give four columns; the header becomes row 0 on read-back, so the three
        // data rows land at rows 1 to 3 and the sheet reports 4 rows.
        xls::WorkbookWriter w(path, {"TESTO", "INTERO", "DECIMALE", "VUOTO"});
        // Each row mixes text, a 64-bit integer, a double and a value-initialized cell; that last
        // cell is expected back as an empty cell, type 0, under the VUOTO header.
        const xls::Cell r1[] = {std::string_view("Città €"), std::int64_t{16}, 2.5, {}};
        const xls::Cell r2[] = {std::string_view("Ünïcode 中文"), std::int64_t{-7}, 3.0, {}};
        // The empty string in column 0 is expected back as an empty cell, not as text; 1 << 40 is
        // 1099511627776, which xlrd returns as the number 1099511627776.0, so integers come back
        // as numbers.
        const xls::Cell r3[] = {std::string_view(""), std::int64_t{1} << 40, -0.125, {}};
        w.addRow(r1);
        w.addRow(r2);
        w.addRow(r3);
        EXPECT_FALSE(std::filesystem::exists(path));  // nothing in place before finish
        w.finish();
    }
    // After finish no spool file is left beside the target.
    EXPECT_FALSE(std::filesystem::exists(path + ".spool.tmp"));
    const Xls x = readXls(path);
    ASSERT_EQ(x.sheets, 1) << x.raw;
    const XlsSheet& s = x.sheet.at(0);
    EXPECT_EQ(s.name, "Foglio1");
    EXPECT_EQ(s.rows, 4);
    EXPECT_EQ(s.cols, 4);
    struct Expect {
        int row, col, type;
        std::string value;
        bool bold;
    } cases[] = {
        {0, 0, 1, text("TESTO"), true},     {0, 3, 1, text("VUOTO"), true},
        {1, 0, 1, text("Città €"), false},  {1, 1, 2, "16.0", false},
        {1, 2, 2, "2.5", false},            {1, 3, 0, text(""), false},
        {2, 0, 1, text("Ünïcode 中文"), false}, {2, 1, 2, "-7.0", false},
        {2, 2, 2, "3.0", false},            {3, 0, 0, text(""), false},
        {3, 1, 2, "1099511627776.0", false}, {3, 2, 2, "-0.125", false},
    };
    for (const auto& c : cases) {
        const auto it = s.cells.find({c.row, c.col});
        ASSERT_NE(it, s.cells.end()) << c.row << "," << c.col << "\n" << x.raw;
        EXPECT_EQ(it->second.type, c.type) << c.row << "," << c.col;
        EXPECT_EQ(it->second.value, c.value) << c.row << "," << c.col;
        // Font and bold are checked only for non-empty cells; empty cells are expected to carry no
        // text and no font.
        if (c.type != 0) {
            EXPECT_EQ(it->second.font, "Arial");
            EXPECT_EQ(it->second.bold, c.bold) << c.row << "," << c.col;
        }
    }
    // Widths follow the longest text of a column.
    EXPECT_GT(s.widths.at(0), s.widths.at(3));
}

TEST(XlsWriter, SplitsIntoSheetsEachWithItsHeader) {
    TempDir dir("xls");
    const std::string path = dir.file("split.xls");
    {
        xls::WorkbookOptions o;
        // With three data rows per sheet, seven rows split 3, 3 and 1, and each sheet repeats the
        // header, giving the 4, 4 and 2 rows checked below.
        o.rowsPerSheet = 3;
        xls::WorkbookWriter w(path, {"N"}, o);
        for (std::int64_t i = 1; i <= 7; ++i) {
            const xls::Cell row[] = {i};
            w.addRow(row);
        }
        // The count is already three before finish, because the seventh row has opened the third
        // sheet.
        EXPECT_EQ(w.sheets(), 3);
        w.finish();
    }
    const Xls x = readXls(path);
    ASSERT_EQ(x.sheets, 3) << x.raw;
    const int rows[] = {4, 4, 2};
    for (int i = 0; i < 3; ++i) {
        const XlsSheet& s = x.sheet.at(i);
        EXPECT_EQ(s.name, "Foglio" + std::to_string(i + 1));
        EXPECT_EQ(s.rows, rows[i]);
        EXPECT_EQ(s.cells.at({0, 0}).value, text("N"));
        EXPECT_TRUE(s.cells.at({0, 0}).bold);
        // The first data row of sheet i holds 3*i+1: 1, 4 and 7.
        EXPECT_EQ(s.cells.at({1, 0}).value, std::to_string(3 * i + 1) + ".0");
    }
}

// 70,000 rows of ten numbers: the first sheet full at 65,535 rows under its
// header, the rest on the second; the file (about 10 MB) needs more than
// the 109 allocation sectors the compound-file header lists.
TEST(XlsWriter, FullSheetAndLargeFile) {
    TempDir dir("xls");
    const std::string path = dir.file("grande.xls");
    {
        xls::WorkbookWriter w(path, {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"});
        xls::Cell row[10];
        for (std::int64_t i = 1; i <= 70000; ++i) {
            for (int c = 0; c < 10; ++c) row[c] = i * 10 + c;
            w.addRow(row);
        }
        w.finish();
    }
    // 109 allocation sectors, each listing 128 sectors of 512 bytes, cover 7,143,424 bytes; a
    // larger file can only be read back if the extended allocation table was written.
    EXPECT_GT(std::filesystem::file_size(path), 109ull * 128 * 512);
    // Only sheet 1 is dumped, which keeps xlrd's output for 70,000 rows small.
    const Xls x = readXls(path, "1");
    ASSERT_EQ(x.sheets, 2) << x.raw;
    const XlsSheet& s = x.sheet.at(1);
    // The first sheet holds 65,535 data rows, leaving 4,465 for the second, plus its header: 4,466
    // rows.
    EXPECT_EQ(s.rows, 70000 - 65535 + 1);
    EXPECT_EQ(s.cells.at({0, 9}).value, text("J"));
    EXPECT_EQ(s.cells.at({1, 0}).value, "655360.0");  // row 65,536 overall
    EXPECT_EQ(s.cells.at({s.rows - 1, 9}).value, "700009.0");
    // Only row 65,535 of sheet 0 is dumped: the last data row, i = 65,535, whose first cell is
    // 655,350; the sheet still reports all 65,536 rows.
    const Xls first = readXls(path, "0 65535 65535");
    EXPECT_EQ(first.sheet.at(0).rows, 65536);
    EXPECT_EQ(first.sheet.at(0).cells.at({65535, 0}).value, "655350.0");
}

TEST(XlsWriter, UnwritableTargetLeavesNothing) {
    TempDir dir("xls");
    const std::string path = dir.file("bloccato.xls");
    // With a folder at that name, finish cannot write its output there and must fail.
    std::filesystem::create_directory(path + ".tmp");  // the temporary name is taken by a folder
    xls::WorkbookWriter w(path, {"A"});
    const xls::Cell row[] = {std::string_view("x")};
    w.addRow(row);
    try {
        w.finish();
        FAIL() << "finish should fail";
    } catch (const OutputFileError& e) {
        // The error reports the final path, not the temporary one, both through path() and in its
        // message.
        EXPECT_EQ(e.path(), path);
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    // A failed finish leaves no file at the target.
    EXPECT_FALSE(std::filesystem::exists(path));
}
