// The price-list comparison window, launched as its entry point launches it,
// on a real legacy ANAMAG.DB and a real Fendor price-list database.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ConfrontaListino/confronta_listino_form.h"
#include "common/format.h"
#include "common/scripted_ui.h"
#include "entry/launch.h"
#include "legacy/fixture.h"
#include "support/fbtest.h"
#include "support/legacy_tables.h"

using namespace brivona;
using namespace brivona::test;

namespace {

// Column layout of the legacy article table, as field name and declared type string; the same list
// feeds fieldSpecs and recordsByName, so each named value in a record lands in its matching column
// and unnamed fields stay empty.
const LegacyLayout kArticles = {
    {"Codice", "A20"},           {"CodiceArticolo2", "A20"}, {"FornitorePrincipale", "A6"},
    {"PrimaDescrizione", "A40"}, {"SecondaDescrizione", "A40"}, {"PercOneri", "N"},
    {"PrezzoAcquistoNetto", "N"},
};

// Fixture that writes the legacy article table, fills the price-list database, points the host
// parameters at both and launches the comparison window; every test then drives that one window
// through its controls.
class Comparison : public ::testing::Test {
protected:
    // Supplier F1 owns A1, A2 and A3 and F2 owns B1, so an F1 comparison has three candidates;
    // A3's description holds an apostrophe and its price a comma decimal, which the import test
    // reads back.
    void SetUp() override {
        // The table goes into its own folder under "legacy/", and the working-directory parameter
        // set below points at that parent folder.
        std::filesystem::create_directories(host.dir() + "legacy/ANAMAG");
        legacy::writeFixtureTable(
            host.dir() + "legacy/ANAMAG",
            legacyTable("ANAMAG.DB", fieldSpecs(kArticles, 1),
                        recordsByName(kArticles, {{{"Codice", "A1"}, {"FornitorePrincipale", "F1"}},
                                                  {{"Codice", "A2"}, {"CodiceArticolo2", "X2"},
                                                   {"FornitorePrincipale", "F1"}, {"PrimaDescrizione", "Vite"},
                                                   {"PercOneri", "5"}, {"PrezzoAcquistoNetto", "2"}},
                                                  {{"Codice", "A3"}, {"FornitorePrincipale", "F1"},
                                                   {"PrimaDescrizione", "Carburatore dell'Orto"},
                                                   {"SecondaDescrizione", "grande"}, {"PrezzoAcquistoNetto", "10,333"}},
                                                  {{"Codice", "B1"}, {"FornitorePrincipale", "F2"}}})));
        // The price-list database must exist with its LISTINO table before the two rows below are
        // inserted into it.
        makeDatabase(fendor(), "pricelist");
        // A1 is in the price list under its supplier, A2 only under another one.
        execSql(fendor(), "INSERT INTO LISTINO (CODICE, CODICEFORN) VALUES ('A1', 'F1')");
        execSql(fendor(), "INSERT INTO LISTINO (CODICE, CODICEFORN) VALUES ('A2', 'F9')");
        // Both parameters are set before launchTool, with the same first argument 1 it is given
        // below.
        host.setParam(1, "Directory di lavoro", host.dir() + "legacy/");
        host.setParam(1, "Directory listino FENDOR", fendor());
        window = launchTool(ToolKind::ConfrontaListino, 1, 0, ui);
        // A fatal failure in SetUp skips the test body, so no test dereferences a null window.
        ASSERT_TRUE(window);
    }
    // TearDown also runs after a failed ASSERT in SetUp, hence the null check before closing.
    void TearDown() override {
        if (window) window->close();
        window.reset();
    }
    // Derived from the host directory on each call, so the parameter, the inserts and the queries
    // all name the same file.
    std::string fendor() const { return host.file("fendor/listino.fdb"); }
    // dynamic_cast to a reference throws std::bad_cast if the launched window is of another type,
    // which fails the test.
    TConfrontaListinoForm& form() { return dynamic_cast<TConfrontaListinoForm&>(*window); }
    // Records are cleared first, so ui.log() and ui.shown() afterwards see only what this button
    // produced; a run that does not end as Done stops the test and prints the button name.
    void press(const std::string& button) {
        ui.clearRecords();
        ASSERT_EQ(form().run(button), RunStatus::Done) << button;
    }
    // Reads back only the rows an import adds: F1 rows other than the pre-existing A1, ordered by
    // code; the A2 row under F9 is left out by the supplier filter.
    Rows added() {
        return queryRows(fendor(),
                         "SELECT CODICE, CODICEFORN, CODICEART2, PRIMADESCRIZIONE, SECONDADESCRIZIONE, "
                         "PREZZOLISTINOINVALUTA, CODICEVALUTA, PERCONERI FROM LISTINO WHERE CODICEFORN = 'F1' "
                         "AND CODICE <> 'A1' ORDER BY CODICE");
    }

