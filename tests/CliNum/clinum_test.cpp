// The customer code remapping on a test host: real embedded company
// database, real Paradox accounting tables (PCONTI, PNOTA, PNOTAMOV) written
// by the fixture builder, the window launched as its entry point launches it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CliNum/accounting.h"
#include "CliNum/accounting_layout.h"
#include "CliNum/cli_num_form.h"
#include "common/paths.h"
#include "common/scripted_ui.h"
#include "common/text.h"
#include "entry/launch.h"
#include "legacy/legacy.h"
#include "support/fbtest.h"

using namespace brivona;
using namespace brivona::test;

namespace {

using Rows = std::vector<std::vector<std::string>>;
// The text the expectations use for a NULL column, as in CLIENTI.CONTO of a customer added without
// an account and CLI_NUM.CONVERTITO of a row not yet converted.
const std::string NUL = "<null>";

// The plan of the standard archive below: old code -> new code, and the
// accounts that move (the padded codes keep theirs).
const std::map<std::string, std::string> kNewCode = {
    {"12", "100001"}, {"1234567", "100004"}, {"42", "000042"}, {"7", "000007"}, {"ABCDEFG", "100005"}};
// A moved account keeps its five-character ledger and takes the new code after it: "04010012" is
// ledger 04010 plus code 12, so with new code 100001 it becomes "04010100001". The new numbers
// skip 100002 (an existing customer code) and 100003 (taken as account 04010100003), so 1234567
// gets 100004. ABCDEFG in ledger 04020 then gets 100005.
const std::map<std::string, std::string> kNewAccount = {
    {"04010012", "04010100001"}, {"04010999999", "04010100004"}, {"04020ABC", "04020100005"}};

// Each test gets its own host with a company database and a legacy folder under it. The tool
// window is launched lazily by form() and closed by close().
class CliNum : public ::testing::Test {
public:
    // Parameter 1 points the tool at the legacy folder written by writeLegacy. Every confirmation
    // is answered Yes unless a test says otherwise.
    void SetUp() override {
        host.setParam(1, "Directory di lavoro", legacyDir());
        ui.setAnswerAllYes(true);
    }
    // Closes the window while the host and the Ui it reports to still exist.
    void TearDown() override { close(); }

    std::string legacyDir() const { return host.dir() + "legacy/"; }

    // Only regular files are removed before the table is written. An index file left by an earlier
    // table cannot survive next to the new one, and the PNOTAMOV subfolder inside PNOTA is kept.
    void writeLegacy(const std::string& folder, const legacy::FixtureTable& t) {
        const std::string dir = legacyDir() + folder;
        std::filesystem::create_directories(dir);
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.is_regular_file()) std::filesystem::remove(e.path());
        legacy::writeFixtureTable(dir, t);
    }
    // Account code and SottoConto; the rest of the record as the archive has it.
    void writeChart(const std::vector<std::pair<std::string, std::string>>& accounts) {
        // Mastro and Conto are cut from the code (two and three characters). For example,
        // "04010012" gives Mastro "04" and Conto "010".
        Rows rows;
        for (const auto& [code, sub] : accounts)
            rows.push_back({code, code.substr(0, 2), code.substr(2, 3), sub, "Conto " + code, "A", "C", "31/12/2023",
                            "100,5", ""});
        writeLegacy("PCONTI", accountingTable("PCONTI.DB", kPcontiLayout, rows));
    }
    // Registration number and customer code.
    void writeJournal(const std::vector<std::pair<int, std::string>>& headers) {
        // A header with no customer is written as a supplier registration ("FA", supplier F001),
        // so some PNOTA records have an empty CodiceCliente.
        Rows rows;
        for (const auto& [n, customer] : headers)
            rows.push_back({std::to_string(n), "15/03/2024", customer.empty() ? "FA" : "FV", "Registrazione",
                            customer, customer.empty() ? "F001" : "", "122"});
        writeLegacy("PNOTA", accountingTable("PNOTA.DB", kPnotaLayout, rows, {"DataRegistrazione"}));
    }
    // Registration number, line and account.
    void writeLines(const std::vector<std::tuple<int, int, std::string>>& lines) {
        // Each line has Dare 100 and an empty Avere; only NumeroRegistrazione, Riga and Conto
        // vary.
        Rows rows;
        for (const auto& [n, line, account] : lines)
            rows.push_back({std::to_string(n), std::to_string(line), account, "100", "", "Riga"});
        writeLegacy("PNOTA/PNOTAMOV", accountingTable("PNOTAMOV.DB", kPnotamovLayout, rows, {"Conto"}));
    }
    // An empty account is written as a NULL parameter, not as an empty string, so CONTO reads back
    // as NUL.
    void addCustomer(const std::string& code, const std::string& account) {
        exec("INSERT INTO CLIENTI (CODICE, CONTO, RAGSOC) VALUES (?, ?, ?)",
             {code, account.empty() ? fb::Param{} : fb::Param{account}, "Cliente " + code});
    }

