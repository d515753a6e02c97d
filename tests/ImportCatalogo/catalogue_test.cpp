// The catalogue import window on a real source catalogue database
// (schema/catalogue.sql) and a real company database, both embedded.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ImportCatalogo/import_catalogo_form.h"
#include "common/format.h"
#include "common/scripted_ui.h"
#include "common/text.h"
#include "entry/launch.h"
#include "support/fbtest.h"

using namespace brivona;
using namespace brivona::test;
using catalogo::Outcome;

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Lines = std::vector<std::string>;
// What rows() yields in place of a NULL column, as the expected tables use it.
const std::string NUL = "<null>";

// Each test gets its own host, a source catalogue database made from the "catalogue" schema, and a
// scripted Ui. The window is launched on first use by form() and closed in TearDown.
class Catalogue : public ::testing::Test {
protected:
    void SetUp() override {
        // The source database is made before parameter 1 points "Catalogo Origine" at it. Every
        // confirmation is answered yes unless a test says otherwise.
        makeDatabase(sourceDb(), "catalogue");
        host.setParam(1, "Catalogo Origine", sourceDb());
        ui.setAnswerAllYes(true);
    }
    void TearDown() override {
        // Only a window that form() launched is closed.
        if (window) window->close();
    }

    std::string sourceDb() const { return host.dir() + "catalogo/catalogo.fdb"; }

    // Launches the ImportCatalogo tool once, for user 1, and reuses it afterwards. A null launch
    // throws, and the dynamic_cast to a reference throws std::bad_cast if the window is of another
    // type.
    TImportCatalogoForm& form() {
        if (!window) {
            window = launchTool(ToolKind::ImportCatalogo, 1, 0, ui);
            if (!window) throw std::runtime_error("launch failed");
        }
        return dynamic_cast<TImportCatalogoForm&>(*window);
    }
    // Runs a command by caption or name; records start afresh.
    const catalogo::RunSummary& press(const std::string& command) {
        TImportCatalogoForm& f = form();
        ui.clearRecords();
        // Problem boxes are counted before the run, so the branches below can tell whether this
        // command added a warning or an error.
        const long long problems = ui.problemBoxes();
        // Done is expected even for runs whose Outcome is Failed or NotRun; the Outcome carries
        // the result.
        EXPECT_EQ(f.run(command), RunStatus::Done) << command;
        // The figures the window keeps are the ones it reported to the Ui.
        const auto& s = f.lastSummary();
        // A run that began must give exactly one summary and one rejected record per refused row,
        // with the Ui's figures equal to the window's.
        if (s.ran()) {
            EXPECT_EQ(ui.runSummaries().size(), 1u) << command;
            // Every refused row reported with its statement and the database's error.
            EXPECT_EQ(static_cast<long long>(ui.rejectedRecords().size()), s.rejected) << command;
            for (const auto& r : ui.rejectedRecords()) EXPECT_FALSE(r.statement.empty() || r.error.empty());
            // Guards front() from being read when the size check above has failed.
            if (ui.runSummaries().size() == 1) {
                const RunSummary& r = ui.runSummaries().front();
                EXPECT_EQ(r.read, s.read);
                EXPECT_EQ(r.rejected, s.rejected);
                // The completed and written figures come from figures(), which can count more than
                // the table's own rows. For the alternatives, the Ui reports 5 written: the four
                // alternatives plus the catalogue entry added.
                EXPECT_EQ(r.completed, s.figures().completed);
                EXPECT_EQ(r.written, s.figures().written);
            }
        } else if (ui.problemBoxes() > problems) {
            // Refused before its run began (a warning or an error): a failed run, nothing written.
            EXPECT_EQ(ui.runSummaries().size(), 1u) << command;
            for (const RunSummary& r : ui.runSummaries()) {
                EXPECT_FALSE(r.completed) << command;
                EXPECT_EQ(r.written, 0) << command;
            }
        } else {
            // No run and no box, as when a confirmation is answered no: no summary at all.
            EXPECT_TRUE(ui.runSummaries().empty()) << command;
        }
        // Returns the window's own lastSummary by reference, not a copy.
        return s;
    }

