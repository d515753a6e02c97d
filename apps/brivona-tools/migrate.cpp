#include "migrate.h"

#include <dirent.h>
#include <unistd.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/paths.h"
#include "common/text.h"
#include "firebird/firebird.h"
#include "session/location.h"
#include "session/tabx.h"

namespace brivona::migrate {

using runner::kFailed;
using runner::kOk;
using runner::kRejected;
using runner::kUsage;

// --- the plan -------------------------------------------------------------------------

namespace {

// One plan line parsed exactly as the runner parses a tool's command line.
std::optional<std::string> parseStep(const std::vector<std::string>& words, PlanStep& step) {
    CLI::App app{"passo"};
    app.allow_extras();
    std::vector<runner::ToolOptions> toolApps;
    toolApps.reserve(tools().size());
    runner::addToolSubcommands(app, toolApps);
    app.require_subcommand(1, 1);
    if (!toolByCommand(words.front())) return "TOOL sconosciuto: " + words.front();
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& e) {
        const std::string what = e.what();
        const std::string option = what.substr(0, what.find(':'));
        if (option == "--set") return std::string("--set vuole CONTROLLO=VALORE");
        return option + " vuole un valore";
    } catch (const CLI::ParseError& e) {
        return std::string(e.what());
    }
    if (const auto rest = app.remaining(); !rest.empty())
        return startsWith(rest.front(), "-") ? "opzione sconosciuta: " + rest.front()
                                             : "argomento non previsto: " + rest.front();
    for (const auto& t : toolApps) {
        if (!t.app->parsed()) continue;
        step.kind = t.kind;
        if (auto error = runner::toolSteps(t, step.steps)) return error;
        bool command = false;
        for (const auto& s : step.steps) command = command || s.kind == runner::Step::Command;
        if (!command) return std::string("manca il COMANDO");
        return std::nullopt;
    }
    return std::string("manca il TOOL");
}

}  // namespace

std::string shownText(std::string_view text) {
    std::string out;
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::variant<std::vector<PlanStep>, std::string> readPlan(const std::string& path) {
    const std::string file = resolvePath(path);
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return "piano non leggibile: " + path;
    if (!S_ISREG(info.st_mode)) return "il piano non e' un file di testo: " + path;
    std::ifstream in(file, std::ios::binary);
    if (!in) return "piano non leggibile: " + path;
    std::vector<PlanStep> plan;
    std::string text;
    int number = 0;
    for (;;) {
        // One line, never longer than kMaxPlanLine: a file that is not a
        // plan is refused before it is read whole.
        text.clear();
        bool ended = false;
        for (int c; (c = in.get()) != EOF;) {
            if (c == '\n') {
                ended = true;
                break;
            }
            if (c == 0) return path + ":" + std::to_string(number + 1) + ": il piano non e' un file di testo";
            if (text.size() >= kMaxPlanLine)
                return path + ":" + std::to_string(number + 1) + ": riga piu' lunga di " +
                       std::to_string(kMaxPlanLine) + " caratteri";
            text += static_cast<char>(c);
        }
        if (!ended && text.empty()) break;
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        const std::string line = trim(text);
        if (line.empty() || line[0] == '#') continue;
        PlanStep step;
        step.line = number;
        step.text = shownText(line);
        step.number = static_cast<int>(plan.size()) + 1;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        const auto words = splitArguments(line);
        if (!words) return where + "virgolette non chiuse";
        if (auto error = parseStep(*words, step)) return where + shownText(*error);
        step.words = *words;
        plan.push_back(std::move(step));
    }
    if (plan.empty()) return "il piano non ha passi: " + path;
    return plan;
}

std::optional<std::string> checkPlan(std::vector<PlanStep>& plan, int user, int windowId,
                                     const ParameterOverrides* overrides) {
    std::map<ToolKind, std::unique_ptr<TToolWindow>> windows;
    ScriptedUi quiet;
    for (PlanStep& step : plan) {
        auto& window = windows[step.kind];
        if (!window) window = launchTool(step.kind, user, windowId, quiet, nullptr, nullptr, overrides);
        // A tool that cannot be launched fails at its step, as a launch does.
        if (!window) continue;
        const std::string where = "passo " + std::to_string(step.number) + " (riga " + std::to_string(step.line) + "): ";
        std::vector<std::string> secrets;
        for (const runner::Step& s : step.steps) {
            if (s.kind == runner::Step::Command) {
                const auto names = window->commandsFor(s.a);
                if (names.empty()) return where + "comando sconosciuto per " + toolInfo(step.kind).command + ": " + shownText(s.a);
                if (names.size() > 1) return where + "la didascalia \"" + shownText(s.a) + "\" indica piu' comandi";
            } else if (s.kind == runner::Step::Set) {
                const Control* c = window->controls().find(s.a);
                if (!c) return where + "controllo sconosciuto per " + toolInfo(step.kind).command + ": " + shownText(s.a);
                if (c->password) secrets.push_back(s.a);
            }
        }
        if (secrets.empty()) continue;
        // The text shown and reported never carries a password typed in the plan.
        std::string masked;
        for (std::string word : step.words) {
            for (const auto& name : secrets)
                if (startsWith(word, name + "=")) word = name + "=***";
            if (!masked.empty()) masked += ' ';
            masked += word.find_first_of(" \t") == std::string::npos ? word : "\"" + word + "\"";
        }
        step.text = shownText(masked);
    }
    // Windows of the check are dropped without closing them: closing would
    // save their settings.
    return std::nullopt;
}

// --- the company database -----------------------------------------------------------------

namespace {

std::string now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &tm);
    return text;
}