    // 04010100003 makes the candidate 100003 of the ledger 04010 taken.
    static std::vector<std::pair<std::string, std::string>> standardChart() {
        // Contains both padded six-digit accounts and short ones that embed the old code. It also
        // has 04010999999, which does not embed the code of its customer 1234567, and 04020ABC in
        // another ledger.
        return {{"04010000012", "000012"}, {"04010100002", "100002"}, {"04010012", "12"},
                {"04010123456", "123456"}, {"04010999999", "999999"}, {"04010042", "42"},
                {"04020ABC", "ABC"}, {"04010100003", "100003"}};
    }

    // Customers of every code length, with their accounts, journal headers,
    // journal lines, delivery notes and invoices.
    void standardArchive() {
        // Customer 7 has no account at all, so its plan row has no accounts and its CONTO stays
        // NULL.
        for (const auto& [code, account] : std::vector<std::pair<std::string, std::string>>{
                 {"000012", "04010000012"}, {"100002", "04010100002"}, {"12", "04010012"},
                 {"123456", "04010123456"}, {"1234567", "04010999999"}, {"42", "04010042"}, {"7", ""},
                 {"ABCDEFG", "04020ABC"}})
            addCustomer(code, account);
        writeChart(standardChart());
        // Registration 7 has no customer and registration 6 is customer 7's, so PNOTA has both an
        // empty code and one that is only padded.
        writeJournal({{1, "12"}, {2, "1234567"}, {3, "12"}, {4, "123456"}, {5, "42"}, {6, "7"}, {7, ""},
                      {8, "ABCDEFG"}});
        // The lines of an old account lie before its new account in the index
        // Conto, so a walk that changed them in place would meet them again.
        writeLines({{1, 1, "04010012"}, {1, 2, "0601001"}, {2, 1, "04010999999"}, {2, 2, "0601001"},
                    {3, 1, "04010012"}, {3, 2, "04010012"}, {4, 1, "04010123456"}, {5, 1, "04010042"},
                    {6, 1, "0601001"}, {8, 1, "04020ABC"}, {8, 2, "04020ABC"}});
        // DDT 3 and the PNOTA header 4 belong to 123456, which is already six digits and is not in
        // the plan, so they must stay untouched.
        exec("INSERT INTO DDT (ID, CODICECLIENTE) VALUES (1, '12')");
        exec("INSERT INTO DDT (ID, CODICECLIENTE) VALUES (2, '1234567')");
        exec("INSERT INTO DDT (ID, CODICECLIENTE) VALUES (3, '123456')");
        exec("INSERT INTO FATTURE (ID, CODICECLIENTE) VALUES (1, '12')");
        exec("INSERT INTO FATTURE (ID, CODICECLIENTE) VALUES (2, 'ABCDEFG')");
    }