    // Source statements may bind parameters; company statements run as given.
    void source(const std::string& sql, const fb::Params& params = {}) { execSql(sourceDb(), sql, params); }
    void company(const std::string& sql) { execSql(host.companyDb(), sql); }
    // Committed rows of the company database, read on an attachment of their own.
    Rows rows(const std::string& sql) { return queryRows(host.companyDb(), sql); }
    // GEN_ID with step 0 reads the generator's current value without moving it. RDB$DATABASE has
    // one row, so one value comes back.
    std::string generator(const std::string& name) {
        return querySql(host.companyDb(), "SELECT GEN_ID(" + name + ",0) FROM RDB$DATABASE");
    }
    // The lines written to the MemoRiepilogo control.
    Lines memo() const { return ui.log("MemoRiepilogo"); }
    // The texts of every box shown, in order, whatever their kind.
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const auto& m : ui.messages()) out.push_back(m.text);
        return out;
    }

    // Three makes inserted out of code order, the highest code being 17. The third has a doubled
    // quote, which stores an apostrophe, and a non-ASCII letter.
    void marche() {
        source("INSERT INTO MARCHE VALUES (3, 'Bosch')");
        source("INSERT INTO MARCHE VALUES (17, 'Magneti Marelli')");
        source("INSERT INTO MARCHE VALUES (9, 'Citroën dell''Est')");
    }
    // A catalogue entry of the source with most columns set.
    void entry(int id, const std::string& codice, const std::string& data, const std::string& note) {
        // An empty date or note is bound as NULL through nullIfEmpty. The other columns are fixed,
        // with CATEGORIA containing an apostrophe.
        source("INSERT INTO CATALOGO (ID, CODICE, FAMIGLIA, CATEGORIA, DATACREAZIONE, NOTE, "
               "DESCRIZIONEUNIVERSALE, SINGOLOGRUPPO, RVOLT, TIPOAPPARTENENZAAGRUPPO, NOMESCHEDACOLLEGATA) "
               "VALUES (?, ?, '2', 'L''alternatore', ?, ?, 'Motorino 12V', 'S', '12', 1, 'scheda.pdf')",
               {std::to_string(id), codice, fb::nullIfEmpty(data), fb::nullIfEmpty(note)});
    }

    TestHost host;
    ScriptedUi ui;
    // Null until form() launches the tool.
    std::unique_ptr<TToolWindow> window;
};

TEST_F(Catalogue, WindowHasAPairOfButtonsPerTable) {
    const Controls& c = form().controls();
    // The i-th name labels the i-th pair, so ButtonImport1 is Catalogo and ButtonImport10 is
    // Modelli, as the runner test uses it.
    const char* names[] = {"Catalogo",    "Categorie", "Famiglie", "Alternativi", "Comparazioni", "Componenti",
                           "Dati",        "Dati Linea 2", "Marche", "Modelli",    "Versioni"};
    for (int i = 1; i <= 11; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(c.at("ButtonImport" + n).caption, std::string("Import ") + names[i - 1]);
        EXPECT_EQ(c.at("ButtonAzzera" + n).caption, std::string("Azzera ") + names[i - 1]);
        EXPECT_TRUE(c.at("ButtonImport" + n).isCommand());
        EXPECT_TRUE(c.at("ButtonAzzera" + n).isCommand());
    }
    // Hidden before any run.
    EXPECT_FALSE(c.at("BarraProgresso").visible);
    EXPECT_EQ(c.at("LabelRiepilogo").caption, "Riepilogo:");
}

TEST_F(Catalogue, ImportMarcheCopiesCodesAndSetsTheGenerator) {
    marche();
    // The confirmation count of 3 is the number of source rows.
    const auto& s = press("Import Marche");

    EXPECT_EQ(boxes(), (Lines{"Avviare l'import di 3 record Marche?", "Elaborazione completata"}));
    EXPECT_EQ(memo(), (Lines{"Importazione Marche in corso", "Importazione Marche terminata", "Record totali: 3",
                             "Record importati: 3", "Record falliti: 0"}));
    // Codes as they are, "´" for apostrophes in text.
    EXPECT_EQ(rows("SELECT CODICE, DESCRIZIONE FROM CAT_MARCHE ORDER BY CODICE"),
              (Rows{{"3", "Bosch"}, {"9", "Citroën dell´Est"}, {"17", "Magneti Marelli"}}));
    // New makes continue after the highest code copied.
    EXPECT_EQ(generator("CODICEMARCHECOUNTER"), "17");
    // Read, written and rejected match the memo: 3, 3 and 0.
    EXPECT_EQ(s.read, 3);
    EXPECT_EQ(s.written, 3);
    EXPECT_EQ(s.rejected, 0);
    EXPECT_EQ(s.outcome, Outcome::Completed);
    // After the run the bar is hidden again and the last progress reported is 0.
    EXPECT_FALSE(form().controls().at("BarraProgresso").visible);
    EXPECT_EQ(ui.lastProgress(), 0);
    // The run leaves the decimal separator of the format settings as a comma.
    EXPECT_EQ(formatSettings().decimalSeparator, ',');
}

