// brivona-host: stands in for the host application. It prepares a row of the
// open-window log for the tool, loads the library, calls the tool's entry
// point with the user and the row's identifier and runs the event loop until
// the last window closes.
#include <dlfcn.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "common/format.h"
#include "common/paths.h"
#include "session/setup.h"

namespace {

const std::map<std::string, std::string>& entryPoints() {
    static const std::map<std::string, std::string> m = {
        {"import-bde", "ShowImportBDEFormX"},
        {"import-corvela", "ShowImportCorvelaFormX"},
        {"import-catalogo", "ShowImportCatalogoFormX"},
        {"confronta-listino", "ShowConfrontaListinoFormX"},
        {"integrazioni", "ShowIntegrImportBDEFormX"},
        {"export-vrl", "ShowExportVRLFormX"},
        {"cli-num", "ShowCliNumFormX"},
    };
    return m;
}

int usage(const std::string& message) {
    if (!message.empty()) std::cerr << "brivona-host: " << message << "\n";
    std::cerr << "uso: brivona-host [--host-dir DIR] [--library FILE] [--screenshot PNG] --user N TOOL\n"
                 "  TOOL: import-bde | import-corvela | import-catalogo | confronta-listino |\n"
                 "        integrazioni | export-vrl | cli-num (oppure il nome del punto d'ingresso)\n"
                 "  --library FILE    libbrivona.so da caricare (predefinita: $BRIVONA_LIBRARY,\n"
                 "                    altrimenti quella della build)\n"
                 "  --screenshot PNG  salva l'immagine della finestra aperta e chiude\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::optional<int> user;
    std::string tool, library, screenshot;
    if (const char* env = std::getenv("BRIVONA_LIBRARY"); env && *env) library = env;
    if (library.empty()) library = BRIVONA_LIBRARY_PATH;

    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const std::string a = args[i].toStdString();
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i].toStdString();
        };
        if (a == "--help" || a == "-h") return usage(""), 0;
        if (a == "--host-dir") {
            auto v = value();
            if (!v || !brivona::folderExists(*v)) return usage("--host-dir vuole una cartella esistente");
            ::setenv("BRIVONA_HOST_DIR", v->c_str(), 1);
        } else if (a == "--user") {
            auto v = value();
            auto n = v ? brivona::textToInt(*v) : std::nullopt;
            if (!n) return usage("--user vuole un numero");
            user = static_cast<int>(*n);
        } else if (a == "--library") {
            auto v = value();
            if (!v) return usage("--library vuole un file");
            library = *v;
        } else if (a == "--screenshot") {
            auto v = value();
            if (!v) return usage("--screenshot vuole un file");
            screenshot = *v;
        } else if (a.rfind("--", 0) == 0) {
            return usage("opzione sconosciuta: " + a);
        } else if (tool.empty()) {
            tool = a;
        } else {
            return usage("argomento in piu': " + a);
        }
    }
    if (!user) return usage("manca --user N");
    if (tool.empty()) return usage("manca il TOOL");
    std::string entry = tool;
    if (auto it = entryPoints().find(tool); it != entryPoints().end()) entry = it->second;

    // The host's open-window log row for this window.
    int windowId = 0;
    try {
        windowId = brivona::addWindowLogRow(brivona::hostFolder(), *user, entry);
    } catch (const std::exception& e) {
        std::cerr << "brivona-host: registro finestre non disponibile: " << e.what() << "\n";
    }

    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::cerr << "brivona-host: " << ::dlerror() << "\n";
        return 2;
    }
    using EntryPoint = std::int32_t (*)(std::int32_t, std::int32_t);
    auto fn = reinterpret_cast<EntryPoint>(::dlsym(handle, entry.c_str()));
    if (!fn) {
        std::cerr << "brivona-host: punto d'ingresso sconosciuto: " << entry << "\n";
        return 2;
    }
    fn(*user, windowId);

    QWidget* opened = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == "ToolWindow") opened = w;
    if (!opened) {
        std::cerr << "brivona-host: nessuna finestra aperta\n";
        return 1;
    }
    if (!screenshot.empty()) {
        QTimer::singleShot(300, [&] {
            opened->grab().save(QString::fromStdString(screenshot));
            opened->close();
        });
    }
    const int rc = QApplication::exec();
    // The library stays loaded: windows freed by deferred deletion may still
    // run its code while the application object goes away.
    return rc;
}