    // What the archive holds when the customers in `applied` were remapped
    // and the others were not.
    void expectApplied(const std::set<std::string>& applied) {
        // Maps an old customer code to its planned code only when that customer is in `applied`.
        auto code = [&](const std::string& c) {
            return applied.count(c) ? kNewCode.at(c) : c;
        };
        // Only these three customers have an account that moves. 42 keeps 04010042 and 7 has none.
        std::map<std::string, std::string> accountOf = {{"12", "04010012"}, {"1234567", "04010999999"},
                                                        {"ABCDEFG", "04020ABC"}};
        // An account changes only when the customer that owns it was applied. Accounts of other
        // customers, and the 0601001 lines, stay as they are.
        auto account = [&](const std::string& a) {
            for (const auto& [customer, old] : accountOf)
                if (old == a && applied.count(customer)) return kNewAccount.at(a);
            return a;
        };

        // The customers not in the plan never change; 42's account stays the same even when its
        // code becomes 000042.
        Rows customers = {{"000012", "04010000012"}, {"100002", "04010100002"}, {"123456", "04010123456"},
                          {code("12"), account("04010012")},         {code("1234567"), account("04010999999")},
                          {code("42"), "04010042"},                   {code("7"), NUL},
                          {code("ABCDEFG"), account("04020ABC")}};
        // Records a case added before the run (such as a customer that took a new code) are
        // expected as they are.
        customers.insert(customers.end(), extraCustomers.begin(), extraCustomers.end());
        // Sorted so the order matches the query's ORDER BY CODICE.
        std::sort(customers.begin(), customers.end());
        EXPECT_EQ(rows("SELECT CODICE, CONTO FROM CLIENTI ORDER BY CODICE"), customers);

        EXPECT_EQ(rows("SELECT ID, CODICECLIENTE FROM DDT ORDER BY ID"),
                  (Rows{{"1", code("12")}, {"2", code("1234567")}, {"3", "123456"}}));
        EXPECT_EQ(rows("SELECT ID, CODICECLIENTE FROM FATTURE ORDER BY ID"),
                  (Rows{{"1", code("12")}, {"2", code("ABCDEFG")}}));

        // PCONTI in key order: a moved account takes its new place.
        Rows chart = {{"04010000012", "000012"}, {"04010100002", "100002"}, {"04010123456", "123456"},
                      {"04010042", "42"}, {"04010100003", "100003"}};
        // A moved PCONTI record changes its key and its SottoConto to the new code, for example
        // 04010012/12 becomes 04010100001/100001. A record not moved keeps its old SottoConto.
        for (const auto& [customer, old] : accountOf) {
            const std::string sub = old == "04010012" ? "12" : old == "04010999999" ? "999999" : "ABC";
            if (applied.count(customer)) chart.push_back({kNewAccount.at(old), kNewCode.at(customer)});
            else chart.push_back({old, sub});
        }
        chart.insert(chart.end(), extraChart.begin(), extraChart.end());
        // PCONTI is read in primary-key order, so the expected rows are sorted by account code.
        std::sort(chart.begin(), chart.end());
        EXPECT_EQ(legacyRows("PCONTI", "PCONTI.DB", {"Codice", "SottoConto"}), chart);

        // Header 4 (customer 123456) and header 7 (no customer) keep their values whatever is
        // applied.
        EXPECT_EQ(legacyRows("PNOTA", "PNOTA.DB", {"NumeroRegistrazione", "CodiceCliente"}),
                  (Rows{{"1", code("12")}, {"2", code("1234567")}, {"3", code("12")}, {"4", "123456"},
                        {"5", code("42")}, {"6", code("7")}, {"7", ""}, {"8", code("ABCDEFG")}}));
        EXPECT_EQ(legacyRows("PNOTA\\PNOTAMOV", "PNOTAMOV.DB", {"NumeroRegistrazione", "Riga", "Conto"}),
                  (Rows{{"1", "1", account("04010012")},
                        {"1", "2", "0601001"},
                        {"2", "1", account("04010999999")},
                        {"2", "2", "0601001"},
                        {"3", "1", account("04010012")},
                        {"3", "2", account("04010012")},
                        {"4", "1", "04010123456"},
                        {"5", "1", "04010042"},
                        {"6", "1", "0601001"},
                        {"8", "1", account("04020ABC")},
                        {"8", "2", account("04020ABC")}}));

        // The map is already in VECCHIOCODICE order. A converted row reads CONVERTITO 1, a row
        // still to do reads NULL.
        Rows marks;
        for (const auto& [old, next] : kNewCode) marks.push_back({old, applied.count(old) ? "1" : NUL});
        EXPECT_EQ(rows("SELECT VECCHIOCODICE, CONVERTITO FROM CLI_NUM ORDER BY VECCHIOCODICE"), marks);
    }