TEST_F(Catalogue, ImportCatalogoKeepsDateOrNullAndNumbersFromTheGenerator) {
    // Source identities 10 and 11 are not kept: the rows get 1 and 2 from IDCATALOGOCOUNTER, which
    // is left at 2.
    entry(10, "A100", "2021-03-25", "Nota dell'anno");
    entry(11, "A200", "", "");
    press("ButtonImport1");

    // The ISO date comes back as 25/03/2021, an empty date or note as NULL, and apostrophes in
    // text as "´". IDANAMAG stays NULL.
    EXPECT_EQ(rows("SELECT ID, CODICE, FAMIGLIA, CATEGORIA, DATACREAZIONE, NOTE, SINGOLOGRUPPO, RVOLT, "
                   "TIPOAPPARTENENZAAGRUPPO, NOMESCHEDACOLLEGATA, IDANAMAG FROM CAT_CATALOGO ORDER BY ID"),
              (Rows{{"1", "A100", "2", "L´alternatore", "25/03/2021", "Nota dell´anno", "S", "12", "1", "scheda.pdf", NUL},
                    {"2", "A200", "2", "L´alternatore", NUL, NUL, "S", "12", "1", "scheda.pdf", NUL}}));
    EXPECT_EQ(generator("IDCATALOGOCOUNTER"), "2");
}

// Rows are not looked for in the target: a second run adds the catalogue
// entries again (new identities) and fails, one by one, every copied code
// that is already there; both runs commit what they could write.
TEST_F(Catalogue, RunRepeatedAddsRowsAgainAndDuplicateKeysFailOneByOne) {
    // The first catalogue run writes identity 1 and the second writes identity 2 with the same
    // code; no rows are refused.
    entry(10, "A100", "", "");
    press("Import Catalogo");
    press("Import Catalogo");
    EXPECT_EQ(rows("SELECT ID, CODICE FROM CAT_CATALOGO ORDER BY ID"), (Rows{{"1", "A100"}, {"2", "A100"}}));

    // Codes 3, 17 and 9 are written. After code 20 is added, the second run reads 4 rows, writes
    // only code 20 and refuses the three codes already there, yet its outcome stays Completed.
    marche();
    press("Import Marche");
    source("INSERT INTO MARCHE VALUES (20, 'Valeo')");
    const auto& s = press("Import Marche");
    EXPECT_EQ(s.read, 4);
    EXPECT_EQ(s.written, 1);
    EXPECT_EQ(s.rejected, 3);
    EXPECT_EQ(s.outcome, Outcome::Completed);
    const Lines log = memo();
    // Guards the slice below. After the first memo line, the first failed statement follows,
    // spread over five lines.
    ASSERT_GE(log.size(), 8u);
    // The failed statement as it ran, values rendered in.
    EXPECT_EQ(Lines(log.begin() + 1, log.begin() + 8),
              (Lines{"Script SQL fallito:", "INSERT INTO CAT_MARCHE(CODICE,", "DESCRIZIONE)", "VALUES(", "'3',",
                     "'Bosch')", "Script SQL fallito:"}));
    // The end of the memo counts the whole second run.
    EXPECT_EQ(Lines(log.end() - 4, log.end()),
              (Lines{"Importazione Marche terminata", "Record totali: 4", "Record importati: 1", "Record falliti: 3"}));
    EXPECT_EQ(boxes().back(), "Elaborazione completata");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CAT_MARCHE"), (Rows{{"4"}}));
    // The generator follows the highest code, now 20.
    EXPECT_EQ(generator("CODICEMARCHECOUNTER"), "20");

    // Components have no key of their own but their pair of codes.
    source("INSERT INTO COMPONENTI VALUES ('P1', 'C1')");
    source("INSERT INTO COMPONENTI VALUES ('P1', 'C2')");
    // The first run writes both pairs and the second refuses both, leaving two rows.
    EXPECT_EQ(press("Import Componenti").written, 2);
    EXPECT_EQ(press("Import Componenti").rejected, 2);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CAT_COMPONENTI"), (Rows{{"2"}}));
}

