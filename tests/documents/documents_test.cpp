// The document family on real Paradox tables and a real embedded company
// database: which headers a run takes and in which order, how rows find their
// header, the party pair, a document that goes in whole or not at all, the
// Salvon details, and the resets with their filters.
#include <gtest/gtest.h>

#include <filesystem>

#include "ImportBDE/documents.h"
#include "common/scripted_ui.h"
#include "common/text.h"
#include "legacy/fixture.h"
#include "session/tabx.h"
#include "support/fbtest.h"

using namespace brivona;
using namespace brivona::importbde;
using legacy::FieldType;
using legacy::FixtureField;
using legacy::FixtureTable;
namespace doc = brivona::importbde::documents;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A legacy table of `count` fields: the named ones with their types, the
// others "P<n>" Alpha 20; the first `keys` fields form the primary key.
FixtureTable table(const std::string& file, int count, int keys,
                     const std::map<int, std::pair<std::string, FieldType>>& named) {
    FixtureTable t;
    t.file = file;
    for (int i = 0; i < count; ++i) {
        FixtureField f;
        auto it = named.find(i);
        f.name = it != named.end() ? it->second.first : "P" + std::to_string(i);
        f.type = it != named.end() ? it->second.second : FieldType::Alpha;
        f.size = f.type == FieldType::Alpha ? 20 : 0;
        f.key = i < keys;
        t.fields.push_back(f);
    }
    return t;
}

// A record of `count` empty values with some positions set.
std::vector<std::string> record(int count, const std::map<int, std::string>& values) {
    std::vector<std::string> r(count);
    for (const auto& [p, v] : values) r[p] = v;
    return r;
}

// Delivery notes in the base layout: date, number, key; party code at 3,
// RagSocDest at 4, a date at 11, a number column (PESO) at 16, the legacy
// document type at 26, NUMEROFATTURA at 48 (the tests put the key there).
constexpr int kDdtFields = 49;
FixtureTable ddtHeaders(const std::string& file) {
    FixtureTable t = table(file, kDdtFields, 3,
                             {{0, {"DataDocumento", FieldType::Date}},
                              {1, {"NDocumento", FieldType::Long}},
                              {2, {"Codice", FieldType::Long}},
                              {11, {"DataInizioTrasp", FieldType::Date}},
                              {47, {"DataFattura", FieldType::Date}}});
    t.indexes.push_back({"NDocumento", {"NDocumento"}});
    return t;
}
std::vector<std::string> header(const std::string& date, int number, int code,
                                std::map<int, std::string> others = {}) {
    others[0] = date;
    others[1] = std::to_string(number);
    others[2] = std::to_string(code);
    others[48] = std::to_string(code);
    return record(kDdtFields, others);
}

// Rows of delivery notes: header key, row number, article, ..., CODIVA at 15.
constexpr int kDdtRowFields = 16;
FixtureTable ddtRows(const std::string& file) {
    return table(file, kDdtRowFields, 2,
                   {{0, {"CodiceDocumento", FieldType::Long}},
                    {1, {"NRiga", FieldType::Short}},
                    {10, {"PrezzoUnitario", FieldType::Number}}});
}
std::vector<std::string> row(int code, int rowNumber, const std::string& article,
                             std::map<int, std::string> others = {}) {
    others[0] = std::to_string(code);
    others[1] = std::to_string(rowNumber);
    others[2] = article;
    return record(kDdtRowFields, others);
}

struct Series {
    std::string name, kind, path, rowsPath, rowsName;
};

// A session of user 1 on a host folder with its company database and a
// legacy archive; the test is the window the runs report to.
class Documents : public ::testing::Test, public RunHost {
protected:
    test::TestHost host;
    ScriptedUi ui_;
    std::unique_ptr<TTabXForm> session_;
    std::string workDir;