std::string stamp() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return text;
}

// The rows of every user table, in one statement (one column per table), on
// a fresh read-only snapshot. Names come from the database's own catalogue.
TableCounts countRows(fb::Database& db) {
    TableCounts counts;
    fb::Transaction tr(db, {"isc_tpb_concurrency", "isc_tpb_nowait", "isc_tpb_read"});
    std::vector<std::string> names;
    {
        fb::Statement q(tr,
                        "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS\n"
                        "WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL AND RDB$RELATION_TYPE = 0\n"
                        "ORDER BY 1");
        q.execute();
        while (q.next()) names.push_back(q.asString(0));
    }
    if (!names.empty()) {
        std::string sql = "SELECT";
        for (size_t i = 0; i < names.size(); ++i)
            sql += std::string(i ? "," : "") + "\n(SELECT COUNT(*) FROM \"" + replaceAll(names[i], "\"", "\"\"") + "\")";
        sql += "\nFROM RDB$DATABASE";
        fb::Statement q(tr, sql);
        q.execute();
        if (q.next())
            for (size_t i = 0; i < names.size(); ++i) counts[names[i]] = q.asInt64(static_cast<int>(i));
    }
    tr.commit();
    return counts;
}

// The company database file the user's "Archivio" names, found by the
// database-location procedure without attaching to it (an attachment writes
// to the file's header page); empty when it is not a local file.
std::string localDatabaseFile(const std::string& archivio) {
    // Folder and file name as the session splits the parameter.
    const size_t p = archivio.find_last_of("\\/:");
    const std::string folder = p == std::string::npos ? std::string() : archivio.substr(0, p + 1);
    const std::string file = p == std::string::npos ? archivio : archivio.substr(p + 1);
    std::string found;
    OpzioniApertura options;
    options.tentativo = [&](fb::Database&, const std::string& name) {
        const auto native = firebirdName(name);
        if (haServer(name) || !native || !fileExists(*native)) return EsitoTentativo::Fallito;
        found = resolvePath(*native);
        return EsitoTentativo::Aperto;
    };
    ScriptedUi quiet;  // questions answered No, nothing shown
    fb::Database unused;
    ApriDatabase(unused, folder, file, "", "", quiet, options);
    return found;
}

// The processes of this machine that hold the file open (the embedded engine
// of a tool, a local Firebird server).
std::vector<std::string> processesHolding(const std::string& path) {
    std::vector<std::string> holders;
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return holders;
    const std::string self = std::to_string(::getpid());
    std::error_code ec;
    for (const auto& proc : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = proc.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
        std::error_code fdError;
        for (const auto& fd : std::filesystem::directory_iterator(proc.path() / "fd", fdError)) {
            struct stat s {};
            if (::stat(fd.path().c_str(), &s) == 0 && s.st_dev == target.st_dev && s.st_ino == target.st_ino) {
                holders.push_back(pid);
                break;
            }
        }
    }
    return holders;
}

