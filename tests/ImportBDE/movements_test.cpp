// Warehouse and order movements, their reasons and the warehouse openings,
// through the real window on real Paradox tables and a real embedded
// company database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ImportBDE/movements.h"
#include "common/text.h"
#include "support/import_workspace.h"
#include "support/tempdir.h"

using namespace brivona;
using namespace brivona::importbde;
using namespace brivona::contract;
using namespace brivona::test;

namespace {

// Short alias used in the expected rows; the expectations keep it apart from the empty string "",
// which some columns hold instead.
const std::string N = NUL;

// Builds a legacy Paradox fixture: fieldSpecs takes the layout and how many of its leading fields
// form the key, and recordsByName arranges the records by that same layout. Only the reasons table
// passes a key count (1); every other table is built with none.
legacy::FixtureTable table(const std::string& file, const LegacyLayout& fields, const std::vector<Record>& records,
                           int keys = 0) {
    return legacyTable(file, fieldSpecs(fields, keys), recordsByName(fields, records));
}

// The four fields set here overwrite any same-named entries passed in others, so extra fields can
// never change the reason, date, operation or person.
Record movement(const std::string& reason, const std::string& date, const std::string& operation,
                const std::string& person, Record others = {}) {
    others["Causale"] = reason;
    others["Data"] = date;
    others["NomeOperazione"] = operation;
    others["CodicePersona"] = person;
    return others;
}

// Each test works on a fresh workspace: it writes the legacy tables it needs, fills company rows
// through exec, sets form controls, presses a button, then checks messages, log lines, run
// summaries and the company tables.
class Movements : public ImportWorkspace {
protected:
    // The base setup must run first, because the parameter is written through the host it
    // prepares. With the current warehouse at 3, the imports below still write MAGAZZINO 1 (even
    // for a legacy Magazzino of 2), so these expectations show that neither value decides the
    // warehouse.
    void SetUp() override {
        ImportWorkspace::SetUp();
        // The current warehouse is not the one movements go to.
        host.setParam(1, "MagazzinoCorrente", "3");
    }
    // Each helper writes the legacy table under the name its button reads. A test must call it
    // before pressing that button.
    void movmag(const std::vector<Record>& records) { writeLegacy("MOVMAG", table("MOVMAG.DB", kMovmagLayout, records)); }
    void movord(const std::vector<Record>& records) { writeLegacy("MOVORD", table("MOVORD.DB", kMovordLayout, records)); }
    // Legacy reasons: code -> Persona.
    void legacyReasons(const std::vector<std::pair<std::string, std::string>>& reasons) {
        // Every reason gets the same description pattern ("Causale V"), MovimentaQPresente 1 and
        // AggiornaPrezzoMedio True; only Persona differs. The table is keyed on its first field,
        // Codice.
        std::vector<Record> r;
        for (const auto& [code, persona] : reasons)
            r.push_back({{"Codice", code}, {"Descrizione", "Causale " + code}, {"MovimentaQPresente", "1"},
                         {"AggiornaPrezzoMedio", "True"}, {"Persona", persona}});
        writeLegacy("INITAB/CAUMAG1", table("CAUMAG1.DB", kCaumag1Layout, r, 1));
    }
    // Company series: name -> type.
    void series(const std::vector<std::pair<std::string, std::string>>& linee) {
        // Rows are inserted in the order given. The look-up test inserts BOLLE2 before BOLLE, and
        // BOLLE is still the answer, so insertion order does not pick the series.
        for (const auto& [name, type] : linee) exec("INSERT INTO LINEE(NOME,TIPO) VALUES(?,?)", {name, type});
    }
    // Writes the text into the named control of the form, as a user would type it before pressing
    // a button.
    void set(const std::string& control, const std::string& text) { form().controls().setText(control, text); }
    // Gives -1 when no run has been summarised yet, so a test can tell "no run" from "a run that
    // wrote nothing".
    long long written() const { return ui.runSummaries().empty() ? -1 : ui.runSummaries().back().written; }
};

// --- Operation texts --------------------------------------------------------------

TEST(OperationTexts, TypeNumberAndReference) {
    struct Case {
        std::string operation, type, number, reference;
    };
    // Traces: the type comes from the opening characters, so "Fattura n. 8" gives FT and lowercase
    // "d 5" gives none. The number starts at the first digit, or is the whole text when there is
    // no digit. The reference keeps at most the last 12 characters of the number: the 15-digit
    // "123456789012345" becomes "456789012345", while exactly 12 stays whole.
    const std::vector<Case> cases = {
        {"DDT 12", "DDT", "12", "12"},
        {"FT 1234/2004", "FT", "1234/2004", "1234/2004"},
        {"ORD.C 15", "ORDC", "15", "15"},
        {"ORD.F 3", "ORDF", "3", "3"},
        {"ORD 7", "", "7", "7"},                    // neither ORD.C nor ORD.F
        {"Fattura n. 8", "FT", "8", "8"},             // only the first character counts
        {"Carico iniziale", "", "Carico iniziale", "Carico iniziale"},  // no digit: kept whole
        {"DDT 123456789012345", "DDT", "123456789012345", "456789012345"},  // 15 characters: the last 12
        {"FT 2010/000000012345", "FT", "2010/000000012345", "000000012345"},
        {"DDT 123456789012", "DDT", "123456789012", "123456789012"},  // exactly 12
        {"", "", "", ""},
        {"d 5", "", "5", "5"},  // letter case matters
    };
    // Streaming the operation makes a failing case name itself in the test output.
    for (const auto& c : cases) {
        EXPECT_EQ(documentTypeOfOperation(c.operation), c.type) << c.operation;
        EXPECT_EQ(NumeroDocDaOperazione(c.operation), c.number) << c.operation;
        EXPECT_EQ(documentNumberOfOperation(c.operation), c.reference) << c.operation;
    }
}

// --- Company look-ups ---------------------------------------------------------------

TEST_F(Movements, LookupsTakeTheFirstSeriesByNameAndAnswerEachKeyOnce) {
    // With BOLLE2 inserted before BOLLE, "DDT 5" must resolve to BOLLE, the first DDT series by
    // name. ORD.F has no ORDF series here, so it resolves to an empty name.
    series({{"BOLLE2", "DDT"}, {"BOLLE", "DDT"}, {"FATTURE", "FT"}, {"ORDCLI", "ORDC"}});
    exec("INSERT INTO CAUORD(CODICE,PERSONA) VALUES('OC','C')");
    exec("INSERT INTO CAUMAG1(CODICE,PERSONA) VALUES('A','F')");
    TFormImport& window = form();
    // The look-ups are bound to a tolerant run over the window. Its statements share the run's
    // transaction, which is what the cache check below relies on.
    TolerantImport run(window);
    MovementLookups lookups(run);
    EXPECT_EQ(lookups.LineaDaOperazione("DDT 5"), "BOLLE");
    EXPECT_EQ(lookups.LineaDaOperazione("FT 1/2004"), "FATTURE");
    EXPECT_EQ(lookups.LineaDaOperazione("ORD.C 15"), "ORDCLI");
    EXPECT_EQ(lookups.LineaDaOperazione("ORD.F 3"), "");  // no series of that type
    EXPECT_EQ(lookups.LineaDaOperazione("Carico iniziale"), "");
    EXPECT_EQ(lookups.DecodificaTipoPersonaCauOrd("OC"), "C");
    EXPECT_EQ(lookups.DecodificaTipoPersonaCauOrd("XX"), "");
    EXPECT_EQ(lookups.DecodificaTipoPersonaCauMag("A"), "F");
    EXPECT_EQ(lookups.DecodificaTipoPersonaCauMag("OC"), "");
    // Within the run the answers come from memory: a change made meanwhile
    // (in the run's own transaction) is not seen; new look-ups see it.
    run.statement("UPDATE CAUMAG1 SET PERSONA='C' WHERE CODICE='A'").execute();
    // A_PRIMA sorts before BOLLE, so a look-up that read the table again would switch to it.
    run.statement("INSERT INTO LINEE(NOME,TIPO) VALUES('A_PRIMA','DDT')").execute();
    // The cached look-ups still answer F and BOLLE after the run's own update and insert.
    EXPECT_EQ(lookups.DecodificaTipoPersonaCauMag("A"), "F");
    EXPECT_EQ(lookups.LineaDaOperazione("DDT 9"), "BOLLE");
    // A new look-up object reads again and so sees both changes: PERSONA C for A, and A_PRIMA as
    // the first DDT series.
    MovementLookups fresh(run);
    EXPECT_EQ(fresh.DecodificaTipoPersonaCauMag("A"), "C");
    EXPECT_EQ(fresh.LineaDaOperazione("DDT 9"), "A_PRIMA");
}

// --- Import Movmag -------------------------------------------------------------------

TEST_F(Movements, ImportMovmagFillsReferencesAndThePersonByTheLegacyReason) {
    // The reason table decides who the person is: V means customer and A means supplier. R has an
    // empty Persona, and ZZ is absent, so neither column is filled for them even though a person
    // code is given.
    series({{"BOLLE2", "DDT"}, {"BOLLE", "DDT"}, {"FATTURE", "FT"}, {"ORDCLI", "ORDC"}, {"ORDFOR", "ORDF"}});
    legacyReasons({{"V", "C"}, {"A", "F"}, {"R", ""}});
    movmag({
        movement("V", "05/03/2007", "DDT 12", "C001",
                 {{"Magazzino", "2"}, {"CodiceArticolo", "ART1"}, {"EstensioneCodiceArt", "XL"}, {"Quantita", "2,5"},
                  {"Prezzo", "10,25"}, {"DataRegistrazione", "06/03/2007"}, {"MovInValuta", "False"},
                  {"Agente", "AG1"}, {"ScontoApplicato", "5"}, {"NumeroSeriale", "SN'1"}}),
        movement("A", "10/04/2004", "FT 1234/2004", "F001", {{"CodiceArticolo", "ART2"}}),
        movement("V", "11/04/2004", "ORD.C 15", "C002"),
        // A reason not in the legacy table right after a customer one: neither.
        movement("ZZ", "12/04/2004", "ORD.F 3", "C003"),
        movement("R", "13/04/2004", "Carico iniziale", "C004"),
        movement("A", "14/04/2004", "DDT 123456789012345", "F002"),
        movement("V", "15/04/2004", "Reso dell'Orto", ""),
    });
    press("ButtonMovMag");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    // Worked rows: the reference date always copies the movement date; the series follows the type
    // (ORD.F finds ORDFOR here). The 15-digit DDT keeps its last 12 digits. An apostrophe comes
    // back as an acute accent in the operation, the number and the serial. The last movement, with
    // an empty person, gets CODICECLIENTE "" rather than N. RIFIDDOC and RIFNRIGADOC are never
    // filled.
    EXPECT_EQ(rows("SELECT MAGAZZINO, CAUSALE, DATA, NOMEOPERAZIONE, RIFIDDOC, RIFLINEADOC, RIFDATADOC, RIFNUMDOC, "
                   "RIFNRIGADOC, CODICECLIENTE, CODICEFORNITORE FROM MOVMAG ORDER BY ID"),
              (Rows{{"1", "V", "05/03/2007", "DDT 12", N, "BOLLE", "05/03/2007", "12", N, "C001", N},
                    {"1", "A", "10/04/2004", "FT 1234/2004", N, "FATTURE", "10/04/2004", "1234/2004", N, N, "F001"},
                    {"1", "V", "11/04/2004", "ORD.C 15", N, "ORDCLI", "11/04/2004", "15", N, "C002", N},
                    {"1", "ZZ", "12/04/2004", "ORD.F 3", N, "ORDFOR", "12/04/2004", "3", N, N, N},
                    {"1", "R", "13/04/2004", "Carico iniziale", N, "", "13/04/2004", "Carico iniziale", N, N, N},
                    {"1", "A", "14/04/2004", "DDT 123456789012345", N, "BOLLE", "14/04/2004", "456789012345", N, N,
                     "F002"},
                    // The document number in the form of the operation text.
                    {"1", "V", "15/04/2004", "Reso dell´Orto", N, "", "15/04/2004", "Reso dell´Orto", N, "", N}}));
    // Positions 5 to 17.
    EXPECT_EQ(rows("SELECT CODICEARTICOLO, ESTENSIONECODICEART, QUANTITA, PREZZO, DATAREGISTRAZIONE, MOVINVALUTA, "
                   "AGENTE, SCONTOAPPLICATO, NUMEROSERIALE, DIFETTOSO, RIFMOVORD FROM MOVMAG ORDER BY ID ROWS 1"),
              (Rows{{"ART1", "XL", "2,5", "10,25", "06/03/2007", "False", "AG1", "5", "SN´1", N, N}}));
    // All seven movements count as written, including the ones whose person stayed unset.
    EXPECT_EQ(written(), 7);
}

// Without the legacy reason table the run still imports both movements. It logs the absence once,
// not once per movement, and leaves both person columns unset.
TEST_F(Movements, ImportMovmagWithoutTheReasonTableLogsItOnceAndGoesOn) {
    movmag({movement("V", "05/03/2007", "DDT 12", "C001"), movement("A", "06/03/2007", "FT 1", "F001")});
    press("ButtonMovMag");
    const auto log = ui.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "La tabella CAUMAG1 non è stata trovata"), 1);
    EXPECT_EQ(rows("SELECT CODICECLIENTE, CODICEFORNITORE FROM MOVMAG ORDER BY ID"), (Rows{{N, N}, {N, N}}));
    EXPECT_TRUE(ui.shown("Importazione completata"));
}

