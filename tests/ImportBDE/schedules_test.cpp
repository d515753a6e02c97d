// Payment schedules and chart of accounts on real Paradox tables and a real
// embedded company database: the skip rules and their lines, values in their
// own types, the counters, the sequence of the internal codes, a missing
// table that rolls every phase back, the update of an existing account, and
// the older reset-and-copy of the customer schedules.
#include <gtest/gtest.h>

#include "support/import_workspace.h"

using namespace brivona;
using namespace brivona::test;

namespace {

// SCADCLI.DB / SCADFOR.DB as the legacy archive keeps them; `iban` false
// leaves out CodiceIBAN (an older layout).
LegacyLayout scheduleLayout(bool iban, bool alternative) {
    // The layout has 25 base fields, and the two optional ones are appended at the end. Either
    // flag therefore leaves every earlier field at the same position, and both flags together give
    // 27 fields.
    LegacyLayout l = {
        {"CodiceInterno", "I"},     {"DataDocumento", "D"},      {"NumeroDocumento", "A10"},
        {"NumeroRata", "S"},        {"CodicePersona", "A6"},      {"TotaleRate", "S"},
        {"DataScadenza", "D"},      {"CodicePagamento", "A5"},    {"TipoPagamento", "A5"},
        {"ImportoRata", "N"},       {"ImportoDocumento", "N"},    {"CodiceBancaAppoggio", "A5"},
        {"DescrizioneBanca", "A40"}, {"CodiceBancaABI", "A5"},    {"CodiceSportelloCAB", "A5"},
        {"NContoCorrente", "A20"},  {"Note", "A60"},             {"EmessaRichiestaPagamento", "L"},
        {"Pagato", "L"},            {"CodiceNsBanca", "A5"},      {"Contabilizzato", "L"},
        {"TipoDoc", "S"},           {"Raggruppato", "L"},         {"CodiceIntRaggrupp", "I"},
        {"Cin", "A10"},
    };
    if (iban) l.push_back({"CodiceIBAN", "A27"});
    if (alternative) l.push_back({"CodicePersonaAlternativo", "A6"});
    return l;
}

// Builds a legacy schedule table in the given layout from records keyed by field name. Fields that
// a record leaves out stay unset.
legacy::FixtureTable schedules(const std::string& file, const LegacyLayout& layout, const std::vector<Record>& r) {
    return legacyTable(file, fieldSpecs(layout, 1), recordsByName(layout, r));
}

// Layout of the print-selection tables INTSCAC.DB and INTSCAF.DB, which are imported before the
// schedules themselves.
const LegacyLayout kSelectionLayout = {
    {"Titolo", "A40"},          {"DataStampa", "D"},           {"DataScadenzaIniziale", "D"},
    {"DataScadenzaFinale", "D"}, {"CodiceBanca", "A5"},        {"CodiceCliFor", "A6"},
    {"CodicePagamento", "A5"},  {"CodiceTipoPagamento", "A5"}, {"TipoReport", "S"},
    {"CodiceNsBanca", "A5"},    {"Selezione", "S"},            {"Selezione1", "S"},
    {"DataDocumentoIniziale", "D"}, {"DataDocumentoFinale", "D"}, {"Ordinamento", "S"},
};

legacy::FixtureTable selections(const std::string& file, const std::vector<Record>& r) {
    return legacyTable(file, fieldSpecs(kSelectionLayout), recordsByName(kSelectionLayout, r));
}

// The four key fields are assigned after `more` is taken, so they override any entries of the same
// name in it.
Record schedule(const std::string& code, const std::string& date, const std::string& number,
                const std::string& instalment, Record more = {}) {
    more["CodiceInterno"] = code;
    more["DataDocumento"] = date;
    more["NumeroDocumento"] = number;
    more["NumeroRata"] = instalment;
    return more;
}

class Schedules : public ImportWorkspace {
protected:
    // Empty selection tables are written under STAMPE, so each schedule import finds one; a test
    // that needs selections overwrites them.
    void SetUp() override {
        ImportWorkspace::SetUp();
        writeLegacy("STAMPE/INTSCAC", selections("INTSCAC.DB", {}));
        writeLegacy("STAMPE/INTSCAF", selections("INTSCAF.DB", {}));
    }
    // The next code the sequence hands out.
    long long nextCode(const std::string& sequence) {
        // GEN_ID with step 1 advances the sequence, so each call uses up one value; the tests call
        // it once, after the import.
        return std::stoll(value("SELECT GEN_ID(" + sequence + ",1) FROM RDB$DATABASE"));
    }
};

TEST_F(Schedules, CustomerSchedulesFollowTheirRulesAndTheSequenceGoesPastEveryCode) {
    exec("INSERT INTO INTSCAC(ID,TITOLO) VALUES(100,'Esistente')");
    // This stored row has date 2007-03-01, number 12, instalment 1 and code 9, so legacy record 8
    // collides on the document key and record 9 on the code.
    exec("INSERT INTO SCADCLI(CODICEINTERNO,DATADOCUMENTO,NUMERODOCUMENTO,LINEADOCUMENTO,NUMERORATA) "
         "VALUES(9,'2007-03-01','12','NO LINEA',1)");
    writeLegacy("STAMPE/INTSCAC", selections("INTSCAC.DB", {{{"Titolo", "Scadenze marzo"}, {"Selezione", "2"}},
                                                            {{"Titolo", ""}, {"Selezione", "1"}},
                                                            {{"Titolo", "Esistente"}}}));
    // Record outcomes: 4 has no DataDocumento and is skipped, 8 and 9 are already present, 20
    // passes the rules but its insert fails on the Cin value, and only 3 is imported. That gives 5
    // elaborated, 3 skipped, 1 imported and 1 failed.
    writeLegacy("SCADCLI", schedules("SCADCLI.DB", scheduleLayout(true, true),
                                     {
                                         schedule("3", "05/03/2007", "15", "2",
                                                  {{"ImportoRata", "12,5"}, {"Note", "dell'incasso"},
                                                   {"Contabilizzato", "True"}, {"CodiceIBAN", "IT60X0542811101"}}),
                                         schedule("4", "", "16", "1"),
                                         schedule("8", "01/03/2007", "12", "1"),
                                         schedule("9", "02/03/2007", "13", "1"),
                                         schedule("20", "06/03/2007", "17", "1", {{"Cin", "TROPPOLUNGO"}}),
                                     }));
    press("ButtonImportScadCli");

    for (const char* line : {
             "Acquisizione interrogazioni scadenze clienti",
             "Trovato record senza titolo",
             "Record con titolo \"Esistente\" già presente",
             "Acquisizione interrogazioni scadenze clienti terminata",
             "Acquisizione scadenze clienti",
             "Trovato record senza DataDocumento",
             "Record con Data doc.: \"01/03/2007\", N° Doc.: \"12\" e N° rata: \"1\" già presente",
             "Record con CodiceInterno \"9\" già presente",
             "Importazione record con CodiceInterno \"20\" fallita:",
             "Acquisizione scadenze clienti terminata",
             "- Totale record elaborati: 5",
             "- Totale record scartati: 3",
             "- Totale record importati: 1",
             "- Totale record falliti: 1",
         })
        EXPECT_TRUE(logHasLine(line)) << line;
    EXPECT_TRUE(ui.shown("Import effettuato"));

    // The new selection sorts before the stored row with ID 100, so it got a lower ID. Its unset
    // TipoReport reads back as 0, and the untitled and "Esistente" records add nothing.
    EXPECT_EQ(rows("SELECT TITOLO, SELEZIONE, TIPOREPORT, DATASTAMPA FROM INTSCAC ORDER BY ID"),
              (Rows{{"Scadenze marzo", "2", "0", NUL}, {"Esistente", "<null>", "<null>", NUL}}));
    // Values in their own types: the apostrophe kept, the amount, the flags 0 when null.
    EXPECT_EQ(rows("SELECT CODICEINTERNO, DATADOCUMENTO, LINEADOCUMENTO, IMPORTORATA, NOTE, PAGATO, "
                   "CONTABILIZZATO, CODICENSBANCA, CODICEIBAN FROM SCADCLI WHERE CODICEINTERNO=3"),
              (Rows{{"3", "05/03/2007", "NO LINEA", "12,5", "dell'incasso", "0", "1", NUL, "IT60X0542811101"}}));
    // Code 20 passed the rules (its insert failed): the sequence goes on from it.
    EXPECT_EQ(nextCode("CODICEINTERNOSCADCLICOUNTER"), 21);
}

TEST_F(Schedules, ASecondRunSkipsEveryRecordAndTheSequenceStaysAboveTheStoredCodes) {
    writeLegacy("STAMPE/INTSCAC", selections("INTSCAC.DB", {{{"Titolo", "Tutte"}}}));
    writeLegacy("SCADCLI", schedules("SCADCLI.DB", scheduleLayout(true, true),
                                     {schedule("30", "05/03/2007", "15", "1"), schedule("31", "05/03/2007", "15", "2")}));
    press("ButtonImportScadCli");
    EXPECT_EQ(value("SELECT COUNT(*) FROM SCADCLI"), "2");
    // The stored codes are raised beyond what the legacy archive holds.
    exec("UPDATE SCADCLI SET CODICEINTERNO=40 WHERE CODICEINTERNO=31");
    writeLegacy("SCADCLI", schedules("SCADCLI.DB", scheduleLayout(true, true),
                                     {schedule("30", "05/03/2007", "15", "1"), schedule("40", "05/03/2007", "15", "2")}));

    press("ButtonImportScadCli");
    EXPECT_TRUE(logHasLine("- Totale record scartati: 2"));
    EXPECT_TRUE(logHasLine("- Totale record importati: 0"));
    EXPECT_TRUE(logHasLine("Record con titolo \"Tutte\" già presente"));
    // 3 rejected: the two schedules plus the selection "Tutte" already present, while the log's
    // total counts only the schedules.
    EXPECT_EQ(ui.runSummaries().back().rejected, 3);
    EXPECT_EQ(value("SELECT COUNT(*) FROM SCADCLI"), "2");
    // 41 follows the highest stored code, 40, not the legacy codes alone.
    EXPECT_EQ(nextCode("CODICEINTERNOSCADCLICOUNTER"), 41);
}

TEST_F(Schedules, SupplierSchedulesNeedTheirPersonAndTakeNullWhereTheTableHasNoIban) {
    // An older layout without CodiceIBAN and the alternative person. Record 2 has no
    // CodicePersona; record 3 repeats record 1's date, number, instalment and person. It is
    // therefore skipped against a row imported earlier in the same run.
    writeLegacy("SCADFOR", schedules("SCADFOR.DB", scheduleLayout(false, false),
                                     {schedule("1", "05/03/2007", "F1", "1", {{"CodicePersona", "F001"}}),
                                      schedule("2", "05/03/2007", "F1", "1"),
                                      schedule("3", "05/03/2007", "F1", "1", {{"CodicePersona", "F001"}})}));
    press("ButtonImportScadFor");
    EXPECT_TRUE(logHasLine("Acquisizione scadenze fornitori"));
    EXPECT_TRUE(logHasLine("Trovato record senza CodicePersona"));
    EXPECT_TRUE(logHasLine("Record con Data doc.: \"05/03/2007\", N° Doc.: \"F1\", N° rata: \"1\" e Cod. Pers.: "
                           "\"F001\" già presente"));
    EXPECT_EQ(rows("SELECT CODICEINTERNO, CODICEPERSONA, CODICEIBAN FROM SCADFOR"), (Rows{{"1", "F001", NUL}}));
    // 2 is code 1 plus one: the skipped code 3 does not count.
    EXPECT_EQ(nextCode("CODICEINTERNOSCADFORCOUNTER"), 2);
}

// The selections are read before the schedule table is opened, and the failure leaves neither the
// selection rows nor any progress behind.
TEST_F(Schedules, AMissingScheduleTableRollsBackThePrintSelectionsToo) {
    writeLegacy("STAMPE/INTSCAC", selections("INTSCAC.DB", {{{"Titolo", "Non resta"}}}));
    removeLegacy("SCADCLI");
    TFormImport& f = form();
    ui.clearRecords();
    f.run("ButtonImportScadCli");
    EXPECT_TRUE(logHasLine("Impossibile connettersi alla tabella delle scadenze clienti:"));
    EXPECT_TRUE(ui.shown("Elaborazione interrotta"));
    EXPECT_FALSE(ui.shown("Import effettuato"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM INTSCAC"), "0");
    EXPECT_EQ(ui.lastProgress(), 0);
}

TEST_F(Schedules, TheChartOfAccountsUpdatesExistingAccountsAndKeepsNullWhereItShould) {
    // The existing account has PROGRDARE 5; the import overwrites it and counts the update among
    // the 2 imported records.
    exec("INSERT INTO PCONTI(CODICE,DESCRIZIONE,PROGRDARE) VALUES('0101001','Vecchia',5)");
    const LegacyLayout layout = {
        {"Codice", "A10"},   {"Mastro", "A2"},    {"Conto", "A2"},       {"SottoConto", "A6"},
        {"Descrizione", "A40"}, {"Natura", "A1"}, {"Tipo", "A1"},        {"DataUltimoAggiornamento", "D"},
        {"ProgrDare", "N"},  {"ProgrAvere", "N"}, {"TotaleAPDare", "N"}, {"TotaleAPAvere", "N"},
        {"SaldoAperturaDare", "N"}, {"SaldoAperturaAvere", "N"},
    };
    writeLegacy("PCONTI", legacyTable("PCONTI.DB", fieldSpecs(layout, 1),
                                      recordsByName(layout, {{{"Codice", "0101001"}, {"Descrizione", "Cassa"}},
                                                             {{"Codice", "0101002"},
                                                              {"Descrizione", "Banca d'Italia"},
                                                              {"ProgrAvere", "3,25"}}})));
    press("ButtonImportPConti");
    EXPECT_TRUE(logHasLine("- Totale record importati: 2"));
    EXPECT_TRUE(ui.shown("Import effettuato"));
    // Both accounts read 0 for PROGRDARE and TOTALEAPDARE but NULL for PROGRAVERE, where unset,
    // and for SALDOAPERTURADARE. The apostrophe of the description is kept.
    EXPECT_EQ(rows("SELECT CODICE, DESCRIZIONE, PROGRDARE, PROGRAVERE, TOTALEAPDARE, SALDOAPERTURADARE "
                   "FROM PCONTI ORDER BY CODICE"),
              (Rows{{"0101001", "Cassa", "0", NUL, "0", NUL}, {"0101002", "Banca d'Italia", "0", "3,25", "0", NUL}}));
}

TEST_F(Schedules, ResetAndCopyReplacesTheSchedulesOrLeavesThemAsTheyWere) {
    exec("INSERT INTO SCADCLI(CODICEINTERNO,NUMERODOCUMENTO) VALUES(99,'VECCHIA')");
    // Record 2's Cin is too long, so the reset-and-copy fails partway, after the old rows were
    // cleared.
    writeLegacy("SCADCLI", schedules("SCADCLI.DB", scheduleLayout(true, true),
                                     {schedule("1", "05/03/2007", "15", "1",
                                               {{"Note", "dell'incasso"}, {"ImportoRata", "10,5"}, {"Pagato", "True"}}),
                                      schedule("2", "05/03/2007", "15", "2", {{"Cin", "TROPPOLUNGO"}})}));
    TFormImport& f = form();
    ui.clearRecords();
    f.run("ButtonScadCli");
    EXPECT_TRUE(ui.shown("Elaborazione fallita"));
    // Nothing of the reset is left pending for a later commit.
    EXPECT_EQ(rows("SELECT CODICEINTERNO FROM SCADCLI"), (Rows{{"99"}}));
    close();
    // Checked again after close(), so no pending reset is committed when the session ends.
    EXPECT_EQ(rows("SELECT CODICEINTERNO FROM SCADCLI"), (Rows{{"99"}}));

    writeLegacy("SCADCLI", schedules("SCADCLI.DB", scheduleLayout(true, true),
                                     {schedule("1", "05/03/2007", "15", "1",
                                               {{"Note", "dell'incasso"}, {"ImportoRata", "10,5"}, {"Pagato", "True"}})}));
    // With only a valid record, the reset replaces row 99. Here the apostrophe of Note becomes "´"
    // and LINEADOCUMENTO stays NULL, unlike the newer import.
    press("ButtonScadCli");
    EXPECT_TRUE(ui.shown("Elaborazione completata"));
    EXPECT_EQ(rows("SELECT CODICEINTERNO, DATADOCUMENTO, NOTE, IMPORTORATA, PAGATO, LINEADOCUMENTO FROM SCADCLI"),
              (Rows{{"1", "05/03/2007", "dell´incasso", "10,5", "1", NUL}}));
}

}  // namespace
