/*
 * Turns a tool's command line into an ordered list of steps and drives a tool window through them,
 * while a throttled progress line on stderr shows the running command. addToolSubcommands
 * registers one subcommand per tool. toolSteps replays that subcommand's options in the order they
 * were typed. runTool launches the window, checks every command name first, then applies settings,
 * queued answers and files in order, and adds up the run summaries the ui collected during each
 * command. RunnerUi links output to progress: each printed line first erases the progress line, so
 * stdout text and the stderr line never share a terminal row.
 */
#include "runner.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <map>

#include "common/text.h"
#include "common/toolwindow.h"

namespace brivona::runner {

// Ranks statuses so the worst can be found by comparison. Any code other than the three known ones
// ranks above kFailed, so a usage error outranks a failure.
int severity(int status) {
    switch (status) {
        case kOk: return 0;
        case kRejected: return 1;
        case kFailed: return 2;
        default: return 3;
    }
}

// --- the command line of a tool ------------------------------------------------------

std::optional<std::pair<std::string, std::string>> assignment(const std::string& text) {
    // Splits at the first '=' only, so "NOTE=a=b" gives control "NOTE" and value "a=b". No '=' or
    // an empty name ("=x") is refused, while an empty value ("C=") is accepted.
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return std::nullopt;
    return std::make_pair(text.substr(0, eq), text.substr(eq + 1));
}

// Appends one ToolOptions to out per entry of tools(), in that order. Each keeps pointers to its
// own options, which toolSteps compares against. allow_extra_args(false) makes each --set,
// --answer or --file take exactly one value per occurrence.
void addToolSubcommands(CLI::App& app, std::vector<ToolOptions>& out) {
    for (const auto& d : tools()) {
        ToolOptions& t = out.emplace_back();
        t.kind = d.kind;
        t.app = app.add_subcommand(d.command)->fallthrough();
        t.set = t.app->add_option("--set", t.sets)->allow_extra_args(false);
        t.answer = t.app->add_option("--answer", t.answers)->allow_extra_args(false);
        t.yes = t.app->add_flag("--yes");
        t.file = t.app->add_option("--file", t.files)->allow_extra_args(false);
        t.commands = t.app->add_option("COMANDO", t.commandNames);
    }
}

std::optional<std::string> toolSteps(const ToolOptions& t, std::vector<Step>& steps) {
    // parse_order() lists an option once per occurrence, while results() holds its values in
    // order. seen counts the occurrences met so far, so the i-th appearance is paired with the
    // i-th value. For "--set A=1 RUN --set B=2" the steps are Set A, Command RUN, Set B.
    std::map<const CLI::Option*, size_t> seen;
    for (const CLI::Option* o : t.app->parse_order()) {
        const size_t i = seen[o]++;
        const auto& results = o->results();
        const std::string value = i < results.size() ? results[i] : std::string();
        if (o == t.set) {
            auto a = assignment(value);
            if (!a) return "--set vuole CONTROLLO=VALORE";
            steps.push_back({Step::Set, a->first, a->second});
        } else if (o == t.answer) {
            // Case is ignored and the lowercase form is stored; runTool maps exactly "yes", "no"
            // and "ok", and anything else to Cancel.
            const std::string r = toLower(value);
            if (r != "yes" && r != "no" && r != "ok" && r != "cancel") return "--answer vuole yes, no, ok o cancel";
            steps.push_back({Step::AnswerStep, r, {}});
        } else if (o == t.yes) {
            steps.push_back({Step::AllYes, {}, {}});
        } else if (o == t.file) {
            steps.push_back({Step::File, value, {}});
        } else if (o == t.commands) {
            steps.push_back({Step::Command, value, {}});
        }
    }
    return std::nullopt;
}

// Printed through the ui after each command that reported runs, so it also reaches the log tap.
std::string summaryLine(const std::string& command, const RunSummary& s) {
    return "[riepilogo] " + command + ": letti " + std::to_string(s.read) + ", scritti " + std::to_string(s.written) +
           ", scartati " + std::to_string(s.rejected) + ", esito " + (s.completed ? "completato" : "fallito");
}

// --- the progress line ----------------------------------------------------------

ProgressLine::ProgressLine() : enabled_(::isatty(STDERR_FILENO) == 1) {}

// Resets the figures for a new command. The line is active only if stderr was a terminal when the
// ProgressLine was built. Calls before begin or after end draw nothing.
void ProgressLine::begin(const std::string& command) {
    command_ = command;
    percent_ = -1;
    read_ = 0;
    active_ = enabled_;
    start_ = Clock::now();
    lastDraw_ = {};
}

void ProgressLine::percent(int p) {
    percent_ = p;
    update();
}

void ProgressLine::read(long long n) {
    read_ = n;
    update();
}

void ProgressLine::update() {
    if (!active_) return;
    const auto now = Clock::now();
    // Redraws at most once every 100 ms while something is on screen. After erase clears drawn_,
    // the next update draws at once.
    if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    draw(now);
}

void ProgressLine::erase() {
    if (!drawn_) return;
    // A carriage return followed by erase-to-end-of-line blanks the row in place, without a
    // newline.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}

void ProgressLine::end() {
    erase();
    active_ = false;
}

// Produces e.g. "IMPORTA  42%  letti 1200  1:05". The percentage is left out while percent_ is
// still -1 from begin. The temporary from to_string lives until the snprintf call ends, so its
// c_str stays valid.
void ProgressLine::draw(Clock::time_point now) {
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
    char figures[96];
    std::snprintf(figures, sizeof figures, "%s  letti %lld  %lld:%02lld",
                  percent_ >= 0 ? (std::to_string(percent_) + "%").c_str() : "", read_, seconds / 60, seconds % 60);
    std::string line = command_ + "  " + figures;
    winsize ws{};
    // Cuts the line to one column less than the terminal width, so the cursor never wraps and the
    // next "\r" still returns to the start of the same row.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1 && line.size() >= ws.ws_col)
        line = utf8Left(line, ws.ws_col - 1);
    std::fputs(("\r\033[K" + line).c_str(), stderr);
    std::fflush(stderr);
    drawn_ = true;
}

// --- the runner's Ui -----------------------------------------------------------------

RunnerUi::RunnerUi(ProgressLine& line, std::function<void(const std::string&)> tap)
    : line_(line), tap_(std::move(tap)) {
    // Echoed text from the base ui goes through print, so it also clears the progress line and
    // reaches the tap.
    setEcho([this](const std::string& text) { print(text); });
}

// Erases the progress line before writing, so output never lands after a half-drawn line. tap_,
// when set, gets each line after it has been flushed.
void RunnerUi::print(const std::string& text) {
    line_.erase();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (tap_) tap_(text);
}

// Keeps the base behaviour and also shows the percentage on the progress line; infoProgress does
// the same.
void RunnerUi::progress(const std::string& control, int percent) {
    ScriptedUi::progress(control, percent);
    line_.percent(percent);
}

void RunnerUi::infoProgress(int percent) {
    ScriptedUi::infoProgress(percent);
    line_.percent(percent);
}

void RunnerUi::processEvents() {
    ScriptedUi::processEvents();
    line_.update();
}

// Only the read count of the running figures reaches the line.
void RunnerUi::runProgress(const RunSummary& figures) { line_.read(figures.read); }

// --- a tool run ---------------------------------------------------------------------

namespace {

// After a command: every visible grid of the window, as a tab-separated
// header of its column names and one line per row.
void printGrids(const TToolWindow& window, ScriptedUi& ui) {
    // A closed window is not asked for its controls.
    if (window.closed()) return;
    for (const Control* c : window.controls().all())
        if (c->kind == ControlKind::Grid && c->visible) ui.showGrid(*c);
}

// The figures of every run a command made, added up.
struct CommandOutcome {
    bool ran = false;  // at least one run reported
    RunSummary total;
};

// The ui's summaries accumulate across all commands, so only those from index first belong to this
// command. completed starts true and is ANDed over them. With no new summaries, ran stays false
// and the caller prints nothing.
CommandOutcome outcomeSince(const ScriptedUi& ui, size_t first) {
    CommandOutcome o;
    const auto& all = ui.runSummaries();
    o.total.completed = true;
    for (size_t i = first; i < all.size(); ++i) {
        o.ran = true;
        o.total.read += all[i].read;
        o.total.written += all[i].written;
        o.total.rejected += all[i].rejected;
        o.total.completed = o.total.completed && all[i].completed;
    }
    return o;
}

}  // namespace

// Rejects bad command names before any step runs, so a typo changes nothing. note prints the
// message, records it, sets the status and returns a copy of result.
ToolRun runTool(ToolKind kind, int user, int windowId, const std::vector<Step>& steps, RunnerUi& ui,
                ProgressLine& progressLine, const ParameterOverrides* overrides) {
    ToolRun result;
    auto note = [&](const std::string& text, int status) {
        std::cerr << "brivona-tools: " << text << "\n";
        result.notes.push_back(text);
        result.status = status;
        return result;
    };
    // A tool that cannot be launched gives a usage status and runs nothing.
    auto window = launchTool(kind, user, windowId, ui, nullptr, nullptr, overrides);
    if (!window) return note("avvio di " + std::string(toolInfo(kind).command) + " non riuscito", kUsage);

    // Every command must name one button of this window before anything runs.
    for (const auto& s : steps) {
        if (s.kind != Step::Command) continue;
        // A name may match several buttons, for instance a shared caption. Zero matches lists the
        // window's command names; several lists the matching ones.
        const auto names = window->commandsFor(s.a);
        if (names.empty()) {
            window->close();
            return note("comando sconosciuto per " + std::string(toolInfo(kind).command) + ": " + s.a +
                            "\ncomandi disponibili: " + join(window->controls().commandNames(), " "),
                        kUsage);
        }
        if (names.size() > 1) {
            window->close();
            return note("la didascalia \"" + s.a + "\" indica piu' comandi: " + join(names, " ") +
                            " (usare il nome del pulsante)",
                        kUsage);
        }
    }

    // Collected over all commands of the tool: any incomplete run or any rejected record.
    bool incomplete = false, rejected = false;
    for (const auto& s : steps) {
        switch (s.kind) {
            case Step::Set:
                // A ControlError from setValue closes the window and ends the tool with a usage
                // status, before the remaining steps.
                try {
                    window->controls().setValue(s.a, s.b);
                } catch (const ControlError& e) {
                    window->close();
                    return note(e.what(), kUsage);
                }
                break;
            case Step::AnswerStep:
                ui.queueAnswer(s.a == "yes" ? Answer::Yes : s.a == "no" ? Answer::No : s.a == "ok" ? Answer::Ok : Answer::Cancel);
                break;
            case Step::AllYes: ui.setAnswerAllYes(true); break;
            case Step::File: ui.queueFile(s.a); break;
            case Step::Command: {
                // Marks where this command's run summaries begin in the ui's growing list.
                const size_t before = ui.runSummaries().size();
                progressLine.begin(s.a);
                const RunStatus status = window->run(s.a);
                progressLine.end();
                // The figures are printed and recorded before the window's state is checked, so a
                // command that closed its window still reports what it did.
                if (const CommandOutcome o = outcomeSince(ui, before); o.ran) {
                    ui.print(summaryLine(s.a, o.total));
                    result.commands.push_back({s.a, o.total});
                    incomplete = incomplete || !o.total.completed;
                    rejected = rejected || o.total.rejected > 0;
                }
                // The window is already closed here. The status is kFailed if an error was shown
                // or a run was incomplete, and otherwise a usage status.
                if (status == RunStatus::Closed) {
                    note("la finestra e' stata chiusa prima del comando " + s.a,
                         ui.errorShown() || incomplete ? kFailed : kUsage);
                    return result;
                }
                if (status == RunStatus::Disabled) {
                    window->close();
                    return note("il comando " + s.a + " non e' disponibile (disabilitato)", kUsage);
                }
                printGrids(*window, ui);
                break;
            }
        }
    }

    // Closed as from the title bar. A close button that does more than close
    // (the export's "Chiudi" saves its settings) runs only when a command
    // names it, as a person would press it.
    if (!window->closed()) window->close();
    window.reset();
    // A shown error or an incomplete run outranks rejected records, and rejected records outrank a
    // clean kOk.
    result.status = ui.errorShown() || incomplete ? kFailed : rejected ? kRejected : kOk;
    return result;
}

}  // namespace brivona::runner