    TestHost host;
    ScriptedUi ui;
    std::unique_ptr<TToolWindow> window;
};

}  // namespace

TEST_F(Comparison, ListsTheMissingArticlesOfTheSupplier) {
    // The caption joins the tool title with the user and company of the test host.
    EXPECT_EQ(window->caption(), "Confronta anamag con listino  - Utente: MARIO - Ditta: DITTA1");
    EXPECT_EQ(form().controls().text("MemoCSV"), "CodiceArticolo;FornitorePrincipale");
    // With no supplier code typed, the comparison stops at a message.
    press("ButtonConfronta");
    EXPECT_TRUE(ui.shown("Specificare un codice fornitore"));

    form().controls().setText("EditCodForn", "F1");
    // With this data, both states of CheckBoxSoloForn must give the same two missing articles.
    for (bool onlyWithSupplier : {true, false}) {
        form().controls().setChecked("CheckBoxSoloForn", onlyWithSupplier);
        press("ButtonConfronta");
        // A1 is there under F1; A2 is there only under F9, so it is missing.
        EXPECT_EQ(form().controls().text("MemoCSV"), "A2;F1\nA3;F1");
        // B1 belongs to F2 and A1 is found, so 2 of the 4 articles are counted.
        EXPECT_EQ(form().controls().text("LabelMancanti"), "Articoli mancanti: 2");
        // One log line per missing article, in code order.
        EXPECT_EQ(ui.log(), (std::vector<std::string>{
                                "Articolo A2 con codice fornitore F1 non presente nel listino",
                                "Articolo A3 con codice fornitore F1 non presente nel listino"}));
    }
}

TEST_F(Comparison, AddsTheMissingArticlesWithTheConvertedPrice) {
    form().controls().setText("EditCodForn", "F1");
    form().controls().setText("EditCodValuta", "USD");
    form().controls().setText("EditCambio", "1,5");
    // The import asks for confirmation first; the queued Yes answers it.
    ui.queueAnswer(Answer::Yes);
    press("ButtonAgg");
    EXPECT_TRUE(ui.shown("Articoli importati: 2"));
    // Trace for A2: 2 x 1.5 = 3 and PercOneri 5; A3 has no PercOneri, so its PERCONERI reads back
    // as "<null>", while its empty CodiceArticolo2 reads back as an empty string.
    EXPECT_EQ(formatSettings().decimalSeparator, ',');
    // 10.333 x 1.5 = 15.4995, rounded to 15.5; the apostrophe is stored as it is.
    EXPECT_EQ(added(), (Rows{{"A2", "F1", "X2", "Vite", "", "3", "USD", "5"},
                             {"A3", "F1", "", "Carburatore dell'Orto", "grande", "15,5", "USD", "<null>"}}));

    // Again: nothing is missing any more.
    ui.queueAnswer(Answer::Yes);
    // This second import needs its own queued Yes, and with A2 and A3 now under F1 it finds none
    // missing.
    press("ButtonAgg");
    EXPECT_TRUE(ui.shown("Articoli importati: 0"));
}

