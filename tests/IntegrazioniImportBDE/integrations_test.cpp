// The integrations window on a real company database: movement references,
// line numbers, agents' commissions and price reassignment.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "IntegrazioniImportBDE/integr_import_bde_form.h"
#include "common/scripted_ui.h"
#include "entry/launch.h"
#include "support/fbtest.h"

using namespace brivona;
using namespace brivona::test;
using integrazioni::Outcome;

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Lines = std::vector<std::string>;
// Stands for SQL NULL in expected rows, as for movement 4 in GeneraId, whose RIFIDDOC is never
// filled.
const std::string NUL = "<null>";

// Fixture shared by every test below. It holds one TestHost with a company database and a
// ScriptedUi that records messages, log lines and run summaries and hands back queued answers. The
// window is launched on first use, so tests insert their data first, then call press, then compare
// the log, the message boxes and the tables.
class Integrazioni : public ::testing::Test {
protected:
    void SetUp() override {
        // Three lines have the types the window maps to tables (DDT, FT, ORDC). STRANA has type
        // XYZ, for which GetNomeTabella returns an empty name, so tests use it to reach the
        // "Tabella non trovata" paths.
        company("INSERT INTO LINEE (NOME, TIPO) VALUES ('BOLLE', 'DDT')");
        company("INSERT INTO LINEE (NOME, TIPO) VALUES ('FATTURE', 'FT')");
        company("INSERT INTO LINEE (NOME, TIPO) VALUES ('ORDCLI', 'ORDC')");
        company("INSERT INTO LINEE (NOME, TIPO) VALUES ('STRANA', 'XYZ')");
    }
    void TearDown() override {
        // The window may never have been launched, or a test may already have closed and reset it,
        // so only a window still held is closed.
        if (window) window->close();
    }
    TIntegrImportBDEForm& form() {
        if (!window) {
            // Launched lazily, so rows inserted by a test or a subclass SetUp are already in the
            // database when the window opens; the lines from SetUp appear as combo items. A null
            // result ends the test with an exception instead of a null dereference below.
            window = launchTool(ToolKind::Integrazioni, 1, 0, ui);
            if (!window) throw std::runtime_error("launch failed");
        }
        // dynamic_cast on a reference throws std::bad_cast if the launched tool is some other
        // window type.
        return dynamic_cast<TIntegrImportBDEForm&>(*window);
    }
    // Drives one command the way a user would: choose the line, fill or empty both date fields,
    // then run. Empty dates (the default) leave the range open, so every movement of the line is
    // read.
    const integrazioni::RunSummary& press(const std::string& command, const std::string& linea,
                                          const std::string& dal = "", const std::string& al = "") {
        TIntegrImportBDEForm& f = form();
        f.controls().setText("ComboBoxLinea", linea);
        f.controls().setText("EditDataInizio", dal);
        f.controls().setText("EditDataFine", al);
        // Clearing first means memo, boxes and runSummaries afterwards hold only this run's
        // output; the second Riporta in IdenticalMovementsAndLinesThenRiporta relies on this to
        // see only its own three log lines.
        ui.clearRecords();
        EXPECT_EQ(f.run(command), RunStatus::Done) << command;
        // The figures the window keeps are the ones it reported to the Ui.
        const auto& s = f.lastSummary();
        // A run that reports figures must have sent exactly one summary to the Ui, with the same
        // read, rejected, completed and written counts. A run that did not must have sent none.
        if (s.ran()) {
            EXPECT_EQ(ui.runSummaries().size(), 1u) << command;
            if (ui.runSummaries().size() == 1) {
                const RunSummary& r = ui.runSummaries().front();
                EXPECT_EQ(r.read, s.read);
                EXPECT_EQ(r.rejected, s.rejected);
                EXPECT_EQ(r.completed, s.figures().completed);
                EXPECT_EQ(r.written, s.figures().written);
            }
        } else {
            EXPECT_TRUE(ui.runSummaries().empty()) << command;
        }
        return s;
    }
    // Test data goes straight to the company database with positional parameters, bypassing the
    // window.
    void company(const std::string& sql, const fb::Params& params = {}) { execSql(host.companyDb(), sql, params); }
    Rows rows(const std::string& sql) { return queryRows(host.companyDb(), sql); }
    Lines memo() const { return ui.log("MemoLog"); }
    Lines boxes() const {
        Lines out;
        for (const auto& m : ui.messages()) out.push_back(m.text);
        return out;
    }
    // FATTURE headers get no AGENTE column, so the agent argument is dropped for that table. For
    // other tables both cliente and agent go through fb::nullIfEmpty; the order header in the
    // anomaly test is built with an empty agent.
    void header(const std::string& table, int id, const std::string& linea, const std::string& num,
                const std::string& date, const std::string& cliente = "", const std::string& agent = "") {
        company("INSERT INTO " + table + " (ID, LINEA, NDOCUMENTO, DATADOCUMENTO, CODICECLIENTE" +
                    (table == "FATTURE" ? std::string(")") : std::string(", AGENTE)")) + " VALUES (?, ?, ?, ?, ?" +
                    (table == "FATTURE" ? ")" : ", ?)"),
                table == "FATTURE" ? fb::Params{std::to_string(id), linea, num, date, fb::nullIfEmpty(cliente)}
                                   : fb::Params{std::to_string(id), linea, num, date, fb::nullIfEmpty(cliente),
                                                fb::nullIfEmpty(agent)});
    }
    // A document row: key column, quantity column by table.
    void row(const std::string& table, int doc, int nriga, const std::string& article, const std::string& qty,
             const std::string& amount, const std::string& description = "") {
        // Only the table name RIGHE takes the invoice branch. Any other name, such as RIGHEDDT or
        // RIGHEORDC, gets CODICEDOCUMENTO and QUANTITAINCIFRE. The finished-product rows pass an
        // empty article through fb::nullIfEmpty.
        const bool invoice = table == "RIGHE";
        company("INSERT INTO " + table + (invoice ? " (CODICEFATTURA" : " (CODICEDOCUMENTO") +
                    ", NRIGA, CODICEARTICOLO, " + (invoice ? "QUANTITA" : "QUANTITAINCIFRE") +
                    ", IMPORTO, DESCRIZIONE) VALUES (?, ?, ?, ?, ?, ?)",
                {std::to_string(doc), std::to_string(nriga), fb::nullIfEmpty(article), qty, amount,
                 fb::nullIfEmpty(description)});
    }
    void movement(const std::string& table, int id, const std::string& linea, const std::string& num,
                  const std::string& date, const std::string& iddoc, const std::string& article,
                  const std::string& qty, const std::string& price, const std::string& operation = "DDT") {
        // MOVMAG keeps its quantity in QUANTITA, any other table in QUANTITAORDINATA. The same
        // date fills both DATA and RIFDATADOC, and an empty iddoc leaves RIFIDDOC for the
        // GeneraMov commands to find. The operation defaults to DDT; the finished-product test
        // passes PRODUZIONE and *SCARICO.
        const std::string qtyColumn = table == "MOVMAG" ? "QUANTITA" : "QUANTITAORDINATA";
        company("INSERT INTO " + table + " (ID, DATA, NOMEOPERAZIONE, RIFLINEADOC, RIFNUMDOC, RIFDATADOC, RIFIDDOC, " +
                    "CODICEARTICOLO, " + qtyColumn + ", PREZZO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {std::to_string(id), date, operation, linea, num, date, fb::nullIfEmpty(iddoc),
                 fb::nullIfEmpty(article), qty, price});
    }

    // host owns the company database that rows queries. ui is handed to launchTool and records
    // everything the window shows. window owns the launched tool and stays null until form is
    // first called.
    TestHost host;
    ScriptedUi ui;
    std::unique_ptr<TToolWindow> window;
};