// Binding stores a category's FAMIGLIA (written as it is) with its
// apostrophe, where pasting it into the statement broke the statement.
TEST_F(Catalogue, CategoryFamigliaWithApostropheIsStoredAsItIs) {
    // FAMIGLIA 'F''1' is stored as F'1 with its straight apostrophe, while DESCRIZIONE gets "´".
    // An empty FAMIGLIA comes back NULL.
    source("INSERT INTO CATEGORIE VALUES (4, 'Regolatori d''epoca', 'F''1', 'S')");
    source("INSERT INTO CATEGORIE VALUES (2, 'Alternatori', '', NULL)");
    press("Import Categorie");
    EXPECT_EQ(rows("SELECT CODICE, DESCRIZIONE, FAMIGLIA, MOSTRAINFOAGGIUNTIVE FROM CAT_CATEGORIE ORDER BY CODICE"),
              (Rows{{"2", "Alternatori", NUL, NUL}, {"4", "Regolatori d´epoca", "F'1", "S"}}));
    // The generator is at 4, the highest code, not at the count of 2.
    EXPECT_EQ(generator("CODICECATEGORIECOUNTER"), "4");
}

TEST_F(Catalogue, ImportAlternativiAddsEntriesOnlyForMissingCodes) {
    // Before the alternatives run, the catalogue holds A100 with identity 1 and B200 with identity
    // 2.
    entry(10, "A100", "2020-01-31", "Originale");
    entry(11, "B200", "", "");
    press("Import Catalogo");
    source("INSERT INTO ALTERNATIVI VALUES (1, 'A100', 'X100', 'Sostituisce l''originale')");
    source("INSERT INTO ALTERNATIVI VALUES (2, 'A100', 'B200', NULL)");           // already an entry
    source("INSERT INTO ALTERNATIVI VALUES (3, 'Z999', 'X999', 'Senza voce')");  // nothing to copy from
    source("INSERT INTO ALTERNATIVI VALUES (4, 'B200', 'X100', NULL)");           // added by row 1
    // Row 1 finds no X100 and copies A100 to it. Row 2 finds B200. Row 3 has no Z999 to copy from,
    // yet its alternative is still written. Row 4 finds the X100 that row 1 added.
    const auto& s = press("Import Alternativi");

    EXPECT_EQ(boxes(), (Lines{"Avviare l'import di 4 record Alternativi?", "Elaborazione completata"}));
    EXPECT_EQ(memo(), (Lines{"Importazione Alternativi in corso", "Importazione Alternativi terminata",
                             "Record totali: 4", "Record importati: 4", "Record falliti: 0",
                             "Record Catalogo aggiunti: 1"}));
    EXPECT_EQ(s.entriesAdded, 1);
    // Rows written: the four alternatives and the catalogue entry added.
    ASSERT_EQ(ui.runSummaries().size(), 1u);
    EXPECT_EQ(ui.runSummaries()[0].written, 5);
    // The new entry: the alternative code, a new identity, the alternative's
    // note, every other column of the entry it stands for.
    EXPECT_EQ(rows("SELECT ID, CODICE, FAMIGLIA, CATEGORIA, DATACREAZIONE, NOTE, RVOLT, NOMESCHEDACOLLEGATA "
                   "FROM CAT_CATALOGO WHERE CODICE='X100'"),
              (Rows{{"3", "X100", "2", "L´alternatore", "31/01/2020", "Sostituisce l´originale", "12", "scheda.pdf"}}));
    // A100, B200 and the added X100.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CAT_CATALOGO"), (Rows{{"3"}}));
    // Alternatives keep their source identities 1 to 4, and a NULL note stays NULL.
    EXPECT_EQ(rows("SELECT ID, CODICE, CODICEALTERNATIVO, NOTE FROM CAT_ALTERNATIVI ORDER BY ID"),
              (Rows{{"1", "A100", "X100", "Sostituisce l´originale"},
                    {"2", "A100", "B200", NUL},
                    {"3", "Z999", "X999", "Senza voce"},
                    {"4", "B200", "X100", NUL}}));
}

