// The Fendor profile of the import workspace, run through the real window on
// real Paradox tables and real embedded databases: the company database, the
// price-list archive and the PX catalogue, the arcst archive and the
// statistics database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ImportBDE/fendor_articles.h"
#include "ImportBDE/fendor_auxiliary.h"
#include "ImportBDE/fendor_pricelists.h"
#include "common/format.h"
#include "support/import_workspace.h"

using namespace brivona;
using namespace brivona::test;

namespace {

// Drives the Fendor import buttons through the window, then checks the rows written, the log lines
// and the dialogs shown. The Fendor fixture sets the current warehouse and writes the legacy
// ANAMAG table. FendorLists, FendorCatalogue and FendorArcst build on it: the first adds class and
// group tables, the second a price-list and PX catalogue pair, the third the arcst archive and the
// statistics database. Each test writes its sources first and then presses buttons in the order
// the import needs. N is the text the row helpers return for a NULL column, so expected rows
// compare NULLs against it.
const std::string N = NUL;

// Builds a fixture table from one layout, so the field specs and the named record values share one
// field order; each record names only the fields it sets.
legacy::FixtureTable table(const std::string& file, const LegacyLayout& fields, const std::vector<Record>& records) {
    return legacyTable(file, fieldSpecs(fields), recordsByName(fields, records));
}

// The workspace with current warehouse 2 and the Fendor secondary databases:
// price-list archive, PX catalogue, arcst archive, statistics database.
class Fendor : public ImportWorkspace {
protected:
    // Makes warehouse 2 current in parameter set 1; the PROGMAG and APERTUREMAG rows the tests
    // check carry that warehouse.
    void SetUp() override {
        ImportWorkspace::SetUp();
        host.setParam(1, "MagazzinoCorrente", "2");
    }
    // Writes the records as the legacy ANAMAG table that the article, progress-row, carcass and
    // price-list buttons read.
    void anamag(const std::vector<Record>& records) {
        writeLegacy("ANAMAG", table("anamag.DB", kFendorAnamagLayout, records));
    }
    // A secondary database made from schema/<schema>.sql, named by the user parameter.
    std::string database(const std::string& parameter, const std::string& schema) {
        // The file is named after its schema, so two calls with the same schema would share one
        // file; this is why FendorCatalogue puts its PX database at its own path.
        const std::string path = host.file("dati/" + schema + ".fdb");
        makeDatabase(path, schema);
        // The import looks the database up under this parameter name, so the parameter must be set
        // before the window reaches the database.
        host.setParam(1, parameter, path);
        return path;
    }
    int logErrors() const {
        int n = 0;
        // rfind at position 0 is a prefix test, so only lines that start with the internal-error
        // prefix are counted; anomaly lines and count lines are not.
        for (const auto& l : ui.log()) n += l.rfind("Errore interno: ", 0) == 0;
        return n;
    }
};

// --- article master ----------------------------------------------------------------

TEST_F(Fendor, ArticleImportRunsAgainUpdatingInPlace) {
    // An article already there (empty extension = NULL), with its third code,
    // a column the import does not write and its progress row of opening 100.
    exec("INSERT INTO ANAMAG(ID,CODICE,ESTENSIONE,CODICE3,DESCRIZIONE1,CLASSIFICAZIONE4,INFO3) "
         "VALUES(-5,'A1',NULL,'K3','vecchia','C4','I3')");
    // Opening 100 of warehouse 2 already holds A1. The import gives new progress rows IDAPERTURA
    // 100 and updates this one in place, which is why the later count is three.
    exec("INSERT INTO PROGMAG(ID,MAGAZZINO,IDAPERTURA,CODICE,ESTENSIONE,QUANTITAPRESENTE) VALUES(-1,2,100,'A1',NULL,1)");
    // Numbers use the comma as decimal separator. A1 gets markup (120 − 100) / 100 = 20 %, B2 has
    // net-plus-charges 0 and so no markup, and C3 brings its own markup of 33,5. Apostrophes in
    // text come back as acute accents.
    std::vector<Record> records = {
        {{"Codice", "A1"}, {"PrimaDescrizione", "Vite dell'Orto"}, {"PrezzoVendita", "120"},
         {"NettoPiuOneri", "100"}, {"QuantitaPresente", "7"}, {"DataVariazionePrezzi", "05/03/2007"}},
        {{"Codice", "B2"}, {"EstensioneCodice", "XL"}, {"PrimaDescrizione", "Bullone"}, {"PrezzoVendita", "50"},
         {"NettoPiuOneri", "0"}, {"Ubicazione", "Scaff. 'B'"}},
        {{"Codice", "C3"}, {"PrimaDescrizione", "Dado"}, {"PercRicaricoVendita", "33,5"}, {"PrezzoVendita", "2,5"},
         {"QuantitaPresente", "4"}},
    };
    anamag(records);

    press("ButtonImportAnamagFendor");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    EXPECT_EQ(logErrors(), 0);
    EXPECT_TRUE(logHasLine("Record importati: 4"));  // the opening and three articles
    EXPECT_TRUE(logHasLine("Record totali: 3"));
    // After the run the decimal separator is the comma, which is the form the numbers read back
    // below take, for example 33,5.
    EXPECT_EQ(formatSettings().decimalSeparator, ',');

    const std::string articles =
        "SELECT ID, CODICE, ESTENSIONE, CODICE3, DESCRIZIONE1, PERCRICARICOVENDITA, PREZZOVENDITA, CLASSIFICAZIONE4, "
        "INFO3, DATAULTIMAMODIFICA, IIF(DATACREAZIONE IS NULL,0,1) FROM ANAMAG ORDER BY CODICE";
    // Rows are ordered by code: A1, B2, C3. DATAULTIMAMODIFICA takes the legacy
    // DataVariazionePrezzi, and the last column is 1 only for rows this run created.
    Rows first = rows(articles);
    ASSERT_EQ(first.size(), 3u);
    // The article there before keeps its ID, third code and the columns the
    // import does not write; its description and markup are the legacy ones.
    EXPECT_EQ(first[0], (std::vector<std::string>{"-5", "A1", N, "K3", "Vite dell´Orto", "20", "120", "C4", "I3",
                                                  "05/03/2007", "0"}));
    EXPECT_EQ(first[1][5], N);  // net-plus-charges 0: no markup
    EXPECT_EQ(first[2][5], "33,5");
    EXPECT_EQ(first[2][10], "1");  // created now
    // B2's shelf text has its quotes turned into accents, a missing quantity stays NULL, and A1's
    // existing row now holds 7.
    EXPECT_EQ(rows("SELECT CODICE, ESTENSIONE, IDAPERTURA, QUANTITAPRESENTE, UBICAZIONE FROM PROGMAG "
                   "WHERE MAGAZZINO=2 ORDER BY CODICE"),
              (Rows{{"A1", N, "100", "7", N}, {"B2", "XL", "100", N, "Scaff. ´B´"}, {"C3", N, "100", "4", N}}));
    // A single opening row for warehouse 2, with ID 100 and the opening date this import uses.
    EXPECT_EQ(rows("SELECT MAGAZZINO, IDAPERTURA, DATAAPERTURA FROM APERTUREMAG"), (Rows{{"2", "100", "01/01/2013"}}));

    // Second run over changed descriptions and prices: same articles, updated.
    records[1]["PrimaDescrizione"] = "Bullone zincato";
    // Only descriptions, prices and quantities change, so the checks below can show that the IDs
    // and the third code survive the update.
    records[2]["PrezzoVendita"] = "3";
    records[2]["QuantitaPresente"] = "9";
    anamag(records);
    press("ButtonImportAnamagFendor");
    EXPECT_EQ(logErrors(), 0);
    Rows second = rows(articles);
    ASSERT_EQ(second.size(), 3u);
    // Matching IDs row by row show that the second run found each article by code and extension
    // instead of inserting it again.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(second[i][0], first[i][0]) << "ID of " << second[i][1];
    EXPECT_EQ(second[0][3], "K3");
    EXPECT_EQ(second[1][4], "Bullone zincato");
    EXPECT_EQ(second[2][6], "3");
    // There are still three progress rows, so C3's new quantity of 9 updated its row and did not
    // add one.
    EXPECT_EQ(value("SELECT COUNT(*) FROM PROGMAG"), "3");
    EXPECT_EQ(value("SELECT QUANTITAPRESENTE FROM PROGMAG WHERE CODICE='C3'"), "9");
}

TEST_F(Fendor, ArticleImportLogsRefusedStatementsAndGoesOn) {
    // A VAT code the database refuses: the article is logged and rejected
    // and its progress row is not written either (no stock of an article
    // the master lacks); the other article goes in with its progress row.
    anamag({{{"Codice", "A1"}, {"CodIva", "22"}}, {{"Codice", "A2"}, {"CodIva", "XX'"}}});
    // The constraint is added after the legacy table is written. Its doubled quote makes the
    // refused value the literal XX', which is A2's CodIva.
    exec("ALTER TABLE ANAMAG ADD CONSTRAINT CK_CODIVA CHECK (CODIVA <> 'XX''')");
    press("ButtonImportAnamagFendor");
    // Exactly one internal error, for the refused article; A1 is imported all the same.
    EXPECT_EQ(logErrors(), 1);
    EXPECT_TRUE(logHasLine("Record importati: 2"));
    EXPECT_EQ(rows("SELECT CODICE FROM ANAMAG ORDER BY CODICE"), (Rows{{"A1"}}));
    EXPECT_EQ(rows("SELECT CODICE FROM PROGMAG ORDER BY CODICE"), (Rows{{"A1"}}));
    // One run summary, whose rejected count is the single refused article.
    ASSERT_EQ(ui.runSummaries().size(), 1u);
    EXPECT_EQ(ui.runSummaries()[0].rejected, 1);

    // The same when the progress row is the one refused: its article goes too.
    exec("ALTER TABLE ANAMAG DROP CONSTRAINT CK_CODIVA");
    // Both tables are emptied so the second half starts with no articles and no progress rows.
    exec("DELETE FROM ANAMAG");
    exec("DELETE FROM PROGMAG");
    // This time the progress row is the one refused, and the expected rows show that A2's article
    // is not kept without it.
    exec("ALTER TABLE PROGMAG ADD CONSTRAINT CK_UBICAZIONE CHECK (UBICAZIONE <> 'NO')");
    anamag({{{"Codice", "A1"}}, {{"Codice", "A2"}, {"Ubicazione", "NO"}}});
    press("ButtonImportAnamagFendor");
    EXPECT_EQ(logErrors(), 1);
    EXPECT_EQ(rows("SELECT CODICE FROM ANAMAG ORDER BY CODICE"), (Rows{{"A1"}}));
    EXPECT_EQ(rows("SELECT CODICE FROM PROGMAG ORDER BY CODICE"), (Rows{{"A1"}}));
}

TEST_F(Fendor, MarkupFromSellingPriceAndNetPlusCharges) {
    // 20 = (120 − 100) / 100 × 100 and 25 = (150 − 120) / 120 × 100, so the base is
    // net-plus-charges. A zero base or an empty price yields an empty string, which the article
    // import leaves as NULL.
    EXPECT_EQ(importbde::fendorMarkup("120", "100"), "20");
    EXPECT_EQ(importbde::fendorMarkup("120", "0"), "");
    EXPECT_EQ(importbde::fendorMarkup("", "100"), "");
    EXPECT_EQ(importbde::fendorMarkup("150", "120"), "25");
}

TEST_F(Fendor, ProgressRowsCarcassesAndClassifications) {
    // A100 with extension X is flagged with Info2 1 and B200 with 0; the carcass step below acts
    // only on the flagged article.
    anamag({{{"Codice", "A100"}, {"EstensioneCodice", "X"}, {"Info2", "1"}, {"QuantitaPresente", "3"}},
            {{"Codice", "B200"}, {"Info2", "0"}}});
    // Company articles are inserted directly: A100 with no extension, with X and with Y, to show
    // which variants get the carcass code.
    exec("INSERT INTO ANAMAG(ID,CODICE,ESTENSIONE) VALUES(1,'A100',NULL)");
    exec("INSERT INTO ANAMAG(ID,CODICE,ESTENSIONE) VALUES(2,'A100','X')");
    exec("INSERT INTO ANAMAG(ID,CODICE,ESTENSIONE) VALUES(3,'B200',NULL)");
    exec("INSERT INTO ANAMAG(ID,CODICE,ESTENSIONE) VALUES(4,'A100','Y')");

    press("ButtonProgMagFendor");
    // Three records: the opening plus the two progress rows.
    EXPECT_TRUE(logHasLine("Record importati: 3"));
    EXPECT_EQ(rows("SELECT CODICE, MAGAZZINO, IDAPERTURA, QUANTITAPRESENTE FROM PROGMAG ORDER BY CODICE"),
              (Rows{{"A100", "2", "100", "3"}, {"B200", "2", "100", N}}));
    // This button's opening date differs from the one the article import writes.
    EXPECT_EQ(value("SELECT DATAAPERTURA FROM APERTUREMAG WHERE IDAPERTURA=100"), "01/01/2014");

    // The carcass code is the article code followed by U. It reaches the plain A100 and its X
    // variant, while the Y variant and the unflagged B200 stay NULL.
    press("ButtonImportArtCollFendor");
    EXPECT_TRUE(logHasLine("Carcasse importate: 1"));
    EXPECT_EQ(rows("SELECT ID, CODICEARTCOLL FROM ANAMAG ORDER BY ID"),
              (Rows{{"1", "A100U"}, {"2", "A100U"}, {"3", N}, {"4", N}}));  // its extension or none

    const LegacyLayout classes = {{"Codice", "A10"}, {"Descrizione", "A40"}};
    writeLegacy("INITAB/CLASSIM", table("CLASSIM.DB", classes,
                                        {{{"Codice", "Z9"}, {"Descrizione", "  Rubinetti"}},
                                         {{"Codice", "Y8"}, {"Descrizione", "Valvole d'arresto"}},
                                         {{"Codice", "X7"}}}));
    // Classifications get IDs 1 to 3 in legacy record order, not in code order. Leading blanks are
    // trimmed, the apostrophe becomes an accent, and a missing description is NULL.
    press("ButtonImportClassificazioni1Fendor");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    EXPECT_EQ(rows("SELECT CODICE, DESCRIZIONE, DESCRIZIONE1 FROM CLASSIFICAZIONE1 ORDER BY CODICE"),
              (Rows{{"1", "Z9", "Rubinetti"}, {"2", "Y8", "Valvole d´arresto"}, {"3", "X7", N}}));

    // The reset asks for confirmation: the answer No leaves all three rows, and Yes empties the
    // table.
    ui.queueAnswer(Answer::No);
    press("ButtonAzzeraClassificazioni1Fendor");
    EXPECT_EQ(value("SELECT COUNT(*) FROM CLASSIFICAZIONE1"), "3");
    ui.queueAnswer(Answer::Yes);
    press("ButtonAzzeraClassificazioni1Fendor");
    EXPECT_TRUE(ui.shown("Azzeramento completato"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM CLASSIFICAZIONE1"), "0");

    // A missing GRUPPI table: its line, nothing written.
    press("ButtonImportClassificazioni2Fendor");
    EXPECT_TRUE(logHasLine("La tabella GRUPPI non è stata trovata"));
}

// --- price lists and bands -----------------------------------------------------------

class FendorLists : public Fendor {
protected:
    // A1 has breaks at quantities 10, 20 and 50, the second priced 0,4. A2 has a zero supplier
    // price, so it gets no Fornitore row.
    void SetUp() override {
        Fendor::SetUp();
        anamag({
            {{"Codice", "A1"}, {"PrezzoListinoFornitore", "10"}, {"PrezzoConcessionari", "12,5"},
             {"PrezzoScaglione1", "9"}, {"QuantitaScaglione1", "10"}, {"PrezzoScaglione2", "0,4"},
             {"QuantitaScaglione2", "20"}, {"PrezzoScaglione3", "0,6"}, {"QuantitaScaglione3", "50"}},
            {{"Codice", "A2"}, {"EstensioneCodice", "X"}, {"PrezzoListinoFornitore", "0"},
             {"PrezzoConcessionari", "8"}},
        });
        // CLASSGR feeds the Base list's discount rows: C1 G1 has two 10 % discounts, C2 G2 has
        // 0,005 and C3 G3 has 0,01.
        const LegacyLayout classgr = {{"Classe", "A10"},  {"Gruppo", "A10"},  {"DescrizioneGruppo", "A40"},
                                      {"Sconto1", "N"},   {"Sconto2", "N"},   {"Sconto3", "N"}};
        writeLegacy("INITAB/CLASSGR",
                    table("CLASSGR.DB", classgr,
                          {{{"Classe", "C1"}, {"Gruppo", "G1"}, {"DescrizioneGruppo", "Rubinetti"}, {"Sconto1", "10"},
                            {"Sconto2", "10"}},
                           {{"Classe", "C2"}, {"Gruppo", "G2"}, {"Sconto1", "0,005"}},
                           {{"Classe", "C3"}, {"Gruppo", "G3"}, {"Sconto1", "0,01"}}}));
        // Company articles of class C1 / G1: one without supplier price.
        exec("INSERT INTO ANAMAG(ID,CODICE,CLASSIFICAZIONE1,CLASSIFICAZIONE2,PREZZOVENDITA) "
             "VALUES(1,'S1','C1','G1',81)");
        // S1 lacks a supplier price and produces the anomaly line; S2 has 40.
        exec("INSERT INTO ANAMAG(ID,CODICE,CLASSIFICAZIONE1,CLASSIFICAZIONE2,PREZZOVENDITA,PREZZOLISTINOFORNITORE) "
             "VALUES(2,'S2','C1','G1',50,40)");
        // Each generated list header takes this date as the start of its validity.
        form().controls().setText("EditDataListini", "15/01/2024");
    }
};

TEST_F(FendorLists, GeneratesTheFixedListsAndRollsBackARerun) {
    press("ButtonListiniFendor");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    // The seven fixed lists get IDs 1 to 7 in this order; Base refers to list 6 and selects on
    // CLASSIFICAZIONE1.
    EXPECT_EQ(rows("SELECT ID, NOME, TIPO, LISTSCRIF, CAMPOSEL1, DATAINIZIOVALIDITA FROM LISTSC ORDER BY ID"),
              (Rows{{"1", "Base", "S", "6", "CLASSIFICAZIONE1", "15/01/2024"},
                    {"2", "Concessionari", "N", N, N, "15/01/2024"},
                    {"3", "Grossisti", "N", N, N, "15/01/2024"},
                    {"4", "Export", "N", N, N, "15/01/2024"},
                    {"5", "BigCust", "N", N, N, "15/01/2024"},
                    {"6", "Fornitore", "N", N, N, "15/01/2024"},
                    {"7", "Scaglioni", "N", N, N, "15/01/2024"}}));
    // Net rows: a zero supplier price gives none; breaks of 0.4 (rounded 0) none.
    EXPECT_EQ(rows("SELECT IDLISTSC, CODICEARTICOLO, ESTCODICE, PREZZO, QUANTITASCAGLIONE FROM LISTSCDTNET "
                   "ORDER BY IDLISTSC, CODICEARTICOLO, QUANTITASCAGLIONE"),
              (Rows{{"1", "S1", "0", "100", "0"},
                    {"2", "A1", "0", "12,5", "0"},
                    {"2", "A2", "X", "8", "0"},
                    {"6", "A1", "0", "10", "0"},
                    {"7", "A1", "0", "9", "10"},
                    {"7", "A1", "0", "0,6", "50"}}));
    // Discount rows of the Base list: Sconto1 0.005 writes nothing, 0.01 does.
    EXPECT_EQ(rows("SELECT DESCRIZIONE, SCONTO1, SCONTO2, SCONTO3, VALORESEL1, VALORESEL2 FROM LISTSCDTSCO "
                   "ORDER BY VALORESEL1"),
              (Rows{{"Rubinetti C1G1", "10", "10", N, "C1", "G1"}, {" C3G3", "0,01", N, N, "C3", "G3"}}));
    // A discount row's description is the group description, a blank, then class and group, hence
    // the leading blank of C3G3. S1 is logged as an anomaly and not refused.
    EXPECT_TRUE(logHasLine("Anomalia: Articolo S1 senza prezzo fornitore."));
    EXPECT_TRUE(logHasLine("Record Fornitore importati: 1"));
    EXPECT_TRUE(logHasLine("Record Base totali: 3"));

    // Again without "Azzera Listini": the first header is refused and the
    // whole generation is rolled back (nothing doubled, nothing half-written).
    press("ButtonListiniFendor");
    EXPECT_TRUE(ui.errorShown());
    // The counts match the first run: 7 headers and 6 net rows.
    EXPECT_EQ(value("SELECT COUNT(*) FROM LISTSC"), "7");
    EXPECT_EQ(value("SELECT COUNT(*) FROM LISTSCDTNET"), "6");

    press("ButtonAzzeraListini");
    EXPECT_TRUE(ui.shown("Azzeramento completato"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM LISTSC"), "0");
}

TEST_F(FendorLists, AnInvalidValidityDateWritesNothing) {
    // February 31 does not exist, so the date is refused and LISTSC stays empty.
    form().controls().setText("EditDataListini", "31/02/2024");
    press("ButtonListiniFendor");
    EXPECT_TRUE(ui.errorShown());
    EXPECT_EQ(value("SELECT COUNT(*) FROM LISTSC"), "0");
}

TEST_F(FendorLists, BandsFindOrCreateTheirDiscountLists) {
    // Each model becomes a band named "code - description". Model 2's CondizioneBase Scaglioni
    // makes list 7 its base, and model 1, without one, ends on Base, list 1.
    const LegacyLayout modelli = {{"Codice", "I"}, {"Descrizione", "A40"}, {"CondizioneBase", "A20"}};
    writeLegacy("INITAB/MODELLI", table("MODELLI.DB", modelli,
                                        {{{"Codice", "1"}, {"Descrizione", "Idraulici"}},
                                         {{"Codice", "2"}, {"Descrizione", "Rivenditori"},
                                          {"CondizioneBase", "Scaglioni"}}}));
    const LegacyLayout rigmod = {{"CodiceModello", "I"}, {"Classe", "A10"},     {"Gruppo", "A10"},
                                 {"Condizione", "A20"},  {"Condizione2", "A20"}, {"TipoSconti", "A2"},
                                 {"Sconto1", "N"},       {"Sconto2", "N"},       {"Sconto3", "N"},
                                 {"ScontoTutto1", "N"},  {"ScontoTutto2", "N"}};
    writeLegacy("INITAB/MODELLI/RIGMOD",
                table("RIGMOD.DB", rigmod,
                      {
                          // Sconti on list 1 (type 2): 10, 5 and the overall 3 as third discount;
                          // the overall discount also adds its 'SCT - ' list.
                          {{"CodiceModello", "1"}, {"Classe", "C1"}, {"Gruppo", "G1"}, {"Condizione", "Sconti"},
                           {"TipoSconti", "2"}, {"Sconto1", "10"}, {"Sconto2", "5"}, {"ScontoTutto1", "3"}},
                          // Quantity breaks: list 7 itself; type 7: no list.
                          {{"CodiceModello", "1"}, {"Classe", "C2"}, {"Gruppo", "G2"}, {"Condizione", "Scaglioni"},
                           {"Condizione2", "Sconti"}, {"TipoSconti", "7"}},
                          // The same conditions in the second model: the lists are found again.
                          {{"CodiceModello", "2"}, {"Classe", "C1"}, {"Gruppo", "G1"}, {"Condizione", "Sconti"},
                           {"TipoSconti", "2"}, {"Sconto1", "10"}, {"Sconto2", "5"}, {"ScontoTutto1", "3"}},
                          // Three discounts and an overall 20: the third compounds to 21.6.
                          {{"CodiceModello", "2"}, {"Classe", "C'4"}, {"Gruppo", "G4"}, {"Condizione", "Sconti"},
                           {"TipoSconti", "1"}, {"Sconto1", "10"}, {"Sconto2", "5"}, {"Sconto3", "2"},
                           {"ScontoTutto1", "20"}},
                      }));
    press("ButtonFasceFendor");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    EXPECT_EQ(logErrors(), 0);
    // Two records, one per model; the RIGMOD rows are not counted.
    EXPECT_TRUE(logHasLine("Record importati: 2"));
    EXPECT_EQ(rows("SELECT ID, NOME FROM FASCESC ORDER BY ID"), (Rows{{"1", "1 - Idraulici"}, {"2", "2 - Rivenditori"}}));
    // Created discount lists get IDs from 10, after the fixed 1 to 7. The third discount compounds
    // as 1 − 0,98 × 0,80 = 0,216, that is 21,6; with no Sconto3 the overall 3 is taken as it is.
    // The name prints 21.6 with a point while the value column shows 21,6. As the rows show, type
    // 2 rows refer to list 1 and type 1 rows to list 6.
    EXPECT_EQ(rows("SELECT L.ID, L.NOME, L.LISTSCRIF, S.SCONTO1, S.SCONTO2, S.SCONTO3, S.VALORESEL1 FROM LISTSC L "
                   "JOIN LISTSCDTSCO S ON S.IDLISTSC=L.ID ORDER BY L.ID"),
              (Rows{{"10", "Sconti 1 10 5 3 - C1 G1", "1", "10", "5", "3", "C1"},
                    {"11", "SCT - C1 G1", "1", "3", N, N, "C1"},
                    {"12", "Sconti 6 10 5 21.6 - C´4 G4", "6", "10", "5", "21,6", "C´4"},
                    {"13", "SCT - C´4 G4", "1", "20", N, N, "C´4"}}));
    // A band: the lists of its rows in order, its base list last.
    EXPECT_EQ(rows("SELECT IDFASCIA, NRIGA, IDLISTINO FROM FASCESCDT ORDER BY IDFASCIA, NRIGA"),
              (Rows{{"1", "1", "10"}, {"1", "2", "11"}, {"1", "3", "7"}, {"1", "4", "1"},
                    {"2", "1", "10"}, {"2", "2", "11"}, {"2", "3", "12"}, {"2", "4", "13"}, {"2", "5", "7"}}));

    // Resetting the bands also removes the discount lists they created, all of them above ID 9.
    press("ButtonAzzeraFasce");
    EXPECT_TRUE(ui.shown("Azzeramento completato"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM FASCESC"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM LISTSC WHERE ID>9"), "0");
}

// --- the supplier catalogue ----------------------------------------------------------

class FendorCatalogue : public Fendor {
protected:
    void SetUp() override {
        Fendor::SetUp();
        // The destination price list, reached through the "Directory listino" parameter.
        priceList = database("Directory listino", "pricelist");
        catalogue = host.file("dati/px.fdb");
        // The PX catalogue shares the destination's schema but lives in its own file.
        makeDatabase(catalogue, "pricelist");
        host.setParam(1, "Directory listino PX", catalogue);
        // USD at 1.1 in the company database supplies the exchange rate. V3's XYZ has no rate row,
        // and V'2 has no currency at all.
        exec("INSERT INTO DIVISE(CODICE,CAMBIO) VALUES('USD',1.1)");
        px("'V1','F1','V-1','VITE TE','M6X20',110,'USD',10,0,0,5,30,'nota',1.5,NULL,NULL,'C1','C2',NULL,'PZ','CL','GR','22'");
        px("'V''2','F1',NULL,'DADO','',12.5,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,"
           "NULL,NULL,NULL");
        px("'V3','F2',NULL,'RONDELLA','',40,'XYZ',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,"
           "NULL,NULL,NULL");
    }
    // The ID comes from the catalogue's generator; values must list the 23 other columns in the
    // order given.
    void px(const std::string& values) {
        execSql(catalogue,
                "INSERT INTO LISTINO(ID,CODICE,CODICEFORN,CODICEART2,PRIMADESCRIZIONE,SECONDADESCRIZIONE,"
                "PREZZOLISTINOINVALUTA,CODICEVALUTA,SCONTO1,SCONTO2,SCONTO3,PERCONERI,PERCRICARICOVENDITA,NOTE,INFO1,"
                "INFO2,INFO3,CLASSIFICAZIONE1,CLASSIFICAZIONE2,CLASSIFICAZIONE3,UNITADIMISURA,CLASSE,GRUPPO,CODIVA) "
                "VALUES(GEN_ID(CONTATOREIDLISTINO,1)," + values + ")");
    }
    // Reads the destination ordered by code, so V´2 sorts after V3.
    Rows listino(const std::string& columns) {
        return queryRows(priceList, "SELECT " + columns + " FROM LISTINO ORDER BY CODICE");
    }
    std::string priceList, catalogue;
};

TEST_F(FendorCatalogue, CopiesAndOnARerunUpdatesTheSameEntries) {
    press("ButtonImpListiniFendor");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    EXPECT_EQ(logErrors(), 0);
    const std::string columns =
        "CODICE, CODICEFORN, DESCRIZIONE, PREZZOINVALUTA, CODICEVALUTA, CAMBIO, PRLISTINO, PRACQNETTO, NETPIUONER, "
        "SCONTO1, PERCONERI, PERCRICVEN, INFO4, INFO1, UDM, CLASSIFICAZIONE4, CODIVA";
    // USD 110 at 1.1 with 10 % and 5 % charges; no currency: NULLs; an
    // unknown currency: rate 0, the price as it is.
    const Rows inserted = {
        {"V1", "F1", "VITE TEM6X20", "110", "USD", "1,1", "100", N, "94,5", "10", "5", "30", "1,5", "C1", "PZ", "CL",
         "22"},
        {"V3", "F2", "RONDELLA", "40", "XYZ", "0", "40", N, "40", N, N, N, N, N, N, N, N},
        {"V´2", "F1", "DADO", "12,5", N, N, N, N, N, N, N, N, N, N, N, N, N},
    };
    // USD 110 at 1.1 gives 100, less 10 % gives 90, and 5 % charges make 94,5. The catalogue's
    // INFO1 lands in INFO4, its CLASSIFICAZIONE1 in INFO1 and its CLASSE in CLASSIFICAZIONE4. The
    // two descriptions are joined with no blank between them.
    EXPECT_EQ(listino(columns), inserted);

    // LIST(ID) folds all IDs into one string, so an equal string after the rerun means no entry
    // was added or renumbered.
    const std::string ids = queryRows(priceList, "SELECT LIST(ID) FROM LISTINO")[0][0];
    press("ButtonImpListiniFendor");
    EXPECT_EQ(logErrors(), 0);
    EXPECT_EQ(queryRows(priceList, "SELECT LIST(ID) FROM LISTINO")[0][0], ids);  // no entry doubled
    Rows updated = inserted;
    updated[0][7] = "90";  // the update also writes the net purchase price
    updated[1][7] = "40";
    EXPECT_EQ(listino(columns), updated);

    // KVD: the same entries, their two descriptions apart (the second never NULL).
    press("Button16");
    EXPECT_EQ(logErrors(), 0);
    EXPECT_EQ(listino("CODICE, DESCRIZIONE, DESCRIZIONE1"),
              (Rows{{"V1", "VITE TE", "M6X20"}, {"V3", "RONDELLA", ""}, {"V´2", "DADO", ""}}));
}

TEST_F(FendorCatalogue, KvdKeepsTheDescriptionsApartOnInsert) {
    press("Button16");
    EXPECT_EQ(listino("CODICE, DESCRIZIONE, DESCRIZIONE1, PRACQNETTO"),
              (Rows{{"V1", "VITE TE", "M6X20", N}, {"V3", "RONDELLA", "", N}, {"V´2", "DADO", "", N}}));
}

// Each of the three entries fails on the dropped column and is logged; the run still reports
// completion and writes nothing.
TEST_F(FendorCatalogue, KvdWithoutTheSecondDescriptionColumnLogsEveryEntry) {
    execSql(priceList, "ALTER TABLE LISTINO DROP DESCRIZIONE1");
    press("Button16");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    EXPECT_EQ(logErrors(), 3);
    EXPECT_EQ(queryRows(priceList, "SELECT COUNT(*) FROM LISTINO")[0][0], "0");
}

TEST(FendorCataloguePrices, NetAndChargesCascade) {
    struct Case {
        double price, rate, s1, s2, s3, charges;
        double list, net, withCharges;
    };
    // Each case gives price in currency, rate, three cascading discounts and a charge %. For 100
    // with three 10 % discounts: 100 × 0,9 × 0,9 × 0,9 = 72,9. A rate of 0 leaves 40 as it is, a
    // zero price gives zeros, and 10 at rate 3 gives 3,33, rounded to two decimals.
    const Case cases[] = {
        {110, 1.1, 10, 0, 0, 5, 100, 90, 94.5},
        {100, 0, 10, 10, 10, 0, 100, 72.9, 72.9},
        {40, 0, 0, 0, 0, 0, 40, 40, 40},
        {0, 1.1, 10, 0, 0, 5, 0, 0, 0},
        {10, 3, 0, 0, 0, 0, 3.33, 3.33, 3.33},
    };
    for (const auto& c : cases) {
        const auto p = importbde::cataloguePrices(c.price, c.rate, c.s1, c.s2, c.s3, c.charges);
        EXPECT_DOUBLE_EQ(p.price, c.list) << c.price;
        EXPECT_DOUBLE_EQ(p.net, c.net) << c.price;
        EXPECT_DOUBLE_EQ(p.netWithCharges, c.withCharges) << c.price;
    }
}

// --- arcst: exceptions and sales statistics ------------------------------------------------

class FendorArcst : public Fendor {
protected:
    void SetUp() override {
        Fendor::SetUp();
        // Both databases are created from their schemas and set in their parameters before the
        // window first reaches them.
        arcst = database("Archivio arcst", "arcst");
        stat = database("ArchivioStat", "stat");
    }
    std::string arcst, stat;
};

TEST_F(FendorArcst, ExceptionsAreCopiedAndReset) {
    execSql(arcst, "INSERT INTO ECCEZIONI(ID,DATAINSERIMENTO,OP1,DESCRIZIONE,CODICEARTICOLO,CODICECLIENTE,QUANTITA,"
                   "PREZZONETTO,CODICE,PDF) VALUES(7,'2023-05-04','MR','Prezzo dell''anno','A1','C001',2.5,10.75,"
                   "'E1','  listino.pdf')");
    execSql(arcst, "INSERT INTO ECCEZIONI(ID,CODICE) VALUES(8,'E2')");
    execSql(arcst, "INSERT INTO ECCESCL(CODICEECCEZIONE,CODICECLIENTE) VALUES('E1','C002')");
    press("ButtonEccFendor");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    // The copy turns the ISO date into day/month/year, trims the leading blanks of the PDF name
    // and turns the apostrophe into an accent. Row 8 has only its code, so its other columns come
    // across as NULL.
    EXPECT_EQ(rows("SELECT DATAINSERIMENTO, OP1, DESCRIZIONE, QUANTITA, PREZZONETTO, CODICE, PDF FROM ECCEZIONI "
                   "ORDER BY CODICE"),
              (Rows{{"04/05/2023", "MR", "Prezzo dell´anno", "2,5", "10,75", "E1", "listino.pdf"},
                    {N, N, N, N, N, "E2", N}}));
    EXPECT_EQ(rows("SELECT CODICEECCEZIONE, CODICECLIENTE FROM ECCESCL"), (Rows{{"E1", "C002"}}));

    // The reset asks first; Yes clears ECCEZIONI and ECCESCL together.
    ui.queueAnswer(Answer::Yes);
    press("ButtonAzzEcc");
    EXPECT_TRUE(ui.shown("Azzeramento completato"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM ECCEZIONI"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM ECCESCL"), "0");
}

TEST_F(FendorArcst, SalesStatisticsPerCustomerArticleAndMonth) {
    // The arcst customer names fill RAGSOCCLI, and the expected rows show they keep their
    // apostrophe.
    execSql(arcst, "INSERT INTO CLIENTI(CODICE,RAGSOC) VALUES('C1','Idraulica dell''Orto')");
    execSql(arcst, "INSERT INTO CLIENTI(CODICE,RAGSOC) VALUES('C2','Rossi')");
    // Six sales rows. Only the three from 2024 in months 3 and 4 fall within the range set below;
    // month 2, month 5 and the 2023 row stay out.
    for (const char* row : {"'A1',2024,2,'C1',10,100", "'A1',2024,3,'C1',4,40.5", "'A2',2024,3,'C2',1,7",
                            "'A1',2024,4,'C2',2,20", "'A1',2024,5,'C1',9,90", "'A1',2023,3,'C1',3,30"})
        execSql(arcst, std::string("INSERT INTO STATFT(ARTICOLO,ANNO,MESE,CLIENTE,QUANTITAFT,VALOREFT) VALUES(") + row +
                           ")");
    // ZONA comes from the company CLIENTI. C2 has no row there and gets an empty zone, not NULL.
    exec("INSERT INTO CLIENTI(CODICE,RAGSOC,ZONA) VALUES('C1','Idraulica','Nord')");
    form().controls().setText("EditAnnoStatFt", "2024");
    form().controls().setText("EditMeseInizioStatFt", "3");
    form().controls().setText("EditMeseFineStatFt", "4");

    const std::string statven =
        "SELECT ARTICOLO, ANNO, MESE, CLIENTE, ZONA, QUANTITACONS, VALORECONS, RAGSOCCLI FROM STATVEN "
        "ORDER BY MESE, CLIENTE";
    const Rows expected = {{"A1", "2024", "3", "C1", "Nord", "4", "40,5", "Idraulica dell'Orto"},
                           {"A2", "2024", "3", "C2", "", "1", "7", "Rossi"},
                           {"A1", "2024", "4", "C2", "", "2", "20", "Rossi"}};
    for (int run = 0; run < 2; ++run) {  // reset and copy again: the same rows
        // The reset clears the range first, so the copy after it yields the same three rows on
        // each pass.
        press("ButtonAzzeraStatVen");
        EXPECT_TRUE(ui.shown("Operazione completata"));
        press("ButtonGiraStatFt");
        EXPECT_TRUE(ui.shown("Operazione completata"));
        EXPECT_EQ(queryRows(stat, statven), expected);
    }

    // Months 5 to 3: no month; the reset reports the error, nothing deleted.
    form().controls().setText("EditMeseInizioStatFt", "5");
    form().controls().setText("EditMeseFineStatFt", "3");
    press("ButtonAzzeraStatVen");
    EXPECT_TRUE(ui.shown("E' avvenuto un errore"));
    // The three rows from the last copy are still there.
    EXPECT_EQ(queryRows(stat, "SELECT COUNT(*) FROM STATVEN")[0][0], "3");
}

TEST_F(FendorArcst, ExceptionsThatCannotBeReadStillLetTheExclusionsThrough) {
    // ECCEZIONI missing, or without its PDF column: logged as not readable,
    // and ECCESCL is still copied and committed.
    for (const char* damage : {"DROP TABLE ECCEZIONI", "ALTER TABLE ECCEZIONI DROP PDF"}) {
        SCOPED_TRACE(damage);
        // A new archive file for each case, so the table dropped in the first case cannot affect
        // the second.
        const std::string archive = host.file(std::string("dati/arcst-") + (damage[0] == 'D' ? "1" : "2") + ".fdb");
        makeDatabase(archive, "arcst");
        close();  // the archive is reached when the window opens
        host.setParam(1, "Archivio arcst", archive);
        execSql(archive, "INSERT INTO ECCESCL(CODICEECCEZIONE,CODICECLIENTE) VALUES('E1','C002')");
        execSql(archive, damage);
        // The company exclusions are cleared so the expected row proves this run copied it.
        exec("DELETE FROM ECCESCL");

        press("ButtonEccFendor");
        EXPECT_TRUE(logHasLine("Impossibile accedere al database Arcst. Controllare se esiste parametro \"Archivio "
                               "arcst\" nel brivouser"));
        // If the line is missing, the whole log is printed for diagnosis.
        EXPECT_TRUE(logHas("La tabella ECCEZIONI non può essere letta: ")) << join(ui.log(), "\n");
        EXPECT_TRUE(ui.shown("Importazione completata"));
        EXPECT_EQ(rows("SELECT CODICEECCEZIONE, CODICECLIENTE FROM ECCESCL"), (Rows{{"E1", "C002"}}));
        // Neither case brings any exception into the company database.
        EXPECT_EQ(value("SELECT COUNT(*) FROM ECCEZIONI"), "0");
    }
}

TEST_F(FendorArcst, AFailedStatisticsResetKeepsItsStatementWithItsValues) {
    struct Case {
        const char* first;
        const char* last;
        const char* damage;  // on the statistics database, or nothing
        const char* saved;
    };
    const Case cases[] = {
        // The end month before the start month: no month to reset.
        {"5", "3", nullptr, "DELETE FROM STATVEN WHERE ANNO='2024' AND MESE IN ()\r\n"},
        // A statement the database cannot run.
        {"3", "4", "DROP TABLE STATVEN", "DELETE FROM STATVEN WHERE ANNO='2024' AND MESE IN ('03','04')\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        if (c.damage) {
            close();  // nothing holds the statistics database while it changes
            execSql(stat, c.damage);
        }
        form().controls().setText("EditAnnoStatFt", "2024");
        form().controls().setText("EditMeseInizioStatFt", c.first);
        form().controls().setText("EditMeseFineStatFt", c.last);
        // errore.sql goes to the process's current folder.
        TempDir cwd;
        // The previous folder is restored right after the press, so the file check and later tests
        // run in the usual folder.
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(cwd.path());
        press("ButtonAzzeraStatVen");
        std::filesystem::current_path(previous);

        EXPECT_TRUE(ui.shown("E' avvenuto un errore"));
        EXPECT_FALSE(ui.shown("Operazione completata"));
        // Reading in binary keeps the trailing \r\n byte for byte for the exact comparison.
        std::ifstream in(cwd.file("errore.sql"), std::ios::binary);
        std::stringstream saved;
        saved << in.rdbuf();
        EXPECT_EQ(saved.str(), c.saved);
    }
}

TEST(FendorMonths, MonthList) {
    // monthList zero-pads each month from start to end. An end before the start gives an empty
    // list, and a non-numeric bound gives no list at all.
    EXPECT_EQ(importbde::monthList("3", "5"), (std::vector<std::string>{"03", "04", "05"}));
    EXPECT_EQ(importbde::monthList("5", "3"), std::vector<std::string>{});
    EXPECT_EQ(importbde::monthList("x", "3"), std::nullopt);
}

}  // namespace
