/*
 * Runs the statements of one command inside a single Firebird transaction and decides, for each
 * convention, what a failed statement means. Run keeps a cache of prepared statements and a
 * running summary of records read, written and rejected, and shares one tryExecute path. That path
 * turns a bad record into a rejection, and a fatal database error or too many lock conflicts in a
 * row into a rollback plus DatabaseFailure. A Unit sets a savepoint so that a group of statements
 * is kept or rolled back together, and it corrects the counters when it is dropped.
 * TolerantImport, StopAtFirstErrorImport, ResetCopyImport, Transfer and CheckedImport differ in
 * how they log a failure and whether they abandon the run; their finish commits it.
 */
#include "contract/run.h"

#include "firebird/pending_work.h"

#include <cmath>
#include <filesystem>

#include "contract/column_map.h"

#include "contract/value_forms.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "session/db_errors.h"
#include "session/tabx.h"

namespace brivona::contract {

namespace {

// Rounds to the nearest percent, and a total of zero or less gives 0 rather than a division by
// zero. For example, done 2 of total 3 gives 66.67, which rounds to 67.
int percentOf(long long done, long long total) {
    if (total <= 0) return 0;
    return static_cast<int>(std::lround(static_cast<double>(done) / static_cast<double>(total) * 100.0));
}

// The first line carries the prefix. With no lines the prefix is still logged alone, so a failure
// always leaves a trace.
void logLines(RunHost& host, const std::string& firstPrefix, const std::vector<std::string>& lines) {
    if (lines.empty()) {
        host.logAppend(firstPrefix);
        return;
    }
    host.logAppend(firstPrefix + lines.front());
    for (size_t i = 1; i < lines.size(); ++i) host.logAppend(lines[i]);
}

// The database itself failed (connection lost, I/O, disk full, shutdown,
// read-only): tolerance is for a bad record, not for this. In every
// convention the run is rolled back and the command ends at once, with one
// message that says why (shown by the window as the command's error).
class DatabaseFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The rollback comes first so nothing of the run survives. The log names the cause, or the error's
// own text when causaErrore finds none, and the throw skips every convention's own failure
// handling.
[[noreturn]] void stopOnDatabaseFailure(Run& run, RunHost& host, const fb::Error& e) {
    run.abandon();
    const std::string causa = causaErrore(e);
    host.logAppend("Elaborazione interrotta: " + (causa.empty() ? e.text() : causa));
    host.setProgress(0);
    throw DatabaseFailure(conDettaglio("Elaborazione fallita", e));
}

}  // namespace

std::vector<std::string> statementLines(fb::Statement* statement, const std::string& sql, const fb::Params& params) {
    return fb::statementLines(statement, sql, params);
}

// --- StatementCache ----------------------------------------------------------

fb::Statement& StatementCache::prepare(const std::string& sql) {
    // Keyed by the exact SQL text, so each distinct text is prepared once on tr_. The Statement
    // lives on the heap, so the returned reference stays valid while the cache holds it.
    auto it = cache_.find(sql);
    if (it != cache_.end()) return *it->second;
    auto st = std::make_unique<fb::Statement>(tr_, sql);
    fb::Statement& ref = *st;
    cache_.emplace(sql, std::move(st));
    return ref;
}

// --- Run ------------------------------------------------------------------------

Run::Run(RunHost& host) : Run(host, host.session().IBTransaction1) {}

Run::Run(RunHost& host, fb::Transaction& transaction)
    : host_(host), transaction_(transaction), statements_(transaction) {}

// Whatever was not committed is rolled back. A declined run reports no summary, and UI errors are
// swallowed because a destructor must not throw.
Run::~Run() {
    abandon();
    if (declined_) return;
    try {
        host_.ui().runEnded(summary_);
    } catch (...) {
    }
}

void Run::recordRead() {
    ++summary_.read;
    host_.ui().runProgress(summary_);
}

void Run::beginUnit() { unitStart_ = summary_; }

// Written goes back to its value at the unit's start, and every record read inside the unit counts
// as rejected. For example, at start read 10, written 8, rejected 2; the unit reads 3 and writes
// 2. Discarding gives written 8 and rejected 2+3=5.
void Run::discardUnit() {
    summary_.written = unitStart_.written;
    summary_.rejected = unitStart_.rejected + (summary_.read - unitStart_.read);
}

TTabXForm& Run::session() { return host_.session(); }

fb::Transaction& Run::transaction() { return transaction_; }

// The table is closed before opening so a table left open can be reopened. A failure is logged and
// returns false without ending the run.
bool Run::openLegacy(legacy::Table& table, const std::string& folderPath, const std::string& file,
                     const std::string& name) {
    try {
        table.close();
        table.open(folderPath, file);
        return true;
    } catch (const legacy::Error& e) {
        table.close();
        host_.logAppend(legacyOpenFailure(e, name, folderPath, file));
        return false;
    }
}

void Run::progress(long long done, long long total) { host_.setProgress(percentOf(done, total)); }

// A second call does nothing. Written drops to 0 because rollbackRetaining discards every
// statement of the run.
void Run::abandon() {
    if (finished_) return;
    finished_ = true;
    summary_.written = 0;  // nothing of the run stays
    try {
        fb::Transaction& tr = transaction();
        if (tr.active()) tr.rollbackRetaining();
    } catch (const std::exception&) {
        // The connection is gone: nothing of the run can be committed either.
    }
}

// On success the affected rows are added and the lock-conflict streak ends. A fatal error or too
// many conflicts never returns here. Any other error fills failedLines and counts one rejection.
bool Run::tryExecute(const std::string& sql, const fb::Params& params, std::vector<std::string>& failedLines,
                     std::string* errorText) {
    fb::Statement* st = nullptr;
    try {
        st = &statement(sql);
        st->execute(params);
        summary_.written += st->rowsAffected();
        lockConflicts_ = 0;
        return true;
    } catch (const fb::Error& e) {
        if (e.isFatal() || tooManyLockConflicts(e)) stopOnDatabaseFailure(*this, host_, e);
        if (errorText) *errorText = e.text();
        lastError_ = e.text();
        // st is still null when preparing failed, and statementLines is given it that way.
        failedLines = statementLines(st, sql, params);
        rejected(failedLines, e);
        return false;
    }
}

bool Run::tryExecute(RowWriter& writer, const fb::Params& params, std::vector<std::string>& failedLines,
                     std::string* errorText) {
    // Values that could not all be read are never executed: the record is
    // refused with the statement as it would have run and the reason.
    if (const std::string& unreadable = writer.valueError(params); !unreadable.empty()) {
        if (errorText) *errorText = unreadable;
        lastError_ = unreadable;
        // The reason goes to the UI as the rejection's reason and is appended to the caller's
        // lines only afterwards.
        failedLines = renderedLines(writer, params);
        rejected(failedLines, unreadable);
        failedLines.push_back(unreadable);
        return false;
    }
    fb::Statement* st = nullptr;
    try {
        st = &writer.statement(*this);
        st->execute(params);
        // An INSERT ... VALUES counts 1 without asking the statement how many rows it touched.
        summary_.written += writer.writesOneRow() ? 1 : st->rowsAffected();
        lockConflicts_ = 0;
        return true;
    } catch (const fb::Error& e) {
        if (e.isFatal() || tooManyLockConflicts(e)) stopOnDatabaseFailure(*this, host_, e);
        if (errorText) *errorText = e.text();
        lastError_ = e.text();
        failedLines = statementLines(st, writer.sql(), params);
        rejected(failedLines, e);
        return false;
    }
}

// Counts lock conflicts in a row. Any other error resets the streak, as does a success in
// tryExecute, and the kLockConflictLimit-th consecutive conflict stops the run.
bool Run::tooManyLockConflicts(const fb::Error& e) {
    if (!e.isLockConflict()) {
        lockConflicts_ = 0;
        return false;
    }
    return ++lockConflicts_ >= kLockConflictLimit;
}

void Run::rejected(const std::vector<std::string>& lines, const fb::Error& e) { rejected(lines, e.text()); }

// Marking the open unit failed means its end(true) will roll it back. UI exceptions are swallowed
// so a rejection never ends the run.
void Run::rejected(const std::vector<std::string>& lines, const std::string& reason) {
    ++summary_.rejected;
    if (unit_) unit_->failed = true;
    try {
        host_.ui().runRejected({lines, reason});
    } catch (...) {
    }
}

// --- Unit ----------------------------------------------------------------------------

Unit::Unit(Run& run) : run_(run) {
    // Only one unit may be open at a time. The savepoint named UNITA is created once per run and
    // set again for each unit.
    if (run.unit_) throw std::logic_error("un'unità è già aperta");
    try {
        if (!run.unitSavepoint_) run.unitSavepoint_.emplace(run.transaction(), "UNITA");
        run.unitSavepoint_->set();
    } catch (const fb::Error& e) {
        if (e.isFatal()) stopOnDatabaseFailure(run, run.host(), e);
        throw;
    }
    // The counters are snapshot only after the savepoint is set, so discardUnit always matches a
    // savepoint that exists.
    run.beginUnit();
    run.unit_ = this;
}

// A unit already ended, or never registered, does nothing here.
Unit::~Unit() {
    if (run_.unit_ != this) return;
    // Left without end() (an early return, an exception on its way out): the
    // unit is rolled back. A destructor must not throw: when even that fails,
    // nothing of the run is kept.
    try {
        end(false);
    } catch (...) {
        run_.unit_ = nullptr;
        run_.abandon();
    }
}

// A second call just repeats the first answer. A unit is kept only when asked and no statement in
// it was rejected.
bool Unit::end(bool keep) {
    if (run_.unit_ != this) return kept_;
    run_.unit_ = nullptr;
    kept_ = keep && !failed;
    // After abandon the savepoint went with the rollback, so there is nothing left to release or
    // roll back.
    if (run_.finished_) return kept_ = false;  // the run was already rolled back
    try {
        if (kept_) {
            run_.unitSavepoint_->release();
        } else {
            run_.unitSavepoint_->rollback();
            run_.discardUnit();
        }
    } catch (const fb::Error& e) {
        if (e.isFatal()) stopOnDatabaseFailure(run_, run_.host(), e);
        throw;
    }
    return kept_;
}

// If preparing fails the lines come from the text alone, with a null statement.
std::vector<std::string> Run::renderedLines(RowWriter& writer, const fb::Params& params) {
    fb::Statement* st = nullptr;
    try {
        st = &writer.statement(*this);
    } catch (const fb::Error&) {
    }
    return statementLines(st, writer.sql(), params);
}

// Only a name starting with '/' is checked, as a local file path. For a missing file the run is
// abandoned instead of committed.
bool Run::commit(bool retaining) {
    fb::Transaction& tr = transaction();
    // A database file opened embedded and deleted (or moved) under the run
    // would take the commit without complaint, into a file nobody can open
    // again: the run is not reported as saved.
    if (const std::string& name = tr.database().name(); !name.empty() && name.front() == '/') {
        std::error_code ec;
        if (!std::filesystem::exists(name, ec)) {
            abandon();
            host_.logAppend("Il file del database " + name + " non esiste più: nessun dato è stato salvato");
            host_.ui().error("Elaborazione fallita");
            return false;
        }
    }
    try {
        // An inactive transaction has nothing to commit, yet the run still counts as completed.
        if (tr.active()) {
            if (retaining)
                tr.commitRetaining();
            else
                tr.commit();
        }
        markFinished();
        summary_.completed = true;
        return true;
    } catch (const fb::Error& e) {
        abandon();
        host_.logAppend("Errore nella conferma dei dati: " + e.text());
        host_.ui().error(e.isFatal() ? conDettaglio("Elaborazione fallita", e) : "Elaborazione fallita");
        return false;
    }
}

// --- TolerantImport ---------------------------------------------------------------

TolerantImport::TolerantImport(RunHost& host) : TolerantImport(host, host.session().IBTransaction1) {}

// The log and progress bar are reset for the run, and the '.' separator is held until finish.
TolerantImport::TolerantImport(RunHost& host, fb::Transaction& transaction) : Run(host, transaction) {
    host.logClear();
    host.setProgress(0);
    separator_.emplace('.');
}

TolerantImport::~TolerantImport() = default;

namespace {

// "Errore interno: " and the statement's lines, or the reference line first.
void logFailed(RunHost& host, const std::vector<std::string>& lines, const std::string& reference) {
    // Without a reference the first statement line gets the "Errore interno: " prefix. With one,
    // the reference line stands first and the lines follow unprefixed.
    if (reference.empty()) {
        logLines(host, "Errore interno: ", lines);
    } else {
        host.logAppend(reference);
        for (const auto& l : lines) host.logAppend(l);
    }
}

}  // namespace

bool TolerantImport::execute(const std::string& sql, const fb::Params& params, const std::string& reference) {
    // Once a statement of the open unit has been rejected, the rest of that unit is skipped; end
    // will roll it back anyway.
    if (unitFailed()) return false;
    std::vector<std::string> failed;
    if (tryExecute(sql, params, failed)) return true;
    logFailed(host_, failed, reference);
    return false;
}

bool TolerantImport::execute(RowWriter& writer, const fb::Params& params, const std::string& reference) {
    if (unitFailed()) return false;
    std::vector<std::string> failed;
    if (tryExecute(writer, params, failed)) return true;
    logFailed(host_, failed, reference);
    return false;
}

void TolerantImport::logFailure(RowWriter& writer, const fb::Params& params, const std::string& reference) {
    logFailed(host_, renderedLines(writer, params), reference);
}

bool TolerantImport::executeRecord(RowWriter& writer, legacy::Cursor& record, std::initializer_list<Supplied> supplied,
                                   const std::string& reference) {
    return executeRecord(writer, record, std::span<const Supplied>(supplied.begin(), supplied.size()), reference);
}

bool TolerantImport::executeRecord(RowWriter& writer, legacy::Cursor& record, std::span<const Supplied> supplied,
                                   const std::string& reference) {
    if (unitFailed()) return false;
    // The values are built and executed in one step. A value that could not be read is rejected in
    // tryExecute, not here.
    return execute(writer, writer.values(record, supplied), reference);
}

bool TolerantImport::finish(const std::string& message) {
    const bool ok = commit(false);
    // The separator is released whether or not the commit succeeded.
    separator_.reset();
    if (ok) host_.ui().information(message);
    return ok;
}

// --- StopAtFirstErrorImport ---------------------------------------------------------

StopAtFirstErrorImport::StopAtFirstErrorImport(RunHost& host) : Run(host) {
    host.logClear();
    host.setProgress(0);
}

bool StopAtFirstErrorImport::execute(const std::string& sql, const fb::Params& params) {
    std::vector<std::string> lines;
    // failed always returns false, so the result is tryExecute's. The first failure abandons the
    // whole run.
    return tryExecute(sql, params, lines) || failed(lines);
}

bool StopAtFirstErrorImport::execute(RowWriter& writer, const fb::Params& params) {
    std::vector<std::string> lines;
    return tryExecute(writer, params, lines) || failed(lines);
}

bool StopAtFirstErrorImport::failed(const std::vector<std::string>& lines) {
    host_.logAppend("Errore interno:");
    for (const auto& l : lines) host_.logAppend(l);
    abandon();
    host_.setProgress(0);
    host_.ui().error("Elaborazione fallita");
    return false;
}

bool StopAtFirstErrorImport::finish(const std::string& message) {
    if (!commit(false)) return false;
    host_.ui().information(message);
    return true;
}

// --- ResetCopyImport ---------------------------------------------------------------

ResetCopyImport::ResetCopyImport(RunHost& host) : Run(host) {
    host.logClear();
    host.setProgress(0);
}

bool ResetCopyImport::essential(const std::string& sql, const fb::Params& params) {
    std::vector<std::string> lines;
    return tryExecute(sql, params, lines) || failed(lines);
}

// Returns the first column of the first row, or 0 when there is no row. Any non-fatal error fails
// the run and yields nullopt.
std::optional<long long> ResetCopyImport::essentialNumber(const std::string& sql) {
    fb::Statement* st = nullptr;
    try {
        st = &statement(sql);
        st->execute();
        const long long n = st->next() ? st->asInt64(0) : 0;
        st->close();
        return n;
    } catch (const fb::Error& e) {
        if (e.isFatal()) stopOnDatabaseFailure(*this, host_, e);
        failed(statementLines(st, sql, {}));
        return std::nullopt;
    }
}

// Unlike essential, a failed row is only logged and the run goes on.
bool ResetCopyImport::row(RowWriter& writer, const fb::Params& params) {
    std::vector<std::string> lines;
    if (tryExecute(writer, params, lines)) return true;
    host_.logAppend("Errore interno:");
    for (const auto& l : lines) host_.logAppend(l);
    return false;
}

bool ResetCopyImport::failed(const std::vector<std::string>& lines) {
    host_.logAppend("Errore interno:");
    for (const auto& l : lines) host_.logAppend(l);
    fail({});
    return false;
}

// An empty line adds nothing to the log before the run is abandoned.
void ResetCopyImport::fail(const std::string& line) {
    if (!line.empty()) host_.logAppend(line);
    abandon();
    host_.setProgress(0);
    host_.ui().error("Elaborazione fallita");
}

bool ResetCopyImport::finish(const std::string& message) {
    // Progress is reset before committing, so it is 0 whatever commit returns.
    host_.setProgress(0);
    if (!commit(false)) return false;
    host_.ui().information(message);
    return true;
}

// --- Transfer -------------------------------------------------------------------------

Transfer::Transfer(RunHost& host, const std::string& step) : Run(host) {
    // If the user declines, the run is marked finished and declined, so its destructor reports no
    // summary.
    started_ = host.ui().confirm("Avviare l'elaborazione?");
    if (!started_) {
        markFinished();
        markDeclined();
        return;
    }
    host.ui().infoOpen();
    dialogOpen_ = true;
    host.ui().infoLabels("Sincronizzazione dati", step);
}

// Rolls back anything not committed, then closes the dialog if it is still open.
Transfer::~Transfer() {
    abandon();
    closeDialog();
}

void Transfer::closeDialog() {
    if (!dialogOpen_) return;
    dialogOpen_ = false;
    host_.ui().infoClose();
}

bool Transfer::execute(const std::string& sql, const fb::Params& params) {
    std::vector<std::string> lines;
    return tryExecute(sql, params, lines) || failed(lines);
}

bool Transfer::execute(RowWriter& writer, const fb::Params& params) {
    std::vector<std::string> lines;
    return tryExecute(writer, params, lines) || failed(lines);
}

bool Transfer::failed(const std::vector<std::string>& lines) {
    host_.logAppend("Errore interno esecuzione script SQL:");
    for (const auto& l : lines) host_.logAppend(l);
    host_.logAppend("");
    abandon();
    closeDialog();
    host_.ui().error("Elaborazione fallita");
    return false;
}

bool Transfer::cancelRequested() {
    // Pending events are processed first so a click on the dialog's cancel button is seen.
    host_.ui().processEvents();
    return host_.ui().infoCancelled();
}

void Transfer::dialogProgress(long long done, long long total) {
    // Progress goes only to the dialog while it is open, not to the host's own bar.
    if (dialogOpen_) host_.ui().infoProgress(percentOf(done, total));
}

void Transfer::stop(const std::string& line) {
    abandon();
    closeDialog();
    if (!line.empty()) host_.logAppend(line);
}

// The dialog is closed before commit so an error box is not hidden behind it. A retaining commit
// leaves the transaction open.
bool Transfer::finish() {
    closeDialog();
    if (!commit(true)) return false;
    host_.ui().information("Elaborazione completata");
    return true;
}

// --- CheckedImport ----------------------------------------------------------------------

CheckedImport::CheckedImport(RunHost& host) : Run(host) { host.logClear(); }

// The counters are reset on every phase. A table that cannot be opened ends the whole run, not
// just the phase.
bool CheckedImport::beginPhase(const std::string& opening, legacy::Table& table, const std::string& folderPath,
                               const std::string& file, const std::string& openFailure) {
    host_.logAppend(opening);
    host_.setProgress(0);
    counters_ = {};
    try {
        table.close();
        table.open(folderPath, file);
        return true;
    } catch (const legacy::Error& e) {
        table.close();
        host_.logAppend(openFailure);
        host_.logAppend(e.what());
        abandon();
        host_.setProgress(0);
        host_.ui().error("Elaborazione interrotta");
        return false;
    }
}

void CheckedImport::nextRecord(legacy::Table& table) {
    ++counters_.read;
    // The phase counters and the run's summary are advanced together, and progress comes from the
    // record number.
    recordRead();
    progress(table.recNo(), table.recordCount());
}

void CheckedImport::skip(const std::string& line) {
    ++counters_.skipped;
    recordRejected();
    host_.logAppend(line);
}

bool CheckedImport::failed(const std::string& failure) {
    ++counters_.failed;
    host_.logAppend(failure);
    // lastError_ is the text tryExecute kept for the statement that just failed.
    host_.logAppend(lastError_);
    return false;
}

bool CheckedImport::execute(RowWriter& writer, const fb::Params& params, const std::string& failure) {
    if (unitFailed()) return false;
    std::vector<std::string> lines;
    if (!tryExecute(writer, params, lines)) return failed(failure);
    ++counters_.imported;
    return true;
}

bool CheckedImport::execute(const std::string& sql, const fb::Params& params, const std::string& failure) {
    if (unitFailed()) return false;
    std::vector<std::string> lines;
    if (!tryExecute(sql, params, lines)) return failed(failure);
    ++counters_.imported;
    return true;
}

void CheckedImport::endPhase(const std::string& closing) {
    // The pattern groups thousands, for example 1234567 as 1.234.567 or 1,234,567 depending on the
    // locale separators formatFloat uses.
    auto count = [](long long n) { return formatFloat("###,###,##0", static_cast<double>(n)); };
    host_.logAppend(closing);
    host_.logAppend("- Totale record elaborati: " + count(counters_.read));
    host_.logAppend("- Totale record scartati: " + count(counters_.skipped));
    host_.logAppend("- Totale record importati: " + count(counters_.imported));
    host_.logAppend("- Totale record falliti: " + count(counters_.failed));
    host_.logAppend("");
}

bool CheckedImport::finish(const std::string& message) {
    const bool ok = commit(false);
    // Progress is reset after the commit, whether it succeeded or not.
    host_.setProgress(0);
    if (ok) host_.ui().information(message);
    return ok;
}

}  // namespace brivona::contract
