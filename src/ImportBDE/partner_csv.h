// What the partners' CSV imports of the workspace share: the run they go
// on. Unlike the legacy imports these commands keep the window's log, end
// with a commit retaining the transaction's context and report failures in
// lines of their own; the convention still owns the figures, the rollback
// of a run that does not reach its end, and the stop on a lost database.
#pragma once

#include <string>
#include <vector>

#include "contract/run.h"

namespace brivona::importbde {
using namespace brivona::contract;

// The filter of the file-open dialog of these commands (description|pattern pairs).
inline constexpr const char* kCsvFileFilter = "File CSV|*.csv|Tutti i file|*.*";

class CsvRun : public Run {
public:
    // The log is kept; ProgressDati is left alone.
    explicit CsvRun(RunHost& host) : Run(host) {}

    // Executes with bound values; on failure `failedLines` gets the
    // statement's lines (values rendered in), `error` the database's text,
    // the statement counts as rejected and false is returned. A lost
    // database ends the run (see run.h).
    bool execute(const std::string& sql, const fb::Params& params, std::vector<std::string>& failedLines,
                 std::string& error);
    bool execute(RowWriter& writer, const fb::Params& params, std::vector<std::string>& failedLines,
                 std::string& error);

    // The statement's lines with `params` rendered in.
    std::vector<std::string> lines(const std::string& sql, const fb::Params& params);

    // Commits what the run wrote so far (retaining) and goes on; false, with
    // the run rolled back, when the commit fails.
    bool commitSoFar();

    // Commit retaining, then `message` (information box).
    bool finish(const std::string& message);
};

}  // namespace brivona::importbde
