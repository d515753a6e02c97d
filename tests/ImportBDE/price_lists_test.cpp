// "Listone" of "Pagina 1": the price-list archive (connection 2) filled from
// the PX price list (connection 3) and from the legacy LISTINO.DB, on real
// price-list databases made from schema/pricelist.sql.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fbserver.h"
#include "support/import_workspace.h"

using namespace brivona;
using namespace brivona::test;

namespace {

// LISTINO.DB of the legacy archive, read by position: codes 0-2, the two
// description parts 3-4, prices 5-16 (6 the currency code), notes 17.
const LegacyLayout kListinoLayout = {
    {"Codice", "A20"},       {"CodiceFornitore", "A6"}, {"CodiceArticolo2", "A20"}, {"Descrizione1", "A40"},
    {"Descrizione2", "A40"}, {"PrezzoInValuta", "N"},   {"CodiceValuta", "A5"},      {"Cambio", "N"},
    {"PrezzoListino", "N"},  {"Sconto1", "N"},          {"Sconto2", "N"},            {"Sconto3", "N"},
    {"PrezzoAcqNetto", "N"}, {"PercOneri", "N"},        {"NettoPiuOneri", "N"},      {"PercRicarico", "N"},
    {"PrezzoVendita", "N"},  {"Note", "A120"},
};

class PriceLists : public ImportWorkspace {
protected:
    void SetUp() override {
        ImportWorkspace::SetUp();
        makeDatabase(archive(), "pricelist");
        makeDatabase(px(), "pricelist");
        host.setParam(1, "Directory listino", archive());
        host.setParam(1, "Directory listino PX", px());
    }
    std::string archive() const { return host.file("listini/listino.fdb"); }
    std::string px() const { return host.file("listini/listinopx.fdb"); }

    Rows archiveRows(const std::string& sql) { return queryRows(archive(), sql); }
    // An entry of the PX price list.
    void pxEntry(const std::string& code, const std::string& supplier, const std::string& description,
                 const std::string& price, const std::string& code3 = {}) {
        execSql(px(),
                "INSERT INTO LISTINO (ID, CODICE, CODICEFORN, CODICEART3, DESCRIZIONE, PRLISTINO, SCONTO1, NOTE) "
                "VALUES (GEN_ID(CONTATOREIDLISTINO, 1), ?, ?, ?, ?, ?, '10', 'nota')",
                {code, supplier, fb::nullIfEmpty(code3), description, price});
    }
    void listino(const std::vector<Record>& records) {
        writeLegacy("LISTINO", legacyTable("LISTINO.DB", fieldSpecs(kListinoLayout), recordsByName(kListinoLayout, records)));
    }
};

}  // namespace

TEST_F(PriceLists, MergeUpdatesEntriesKeepingCode3AndRunsAgainWithoutDuplicates) {
    // Already in the archive: updated, its CODICEART3 kept.
    execSql(archive(),
            "INSERT INTO LISTINO (ID, CODICE, CODICEFORN, CODICEART3, DESCRIZIONE, PRLISTINO) "
            "VALUES (GEN_ID(CONTATOREIDLISTINO, 1), 'B1', 'F1', 'MIO3', 'Vecchia', 1)");
    pxEntry("B1", "F1", "Nuova", "12.5", "SUO3");
    // New ones, with an apostrophe and with trailing blanks in the code.
    pxEntry("DELL'ORTO", "F1", "Carburatore dell'anno", "7");
    pxEntry("V10  ", "F2", "Vite", "0.25", "X3");

    press("ButtonImpListone");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    const Rows expected = {{"B1", "F1", "MIO3", "Nuova", "12,5", "10", "nota"},
                           {"DELL´ORTO", "F1", NUL, "Carburatore dell´anno", "7", "10", "nota"},
                           {"V10  ", "F2", "X3", "Vite", "0,25", "10", "nota"}};
    const std::string sql =
        "SELECT CODICE, CODICEFORN, CODICEART3, DESCRIZIONE, PRLISTINO, SCONTO1, NOTE FROM LISTINO ORDER BY CODICE";
    EXPECT_EQ(archiveRows(sql), expected);

    // Again, with a new price: the same three rows, updated.
    execSql(px(), "UPDATE LISTINO SET PRLISTINO = 8 WHERE CODICE = 'DELL''ORTO'");
    press("ButtonImpListone");
    EXPECT_EQ(archiveRows("SELECT COUNT(*) FROM LISTINO"), (Rows{{"3"}}));
    EXPECT_EQ(archiveRows("SELECT PRLISTINO FROM LISTINO WHERE CODICE = 'DELL´ORTO'"), (Rows{{"8"}}));
    ASSERT_EQ(ui.runSummaries().size(), 1u);
    EXPECT_EQ(ui.runSummaries()[0].read, 3);
    EXPECT_EQ(ui.runSummaries()[0].written, 3);
}