    void SetUp() override {
        workDir = host.dir() + "legacy/";
        std::filesystem::create_directories(workDir);
        session_ = std::make_unique<TTabXForm>(ui_);
        session_->SetUserPerNum(1);
        session_->Inserisci("SFT", "Archivio", "", session_->CaricaParametro("Archivio"), "", "", "", "", "1");
        session_->Inserisci("SFT", "DirectoryDiLavoro", "", workDir, "", "", "", "", "1");
        session_->ConnettiDatabase1("Archivio");
        ASSERT_TRUE(session_->IBDatabase1.connected());
    }

    // RunHost
    TTabXForm& session() override { return *session_; }
    Ui& ui() override { return ui_; }
    void logAppend(const std::string& line) override { ui_.logAppend("MemoLog", line); }
    void logClear() override { ui_.logClear("MemoLog"); }
    void setProgress(int percent) override { ui_.progress("ProgressDati", percent); }

    void write(const std::string& folder, const FixtureTable& t) {
        std::filesystem::create_directories(workDir + folder);
        legacy::writeFixtureTable(workDir + folder, t);
    }
    void linee(const std::vector<Series>& series) {
        FixtureTable t = table("LINEE.DB", 5, 1,
                                 {{0, {"Nome", FieldType::Alpha}},
                                  {1, {"Tipo", FieldType::Alpha}},
                                  {2, {"Path", FieldType::Alpha}},
                                  {3, {"PathRighe", FieldType::Alpha}},
                                  {4, {"NomeRighe", FieldType::Alpha}}});
        for (auto& f : t.fields) f.size = 40;
        for (const auto& s : series) t.rows.push_back({s.name, s.kind, s.path, s.rowsPath, s.rowsName});
        write("INITAB/LINEE", t);
    }
    // One DDT series "BOLLE" with the given headers and rows.
    void bolle(const Rows& headers, const Rows& rows) {
        linee({{"BOLLE", "DDT", "BOLLE\\", "BOLLE\\RIGHE\\", "RBOLLE"}});
        FixtureTable t = ddtHeaders("BOLLE.DB");
        t.rows = headers;
        write("BOLLE", t);
        FixtureTable r = ddtRows("RBOLLE.DB");
        r.rows = rows;
        write("BOLLE/RIGHE", r);
    }

