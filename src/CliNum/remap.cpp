/*
 * Carries out the customer code remapping against the company database, through
 * session.IBTransaction1, and the legacy accounting tables. Construction makes sure the CLI_NUM
 * plan table exists and shows it in the grid. analyse rebuilds the plan from CLIENTI, checking
 * each candidate code against CLIENTI and CLI_NUM and each candidate account against PCONTI. remap
 * reads the unconverted plan rows and, one customer at a time, updates CLIENTI, DDT and FATTURE,
 * marks the row, edits the legacy tables through Accounting and commits. Both commands share the
 * Progress bar, the MemoRiepilogo log and the per-customer error reporting.
 */
#include "CliNum/remap.h"

#include <cmath>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "CliNum/accounting.h"
#include "common/format.h"
#include "common/helpers.h"
#include "common/paths.h"
#include "common/text.h"
#include "common/toolwindow.h"
#include "firebird/firebird.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::clinum {

namespace {

// Statements: the system's lines joined with line breaks; every value is a
// bound parameter ("?" where the system names one).
std::string sqlLines(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (auto l : lines) {
        // The separator goes only between lines, so a single line comes back unchanged and no
        // statement ends in a line break.
        if (!out.empty()) out += '\n';
        out += l;
    }
    return out;
}

// Counts the relations with the bound name; prepareWorkTable binds CLI_NUM, and a count above 0
// means the table is there.
const std::string kTableExists =
    sqlLines({"SELECT", "  COUNT(*) AS TOT", "FROM", "  RDB$RELATIONS", "WHERE", "  RDB$RELATION_NAME=?"});
// One plan row per old code, which is the primary key, with its planned code and accounts; the
// insert of Analizza leaves CONVERTITO null and Rimappa sets it to 1.
const std::string kCreateTable = sqlLines({"CREATE TABLE CLI_NUM(", "VECCHIOCODICE VARCHAR(10) NOT NULL PRIMARY KEY,",
                                           "NUOVOCODICE VARCHAR(10),", "VECCHIOCONTO VARCHAR(11),",
                                           "NUOVOCONTO VARCHAR(11),", "CONVERTITO SMALLINT", ")"});
// kPlanTaken looks candidates up by NUOVOCODICE, the column this index covers.
const std::string kCreateIndex = "CREATE INDEX CLI_NUM_IDX01 ON CLI_NUM (NUOVOCODICE)";
const std::string kPlanView = sqlLines({"SELECT", "  *", "FROM", "  CLI_NUM", "ORDER BY", "  VECCHIOCODICE"});
const std::string kDeletePlan = "DELETE FROM CLI_NUM";
const std::string kCustomers = sqlLines({"SELECT", "  CODICE,", "  CONTO", "FROM", "  CLIENTI", "ORDER BY", "  CODICE"});
const std::string kCustomerCount = sqlLines({"SELECT", "  COUNT(*) AS TOT", "FROM", "  CLIENTI"});
const std::string kInsertPlan =
    sqlLines({"INSERT INTO CLI_NUM(", "VECCHIOCODICE,", "NUOVOCODICE,", "VECCHIOCONTO,", "NUOVOCONTO", ")", "VALUES(",
              "?,", "?,", "?,", "?", ")"});
const std::string kCustomerTaken =
    sqlLines({"SELECT", "  COUNT(*) AS TOT", "FROM", "  CLIENTI", "WHERE", "  CODICE=?"});
const std::string kPlanTaken = sqlLines({"SELECT", "  COUNT(*) AS TOT", "FROM", "  CLI_NUM", "WHERE", "  NUOVOCODICE=?"});
// COALESCE makes a null CONVERTITO, as left by kInsertPlan, count as not yet converted, so only
// rows marked 1 are left out.
const std::string kPlanToApply = sqlLines(
    {"SELECT", "  *", "FROM", "  CLI_NUM", "WHERE", "  COALESCE(CONVERTITO,0)=0", "ORDER BY", "  VECCHIOCODICE"});
const std::string kMarkConverted = sqlLines({"UPDATE CLI_NUM SET", "CONVERTITO=1", "WHERE", "  VECCHIOCODICE=?"});
// CODICE and CONTO change together in one update keyed on the old code; DDT and FATTURE follow
// through their CODICECLIENTE.
const std::string kUpdateCustomer =
    sqlLines({"UPDATE CLIENTI SET", "CODICE=?,", "CONTO=?", "WHERE", "  CODICE=?"});
const std::string kUpdateDdt =
    sqlLines({"UPDATE DDT SET", "CODICECLIENTE=?", "WHERE", "  CODICECLIENTE=?"});
const std::string kUpdateFatture =
    sqlLines({"UPDATE FATTURE SET", "CODICECLIENTE=?", "WHERE", "  CODICECLIENTE=?"});

const char* const kNumberPicture = "###,##0";

// Rounds to the nearest whole percent: 1 of 3 gives 33 and 2 of 3 gives 67. A total of 0 or less
// gives 0, so an empty count never divides by zero.
int percentOf(long long done, long long total) {
    if (total <= 0) return 0;
    return static_cast<int>(std::lround(static_cast<double>(done) / static_cast<double>(total) * 100.0));
}

// rollbackRetaining undoes the uncommitted work but keeps the session's shared transaction in use
// for later statements; nothing is done when the transaction is not active.
void rollbackQuietly(fb::Transaction& tr) {
    try {
        if (tr.active()) tr.rollbackRetaining();
    } catch (const std::exception&) {
        // The connection is gone: nothing of the run can be committed either.
    }
}

// The progress bar for the length of a command: 0 and shown at the start,
// hidden and back to 0 on every way out. The window is repainted whenever the
// shown value changes (at most a hundred times a run).
class Progress {
public:
    explicit Progress(TToolWindow& window) : window_(window) {
        window_.setProgress(kProgressBar, 0);
        window_.controls().setVisible(kProgressBar, true);
    }
    ~Progress() {
        window_.controls().setVisible(kProgressBar, false);
        window_.setProgress(kProgressBar, 0);
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void set(long long done, long long total) {
        const int p = percentOf(done, total);
        // Comparing with the last shown value skips both the bar update and processEvents; shown_
        // starts at 0, the value the constructor set.
        if (p == shown_) return;
        shown_ = p;
        window_.setProgress(kProgressBar, p);
        // Processing events lets the window repaint during the long loops of analyse and remap.
        window_.ui().processEvents();
    }

private:
    TToolWindow& window_;
    int shown_ = 0;
};

// A message followed by a line break and the error text.
std::string withError(const std::string& message, const std::exception& e) { return message + "\n" + e.what(); }

void logLines(TToolWindow& window, const std::string& text) {
    for (const auto& line : split(text, '\n')) window.logAppend(kSummary, line);
}

// "Errore cliente "CODE":" and the error text, in the summary log.
void logCustomerError(TToolWindow& window, const std::string& code, const std::string& error) {
    window.logAppend(kSummary, "Errore cliente \"" + code + "\":");
    logLines(window, error);
}

// A customer that failed, for the run's report: its error line and the
// database's (or the legacy engine's) text.
void reportRejected(Ui& ui, const std::string& code, const std::string& error) {
    ui.runRejected({{"Errore cliente \"" + code + "\":"}, error});
}

// The three totals of a run under an empty line (when the log has lines).
void writeSummary(TToolWindow& window, const std::pair<const char*, long long> (&totals)[3]) {
    // The blank separator is written only when the log already holds lines, such as customer
    // errors, so a clean run starts with the totals.
    if (!window.controls().at(kSummary).lines.empty()) window.logAppend(kSummary, "");
    for (const auto& [label, n] : totals)
        window.logAppend(kSummary, std::string(label) + formatFloat(kNumberPicture, static_cast<double>(n)));
}

// The statements' TOT above 0: the candidate is taken.
bool taken(fb::Statement& test, const std::string& candidate) {
    // Binds the candidate, reads the single COUNT row and closes the cursor, so the same prepared
    // statement can run again for the next candidate.
    test.execute({candidate});
    const bool found = test.next() && test.asInt64(0) > 0;
    test.close();
    return found;
}

// The four statements of Rimappa, prepared once.
struct RemapStatements {
    fb::Statement mark, customer, ddt, fatture;
    explicit RemapStatements(fb::Transaction& tr)
        : mark(tr, kMarkConverted), customer(tr, kUpdateCustomer), ddt(tr, kUpdateDdt), fatture(tr, kUpdateFatture) {}