TEST_F(Catalogue, AzzeraDatiEmptiesTheTableAndRewindsTheGenerator) {
    source("INSERT INTO DATI VALUES (1, 'Fiat', 'Panda', '1.2', '44', '169A4', '2003', '2012', 'A100')");
    source("INSERT INTO DATI VALUES (2, 'Lancia', 'Y', NULL, NULL, NULL, '1996', NULL, 'A200')");
    press("Import Dati");
    // Two rows numbered 1 and 2, with the generator at 2.
    EXPECT_EQ(generator("IDDATICOUNTER"), "2");

    // The confirmation counts the target rows, and written is the number of rows deleted.
    const auto& s = press("Azzera Dati");
    EXPECT_EQ(boxes(), (Lines{"Azzerare 2 record della tabella Dati?", "Elaborazione completata"}));
    EXPECT_EQ(s.written, 2);
    EXPECT_EQ(s.outcome, Outcome::Completed);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CAT_DATI"), (Rows{{"0"}}));
    // Emptying the table sets the generator back to 0.
    EXPECT_EQ(generator("IDDATICOUNTER"), "0");

    press("Import Dati");  // numbers from 1 again
    EXPECT_EQ(rows("SELECT ID, MARCA, VERSIONE, AL FROM CAT_DATI ORDER BY ID"),
              (Rows{{"1", "Fiat", "1.2", "2012"}, {"2", "Lancia", NUL, NUL}}));

    // No: nothing happens.
    ui.setAnswerAllYes(false);
    // Answered no, the command is NotRun, and press takes its branch with no problem box and no
    // summary.
    EXPECT_EQ(press("Azzera Dati").outcome, Outcome::NotRun);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CAT_DATI"), (Rows{{"2"}}));
}

// The fresh source and company tables hold no rows. Each command therefore stops at one warning
// box, with no confirmation, and its outcome is NotRun.
TEST_F(Catalogue, EmptySourceOrTargetIsSaidAndNothingRuns) {
    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {"Import Catalogo", "Nessun record da riversare"},     {"Import Alternativi", "Nessun record da riversare"},
        {"Import Versioni", "Nessun record da riversare"},     {"Azzera Catalogo", "Nessun record da eliminare"},
        {"Azzera Componenti", "Nessun record da eliminare"}, {"Azzera Versioni", "Nessun record da eliminare"},
    };
    // Through press, each case takes the refused-before-run branch: one summary, not completed,
    // nothing written.
    for (const auto& c : cases) {
        const auto& s = press(c.command);
        ASSERT_EQ(ui.messages().size(), 1u) << c.command;
        EXPECT_EQ(ui.messages()[0].kind, MessageKind::Warning) << c.command;
        EXPECT_EQ(ui.messages()[0].text, c.message) << c.command;
        EXPECT_EQ(s.outcome, Outcome::NotRun) << c.command;
    }
}

// A run that cannot go on rolls its rows back at once: nothing it wrote is
// committed by a later command.
TEST_F(Catalogue, EarlyEndRollsBackTheRunAtOnce) {
    // A catalogue entry coded "NO" cannot be written.
    company("ALTER TABLE CAT_CATALOGO ADD CONSTRAINT CK_CAT_PROVA CHECK (CODICE <> 'NO')");
    // The generator step needs a whole number: a source whose codes are text
    // copies "5" but cannot set the generator to "X".
    source("DROP TABLE MARCHE");
    // With text codes, '5' is written and 'X' refused, giving written 1 and rejected 1 below. The
    // failing generator step then ends the run as Failed.
    source("CREATE TABLE MARCHE (CODICE VARCHAR(10) NOT NULL, DESCRIZIONE VARCHAR(120))");
    source("INSERT INTO MARCHE VALUES ('5', 'Bosch')");
    source("INSERT INTO MARCHE VALUES ('X', 'Senza codice')");
    auto s = press("Import Marche");
    EXPECT_EQ(s.outcome, Outcome::Failed);
    EXPECT_EQ(s.written, 1);
    EXPECT_EQ(s.rejected, 1);
    const Lines log = memo();
    // The last memo lines are the generator statement over two lines and the note that everything
    // imported is undone.
    EXPECT_EQ(Lines(log.end() - 4, log.end()),
              (Lines{"Script SQL fallito:", "SET GENERATOR CODICEMARCHECOUNTER", "TO X",
                     "Tutti i dati importati verranno annullati"}));
    EXPECT_EQ(boxes().back(), "Elaborazione interrotta");
    // The bar is hidden again even after a failed run.
    EXPECT_FALSE(form().controls().at("BarraProgresso").visible);

    // A catalogue entry that cannot be copied stops the alternatives.
    entry(10, "A100", "", "");
    // This run commits A100, the only catalogue row left at the end.
    press("Import Catalogo");
    source("INSERT INTO ALTERNATIVI VALUES (1, 'A100', 'X100', NULL)");
    source("INSERT INTO ALTERNATIVI VALUES (2, 'A100', 'NO', NULL)");
    source("INSERT INTO ALTERNATIVI VALUES (3, 'A100', 'X300', NULL)");
    // Row 1 adds X100, then row 2 tries to add an entry coded NO, which the check constraint
    // refuses, and the run ends Failed.
    s = press("Import Alternativi");
    EXPECT_EQ(s.outcome, Outcome::Failed);
    const Lines stopped = memo();
    EXPECT_EQ(stopped.back(), "I dati importati verranno annullati");
    // The failing copy statement is logged with the new code cast to VARCHAR(30).
    EXPECT_TRUE(std::find(stopped.begin(), stopped.end(), "CAST('NO' AS VARCHAR(30)) AS CODICE,") != stopped.end());
    // The confirmation still counts all three source rows.
    EXPECT_EQ(boxes(), (Lines{"Avviare l'import di 3 record Alternativi?", "Elaborazione interrotta"}));

    // A later command commits; none of the rows above comes with it.
    source("INSERT INTO VERSIONI VALUES (1, '3', '7', 'Berlina')");
    // A run that commits. The counts below show that rows from the earlier failed runs, X100
    // included, are not among the committed ones.
    EXPECT_EQ(press("Import Versioni").outcome, Outcome::Completed);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CAT_MARCHE"), (Rows{{"0"}}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CAT_ALTERNATIVI"), (Rows{{"0"}}));
    EXPECT_EQ(rows("SELECT CODICE FROM CAT_CATALOGO"), (Rows{{"A100"}}));
    // The generator is back at 0 as well.
    EXPECT_EQ(generator("CODICEMARCHECOUNTER"), "0");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CAT_VERSIONI"), (Rows{{"1"}}));
}