    void runFamily(const std::string& button, const doc::Filters& f = {}) {
        const doc::Family* m = doc::family(button);
        ASSERT_NE(m, nullptr) << button;
        ui_.clearRecords();
        doc::importFamily(*this, *m, f);
    }
    // Reads on the session's connection in a transaction of their own (no
    // attachment per read), each column as text, NULL as "<null>".
    Rows query(const std::string& sql) {
        fb::Transaction tr(session_->IBDatabase1, {"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
        fb::Statement st(tr, sql);
        st.execute();
        Rows out;
        while (st.next()) {
            out.emplace_back();
            for (int i = 0; i < st.columnCount(); ++i) out.back().push_back(st.isNull(i) ? "<null>" : st.asString(i));
        }
        st.close();
        tr.commit();
        return out;
    }
    std::string single(const std::string& sql) {
        const Rows r = query(sql);
        return r.empty() || r[0].empty() ? std::string() : r[0][0];
    }
    void exec(const std::string& sql) {
        fb::Transaction tr(session_->IBDatabase1);
        fb::Statement(tr, sql).execute();
        tr.commit();
    }
    std::vector<std::string> log() const { return ui_.log(); }
    bool logHasLine(const std::string& line) const {
        for (const auto& l : ui_.log())
            if (l == line) return true;
        return false;
    }
};

// --- The member table ----------------------------------------------------------

TEST(DocumentFamilies, EveryStatementHasOneValuePerColumn) {
    ASSERT_EQ(doc::families().size(), 17u);
    for (const auto& m : doc::families()) {
        const doc::Target& d = doc::target(m.kind);
        for (const auto& [statement, table] : {std::pair{&m.rows, d.rowsTable}, std::pair{&m.header, d.headerTable}}) {
            // The writer refuses column lines that do not name one column per row.
            try {
                const InsertWriter w = statement->writer(table);
                EXPECT_EQ(w.columns().size(), statement->columns.size());
                // The identifier first, supplied by the run.
                EXPECT_EQ(w.columns().front().source, Source::Supplied) << m.button;
                EXPECT_TRUE(startsWith(w.sql(), std::string("INSERT INTO ") + table + " (")) << m.button;
                // The column lines, then one value per line, ")" on a line of its own.
                std::string expected = join(statement->lines, "\n") + "\n";
                for (size_t i = 1; i < statement->columns.size(); ++i) expected += "?,\n";
                EXPECT_EQ(w.sql(), expected + "?\n)") << m.button;
            } catch (const std::logic_error& e) {
                ADD_FAILURE() << m.button << " " << table << ": " << e.what();
            }
        }
    }
}

// --- Range selection -------------------------------------------------------------

TEST_F(Documents, RangeSelectionChoosesTheHeadersAndTheirOrder) {
    // key: date, number
    //  1: 10/01/2020  5     5: 01/03/2021  3
    //  2: 10/01/2020  7     6: 01/01/1919  2   (before the open start)
    //  3: 15/02/2020  1     7: 01/01/2999  4   (after today, the open end)
    //  4: 15/02/2020  9
    bolle({header("10/01/2020", 5, 1), header("10/01/2020", 7, 2), header("15/02/2020", 1, 3),
           header("15/02/2020", 9, 4), header("01/03/2021", 3, 5), header("01/01/1919", 2, 6),
           header("01/01/2999", 4, 7)},
          {});
    struct Case {
        doc::Filters filters;
        std::string keys;  // NUMEROFATTURA in identifier order
    };
    const std::vector<Case> cases = {
        {{"", "", "", ""}, "3 6 5 7 1 2 4"},  // index NDocumento
        {{"", "", "3", ""}, "5 7 1 2 4"},
        {{"", "", "", "5"}, "3 6 5 7 1"},
        {{"", "", "3", "7"}, "5 7 1 2"},
        {{"15/02/2020", "", "", ""}, "3 4 5"},  // up to today
        {{"10/01/2020", "", "6", ""}, "2 3 4 5"},
        {{"10/01/2020", "", "", "5"}, "1 2 3 4 5"},
        {{"", "15/02/2020", "", ""}, "1 2 3 4"},  // from 01/01/1920
        {{"", "15/02/2020", "", "5"}, "1 2 3"},
        {{"", "15/02/2020", "6", ""}, "1 2 3 4"},
        {{"10/01/2020", "15/02/2020", "", ""}, "1 2 3 4"},
        {{"10/01/2020", "15/02/2020", "6", ""}, "2 3 4"},
        {{"10/01/2020", "15/02/2020", "", "5"}, "1 2 3"},
        {{"10/01/2020", "15/02/2020", "6", "5"}, "2 3"},
    };
    for (const auto& c : cases) {
        exec("DELETE FROM DDT");
        runFamily("ButtonImportDDT", c.filters);
        std::vector<std::string> keys;
        for (const auto& r : query("SELECT NUMEROFATTURA FROM DDT ORDER BY ID")) keys.push_back(r[0]);
        EXPECT_EQ(join(keys, " "), c.keys)
            << c.filters.dateFrom << "|" << c.filters.dateTo << "|" << c.filters.numberFrom << "|" << c.filters.numberTo;
        EXPECT_TRUE(ui_.shown("Importazione completata"));
    }
}

TEST_F(Documents, ABadTypedDateStopsTheImportBeforeAnything) {
    bolle({header("10/01/2020", 5, 1)}, {});
    runFamily("ButtonImportDDT", {"32/13/2020", "", "", ""});
    EXPECT_TRUE(ui_.errorShown());
    EXPECT_EQ(single("SELECT COUNT(*) FROM DDT"), "0");
    EXPECT_EQ(single("SELECT GEN_ID(IDDDTCOUNTER, 0) FROM RDB$DATABASE"), "0");
}

// --- Rows, values, party pair -------------------------------------------------------

TEST_F(Documents, RowsGoToTheirOwnHeaderAndValuesTakeTheirForms) {
    bolle({header("10/01/2020", 1, 10, {{3, "F001"}, {26, "FORNITORE"}, {4, "l'articolo"}, {11, "12/01/2020"}}),
           header("11/01/2020", 2, 20, {{3, "C001"}, {26, "fornitore"}}),
           header("12/01/2020", 3, 30, {{26, "CLIENTE"}})},
          {row(10, 1, "A1", {{5, "vite d'acciaio"}, {10, "12,5"}, {15, "22"}}), row(10, 2, "A2"),
           row(20, 1, "B1"), row(99, 1, "ORFANA")});
    runFamily("ButtonImportDDT");
    EXPECT_TRUE(ui_.shown("Importazione completata"));
    EXPECT_EQ(log(), std::vector<std::string>{});

    const Rows headers = query(
        "SELECT NUMEROFATTURA, LINEA, NDOCUMENTO, DATADOCUMENTO, CODICECLIENTE, CODICEFORNITORE, RAGSOCDEST, "
        "DATAINIZIOTRASP, TIPODOCUMENTO FROM DDT ORDER BY ID");
    const Rows expected = {
        {"10", "BOLLE", "1", "10/01/2020", "<null>", "F001", "l\xC2\xB4" "articolo", "12/01/2020", "FORNITORE"},
        {"20", "BOLLE", "2", "11/01/2020", "C001", "<null>", "<null>", "<null>", "fornitore"},
        {"30", "BOLLE", "3", "12/01/2020", "", "<null>", "<null>", "<null>", "CLIENTE"},
    };
    EXPECT_EQ(headers, expected);

    const Rows rows = query(
        "SELECT D.NUMEROFATTURA, R.NRIGA, R.CODICEARTICOLO, R.DESCRIZIONE, R.PREZZOUNITARIO, R.CODIVA "
        "FROM RIGHEDDT R JOIN DDT D ON D.ID = R.CODICEDOCUMENTO ORDER BY D.ID, R.NRIGA");
    const Rows expectedRows = {
        {"10", "1", "A1", "vite d\xC2\xB4" "acciaio", "12,5", "22"},
        {"10", "2", "A2", "<null>", "<null>", "<null>"},
        {"20", "1", "B1", "<null>", "<null>", "<null>"},
    };
    EXPECT_EQ(rows, expectedRows);
    EXPECT_EQ(single("SELECT COUNT(*) FROM RIGHEDDT"), "3");
}

// A document goes in whole or not at all: a header the database refuses
// leaves no rows behind, a refused row keeps its header out; the others go on.
TEST_F(Documents, AFailingStatementLeavesNothingOfItsDocument) {
    bolle({header("10/01/2020", 1, 10), header("11/01/2020", 2, 20, {{16, "pesante"}}),  // PESO not a number
           header("12/01/2020", 3, 30), header("13/01/2020", 4, 40)},
          {row(10, 1, "A1"), row(20, 1, "B1"), row(20, 2, "B2"), row(30, 1, "C1", {{8, "tanti"}}),
           row(30, 2, "C2"), row(40, 1, "D1")});
    runFamily("ButtonImportDDT");
    EXPECT_TRUE(ui_.shown("Importazione completata"));
    EXPECT_EQ(query("SELECT NUMEROFATTURA, ID FROM DDT ORDER BY ID"), (Rows{{"10", "1"}, {"40", "4"}}));
    EXPECT_EQ(query("SELECT CODICEARTICOLO FROM RIGHEDDT ORDER BY CODICEARTICOLO"), (Rows{{"A1"}, {"D1"}}));

    const auto l = log();
    ASSERT_FALSE(l.empty());
    EXPECT_TRUE(startsWith(l.front(), "Errore interno: INSERT INTO DDT (ID, LINEA,")) << l.front();
    EXPECT_TRUE(logHasLine("'pesante',"));
    EXPECT_TRUE(logHasLine("'tanti',")) << join(l, "\n");
    EXPECT_TRUE(logHasLine("Documento 3 della serie BOLLE non importato: righe con errori"));
}

// --- Failures of the legacy side ----------------------------------------------------------

TEST_F(Documents, AHeaderTableThatCannotBeOpenedEndsTheRunAndRollsItBack) {
    linee({{"BOLLE", "DDT", "BOLLE\\", "BOLLE\\RIGHE\\", "RBOLLE"},
           {"ZMANCA", "DDT", "ZMANCA\\", "ZMANCA\\", "RZMANCA"}});
    FixtureTable t = ddtHeaders("BOLLE.DB");
    t.rows = {header("10/01/2020", 1, 10)};
    write("BOLLE", t);
    FixtureTable r = ddtRows("RBOLLE.DB");
    r.rows = {row(10, 1, "A1")};
    write("BOLLE/RIGHE", r);

    runFamily("ButtonImportDDT");
    EXPECT_TRUE(logHasLine("La tabella ZMANCA non è stata trovata")) << join(log(), "\n");
    EXPECT_TRUE(ui_.errorShown());
    EXPECT_FALSE(ui_.shown("Importazione completata"));
    // Nothing of the run is left pending: a later commit on the connection
    // brings nothing in.
    session_->IBTransaction1.commitRetaining();
    EXPECT_EQ(single("SELECT COUNT(*) FROM DDT"), "0");
    EXPECT_EQ(single("SELECT COUNT(*) FROM RIGHEDDT"), "0");
}

// --- Salvon ------------------------------------------------------------------------

TEST_F(Documents, SalvonSkipsRowsWithoutNumberAndWritesItsSeriesCode) {
    linee({{"FATTURE", "FT", "FT\\", "FT\\", "RFATTURE"}, {"FT2", "FT", "FT2\\", "FT2\\", "RFT2"}});
    FixtureTable t = table("FATTURE.DB", 78, 3,
                             {{0, {"DataDocumento", FieldType::Date}},
                              {1, {"NDocumento", FieldType::Long}},
                              {2, {"Codice", FieldType::Long}}});
    t.rows = {record(78, {{0, "10/01/2020"}, {1, "7"}, {2, "1"}, {3, "FATTURA"}, {4, "C001"}})};
    write("FT", t);
    FixtureTable r = table("RFATTURE.DB", 9, 2,
                             {{0, {"Riferimento", FieldType::Long}}, {1, {"NRiga", FieldType::Short}}});
    r.rows = {record(9, {{0, "1"}, {2, "SENZA"}}), record(9, {{0, "1"}, {1, "1"}, {2, "A1"}, {8, "22"}})};
    write("FT", r);

    runFamily("ButtonFattureSalvon");
    EXPECT_TRUE(ui_.shown("Importazione completata"));
    EXPECT_EQ(log(), std::vector<std::string>{"NRiga NULL per il documento 1"});
    EXPECT_EQ(query("SELECT LINEA, NDOCUMENTO, TIPODOCUMENTO, CODICECLIENTE FROM FATTURE"),
              (Rows{{"FT01", "7", "FATTURA", "C001"}}));
    EXPECT_EQ(query("SELECT NRIGA, CODICEARTICOLO, CODIVA FROM RIGHE"), (Rows{{"1", "A1", "22"}}));
}

// --- Resets -------------------------------------------------------------------------------

class Resets : public Documents {
protected:
    void SetUp() override {
        Documents::SetUp();
        seedDocuments();
    }
    // Three documents of every kind, two rows each (and nothing else),
    // written and committed on the session's own transaction.
    void seedDocuments() {
        fb::Transaction& tr = session_->IBTransaction1;
        auto exec = [&](const std::string& sql, const fb::Params& p = {}) { fb::Statement(tr, sql).execute(p); };
        const std::vector<std::pair<std::string, std::string>> docs = {
            {"2020-01-10", "1"}, {"2020-02-15", "2"}, {"2020-03-20", "3"}};
        for (auto kind : {doc::Kind::DDT, doc::Kind::FT, doc::Kind::ORDC, doc::Kind::ORDF}) {
            const auto& d = doc::target(kind);
            exec(std::string("DELETE FROM ") + d.rowsTable);
            exec(std::string("DELETE FROM ") + d.headerTable);
            int id = 0;
            for (const auto& [date, number] : docs) {
                ++id;
                exec(std::string("INSERT INTO ") + d.headerTable + " (ID, DATADOCUMENTO, NDOCUMENTO) VALUES (?, ?, ?)",
                     {std::to_string(id), date, number});
                for (int n = 1; n <= 2; ++n)
                    exec(std::string("INSERT INTO ") + d.rowsTable + " (" + d.reference + ", NRIGA) VALUES (?, ?)",
                         {std::to_string(id), std::to_string(n)});
            }
        }
        tr.commit();
    }
    // Identifiers left in the header table, and the headers their rows name.
    std::string remaining(doc::Kind kind) {
        const auto& d = doc::target(kind);
        std::vector<std::string> out;
        for (const auto& r : query(std::string("SELECT ID FROM ") + d.headerTable + " ORDER BY ID")) out.push_back(r[0]);
        std::vector<std::string> rows;
        for (const auto& r : query(std::string("SELECT DISTINCT ") + d.reference + " FROM " + d.rowsTable + " ORDER BY 1"))
            rows.push_back(r[0]);
        return join(out, " ") + " / " + join(rows, " ");
    }
};

TEST_F(Resets, EachResetHonoursItsFilters) {
    struct Case {
        doc::Kind kind;
        doc::Filters filters;
        std::string remaining;
    };
    const std::vector<Case> cases = {
        {doc::Kind::DDT, {"01/02/2020", "29/02/2020", "", ""}, "1 3 / 1 3"},
        {doc::Kind::DDT, {"15/02/2020", "", "", ""}, "1 / 1"},
        {doc::Kind::DDT, {"", "", "", "1"}, "2 3 / 2 3"},
        {doc::Kind::DDT, {"", "", "2", "3"}, "1 / 1"},
        {doc::Kind::FT, {"", "15/02/2020", "2", ""}, "1 3 / 1 3"},
        {doc::Kind::FT, {"", "", "", ""}, " / "},
        // Orders ignore the numbers: with only numbers every order goes.
        {doc::Kind::ORDC, {"", "", "2", "2"}, " / "},
        {doc::Kind::ORDF, {"", "", "1", ""}, " / "},
        {doc::Kind::ORDC, {"10/01/2020", "10/01/2020", "3", "3"}, "2 3 / 2 3"},
    };
    for (const auto& c : cases) {
        seedDocuments();
        ui_.clearRecords();
        doc::reset(*this, c.kind, c.filters);
        EXPECT_TRUE(ui_.shown("Azzeramento completato"));
        EXPECT_EQ(remaining(c.kind), c.remaining)
            << doc::target(c.kind).headerTable << " " << c.filters.dateFrom << "|" << c.filters.dateTo << "|"
            << c.filters.numberFrom << "|" << c.filters.numberTo;
    }
}

TEST_F(Resets, ABadDateDeletesNothing) {
    doc::reset(*this, doc::Kind::DDT, {"01/02/2020", "31/02/2020", "", ""});
    EXPECT_TRUE(ui_.shown("La data \"31/02/2020\" non è valida"));
    EXPECT_FALSE(ui_.shown("Azzeramento completato"));
    EXPECT_EQ(remaining(doc::Kind::DDT), "1 2 3 / 1 2 3");
}

TEST(ResetStatements, ValuesAreBoundNotPasted) {
    const auto statements = doc::resetStatements(doc::Kind::DDT, {"01/02/2020", "", "1'0", "20"});
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[0].sql,
              "DELETE FROM RIGHEDDT WHERE 1=1\n"
              "AND CODICEDOCUMENTO IN (SELECT ID FROM DDT WHERE DATADOCUMENTO>=?)\n"
              "AND CODICEDOCUMENTO IN (SELECT ID FROM DDT WHERE NDOCUMENTO>=? AND NDOCUMENTO<=?)");
    EXPECT_EQ(statements[1].sql,
              "DELETE FROM DDT WHERE 1=1\nAND DATADOCUMENTO>=?\nAND (NDOCUMENTO>=? AND NDOCUMENTO<=?)");
    EXPECT_EQ(statements[1].params, (fb::Params{"2020-02-01", "1'0", "20"}));
}

}  // namespace