    // The rows of the company database the customer's updates changed.
    long long execute(const PlanRow& r) {
        // A row without a new account keeps its old one in CONTO; an empty account is written as
        // null.
        const std::string& account = !r.newAccount.empty() ? r.newAccount : r.oldAccount;
        long long rows = 0;
        customer.execute({r.newCode, fb::nullIfEmpty(account), r.oldCode});
        rows += customer.rowsAffected();
        ddt.execute({r.newCode, r.oldCode});
        rows += ddt.rowsAffected();
        fatture.execute({r.newCode, r.oldCode});
        rows += fatture.rowsAffected();
        mark.execute({r.oldCode});
        // Every changed row is counted, the plan row included: a customer with 3 DDT and 2
        // invoices gives 1 + 3 + 2 + 1 = 7.
        return rows + mark.rowsAffected();
    }
};

}  // namespace

// No separator is added between LavoroDir and the subfolder, so the folder is right only when
// LavoroDir ends in a backslash.
std::string chartFolder(const TTabXForm& session) { return session.GetV("LavoroDir") + "PCONTI\\"; }
std::string journalFolder(const TTabXForm& session) { return session.GetV("LavoroDir") + "PNOTA\\"; }
std::string linesFolder(const TTabXForm& session) { return session.GetV("LavoroDir") + "PNOTA\\PNOTAMOV\\"; }

// ------------------------------------------------------------------ construction

void refreshGrid(TToolWindow& window, TTabXForm& session) {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    fb::Statement query(session.IBTransaction1, kPlanView);
    query.execute();
    // Column names come from the statement, so the grid follows whatever columns CLI_NUM has;
    // every value is read as text.
    for (int i = 0; i < query.columnCount(); ++i) columns.push_back(query.columnName(i));
    while (query.next()) {
        std::vector<std::string> row;
        for (int i = 0; i < query.columnCount(); ++i) row.push_back(query.asString(i));
        rows.push_back(std::move(row));
    }
    query.close();
    Controls& c = window.controls();
    c.setColumns(kGrid, std::move(columns));
    c.setRows(kGrid, std::move(rows));
}

void prepareWorkTable(TToolWindow& window, TTabXForm& session) {
    fb::Transaction& tr = session.IBTransaction1;
    try {
        fb::Statement exists(tr, kTableExists);
        exists.execute({std::string("CLI_NUM")});
        const bool present = exists.next() && exists.asInt64(0) > 0;
        exists.close();
        // The table is committed before its index is created, and the index is committed in turn,
        // so both exist for the statements that follow.
        if (!present) {
            fb::Statement(tr, kCreateTable).execute();
            tr.commitRetaining();
            fb::Statement(tr, kCreateIndex).execute();
            tr.commitRetaining();
        }
    } catch (const std::exception& e) {
        // The grid refresh below still runs after a failure here, in its own try block, and
        // reports its own error when CLI_NUM cannot be read.
        rollbackQuietly(tr);
        window.ui().error(withError("Errore interno:", e));
    }
    try {
        refreshGrid(window, session);
    } catch (const std::exception& e) {
        window.ui().error(withError("Errore interno:", e));
    }
}

// ------------------------------------------------------------------ Analizza

RunCounts analyse(TToolWindow& window, TTabXForm& session) {
    RunCounts counts;
    Ui& ui = window.ui();
    // Declining returns counts with started false, so the window reports no figures.
    if (!ui.confirm("Avviare analisi?")) return counts;
    counts.started = true;
    // Held in an optional so reset() can hide the bar before the grid refresh and the final
    // message; on the early return below, its destructor hides it too.
    std::optional<Progress> progress(std::in_place, window);
    window.logClear(kSummary);

    fb::Transaction& tr = session.IBTransaction1;
    try {
        // The old plan is deleted and committed on its own, before anything else. A later failure
        // cannot bring it back, and the count of deleted rows opens written.
        fb::Statement clear(tr, kDeletePlan);
        clear.execute();
        const long long deleted = clear.rowsAffected();
        tr.commitRetaining();
        counts.written = deleted;
    } catch (const std::exception& e) {
        rollbackQuietly(tr);
        ui.error(withError("Errore durante l'inizializzazione:", e));
        return counts;
    }

    legacy::Table chart;
    try {
        fb::Statement customers(tr, kCustomers), total(tr, kCustomerCount), insert(tr, kInsertPlan),
            customerTaken(tr, kCustomerTaken), planTaken(tr, kPlanTaken);
        total.execute();
        // Progress is measured against this count, read before the cursor opens: 250 customers
        // read out of 1000 show 25.
        const long long customerCount = total.next() ? total.asInt64(0) : 0;
        total.close();

        // Without PCONTI the loop does not run. openAccountingTable has already shown its
        // messages, and completed stays false, so no success box follows.
        if (openAccountingTable(ui, chart, chartFolder(session), "PCONTI")) {
            long long remapped = 0, failed = 0;
            // One counter serves the whole run, so numbers grow across customers. The first
            // customer needing one tries 100001, and the next tries the number after the last one
            // drawn.
            long long next = kFirstNumber;
            customers.execute();
            while (customers.next()) {
                ++counts.read;
                progress->set(counts.read, customerCount);
                const std::string code = customers.asString(0);
                const std::string account = customers.asString(1);
                const size_t length = utf8Length(code);
                // Codes already six characters long are counted as read but get no plan row.
                if (length == kCodeLength) continue;
                try {
                    std::string newCode, newAccount;
                    // A shorter code first tries the result of RiempiZeri, kept only when neither
                    // CLIENTI nor CLI_NUM has it. Such a code gets no new account, since
                    // newAccount stays empty.
                    if (length < kCodeLength) {
                        const std::string padded = RiempiZeri(code, kCodeLength);
                        if (!taken(customerTaken, padded) && !taken(planTaken, padded)) newCode = padded;
                    }
                    // Longer codes, and shorter ones whose first candidate is taken, draw numbers
                    // until one is free in CLIENTI and in CLI_NUM and, when the customer has an
                    // account, also free as a PCONTI key.
                    while (newCode.empty()) {
                        const std::string candidate = std::to_string(next++);
                        // The new account keeps the first five characters of the old one and
                        // appends the number: account 12345678 with candidate 100001 gives
                        // 12345100001, the eleven characters NUOVOCONTO allows. A customer without
                        // an account gets none.
                        newAccount = account.empty() ? std::string() : utf8Left(account, 5) + candidate;
                        // A taken number is lost for good, because next was already advanced.
                        if (taken(customerTaken, candidate) || taken(planTaken, candidate)) continue;
                        if (!newAccount.empty() && chart.findKey({newAccount})) continue;
                        newCode = candidate;
                    }
                    // Empty accounts are stored as null. The insert stays pending in the
                    // transaction until the single commit after the loop.
                    insert.execute({code, newCode, fb::nullIfEmpty(account), fb::nullIfEmpty(newAccount)});
                    ++remapped;
                } catch (const std::exception& e) {
                    // A failing customer is logged and reported but does not stop the run; the
                    // rows already inserted stay pending and are committed with the rest.
                    ++failed;
                    logCustomerError(window, code, e.what());
                    reportRejected(ui, code, e.what());
                }
            }
            customers.close();
            // The single commit of the whole new plan, tried only while the transaction is still
            // active.
            if (tr.active()) tr.commitRetaining();
            counts.written += remapped;  // after the plan rows deleted at the start
            counts.rejected = failed;
            counts.completed = true;
            writeSummary(window, {{"Totale clienti analizzati: ", customerCount},
                                  {"Totale clienti rimappati: ", remapped},
                                  {"Totale clienti falliti: ", failed}});
        }
    } catch (const std::exception& e) {
        // A statement that cannot be prepared or a failed commit: nothing of
        // the run stays.
        rollbackQuietly(tr);
        // A failure outside a single customer, such as preparing a statement or the commit, rolls
        // back every pending insert. The deletion committed at the start stays, and written still
        // counts it.
        counts.completed = false;
        ui.error(withError("Errore interno:", e));
    }

    progress.reset();
    chart.close();
    legacy::releaseUnusedConnections();
    try {
        refreshGrid(window, session);
    } catch (const std::exception& e) {
        ui.error(withError("Errore interno:", e));
    }
    // The success box needs a finished loop and its commit; failures of single customers do not
    // prevent it.
    if (counts.completed) ui.information("Analisi completata");
    return counts;
}

// ------------------------------------------------------------------ Rimappa

RunCounts remap(TToolWindow& window, TTabXForm& session) {
    RunCounts counts;
    Ui& ui = window.ui();
    fb::Transaction& tr = session.IBTransaction1;

    std::vector<PlanRow> plan;
    // The whole plan is read and its cursor closed before any update runs; rows already converted
    // are left out by the query.
    try {
        fb::Statement query(tr, kPlanToApply);
        query.execute();
        while (query.next())
            plan.push_back({query.asString("VECCHIOCODICE"), query.asString("NUOVOCODICE"),
                            query.asString("VECCHIOCONTO"), query.asString("NUOVOCONTO")});
        query.close();
    } catch (const std::exception& e) {
        // A failure reading the plan returns before started is set, so no figures are reported.
        ui.error(withError("Errore interno:", e));
        return counts;
    }
    // An empty plan returns before the confirmation, with only a warning.
    if (plan.empty()) {
        // Nothing to remap is no failure: a completed run with nothing written.
        ui.warning("Nessun dato da rimappare");
        // Started and completed with every count at zero, so the window still reports its figures.
        counts.started = true;
        counts.completed = true;
        return counts;
    }
    const long long total = static_cast<long long>(plan.size());
    // The plan is read before asking, so an empty plan is reported without a question.
    if (!ui.confirm("Avviare la rimappatura?")) return counts;
    counts.started = true;

    window.logClear(kSummary);
    std::optional<Progress> progress(std::in_place, window);
    Accounting accounting;
    try {
        // Preparing the four statements can throw; that lands in the outer catch before any
        // customer is processed.
        RemapStatements statements(tr);
        // The plan goes to open so that Accounting groups the journal records of its customers and
        // old accounts once, before the loop.
        if (accounting.open(ui, chartFolder(session), journalFolder(session), linesFolder(session), plan)) {
            long long converted = 0, failed = 0;
            for (const PlanRow& row : plan) {
                ++counts.read;
                progress->set(counts.read, total);
                // A fresh record of legacy edits for each customer, so restore() undoes only this
                // customer's changes.
                LegacyChanges changes;
                try {
                    // The company database first (not yet committed), then
                    // the legacy tables, then the commit.
                    const long long rows = statements.execute(row);
                    accounting.apply(row, changes);
                    // Each customer is committed alone, so a later failure rolls back only the
                    // uncommitted work of its own customer.
                    tr.commitRetaining();
                    ++converted;
                    // rows is added only after the commit, so written counts committed rows alone.
                    counts.written += rows;
                } catch (const std::exception& e) {
                    ++failed;
                    logCustomerError(window, row.oldCode, e.what());
                    reportRejected(ui, row.oldCode, e.what());
                    // The legacy values are put back before the rollback. If restore() reports an
                    // error, it is logged and the run goes on with the next customer.
                    const std::string notRestored = changes.restore();
                    if (!notRestored.empty()) {
                        window.logAppend(kSummary, "Impossibile ripristinare i dati legacy del cliente \"" +
                                                       row.oldCode + "\":");
                        logLines(window, notRestored);
                    }
                    // Rolls back this customer's company updates, the CONVERTITO mark included, so
                    // the plan row stays for the next run.
                    rollbackQuietly(tr);
                }
            }
            counts.rejected = failed;
            // completed is true even when some customers failed; they show up in rejected.
            counts.completed = true;
            writeSummary(window, {{"Totale record elaborati: ", total},
                                  {"Totale record convertiti: ", converted},
                                  {"Totale record falliti: ", failed}});
        }
    } catch (const std::exception& e) {
        // Reached when the statements cannot be prepared or Accounting throws. Customers already
        // committed stay converted.
        rollbackQuietly(tr);
        counts.completed = false;
        ui.error(withError("Errore interno:", e));
    }

    // flushIndexes runs even when open failed or the loop threw, since customers committed before
    // then may have edited the legacy tables.
    progress.reset();
    // The secondary index files of the edited tables, rebuilt once.
    if (!accounting.flushIndexes(ui)) counts.completed = false;
    accounting.close();
    // The success box needs both a finished loop and rebuilt index files.
    if (counts.completed) ui.information("Elaborazione completata");
    return counts;
}

}  // namespace brivona::clinum