// The dry run's copy of the company database.
//
// A plain copy of the file, made only when no process of this machine holds
// it open, rather than Firebird's backup and restore (gbak): a backup attaches
// to the database, and an attachment writes the database's header page (next
// transaction, attachment number), so the real file would not stay
// byte-for-byte as it was; a restore also rebuilds every page and index,
// which takes far longer than copying the file. A file nobody has open is
// consistent as it lies on disk, so its copy is an exact, working database.
// A database reached through a server, or one some process holds open, is
// not copied: the dry run stops with a message instead.
std::optional<std::string> copyDatabase(const std::string& source, const std::string& target, std::string& problem) {
    auto busy = [&] {
        const auto holders = processesHolding(source);
        if (holders.empty()) return false;
        problem = "l'archivio " + source + " e' aperto da altri processi (pid " + join(holders, ", ") +
                  "): chiuderli prima della prova";
        return true;
    };
    if (busy()) return std::nullopt;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
    struct stat before {};
    ::stat(source.c_str(), &before);
    if (!std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, ec)) {
        problem = "copia dell'archivio non riuscita: " + target + ": " + ec.message();
        return std::nullopt;
    }
    struct stat after {};
    ::stat(source.c_str(), &after);
    // Opened or written while it was copied: the copy is not trusted.
    if (busy() || after.st_size != before.st_size || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
        if (problem.empty()) problem = "l'archivio " + source + " e' cambiato durante la copia";
        std::filesystem::remove(target, ec);
        return std::nullopt;
    }
    return target;
}

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return replaceAll(text, ".", ",");
}

bool stopsAfter(StopOn stopOn, int status) {
    switch (stopOn) {
        case StopOn::Never: return false;
        case StopOn::Rejected: return status != kOk;
        case StopOn::Failed: return runner::severity(status) >= runner::severity(kFailed);
    }
    return false;
}

std::string jsonPathFor(const std::string& html) {
    std::filesystem::path p(html);
    if (p.extension() == ".html" || p.extension() == ".htm") return p.replace_extension(".json").string();
    return html + ".json";
}

// Written whole under a temporary name, then renamed: a report that could
// not be written (a full disk) never leaves a file cut short in its place.
bool writeFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp~";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

// --- the run -------------------------------------------------------------------------------

