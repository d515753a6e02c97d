// brivona-tools: the tools of the library without windows. A tool is launched
// exactly as its entry point launches it, its commands run in order with the
// answers given on the command line, then the window is closed as a person
// would close it. Everything the window shows is printed, one line each, and
// after each command that ran an import, reset or export its summary line.
#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/paths.h"
#include "common/scripted_ui.h"
#include "common/text.h"
#include "entry/launch.h"
#include "firebird/firebird.h"
#include "session/setup.h"
#include "session/tabx.h"

#ifdef BRIVONA_HAVE_LEGACY_CLI
#include "legacy/cli.h"
#endif

namespace {

using namespace brivona;

// Exit status: every command completed with nothing rejected; a command did
// not complete or an error box was shown; usage error or failed launch;
// every command completed but records were rejected.
constexpr int kOk = 0, kFailed = 1, kUsage = 2, kRejected = 3;

const char* const kUsageText =
    "uso:\n"
    "  brivona-tools [--host-dir DIR] --user N [--window-id N] TOOL [opzioni] COMANDO...\n"
    "  brivona-tools [--host-dir DIR] setup --user N [--name NOME] [--company DITTA] [--param NOME=VALORE]...\n"
    "  brivona-tools dump-legacy CARTELLA FILE [--index NOME] [--range DA[,A]] [--where CONDIZIONE]\n"
    "  brivona-tools make-paradox FILE-DESCRIZIONE [--out CARTELLA]\n"
    "  brivona-tools [--host-dir DIR] --user N session-info [TOOL]\n"
    "  brivona-tools --help\n";

std::string helpText() {
    std::string tools;
    for (const auto& t : brivona::tools()) {
        std::string line = std::string("  ") + t.command;
        line.resize(std::max<size_t>(line.size() + 1, 22), ' ');
        tools += line + t.description + " (" + t.entryPoint + ")\n";
    }
    return "Strumenti di migrazione e scambio dati Brivona, senza finestre.\n"
           "\n"
           "TOOL (uno per punto d'ingresso della libreria):\n" +
           tools +
           "\n"
           "Opzioni generali:\n"
           "  --host-dir DIR      cartella dell'applicazione ospite (user/user.fdb, Grafica\\...);\n"
           "                      predefinita: $BRIVONA_HOST_DIR, altrimenti la cartella del programma\n"
           "  --user N            numero dell'utente (UTENTI.CODICE)\n"
           "  --window-id N       riga del registro finestre (BRIVOLOGFUNZ.IDFINESTRA) in cui\n"
           "                      scrivere l'handle; predefinita 0 (nessuna riga)\n"
           "\n"
           "Opzioni di un TOOL, applicate nell'ordine in cui compaiono:\n"
           "  --set CONTROLLO=VALORE  imposta un controllo per nome: testo; casella 1/0;\n"
           "                      testo di una combo; numero di uno spin\n"
           "  --answer R          prossima risposta a una conferma: yes | no | ok | cancel\n"
           "                      (ripetibile, nell'ordine); senza risposta: No\n"
           "  --yes               risponde si'/ok a ogni conferma\n"
           "  --file PERCORSO     prossima scelta di un file o di una cartella (ripetibile)\n"
           "  COMANDO             nome del pulsante (ButtonImpPagament) o sua didascalia (\"Pagament\");\n"
           "                      piu' comandi vengono eseguiti in ordine nella stessa finestra\n"
           "\n"
           "Uscita: ogni riga di log appena aggiunta; ogni messaggio come \"[warning] testo\",\n"
           "\"[error] testo\", \"[information] testo\", \"[confirmation] testo -> yes\"; dopo ogni\n"
           "comando che esegue un'importazione, un azzeramento o un'esportazione la riga\n"
           "\"[riepilogo] COMANDO: letti N, scritti N, scartati N, esito completato|fallito\"\n"
           "(letti: record letti dall'origine; scritti: righe scritte nel database aziendale e\n"
           "confermate; scartati: record rifiutati e riportati nel log). Un comando la cui\n"
           "conferma riceve No non esegue nulla e non ha riepilogo.\n"
           "Con lo standard error su un terminale, durante ogni comando una riga di avanzamento\n"
           "(percentuale, record letti, tempo trascorso), cancellata alla fine del comando.\n"
           "Stato d'uscita: 0 ogni comando completato senza record scartati; 3 ogni comando\n"
           "completato ma con record scartati; 1 un comando non completato (annullato, fallito,\n"
           "origine mancante) o un messaggio d'errore mostrato; 2 errore d'uso o avvio fallito.\n"
           "\n"
           "Altri comandi:\n"
           "  setup               crea user/user.fdb se manca; scrive l'utente e i suoi parametri\n"
           "  dump-legacy         stampa una tabella Paradox: intestazione con i nomi dei campi\n"
           "                      separati da tabulazioni, poi un record per riga\n"
           "  make-paradox        scrive tabelle Paradox da un file di descrizione (nella cartella\n"
           "                      di --out, altrimenti accanto al file di descrizione)\n"
           "  session-info        apre il TOOL (predefinito import-bde) come il suo punto d'ingresso e\n"
           "                      stampa cio' che vede la sessione: utente, ditta, parametri caricati,\n"
           "                      connessioni e valori aziendali (TABX)\n";
}

int usage(const std::string& message) {
    if (!message.empty()) std::cerr << "brivona-tools: " << message << "\n";
    std::cerr << kUsageText;
    return kUsage;
}

std::optional<int> number(const std::string& text) {
    auto n = textToInt(text);
    if (!n || *n < INT32_MIN || *n > INT32_MAX) return std::nullopt;
    return static_cast<int>(*n);
}

// NAME=VALUE with a non-empty name.
std::optional<std::pair<std::string, std::string>> assignment(const std::string& text) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return std::nullopt;
    return std::make_pair(text.substr(0, eq), text.substr(eq + 1));
}