TEST_F(PriceLists, LegacyCopyJoinsCutsAndFormatsAndAddsAgainWhenRunTwice) {
    const std::string longPart(40, 'X');
    listino({{{"Codice", "A1"}, {"CodiceFornitore", "F1"}, {"Descrizione1", "VITE"}, {"Descrizione2", "INOX"},
              {"PrezzoListino", "12,5"}, {"CodiceValuta", "USD"}, {"Note", "l'ultima"}},
             {{"Codice", "A2"}, {"CodiceFornitore", "F1"}, {"Descrizione1", "DADO D'ACCIAIO"},
              {"Descrizione2", longPart}}});
    press("ButtonImportListonePX");
    EXPECT_TRUE(ui.shown("Importazione completata: 2 righe aggiunte al listino"));
    const Rows first = {{"A1", "F1", "VITE INOX", "12,5", "USD", "l'ultima"}};
    const Rows got = archiveRows(
        "SELECT CODICE, CODICEFORN, DESCRIZIONE, PRLISTINO, CODICEVALUTA, NOTE FROM LISTINO ORDER BY CODICE");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], first[0]);
    // 50 characters ("´" is one character, two bytes).
    EXPECT_EQ(got[1][2], "DADO D´ACCIAIO " + std::string(35, 'X'));

    // The help text asks to empty the price list first: a second run adds the entries again.
    press("ButtonImportListonePX");
    EXPECT_EQ(archiveRows("SELECT COUNT(*) FROM LISTINO"), (Rows{{"4"}}));

    press("ButtonAzzListino");
    EXPECT_TRUE(ui.shown("Azzeramento completato"));
    EXPECT_EQ(archiveRows("SELECT COUNT(*) FROM LISTINO"), (Rows{{"0"}}));
}

// What the merge writes from one source value, in a new entry and in an
// entry already there: numbers as they are (the column's scale keeps them),
// texts trimmed in a new entry and as read in an update, an empty
// description '' in a new entry and NULL in an update.
TEST_F(PriceLists, MergeWritesEachColumnInItsFormForNewAndExistingEntries) {
    struct Case {
        const char* column;
        fb::Param source;
        std::string inserted, updated;
    };
    const std::vector<Case> cases = {
        {"PRLISTINO", std::string("12.3456"), "12,3456", "12,3456"},
        {"SCONTO1", std::string("0.00045"), "0,00045", "0,00045"},
        {"INFO4", std::string("-7.12345"), "-7,12345", "-7,12345"},
        {"DESCRIZIONE", fb::Param{}, "", NUL},
        {"NOTE", std::string("  l'ultima  "), "l´ultima", "  l'ultima  "},
        {"INFO1", std::string(" it's "), "it´s", " it's "},
        {"CLASSIFICAZIONE5", std::string(" A "), "A", " A "},
    };
    std::string columns = "ID, CODICE, CODICEFORN", marks = "GEN_ID(CONTATOREIDLISTINO, 1), ?, 'F1'", select;
    fb::Params values = {std::string()};
    for (const auto& c : cases) {
        columns += std::string(", ") + c.column;
        marks += ", ?";
        values.push_back(c.source);
        select += std::string(select.empty() ? "" : ", ") + c.column;
    }
    for (const char* code : {"NUOVO", "VECCHIO"}) {
        values[0] = std::string(code);
        execSql(px(), "INSERT INTO LISTINO (" + columns + ") VALUES (" + marks + ")", values);
    }
    execSql(archive(),
            "INSERT INTO LISTINO (ID, CODICE, CODICEFORN, DESCRIZIONE, NOTE, PRLISTINO) "
            "VALUES (GEN_ID(CONTATOREIDLISTINO, 1), 'VECCHIO', 'F1', 'Vecchia', 'vecchia', 1)");

    press("ButtonImpListone");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    const Rows got = archiveRows("SELECT " + select + " FROM LISTINO ORDER BY CODICE");
    ASSERT_EQ(got.size(), 2u);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(got[0][i], cases[i].inserted) << cases[i].column << " of a new entry";
        EXPECT_EQ(got[1][i], cases[i].updated) << cases[i].column << " of an entry already there";
    }
}