int runMigration(const Options& options) {
    auto usage = [](const std::string& text) {
        std::cerr << "brivona-tools: " << text << "\n";
        return kUsage;
    };
    auto read = readPlan(options.plan);
    if (auto* error = std::get_if<std::string>(&read)) return usage(*error);
    std::vector<PlanStep> plan = std::get<std::vector<PlanStep>>(std::move(read));
    if (options.from < 1 || options.from > static_cast<int>(plan.size()))
        return usage("--from vuole un passo da 1 a " + std::to_string(plan.size()));

    Migration m;
    m.options = options;
    m.started = now();
    const auto start = std::chrono::steady_clock::now();

    runner::ProgressLine progressLine;
    ScriptedUi quiet;
    quiet.setEcho([](const std::string& line) { std::cout << line << "\n"; });
    // The plan's own session on the company database: its row counts, and an
    // attachment kept for the whole plan, so that the database stays open
    // between the steps' windows.
    auto counting = std::make_unique<TTabXForm>(quiet, 0);
    ParameterOverrides overrides;
    try {
        counting->SetUserPerNum(options.user);
        std::string archivio = counting->CaricaParametro("Archivio");
        if (options.dryRun) {
            const std::string real = localDatabaseFile(archivio);
            if (real.empty()) return usage("prova non possibile: l'archivio \"" + archivio + "\" non e' un file locale esistente");
            std::string problem;
            const std::string target = hostFolder() + "prove/" + std::filesystem::path(real).stem().string() + "-" +
                                       stamp() + std::filesystem::path(real).extension().string();
            const auto copy = copyDatabase(real, target, problem);
            if (!copy) return usage("prova non possibile: " + problem);
            m.original = real;
            archivio = *copy;
            overrides["Archivio"] = archivio;
            std::cout << "[migrazione] prova su una copia dell'archivio: " << archivio << "\n";
        }
        counting->Inserisci("SFT", "Archivio", "", archivio, "", "", "", "", std::to_string(options.user));
        counting->ConnettiDatabase1("Archivio");
        if (!counting->IBDatabase1.connected()) return usage("archivio non raggiungibile: " + archivio);
        m.database = counting->IBDatabase1.name();
        m.initial = countRows(counting->IBDatabase1);
    } catch (const std::exception& e) {
        return usage(std::string("avvio della migrazione non riuscito: ") + e.what());
    }
    // Every step's commands and controls are checked before the first runs:
    // a malformed plan runs nothing.
    if (auto problem = checkPlan(plan, options.user, options.windowId, overrides.empty() ? nullptr : &overrides))
        return usage(options.plan + ": " + *problem);

    TableCounts current = m.initial;
    const int total = static_cast<int>(plan.size());
    for (const PlanStep& step : plan) {
        StepRecord& r = m.steps.emplace_back();
        r.step = &step;
        if (step.number < options.from || m.stoppedAt) continue;
        r.ran = true;
        std::cout << "[passo " << step.number << "/" << total << "] " << step.text << "\n" << std::flush;
        const auto stepStart = std::chrono::steady_clock::now();
        runner::RunnerUi ui(progressLine, [&r](const std::string& line) { r.lines.push_back(line); });
        const runner::ToolRun run = runner::runTool(step.kind, options.user, options.windowId, step.steps, ui,
                                                    progressLine, overrides.empty() ? nullptr : &overrides);
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStart).count();
        r.status = run.status;
        r.commands = run.commands;
        r.notes = run.notes;
        r.rejected = ui.rejectedRecords();
        r.total.completed = !r.commands.empty();
        for (const auto& c : r.commands) {
            r.total.read += c.figures.read;
            r.total.written += c.figures.written;
            r.total.rejected += c.figures.rejected;
            r.total.completed = r.total.completed && c.figures.completed;
        }
        r.before = current;
        try {
            current = countRows(counting->IBDatabase1);
        } catch (const std::exception& e) {
            r.notes.push_back(std::string("conteggio delle righe non riuscito: ") + e.what());
        }
        r.after = current;
        const bool completed = run.status == kOk || run.status == kRejected;
        std::cout << "[passo " << step.number << "] letti " << r.total.read << ", scritti " << r.total.written
                  << ", scartati " << r.total.rejected << ", tempo " << seconds(r.seconds) << " s, esito "
                  << (completed ? "completato" : "fallito") << ", stato " << run.status << "\n"
                  << std::flush;
        if (runner::severity(run.status) > runner::severity(m.status)) m.status = run.status;
        if (stopsAfter(options.stopOn, run.status) && step.number < total) m.stoppedAt = step.number;
    }
    m.final = current;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    counting.reset();

    int ran = 0;
    for (const auto& r : m.steps) ran += r.ran ? 1 : 0;
    std::cout << "[migrazione] passi eseguiti " << ran << " di " << total << ", tempo " << seconds(m.seconds)
              << " s, stato " << m.status << "\n";
    if (m.stoppedAt)
        std::cout << "[migrazione] piano fermato al passo " << m.stoppedAt << ": per riprendere --from "
                  << m.stoppedAt << "\n";
    if (options.dryRun)
        std::cout << "[migrazione] prova: archivio reale non toccato (" << m.original << "), dati in " << m.database
                  << "\n";
    if (options.report) {
        const std::string json = jsonPathFor(*options.report);
        if (!writeFile(*options.report, reportHtml(m)) || !writeFile(json, reportJson(m))) {
            std::cerr << "brivona-tools: report non scritto: " << *options.report << "\n";
            return runner::severity(m.status) >= runner::severity(kFailed) ? m.status : kFailed;
        }
        std::cout << "[migrazione] report: " << resolvePath(*options.report) << "\n";
        std::cout << "[migrazione] dati del report: " << resolvePath(json) << "\n";
    }
    std::cout << std::flush;
    return m.status;
}

}  // namespace brivona::migrate