TEST_F(Movements, ImportMovmagLogsARefusedMovementAndImportsTheOthers) {
    legacyReasons({{"V", "C"}});
    // The middle quantity overflows QUANTITA, so only that insert fails.
    movmag({movement("V", "05/03/2007", "DDT 1", "C1", {{"Quantita", "1"}}),
            movement("V", "05/03/2007", "DDT 2", "C1", {{"Quantita", "100000000000000000000"}}),  // too large for QUANTITA
            movement("V", "05/03/2007", "DDT 3", "C1", {{"Quantita", "3"}})});
    press("ButtonMovMag");
    // The log carries the refused statement's opening text, so the failing movement can be traced.
    EXPECT_TRUE(logHas("Errore interno: INSERT INTO MOVMAG (ID, MAGAZZINO"));
    // The rows on either side survive, so one refused insert does not undo the others.
    EXPECT_EQ(rows("SELECT NOMEOPERAZIONE FROM MOVMAG ORDER BY ID"), (Rows{{"DDT 1"}, {"DDT 3"}}));
    ASSERT_FALSE(ui.runSummaries().empty());
    EXPECT_EQ(ui.runSummaries().back().rejected, 1);
}

// With no legacy MOVMAG table the run stops after logging, and never reports completion.
TEST_F(Movements, ImportMovmagWithoutMovementsTable) {
    press("ButtonMovMag");
    EXPECT_TRUE(logHasLine("La tabella MOVMAG non è stata trovata"));
    EXPECT_FALSE(ui.shown("Importazione completata"));
}

