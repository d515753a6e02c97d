// The document family on real Paradox tables and a real embedded company
// database: which headers a run takes and in which order, how rows find their
// header, the party pair, a document that goes in whole or not at all, the
// Salvon details, and the resets with their filters.
#include <gtest/gtest.h>

#include <filesystem>

#include "ImportBDE/documents.h"
#include "common/text.h"
#include "support/import_workspace.h"

using namespace brivona;
using namespace brivona::importbde;
using namespace brivona::contract;
using namespace brivona::test;
namespace doc = brivona::importbde::documents;

namespace {

// Delivery notes in the base layout: date, number, key; party code at 3,
// RagSocDest at 4, a date at 11, a number column (PESO) at 16, the legacy
// document type at 26, NUMEROFATTURA at 48 (the tests put the key there).
constexpr int kDdtFields = 49;
// The table has 49 fields, the named ones typed as given. The index on NDocumento sets the order a
// run without filters reads headers in, as the first range case shows.
legacy::FixtureTable ddtHeaders(const std::string& file) {
    legacy::FixtureTable t = legacyTable(
        file, positionalFields(kDdtFields, 3,
                               {{0, "DataDocumento D"}, {1, "NDocumento I"}, {2, "Codice I"}, {11, "DataInizioTrasp D"},
                                {47, "DataFattura D"}}));
    t.indexes.push_back({"NDocumento", {"NDocumento"}});
    return t;
}
// `others` is taken by value and these four entries are set last, so they override the caller's.
// The code also goes to field 48, where it lands in NUMEROFATTURA and tells which legacy header
// became which DDT row.
std::vector<std::string> header(const std::string& date, int number, int code,
                                std::map<int, std::string> others = {}) {
    others[0] = date;
    others[1] = std::to_string(number);
    others[2] = std::to_string(code);
    others[48] = std::to_string(code);
    return recordAt(kDdtFields, others);
}

// Rows of delivery notes: header key, row number, article, ..., CODIVA at 15.
constexpr int kDdtRowFields = 16;
// Rows are tied to their header by CodiceDocumento, which holds the header's Codice.
legacy::FixtureTable ddtRows(const std::string& file) {
    return legacyTable(file, positionalFields(kDdtRowFields, 2,
                                              {{0, "CodiceDocumento I"}, {1, "NRiga S"}, {10, "PrezzoUnitario N"}}));
}
std::vector<std::string> row(int code, int rowNumber, const std::string& article,
                             std::map<int, std::string> others = {}) {
    others[0] = std::to_string(code);
    others[1] = std::to_string(rowNumber);
    others[2] = article;
    return recordAt(kDdtRowFields, others);
}

// One LINEE record, with its fields in the table's column order: Nome, Tipo, Path, PathRighe,
// NomeRighe.
struct Series {
    std::string name, kind, path, rowsPath, rowsName;
};

// The workspace with the series catalogue LINEE and the document tables it
// names; the runs report to the window.
class Documents : public ImportWorkspace {
protected:
    // LINEE is rewritten whole on every call, so the series of an earlier call are gone after the
    // next one. A series' header table is the file named after Nome inside Path, as the FUORI case
    // shows when BOLLE.DB is renamed.
    void linee(const std::vector<Series>& series) {
        Rows r;
        for (const auto& s : series) r.push_back({s.name, s.kind, s.path, s.rowsPath, s.rowsName});
        writeLegacy("INITAB/LINEE",
                    legacyTable("LINEE.DB", {"Nome A40 key", "Tipo A40", "Path A40", "PathRighe A40", "NomeRighe A40"},
                                r));
    }
    // One DDT series "BOLLE" with the given headers and rows.
    void bolle(const Rows& headers, const Rows& rows) {
        // Paths use backslashes, as LINEE stores them. The header file BOLLE.DB goes to folder
        // BOLLE and the rows file RBOLLE.DB to BOLLE/RIGHE.
        linee({{"BOLLE", "DDT", "BOLLE\\", "BOLLE\\RIGHE\\", "RBOLLE"}});
        legacy::FixtureTable t = ddtHeaders("BOLLE.DB");
        t.rows = headers;
        writeLegacy("BOLLE", t);
        legacy::FixtureTable r = ddtRows("RBOLLE.DB");
        r.rows = rows;
        writeLegacy("BOLLE/RIGHE", r);
    }

