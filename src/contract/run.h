// The run conventions of the import workspace, one mechanism each. A command
// supplies its legacy rows and its statements; the convention owns the log,
// the progress, the decimal separator, the commit and the error handling.
//
//  - TolerantImport: every statement on its own; a failing one is logged
//    ("Errore interno: " + the statement) and the run goes on; one commit at
//    the end, then "Importazione completata".
//  - StopAtFirstErrorImport: the first failing statement is logged, "Elaborazione
//    fallita" is shown and the run ends, rolled back.
//  - Transfer: all or nothing (code tables): "Avviare l'elaborazione?", the
//    progress dialog, reset + copy in one transaction, rollback at the first
//    failure or on "Annulla".
//  - CheckedImport: phases on one transaction, skip rules with a line each,
//    a failing record logged with its own line and the database's text, four
//    counters per phase, one commit when the last phase ended.
//
// Common to all: statements are prepared once per text and executed with bound
// values; a run that does not reach its successful end rolls back its own work
// at once (nothing is left pending for a later commit or the window's close);
// the completion message is shown only after the commit succeeded, and a
// failed commit is reported as a failure.
//
// Every run counts what it does (RunSummary): the command counts the legacy
// records it reads (recordRead), the convention counts the rows its
// statements write and the records it rejects. The figures go to the Ui as
// the run goes and once when it ends (a run declined at its confirmation
// reports nothing); each statement the database refuses goes to the Ui as
// well (runRejected), with the lines the log shows and the database's own
// error text, which the log leaves out.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "contract/column_map.h"
#include "common/format.h"
#include "common/toolwindow.h"
#include "common/ui.h"
#include "firebird/firebird.h"

namespace brivona {
class TTabXForm;
namespace legacy {
class Cursor;
class Table;
}
}  // namespace brivona

namespace brivona::contract {

class RowWriter;
class Unit;

// What a run needs from the window it runs in.
class RunHost {
public:
    virtual ~RunHost() = default;
    virtual TTabXForm& session() = 0;
    virtual Ui& ui() = 0;
    virtual void logAppend(const std::string& line) = 0;  // MemoLog
    virtual void logClear() = 0;
    virtual void setProgress(int percent) = 0;  // ProgressDati
};

// The RunHost of a tool window that is not the import workspace: its
// MemoLog, its Ui, its session, and the progress bar named `progressBar`
// (none when empty).
class WindowRunHost : public RunHost {
public:
    WindowRunHost(TToolWindow& window, TTabXForm& session, std::string progressBar = {})
        : window_(window), session_(session), progressBar_(std::move(progressBar)) {}
    TTabXForm& session() override { return session_; }
    Ui& ui() override { return window_.ui(); }
    void logAppend(const std::string& line) override { window_.log(line); }
    void logClear() override { window_.logClear("MemoLog"); }
    void setProgress(int percent) override {
        if (!progressBar_.empty()) window_.setProgress(progressBar_, percent);
    }

private:
    TToolWindow& window_;
    TTabXForm& session_;
    std::string progressBar_;
};

// One prepared statement per distinct SQL text, on one transaction.
class StatementCache {
public:
    explicit StatementCache(fb::Transaction& tr) : tr_(tr) {}
    fb::Statement& prepare(const std::string& sql);

private:
    fb::Transaction& tr_;
    std::map<std::string, std::unique_ptr<fb::Statement>> cache_;
};

class Run {
public:
    explicit Run(RunHost& host);
    // A run whose statements, commit and rollback are those of `transaction`
    // (a secondary database of the session) instead of IBTransaction1.
    Run(RunHost& host, fb::Transaction& transaction);
    virtual ~Run();  // not finished: rolls back (retaining) at once
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    RunHost& host() { return host_; }
    TTabXForm& session();
    fb::Transaction& transaction();  // IBTransaction1 of the session, or the run's own
    fb::Statement& statement(const std::string& sql) { return statements_.prepare(sql); }

    // Opens legacy table `file` in `folderPath` (system form, "\"-separated);
    // when it cannot be opened logs "La tabella <name> non è stata trovata"
    // (or, when it is there but cannot be read, the engine's reason: see
    // legacyOpenFailure) and returns false.
    bool openLegacy(legacy::Table& table, const std::string& folderPath, const std::string& file,
                    const std::string& name);

    // ProgressDati = round(done / total * 100) (0 when total is 0).
    void progress(long long done, long long total);

    // The run's figures. A command calls recordRead() once per legacy record
    // it reads and recordRejected() for a record it leaves out with a log
    // line of its own; rows written and rejected statements are counted by
    // the convention. A unit (a document with its rows) goes in whole or not
    // at all: discardUnit() takes back the rows written since beginUnit() and
    // counts every record read since then as rejected.
    void recordRead();
    void recordRejected() { ++summary_.rejected; }
    // Several statements of one record refused since the rejected count was
    // `since`: the record counts once.
    void rejectedOnce(long long since) {
        if (summary_.rejected > since + 1) summary_.rejected = since + 1;
    }
    void countWritten(long long rows) { summary_.written += rows; }
    void beginUnit();
    void discardUnit();
    const RunSummary& summary() const { return summary_; }