    // Launched once per session, as the entry point launches the tool. A failed launch throws, so
    // the test fails instead of using an empty window.
    TCliNumForm& form() {
        if (!window) {
            window = launchTool(ToolKind::CliNum, 1, 0, ui);
            if (!window) throw std::runtime_error("launch failed");
        }
        return dynamic_cast<TCliNumForm&>(*window);
    }
    // Records are cleared first, so messages, logs and summaries checked after a press belong to
    // that command alone.
    void press(const std::string& button) {
        TCliNumForm& f = form();
        ui.clearRecords();
        ASSERT_EQ(f.run(button), RunStatus::Done) << button;
        // A run past its confirmation reports the figures it keeps to the Ui.
        const auto& counts = f.lastRun();
        // A run refused at its confirmation reports no summary. A started run reports exactly one,
        // and it must carry the figures the window keeps in lastRun().
        ASSERT_EQ(ui.runSummaries().size(), counts.started ? 1u : 0u) << button;
        if (counts.started) {
            EXPECT_EQ(ui.runSummaries().front().read, counts.read);
            EXPECT_EQ(ui.runSummaries().front().written, counts.written);
            EXPECT_EQ(ui.runSummaries().front().rejected, counts.rejected);
            EXPECT_EQ(ui.runSummaries().front().completed, counts.completed);
        }
    }
    // After close(), the next form() launches a new window, that is a new session on the same
    // databases and files.
    void close() {
        if (window) window->close();
        window.reset();
    }

    // Both helpers work on the company database of the host.
    Rows rows(const std::string& sql) { return queryRows(host.companyDb(), sql); }
    void exec(const std::string& sql, const fb::Params& params = {}) { execSql(host.companyDb(), sql, params); }

    // Fields of every record of a legacy table, in primary-key order.
    Rows legacyRows(const std::string& folder, const std::string& file, const std::vector<std::string>& fields,
                    const std::string& index = {}) {
        // With an empty index name the records come in primary-key order; with a name they come in
        // that index's order.
        legacy::Table t;
        t.open(legacyDir() + folder, file);
        t.setIndex(index);
        Rows out;
        for (t.first(); !t.eof(); t.next()) {
            std::vector<std::string> r;
            for (const auto& f : fields) r.push_back(t.field(f).asText());
            out.push_back(r);
        }
        return out;
    }

    // The lines the window logs to its summary control during the last command.
    std::vector<std::string> summary() const { return ui.log("MemoRiepilogo"); }
    const Control& grid() { return form().controls().at("GridCliNum"); }

    // Records a test added to the standard archive.
    Rows extraCustomers, extraChart;

    // The window is declared last, so it is destroyed before the Ui and the host it uses.
    TestHost host;
    ScriptedUi ui;
    std::unique_ptr<TToolWindow> window;
};

// The grid's columns, as both the window and the tools runner show them.
const std::vector<std::string> kColumns = {"VECCHIOCODICE", "NUOVOCODICE", "VECCHIOCONTO", "NUOVOCONTO",
                                           "CONVERTITO"};

}  // namespace

// Launched twice: the first launch creates CLI_NUM and its index, and the second finds them and
// must not report an error.
TEST_F(CliNum, ConstructionCreatesThePlanTableOnce) {
    form();
    EXPECT_FALSE(ui.errorShown());
    EXPECT_EQ(rows("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME='CLI_NUM' "
                   "AND RDB$INDEX_NAME='CLI_NUM_IDX01'"),
              (Rows{{"CLI_NUM_IDX01"}}));
    EXPECT_EQ(grid().columns, kColumns);
    EXPECT_TRUE(grid().rows.empty());
    EXPECT_FALSE(form().controls().at("BarraProgresso").visible);
    close();

    // A plan left by an earlier session is shown at once.
    exec("INSERT INTO CLI_NUM (VECCHIOCODICE, NUOVOCODICE) VALUES ('9', '000009')");
    form();
    EXPECT_FALSE(ui.errorShown());
    // In the grid a NULL account or mark is shown as an empty cell, unlike the NUL text of
    // queryRows.
    EXPECT_EQ(grid().rows, (Rows{{"9", "000009", "", "", ""}}));
}