// --- Reasons ---------------------------------------------------------------------------

TEST_F(Movements, ImportAndResetCauMag1) {
    // R's empty Persona arrives as N (NULL), not "". MOVIMENTAQACQUISTATA and AGGIORNAULTIMOPACQ
    // are not among the legacy fields and stay N.
    legacyReasons({{"V", "C"}, {"A", "F"}, {"R", ""}});
    press("ButtonImportCauMag1");
    EXPECT_EQ(rows("SELECT CODICE, DESCRIZIONE, MOVIMENTAQPRESENTE, MOVIMENTAQACQUISTATA, AGGIORNAPREZZOMEDIO, "
                   "AGGIORNAULTIMOPACQ, PERSONA FROM CAUMAG1 ORDER BY CODICE"),
              (Rows{{"A", "Causale A", "1", N, "True", N, "F"},
                    {"R", "Causale R", "1", N, "True", N, N},
                    {"V", "Causale V", "1", N, "True", N, "C"}}));
    // The reset empties CAUMAG1 completely and reports it.
    press("ButtonAzzCauMag1");
    EXPECT_TRUE(ui.shown("Azzeramento completato"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM CAUMAG1"), "0");
}

// --- Resets ----------------------------------------------------------------------------

TEST_F(Movements, AzzeraMovmagAndMovOrdHonourTheDateRange) {
    struct Case {
        std::string button, from, to, remaining;  // dates of the rows left
    };
    // Bounds are inclusive and an empty bound is open. With both empty, everything is deleted.
    // With an end of 31/12/2003, both 2003 rows go. With 31/12/2003 to 01/01/2004, only the two
    // middle dates go, leaving 2003-06-30 and 2004-06-30.
    const std::vector<Case> cases = {
        {"AzzeraMovmag", "", "", ""},
        {"AzzeraMovmag", "", "31/12/2003", "2004-01-01 2004-06-30"},  // the end date included
        {"AzzeraMovmag", "01/01/2004", "", "2003-06-30 2003-12-31"},
        {"AzzeraMovmag", "31/12/2003", "01/01/2004", "2003-06-30 2004-06-30"},
        {"ButtonAzzMovOrd", "01/01/2004", "", "2003-06-30 2003-12-31"},
    };
    for (const auto& c : cases) {
        const std::string t = c.button == "AzzeraMovmag" ? "MOVMAG" : "MOVORD";
        // Each case empties the table and refills the same four dates around the year end, so the
        // cases do not depend on one another.
        exec("DELETE FROM " + t);
        // MOVORD rows also take their IDs from IDMOVMAGCOUNTER, the same generator the order
        // import uses further down.
        for (const char* d : {"2003-06-30", "2003-12-31", "2004-01-01", "2004-06-30"})
            exec("INSERT INTO " + t + "(ID,DATA) VALUES(GEN_ID(IDMOVMAGCOUNTER,1),?)", {std::string(d)});
        set("EditDataInizioDoc", c.from);
        set("EditDataFineDoc", c.to);
        press(c.button);
        EXPECT_TRUE(ui.shown("Azzeramento completato")) << c.button << " " << c.from << "-" << c.to;
        std::string left;
        for (const auto& r : rows("SELECT CAST(DATA AS VARCHAR(10)) FROM " + t + " ORDER BY DATA"))
            left += (left.empty() ? "" : " ") + r[0];
        EXPECT_EQ(left, c.remaining) << c.button << " " << c.from << "-" << c.to;
    }
}

TEST_F(Movements, AzzeraMovmagWithAWrongDateDeletesNothing) {
    // A month of 13 must stop the reset with an error before anything is deleted, so the single
    // row stays.
    exec("INSERT INTO MOVMAG(ID,DATA) VALUES(1,'2004-01-01')");
    set("EditDataFineDoc", "31/13/2003");
    press("AzzeraMovmag");
    EXPECT_TRUE(ui.errorShown());
    EXPECT_EQ(value("SELECT COUNT(*) FROM MOVMAG"), "1");
}

// --- CodPersona completion ---------------------------------------------------------------

TEST_F(Movements, CodPersonaMovmagCompletesOnceAndMatchesApostrophes) {
    // Company reasons decode the person: V is customer, A is supplier, and N has a NULL person and
    // so cannot be decoded.
    exec("INSERT INTO CAUMAG1(CODICE,PERSONA) VALUES('V','C')");
    exec("INSERT INTO CAUMAG1(CODICE,PERSONA) VALUES('A','F')");
    exec("INSERT INTO CAUMAG1(CODICE,PERSONA) VALUES('N',NULL)");
    struct Company {
        int id;
        std::string reason, date, operation, customer;
    };
    // Company rows 1 to 3 lack a person and match legacy movements on reason, date and operation.
    // Row 3 holds the accented form that the legacy apostrophe must match. Row 4 matches row 1's
    // key but already has a code, and must keep it. Row 5's reason cannot be decoded. Row 6 lies
    // outside the date range.
    for (const Company& m : std::vector<Company>{{1, "V", "2007-03-05", "DDT 12", ""},
                                                 {2, "A", "2007-03-06", "FT 7", ""},
                                                 {3, "V", "2007-03-07", "Reso dell´Orto", ""},
                                                 {4, "V", "2007-03-05", "DDT 12", "GIA"},  // has a code already
                                                 {5, "N", "2007-03-08", "DDT 13", ""},
                                                 {6, "V", "2008-01-01", "DDT 99", ""}}) {
        // An empty customer is stored as NULL rather than "".
        exec("INSERT INTO MOVMAG(ID,CAUSALE,DATA,NOMEOPERAZIONE,CODICECLIENTE) VALUES(?,?,?,?,?)",
             {std::to_string(m.id), m.reason, m.date, m.operation, fb::nullIfEmpty(m.customer)});
    }
    movmag({movement("V", "05/03/2007", "DDT 12", "C001"), movement("A", "06/03/2007", "FT 7", "F001"),
            movement("V", "07/03/2007", "Reso dell'Orto", "C002"), movement("N", "08/03/2007", "DDT 13", "C003"),
            movement("V", "01/01/2008", "DDT 99", "C009")});
    set("EditDataInizio", "01/03/2007");
    set("EditDataFine", "31/12/2007");  // the last legacy movement is out of the range
    press("ButtonImportCodPersonaMovMag");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    EXPECT_TRUE(logHasLine("Tipo persona per causale N non trovato"));
    // Three rows are completed (1, 2 and 3): customer or supplier, as the reason decodes. Row 4
    // keeps GIA, and rows 5 and 6 stay empty.
    const Rows expected = {{"1", "C001", N}, {"2", N, "F001"}, {"3", "C002", N},
                           {"4", "GIA", N},  {"5", N, N},      {"6", N, N}};
    EXPECT_EQ(rows("SELECT ID, CODICECLIENTE, CODICEFORNITORE FROM MOVMAG ORDER BY ID"), expected);
    EXPECT_EQ(written(), 3);
    // A second run finds nothing left to complete.
    press("ButtonImportCodPersonaMovMag");
    EXPECT_EQ(rows("SELECT ID, CODICECLIENTE, CODICEFORNITORE FROM MOVMAG ORDER BY ID"), expected);
    EXPECT_EQ(written(), 0);
}

TEST_F(Movements, CodPersonaMovordDecodesTheOrderReasons) {
    // Order movements decode through CAUORD: OF gives the supplier column, and the unknown XX is
    // logged and left unset.
    exec("INSERT INTO CAUORD(CODICE,PERSONA) VALUES('OF','F')");
    exec("INSERT INTO MOVORD(ID,CAUSALE,DATA,NOMEOPERAZIONE) VALUES(1,'OF','2007-03-05','ORD.F 3')");
    exec("INSERT INTO MOVORD(ID,CAUSALE,DATA,NOMEOPERAZIONE) VALUES(2,'XX','2007-03-05','ORD.F 4')");
    movord({movement("OF", "05/03/2007", "ORD.F 3", "F007"), movement("XX", "05/03/2007", "ORD.F 4", "F008")});
    press("Import CodPersona MOVORD");
    EXPECT_TRUE(logHasLine("Tipo persona per causale XX non trovato"));
    EXPECT_EQ(rows("SELECT ID, CODICECLIENTE, CODICEFORNITORE FROM MOVORD ORDER BY ID"),
              (Rows{{"1", N, "F007"}, {"2", N, N}}));
}

TEST_F(Movements, CodPersonaWithoutLegacyTable) {
    // Missing legacy MOVORD ends the completion with a log line and no completion message.
    press("ButtonImportCodPersonaMovOrd");
    EXPECT_TRUE(logHasLine("La tabella MOVORD non è stata trovata"));
    EXPECT_FALSE(ui.shown("Importazione completata"));
}

// --- Fendor profile --------------------------------------------------------------------

TEST_F(Movements, FendorMovmagDecodesThePersonWithTheCompanyReasons) {
    // In this profile the person comes from the company CAUMAG1, where V is customer. The legacy
    // table saying V is supplier must have no effect.
    series({{"BOLLE", "DDT"}, {"FATTURE", "FT"}});
    exec("INSERT INTO CAUMAG1(CODICE,PERSONA) VALUES('V','C')");
    exec("INSERT INTO CAUMAG1(CODICE,PERSONA) VALUES('A','F')");
    legacyReasons({{"V", "F"}});  // the legacy reasons play no part here
    movmag({movement("V", "05/03/2007", "DDT 12", "C001", {{"CodiceArticolo", "ART1"}, {"Quantita", "2"},
                                                            {"MovInValuta", "False"}, {"Agente", "AG1"}}),
            movement("A", "06/03/2007", "FT 2010/000000012345", "F001"),
            movement("ZZ", "07/03/2007", "DDT 13", "C002"),
            movement("V", "08/03/2007", "Carico iniziale", "")});
    // ZZ is found in neither reason table and is logged, yet its movement is still imported with
    // series and number.
    press("ButtonMovMagFendor");
    EXPECT_TRUE(logHasLine("Tipo persona per causale ZZ non trovato"));
    // Compared with the standard import: AGENTE and INFO2 stay N even though AG1 was given. An
    // empty person gives N instead of "". The invoice number "2010/000000012345" becomes its last
    // 12 characters, "000000012345".
    EXPECT_EQ(rows("SELECT MAGAZZINO, CAUSALE, DATA, NOMEOPERAZIONE, RIFLINEADOC, RIFDATADOC, RIFNUMDOC, "
                   "CODICECLIENTE, CODICEFORNITORE, CODICEARTICOLO, QUANTITA, MOVINVALUTA, AGENTE, INFO2 "
                   "FROM MOVMAG ORDER BY ID"),
              (Rows{{"1", "V", "05/03/2007", "DDT 12", "BOLLE", "05/03/2007", "12", "C001", N, "ART1", "2", "False", N, N},
                    {"1", "A", "06/03/2007", "FT 2010/000000012345", "FATTURE", "06/03/2007", "000000012345", N, "F001",
                     N, N, N, N, N},
                    {"1", "ZZ", "07/03/2007", "DDT 13", "BOLLE", "07/03/2007", "13", N, N, N, N, N, N, N},
                    {"1", "V", "08/03/2007", "Carico iniziale", "", "08/03/2007", "Carico iniziale", N, N, N, N, N,
                     N, N}}));
}

TEST_F(Movements, FendorMovordHonoursTheDateRangeAndTakesTheAgent) {
    // Order reasons come from the company CAUORD: OC is customer and OF is supplier.
    series({{"ORDCLI", "ORDC"}, {"ORDFOR", "ORDF"}});
    exec("INSERT INTO CAUORD(CODICE,PERSONA) VALUES('OC','C')");
    exec("INSERT INTO CAUORD(CODICE,PERSONA) VALUES('OF','F')");
    // The third order falls after the end date typed below and must be skipped. The first one
    // carries the quantities, delivery date and agent that the import should copy.
    movord({movement("OC", "31/12/2009", "ORD.C 15", "C001",
                     {{"CodiceArticolo", "ART1"}, {"QuantitaOrdinata", "5"}, {"QuantitaEvasa", "2"},
                      {"DataConsegna", "15/01/2010"}, {"Agente", "AG7"}}),
            movement("OF", "30/12/2009", "ORD.F 3", "F001"),
            movement("OC", "01/01/2010", "ORD.C 16", "C002")});  // after the end date
    set("EditDataFineDoc", "31/12/2009");
    press("ButtonMovOrdFendor");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    // Unlike the warehouse profile, the agent AG7 is kept here. Rows are sorted by date, so the
    // supplier order from 30/12 comes first.
    EXPECT_EQ(rows("SELECT MAGAZZINO, CAUSALE, DATA, RIFLINEADOC, RIFDATADOC, RIFNUMDOC, CODICECLIENTE, "
                   "CODICEFORNITORE, CODICEARTICOLO, QUANTITAORDINATA, QUANTITAEVASA, DATACONSEGNA, AGENTE "
                   "FROM MOVORD ORDER BY DATA"),
              (Rows{{"1", "OF", "30/12/2009", "ORDFOR", "30/12/2009", "3", N, "F001", N, N, N, N, N},
                    {"1", "OC", "31/12/2009", "ORDCLI", "31/12/2009", "15", "C001", N, "ART1", "5", "2", "15/01/2010",
                     "AG7"}}));
    // The identifiers come from the warehouse-movement generator.
    EXPECT_EQ(value("SELECT GEN_ID(IDMOVMAGCOUNTER,0) FROM RDB$DATABASE"), "2");
}

TEST_F(Movements, CorreggiTipoDocFendorChangesOnlyTheReturns) {
    // Six DDT rows: every document type under both RESI and BOLLE, with IDs 1 to 6 in insertion
    // order.
    int id = 0;
    for (const char* linea : {"RESI", "BOLLE"})
        for (const char* tipo : {"CLIENTE", "FORNITORE", "ALTRO"})
            exec("INSERT INTO DDT(ID,LINEA,TIPODOCUMENTO) VALUES(?,?,?)",
                 {std::to_string(++id), std::string(linea), std::string(tipo)});
    press("ButtonCorrTipDocFendor");
    EXPECT_TRUE(ui.shown("Aggiornamento completato"));
    // Only RESI rows change: CLIENTE becomes RCLI and FORNITORE becomes RFOR. ALTRO, and every
    // BOLLE row, stay as they were.
    EXPECT_EQ(rows("SELECT LINEA, TIPODOCUMENTO FROM DDT ORDER BY ID"),
              (Rows{{"RESI", "RCLI"}, {"RESI", "RFOR"}, {"RESI", "ALTRO"},
                    {"BOLLE", "CLIENTE"}, {"BOLLE", "FORNITORE"}, {"BOLLE", "ALTRO"}}));
}

TEST_F(Movements, PdfInvoicesLinkTheImportedInvoicesOneUnitEach) {
    // The PDF list lives in a separate company database, which the parameter set below points the
    // run at.
    const std::string arcst = host.dir() + "arcst.fdb";
    makeCompanyDatabase(arcst);
    execSql(arcst, "CREATE TABLE PDFFATTURE (DATAFATTURA DATE, NUMEROFATTURA VARCHAR(30), CODICECLIENTE VARCHAR(30), "
                   "PERCORSO VARCHAR(255), DATACREAZIONEPDF DATE)");
    // Entries: two match imported invoices, 999 matches none, and the 2009 entry falls before the
    // start date typed later.
    for (const fb::Params& p : std::vector<fb::Params>{{"2010-03-01", "100", "C1", "C:\\Pdf\\F100.pdf", "2010-03-02"},
                                                       {"2010-03-05", "101", "C2", "F101.pdf", "2010-03-06"},
                                                       {"2010-03-06", "999", "C1", "F999.pdf", "2010-03-06"},
                                                       {"2009-12-01", "50", "C1", "F50.pdf", "2009-12-01"}})
        execSql(arcst, "INSERT INTO PDFFATTURE VALUES(?,?,?,?,?)", p);
    host.setParam(1, "Archivio arcst", arcst);
    // Invoice 9 matches the 2009 PDF entry, but only entries from the start date onward are read,
    // so it gets no link.
    for (const fb::Params& p : std::vector<fb::Params>{{"7", "2010-03-01", "100", "C1"},
                                                       {"8", "2010-03-05", "101", "C2"},
                                                       {"9", "2009-12-01", "50", "C1"}})
        exec("INSERT INTO FATTURE(ID,DATADOCUMENTO,NDOCUMENTO,CODICECLIENTE) VALUES(?,?,?,?)", p);

    set("EditDataInizioDoc", "01/03/2010");
    press("ButtonImportPDFFatture");
    // The message quotes the unmatched invoice's number and date, and that entry is skipped
    // without stopping the run.
    EXPECT_TRUE(logHasLine("Riferimento fattura N°: 999 data: 06/03/2010 non trovato. Record non importato."));
    EXPECT_TRUE(logHasLine("Operazione completata"));
    // Each linked document stores only the file name (the C:\Pdf folder is dropped) and the PDF's
    // creation date as its insertion date. Each has one link, row 1, pointing at the invoice ID (7
    // or 8), with a description built from the invoice date and number.
    EXPECT_EQ(rows("SELECT D.PERCORSOBASE, D.PERCORSOPARZIALE, D.NOMEFILE, CAST(D.DATAORAINSERIMENTO AS DATE), D.TIPO, "
                   "C.NRIGA, C.TIPOCOLLEGAMENTO, C.CODICECLIENTE, C.RIFCOLLEGAMENTO, C.DESCRIZIONE "
                   "FROM DOCESTERNI D JOIN DOCESTERNICOLL C ON C.IDDOCESTERNO = D.ID ORDER BY D.ID"),
              (Rows{{"5", "fatture", "F100.pdf", "02/03/2010", "2", "1", "Fatture", "C1", "7",
                     "Data doc.: 01/03/2010 Num. doc.: 100"},
                    {"5", "fatture", "F101.pdf", "06/03/2010", "2", "1", "Fatture", "C2", "8",
                     "Data doc.: 05/03/2010 Num. doc.: 101"}}));

    // A link the database refuses: the run stops and leaves no document behind.
    exec("DELETE FROM DOCESTERNI");
    // The window is closed before the constraint is added to the company database.
    close();
    // The check refuses only the C2 link, the second of the two.
    exec("ALTER TABLE DOCESTERNICOLL ADD CONSTRAINT CK_TEST CHECK (CODICECLIENTE <> 'C2')");
    press("ButtonImportPDFFatture");
    EXPECT_TRUE(ui.shown("Elaborazione fallita"));
    // Both tables end empty, so the document already written for C1 in this run is undone as well.
    EXPECT_EQ(value("SELECT COUNT(*) FROM DOCESTERNI"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM DOCESTERNICOLL"), "0");
}

// --- Kalvexord profile -----------------------------------------------------------------

TEST(KalvexordOperations, SeriesNumberAndDate) {
    struct Case {
        std::string reason, operation, movementDate, series, number, date;
    };
    // Traces: the series comes from the reason and a keyword (FATT., DOC., INV give FTCAR for CA;
    // DDT, PACKING LIST, DEL.SH give DDTCAR). Only CA reads a dd/mm/yy(yy) token. A year outside
    // 1995 to 2018 takes the movement's year: 05/11/1990 becomes 05/11/2009, and 31/12/2019 with a
    // movement in 2010 becomes 31/12/2010. An impossible result falls back to the movement date:
    // 29/02/2009, or 31/11. The number runs from the first digit up to the token.
    const std::vector<Case> cases = {
        {"CA", "FATT. 4711 DEL 3.2.10", "10/02/2010", "FTCAR", "4711 DEL", "10/02/2010"},  // token not a date
        {"CA", "DDT 88 del 05/11/2009", "06/11/2009", "DDTCAR", "88 del", "05/11/2009"},
        {"CA", "DDT 88 del 05/11/1990", "06/11/2009", "DDTCAR", "88 del", "05/11/2009"},  // year before 1995
        {"CA", "DOC. 9 del 31/12/2019", "02/01/2010", "FTCAR", "9 del", "31/12/2010"},    // year after 2018
        {"CA", "DDT 99 del 05/11/09", "09/11/2009", "DDTCAR", "99 del", "05/11/2009"},    // two-digit year
        {"CA", "DDT 99 del 05-11-09", "09/11/2009", "DDTCAR", "99 del", "05/11/2009"},
        {"CA", "DDT 99 del 05/11/90", "09/11/2009", "DDTCAR", "99 del", "05/11/2009"},    // 1990: before 1995
        {"CA", "DDT 99 del 05/11/49", "09/11/2009", "DDTCAR", "99 del", "05/11/2009"},    // 2049: after 2018
        {"CA", "DDT 99 del 29/02/92", "09/11/2009", "DDTCAR", "99 del", "09/11/2009"},    // no 29/02/2009
        {"CA", "DDT 99 del 31/11/09", "09/11/2009", "DDTCAR", "99 del", "09/11/2009"},    // no such day
        {"CA", "PACKING LIST 77 12-03-2010", "15/03/2010", "DDTCAR", "77", "12/03/2010"},
        {"CA", "INV 5/2010 del 01/02/2010", "03/02/2010", "FTCAR", "5/2010 del", "01/02/2010"},
        {"CA", "DEL.SH 4 1.2.2010", "03/02/2010", "DDTCAR", "4", "03/02/2010"},  // 1.2.2010 is not dd/mm/yyyy
        {"CA", "Rettifica 3 del 01/02/2010", "03/02/2010", "", "3 del", "03/02/2010"},  // no keyword: own date
        {"SV", "Fattura 12", "04/05/2010", "FATTACC", "12", "04/05/2010"},
        {"SV", "ddt 5 del 01/05/2010", "04/05/2010", "BOLLEC", "5 del", "04/05/2010"},  // only CA reads the token
        {"SV", "FT 1234567890123456", "04/05/2010", "FATTACC", "123456789012", "04/05/2010"},
        {"XX", "DDT 1", "04/05/2010", "", "1", "04/05/2010"},
        {"CA", "DDT 7", "", "DDTCAR", "7", ""},
    };
    for (const auto& c : cases) {
        // The reference comes from the operation, reason and movement date together. An unknown
        // reason gives an empty series, and an empty movement date gives an empty date.
        const KalvexordReference r = kalvexordReference(c.operation, c.reason, c.movementDate);
        EXPECT_EQ(r.series, c.series) << c.operation;
        EXPECT_EQ(r.number, c.number) << c.operation;
        EXPECT_EQ(r.date, c.date) << c.operation;
    }
}

TEST_F(Movements, KalvexordMovmagReadsTheDateIndexInRange) {
    legacyReasons({{"CA", "F"}, {"SV", "C"}});
    // The ZZ row dated 2008 falls before the start date typed later. The 2010 ZZ row falls within
    // it.
    legacy::FixtureTable t = table("MOVMAG.DB", kMovmagLayout,
                                   {movement("CA", "06/11/2009", "DDT 88 del 05/11/2009", "F001"),
                                    movement("SV", "04/05/2010", "Fattura 12", "C001"),
                                    movement("ZZ", "01/01/2008", "DDT 1", "C002"),  // before the range
                                    movement("ZZ", "05/05/2010", "DDT 2", "C003")});
    writeLegacy("MOVMAG", t);
    press("ButtonMovMagKalvexord");
    // This profile reads the table through an index named Data. Without that index the table is
    // reported as not found.
    EXPECT_TRUE(logHasLine("La tabella MOVMAG non è stata trovata"));  // no index "Data" yet
    t.indexes.push_back({"Data", {"Data"}});
    writeLegacy("MOVMAG", t);
    set("EditDataInizioDoc", "01/01/2009");
    press("ButtonMovMagKalvexord");
    // The 2008 row is skipped while reading, so it is counted neither as ignored nor in the total,
    // which is 3, not 4.
    EXPECT_TRUE(logHasLine("Record importati: 3"));
    EXPECT_TRUE(logHasLine("Record ignorati: 0"));
    EXPECT_TRUE(logHasLine("Record totali: 3"));
    // CA takes the date inside its operation (05/11/2009, not 06/11). Persons follow the legacy
    // reasons. The ZZ row gets an empty series, no person, and its own movement date.
    EXPECT_EQ(rows("SELECT CAUSALE, RIFLINEADOC, RIFDATADOC, RIFNUMDOC, CODICECLIENTE, CODICEFORNITORE, AGENTE "
                   "FROM MOVMAG ORDER BY DATA"),
              (Rows{{"CA", "DDTCAR", "05/11/2009", "88 del", N, "F001", N},
                    {"SV", "FATTACC", "04/05/2010", "12", "C001", N, N},
                    {"ZZ", "", "05/05/2010", "2", N, N, N}}));
    // With a number typed the whole table is read.
    exec("DELETE FROM MOVMAG");
    set("EditNumInizioDoc", "1");
    // A typed number makes the run read the whole table, so the 2008 row comes in too.
    press("ButtonMovMagKalvexord");
    EXPECT_EQ(value("SELECT COUNT(*) FROM MOVMAG"), "4");
}

// --- Openings ---------------------------------------------------------------------------

const LegacyLayout kOpeningFields = {
    {"Codice", "A20"}, {"EstensioneCodice", "A5"}, {"GiacenzaIniziale", "N"}, {"PrezzoMedioIniziale", "N"},
    {"QAcquistataAnnoPrec", "N"}, {"QVendutaAnnoPrec", "N"}, {"QAltriCarichiAnnoPrec", "N"},
    {"QAltriScarichiAnnoPrec", "N"}};

// Adds the legacy article table, with its opening and prior-year quantity fields, to the movement
// workspace.
class Openings : public Movements {
protected:
    void anamag(const std::vector<Record>& records) {
        writeLegacy("ANAMAG", table("ANAMAG.DB", kOpeningFields, records));
    }
};

TEST_F(Openings, CreaAperturaNeedsADate) {
    // With no opening date typed, the run is refused before anything is written. It still leaves
    // one run summary, marked not completed.
    anamag({{{"Codice", "A1"}, {"GiacenzaIniziale", "1"}}});
    press("ButtonCreaApe");
    EXPECT_TRUE(ui.shown("Impostare prima una data di apertura"));
    ASSERT_EQ(ui.runSummaries().size(), 1u);
    EXPECT_FALSE(ui.runSummaries().back().completed);
    EXPECT_EQ(value("SELECT COUNT(*) FROM MOVMAG"), "0");
}

TEST_F(Openings, CreaAperturaLogsEachRefusedArticleAndSummarisesOnce) {
    std::vector<Record> articles;
    // 500 articles: the stock is i mod 7, so ART007 gets 0 and ART100 gets 2. ART100 also gets an
    // extension. ART120 and ART340 get a quantity too large for QUANTITA.
    for (int i = 1; i <= 500; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "ART%03d", i);
        Record r = {{"Codice", code}, {"GiacenzaIniziale", std::to_string(i % 7)}, {"PrezzoMedioIniziale", "1,5"}};
        if (i == 100) r["EstensioneCodice"] = "XL";
        if (i == 120 || i == 340) r["GiacenzaIniziale"] = "100000000000000000000";  // too large for QUANTITA
        articles.push_back(r);
    }
    anamag(articles);
    // Errore.sql goes to the process's current folder.
    TempDir cwd;
    // The run writes Errore.sql into the current folder, so the test switches to a temporary one
    // and switches back after the press.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    set("EditDataApe", "01/01/2024");
    press("ButtonCreaApe");
    std::filesystem::current_path(previous);

    EXPECT_TRUE(logHasLine("Record importati: 498"));
    EXPECT_TRUE(logHasLine("Record totali: 500"));
    // Each refused article gets its own log line naming the code.
    EXPECT_TRUE(logHasLine("Errore interno durante l'inserimento del movimento di apertura articolo ART120 "));
    EXPECT_TRUE(logHasLine("Errore interno durante l'inserimento del movimento di apertura articolo ART340 "));
    int warnings = 0;
    for (const auto& m : ui.messages()) warnings += m.kind == MessageKind::Warning;
    // Two refusals still raise only one warning message.
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(ui.shown("Importazione completata"));
    std::ifstream in(cwd.file("Errore.sql"), std::ios::binary);
    std::stringstream sql;
    sql << in.rdbuf();
    // The file holds ART340's statement but not ART120's, with lines ended by CR LF.
    EXPECT_NE(sql.str().find("'ART340'"), std::string::npos) << sql.str();
    EXPECT_EQ(sql.str().find("'ART120'"), std::string::npos);
    EXPECT_NE(sql.str().find("\r\n"), std::string::npos);

    EXPECT_EQ(value("SELECT COUNT(*) FROM MOVMAG"), "498");
    // Every opening movement shares warehouse 1, the APE reason, the typed date and "APERTURA "
    // followed by that date.
    EXPECT_EQ(rows("SELECT DISTINCT MAGAZZINO, CAUSALE, DATA, NOMEOPERAZIONE FROM MOVMAG"),
              (Rows{{"1", "APE", "01/01/2024", "APERTURA 01/01/2024"}}));
    EXPECT_EQ(rows("SELECT CODICEARTICOLO, ESTENSIONECODICEART, QUANTITA, PREZZO FROM MOVMAG "
                   "WHERE CODICEARTICOLO IN ('ART007','ART100') ORDER BY CODICEARTICOLO"),
              (Rows{{"ART007", N, "0", "1,5"}, {"ART100", "XL", "2", "1,5"}}));
    ASSERT_FALSE(ui.runSummaries().empty());
    EXPECT_EQ(ui.runSummaries().back().rejected, 2);
}

TEST_F(Openings, ConsolidaAperturaWritesTheMovedArticlesOfTheOpening) {
    // Only articles with some prior-year quantity are carried over. A3 has explicit zeros and A4
    // has nothing, so both are counted as skipped.
    anamag({{{"Codice", "A1"}, {"QAltriScarichiAnnoPrec", "3"}},
            {{"Codice", "A2"}, {"EstensioneCodice", "XL"}, {"QAcquistataAnnoPrec", "1"}, {"QVendutaAnnoPrec", "2,5"},
             {"QAltriCarichiAnnoPrec", "3"}, {"QAltriScarichiAnnoPrec", "4"}},
            {{"Codice", "A3"}, {"QAcquistataAnnoPrec", "0"}, {"QVendutaAnnoPrec", "0"}},  // all zero
            {{"Codice", "A4"}}});                                                          // nothing at all
    set("EditMagazzino", "2");
    set("EditIDApertura", "5");
    set("EditDataApertura", "01/01/2024");
    set("EditDataChiusura", "31/12/2023");
    press("Button11");
    EXPECT_TRUE(ui.shown("Importazione completata"));
    EXPECT_TRUE(logHasLine("Record importati: 2"));
    EXPECT_TRUE(logHasLine("Articoli senza quantità nell'anno precedente (non riportati): 2"));
    // One opening is registered with the typed warehouse, ID and both dates.
    EXPECT_EQ(rows("SELECT MAGAZZINO, IDAPERTURA, DATAAPERTURA, DATACHIUSURACOLLEGATA FROM APERTUREMAG"),
              (Rows{{"2", "5", "01/01/2024", "31/12/2023"}}));
    // Quantities not given stay N rather than 0, as with A1, which has only other unloads.
    EXPECT_EQ(rows("SELECT MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE, QACQUISTATA, QVENDUTA, QALTRICARICHI, "
                   "QALTRISCARICHI FROM PROGMAG ORDER BY CODICE"),
              (Rows{{"2", "5", "A1", N, N, N, N, "3"}, {"2", "5", "A2", "XL", "1", "2,5", "3", "4"}}));

    // The same ID again for the same warehouse is refused at once.
    press("Button11");
    // The refusal comes before any write: PROGMAG keeps 2 rows and APERTUREMAG keeps 1.
    EXPECT_TRUE(ui.shown("ID Apertura 5 già utilizzato"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM PROGMAG"), "2");
    EXPECT_EQ(value("SELECT COUNT(*) FROM APERTUREMAG"), "1");
}

TEST_F(Openings, ConsolidaAperturaChecksItsFieldsBeforeWriting) {
    anamag({{{"Codice", "A1"}, {"QAcquistataAnnoPrec", "1"}}});
    struct Case {
        std::string warehouse, id, opening, closing, message;
    };
    // Each case breaks exactly one field: a missing or invalid date, a warehouse that is not an
    // integer, or an empty ID, whose message quotes the empty text.
    const std::vector<Case> cases = {
        {"1", "99", "", "31/12/2023", "Impostare prima la data di apertura"},
        {"1", "99", "01/01/2024", "", "Impostare prima la data di chiusura di riferimento"},
        {"1", "99", "32/01/2024", "31/12/2023", "La data \"32/01/2024\" non è valida"},
        {"x", "99", "01/01/2024", "31/12/2023", "Il magazzino \"x\" non è un numero intero: elaborazione non eseguita"},
        {"1", "", "01/01/2024", "31/12/2023", "L'ID apertura \"\" non è un numero intero: elaborazione non eseguita"},
    };
    for (const auto& c : cases) {
        set("EditMagazzino", c.warehouse);
        set("EditIDApertura", c.id);
        set("EditDataApertura", c.opening);
        set("EditDataChiusura", c.closing);
        // Clearing the records makes each case see only its own run summary.
        ui.clearRecords();
        press("Button11");
        EXPECT_TRUE(ui.shown(c.message)) << c.message;
        // Refused before it began: the run ends failed, with nothing read.
        ASSERT_EQ(ui.runSummaries().size(), 1u) << c.message;
        EXPECT_FALSE(ui.runSummaries().back().completed) << c.message;
        EXPECT_EQ(ui.runSummaries().back().read, 0) << c.message;
    }
    // No case may leave an opening or a progressive behind.
    EXPECT_EQ(value("SELECT COUNT(*) FROM APERTUREMAG"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM PROGMAG"), "0");
}

TEST_F(Openings, ConsolidaAperturaWithoutArticlesRegistersNoOpening) {
    set("EditDataApertura", "01/01/2024");
    set("EditDataChiusura", "31/12/2023");
    // Warehouse and ID are not set in this test, yet the later run registers warehouse 1 and ID
    // 99, which come from the form as it starts.
    press("Button11");
    EXPECT_TRUE(logHasLine("La tabella ANAMAG non è stata trovata"));
    // The missing article table stops the run before the opening is registered, so nothing is
    // recorded.
    EXPECT_EQ(value("SELECT COUNT(*) FROM APERTUREMAG"), "0");
    // The ID stays free for the run that finds its articles.
    anamag({{{"Codice", "A1"}, {"QAcquistataAnnoPrec", "1"}}});
    press("Button11");
    // The same ID is now accepted and registered, together with its single article.
    EXPECT_EQ(rows("SELECT MAGAZZINO, IDAPERTURA FROM APERTUREMAG"), (Rows{{"1", "99"}}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM PROGMAG WHERE IDAPERTURA=99"), "1");
}

}  // namespace
