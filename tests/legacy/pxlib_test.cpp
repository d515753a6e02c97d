// Cross-checks with pxlib, a second implementation of the format: tables it
// writes must read the same here, and tables written here (also after a key
// change) must read the same there. pxlib misses null dates and longs and
// cannot open .MB files, so these tables have neither.
#include <gtest/gtest.h>
extern "C" {
#include <paradox.h>
}

#include <cstring>

#include "common/format.h"
#include "legacy/legacy.h"
#include "support.h"

namespace brivona::legacy {
namespace {

using test::TempFolder;

struct PxDoc {
    pxdoc_t* doc;
    PxDoc() {
        PX_boot();
        doc = PX_new();
    }
    ~PxDoc() {
        PX_close(doc);
        PX_delete(doc);
    }
};

TEST(LegacyPxlib, ReadsATableWrittenByPxlib) {
    TempFolder dir;
    {
        PxDoc px;
        // pxlib takes the field array over and frees it with the document
        auto* fields = static_cast<pxfield_t*>(px.doc->malloc(px.doc, 6 * sizeof(pxfield_t), "fields"));
        const char* names[] = {"Codice", "Qta", "Giorno", "Prezzo", "Attivo", "Importo"};
        const char types[] = {pxfAlpha, pxfShort, pxfDate, pxfNumber, pxfLogical, pxfLong};
        const int sizes[] = {10, 2, 4, 8, 1, 4};
        for (int i = 0; i < 6; ++i) {
            fields[i].px_fname = PX_strdup(px.doc, names[i]);
            fields[i].px_ftype = types[i];
            fields[i].px_flen = sizes[i];
            fields[i].px_fdc = 0;
        }
        ASSERT_EQ(PX_create_file(px.doc, fields, 6, dir.file("PXTAB.DB").c_str(), pxfFileTypNonIndexDB), 0);
        PX_set_parameter(px.doc, "codepage", "1252");
        for (int r = 0; r < 300; ++r) {
            std::vector<char> rec(std::size_t(PX_get_recordsize(px.doc)), 0);
            char code[16];
            std::snprintf(code, sizeof code, "ART%03d", r);
            PX_put_data_alpha(px.doc, rec.data(), 10, code);
            PX_put_data_short(px.doc, rec.data() + 10, 2, short(r - 100));
            PX_put_data_long(px.doc, rec.data() + 12, 4, 733000 + r);
            PX_put_data_double(px.doc, rec.data() + 16, 8, r * 1.25);
            PX_put_data_byte(px.doc, rec.data() + 24, 1, r % 2 ? 1 : 0);
            PX_put_data_long(px.doc, rec.data() + 25, 4, r * 1000);
            ASSERT_GE(PX_put_record(px.doc, rec.data()), 0);
        }
    }
    Table t;
    t.open(dir.str(), "PXTAB.DB");
    EXPECT_FALSE(t.keyed());
    EXPECT_EQ(t.recordCount(), 300);
    DecimalSeparatorScope comma(',');
    int r = 0;
    for (t.first(); !t.eof(); t.next(), ++r) {
        char code[16];
        std::snprintf(code, sizeof code, "ART%03d", r);
        ASSERT_EQ(t.field("Codice").asText(), code);
        EXPECT_EQ(t.field("Qta").asInteger(), r - 100);
        EXPECT_EQ(t.field("Giorno").asDate(), Date::fromDayNumber(733000 + r));
        EXPECT_EQ(t.field("Prezzo").asText(), floatToText(r * 1.25));
        EXPECT_EQ(t.field("Attivo").asText(), r % 2 ? "True" : "False");
        EXPECT_EQ(t.field("Importo").asInteger(), r * 1000);
    }
    EXPECT_EQ(r, 300);
}

// Every record as pxlib decodes it.
std::vector<std::string> pxlibRows(const std::string& path) {
    std::vector<std::string> out;
    PxDoc px;
    if (PX_open_file(px.doc, path.c_str()) != 0) {
        ADD_FAILURE() << "pxlib cannot open " << path;
        return out;
    }
    const int n = PX_get_num_records(px.doc);
    const int nf = PX_get_num_fields(px.doc);
    std::vector<char> rec(std::size_t(PX_get_recordsize(px.doc)));
    for (int r = 0; r < n; ++r) {
        if (!PX_get_record(px.doc, r, rec.data())) {
            ADD_FAILURE() << "pxlib cannot read record " << r;
            break;
        }
        std::string line;
        int off = 0;
        for (int f = 0; f < nf; ++f) {
            pxfield_t* fd = PX_get_field(px.doc, f);
            char* p = rec.data() + off;
            if (f) line += "|";
            if (fd->px_ftype == pxfAlpha) {
                char* s = nullptr;
                if (PX_get_data_alpha(px.doc, p, fd->px_flen, &s) > 0 && s) {
                    line += s;
                    px.doc->free(px.doc, s);
                }
            } else if (fd->px_ftype == pxfLong) {
                long v = 0;
                if (PX_get_data_long(px.doc, p, fd->px_flen, &v) > 0) line += std::to_string(v);
            } else if (fd->px_ftype == pxfNumber) {
                double v = 0;
                if (PX_get_data_double(px.doc, p, fd->px_flen, &v) > 0) line += floatToText(v, ',');
            }
            off += fd->px_flen;
        }
        out.push_back(line);
    }
    return out;
}

TEST(LegacyPxlib, PxlibReadsOurTablesAlsoAfterAKeyChange) {
    TempFolder dir;
    std::string d = "table ART.DB blocksize 1024\nfield Codice A12 key\nfield Pezzi I\nfield Prezzo N\nindex Pezzi\n";
    for (int i = 0; i < 150; ++i)
        d += "row K" + std::to_string(1000 + i * 7 % 150) + "|" + std::to_string(i) + "|" + std::to_string(i) + ",25\n";
    test::makeTables(dir, d);
    Table t;
    t.open(dir.str(), "ART.DB");
    DecimalSeparatorScope comma(',');
    EXPECT_EQ(pxlibRows(dir.file("ART.DB")), test::rows(t));

    ASSERT_TRUE(t.findKey({std::string("K1003")}));
    t.edit();
    t.field("Codice").setText("K1100x");
    t.post();
    ASSERT_TRUE(t.findKey({std::string("K1149")}));
    t.edit();
    t.field("Codice").setText("A0");
    t.post();
    const auto ours = test::rows(t);
    ASSERT_EQ(ours.size(), 150u);
    EXPECT_EQ(ours.front().substr(0, 3), "A0|");
    EXPECT_EQ(pxlibRows(dir.file("ART.DB")), ours);

    // the primary index file is readable too and has one entry per data block
    PxDoc px;
    ASSERT_EQ(PX_open_file(px.doc, dir.file("ART.PX").c_str()), 0);
    EXPECT_GT(PX_get_num_records(px.doc), 1);
}

}  // namespace
}  // namespace brivona::legacy