    // Whether a unit is open and one of its statements failed: the
    // conventions then run nothing more until the unit ends.
    bool unitFailed() const;

    // Ends the run without success: rollback (retaining) of its work.
    void abandon();
    bool finished() const { return finished_; }

    // The database's text of the last statement that failed.
    const std::string& lastError() const { return lastError_; }

protected:
    // Executes `sql` (prepared once) with bound values; on failure fills
    // `failedLines` with the statement's lines, values rendered in (the text
    // itself when it cannot even be prepared).
    // `errorText`, when given, gets the database's text of the failure.
    bool tryExecute(const std::string& sql, const fb::Params& params, std::vector<std::string>& failedLines,
                    std::string* errorText = nullptr);
    bool tryExecute(RowWriter& writer, const fb::Params& params, std::vector<std::string>& failedLines,
                    std::string* errorText = nullptr);
    // Counts a refused statement as a rejected record and hands it, with the
    // database's error text, to the Ui (runRejected).
    void rejected(const std::vector<std::string>& lines, const fb::Error& e);
    void rejected(const std::vector<std::string>& lines, const std::string& reason);
    // The statement's lines with the values rendered in (the text itself when
    // it cannot even be prepared).
    std::vector<std::string> renderedLines(RowWriter& writer, const fb::Params& params);
    // Commits; on failure rolls back, logs and shows the error; true on success.
    bool commit(bool retaining);
    void markFinished() { finished_ = true; }
    // The run was declined before it began: it reports no figures.
    void markDeclined() { declined_ = true; }

    RunHost& host_;
    fb::Transaction& transaction_;
    StatementCache statements_;
    bool finished_ = false;
    std::string lastError_;

    // A lock conflict on this many statements in a row, with none written in
    // between, is no bad record: another program is writing the same rows.
    // The run stops as it does when the database itself fails.
    static constexpr int kLockConflictLimit = 20;
    bool tooManyLockConflicts(const fb::Error& e);

private:
    friend class Unit;
    int lockConflicts_ = 0;
    RunSummary summary_;
    RunSummary unitStart_;
    bool declined_ = false;
    Unit* unit_ = nullptr;
    std::optional<fb::Savepoint> unitSavepoint_;
};

// A master row and the rows that depend on it (an article and its progress
// row, a document and its rows): one unit, in whole or not at all. While a
// unit is open, the first statement of it the database refuses (or whose
// values cannot be read) fails the unit: the conventions run nothing more of
// it, and when it ends everything it wrote is rolled back to where it began
// and every record read since then counts as rejected. One unit at a time.
//
//     Unit unit(run);
//     run.executeRecord(article, table) && run.executeRecord(progress, table);
//     unit.end();   // kept when nothing in it failed
class Unit {
public:
    explicit Unit(Run& run);
    ~Unit();  // not ended: rolled back
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    // Ends the unit: kept when `keep` and nothing in it failed, else rolled
    // back. True when kept.
    bool end(bool keep = true);
    bool failed = false;

private:
    Run& run_;
    bool kept_ = false;
};

inline bool Run::unitFailed() const { return unit_ && unit_->failed; }

class TolerantImport : public Run {
public:
    // Clears MemoLog, sets ProgressDati to 0 and the decimal separator to ".".
    explicit TolerantImport(RunHost& host);
    TolerantImport(RunHost& host, fb::Transaction& transaction);
    ~TolerantImport() override;

    // Executes with bound values; a failure logs "Errore interno: " followed by
    // the statement's lines with the values rendered in, and returns false.
    // With a reference line (a command's own heading for its failures), that
    // line is logged instead of "Errore interno: ", then every statement line.
    bool execute(const std::string& sql, const fb::Params& params, const std::string& reference = {});
    bool execute(RowWriter& writer, const fb::Params& params, const std::string& reference = {});
    // Logs a statement that could not be run (its values could not be read)
    // in the same form as a failed execute.
    void logFailure(RowWriter& writer, const fb::Params& params, const std::string& reference = {});
    // Writes the current `record` through `writer`. A value that cannot be
    // read (a field the engine cannot read, a date that is not a date)
    // rejects the record like a statement the database refuses: the
    // statement is logged in the same form, then the reason naming the field
    // and its value; nothing is executed and false is returned.
    bool executeRecord(RowWriter& writer, legacy::Cursor& record, std::initializer_list<Supplied> supplied = {},
                       const std::string& reference = {});
    bool executeRecord(RowWriter& writer, legacy::Cursor& record, std::span<const Supplied> supplied,
                       const std::string& reference = {});
    // Full commit, separator back to ",", then `message` (information box).
    bool finish(const std::string& message = "Importazione completata");

private:
    std::optional<DecimalSeparatorScope> separator_;
};

class StopAtFirstErrorImport : public Run {
public:
    // Clears MemoLog and sets ProgressDati to 0; the separator is left alone.
    explicit StopAtFirstErrorImport(RunHost& host);

