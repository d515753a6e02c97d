// brivona-tools: the tools of the library without windows. A tool is launched
// exactly as its entry point launches it, its commands run in order with the
// answers given on the command line, then the window is closed as a person
// would close it. Everything the window shows is printed, one line each.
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
#include "session/setup.h"
#include "session/tabx.h"

#ifdef BRIVONA_HAVE_LEGACY_CLI
#include "legacy/cli.h"
#endif

namespace {

using namespace brivona;

constexpr int kOk = 0, kErrorShown = 1, kUsage = 2;

const char* const kUsageText =
    "uso:\n"
    "  brivona-tools [--host-dir DIR] --user N [--window-id N] TOOL [opzioni] COMANDO...\n"
    "  brivona-tools [--host-dir DIR] setup --user N [--name NOME] [--company DITTA] [--param NOME=VALORE]...\n"
    "  brivona-tools dump-legacy CARTELLA FILE [--index NOME] [--range DA[,A]] [--where CONDIZIONE]\n"
    "  brivona-tools make-paradox FILE-DESCRIZIONE [--out CARTELLA]\n"
    "  brivona-tools [--host-dir DIR] --user N session-info [TOOL]\n"
    "  brivona-tools --help\n";

const char* const kHelpText =
    "Strumenti di migrazione e scambio dati Brivona, senza finestre.\n"
    "\n"
    "TOOL (uno per punto d'ingresso della libreria):\n"
    "  import-bde          importazione archivio BDE (ShowImportBDEFormX)\n"
    "  import-corvela      importazione in modalita' Corvela (ShowImportCorvelaFormX)\n"
    "  import-catalogo     importazione catalogo (ShowImportCatalogoFormX)\n"
    "  confronta-listino   confronto anagrafica / listino (ShowConfrontaListinoFormX)\n"
    "  integrazioni        integrazioni import BDE (ShowIntegrImportBDEFormX)\n"
    "  export-vrl          esportazione DDT VRL (ShowExportVRLFormX)\n"
    "  cli-num             rimappatura codici clienti (ShowCliNumFormX)\n"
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
    "\"[error] testo\", \"[information] testo\", \"[confirmation] testo -> yes\".\n"
    "Dopo ogni comando, ogni griglia della finestra (cli-num: GridCliNum): i nomi delle\n"
    "colonne separati da tabulazioni, poi una riga per ogni riga della griglia.\n"
    "Stato d'uscita: 0 nessun messaggio d'errore, 1 almeno uno, 2 errore d'uso o avvio fallito.\n"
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

int runTool(ToolKind kind, int user, int windowId, const std::vector<Step>& steps) {
    ScriptedUi ui;
    ui.setEcho([](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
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
                const RunStatus status = window->run(s.a);
                if (status == RunStatus::Disabled)
                    std::cerr << "brivona-tools: il comando " << s.a << " non e' disponibile (disabilitato)\n";
                if (status == RunStatus::Closed) {
                    std::cerr << "brivona-tools: la finestra e' stata chiusa prima del comando " << s.a << "\n";
                    return ui.errorShown() ? kErrorShown : kUsage;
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
    return ui.errorShown() ? kErrorShown : kOk;
}

int runSetup(const std::vector<std::string>& args, std::optional<int> user) {
    UserSetup setup;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            (void)what;
            return args[++i];
        };
        if (a == "--user") {
            auto v = value("--user");
            if (!v || !(user = number(*v))) return usage("--user vuole un numero");
        } else if (a == "--name") {
            auto v = value("--name");
            if (!v) return usage("--name vuole un valore");
            setup.name = *v;
        } else if (a == "--company") {
            auto v = value("--company");
            if (!v) return usage("--company vuole un valore");
            setup.company = *v;
        } else if (a == "--param") {
            auto v = value("--param");
            const size_t eq = v ? v->find('=') : std::string::npos;
            if (!v || eq == std::string::npos || eq == 0) return usage("--param vuole NOME=VALORE");
            setup.params.emplace_back(v->substr(0, eq), v->substr(eq + 1));
        } else {
            return usage("argomento non previsto per setup: " + a);
        }
    }
    if (!user) return usage("setup: manca --user N");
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
    return ui.errorShown() ? kErrorShown : kOk;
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage("");

    // General options, before the tool or subcommand.
    std::optional<int> user;
    int windowId = 0;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsageText << "\n" << kHelpText;
            return kOk;
        }
        if (a == "--host-dir" || a == "--user" || a == "--window-id") {
            if (i + 1 >= args.size()) return usage(a + " vuole un valore");
            const std::string v = args[++i];
            if (a == "--host-dir") {
                if (!folderExists(v)) return usage("cartella inesistente: " + v);
                ::setenv("BRIVONA_HOST_DIR", v.c_str(), 1);
            } else if (a == "--user") {
                if (!(user = number(v))) return usage("--user vuole un numero: " + v);
            } else {
                auto n = number(v);
                if (!n) return usage("--window-id vuole un numero: " + v);
                windowId = *n;
            }
            continue;
        }
        break;
    }
    if (i >= args.size()) return usage("manca il TOOL");
    const std::string tool = args[i++];
    std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());

    if (tool == "setup") return runSetup(rest, user);
    if (tool == "dump-legacy" || tool == "make-paradox") return runLegacy(tool, rest);
    if (tool == "session-info") return runSessionInfo(rest, user);

    const auto kind = toolByCommand(tool);
    if (!kind) return usage("TOOL sconosciuto: " + tool);

    std::vector<Step> steps;
    bool anyCommand = false;
    for (size_t k = 0; k < rest.size(); ++k) {
        const std::string& a = rest[k];
        auto value = [&]() -> std::optional<std::string> {
            if (k + 1 >= rest.size()) return std::nullopt;
            return rest[++k];
        };
        if (a == "--set") {
            auto v = value();
            const size_t eq = v ? v->find('=') : std::string::npos;
            if (!v || eq == std::string::npos || eq == 0) return usage("--set vuole CONTROLLO=VALORE");
            steps.push_back({Step::Set, v->substr(0, eq), v->substr(eq + 1)});
        } else if (a == "--answer") {
            auto v = value();
            const std::string r = v ? toLower(*v) : "";
            if (r != "yes" && r != "no" && r != "ok" && r != "cancel")
                return usage("--answer vuole yes, no, ok o cancel");
            steps.push_back({Step::AnswerStep, r, {}});
        } else if (a == "--yes") {
            steps.push_back({Step::AllYes, {}, {}});
        } else if (a == "--file") {
            auto v = value();
            if (!v) return usage("--file vuole un percorso");
            steps.push_back({Step::File, *v, {}});
        } else if (a == "--user" || a == "--window-id" || a == "--host-dir") {
            auto v = value();
            if (!v) return usage(a + " vuole un valore");
            if (a == "--user") {
                if (!(user = number(*v))) return usage("--user vuole un numero: " + *v);
            } else if (a == "--window-id") {
                auto n = number(*v);
                if (!n) return usage("--window-id vuole un numero: " + *v);
                windowId = *n;
            } else {
                if (!folderExists(*v)) return usage("cartella inesistente: " + *v);
                ::setenv("BRIVONA_HOST_DIR", v->c_str(), 1);
            }
        } else if (startsWith(a, "--")) {
            return usage("opzione sconosciuta: " + a);
        } else {
            steps.push_back({Step::Command, a, {}});
            anyCommand = true;
        }
    }
    if (!user) return usage("manca --user N");
    (void)anyCommand;
    return runTool(*kind, *user, windowId, steps);
}
