#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/format.h"
#include "legacy/legacy.h"
#include "support.h"

namespace brivona::legacy {
namespace {

using test::column;
using test::TempFolder;

const char* kLines = R"(
table LINEE.DB
field Tipo A4 key
field Nome A10 key
field Cartella A40
field Inizio D
field Peso N
row DDT|DDT|MOVORD\DDT|01/02/2007|1,5
row FT|FATTURE|MOVORD\FT|25/03/2007|
row FT|FT2|MOVORD\FT2|26/03/2007|3
row ORDC|ORDINI|L'Aquila|27/03/2007|4
)";

TEST(LegacySql, SupportedFormsAndTheirResults) {
    TempFolder dir;
    test::makeTables(dir, kLines);
    struct Case {
        std::string sql;
        std::vector<std::string> nomi;
    };
    const std::vector<Case> cases = {
        {"SELECT * FROM LINEE.DB", {"DDT", "FATTURE", "FT2", "ORDINI"}},
        {"SELECT * FROM LINEE.DB WHERE Tipo='FT'", {"FATTURE", "FT2"}},
        {"select * from linee.db where Tipo='FT' AND NOME='FT2'", {"FT2"}},
        {"SELECT * FROM LINEE.DB WHERE 1=1 AND Inizio>='03/25/2007' AND Inizio<='03/26/2007'", {"FATTURE", "FT2"}},
        {"SELECT * FROM LINEE.DB WHERE 1=1", {"DDT", "FATTURE", "FT2", "ORDINI"}},
        {"SELECT * FROM LINEE.DB WHERE Peso IS NULL", {"FATTURE"}},
        {"SELECT * FROM LINEE.DB WHERE Peso IS NOT NULL AND Peso>2", {"FT2", "ORDINI"}},
        {"SELECT * FROM LINEE.DB WHERE Peso<>3 AND Peso<4", {"DDT"}},
        {"SELECT Nome, Tipo FROM LINEE WHERE Cartella=" + quoteSqlText("L'Aquila"), {"ORDINI"}},
        {"SELECT * FROM LINEE.DB WHERE Inizio>" + sqlDate(Date{2007, 3, 26}) + ";", {"ORDINI"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        Query q;
        q.open(dir.str(), c.sql);
        EXPECT_EQ(q.recordCount(), std::int64_t(c.nomi.size()));
        EXPECT_EQ(column(q, "NOME"), c.nomi);
    }
    Query q;
    q.open(dir.str(), "SELECT Nome, Tipo FROM LINEE.DB WHERE Tipo='DDT'");
    ASSERT_EQ(q.fieldCount(), 2);
    EXPECT_EQ(q.fieldInfo(0).name, "Nome");
    EXPECT_FALSE(q.hasField("Cartella"));
    EXPECT_EQ(q.recNo(), 1);
    q.next();
    EXPECT_TRUE(q.eof());
}

TEST(LegacySql, RefusedStatementsSayWhy) {
    TempFolder dir;
    test::makeTables(dir, kLines);
    for (const std::string sql : {"DELETE FROM LINEE.DB", "SELECT * FROM LINEE.DB WHERE Tipo='FT' OR Tipo='DDT'",
                                  "SELECT * FROM LINEE.DB ORDER BY Nome", "SELECT * FROM LINEE.DB WHERE Manca=1",
                                  "SELECT * FROM LINEE.DB WHERE Inizio>='25/03/2007'",
                                  "SELECT * FROM LINEE.DB WHERE Tipo='FT"}) {
        SCOPED_TRACE(sql);
        Query q;
        try {
            q.open(dir.str(), sql);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("Istruzione SQL non supportata: "), std::string::npos) << e.what();
        }
    }
    Query q;
    EXPECT_THROW(q.open(dir.str(), "SELECT * FROM MANCA.DB"), Error);
}

// ------------------------------------------------------------------ editing

std::string journal() {
    std::string d = R"(
table PCONTI.DB blocksize 1024
field Codice A11 key
field SottoConto A10
field Descrizione A30
index SottoConto
)";
    for (int i = 10; i < 90; ++i)
        d += "row 0401" + std::to_string(i) + "|C" + std::to_string(i) + "|Conto " + std::to_string(i) + "\n";
    d += R"(
table PNOTAMOV.DB blocksize 1024
field Riga I key
field Conto A11
field Importo N
index Conto
)";
    for (int i = 1; i <= 120; ++i)
        d += "row " + std::to_string(i) + "|0401" + std::to_string(10 + i % 3) + "|" + std::to_string(i) + "\n";
    return d;
}

TEST(LegacyEdit, NonKeyFieldIsWrittenInPlace) {
    TempFolder dir;
    test::makeTables(dir, journal());
    Table t;
    t.open(dir.str(), "PCONTI.DB");
    ASSERT_TRUE(t.findKey({std::string("040150")}));
    t.edit();
    t.field("Descrizione").setText("Cassa à");
    t.post();
    EXPECT_EQ(t.field("Descrizione").asText(), "Cassa à");
    Table again;
    again.open(dir.str(), "pconti.db");
    ASSERT_TRUE(again.findKey({std::string("040150")}));
    EXPECT_EQ(again.field("Descrizione").asText(), "Cassa à");
    EXPECT_EQ(again.recordCount(), 80);
}