    // The family is looked up by its button name and run through importFamily directly, not
    // through the window's button. An unknown name fails through an ASSERT, which leaves only this
    // helper.
    void runFamily(const std::string& button, const doc::Filters& f = {}) {
        const doc::Family* m = doc::family(button);
        ASSERT_NE(m, nullptr) << button;
        TFormImport& window = form();
        ui.clearRecords();
        doc::importFamily(window, *m, f);
    }
};

// --- The member table ----------------------------------------------------------

TEST(DocumentFamilies, EveryStatementHasOneValuePerColumn) {
    // There are 21 families. Each family's header and rows statement, plus its closing row
    // statement where it has one, is checked against its target table.
    ASSERT_EQ(doc::families().size(), 21u);
    for (const auto& m : doc::families()) {
        const doc::Target& d = doc::target(m.kind);
        std::vector<std::pair<const doc::DocumentStatement*, const char*>> statements = {{&m.rows, d.rowsTable},
                                                                                         {&m.header, d.headerTable}};
        if (m.closingRow) statements.push_back({&*m.closingRow, d.rowsTable});
        for (const auto& [statement, table] : statements) {
            // The writer refuses column lines that do not name one column per row.
            try {
                // writer() throws logic_error when the column lines and the columns do not match.
                // The catch reports family and table and moves on to the next statement instead of
                // ending the test.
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
    // Filters are date from, date to, number from, number to. A number bound applies only together
    // with its date: number from limits the headers of the from-date day, number to those of the
    // to-date day, and without that date it is ignored. So with 10/01/2020 and 6, header 1 (number
    // 5) is left out while header 3 (number 1, on a later day) stays.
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
    // DDT is emptied for each case while identifiers keep growing, so ordering by ID gives the
    // order in which the run wrote the headers.
    for (const auto& c : cases) {
        exec("DELETE FROM DDT");
        runFamily("ButtonImportDDT", c.filters);
        std::vector<std::string> keys;
        for (const auto& r : rows("SELECT NUMEROFATTURA FROM DDT ORDER BY ID")) keys.push_back(r[0]);
        EXPECT_EQ(join(keys, " "), c.keys)
            << c.filters.dateFrom << "|" << c.filters.dateTo << "|" << c.filters.numberFrom << "|" << c.filters.numberTo;
        EXPECT_TRUE(ui.shown("Importazione completata"));
    }
}

TEST_F(Documents, ABadTypedDateStopsTheImportBeforeAnything) {
    bolle({header("10/01/2020", 5, 1)}, {});
    // 32/13/2020 is not a date, so the run stops with an error before writing. The log holds only
    // the line below, no DDT row exists and IDDDTCOUNTER never advanced.
    runFamily("ButtonImportDDT", {"32/13/2020", "", "", ""});
    EXPECT_TRUE(ui.errorShown());
    EXPECT_EQ(ui.log(), std::vector<std::string>{"La tabella BOLLE non è stata trovata"});
    EXPECT_EQ(value("SELECT COUNT(*) FROM DDT"), "0");
    EXPECT_EQ(value("SELECT GEN_ID(IDDDTCOUNTER, 0) FROM RDB$DATABASE"), "0");
}

// --- Rows, values, party pair -------------------------------------------------------

TEST_F(Documents, RowsGoToTheirOwnHeaderAndValuesTakeTheirForms) {
    // Field 26 picks the party column. "FORNITORE" puts field 3 into CODICEFORNITORE, while
    // lower-case "fornitore" and "CLIENTE" use CODICECLIENTE, where a missing code becomes an
    // empty string. Row 99 matches no header and is dropped without a log line.
    bolle({header("10/01/2020", 1, 10, {{3, "F001"}, {26, "FORNITORE"}, {4, "l'articolo"}, {11, "12/01/2020"}}),
           header("11/01/2020", 2, 20, {{3, "C001"}, {26, "fornitore"}}),
           header("12/01/2020", 3, 30, {{26, "CLIENTE"}})},
          {row(10, 1, "A1", {{5, "vite d'acciaio"}, {10, "12,5"}, {15, "22"}}), row(10, 2, "A2"),
           row(20, 1, "B1"), row(99, 1, "ORFANA")});
    // The history keeps every progress value. With three headers, 1/3 and 2/3 round to 33 and 67.
    ui.keepProgressHistory();
    runFamily("ButtonImportDDT");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    EXPECT_EQ(ui.log(), std::vector<std::string>{});
    // The bar: cleared at the start, then headers done over headers in range.
    EXPECT_EQ(ui.progressHistory(), (std::vector<int>{0, 33, 67, 100}));

    const Rows headers = rows(
        "SELECT NUMEROFATTURA, LINEA, NDOCUMENTO, DATADOCUMENTO, CODICECLIENTE, CODICEFORNITORE, RAGSOCDEST, "
        "DATAINIZIOTRASP, TIPODOCUMENTO FROM DDT ORDER BY ID");
    // Apostrophes are not stored as written, and the date in field 11 reaches DATAINIZIOTRASP.
    // Values the legacy record leaves empty are read back as <null>.
    const Rows expected = {
        {"10", "BOLLE", "1", "10/01/2020", "<null>", "F001", "l\xC2\xB4" "articolo", "12/01/2020", "FORNITORE"},
        {"20", "BOLLE", "2", "11/01/2020", "C001", "<null>", "<null>", "<null>", "fornitore"},
        {"30", "BOLLE", "3", "12/01/2020", "", "<null>", "<null>", "<null>", "CLIENTE"},
    };
    EXPECT_EQ(headers, expected);

    const Rows rowsRead = rows(
        "SELECT D.NUMEROFATTURA, R.NRIGA, R.CODICEARTICOLO, R.DESCRIZIONE, R.PREZZOUNITARIO, R.CODIVA "
        "FROM RIGHEDDT R JOIN DDT D ON D.ID = R.CODICEDOCUMENTO ORDER BY D.ID, R.NRIGA");
    // Field 5 gives DESCRIZIONE, field 10 the price 12,5 and field 15 CODIVA; unset fields stay
    // NULL.
    const Rows expectedRows = {
        {"10", "1", "A1", "vite d\xC2\xB4" "acciaio", "12,5", "22"},
        {"10", "2", "A2", "<null>", "<null>", "<null>"},
        {"20", "1", "B1", "<null>", "<null>", "<null>"},
    };
    EXPECT_EQ(rowsRead, expectedRows);
    EXPECT_EQ(value("SELECT COUNT(*) FROM RIGHEDDT"), "3");
}

// A document goes in whole or not at all: a header the database refuses
// leaves no rows behind, a refused row keeps its header out; the others go on.
TEST_F(Documents, AFailingStatementLeavesNothingOfItsDocument) {
    // Header 20 fails on PESO, and document 30 fails on field 8 "tanti" of its first row.
    // Documents 10 and 40 go in with identifiers 1 and 4, and identifiers 2 and 3 are not reused.
    bolle({header("10/01/2020", 1, 10), header("11/01/2020", 2, 20, {{16, "pesante"}}),  // PESO not a number
           header("12/01/2020", 3, 30), header("13/01/2020", 4, 40)},
          {row(10, 1, "A1"), row(20, 1, "B1"), row(20, 2, "B2"), row(30, 1, "C1", {{8, "tanti"}}),
           row(30, 2, "C2"), row(40, 1, "D1")});
    runFamily("ButtonImportDDT");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    EXPECT_EQ(rows("SELECT NUMEROFATTURA, ID FROM DDT ORDER BY ID"), (Rows{{"10", "1"}, {"40", "4"}}));
    EXPECT_EQ(rows("SELECT CODICEARTICOLO FROM RIGHEDDT ORDER BY CODICEARTICOLO"), (Rows{{"A1"}, {"D1"}}));

    const auto l = ui.log();
    ASSERT_FALSE(l.empty());
    // The log starts with the refused statement, with its values one per line, so the bad values
    // appear as the lines "'pesante'," and "'tanti',".
    EXPECT_TRUE(startsWith(l.front(), "Errore interno: INSERT INTO DDT (ID, LINEA,")) << l.front();
    EXPECT_TRUE(logHasLine("'pesante',"));
    EXPECT_TRUE(logHasLine("'tanti',")) << join(l, "\n");
    EXPECT_TRUE(logHasLine("Documento 3 della serie BOLLE non importato: righe con errori"));
}

// --- Failures of the legacy side ----------------------------------------------------------

TEST_F(Documents, AHeaderTableThatCannotBeOpenedEndsTheRunAndRollsItBack) {
    // ZMANCA, listed after BOLLE, names a table that does not exist, while BOLLE can be read
    // whole.
    linee({{"BOLLE", "DDT", "BOLLE\\", "BOLLE\\RIGHE\\", "RBOLLE"},
           {"ZMANCA", "DDT", "ZMANCA\\", "ZMANCA\\", "RZMANCA"}});
    legacy::FixtureTable t = ddtHeaders("BOLLE.DB");
    t.rows = {header("10/01/2020", 1, 10)};
    writeLegacy("BOLLE", t);
    legacy::FixtureTable r = ddtRows("RBOLLE.DB");
    r.rows = {row(10, 1, "A1")};
    writeLegacy("BOLLE/RIGHE", r);

    runFamily("ButtonImportDDT");
    EXPECT_TRUE(logHasLine("La tabella ZMANCA non è stata trovata")) << join(ui.log(), "\n");
    EXPECT_TRUE(ui.errorShown());
    EXPECT_FALSE(ui.shown("Importazione completata"));
    // Nothing of the run is left pending: a later commit on the connection
    // brings nothing in.
    form().Sessione.IBTransaction1.commitRetaining();
    // Even BOLLE, which could be read, leaves no header and no row.
    EXPECT_EQ(value("SELECT COUNT(*) FROM DDT"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM RIGHEDDT"), "0");
}

// A series folder that is a symbolic link to a place outside the working
// directory is not followed: the run ends and nothing is imported.
TEST_F(Documents, ASeriesFolderLinkedOutsideTheArchiveIsRefused) {
    namespace fs = std::filesystem;
    bolle({header("10/01/2020", 1, 10)}, {row(10, 1, "A1")});
    // altrove lies two levels above the legacy directory, so it is outside the archive. After the
    // rename, FUORI.DB exists at the link's target, so only the link itself keeps the run from
    // reading it.
    const fs::path outside = fs::path(legacyDir()).parent_path().parent_path() / "altrove";
    fs::remove_all(outside);
    fs::create_directories(outside);
    fs::copy(legacyDir() + "BOLLE", outside, fs::copy_options::recursive);
    fs::create_directory_symlink(outside, legacyDir() + "FUORI");
    linee({{"FUORI", "DDT", "FUORI\\", "FUORI\\RIGHE\\", "RBOLLE"}});
    fs::rename(outside / "BOLLE.DB", outside / "FUORI.DB");

    runFamily("ButtonImportDDT");
    EXPECT_TRUE(ui.errorShown());
    EXPECT_TRUE(logHasLine("La tabella FUORI non è stata trovata")) << join(ui.log(), "\n");
    EXPECT_FALSE(ui.shown("Importazione completata"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM DDT"), "0");

    // A link that stays inside the archive is followed.
    fs::remove(legacyDir() + "FUORI");
    // DENTRO points to BOLLE inside the legacy directory. The series keeps the name BOLLE, so
    // BOLLE.DB is found through the link.
    fs::create_directory_symlink(legacyDir() + "BOLLE", legacyDir() + "DENTRO");
    linee({{"BOLLE", "DDT", "DENTRO\\", "DENTRO\\RIGHE\\", "RBOLLE"}});
    runFamily("ButtonImportDDT");
    EXPECT_TRUE(ui.shown("Importazione completata")) << join(ui.log(), "\n");
    EXPECT_EQ(value("SELECT COUNT(*) FROM RIGHEDDT"), "1");
}

// A rows table of another layout (a code table, rows keyed on a text) is
// refused before anything is written, instead of headers without rows.
TEST_F(Documents, ARowsTableOfAnotherLayoutIsRefused) {
    struct Case {
        std::string what;
        legacy::FixtureTable rows;
        std::string reason;
    };
    // In the first two cases the key starts with a text field (A10). The third has the right key
    // but 6 fields, short of the 16 a rows table needs.
    const std::vector<Case> cases = {
        {"code table", legacyTable("RBOLLE.DB", {"Codice A10", "Descrizione A40"}, {{"1", "x"}}),
         "la sua chiave non inizia con un campo come Codice"},
        {"text key", legacyTable("RBOLLE.DB", positionalFields(kDdtRowFields, 2, {{0, "Serie A10"}, {1, "NRiga S"}}),
                                 {}),
         "la sua chiave non inizia con un campo come Codice"},
        {"too few fields", legacyTable("RBOLLE.DB", positionalFields(6, 2, {{0, "CodiceDocumento I"}, {1, "NRiga S"}}),
                                       {}),
         "ha 6 campi, ne servono almeno 16"},
    };
    // SCOPED_TRACE names the case in any failure. bolle() writes fresh headers and an empty rows
    // table, which the case's own rows table then replaces.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bolle({header("10/01/2020", 1, 10), header("11/01/2020", 2, 20)}, {});
        writeLegacy("BOLLE/RIGHE", c.rows);
        runFamily("ButtonImportDDT");
        EXPECT_TRUE(ui.errorShown());
        EXPECT_TRUE(logHasLine("La tabella RBOLLE non è una tabella di righe di BOLLE: " + c.reason))
            << join(ui.log(), "\n");
        EXPECT_EQ(value("SELECT COUNT(*) FROM DDT"), "0");
    }
}

// --- Salvon ------------------------------------------------------------------------

TEST_F(Documents, SalvonSkipsRowsWithoutNumberAndWritesItsSeriesCode) {
    // There are two invoice series, but only FATTURE has tables, both in folder FT. FT2 adds
    // nothing to the log and the run still completes.
    linee({{"FATTURE", "FT", "FT\\", "FT\\", "RFATTURE"}, {"FT2", "FT", "FT2\\", "FT2\\", "RFT2"}});
    legacy::FixtureTable t = legacyTable(
        "FATTURE.DB", positionalFields(78, 3, {{0, "DataDocumento D"}, {1, "NDocumento I"}, {2, "Codice I"}}));
    // Field 3 gives TIPODOCUMENTO and field 4 gives CODICECLIENTE.
    t.rows = {recordAt(78, {{0, "10/01/2020"}, {1, "7"}, {2, "1"}, {3, "FATTURA"}, {4, "C001"}})};
    writeLegacy("FT", t);
    legacy::FixtureTable r =
        legacyTable("RFATTURE.DB", positionalFields(9, 2, {{0, "Riferimento I"}, {1, "NRiga S"}}));
    // The first row has no NRiga, so it is skipped with a log line. The document still goes in
    // with the second row, whose field 8 gives CODIVA.
    r.rows = {recordAt(9, {{0, "1"}, {2, "SENZA"}}), recordAt(9, {{0, "1"}, {1, "1"}, {2, "A1"}, {8, "22"}})};
    writeLegacy("FT", r);

    runFamily("ButtonFattureSalvon");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    EXPECT_EQ(ui.log(), std::vector<std::string>{"NRiga NULL per il documento 1"});
    // LINEA holds FT01, not the series name FATTURE.
    EXPECT_EQ(rows("SELECT LINEA, NDOCUMENTO, TIPODOCUMENTO, CODICECLIENTE FROM FATTURE"),
              (Rows{{"FT01", "7", "FATTURA", "C001"}}));
    EXPECT_EQ(rows("SELECT NRIGA, CODICEARTICOLO, CODIVA FROM RIGHE"), (Rows{{"1", "A1", "22"}}));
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
        // The seed is written and committed on the session's own transaction, so the reset, run on
        // the same window, starts from committed data.
        fb::Transaction& tr = form().Sessione.IBTransaction1;
        auto execute = [&](const std::string& sql, const fb::Params& p = {}) { fb::Statement(tr, sql).execute(p); };
        const std::vector<std::pair<std::string, std::string>> docs = {
            {"2020-01-10", "1"}, {"2020-02-15", "2"}, {"2020-03-20", "3"}};
        for (auto kind : {doc::Kind::DDT, doc::Kind::FT, doc::Kind::ORDC, doc::Kind::ORDF}) {
            const auto& d = doc::target(kind);
            // Rows are deleted before headers and each kind starts empty, so seedDocuments can run
            // again before every case.
            execute(std::string("DELETE FROM ") + d.rowsTable);
            execute(std::string("DELETE FROM ") + d.headerTable);
            int id = 0;
            // Identifiers 1 to 3 get the dates 10/01, 15/02 and 20/03/2020 and the numbers 1 to 3.
            // Each header gets rows 1 and 2, which point to it through the kind's reference
            // column.
            for (const auto& [date, number] : docs) {
                ++id;
                execute(std::string("INSERT INTO ") + d.headerTable +
                            " (ID, DATADOCUMENTO, NDOCUMENTO) VALUES (?, ?, ?)",
                        {std::to_string(id), date, number});
                for (int n = 1; n <= 2; ++n)
                    execute(std::string("INSERT INTO ") + d.rowsTable + " (" + d.reference + ", NRIGA) VALUES (?, ?)",
                            {std::to_string(id), std::to_string(n)});
            }
        }
        tr.commit();
    }
    // Identifiers left in the header table, and the headers their rows name.
    std::string remaining(doc::Kind kind) {
        // Returns "ids / referenced ids". The result is "1 3 / 1 3" when header 2 and both its
        // rows are gone, and " / " when everything is.
        const auto& d = doc::target(kind);
        std::vector<std::string> out;
        for (const auto& r : rows(std::string("SELECT ID FROM ") + d.headerTable + " ORDER BY ID")) out.push_back(r[0]);
        std::vector<std::string> referenced;
        for (const auto& r : rows(std::string("SELECT DISTINCT ") + d.reference + " FROM " + d.rowsTable + " ORDER BY 1"))
            referenced.push_back(r[0]);
        return join(out, " ") + " / " + join(referenced, " ");
    }
};

TEST_F(Resets, EachResetHonoursItsFilters) {
    struct Case {
        doc::Kind kind;
        doc::Filters filters;
        std::string remaining;
    };
    // Unlike the import, a reset requires every given filter to hold. FT up to 15/02/2020 from
    // number 2 deletes only document 2, dated 15/02 with number 2. Orders drop the number bounds,
    // so ORDC 10/01–10/01 with numbers 3–3 deletes document 1.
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
        ui.clearRecords();
        doc::reset(form(), c.kind, c.filters);
        EXPECT_TRUE(ui.shown("Azzeramento completato"));
        EXPECT_EQ(remaining(c.kind), c.remaining)
            << doc::target(c.kind).headerTable << " " << c.filters.dateFrom << "|" << c.filters.dateTo << "|"
            << c.filters.numberFrom << "|" << c.filters.numberTo;
    }
}

TEST_F(Resets, ABadDateDeletesNothing) {
    // 31/02/2020 does not exist, so the reset stops with its message and all three documents and
    // their rows remain.
    doc::reset(form(), doc::Kind::DDT, {"01/02/2020", "31/02/2020", "", ""});
    EXPECT_TRUE(ui.shown("La data \"31/02/2020\" non è valida"));
    EXPECT_FALSE(ui.shown("Azzeramento completato"));
    EXPECT_EQ(remaining(doc::Kind::DDT), "1 2 3 / 1 2 3");
}

TEST(ResetStatements, ValuesAreBoundNotPasted) {
    // The filters give a start date of 01/02/2020 and numbers from 1'0 to 20. Rows are deleted
    // before headers, so the rows statement comes first.
    const auto statements = doc::resetStatements(doc::Kind::DDT, {"01/02/2020", "", "1'0", "20"});
    ASSERT_EQ(statements.size(), 2u);
    // WHERE 1=1 lets each filter add its own "AND" line. The rows statement reaches its headers
    // through subqueries on DDT.
    EXPECT_EQ(statements[0].sql,
              "DELETE FROM RIGHEDDT WHERE 1=1\n"
              "AND CODICEDOCUMENTO IN (SELECT ID FROM DDT WHERE DATADOCUMENTO>=?)\n"
              "AND CODICEDOCUMENTO IN (SELECT ID FROM DDT WHERE NDOCUMENTO>=? AND NDOCUMENTO<=?)");
    EXPECT_EQ(statements[1].sql,
              "DELETE FROM DDT WHERE 1=1\nAND DATADOCUMENTO>=?\nAND (NDOCUMENTO>=? AND NDOCUMENTO<=?)");
    // The date is bound in ISO form as 2020-02-01 and the number 1'0 as it stands; neither is
    // pasted into the SQL text.
    EXPECT_EQ(statements[1].params, (fb::Params{"2020-02-01", "1'0", "20"}));
}

}  // namespace