// --- the progress line ----------------------------------------------------------

// One line on standard error while a command runs, when standard error is a
// terminal: the command, the window's progress value, the records read and
// the time elapsed. Erased before any output line and when the command ends.
class ProgressLine {
public:
    ProgressLine() : enabled_(::isatty(STDERR_FILENO) == 1) {}

    void begin(const std::string& command) {
        command_ = command;
        percent_ = -1;
        read_ = 0;
        active_ = enabled_;
        start_ = Clock::now();
        lastDraw_ = {};
    }
    void percent(int p) {
        percent_ = p;
        update();
    }
    void read(long long n) {
        read_ = n;
        update();
    }
    // Redraws at most a few times a second.
    void update() {
        if (!active_) return;
        const auto now = Clock::now();
        if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
        lastDraw_ = now;
        draw(now);
    }
    void erase() {
        if (!drawn_) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
    }
    void end() {
        erase();
        active_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;

    void draw(Clock::time_point now) {
        const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
        char figures[96];
        std::snprintf(figures, sizeof figures, "%s  letti %lld  %lld:%02lld",
                      percent_ >= 0 ? (std::to_string(percent_) + "%").c_str() : "", read_, seconds / 60,
                      seconds % 60);
        std::string line = command_ + "  " + figures;
        winsize ws{};
        if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1 && line.size() >= ws.ws_col)
            line = utf8Left(line, ws.ws_col - 1);
        std::fputs(("\r\033[K" + line).c_str(), stderr);
        std::fflush(stderr);
        drawn_ = true;
    }

    bool enabled_;
    bool active_ = false;
    bool drawn_ = false;
    std::string command_;
    int percent_ = -1;
    long long read_ = 0;
    Clock::time_point start_, lastDraw_;
};

