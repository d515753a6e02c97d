// The code-table transfers of the page "Tabelle", on real Paradox tables and
// a real company database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/format.h"
#include "support/import_workspace.h"

using namespace brivona;
using namespace brivona::test;

namespace {

// Paradox field descriptions of the legacy payment table, each a name followed by its type code;
// pag() fills records by position in this list, so position 2 is the discount, 8 the number of
// instalments and 25 the bank charges.
const std::vector<std::string> kPagamentFields = {
    "Codice A10", "Descrizione A40", "PercScontoSulPagamento N", "TipoPagamento A2", "IncassoAutomaticoFattura L",
    "PagamentoAcconto L", "Decorrenza A2", "GiornoDecorrenza S", "NumeroRate S", "IvaSuPrimaRata L",
    "PrimaRataSoloIva L", "RottiSuPrimaRata L", "ArrotondamentoRateALire N", "DiffGgRata1DaDecorr S",
    "IntervalloMesiTraRate S", "ValoreMinimoRata $", "MeseEscluso1 S", "TipoEsclusione1 A1", "GiornoPosticipo1 S",
    "MeseEscluso2 S", "TipoEsclusione2 A1", "GiornoPosticipo2 S", "MeseEscluso3 S", "TipoEsclusione3 A1",
    "GiornoPosticipo3 S", "SpeseBancarie $", "RichiedeNContoCorrente L"};

// The twelve fields of the legacy lines table; every record written with this list must hold
// twelve values.
const std::vector<std::string> kLineeFields = {"Nome A10",    "Tipo A5",     "EstensioneNumerazione A5",
                                               "Note A60",    "CausaleBase A5", "Report1 A20", "Report2 A20",
                                               "Report3 A20", "Info1 N",     "Info2 N",     "Info3 N",
                                               "RifInFatt A10"};

// A PAGAMENT record: code, description, discount, the rest empty but a few.
std::vector<std::string> pag(const std::string& code, const std::string& description, const std::string& discount = "",
                             const std::string& instalments = "", const std::string& charges = "") {
    // Every field starts empty and only the given positions are set, so the last field stays empty
    // unless the caller sets it, as the first test does through back().
    std::vector<std::string> r(kPagamentFields.size());
    r[0] = code;
    r[1] = description;
    r[2] = discount;
    r[8] = instalments;
    r[25] = charges;
    return r;
}

class CodeTables : public ImportWorkspace {
protected:
    void SetUp() override {
        ImportWorkspace::SetUp();
        // Every confirmation question is answered Yes, so a press goes on to the transfer.
        ui.setAnswerAllYes(true);
    }
    void pagament(const Rows& records) {
        // Replaces the legacy PAGAMENT table with these records; an empty list writes a table that
        // has none.
        writeLegacy("INITAB/PAGAMENT", legacyTable("PAGAMENT.DB", kPagamentFields, records));
    }
    // Two committed rows the failed runs below must leave in place.
    void previousRows() {
        // These two rows are the ones kPrevious lists, the contents expected after a run that does
        // not complete.
        exec("INSERT INTO PAGAMENT(CODICE,DESCRIZIONE) VALUES('OLD1','Vecchio 1')");
        exec("INSERT INTO PAGAMENT(CODICE,DESCRIZIONE) VALUES('OLD2','Vecchio 2')");
    }
    // Ordered by code so that it compares directly with kPrevious.
    Rows pagamentRows() { return rows("SELECT CODICE, DESCRIZIONE FROM PAGAMENT ORDER BY CODICE"); }
    const Rows kPrevious = {{"OLD1", "Vecchio 1"}, {"OLD2", "Vecchio 2"}};
};

TEST_F(CodeTables, PagamentCopiesEveryRecord) {
    previousRows();
    // Discount and charges are given with a comma as the decimal separator.
    auto rd = pag("RD", "Rimessa diretta", "12,5", "3", "2,5");
    rd.back() = "True";
    // Three records: one with an apostrophe in both code and description, and one with an empty
    // code and an empty description.
    pagament({rd, pag("B'B", "Bonifico dell'Orto"), pag("", "")});
    press("ButtonImpPagament");

    EXPECT_EQ(ui.messages().front().text, "Avviare l'elaborazione?");
    EXPECT_EQ(ui.infoLabelHistory().front(), std::make_pair(std::string("Sincronizzazione dati"),
                                                            std::string("Riversamento Pagament")));
    // The reset is logged before the copy, and the log ends with an empty line after the
    // completion line.
    EXPECT_EQ(ui.log(), (std::vector<std::string>{"Azzeramento tabella PAGAMENT",
                                                  "Riversamento tabella PAGAMENT in corso...",
                                                  "Riversamento dati PAGAMENT completato: importati 3 record.", ""}));
    EXPECT_TRUE(ui.shown("Elaborazione completata"));
    EXPECT_FALSE(ui.errorShown());
    EXPECT_FALSE(ui.infoIsOpen());
    EXPECT_EQ(ui.lastProgress(), 100);
    // The decimal separator is still a comma after the run.
    EXPECT_EQ(formatSettings().decimalSeparator, ',');
    // Reset and copy are committed. A code is stored as it is (also with an
    // apostrophe, and empty); free text gets "´"; an empty description is NULL.
    EXPECT_EQ(rows("SELECT CODICE, DESCRIZIONE, PERCSCONTOSULPAGAMENTO, NUMERORATE, SPESEBANCARIE, "
                   "RICHIEDENCONTOCORRENTE FROM PAGAMENT ORDER BY CODICE"),
              (Rows{{"", NUL, NUL, NUL, NUL, NUL},
                    {"B'B", "Bonifico dell\xC2\xB4Orto", NUL, NUL, NUL, NUL},
                    {"RD", "Rimessa diretta", "12,5", "3", "2,5", "True"}}));
    // The discount shows as "12,5" above, yet it matches the number 12.5, so it is stored as a
    // number.
    EXPECT_EQ(value("SELECT COUNT(*) FROM PAGAMENT WHERE PERCSCONTOSULPAGAMENTO=12.5"), "1");

    // Answer No: nothing happens, nothing is logged.
    ui.setAnswerAllYes(false);
    // The legacy table is emptied here, yet with No as the answer the target keeps its three rows.
    pagament({});
    press("ButtonImpPagament");
    EXPECT_TRUE(ui.log().empty());
    EXPECT_TRUE(ui.infoLabelHistory().empty());
    EXPECT_EQ(value("SELECT COUNT(*) FROM PAGAMENT"), "3");

    // An empty legacy table: the target is emptied, 0 records, committed.
    ui.setAnswerAllYes(true);
    // The same empty legacy table, this time confirmed with Yes.
    press("ButtonImpPagament");
    EXPECT_TRUE(logHas("Riversamento dati PAGAMENT completato: importati 0 record."));
    EXPECT_TRUE(ui.shown("Elaborazione completata"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM PAGAMENT"), "0");
}

// Runs that do not reach their end leave the target as it was, at once and
// after the window is closed (nothing is left pending for a later commit).
TEST_F(CodeTables, FailedCancelledOrMissingLeavesTargetUnchanged) {
    // Each case gives the legacy records to write, the pump at which to cancel, whether the error
    // dialog and the failure message are expected, and a log line that must appear.
    struct C {
        const char* what;
        std::optional<Rows> legacy;  // nullopt: no legacy table at all
        int cancelAt;
        bool error;
        const char* line;
    };
    // The duplicate case fails on its third insert, after the reset and two inserts; the cancel
    // case stops at the second pump out of four records; the missing table is logged but shows no
    // error dialog.
    const std::vector<C> cases = {
        {"duplicate code", Rows{pag("A", "Uno"), pag("B", "Due"), pag("A", "Tre")}, 0, true,
         "Errore interno esecuzione script SQL:"},
        {"cancel", Rows{pag("A", "Uno"), pag("B", "Due"), pag("C", "Tre"), pag("D", "Quattro")}, 2, false, nullptr},
        {"missing table", std::nullopt, 0, false, "La tabella PAGAMENT non è stata trovata"},
    };
    previousRows();
    for (const C& c : cases) {
        // Each case starts with no legacy folder, so the missing-table case finds none and the
        // others write their own.
        std::filesystem::remove_all(legacyDir() + "INITAB/PAGAMENT");
        if (c.legacy) pagament(*c.legacy);
        ui.cancelAtPump(c.cancelAt);
        press("ButtonImpPagament");
        // Only the two old rows remain, so the reset that came before the copy was undone as well.
        EXPECT_EQ(pagamentRows(), kPrevious) << c.what;
        EXPECT_EQ(ui.errorShown(), c.error) << c.what;
        EXPECT_EQ(ui.shown("Elaborazione fallita"), c.error) << c.what;
        EXPECT_FALSE(ui.shown("Elaborazione completata")) << c.what;
        EXPECT_FALSE(logHas("completato")) << c.what;
        EXPECT_FALSE(ui.infoIsOpen()) << c.what;
        if (c.line) {
            EXPECT_TRUE(logHas(c.line)) << c.what;
        }
        // Closing the window and reading again shows that nothing left pending is committed on
        // close.
        close();
        EXPECT_EQ(pagamentRows(), kPrevious) << c.what << " (after close)";
    }
    // Turns cancellation off again after the last case.
    ui.cancelAtPump(0);
}

TEST_F(CodeTables, FailureLogShowsStatementWithValues) {
    // The second record repeats code A, so its insert fails; it carries an apostrophe and a
    // discount so the logged statement can be checked for both.
    pagament({pag("A", "Uno"), pag("A", "dell'Orto", "1,5")});
    press("ButtonImpPagament");
    const auto log = ui.log();
    const auto at = std::find(log.begin(), log.end(), "Errore interno esecuzione script SQL:");
    ASSERT_NE(at, log.end());
    std::string statement;
    auto it = at + 1;
    // Collects the lines after the error heading, up to the first empty line.
    for (; it != log.end() && !it->empty(); ++it) statement += *it + "\n";
    EXPECT_EQ(it, log.end() - 1);  // the statement ends with an empty line, the last one
    EXPECT_EQ(statement.rfind("INSERT INTO PAGAMENT(CODICE,DESCRIZIONE,PERCSCONTOSULPAGAMENTO,", 0), 0u) << statement;
    EXPECT_NE(statement.find("'dell\xC2\xB4Orto'"), std::string::npos) << statement;
    // The discount, written as "1,5", is logged with a dot; empty fields are logged as NULL.
    EXPECT_NE(statement.find("'1.5'"), std::string::npos) << statement;
    EXPECT_NE(statement.find("NULL"), std::string::npos) << statement;
}

TEST_F(CodeTables, TargetsThatMustBeEmpty) {
    // Each pair names a button and an insert that leaves that button's target with one row.
    const std::vector<std::pair<std::string, std::string>> members = {
        {"ButtonImpLinee", "INSERT INTO LINEE(NOME) VALUES('BOLLE')"},
        {"ButtonImpTipiDoc", "INSERT INTO TIPIDOC(TIPODOCUMENTO) VALUES('FT')"},
        {"ButtonImpCauOrd", "INSERT INTO CAUORD(CODICE) VALUES('OC')"},
        {"ButtonImpTipiPr", "INSERT INTO TIPIPR(CODICE) VALUES('L1')"},
    };
    for (const auto& [button, insert] : members) {
        exec(insert);
        // "INSERT INTO " is 12 characters, so the text from there up to '(' is the table name, for
        // example LINEE.
        const std::string table = insert.substr(12, insert.find('(') - 12);
        const std::string text = "Tabella " + table + " non vuota. Azzerare prima la tabella per eseguire l'import";
        press(button);
        // The refusal is the only log line: nothing is reset or copied, and the row count stays at
        // 1.
        EXPECT_EQ(ui.log(), std::vector<std::string>{text}) << button;
        EXPECT_TRUE(ui.shown(text)) << button;
        EXPECT_EQ(ui.messages().back().kind, MessageKind::Error) << button;
        EXPECT_FALSE(ui.infoIsOpen()) << button;
        EXPECT_EQ(value("SELECT COUNT(*) FROM " + table), "1") << button;
        close();  // the next window's transaction sees the next row
    }

    // An empty LINEE is filled: its name is free text too.
    exec("DELETE FROM LINEE");
    // One record, whose name "D'1" and note both contain an apostrophe; Info1 is "2,5" and Info2
    // is empty.
    writeLegacy("INITAB/LINEE", legacyTable("LINEE.DB", kLineeFields,
                                            {{"D'1", "DDT", "", "Bolle dell'anno", "", "", "", "", "2,5", "", "", ""}}));
    press("ButtonImpLinee");
    EXPECT_TRUE(ui.shown("Elaborazione completata"));
    // The name gets the same replacement as the note, and the empty Info2 is stored as NULL.
    EXPECT_EQ(rows("SELECT NOME, TIPO, NOTE, INFO1, INFO2 FROM LINEE"),
              (Rows{{"D\xC2\xB4" "1", "DDT", "Bolle dell\xC2\xB4" "anno", "2,5", NUL}}));
}

TEST_F(CodeTables, SupplierWithholdingData) {
    // FORNITO supplies Info8, which ends up as CAUSALERITENUTA of the FORNRA row with the same
    // code; F2's Info8 is empty.
    writeLegacy("FORNITO", legacyTable("FORNITO.DB", {"Codice A10 key", "Info8 A40"},
                                       {{"F1", "A - Lavoro d'autore"}, {"F2", ""}}));
    // Three withholding records; F9 has no FORNITO row, and its birth date is the leap day of
    // 1968.
    writeLegacy("FORNRA", legacyTable("FORNRA.DB",
                                      {"Codice A10 key", "DataDiNascita D", "Sesso A1", "CittaDiNascita A30",
                                       "ProvinciaDiNascita A2", "IndirizzoDomFisc A40", "CapDomFisc A5",
                                       "CittaDomFisc A30", "ProvinciaDomFisc A2", "PercImponibile N"},
                                      {{"F1", "05/03/1970", "M", "L'Aquila", "AQ", "", "", "", "", "12,5"},
                                       {"F2", "", "F", "", "", "", "", "", "", ""},
                                       {"F9", "29/02/1968", "", "", "", "", "", "", "", "100"}}));
    press("ButtonImportRitenuteForn");
    EXPECT_TRUE(ui.shown("Elaborazione completata"));
    EXPECT_TRUE(logHas("Riversamento dati FORNRA completato: importati 3 record."));
    EXPECT_EQ(formatSettings().decimalSeparator, ',');
    // F9 is still imported, with a NULL reason because no supplier row matches, and F2's empty
    // fields become NULL.
    EXPECT_EQ(rows("SELECT CODICE, DATADINASCITA, CITTADINASCITA, PERCIMPONIBILE, CAUSALERITENUTA FROM FORNRA "
                   "ORDER BY CODICE"),
              (Rows{{"F1", "05/03/1970", "L\xC2\xB4" "Aquila", "12,5", "A - Lavoro d\xC2\xB4" "autore"},
                    {"F2", NUL, NUL, NUL, NUL},
                    {"F9", "29/02/1968", NUL, "100", NUL}}));

    // Without the supplier table the look-up cannot be made: nothing changes.
    std::filesystem::remove_all(legacyDir() + "FORNITO");
    // Without a FORNITO folder the run stops and FORNRA keeps the 3 rows of the first run.
    press("ButtonImportRitenuteForn");
    EXPECT_TRUE(logHas("La tabella FORNITO non è stata trovata"));
    EXPECT_FALSE(ui.shown("Elaborazione completata"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM FORNRA"), "3");

    // A supplier table without Info8: FORNITO is named, not FORNRA.
    writeLegacy("FORNITO", legacyTable("FORNITO.DB", {"Codice A10 key", "Info7 A40"}, {{"F1", "x"}}));
    press("ButtonImportRitenuteForn");
    EXPECT_TRUE(logHas("Il campo Info8 non è presente nella tabella FORNITO")) << join(ui.log(), "\n");
    // The missing field is reported for FORNITO and no read of FORNRA is logged, so the supplier
    // table is checked first.
    EXPECT_FALSE(logHas("lettura della tabella FORNRA"));
    EXPECT_TRUE(ui.errorShown());
    EXPECT_EQ(value("SELECT COUNT(*) FROM FORNRA"), "3");
}

// A date column takes the date part of a timestamp field; a date kept as
// text in another form fails the transfer (all or nothing), never lands
// with day and month swapped.
TEST_F(CodeTables, DatesOfCurrenciesFromTimestampsAndTexts) {
    // Each case gives the type code of the date field, the legacy value, whether the run completes
    // and the text stored.
    struct Case {
        std::string type, value;
        bool completes;
        std::string stored;
    };
    // The timestamp keeps only its date; the date field and dd/mm/yyyy text are stored as they
    // are; text with dashes and the impossible 31 February both fail.
    const std::vector<Case> cases = {
        {"@", "05/03/2007 10:30:00", true, "05/03/2007"},
        {"D", "05/03/2007", true, "05/03/2007"},
        {"A20", "05/03/2007", true, "05/03/2007"},
        {"A20", "05-03-2007", false, ""},
        {"A20", "31/02/2007", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + c.value);
        // Starting from an empty DIVISE lets a failing case be checked with a count of 0.
        exec("DELETE FROM DIVISE");
        writeLegacy("INITAB/DIVISE", legacyTable("DIVISE.DB",
                                                 {"Codice A5", "Descrizione A30", "Cambio N",
                                                  "DataUltimoAggiornamento " + c.type, "Cambio2 N"},
                                                 {{"USD", "Dollaro", "1,1", c.value, ""}}));
        press("ButtonImpDivise");
        EXPECT_EQ(ui.shown("Elaborazione completata"), c.completes);
        if (c.completes) {
            EXPECT_EQ(value("SELECT DATAULTIMOAGGIORNAMENTO FROM DIVISE"), c.stored);
        } else {
            // The log names the field and shows the rejected value.
            EXPECT_TRUE(logHas("DataUltimoAggiornamento")) << join(ui.log(), "\n");
            EXPECT_TRUE(logHas(c.value));
            EXPECT_EQ(value("SELECT COUNT(*) FROM DIVISE"), "0");
        }
    }
}

TEST_F(CodeTables, FrasiNCreatedWhenMissing) {
    writeLegacy("INITAB/FRASIN", legacyTable("FRASIN.DB", {"Codice S", "Titolo A10", "Testo M40"},
                                             {{"1", "Offerta", "L'offerta è valida 30 giorni."}, {"2", "Vuota", ""}}));
    // Two runs give the same two rows, so the second run neither fails nor adds duplicates.
    for (int run = 0; run < 2; ++run) {
        press("ButtonImportFrasiN");
        EXPECT_TRUE(ui.shown("Elaborazione completata")) << run;
        EXPECT_EQ(rows("SELECT CODICE, TITOLO, TESTO FROM FRASIN ORDER BY CODICE"),
                  (Rows{{"1", "Offerta", "L\xC2\xB4offerta è valida 30 giorni."}, {"2", "Vuota", NUL}}))
            << run;
    }
}

// Every member on the demo archive's code tables: each transfer copies all
// the records of its legacy table into a target that accepts them.
TEST_F(CodeTables, EveryMemberOnTheDemoArchive) {
    const std::string desc = host.dir() + "desc";
    const std::string cmd = "python3 '" + std::string(BRIVONA_SOURCE_DIR) + "/demo/gen_10_codetables.py' '" + desc + "'";
    // The test is skipped, not failed, when the generator command returns non-zero.
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "python3 not available";
    // Keyed by the folder of each description relative to desc.
    std::map<std::string, size_t> records;  // legacy folder -> records
    for (const auto& e : std::filesystem::recursive_directory_iterator(desc)) {
        if (e.path().extension() != ".txt") continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        // A description found at desc/INITAB/X/ yields the legacy folder INITAB/X, and its tables
        // are written there.
        const std::string folder = std::filesystem::relative(e.path().parent_path(), desc).string();
        for (const auto& t : legacy::parseFixtureDescription(text.str())) {
            std::filesystem::create_directories(legacyDir() + folder);
            legacy::writeFixtureTable(legacyDir() + folder, t);
            // If one folder holds several tables, the last one's count is kept.
            records[folder] = t.rows.size();
        }
    }
    // LINEE is written here with two records and its count is set by hand; FORNITO gets no count
    // because it is only looked up.
    writeLegacy("INITAB/LINEE", legacyTable("LINEE.DB", kLineeFields,
                                            {{"BOLLE", "DDT", "", "", "", "", "", "", "", "", "", ""},
                                             {"FT", "FT", "", "", "", "", "", "", "", "", "", ""}}));
    records["INITAB/LINEE"] = 2;
    writeLegacy("FORNITO", legacyTable("FORNITO.DB", {"Codice A10 key", "Info8 A40"}, {{"F0001", "A - Autonomo"}}));

    const std::vector<std::tuple<std::string, std::string, std::string>> members = {
        {"ButtonImpAgenti", "INITAB/AGENTI", "AGENTI"},     {"ButtonImpAspetto", "INITAB/ASPETTO", "ASPETTO"},
        {"ButtonImpBanche", "INITAB/BANCHE", "BANCHE"},     {"ButtonImpCauOrd", "INITAB/CAUORD", "CAUORD"},
        {"ButtonImpCauTras", "INITAB/CAUTRAS", "CAUTRAS"},  {"ButtonImpClass1", "INITAB/CLASSIF1", "CLASS1"},
        {"ButtonImpClass2", "INITAB/CLASSIF2", "CLASS2"},   {"ButtonImpCodIva", "INITAB/CODIVA", "CODIVA"},
        {"ButtonImpDivise", "INITAB/DIVISE", "DIVISE"},     {"ButtonImpLinee", "INITAB/LINEE", "LINEE"},
        {"ButtonImpNatGiu", "INITAB/NATGIU", "NATGIU"},     {"ButtonImpOperator", "INITAB/OPERATOR", "OPERATOR"},
        {"ButtonImpPagament", "INITAB/PAGAMENT", "PAGAMENT"}, {"ButtonImpPartenz", "INITAB/PARTENZ", "PARTENZ"},
        {"ButtonImpPorto", "INITAB/PORTO", "PORTO"},        {"ButtonImpSpeseIn", "INITAB/SPESEIN", "SPESEIN"},
        {"ButtonImpTipiDoc", "INITAB/TIPIDOC", "TIPIDOC"},  {"ButtonImpTipiIVA", "INITAB/TIPIIVA", "TIPIIVA"},
        {"ButtonImpTipiPr", "INITAB/TIPIPR", "TIPIPR"},     {"ButtonTipiPag", "INITAB/TIPIPAG", "TIPIPAG"},
        {"ButtonImpVettori", "INITAB/VETTORI", "VETTORI"},  {"ButtonImpZone", "INITAB/ZONE", "ZONE"},
        {"ButtonImpClassF1", "INITAB/CLASSFF1", "CLASSF1"}, {"ButtonImpClassF2", "INITAB/CLASSFF2", "CLASSF2"},
        {"ButtonImpCase", "INITAB/CASE", "CASEFORN"},       {"ButtonImportFrasi", "INITAB/FRASI", "FRASI"},
        {"ButtonImportFrasiN", "INITAB/FRASIN", "FRASIN"},  {"ButtonImportRitenuteForn", "FORNRA", "FORNRA"},
    };
    EXPECT_EQ(members.size(), 28u);
    for (const auto& [button, folder, target] : members) {
        press(button);
        EXPECT_TRUE(ui.shown("Elaborazione completata")) << button << "\n" << testing::PrintToString(ui.lines());
        // records[folder] yields 0 for a folder never filled, so this guard stops a member whose
        // legacy table was never written from passing with an empty target.
        ASSERT_GT(records[folder], 0u) << folder;
        // Each target ends with exactly as many rows as its legacy table had records.
        EXPECT_EQ(value("SELECT COUNT(*) FROM " + target), std::to_string(records[folder])) << button;
    }
    // The supplier brands log the legacy name in the copy line only.
    press("ButtonImpCase");
    // The reset and completion lines name the target CASEFORN, while the copy line names the
    // legacy CASE.
    EXPECT_TRUE(logHas("Azzeramento tabella CASEFORN"));
    EXPECT_TRUE(logHas("Riversamento tabella CASE in corso..."));
    EXPECT_TRUE(logHas("Riversamento dati CASEFORN completato"));
}

}  // namespace