TEST_F(Comparison, AnExchangeRateThatIsNotANumberStopsBeforeAnything) {
    form().controls().setText("EditCodForn", "F1");
    // An empty string, a number with trailing characters and plain text must each show an error
    // and add no row.
    for (const char* rate : {"", "1,5x", "abc"}) {
        form().controls().setText("EditCambio", rate);
        // A Yes is queued each time, so a declined confirmation cannot be why nothing is added.
        ui.queueAnswer(Answer::Yes);
        press("ButtonAgg");
        EXPECT_TRUE(ui.errorShown()) << rate;
        EXPECT_TRUE(added().empty()) << rate;
        // Checked inside the loop, so each refused rate also leaves the separator a comma.
        EXPECT_EQ(formatSettings().decimalSeparator, ',');
    }
    // Declined: nothing at all.
    form().controls().setText("EditCambio", "1");
    // A valid rate of 1, but No is answered, so no row may appear.
    ui.queueAnswer(Answer::No);
    press("ButtonAgg");
    EXPECT_TRUE(added().empty());
}

// A code longer than the price list's CODICE can hold is not in the price list:
// it is listed, the articles after it are still compared, and "Importa
// mancanti" logs the one it cannot add and keeps the others it added.
TEST_F(Comparison, ACodeThePriceListCannotHoldIsMissingAndTheRunGoesOn) {
    // At 35 characters the code needs the widened A40 column set up below.
    const std::string longCode = "LUNGO-1234567890-1234567890-123456";  // 35 characters
    // Copy of the layout with only the code column widened.
    LegacyLayout wide = kArticles;
    wide[0] = {"Codice", "A40"};
    // Rewriting the table after launch changes what the next comparison reads: A1 (present), the
    // long code and Z9.
    legacy::writeFixtureTable(
        host.dir() + "legacy/ANAMAG",
        legacyTable("ANAMAG.DB", fieldSpecs(wide, 1),
                    recordsByName(wide, {{{"Codice", "A1"}, {"FornitorePrincipale", "F1"}},
                                         {{"Codice", longCode}, {"FornitorePrincipale", "F1"}},
                                         {{"Codice", "Z9"}, {"FornitorePrincipale", "F1"},
                                          {"PrezzoAcquistoNetto", "4"}}})));
    form().controls().setText("EditCodForn", "F1");
    press("ButtonConfronta");
    // The overlong code causes no error; it is only listed as missing.
    EXPECT_FALSE(ui.errorShown());
    EXPECT_EQ(form().controls().text("MemoCSV"), longCode + ";F1\nZ9;F1");
    EXPECT_EQ(form().controls().text("LabelMancanti"), "Articoli mancanti: 2");

    // A rate of 1 keeps Z9's price at 4.
    form().controls().setText("EditCambio", "1");
    ui.queueAnswer(Answer::Yes);
    press("ButtonAgg");
    EXPECT_FALSE(ui.errorShown());
    EXPECT_TRUE(ui.shown("Articoli importati: 1"));
    // The refusal for the long code is logged first, followed by the start of the insert
    // statement.
    ASSERT_GE(ui.log().size(), 2u);
    EXPECT_EQ(ui.log()[0], "Errore: impossibile aggiungere il seguente articolo " + longCode);
    EXPECT_EQ(ui.log()[1],
              "INSERT INTO LISTINO(CODICE,CODICEFORN,CODICEART2,PRIMADESCRIZIONE,SECONDADESCRIZIONE,"
              "PREZZOLISTINOINVALUTA,CODICEVALUTA,PERCONERI) VALUES( ");
    EXPECT_EQ(added(), (Rows{{"Z9", "F1", "", "", "", "4", "", "<null>"}}));
    ASSERT_EQ(ui.runSummaries().size(), 1u);
    const RunSummary& s = ui.runSummaries().front();
    // Three read (A1, the long code, Z9), one written (Z9), one rejected (the long code), yet the
    // run counts as completed.
    EXPECT_EQ(s.read, 3);
    EXPECT_EQ(s.written, 1);
    EXPECT_EQ(s.rejected, 1);
    EXPECT_TRUE(s.completed);
    EXPECT_EQ(formatSettings().decimalSeparator, ',');
}
