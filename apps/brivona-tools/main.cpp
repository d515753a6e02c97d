// brivona-tools: the tools of the library without windows. A tool is launched
// exactly as its entry point launches it, its commands run in order with the
// answers given on the command line, then the window is closed as a person
// would close it. Everything the window shows is printed, one line each, and
// after each command that ran an import, reset or export its summary line.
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
#include "migrate.h"
#include "runner.h"
#include "firebird/firebird.h"
#include "session/setup.h"
#include "session/tabx.h"

#ifdef BRIVONA_HAVE_LEGACY_CLI
#include "legacy/cli.h"
#endif

namespace {

using namespace brivona;

using runner::kFailed;
using runner::kOk;
using runner::kUsage;

const char* const kUsageText =
    "uso:\n"
    "  brivona-tools [--host-dir DIR] --user N [--window-id N] TOOL [opzioni] COMANDO...\n"
    "  brivona-tools [--host-dir DIR] setup --user N [--name NOME] [--company DITTA] [--param NOME=VALORE]...\n"
    "  brivona-tools dump-legacy CARTELLA FILE [--index NOME] [--range DA[,A]] [--where CONDIZIONE]\n"
    "  brivona-tools make-paradox FILE-DESCRIZIONE [--out CARTELLA]\n"
    "  brivona-tools [--host-dir DIR] --user N session-info [TOOL]\n"
    "  brivona-tools [--host-dir DIR] --user N migrate PIANO [--report FILE] [--dry-run] [--from PASSO]\n"
    "                [--stop-on rejected|failed|never]\n"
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
           "                      piu' comandi vengono eseguiti in ordine nella stessa finestra;\n"
           "                      alla fine la finestra si chiude come dalla barra del titolo\n"
           "                      (\"Chiudi\" di export-vrl, che salva le impostazioni, va indicato)\n"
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
           "                      connessioni e valori aziendali (TABX)\n"
           "  migrate PIANO       esegue un piano di migrazione in un solo processo: un passo per riga\n"
           "                      (TOOL [opzioni] COMANDO..., come sulla riga di comando; '#' commento),\n"
           "                      in ordine, ognuno con il suo riepilogo \"[passo N] letti, scritti,\n"
           "                      scartati, tempo, esito, stato\"\n"
           "    --report FILE     scrive il report HTML (autonomo, leggibile offline) e accanto gli\n"
           "                      stessi dati in JSON (FILE con estensione .json)\n"
           "    --dry-run         copia prima l'archivio aziendale (copia del file, solo se nessun\n"
           "                      processo lo tiene aperto) ed esegue il piano sulla copia, in\n"
           "                      HOST/prove/; l'archivio reale resta com'era\n"
           "    --from PASSO      riparte dal passo numero PASSO\n"
           "    --stop-on R       quando fermarsi: rejected (un passo con scarti o fallito),\n"
           "                      failed (predefinito: un passo fallito), never (mai)\n"
           "                      Stato d'uscita: quello del passo peggiore (0, 3, 1, 2 in ordine).\n";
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

int runTool(ToolKind kind, int user, int windowId, const std::vector<runner::Step>& steps) {
    runner::ProgressLine progressLine;
    runner::RunnerUi ui(progressLine);
    return runner::runTool(kind, user, windowId, steps, ui, progressLine).status;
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

    // migrate PLAN [--report FILE] [--dry-run] [--from STEP] [--stop-on rejected|failed|never]
    CLI::App* migrateApp = app.add_subcommand("migrate")->fallthrough();
    std::vector<std::string> migrateArgs;
    std::optional<std::string> reportPath, fromText, stopOnText;
    bool dryRun = false;
    migrateApp->add_option("PIANO", migrateArgs);
    migrateApp->add_option("--report", reportPath)->multi_option_policy(last);
    migrateApp->add_flag("--dry-run", dryRun);
    migrateApp->add_option("--from", fromText)->multi_option_policy(last);
    migrateApp->add_option("--stop-on", stopOnText)->multi_option_policy(last);

    // One subcommand per tool, all with the same options.
    std::vector<runner::ToolOptions> toolApps;
    toolApps.reserve(tools().size());
    runner::addToolSubcommands(app, toolApps);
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
    if (sub == migrateApp) {
        if (migrateArgs.size() != 1) return usage("migrate vuole un PIANO");
        if (!user) return usage("manca --user N");
        migrate::Options o;
        o.plan = migrateArgs.front();
        o.report = reportPath;
        o.dryRun = dryRun;
        o.user = *user;
        o.windowId = windowId;
        if (fromText) {
            auto n = number(*fromText);
            if (!n) return usage("--from vuole il numero di un passo: " + *fromText);
            o.from = *n;
        }
        if (stopOnText) {
            const std::string v = toLower(*stopOnText);
            if (v == "rejected") o.stopOn = migrate::StopOn::Rejected;
            else if (v == "failed") o.stopOn = migrate::StopOn::Failed;
            else if (v == "never") o.stopOn = migrate::StopOn::Never;
            else return usage("--stop-on vuole rejected, failed o never");
        }
        return migrate::runMigration(o);
    }
    if (sub == setupApp) {
        for (const auto& p : params) {
            auto a = runner::assignment(p);
            if (!a) return usage("--param vuole NOME=VALORE");
            setup.params.push_back(*a);
        }
        return runSetup(setup, user);
    }
    for (const auto& t : toolApps) {
        if (t.app != sub) continue;
        std::vector<runner::Step> steps;
        if (auto error = runner::toolSteps(t, steps)) return usage(*error);
        if (!user) return usage("manca --user N");
        return runTool(t.kind, *user, windowId, steps);
    }
    return usage("manca il TOOL");
}

}  // namespace

int main(int argc, char** argv) { return parseAndRun(argc, argv); }
