// A whole migration in one process: a plan of runner steps, run in order with
// the same launch as the entry points, each with its figures, the log lines it
// printed, the records the database refused and the row counts of the company
// tables before and after; a report (HTML and JSON) of it all; a dry run on a
// copy of the company database.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runner.h"

namespace brivona::migrate {

// One line of a plan: `TOOL [--set C=V]... [--answer A] [--yes] [--file F] COMMAND...`
struct PlanStep {
    int number = 0;  // 1-based, in plan order
    int line = 0;    // line of the plan file
    std::string text;  // as shown and reported: control characters escaped, passwords masked
    std::vector<std::string> words;  // the line split as a command line
    ToolKind kind{};
    std::vector<runner::Step> steps;
};

// Reads a plan: one step a line, `#` starts a comment line, blank lines are
// ignored. The steps, or an Italian message naming the file and line.
// A plan must be a regular text file with lines of at most kMaxPlanLine
// characters; control characters of a line are shown escaped (\x07).
constexpr std::size_t kMaxPlanLine = 64 * 1024;
std::variant<std::vector<PlanStep>, std::string> readPlan(const std::string& path);
// Launches each tool of the plan once and checks that every command of its
// steps names one button and every --set names a control of its window;
// masks the values of password controls in the steps' text. The first
// problem, or nothing.
std::optional<std::string> checkPlan(std::vector<PlanStep>& plan, int user, int windowId,
                                     const ParameterOverrides* overrides);
// `text` with control characters written as \xNN.
std::string shownText(std::string_view text);

enum class StopOn { Rejected, Failed, Never };

struct Options {
    std::string plan;
    std::optional<std::string> report;  // HTML file; the JSON goes beside it (.json)
    bool dryRun = false;
    int from = 1;
    StopOn stopOn = StopOn::Failed;
    int user = 0;
    int windowId = 0;
};

// Rows of each company table (user tables, by name).
using TableCounts = std::map<std::string, long long>;

struct StepRecord {
    const PlanStep* step = nullptr;
    bool ran = false;
    int status = runner::kOk;
    RunSummary total;  // the commands' figures added up
    double seconds = 0;
    std::vector<runner::CommandFigures> commands;
    std::vector<RejectedRecord> rejected;
    std::vector<std::string> lines;  // everything the step printed, in order
    std::vector<std::string> notes;  // what the runner said about the step
    TableCounts before, after;
};

struct Migration {
    Options options;
    std::string started;  // dd/mm/yyyy hh:nn:ss
    std::string database;  // the company database the plan ran on
    std::string original;  // dry run: the real company database, left untouched
    double seconds = 0;
    int status = runner::kOk;
    int stoppedAt = 0;  // the step after which the plan stopped (0: it ran to its end)
    std::vector<StepRecord> steps;  // every step of the plan, run or not
    TableCounts initial, final;
};

// Runs `options.plan`; prints every step's output, its summary line and at the
// end where the report was written. The exit status is the worst step's.
int runMigration(const Options& options);

// The report: a self-contained HTML page and the same figures as JSON.
std::string reportHtml(const Migration& m);
std::string reportJson(const Migration& m);

}  // namespace brivona::migrate