// The plan skips 000012, 100002 and 123456 because they already have six characters. 42 and 7 are
// only padded, while 1234567 and ABCDEFG get new numbers.
TEST_F(CliNum, AnalizzaPlansEveryCodeLength) {
    standardArchive();
    const Rows plan = {{"12", "100001", "04010012", "04010100001", ""},
                       {"1234567", "100004", "04010999999", "04010100004", ""},
                       {"42", "000042", "04010042", "", ""},
                       {"7", "000007", "", "", ""},
                       {"ABCDEFG", "100005", "04020ABC", "04020100005", ""}};
    // Twice: every analysis replaces the plan and starts the numbers at 100001 again.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        press("Analizza");
        EXPECT_TRUE(ui.shown("Avviare analisi?"));
        EXPECT_TRUE(ui.shown("Analisi completata"));
        EXPECT_FALSE(ui.errorShown());
        EXPECT_EQ(grid().rows, plan);
        EXPECT_EQ(summary(), (std::vector<std::string>{"Totale clienti analizzati: 8", "Totale clienti rimappati: 5",
                                                       "Totale clienti falliti: 0"}));
        // Read counts the eight customers, the five planned ones and the three left out.
        EXPECT_EQ(form().lastRun().read, 8);
        // Rows of CLI_NUM: the five plan rows, after the earlier plan deleted.
        EXPECT_EQ(form().lastRun().written, run == 0 ? 5 : 10);
        EXPECT_TRUE(form().lastRun().completed);
        EXPECT_FALSE(form().controls().at("BarraProgresso").visible);
        // After a run the progress bar is hidden and its last reported value is back to zero.
        EXPECT_EQ(ui.lastProgress(), 0);
    }
    // Row 3 in VECCHIOCODICE order is customer 7: empty plan accounts are stored as NULL, not as
    // empty strings.
    EXPECT_EQ(rows("SELECT VECCHIOCODICE, NUOVOCODICE, VECCHIOCONTO, NUOVOCONTO FROM CLI_NUM "
                   "ORDER BY VECCHIOCODICE")[3],
              (std::vector<std::string>{"7", "000007", NUL, NUL}));

    // Answered No: nothing happens.
    ui.setAnswerAllYes(false);
    // With one row deleted, a refused analysis that had still rebuilt the plan would leave five
    // rows, not four.
    exec("DELETE FROM CLI_NUM WHERE VECCHIOCODICE='7'");
    press("Analizza");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CLI_NUM"), (Rows{{"4"}}));
    EXPECT_FALSE(ui.shown("Analisi completata"));
}

// Analizza alone must leave both stores unchanged; only Rimappa converts.
TEST_F(CliNum, RimappaAppliesThePlanToBothStores) {
    standardArchive();
    press("Analizza");
    expectApplied({});

    press("Rimappa");
    EXPECT_TRUE(ui.shown("Avviare la rimappatura?"));
    EXPECT_TRUE(ui.shown("Elaborazione completata"));
    EXPECT_FALSE(ui.errorShown());
    EXPECT_EQ(summary(), (std::vector<std::string>{"Totale record elaborati: 5", "Totale record convertiti: 5",
                                                   "Totale record falliti: 0"}));
    // Rows updated: five customers, two delivery notes, two invoices, five plan rows.
    EXPECT_EQ(form().lastRun().written, 14);
    expectApplied({"12", "1234567", "42", "7", "ABCDEFG"});

    // The index Conto of PNOTAMOV follows the new accounts.
    EXPECT_EQ(legacyRows("PNOTA\\PNOTAMOV", "PNOTAMOV.DB", {"Conto"}, "Conto"),
              (Rows{{"04010042"}, {"04010100001"}, {"04010100001"}, {"04010100001"}, {"04010100004"},
                    {"04010123456"}, {"04020100005"}, {"04020100005"}, {"0601001"}, {"0601001"}, {"0601001"}}));

    // Every row converted: nothing left to do, a completed run that wrote nothing.
    press("Rimappa");
    // With nothing to do, no confirmation is asked: the only message is the notice.
    EXPECT_EQ(ui.messages().size(), 1u);
    EXPECT_TRUE(ui.shown("Nessun dato da rimappare"));
    ASSERT_EQ(ui.runSummaries().size(), 1u);
    EXPECT_TRUE(ui.runSummaries().back().completed);
    EXPECT_EQ(ui.runSummaries().back().written, 0);
    expectApplied({"12", "1234567", "42", "7", "ABCDEFG"});
}