TEST_F(Integrazioni, WindowControlsAndLines) {
    const Controls& c = form().controls();
    // The caption carries the user and company that TestHost sets up.
    EXPECT_EQ(form().caption(), "Integrazioni import BDE - Utente: MARIO - Ditta: DITTA1");
    // Every LINEE row inserted in SetUp is offered, STRANA included.
    EXPECT_EQ(c.at("ComboBoxLinea").items, (Lines{"BOLLE", "FATTURE", "ORDCLI", "STRANA"}));
    for (const char* b : {"ButtonGeneraMovMag", "ButtonGeneraMovOrd", "ButtonGeneraNRigaMovMag",
                          "ButtonGeneraNRigaMovOrd", "ButtonRiportaMovOrdMancanti", "Button9",
                          "ButtonGeneraNRIGAMovOrdProdFiniti", "ButtonGeneraProvvAge", "ButtonRiassegna"})
        EXPECT_TRUE(c.at(b).isCommand()) << b;
    // The Riporta button sits inside a container, whose caption is reached through the button's
    // parent name.
    EXPECT_EQ(c.at(c.at("ButtonRiportaMovOrdMancanti").parent).caption, "Genera NRIGA su MOVORD");
    EXPECT_EQ(form().MagazzinoCorrente, "1");
    // FATTURE is both the line name and the header table. Its rows live in RIGHE, the one table
    // the row helper treats as invoice rows.
    EXPECT_EQ(form().GetNomeTabella("FATTURE"), "FATTURE");
    EXPECT_EQ(form().GetNomeTabellaRighe("FATTURE"), "RIGHE");
    // A line of unknown type maps to no table.
    EXPECT_EQ(form().GetNomeTabella("STRANA"), "");

    ui.clearRecords();
    // Run directly, outside press, so no summary checks apply. Button9 only shows a description of
    // the Riporta command.
    form().run("Button9");
    EXPECT_EQ(boxes(), (Lines{"Aggiunge automaticamente tutti gli IDNRIGADOC mancanti (stessi articoli, stessa "
                              "quantità e prezzo)"}));
    // With no line chosen, the command stops at a message and reports Failed.
    const auto& s = press("ButtonGeneraMovMag", "");
    EXPECT_EQ(boxes(), (Lines{"Selezionare prima una linea"}));
    EXPECT_EQ(s.outcome, Outcome::Failed);
}