// Dropping NOMEIMMAGINE from the target makes the insert statement fail to prepare. The run ends
// Failed with no row read, after the confirmation was already shown for the one source row.
TEST_F(Catalogue, StatementThatCannotBePreparedEndsTheRunBeforeAnyRow) {
    company("ALTER TABLE CAT_FAMIGLIE DROP NOMEIMMAGINE");
    source("INSERT INTO FAMIGLIE VALUES (1, 'Alternatori', NULL)");
    const auto& s = press("Import Famiglie");
    EXPECT_EQ(s.outcome, Outcome::Failed);
    EXPECT_EQ(s.read, 0);
    const Lines log = memo();
    ASSERT_GE(log.size(), 4u);
    // The memo opens with the start line and the interruption line, and ends with the undo line.
    EXPECT_EQ(log[0], "Importazione Famiglie in corso");
    EXPECT_EQ(log[1], "Importazione Famiglie interrotta:");
    EXPECT_EQ(log.back(), "Tutti i dati importati verranno annullati");
    EXPECT_EQ(boxes(), (Lines{"Avviare l'import di 1 record Famiglie?", "Elaborazione interrotta"}));
}

#ifdef BRIVONA_TOOLS
// The runner drives the window headless, by caption or by control name.
TEST_F(Catalogue, RunnerImportsByCaptionAndName) {
    // Three makes and one model in the source, for the two commands below.
    marche();
    source("INSERT INTO MODELLI VALUES (1, '3', 'Panda')");
    // BRIVONA_TOOLS is the runner's path, and --yes answers every confirmation. The commands are
    // given once by caption and once by control name, ButtonImport10 being Import Modelli. 2>&1
    // sends error output into the pipe too.
    const std::string command = std::string(BRIVONA_TOOLS) + " --host-dir " + host.dir() +
                                " --user 1 import-catalogo --yes 'Import Marche' ButtonImport10 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    // pclose returns the wait status. The test passes only on a normal exit with code 0, and
    // prints the output on failure.
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    const Lines lines = split(out, '\n');
    // Each expected line must appear somewhere in the output, in any order.
    for (const char* line : {"[confirmation] Avviare l'import di 3 record Marche? -> yes", "Record importati: 3",
                             "[confirmation] Avviare l'import di 1 record Modelli? -> yes", "Record importati: 1",
                             "[information] Elaborazione completata"})
        EXPECT_TRUE(std::find(lines.begin(), lines.end(), line) != lines.end()) << line << "\n" << out;
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CAT_MODELLI"), (Rows{{"1"}}));
    // The runner writes to the host's company database, so the generator reflects its import of
    // Marche.
    EXPECT_EQ(generator("CODICEMARCHECOUNTER"), "17");
}
#endif

}  // namespace