// A customer that cannot be applied whole is applied not at all: the company
// work is rolled back, its legacy records keep (or get back) their old
// values, its plan row stays to do; a second run retries that row alone.
TEST_F(CliNum, FailedCustomerLeavesBothStoresAsTheyWereAndIsRetried) {
    // Each case breaks one customer after the analysis, so its part of Rimappa fails, then mends
    // it for the retry.
    struct Case {
        const char* what;
        std::string customer;
        std::function<void(CliNum&)> sabotage, mend;
        // Rows updated by the first run (the others) and by the retry.
        long long written, retried;
    } cases[] = {
        {"company update (the new code was taken meanwhile)", "12",
         [](CliNum& t) {
             // The new code 100001 is now taken in CLIENTI, so updating customer 12 to it fails in
             // the company database.
             t.addCustomer("100001", "");
             t.extraCustomers = {{"100001", NUL}};
         },
         [](CliNum& t) {
             t.exec("DELETE FROM CLIENTI WHERE CODICE='100001'");
             t.extraCustomers.clear();
         },
         10, 4},
        {"legacy edit (the new account exists in PCONTI): journal header restored", "1234567",
         [](CliNum& t) {
             auto chart = standardChart();
             chart.push_back({"04010100004", "X"});
             t.writeChart(chart);
             t.extraChart = {{"04010100004", "X"}};
         },
         [](CliNum& t) {
             legacy::Table chart;
             chart.open(t.legacyDir() + "PCONTI", "PCONTI.DB");
             // Renaming the blocking record frees 04010100004 while keeping one extra record that
             // expectApplied must know of.
             ASSERT_TRUE(chart.findKey({std::string("04010100004")}));
             chart.edit();
             chart.field("Codice").setText("09999999999");
             chart.post();
             t.extraChart = {{"09999999999", "X"}};
         },
         11, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts a new session; standardArchive rewrites every legacy table, and the
        // company tables are emptied first. The analysis then replaces the plan.
        close();
        exec("DELETE FROM CLIENTI");
        exec("DELETE FROM DDT");
        exec("DELETE FROM FATTURE");
        extraCustomers.clear();
        extraChart.clear();
        standardArchive();
        press("Analizza");
        c.sabotage(*this);

        press("Rimappa");
        std::set<std::string> others;
        for (const auto& [old, next] : kNewCode)
            if (old != c.customer) others.insert(old);
        expectApplied(others);
        // The failed customer is named on the summary's first line; the rest of the run goes on.
        EXPECT_EQ(summary().front(), "Errore cliente \"" + c.customer + "\":");
        EXPECT_EQ(summary().back(), "Totale record falliti: 1");
        EXPECT_TRUE(ui.shown("Elaborazione completata"));
        EXPECT_EQ(form().lastRun().rejected, 1);
        EXPECT_EQ(form().lastRun().written, c.written);
        ASSERT_EQ(ui.rejectedRecords().size(), 1u);
        EXPECT_EQ(ui.rejectedRecords()[0].statement,
                  std::vector<std::string>{"Errore cliente \"" + c.customer + "\":"});
        EXPECT_FALSE(ui.rejectedRecords()[0].error.empty());

        // Mended, in a new session: only the failed row is run again.
        c.mend(*this);
        // A new session must find the failed row still to do from CLI_NUM alone.
        close();
        press("Rimappa");
        EXPECT_EQ(summary(), (std::vector<std::string>{"Totale record elaborati: 1", "Totale record convertiti: 1",
                                                       "Totale record falliti: 0"}));
        EXPECT_EQ(form().lastRun().written, c.retried);
        expectApplied({"12", "1234567", "42", "7", "ABCDEFG"});
    }
}

// What a failed commit undoes: every legacy record a customer's edits
// touched gets its old values back, a moved account its old place.
TEST_F(CliNum, RestoringACustomersLegacyEditsPutsEveryRecordBack) {
    // Uses the accounting layer directly, without the window: apply two plan rows, then undo them
    // through the recorded changes.
    standardArchive();
    auto everything = [&] {
        std::vector<Rows> all;
        all.push_back(legacyRows("PCONTI", "PCONTI.DB", {"Codice", "Mastro", "Conto", "SottoConto", "Descrizione"}));
        all.push_back(legacyRows("PNOTA", "PNOTA.DB", {"NumeroRegistrazione", "CodiceCliente", "CodiceFornitore"}));
        all.push_back(legacyRows("PNOTA\\PNOTAMOV", "PNOTAMOV.DB", {"NumeroRegistrazione", "Riga", "Conto", "Dare"}));
        all.push_back(legacyRows("PNOTA\\PNOTAMOV", "PNOTAMOV.DB", {"Conto"}, "Conto"));
        return all;
    };
    const std::vector<Rows> before = everything();
    const std::vector<clinum::PlanRow> plan = {{"12", "100001", "04010012", "04010100001"},
                                               {"ABCDEFG", "100005", "04020ABC", "04020100005"}};
    {
        clinum::Accounting accounting;
        // The folder paths end with a separator; the plan limits the work to these two customers.
        ASSERT_TRUE(accounting.open(ui, legacyDir() + "PCONTI\\", legacyDir() + "PNOTA\\",
                                    legacyDir() + "PNOTA\\PNOTAMOV\\", plan));
        clinum::LegacyChanges changes;
        for (const auto& row : plan) accounting.apply(row, changes);
        // Checked before restoring, so the later equality proves the restore put records back and
        // that there was something to undo.
        EXPECT_TRUE(accounting.chart.findKey({std::string("04020100005")}));
        EXPECT_FALSE(accounting.chart.findKey({std::string("04010012")}));
        // An empty text means every change was undone; the change list is then empty.
        EXPECT_EQ(changes.restore(), "");
        EXPECT_TRUE(changes.empty());
        // The deferred indexes are written, so the index Conto read in everything() reflects the
        // restored records.
        EXPECT_TRUE(accounting.flushIndexes(ui));
        accounting.close();
    }
    EXPECT_EQ(everything(), before);
    EXPECT_FALSE(ui.errorShown());
}

// The tool must stop before changing anything when a legacy table is absent or unreadable.
TEST_F(CliNum, MissingOrUnreadableLegacyTableChangesNothing) {
    struct Case {
        const char* command;
        std::string folder, file;
        bool corrupt;  // present but not a Paradox table
    } cases[] = {
        {"Analizza", "PCONTI", "PCONTI.DB", false},
        {"Rimappa", "PCONTI", "PCONTI.DB", true},
        {"Rimappa", "PNOTA", "PNOTA.DB", false},
        {"Rimappa", "PNOTA/PNOTAMOV", "PNOTAMOV.DB", false},
        {"Rimappa", "PNOTA/PNOTAMOV", "PNOTAMOV.DB", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.folder + (c.corrupt ? " corrupt" : " missing"));
        close();
        exec("DELETE FROM CLIENTI");
        exec("DELETE FROM DDT");
        exec("DELETE FROM FATTURE");
        standardArchive();
        // Rimappa needs a plan, so its cases run an analysis first while the table still exists.
        if (std::string(c.command) == "Rimappa") press("Analizza");
        // The table is removed after the archive is written; a corrupt case then puts plain text
        // in its place.
        const std::string path = legacyDir() + c.folder + "/" + c.file;
        std::filesystem::remove(path);
        if (c.corrupt) {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            std::fputs("not a table", f);
            std::fclose(f);
        }

        press(c.command);
        // The table name in the message is the file name without ".DB", for example PNOTAMOV.
        const std::string name = c.file.substr(0, c.file.size() - 3);
        if (c.corrupt) {
            // A corrupt table gives exactly two messages, the second an error naming the table
            // followed by the reason.
            ASSERT_EQ(ui.messages().size(), 2u);
            EXPECT_EQ(ui.messages()[1].kind, MessageKind::Error);
            EXPECT_TRUE(startsWith(ui.messages()[1].text, "Impossibile connettersi alla tabella " + name + ":\n"));
        } else {
            EXPECT_TRUE(ui.shown("Tabella \"" + path + "\" non trovata"));
        }
        EXPECT_FALSE(ui.shown("Analisi completata"));
        EXPECT_FALSE(ui.shown("Elaborazione completata"));
        EXPECT_FALSE(form().controls().at("BarraProgresso").visible);
        EXPECT_FALSE(form().lastRun().completed);
        // No plan row is marked converted and no customer took a new code such as 100001 or
        // 000042.
        EXPECT_EQ(rows("SELECT COUNT(*) FROM CLI_NUM WHERE CONVERTITO=1"), (Rows{{"0"}}));
        EXPECT_EQ(rows("SELECT COUNT(*) FROM CLIENTI WHERE CODICE IN ('100001', '000042')"), (Rows{{"0"}}));
    }
}

#ifdef BRIVONA_TOOLS
// The runner prints the grid after each command: its column names, then one
// tab-separated line per plan row.
TEST_F(CliNum, RunnerPrintsTheGridAfterEachCommand) {
    // Runs the tools executable on the same host with both commands answered Yes. stderr is merged
    // into stdout, so every printed line is in `out`.
    standardArchive();
    const std::string command = std::string(BRIVONA_TOOLS) + " --host-dir " + host.dir() +
                                " --user 1 cli-num --yes Analizza Rimappa 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    // The exit code is checked through WEXITSTATUS on the status pclose returns.
    const int status = ::pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    const std::vector<std::string> lines = split(out, '\n');
    const std::string header = join(kColumns, "\t");
    std::vector<size_t> headers;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == header) headers.push_back(i);
    // The header appears exactly twice, once after each command.
    ASSERT_EQ(headers.size(), 2u) << out;
    // Rows follow the grid's order: 12 first, 7 as the fourth row and ABCDEFG as the fifth. Empty
    // cells still leave their tabs, so a row with no accounts ends in three tabs.
    EXPECT_EQ(lines[headers[0] + 1], "12\t100001\t04010012\t04010100001\t");
    EXPECT_EQ(lines[headers[0] + 4], "7\t000007\t\t\t");
    EXPECT_EQ(lines[headers[0] + 5], "ABCDEFG\t100005\t04020ABC\t04020100005\t");
    // Each command's message, then its summary line, then the grid.
    EXPECT_EQ(lines[headers[0] - 2], "[information] Analisi completata");
    EXPECT_EQ(lines[headers[0] - 1], "[riepilogo] Analizza: letti 8, scritti 5, scartati 0, esito completato");
    EXPECT_EQ(lines[headers[1] - 2], "[information] Elaborazione completata");
    EXPECT_EQ(lines[headers[1] - 1], "[riepilogo] Rimappa: letti 5, scritti 14, scartati 0, esito completato");
    EXPECT_NE(out.find("Totale record convertiti: 5\n"), std::string::npos) << out;
}
#endif

