// The runner's core, shared by a tool run on the command line and by each
// step of a migration plan: the steps of a tool run, the scripted Ui that
// prints what the window shows, and the run of one tool from launch to close
// with its exit status.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/scripted_ui.h"
#include "entry/launch.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace brivona::runner {

// Exit status: every command completed with nothing rejected; a command did
// not complete or an error box was shown; usage error or failed launch;
// every command completed but records were rejected.
constexpr int kOk = 0, kFailed = 1, kUsage = 2, kRejected = 3;

// How bad an exit status is: ok < rejected < failed < usage / launch failed.
int severity(int status);

// NAME=VALUE with a non-empty name.
std::optional<std::pair<std::string, std::string>> assignment(const std::string& text);

// One step of a tool run, in command-line order.
struct Step {
    enum Kind { Set, AnswerStep, AllYes, File, Command } kind;
    std::string a, b;
};

// The options of a tool's subcommand, kept in the order they were given.
struct ToolOptions {
    ToolKind kind;
    CLI::App* app;
    CLI::Option *set, *answer, *yes, *file, *commands;
    std::vector<std::string> sets, answers, files, commandNames;
};

// One subcommand per tool on `app`, all with the same options; `out` must
// have room reserved (its elements are referenced by the options).
void addToolSubcommands(CLI::App& app, std::vector<ToolOptions>& out);

// The steps of a tool run in command-line order; an Italian usage message on
// a bad value.
std::optional<std::string> toolSteps(const ToolOptions& t, std::vector<Step>& steps);

// "[riepilogo] COMMAND: letti N, scritti N, scartati N, esito completato|fallito"
std::string summaryLine(const std::string& command, const RunSummary& s);

// One line on standard error while a command runs, when standard error is a
// terminal: the command, the window's progress value, the records read and
// the time elapsed. Erased before any output line and when the command ends.
class ProgressLine {
public:
    ProgressLine();
    void begin(const std::string& command);
    void percent(int p);
    void read(long long n);
    void update();  // redraws at most a few times a second
    void erase();
    void end();

private:
    using Clock = std::chrono::steady_clock;
    void draw(Clock::time_point now);

    bool enabled_;
    bool active_ = false;
    bool drawn_ = false;
    std::string command_;
    int percent_ = -1;
    long long read_ = 0;
    Clock::time_point start_, lastDraw_;
};

// The scripted Ui of the runner: prints every line it records (and passes it
// to `tap` when set) and feeds the progress line.
class RunnerUi : public ScriptedUi {
public:
    explicit RunnerUi(ProgressLine& line, std::function<void(const std::string&)> tap = {});
    void print(const std::string& text);
    void progress(const std::string& control, int percent) override;
    void infoProgress(int percent) override;
    void processEvents() override;
    void runProgress(const RunSummary& figures) override;

private:
    ProgressLine& line_;
    std::function<void(const std::string&)> tap_;
};

// The figures of one command of a tool run (only commands that ran an
// import, reset or export have them).
struct CommandFigures {
    std::string command;
    RunSummary figures;
};

struct ToolRun {
    int status = kOk;
    std::vector<CommandFigures> commands;
    // What the runner itself said (unknown command, failed launch ...), also
    // written on standard error.
    std::vector<std::string> notes;
};

// Launches the tool as its entry point does (with `overrides` replacing user
// parameters), checks every command names one button, runs the steps in
// order, prints each command's summary line, closes the window as from its
// title bar (its close button runs only when a command names it) and returns
// the exit status of the runner's contract.
ToolRun runTool(ToolKind kind, int user, int windowId, const std::vector<Step>& steps, RunnerUi& ui,
                ProgressLine& progressLine, const ParameterOverrides* overrides = nullptr);

}  // namespace brivona::runner