// The legacy copy binds its numbers as they are read (CAMBIO has six
// decimals, the prices five) and trims the text of fields 5 to 16.
TEST_F(PriceLists, LegacyCopyKeepsTheDecimalsOfEachColumnAndTrimsItsTextFields) {
    LegacyLayout layout = kListinoLayout;
    layout[9].second = "A10";  // Sconto1 kept as text
    writeLegacy("LISTINO", legacyTable("LISTINO.DB", fieldSpecs(layout),
                                       recordsByName(layout, {{{"Codice", "P1"},
                                                               {"CodiceValuta", "  USD"},
                                                               {"Cambio", "1,123456"},
                                                               {"PrezzoListino", "0,0045"},
                                                               {"PrezzoVendita", "12,3456"},
                                                               {"Sconto1", " 5.5 "}}})));
    press("ButtonImportListonePX");
    EXPECT_EQ(archiveRows("SELECT CODICEVALUTA, CAMBIO, PRLISTINO, PREZZOVEN, SCONTO1 FROM LISTINO"),
              (Rows{{"USD", "1,123456", "0,0045", "12,3456", "5,5"}}));
}

TEST_F(PriceLists, MissingLegacyTableOrArchiveIsReported) {
    press("ButtonImportListonePX");
    EXPECT_TRUE(logHasLine("La tabella LISTINO non è stata trovata"));
    ASSERT_EQ(ui.runSummaries().size(), 1u);
    EXPECT_FALSE(ui.runSummaries()[0].completed);

    close();
    host.setParam(1, "Directory listino", "");
    press("ButtonAzzListino");
    EXPECT_TRUE(ui.shown("Archivio listino non aperto: impostare il parametro \"Directory listino\" nel brivouser."));
}

// Connections 2 and 3 reached through a Firebird server as host/port:path.
TEST(PriceListsOnServer, MergeThroughTheServer) {
    FirebirdServer server;
    if (!server.start()) GTEST_SKIP() << server.error();
    EnvVar password("BRIVONA_DB_PASSWORD", server.password());
    EnvVar user("BRIVONA_DB_USER", server.user());
    TestHost host;
    const std::string archive = host.file("listino.fdb"), px = host.file("listinopx.fdb");
    makeDatabase(archive, "pricelist");
    makeDatabase(px, "pricelist");
    execSql(px, "INSERT INTO LISTINO (ID, CODICE, CODICEFORN, PRLISTINO) VALUES (1, 'S1', 'F1', 3)");
    host.setParam(1, "Directory listino", server.connectionString(archive));
    host.setParam(1, "Directory listino PX", server.connectionString(px));
    host.setParam(1, "Directory di lavoro", host.dir());

    ScriptedUi ui;
    {
        auto window = launchTool(ToolKind::ImportBDE, 1, 0, ui);
        ASSERT_TRUE(window);
        auto& form = dynamic_cast<TFormImport&>(*window);
        EXPECT_EQ(form.Sessione.IBDatabase2.name(), server.connectionString(archive));
        EXPECT_EQ(form.Sessione.IBDatabase3.name(), server.connectionString(px));
        ASSERT_EQ(form.run("ButtonImpListone"), RunStatus::Done);
        window->close();
    }
    EXPECT_TRUE(ui.shown("Importazione completata"));
    fb::Database db;
    db.setCredentials(server.user(), server.password());
    db.connect(server.connectionString(archive));
    EXPECT_EQ(db.queryText("SELECT CODICE || '/' || CODICEFORN || '/' || CAST(PRLISTINO AS INTEGER) FROM LISTINO"),
              "S1/F1/3");
    db.disconnect();
}