// Three headers, one of them on BOLLEC, a line not in LINEE, and four MOVMAG movements with
// RIFIDDOC left NULL. Movement 4 points at number 3 dated 03/03/2024 on BOLLE, which exists only
// on BOLLEC, so it cannot be matched.
class GeneraId : public Integrazioni {
protected:
    void SetUp() override {
        Integrazioni::SetUp();
        header("DDT", 100, "BOLLE", "1", "2024-03-01");
        header("DDT", 101, "BOLLE", "2", "2024-03-02");
        header("DDT", 102, "BOLLEC", "3", "2024-03-03");  // another line
        movement("MOVMAG", 1, "BOLLE", "1", "2024-03-01", "", "A", "1", "1");
        movement("MOVMAG", 2, "BOLLE", "1", "2024-03-01", "", "B", "1", "1");
        movement("MOVMAG", 3, "BOLLE", "2", "2024-03-02", "", "A", "1", "1");
        movement("MOVMAG", 4, "BOLLE", "3", "2024-03-03", "", "A", "1", "1");  // no such document on BOLLE
    }
};

TEST_F(GeneraId, FillsIdsByLineNumberAndDateAfterConfirmation) {
    // One movement is missing, so the run asks whether to continue; the queued Ok lets it write.
    ui.queueAnswer(Answer::Ok);
    const auto& s = press("ButtonGeneraMovMag", "BOLLE");
    // Worked case: movements 1 and 2 (number 1, 01/03) get ID 100, and movement 3 (number 2,
    // 02/03) gets 101. Movement 4 is logged with its number and date and stays NULL, giving read
    // 4, written 3, rejected 1.
    EXPECT_EQ(memo(), (Lines{"Movimento Documento N° 3 data 03/03/2024 non trovato", "Movimenti non trovati: 1 su 4", "Movimenti aggiornati: 3"}));
    EXPECT_EQ(boxes(), (Lines{"1 movimenti su 4 non trovati. Continuare?", "Operazione completata"}));
    EXPECT_EQ(rows("SELECT ID, RIFIDDOC FROM MOVMAG ORDER BY ID"),
              (Rows{{"1", "100"}, {"2", "100"}, {"3", "101"}, {"4", NUL}}));
    EXPECT_EQ(s.read, 4);
    EXPECT_EQ(s.written, 3);
    EXPECT_EQ(s.rejected, 1);
    EXPECT_EQ(s.outcome, Outcome::Completed);
}