// Deferred index maintenance: the index files written once at the end are
// those that a rebuild after every post writes.
TEST(LegacyDeferredIndexes, FlushWritesWhatImmediateMaintenanceWrites) {
    // Six lines where three share account B; the index Conto must follow edits that move records
    // within it.
    TempDir dir("brivona-defer");
    const std::vector<std::tuple<int, int, std::string>> lines = {
        {1, 1, "B"}, {1, 2, "A"}, {2, 1, "B"}, {2, 2, "C"}, {3, 1, "B"}, {4, 1, "A"}};
    Rows rows;
    for (const auto& [n, l, a] : lines) rows.push_back({std::to_string(n), std::to_string(l), a, "1", "", "x"});
    auto edits = [](legacy::Table& t) {
        for (auto [n, l] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{3, 1}, std::pair{4, 1}}) {
            ASSERT_TRUE(t.findKey({std::int64_t(n), std::int64_t(l)}));
            t.edit();
            t.field("Conto").setText(n == 4 ? "D" : "Z");
            t.post();
        }
    };
    std::map<std::string, std::string> files[3];
    // Each way uses its own folder, with a fresh copy of the same table.
    for (int way = 0; way < 3; ++way) {  // immediate, deferred + flush, deferred + close
        const std::string folder = dir.file(std::to_string(way));
        std::filesystem::create_directories(folder);
        legacy::writeFixtureTable(folder, accountingTable("PNOTAMOV.DB", kPnotamovLayout, rows, {"Conto"}));
        {
            legacy::Table t;
            t.open(folder, "PNOTAMOV.DB");
            if (way > 0) t.deferIndexMaintenance(true);
            edits(t);
            // Reading in the index order does not depend on the files.
            t.setIndex("Conto");
            std::string order;
            for (t.first(); !t.eof(); t.next()) order += t.field("Conto").asText();
            EXPECT_EQ(order, "ACDZZZ");
            // Way 1 writes the indexes with flushIndexes; way 2 relies on close to write them; way
            // 0 kept them current at each post.
            if (way == 1) t.flushIndexes();
            if (way == 2) t.close();
        }
        // Every file's full bytes are kept by name, so the three ways can be compared file by
        // file.
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            std::FILE* f = std::fopen(e.path().c_str(), "rb");
            std::string bytes;
            int ch;
            while ((ch = std::fgetc(f)) != EOF) bytes += char(ch);
            std::fclose(f);
            files[way][e.path().filename().string()] = bytes;
        }
    }
    // The table, its primary index and the two files of the secondary index Conto.
    EXPECT_EQ(files[0].size(), 4u);  // .DB, .PX, .X03, .Y03
    EXPECT_EQ(files[1], files[0]);
    EXPECT_EQ(files[2], files[0]);
}