TEST(LegacyEdit, PrimaryKeyChangeMovesTheRecordAndKeepsTheTableKeyed) {
    TempFolder dir;
    test::makeTables(dir, journal());
    Table t;
    t.open(dir.str(), "PCONTI.DB");
    ASSERT_TRUE(t.findKey({std::string("040112")}));
    t.edit();
    t.field("Codice").setText("0401999");
    t.field("SottoConto").setText("N999");
    t.post();
    EXPECT_EQ(t.field("Codice").asText(), "0401999");  // follows the record
    EXPECT_FALSE(t.findKey({std::string("040112")}));
    ASSERT_TRUE(t.findKey({std::string("0401999")}));
    EXPECT_EQ(t.field("SottoConto").asText(), "N999");

    Table again;
    again.open(dir.str(), "PCONTI.DB");
    const auto codes = column(again, "Codice");
    EXPECT_EQ(codes.size(), 80u);
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    EXPECT_EQ(codes.back(), "0401999");
    again.setIndex("SottoConto");
    const auto subs = column(again, "SottoConto");
    EXPECT_TRUE(std::is_sorted(subs.begin(), subs.end()));
    EXPECT_EQ(subs.back(), "N999");

    // a key already present is refused and nothing changes
    ASSERT_TRUE(t.findKey({std::string("040120")}));
    t.edit();
    t.field("Codice").setText("040121");
    EXPECT_THROW(t.post(), Error);
    t.cancel();
    Table third;
    third.open(dir.str(), "PCONTI.DB");
    EXPECT_EQ(column(third, "Codice"), codes);
}

TEST(LegacyEdit, SecondaryIndexFieldChangedOverARangeVisitsEachRecordOnce) {
    TempFolder dir;
    test::makeTables(dir, journal());
    Table t;
    t.open(dir.str(), "PNOTAMOV.DB");
    t.setIndex("Conto");
    t.setRange({std::string("040111")});
    EXPECT_EQ(t.recordCount(), 40);
    std::vector<std::int64_t> visited;
    for (t.first(); !t.eof(); t.next()) {
        visited.push_back(t.field("Riga").asInteger());
        t.edit();
        t.field("Conto").setText("040110");  // moves before the range in index order
        t.post();
    }
    EXPECT_EQ(visited.size(), 40u);
    EXPECT_TRUE(std::is_sorted(visited.begin(), visited.end()));
    t.setRange({std::string("040111")});
    EXPECT_EQ(t.recordCount(), 0);
    t.setRange({std::string("040110")});
    EXPECT_EQ(t.recordCount(), 80);

    // the index files were rebuilt: a fresh reader sees the same
    Table again;
    again.open(dir.str(), "PNOTAMOV.DB");
    again.setIndex("Conto");
    const auto contos = column(again, "Conto");
    EXPECT_EQ(std::count(contos.begin(), contos.end(), "040110"), 80);
    EXPECT_TRUE(std::is_sorted(contos.begin(), contos.end()));
}

TEST(LegacyEdit, PrimaryKeyChangesWhileWalkingAnotherIndex) {
    TempFolder dir;
    test::makeTables(dir, journal());
    Table t;
    t.open(dir.str(), "PNOTAMOV.DB");
    t.setIndex("Conto");
    t.setRange({std::string("040112")});
    std::int64_t n = 0;
    for (t.first(); !t.eof(); t.next()) {
        ++n;
        t.edit();
        t.field("Riga").setValue(t.field("Riga").asInteger() + 1000);
        t.post();
    }
    EXPECT_EQ(n, 40);
    t.setIndex("");
    const auto righe = column(t, "Riga");
    EXPECT_EQ(righe.size(), 120u);
    EXPECT_EQ(std::count_if(righe.begin(), righe.end(), [](const std::string& r) { return r.size() == 4; }), 40);
}

// ------------------------------------------------------------------ errors

TEST(LegacyErrors, BadFilesGiveClearErrors) {
    TempFolder dir;
    test::makeTables(dir, kLines);
    const std::string good = dir.file("LINEE.DB");
    std::filesystem::copy_file(good, dir.file("TRONCA.DB"));
    // cut inside the records of the first block (a last block stored short
    // but holding all its records is read: see real_tables_test.cpp)
    std::filesystem::resize_file(dir.file("TRONCA.DB"), 0x800 + 20);
    std::filesystem::copy_file(good, dir.file("CORTA.DB"));
    std::filesystem::resize_file(dir.file("CORTA.DB"), 300);
    std::ofstream(dir.file("TESTO.DB")) << "Codice;Descrizione\nART1;Vite\n";
    std::ofstream(dir.file("VUOTO.DB"));
    struct Case {
        const char* file;
        const char* says;
    };
    for (const Case& c : {Case{"TRONCA.DB", "troncat"}, Case{"CORTA.DB", "troncat"},
                          Case{"TESTO.DB", "non è una tabella Paradox"}, Case{"VUOTO.DB", "non è una tabella Paradox"},
                          Case{"MANCA.DB", "non esiste"}}) {
        SCOPED_TRACE(c.file);
        Table t;
        try {
            t.open(dir.str(), c.file);
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        EXPECT_FALSE(t.isOpen());
    }
    EXPECT_FALSE(Table::exists(dir.str(), "MANCA.DB"));
    EXPECT_TRUE(Table::exists(dir.str(), "linee"));
    releaseUnusedConnections();
}

}  // namespace
}  // namespace brivona::legacy