TEST_F(GeneraId, CancelWritesNothing) {
    // Cancel answers the same question. By then all four movements were read, but none is written.
    ui.queueAnswer(Answer::Cancel);
    const auto& s = press("ButtonGeneraMovMag", "BOLLE");
    // Stopped at its question: a run that did not complete.
    EXPECT_EQ(s.outcome, Outcome::Failed);
    EXPECT_EQ(s.read, 4);
    EXPECT_EQ(s.written, 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM MOVMAG WHERE RIFIDDOC IS NOT NULL"), (Rows{{"0"}}));
}

TEST_F(GeneraId, DateRangeLimitsTheWork) {
    // Dates are typed dd/mm/yyyy. A one-day range keeps only movement 3, which is found, so no
    // question is asked and no answer needs queuing.
    const auto& s = press("ButtonGeneraMovMag", "BOLLE", "02/03/2024", "02/03/2024");
    EXPECT_EQ(boxes(), (Lines{"Operazione completata"}));
    EXPECT_EQ(rows("SELECT ID, RIFIDDOC FROM MOVMAG ORDER BY ID"),
              (Rows{{"1", NUL}, {"2", NUL}, {"3", "101"}, {"4", NUL}}));
    EXPECT_EQ(s.read, 1);
}

TEST_F(GeneraId, LineWithoutTableLogsEveryMovement) {
    // These STRANA movements go to MOVORD, the table GeneraMovOrd works on here; the MOVMAG
    // movements from SetUp are on BOLLE and play no part.
    movement("MOVORD", 9, "STRANA", "1", "2024-03-01", "", "A", "1", "1");
    movement("MOVORD", 10, "STRANA", "2", "2024-03-01", "", "A", "1", "1");
    const auto& s = press("ButtonGeneraMovOrd", "STRANA");
    // Each movement logs the missing table on its own. Unlike an unfound document, these produce
    // no "non trovati" count and no question, yet both are counted as rejected.
    EXPECT_EQ(memo(), (Lines{"Tabella non trovata per la linea STRANA", "Tabella non trovata per la linea STRANA",
                             "Movimenti aggiornati: 0"}));
    EXPECT_EQ(boxes(), (Lines{"Operazione completata"}));
    EXPECT_EQ(s.written, 0);
    EXPECT_EQ(s.rejected, 2);
}

class NRiga : public Integrazioni {};

TEST_F(NRiga, MatchesArticleQuantityAndUnitPriceOnEveryFamily) {
    header("DDT", 100, "BOLLE", "1", "2024-03-01");
    // Each row's unit price is IMPORTO divided by quantity and must match the movement's price,
    // together with article and quantity. Row 1 gives 20 / 2 = 10, equal to movement 1's price 10.
    row("RIGHEDDT", 100, 1, "A", "2", "20");
    row("RIGHEDDT", 100, 2, "B", "3", "30.03");   // unit 10.01: within 0.01 of 10
    row("RIGHEDDT", 100, 3, "C", "0", "0");       // zero quantity: unit price 0, no division
    // Row 4 gives 50 / 1 = 50 against movement 4's 49.98. That 0.02 gap is more than the 0.01 row
    // 2 passed with, so movement 4 is the one logged.
    row("RIGHEDDT", 100, 4, "D", "1", "50");
    movement("MOVMAG", 1, "BOLLE", "1", "2024-03-01", "100", "A", "2", "10");
    movement("MOVMAG", 2, "BOLLE", "1", "2024-03-01", "100", "B", "3", "10");
    movement("MOVMAG", 3, "BOLLE", "1", "2024-03-01", "100", "C", "0", "0");
    movement("MOVMAG", 4, "BOLLE", "1", "2024-03-01", "100", "D", "1", "49.98");  // 0.02 away
    // Invoices: rows keyed by CODICEFATTURA with QUANTITA.
    header("FATTURE", 200, "FATTURE", "7", "2024-03-05");
    // Movement 5's price 2 matches 8 / 4 on invoice row 5, and RIFNRIGADOC takes that row's NRIGA,
    // 5.
    row("RIGHE", 200, 5, "A", "4", "8");
    movement("MOVMAG", 5, "FATTURE", "7", "2024-03-05", "200", "A", "4", "2");

    press("ButtonGeneraNRigaMovMag", "BOLLE");
    EXPECT_EQ(memo(), (Lines{"Movimento con Documento ID 100 codice articolo D non trovato",
                             "Movimenti non trovati: 1 su 4", "Movimenti aggiornati: 3"}));
    // The second run on FATTURE fills only movement 5; the BOLLE results stay as written.
    press("ButtonGeneraNRigaMovMag", "FATTURE");
    EXPECT_EQ(rows("SELECT ID, RIFNRIGADOC FROM MOVMAG ORDER BY ID"),
              (Rows{{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", NUL}, {"5", "5"}}));
}

TEST_F(NRiga, UnknownLineTypeIsLoggedAndSkipped) {
    movement("MOVMAG", 1, "STRANA", "1", "2024-03-01", "100", "A", "2", "10");
    // With no row table for STRANA, the movement counts as not found, yet the run completes
    // without asking to continue.
    const auto& s = press("ButtonGeneraNRigaMovMag", "STRANA");
    EXPECT_EQ(memo(), (Lines{"Tabella non trovata per la linea STRANA", "Movimenti non trovati: 1 su 1",
                             "Movimenti aggiornati: 0"}));
    EXPECT_EQ(boxes(), (Lines{"Operazione completata"}));
    EXPECT_EQ(s.outcome, Outcome::Completed);
    EXPECT_EQ(s.rejected, 1);
}

TEST_F(NRiga, IdenticalMovementsAndLinesThenRiporta) {
    header("ORDC", 300, "ORDCLI", "1", "2024-03-01");
    row("RIGHEORDC", 300, 1, "X", "1", "5");
    row("RIGHEORDC", 300, 2, "X", "1", "5");
    row("RIGHEORDC", 300, 3, "X", "1", "5");
    movement("MOVORD", 12, "ORDCLI", "1", "2024-03-01", "300", "X", "1", "5");
    movement("MOVORD", 11, "ORDCLI", "1", "2024-03-01", "300", "X", "1", "5");

    // Two identical movements against three identical rows: each movement matches more than one
    // row, so both are logged for manual correction and nothing is written. s is a copy because
    // later presses reassign it.
    auto s = press("ButtonGeneraNRigaMovOrd", "ORDCLI");
    EXPECT_EQ(memo(), (Lines{"Presenti più righe per il movimento con Documento ID 300 codice articolo X. "
                             "Correggere manualmente",
                             "Presenti più righe per il movimento con Documento ID 300 codice articolo X. "
                             "Correggere manualmente",
                             "Movimenti non trovati: 2 su 2", "Movimenti aggiornati: 0"}));
    EXPECT_EQ(s.written, 0);

    // Riporta hands out the matching rows one each: movement 11 takes row 1 and movement 12 takes
    // row 2, although 12 was inserted first.
    s = press("Riporta", "ORDCLI");
    EXPECT_EQ(s.written, 2);
    EXPECT_EQ(rows("SELECT ID, RIFNRIGADOC FROM MOVORD ORDER BY ID"), (Rows{{"11", "1"}, {"12", "2"}}));

    // A third movement takes the last free line; a fourth finds none.
    movement("MOVORD", 13, "ORDCLI", "1", "2024-03-01", "300", "X", "1", "5");
    movement("MOVORD", 14, "ORDCLI", "1", "2024-03-01", "300", "X", "1", "5");
    // Only movements 13 and 14 are read, since 11 and 12 already have a line. Rows 1 and 2 are
    // taken, so 13 gets row 3 and 14 is logged as not found.
    s = press("Riporta", "ORDCLI");
    EXPECT_EQ(rows("SELECT ID, RIFNRIGADOC FROM MOVORD ORDER BY ID"),
              (Rows{{"11", "1"}, {"12", "2"}, {"13", "3"}, {"14", NUL}}));
    EXPECT_EQ(memo(), (Lines{"Movimento con Documento ID 300 codice articolo X non trovato",
                             "Movimenti non trovati: 1 su 2", "Movimenti aggiornati: 1"}));
}

TEST_F(NRiga, FinishedProductsByDescription) {
    header("ORDC", 300, "ORDCLI", "1", "2024-03-01");
    // These rows carry no article. A finished product is found by a "***" prefix on the
    // description followed by the article code; row 1 has no prefix and never matches.
    row("RIGHEORDC", 300, 1, "", "0", "0", "Composto da:");
    row("RIGHEORDC", 300, 2, "", "0", "0", "***pf1 Tavolo in noce");
    row("RIGHEORDC", 300, 3, "", "0", "0", "***PF2 Sedia");
    movement("MOVORD", 1, "ORDCLI", "1", "2024-03-01", "300", "PF1", "1", "100", "PRODUZIONE");
    movement("MOVORD", 2, "ORDCLI", "1", "2024-03-01", "300", "PF2", "1", "100", "*SCARICO");  // excluded
    movement("MOVORD", 3, "ORDCLI", "1", "2024-03-01", "300", "PF9", "1", "100", "PRODUZIONE");
    // Movement 2, with operation *SCARICO, is left out of the read count (2, not 3). PF9 has no
    // row, so only one of the two read is written.
    const auto& s = press("ButtonGeneraNRIGAMovOrdProdFiniti", "ORDCLI");
    EXPECT_EQ(rows("SELECT ID, RIFNRIGADOC FROM MOVORD ORDER BY ID"), (Rows{{"1", "2"}, {"2", NUL}, {"3", NUL}}));
    EXPECT_EQ(s.read, 2);
    EXPECT_EQ(s.written, 1);
}

TEST_F(NRiga, AFailureRollsBackTheWholeRun) {
    company("CREATE EXCEPTION E_TEST 'movimento bloccato'");
    // The trigger raises only on the update of movement 2, after movement 1 has already been
    // updated in the same run.
    company("CREATE TRIGGER T_BLOCCA FOR MOVMAG BEFORE UPDATE AS BEGIN IF (NEW.ID = 2) THEN EXCEPTION E_TEST; END");
    header("DDT", 100, "BOLLE", "1", "2024-03-01");
    row("RIGHEDDT", 100, 1, "A", "1", "1");
    row("RIGHEDDT", 100, 2, "B", "1", "1");
    movement("MOVMAG", 1, "BOLLE", "1", "2024-03-01", "100", "A", "1", "1");
    movement("MOVMAG", 2, "BOLLE", "1", "2024-03-01", "100", "B", "1", "1");
    const auto& s = press("ButtonGeneraNRigaMovMag", "BOLLE");
    EXPECT_EQ(s.outcome, Outcome::Failed);
    // The failure is reported with a message, and the run ends as Failed.
    EXPECT_TRUE(ui.shown("Elaborazione interrotta"));
    // Movement 1 was updated before the failure: undone, also after the window closes.
    window->close();
    // Resetting the pointer also keeps TearDown from closing the window a second time.
    window.reset();
    // Zero rows: movement 1's line number did not persist.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM MOVMAG WHERE RIFNRIGADOC IS NOT NULL"), (Rows{{"0"}}));
}

// Documents with agents, customers and price conditions.
class Documenti : public Integrazioni {
protected:
    // Every confirmation is answered yes. Customer C1 has price band 2 and agent H; agents H and
    // A1 carry 4 and 3 percent. ART sells at 99 but has band-2 conditions: price 10 with discounts
    // 10, 5 and 0, plus one for agent A1 at price 10 with commission 8. NOCOND has no condition
    // and sells at 6.
    void SetUp() override {
        Integrazioni::SetUp();
        ui.setAnswerAllYes(true);
        company("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (1, 'DocAbilitaFasce', '1')");
        company("INSERT INTO AGENTI (CODICE, PROVVIGIONE) VALUES ('H', 4)");
        company("INSERT INTO AGENTI (CODICE, PROVVIGIONE) VALUES ('A1', 3)");
        company("INSERT INTO CLIENTI (CODICE, TIPOPREZZO, AGENTE) VALUES ('C1', '2', 'H')");
        company("INSERT INTO ANAMAG (ID, CODICE, PREZZOVENDITA) VALUES (1, 'ART', 99)");
        company("INSERT INTO ANAMAG (ID, CODICE, PREZZOVENDITA) VALUES (2, 'NOCOND', 6)");
        company("INSERT INTO PREZZICONDIZIONI (ID, ARTICOLO, FASCIA, PREZZO, SCONTO1, SCONTO2, SCONTO3) "
                "VALUES (1, 'ART', '2', 10, 10, 5, 0)");
        company("INSERT INTO PREZZICONDIZIONI (ID, ARTICOLO, AGENTE, FASCIA, PREZZO, PROVVIGIONE) "
                "VALUES (2, 'ART', 'A1', '2', 10, 8)");
    }
};

TEST_F(Documenti, CommissionsFromTheProcedureOrTheAgent) {
    // Header agent H belongs to the same customer C1.
    header("DDT", 100, "BOLLE", "1", "2024-03-01", "C1", "H");
    company("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, AGENTE, PERCPROVVIGIONE) "
            "VALUES (100, 1, 'ART', 1, 'A1', 0)");   // agent kept, percentage from its condition: 8
    company("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, AGENTE, PERCPROVVIGIONE) "
            "VALUES (100, 2, 'ART', 1, NULL, 5)");   // percentage kept, header agent written
    company("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, AGENTE, PERCPROVVIGIONE) "
            "VALUES (100, 3, 'NOCOND', 1, NULL, NULL)");  // header agent H, its default 4
    company("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, AGENTE, PERCPROVVIGIONE) "
            "VALUES (100, 4, 'ART', 1, 'A1', 2)");   // already valued
    company("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, DESCRIZIONE) VALUES (100, 5, 'nota')");  // no article
    // Row 5 has no article, so only four rows are read. Row 4 already has an agent and a non-zero
    // percentage and counts as already valued; the other three are written. Row 1's 0 counts as
    // unvalued and becomes 8 from A1's condition, not A1's own 3.
    const auto& s = press("ButtonGeneraProvvAge", "BOLLE");
    EXPECT_EQ(boxes(), (Lines{"Avviare l'elaborazione?", "Elaborazione comletata"}));
    EXPECT_EQ(memo(), (Lines{"Inizio elaborazione", "Elaborazione completata", "Righe già valorizzate: 1",
                             "Righe valorizzate: 3"}));
    EXPECT_EQ(rows("SELECT NRIGA, AGENTE, CAST(PERCPROVVIGIONE AS NUMERIC(9,2)) FROM RIGHEDDT ORDER BY NRIGA"),
              (Rows{{"1", "A1", "8"}, {"2", "H", "5"}, {"3", "H", "4"}, {"4", "A1", "2"}, {"5", NUL, NUL}}));
    EXPECT_EQ(s.read, 4);
    EXPECT_EQ(s.written, 3);
}

TEST_F(Documenti, InvoicesUseTheCustomersAgentAndOrdersWithoutAgentAreAnomalies) {
    // Invoice headers hold no agent, so the agent comes from customer C1: H, with its 4 percent,
    // since NOCOND has no condition.
    header("FATTURE", 200, "FATTURE", "1", "2024-03-01", "C1");
    company("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CODICEARTICOLO, QUANTITA) VALUES (200, 1, 'NOCOND', 2)");
    press("ButtonGeneraProvvAge", "FATTURE");
    EXPECT_EQ(rows("SELECT AGENTE, CAST(PERCPROVVIGIONE AS NUMERIC(9,2)) FROM RIGHE"), (Rows{{"H", "4"}}));

    company("INSERT INTO CLIENTI (CODICE) VALUES ('C9')");
    // C9 has no agent, and the order header gets an empty one. The row stays NULL, and an anomaly
    // naming the order ID and NRIGA is logged and counted as rejected.
    header("ORDC", 300, "ORDCLI", "1", "2024-03-01", "C9", "");
    company("INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE) VALUES (300, 1, 'ART', 1)");
    const auto& s = press("ButtonGeneraProvvAge", "ORDCLI");
    EXPECT_EQ(memo(), (Lines{"Inizio elaborazione", "Anomalia ordine cliente ID 300 mancanza agente alla riga 1",
                             "Elaborazione completata", "Righe già valorizzate: 0", "Righe valorizzate: 0"}));
    EXPECT_EQ(rows("SELECT AGENTE, PERCPROVVIGIONE FROM RIGHEORDC"), (Rows{{NUL, NUL}}));
    EXPECT_EQ(s.rejected, 1);

    // STRANA is refused with a message, and the line combo is emptied.
    press("ButtonGeneraProvvAge", "STRANA");
    EXPECT_EQ(boxes(), (Lines{"Attenzione: questa elaborazione funziona solo per linee di tipo DDT e FT e ORDC"}));
    EXPECT_EQ(form().controls().text("ComboBoxLinea"), "");
}

// Repricing takes documents dated within the range: 100 and 101 fall in March, 102 in April.
TEST_F(Documenti, RepricesDeliveryNotesAndTheirTotal) {
    header("DDT", 100, "BOLLE", "1", "2024-03-01", "C1");
    header("DDT", 101, "BOLLE", "2", "2024-03-02", "C1");  // no rows
    header("DDT", 102, "BOLLE", "3", "2024-04-01", "C1");  // outside the range
    company("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, IMPORTO) "
            "VALUES (100, 1, 'ART', 3, 1)");
    company("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, IMPORTO) "
            "VALUES (100, 2, 'NOCOND', 2, 1)");
    company("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, IMPORTO) "
            "VALUES (100, 3, 'SPARITO', 2, 50)");
    company("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, IMPORTO) "
            "VALUES (102, 1, 'ART', 3, 1)");
    company("UPDATE DDT SET TOTALEIMPONIBILE = 77");
    // Worked prices: ART at band 2 costs 10, less 10% then 5%, so 10 × 0.9 × 0.95 = 8.55, times 3
    // = 25.65. NOCOND has no condition, so it takes sale price 6 × 2 = 12 with no discounts.
    // SPARITO is not in ANAMAG and is zeroed. Figures come back with a decimal comma.
    const auto& s = press("ButtonRiassegna", "BOLLE", "01/03/2024", "31/03/2024");
    EXPECT_EQ(boxes(), (Lines{"Avviare l'elaborazione per 2 documenti?", "Elaborazione comletata"}));
    EXPECT_EQ(rows("SELECT CODICEDOCUMENTO, NRIGA, CAST(PREZZOUNITARIO AS NUMERIC(18,2)), CAST(SCONTO AS NUMERIC(9,2)), "
                   "CAST(SCONTO2 AS NUMERIC(9,2)), CAST(SCONTO3 AS NUMERIC(9,2)), CAST(IMPORTO AS NUMERIC(18,2)) "
                   "FROM RIGHEDDT ORDER BY 1, 2"),
              (Rows{{"100", "1", "10", "10", "5", "0", "25,65"},
                    {"100", "2", "6", "0", "0", "0", "12"},
                    {"100", "3", "0", "0", "0", "0", "0"},  // article gone: all 0
                    {"102", "1", NUL, NUL, NUL, NUL, "1"}}));  // outside the range: untouched
    // Totals are rebuilt from the rows: 25.65 + 12 + 0 = 37.65 for document 100. Document 101,
    // with no rows, drops from 77 to 0, and 102 keeps 77.
    EXPECT_EQ(rows("SELECT ID, CAST(TOTALEIMPONIBILE AS NUMERIC(18,2)) FROM DDT ORDER BY ID"),
              (Rows{{"100", "37,65"}, {"101", "0"}, {"102", "77"}}));
    // Two documents read; written: three rows and two totals.
    EXPECT_EQ(s.read, 2);
    EXPECT_EQ(s.written, 5);
}

TEST_F(Documenti, RepricesCustomerOrders) {
    header("ORDC", 300, "ORDCLI", "1", "2024-03-01", "C1");
    company("INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE) VALUES (300, 1, 'ART', 3)");
    // The order row gets the same 25.65 as the delivery note, and the order total is set to it.
    press("ButtonRiassegna", "ORDCLI");
    EXPECT_EQ(rows("SELECT CAST(IMPORTO AS NUMERIC(18,2)) FROM RIGHEORDC"), (Rows{{"25,65"}}));
    EXPECT_EQ(rows("SELECT CAST(TOTALEIMPONIBILE AS NUMERIC(18,2)) FROM ORDC"), (Rows{{"25,65"}}));

    // Repricing refuses invoice lines, with a message naming only DDT and ORDC.
    press("ButtonRiassegna", "FATTURE");
    EXPECT_EQ(boxes(), (Lines{"Attenzione: questa elaborazione funziona solo per linee di tipo DDT e ORDC"}));
}

}  // namespace