// The scripted Ui of the runner: prints every line it records and feeds the
// progress line.
class RunnerUi : public ScriptedUi {
public:
    explicit RunnerUi(ProgressLine& line) : line_(line) {
        setEcho([this](const std::string& text) { print(text); });
    }
    void print(const std::string& text) {
        line_.erase();
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    void progress(const std::string& control, int percent) override {
        ScriptedUi::progress(control, percent);
        line_.percent(percent);
    }
    void infoProgress(int percent) override {
        ScriptedUi::infoProgress(percent);
        line_.percent(percent);
    }
    void processEvents() override {
        ScriptedUi::processEvents();
        line_.update();
    }
    void runProgress(const RunSummary& figures) override { line_.read(figures.read); }

private:
    ProgressLine& line_;
};

// --- tools -------------------------------------------------------------------------

// One step of a tool run, in command-line order.
struct Step {
    enum Kind { Set, AnswerStep, AllYes, File, Command } kind;
    std::string a, b;
};

// After a command: every visible grid of the window, as a tab-separated
// header of its column names and one line per row.
void printGrids(const TToolWindow& window, ScriptedUi& ui) {
    if (window.closed()) return;
    for (const Control* c : window.controls().all())
        if (c->kind == ControlKind::Grid && c->visible) ui.showGrid(*c);
}

// The figures of every run a command made, added up.
struct CommandOutcome {
    bool ran = false;  // at least one run reported
    RunSummary total;
};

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

std::string summaryLine(const std::string& command, const RunSummary& s) {
    return "[riepilogo] " + command + ": letti " + std::to_string(s.read) + ", scritti " + std::to_string(s.written) +
           ", scartati " + std::to_string(s.rejected) + ", esito " + (s.completed ? "completato" : "fallito");
}

int runTool(ToolKind kind, int user, int windowId, const std::vector<Step>& steps) {
    ProgressLine progressLine;
    RunnerUi ui(progressLine);
    auto window = launchTool(kind, user, windowId, ui);
    if (!window) {
        std::cerr << "brivona-tools: avvio di " << toolInfo(kind).command << " non riuscito\n";
        return kUsage;
    }

    // Every command must name one button of this window before anything runs.
    for (const auto& s : steps) {
        if (s.kind != Step::Command) continue;
        const auto names = window->commandsFor(s.a);
        if (names.empty()) {
            window->close();
            return usage("comando sconosciuto per " + std::string(toolInfo(kind).command) + ": " + s.a +
                         "\ncomandi disponibili: " + join(window->controls().commandNames(), " "));
        }
        if (names.size() > 1) {
            window->close();
            return usage("la didascalia \"" + s.a + "\" indica piu' comandi: " + join(names, " ") +
                         " (usare il nome del pulsante)");
        }
    }

    bool incomplete = false, rejected = false;
    for (const auto& s : steps) {
        switch (s.kind) {
            case Step::Set:
                try {
                    window->controls().setValue(s.a, s.b);
                } catch (const ControlError& e) {
                    window->close();
                    return usage(e.what());
                }
                break;
            case Step::AnswerStep:
                ui.queueAnswer(s.a == "yes" ? Answer::Yes : s.a == "no" ? Answer::No : s.a == "ok" ? Answer::Ok : Answer::Cancel);
                break;
            case Step::AllYes: ui.setAnswerAllYes(true); break;
            case Step::File: ui.queueFile(s.a); break;
            case Step::Command: {
                const size_t before = ui.runSummaries().size();
                progressLine.begin(s.a);
                const RunStatus status = window->run(s.a);
                progressLine.end();
                if (const CommandOutcome o = outcomeSince(ui, before); o.ran) {
                    ui.print(summaryLine(s.a, o.total));
                    incomplete = incomplete || !o.total.completed;
                    rejected = rejected || o.total.rejected > 0;
                }
                if (status == RunStatus::Disabled)
                    std::cerr << "brivona-tools: il comando " << s.a << " non e' disponibile (disabilitato)\n";
                if (status == RunStatus::Closed) {
                    std::cerr << "brivona-tools: la finestra e' stata chiusa prima del comando " << s.a << "\n";
                    return ui.errorShown() || incomplete ? kFailed : kUsage;
                }
                if (status == RunStatus::Disabled) {
                    window->close();
                    return kUsage;
                }
                printGrids(*window, ui);
                break;
            }
        }
    }

    // Closed as a person would: with its close button, else as from the title bar.
    if (!window->closed()) {
        if (const Control* close = window->controls().find(window->closeButton);
            close && close->isCommand() && close->enabled && close->visible)
            window->run(window->closeButton);
        if (!window->closed()) window->close();
    }
    window.reset();
    if (ui.errorShown() || incomplete) return kFailed;
    return rejected ? kRejected : kOk;
}

int runSetup(const UserSetup& given, std::optional<int> user) {
    if (!user) return usage("setup: manca --user N");
    UserSetup setup = given;
    setup.number = *user;
    try {
        setupHost(hostFolder(), setup);
    } catch (const std::exception& e) {
        std::cerr << "brivona-tools: setup non riuscito: " << e.what() << "\n";
        return kUsage;
    }
    return kOk;
}

// What a session of the tool sees once launched: user, company, the
// parameters copied into it, its connections and the company values.
int runSessionInfo(const std::vector<std::string>& rest, std::optional<int> user) {
    if (!user) return usage("session-info: manca --user N");
    if (rest.size() > 1) return usage("session-info: al massimo un TOOL");
    const auto kind = toolByCommand(rest.empty() ? "import-bde" : rest[0]);
    if (!kind) return usage("TOOL sconosciuto: " + rest[0]);
    ScriptedUi ui;
    ui.setEcho([](const std::string& line) { std::cout << line << "\n"; });
    TTabXForm* session = nullptr;
    auto window = launchTool(*kind, *user, 0, ui, nullptr, &session);
    if (!window || !session) {
        std::cerr << "brivona-tools: avvio di " << toolInfo(*kind).command << " non riuscito\n";
        return kUsage;
    }
    std::cout << "Finestra: " << window->caption() << "\n";
    std::cout << "Utente: " << session->GetNumUser() << " " << session->GetNomeUser() << "\n";
    std::cout << "Ditta: " << session->Ditta() << "\n";
    std::cout << "Parametri della sessione:\n";
    for (const auto& e : session->MemTabX.entries())
        std::cout << "  " << e.Tipo << "  " << e.Nome << " = " << e.Testo << "\n";
    std::cout << "Connessioni:\n";
    for (int n = 1; n <= 4; ++n) {
        fb::Database& db = session->database(n);
        std::cout << "  IBDatabase" << n << ": " << (db.connected() ? db.name() : "(chiusa)") << "\n";
    }
    std::cout << "Valori aziendali (TABX):\n";
    try {
        fb::Statement st(session->IBTransaction1, "SELECT NOME, TESTO, UTENTE FROM TABX ORDER BY NOME, UTENTE");
        st.execute();
        while (st.next())
            std::cout << "  " << st.asString(0) << " = " << st.asString(1)
                      << (st.isNull(2) ? std::string() : "  (utente " + st.asString(2) + ")") << "\n";
    } catch (const std::exception& e) {
        std::cout << "  " << e.what() << "\n";
    }
    window->close();
    return ui.errorShown() ? kFailed : kOk;
}

int runLegacy(const std::string& command, const std::vector<std::string>& args) {
#ifdef BRIVONA_HAVE_LEGACY_CLI
    if (command == "dump-legacy") return brivona::legacy::dumpLegacyMain(args, std::cout, std::cerr);
    return brivona::legacy::makeParadoxMain(args, std::cout, std::cerr);
#else
    (void)args;
    std::cerr << "brivona-tools: " << command << " non disponibile in questa build\n";
    return kUsage;
#endif
}

// --- the command line ----------------------------------------------------------------

// The options of a tool's subcommand, kept in the order they were given.
struct ToolOptions {
    ToolKind kind;
    CLI::App* app;
    CLI::Option *set, *answer, *yes, *file, *commands;
    std::vector<std::string> sets, answers, files, commandNames;
};

// The steps of a tool run in command-line order; an Italian usage message on
// a bad value.
std::optional<std::string> toolSteps(const ToolOptions& t, std::vector<Step>& steps) {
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

// CLI11 reports a missing value as "--name: ..."; the option's name.
std::string optionOf(const CLI::Error& e) {
    const std::string what = e.what();
    const size_t colon = what.find(':');
    return colon == std::string::npos ? what : what.substr(0, colon);
}

int parseAndRun(int argc, char** argv) {
    if (argc <= 1) return usage("");

    CLI::App app{"brivona-tools"};
    app.set_help_flag();
    app.allow_extras();
    bool help = false;
    std::optional<std::string> hostDir, userText, windowIdText;
    const auto last = CLI::MultiOptionPolicy::TakeLast;
    app.add_flag("-h,--help", help);
    app.add_option("--host-dir", hostDir)->multi_option_policy(last);
    app.add_option("--user", userText)->multi_option_policy(last);
    app.add_option("--window-id", windowIdText)->multi_option_policy(last);

    // setup
    CLI::App* setupApp = app.add_subcommand("setup")->fallthrough();
    UserSetup setup;
    std::vector<std::string> params;
    setupApp->add_option("--name", setup.name)->multi_option_policy(last);
    setupApp->add_option("--company", setup.company)->multi_option_policy(last);
    setupApp->add_option("--param", params)->allow_extra_args(false);

    // session-info [TOOL]
    CLI::App* infoApp = app.add_subcommand("session-info")->fallthrough();
    std::vector<std::string> infoArgs;
    infoApp->add_option("TOOL", infoArgs);

    // The legacy-table helpers parse their own arguments.
    CLI::App* dumpApp = app.add_subcommand("dump-legacy")->prefix_command();
    CLI::App* makeApp = app.add_subcommand("make-paradox")->prefix_command();

    // One subcommand per tool, all with the same options.
    std::vector<ToolOptions> toolApps;
    toolApps.reserve(tools().size());
    for (const auto& d : tools()) {
        ToolOptions& t = toolApps.emplace_back();
        t.kind = d.kind;
        t.app = app.add_subcommand(d.command)->fallthrough();
        t.set = t.app->add_option("--set", t.sets)->allow_extra_args(false);
        t.answer = t.app->add_option("--answer", t.answers)->allow_extra_args(false);
        t.yes = t.app->add_flag("--yes");
        t.file = t.app->add_option("--file", t.files)->allow_extra_args(false);
        t.commands = t.app->add_option("COMANDO", t.commandNames);
    }
    app.require_subcommand(0, 1);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ArgumentMismatch& e) {
        const std::string option = optionOf(e);
        if (option == "--set") return usage("--set vuole CONTROLLO=VALORE");
        if (option == "--param") return usage("--param vuole NOME=VALORE");
        return usage(option + " vuole un valore");
    } catch (const CLI::ParseError& e) {
        return usage(e.what());
    }

    if (help) {
        std::cout << kUsageText << "\n" << helpText();
        return kOk;
    }
    const auto selected = app.get_subcommands();
    const CLI::App* sub = selected.empty() ? nullptr : selected.front();
    // Anything left over is an unknown option, tool or argument.
    if (const auto rest = app.remaining(); !rest.empty()) {
        const std::string& first = rest.front();
        if (startsWith(first, "-")) return usage("opzione sconosciuta: " + first);
        if (!sub) return usage("TOOL sconosciuto: " + first);
        return usage("argomento non previsto per " + sub->get_name() + ": " + first);
    }
    if (!sub) return usage("manca il TOOL");

    if (hostDir) {
        if (!folderExists(*hostDir)) return usage("cartella inesistente: " + *hostDir);
        ::setenv("BRIVONA_HOST_DIR", hostDir->c_str(), 1);
    }
    std::optional<int> user;
    if (userText && !(user = number(*userText))) return usage("--user vuole un numero: " + *userText);
    int windowId = 0;
    if (windowIdText) {
        auto n = number(*windowIdText);
        if (!n) return usage("--window-id vuole un numero: " + *windowIdText);
        windowId = *n;
    }

    if (sub == dumpApp || sub == makeApp) return runLegacy(sub->get_name(), sub->remaining());
    if (sub == infoApp) return runSessionInfo(infoArgs, user);
    if (sub == setupApp) {
        for (const auto& p : params) {
            auto a = assignment(p);
            if (!a) return usage("--param vuole NOME=VALORE");
            setup.params.push_back(*a);
        }
        return runSetup(setup, user);
    }
    for (const auto& t : toolApps) {
        if (t.app != sub) continue;
        std::vector<Step> steps;
        if (auto error = toolSteps(t, steps)) return usage(*error);
        if (!user) return usage("manca --user N");
        return runTool(t.kind, *user, windowId, steps);
    }
    return usage("manca il TOOL");
}

}  // namespace

int main(int argc, char** argv) { return parseAndRun(argc, argv); }