    // On failure: "Errore interno:" and the statement's lines logged, the run
    // rolled back, ProgressDati 0, error box "Elaborazione fallita"; returns
    // false and the caller stops.
    bool execute(const std::string& sql, const fb::Params& params);
    bool execute(RowWriter& writer, const fb::Params& params);
    bool finish(const std::string& message = "Importazione completata");

private:
    bool failed(const std::vector<std::string>& lines);
};

// Reset, copy and generator (bills of materials and kits). The reset and the
// generator step are essential: a failure logs "Errore interno:" and the
// statement's lines, rolls the whole run back at once, sets ProgressDati to 0
// and shows "Elaborazione fallita" (the caller stops). A copied row that is
// refused is logged the same way and the copy goes on. The decimal separator
// is left alone. One commit at the end, then "Importazione completata".
class ResetCopyImport : public Run {
public:
    // Clears MemoLog and sets ProgressDati to 0.
    explicit ResetCopyImport(RunHost& host);

    bool essential(const std::string& sql, const fb::Params& params = {});
    // An essential query of one number (the first column of its first row, 0
    // when no row); nothing after the failure path.
    std::optional<long long> essentialNumber(const std::string& sql);
    bool row(RowWriter& writer, const fb::Params& params);
    // Ends without success: `line` logged, the run rolled back, ProgressDati
    // 0, "Elaborazione fallita".
    void fail(const std::string& line);
    bool finish(const std::string& message = "Importazione completata");

private:
    bool failed(const std::vector<std::string>& lines);
};

// All-or-nothing transfer of a code table. The constructor asks "Avviare
// l'elaborazione?"; on Yes the progress dialog opens with "Sincronizzazione
// dati" and the step text. The reset and the copy run in one transaction:
// the first failing statement logs "Errore interno esecuzione script SQL:",
// the statement and an empty line, rolls the run back (retaining) and shows
// "Elaborazione fallita". "Annulla" stops the copy after the record in hand
// and the run is rolled back at once. The dialog is closed on every path.
class Transfer : public Run {
public:
    Transfer(RunHost& host, const std::string& step);
    ~Transfer() override;

    // False when the confirmation was answered No: nothing else happens.
    bool started() const { return started_; }

    // Executes with bound values; on failure runs the failure path above and
    // returns false (the caller stops).
    bool execute(const std::string& sql, const fb::Params& params);
    bool execute(RowWriter& writer, const fb::Params& params);
    // Once per record: lets pending events through and reads the dialog's
    // cancel flag (true once "Annulla" was pressed).
    bool cancelRequested();
    // Dialog bar = round(done / total * 100).
    void dialogProgress(long long done, long long total);
    // Ends without success: rollback of the run, dialog closed, `line` (when
    // not empty) logged. Used for cancel and for a legacy table that cannot be
    // read.
    void stop(const std::string& line = {});
    // Commit retaining; on success the dialog is closed and "Elaborazione
    // completata" is shown; a failed commit is reported as a failure.
    bool finish();

private:
    bool failed(const std::vector<std::string>& lines);
    void closeDialog();
    bool started_ = false;
    bool dialogOpen_ = false;
};

// The checked import. A command is a sequence of phases, each on a legacy
// table of its own, all on the run's transaction: nothing is committed unless
// the last phase ended. Values are bound in their own type (ValueForm::Native),
// a record the phase's rules leave out is logged and counted as skipped, a
// record the database refuses is logged with the phase's failure line and
// the database's text, and the others still go in.
class CheckedImport : public Run {
public:
    // Clears MemoLog.
    explicit CheckedImport(RunHost& host);

    // Logs `opening`, sets ProgressDati to 0, the counters to 0 and opens
    // `file` in `folderPath`. When it cannot be opened: `openFailure` and the
    // engine's text logged, every phase rolled back, ProgressDati 0, error box
    // "Elaborazione interrotta"; false (the command ends).
    bool beginPhase(const std::string& opening, legacy::Table& table, const std::string& folderPath,
                    const std::string& file, const std::string& openFailure);
    // Once per legacy record, before its rules: counts it, ProgressDati =
    // round(record number / record count * 100).
    void nextRecord(legacy::Table& table);
    // The record is left out: its line logged, counted as skipped.
    void skip(const std::string& line);
    // Executes with bound values. On failure `failure` and the database's
    // text are logged, the record counted as failed; false.
    bool execute(RowWriter& writer, const fb::Params& params, const std::string& failure);
    bool execute(const std::string& sql, const fb::Params& params, const std::string& failure);
    // `closing`, then the four counters ("###,###,##0") and an empty line.
    void endPhase(const std::string& closing);
    // Commit, ProgressDati 0, then `message` (information box).
    bool finish(const std::string& message = "Import effettuato");

    struct Counters {
        long long read = 0, skipped = 0, imported = 0, failed = 0;
    };
    const Counters& counters() const { return counters_; }

private:
    bool failed(const std::string& failure);
    Counters counters_;
};

// The lines of a statement as a log shows it: its text with `params` rendered in.
std::vector<std::string> statementLines(fb::Statement* statement, const std::string& sql, const fb::Params& params);

}  // namespace brivona::contract
