// Tables written by the desktop database itself (tests/legacy/real, see the
// README there): every one reads, records match pxlib's reading field by
// field, indexes are found by their names, keys are found in the table's own
// sort order, and an edit keeps the headers and leaves a file pxlib reads.
extern "C" {
#include <paradox.h>
}
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/format.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "support.h"

namespace brivona::legacy {
namespace {

namespace fs = std::filesystem;
using test::column;
using test::TempFolder;

const std::string kReal = BRIVONA_SOURCE_DIR "/tests/legacy/real";

std::vector<std::string> realTables() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(kReal)) {
        const std::string n = e.path().filename().string();
        if (n.size() > 3 && equalsIgnoreCase(n.substr(n.size() - 3), ".DB") && n.rfind("encrypted", 0) != 0)
            out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

constexpr long kPxlibBlank = -2147483647L - 1;

// Records as pxlib decodes them: one text per field of the types pxlib
// handles (alpha through the table's code page, numbers, dates, logicals),
// "" for the others and for what pxlib reports as no value.
std::vector<std::vector<std::string>> pxlibRecords(const std::string& path, int codePage) {
    std::vector<std::vector<std::string>> out;
    PX_boot();
    pxdoc_t* doc = PX_new();
    if (PX_open_file(doc, path.c_str()) != 0) {
        ADD_FAILURE() << "pxlib cannot open " << path;
        PX_delete(doc);
        return out;
    }
    std::vector<char> rec(std::size_t(PX_get_recordsize(doc)));
    for (int r = 0; r < PX_get_num_records(doc); ++r) {
        if (!PX_get_record(doc, r, rec.data())) break;
        std::vector<std::string> fields;
        int off = 0;
        for (int f = 0; f < PX_get_num_fields(doc); ++f) {
            pxfield_t* fd = PX_get_field(doc, f);
            char* p = rec.data() + off;
            std::string v;
            switch (fd->px_ftype) {
                case pxfAlpha: {
                    char* s = nullptr;
                    if (PX_get_data_alpha(doc, p, fd->px_flen, &s) > 0 && s) {
                        v = codePageToUtf8(s, codePage);
                        doc->free(doc, s);
                    }
                    break;
                }
                case pxfShort: {
                    short x = 0;
                    if (PX_get_data_short(doc, p, fd->px_flen, &x) > 0) v = std::to_string(x);
                    break;
                }
                case pxfLong:
                case pxfAutoInc: {
                    long x = 0;
                    // pxlib reads a blank (all zero bytes) as the lowest number
                    if (PX_get_data_long(doc, p, fd->px_flen, &x) > 0 && x != kPxlibBlank) v = std::to_string(x);
                    break;
                }
                case pxfDate: {
                    long x = 0;
                    if (PX_get_data_long(doc, p, fd->px_flen, &x) > 0 && x != kPxlibBlank)
                        v = dateToText(Date::fromDayNumber(int(x)));
                    break;
                }
                case pxfNumber:
                case pxfCurrency: {
                    double x = 0;
                    if (PX_get_data_double(doc, p, fd->px_flen, &x) > 0) v = floatToText(x);
                    break;
                }
                case pxfLogical: {
                    char x = 0;
                    if (PX_get_data_byte(doc, p, fd->px_flen, &x) > 0) v = x ? "True" : "False";
                    break;
                }
                default:
                    v = "\x01";  // not compared
            }
            fields.push_back(v);
            off += fd->px_flen;
        }
        out.push_back(fields);
    }
    PX_close(doc);
    PX_delete(doc);
    return out;
}

TEST(LegacyRealTables, EveryTableReadsAndMatchesPxlib) {
    DecimalSeparatorScope comma(',');
    const auto tables = realTables();
    ASSERT_GE(tables.size(), 20u);
    for (const auto& name : tables) {
        SCOPED_TRACE(name);
        Table t;
        t.open(kReal, name);
        const auto theirs = pxlibRecords(kReal + "/" + name, t.codePage());
        std::size_t r = 0;
        for (t.first(); !t.eof(); t.next(), ++r) {
            ASSERT_LT(r, theirs.size());
            for (int f = 0; f < t.fieldCount(); ++f) {
                const std::string ours = t.field(f).asText();  // every field reads, blobs too
                if (theirs[r][std::size_t(f)] == "\x01") continue;
                EXPECT_EQ(ours, theirs[r][std::size_t(f)]) << "record " << r + 1 << " field " << t.fieldInfo(f).name;
            }
        }
        EXPECT_EQ(r, theirs.size());
        EXPECT_EQ(std::int64_t(r), t.recordCount());
    }
}

TEST(LegacyRealTables, IndexesAreFoundByTheirOwnNames) {
    struct Case {
        const char* table;
        const char* index;
        const char* field;
        bool descending;
    } cases[] = {
        {"AREACODES.DB", "ste", "State", false},  // .XG0 of a 7.0 table, DBWINUS0 sort order
        {"CUSTOMER.DB", "City", "City", false},   // .X06
        {"fk4.db", "reference", "FK1", false},    // composite .XG0 of a 5.0 table
        {"case.db", "C", "C", false},             // .X01 on an unkeyed table
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        Table t;
        t.open(kReal, c.table);
        ASSERT_TRUE(t.hasIndex(c.index)) << join(t.indexNames(), ",");
        t.setIndex(c.index);
        const auto values = column(t, c.field);
        EXPECT_EQ(std::int64_t(values.size()), t.recordCount());
        std::vector<std::string> folded;
        for (const auto& v : values) folded.push_back(toUpper(v));
        EXPECT_TRUE(std::is_sorted(folded.begin(), folded.end())) << join(values, ",");
    }
    Table u;
    u.open(kReal, "indexed.db");  // unkeyed, with a descending composite index
    EXPECT_FALSE(u.keyed());
    EXPECT_TRUE(u.hasIndex("Descending"));
}

TEST(LegacyRealTables, EveryKeyIsFoundInTheTablesOwnSortOrder) {
    for (const auto& name : realTables()) {
        Table t;
        t.open(kReal, name);
        if (!t.keyed()) continue;
        SCOPED_TRACE(name);
        std::vector<std::vector<Value>> keys;
        for (t.first(); !t.eof(); t.next()) {
            std::vector<Value> k;
            for (int i = 0; i < t.primaryKeyFieldCount(); ++i) k.push_back(t.value(i));
            keys.push_back(k);
        }
        for (const auto& k : keys) {
            ASSERT_TRUE(t.findKey(k));
            for (int i = 0; i < t.primaryKeyFieldCount(); ++i) EXPECT_EQ(t.value(i), k[std::size_t(i)]);
        }
    }
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LegacyRealTables, AnEditKeepsTheHeadersAndPxlibStillReadsTheTable) {
    TempFolder dir;
    const std::vector<std::string> files = {"CUSTOMER.DB", "CUSTOMER.PX", "CUSTOMER.X06", "CUSTOMER.Y06",
                                            "CUSTOMER.MB"};
    for (const auto& f : files) fs::copy_file(kReal + "/" + f, dir.file(f));
    std::vector<std::string> before;
    for (const auto& f : files) before.push_back(bytesOf(dir.file(f)));

    Table t;
    t.open(dir.str(), "CUSTOMER.DB");
    ASSERT_TRUE(t.findKey({std::int64_t(2)}));
    t.edit();
    t.field("CustNo").setValue(std::int64_t(900));  // key change: the table is written again
    t.field("City").setText("Ancona");
    t.post();
    ASSERT_TRUE(t.findKey({std::int64_t(5)}));
    t.edit();
    t.field("City").setText("Zagarolo");  // index field only: the .X06/.Y06 are written again
    t.post();

    for (std::size_t i = 0; i + 1 < files.size(); ++i) {
        const std::string after = bytesOf(dir.file(files[i]));
        const std::size_t headerSize = std::uint16_t(static_cast<unsigned char>(before[i][2]) |
                                                     (static_cast<unsigned char>(before[i][3]) << 8));
        ASSERT_GE(after.size(), headerSize);
        for (std::size_t b = 0; b < headerSize; ++b) {
            const bool counts = (b >= 0x06 && b < 0x12) || b == 0x3A || b == 0x3B || b == 0x4D || b == 0x4E;
            if (!counts) {
                EXPECT_EQ(before[i][b], after[b]) << files[i] << " offset " << b;
            }
        }
    }
    EXPECT_EQ(bytesOf(dir.file("CUSTOMER.MB")), before.back());

    Table again;
    again.open(dir.str(), "CUSTOMER.DB");
    const auto ids = column(again, "CustNo");
    ASSERT_EQ(ids.size(), 20u);
    EXPECT_EQ(ids.back(), "900");
    const auto theirs = pxlibRecords(dir.file("CUSTOMER.DB"), again.codePage());
    ASSERT_EQ(theirs.size(), 20u);
    EXPECT_EQ(theirs.back()[0], "900");
    EXPECT_EQ(theirs.back()[5], "Ancona");
    ASSERT_TRUE(again.findKey({std::int64_t(900)}));
    EXPECT_FALSE(again.field("Comments").asText().empty());  // its memo still found
    again.setIndex("City");
    const auto cities = column(again, "City");
    EXPECT_EQ(cities.back(), "Zagarolo");
}

TEST(LegacyRealTables, PasswordProtectedTablesAreRefusedClearly) {
    for (const char* name : {"encrypted.db", "encrypted35.db"}) {
        SCOPED_TRACE(name);
        try {
            Table t;
            t.open(kReal, name);
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Unsupported);
            EXPECT_NE(std::string(e.what()).find("è protetta da password"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace brivona::legacy
