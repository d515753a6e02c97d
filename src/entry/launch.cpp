/*
 * Finds tools in the descriptor table by runner name, entry point or kind, and launches one. build
 * creates the session, copies user parameters and opens connections in the recipe's order, then
 * creates the link module and the window and hands both to the window. complete records the native
 * handle in the open-window log, sets the icon and the flag, and shows the window. launchTool
 * wraps the two steps: on any exception it has the presenter discard the half-built window, frees
 * it, reports the reason through the Ui and returns null. The caller's session pointer is filled
 * only after the launch succeeds.
 */
#include "entry/launch.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "common/format.h"
#include "common/paths.h"
#include "session/db_errors.h"
#include "session/listini.h"
#include "session/tabx.h"

namespace brivona {

// Linear search of the descriptor table; a command that no row carries gives nullopt.
std::optional<ToolKind> toolByCommand(std::string_view command) {
    for (const auto& t : tools())
        if (command == t.command) return t.kind;
    return std::nullopt;
}

// Matched against the exported names; the entry points pass their own stringized function name.
std::optional<ToolKind> toolByEntryPoint(std::string_view entryPoint) {
    for (const auto& t : tools())
        if (entryPoint == t.entryPoint) return t.kind;
    return std::nullopt;
}

// A kind with no row falls back to the table's first row instead of failing.
const ToolDescriptor& toolInfo(ToolKind kind) {
    for (const auto& t : tools())
        if (t.kind == kind) return t;
    return tools().front();
}

namespace {

// An override keyed by the name in the user's parameter table replaces the stored value. Either
// way the value lands in the session under its session name, tagged with the user's number as
// text. Example: overrides {"Archivio": path of a copy} put that path into session "Archivio", so
// connection 1 opens the copy.
void copyParameter(TTabXForm& s, const SessionParameter& p, const std::string& user,
                   const ParameterOverrides* overrides) {
    if (overrides) {
        if (auto it = overrides->find(p.source); it != overrides->end()) {
            s.Inserisci("SFT", p.session, "", it->second, "", "", "", "", user);
            return;
        }
    }
    s.Inserisci("SFT", p.session, "", s.CaricaParametro(p.source), "", "", "", "", user);
}

void openConnection(TTabXForm& s, const SessionConnection& c) {
    // An optional connection whose parameter is empty in the session is skipped and leaves that
    // database untouched; a required one is attempted even when its parameter is empty.
    if (!c.always && s.GetV(c.parameter).empty()) return;
    // Disconnecting first means that two rows on the same number end with the later one's
    // attachment. The ImportBDE recipe opens database 4 from ArchivioArcst and then from Archivio
    // Vastrel.
    s.database(c.number).disconnect();
    switch (c.number) {
        case 1: s.ConnettiDatabase1(c.parameter); break;
        case 2: s.ConnettiDatabase2(c.parameter); break;
        case 3: s.ConnettiDatabase3(c.parameter); break;
        case 4: s.ConnettiDatabase4(c.parameter); break;
        // Numbers outside 1..4 open nothing, but the disconnect above has already run.
        default: break;
    }
}

// The launch proper; throws on the failures that abandon it.
std::unique_ptr<TToolWindow> build(const ToolDescriptor& tool, int user, Ui& ui, TTabXForm*& windowSession,
                                   const ParameterOverrides* overrides) {
    // Every descriptor must point to a recipe; it is dereferenced without a check.
    const LaunchRecipe& r = *tool.recipe;

    // The objects of the launch, freed in reverse order if it is abandoned.
    auto session = std::make_unique<TTabXForm>(ui, 0);
    session->SetUserPerNum(user);
    const std::string userText = std::to_string(user);

    // The default split is the largest size_t, clamped here to the parameter count, so all
    // parameters are copied before any connection. With CliNum's value of 1, Archivio is copied,
    // database 1 is opened, and then LavoroDir is copied.
    const std::size_t before = std::min(r.parametersBeforeConnections, r.parameters.size());
    for (std::size_t i = 0; i < before; ++i) copyParameter(*session, r.parameters[i], userText, overrides);
    for (const auto& c : r.connections) openConnection(*session, c);
    for (std::size_t i = before; i < r.parameters.size(); ++i)
        copyParameter(*session, r.parameters[i], userText, overrides);
    // Nothing of a tool works without the company database; its failure was
    // already reported ("Errore apertura archivio").
    if (!session->IBDatabase1.connected()) return nullptr;

    std::unique_ptr<TDataModuleListiniF> linkModule;
    // Only recipes with linkModule get a module. Otherwise the factory receives null, which the
    // ExportVRL and CliNum factories ignore.
    if (r.linkModule) linkModule = std::make_unique<TDataModuleListiniF>(*session);

    // Each company-wide value is read through ValoreTabX and inserted as kind TBX, tagged with the
    // number the session reports through GetNumUser.
    for (const char* name : r.companyValues)
        session->Inserisci("TBX", name, "", session->ValoreTabX(name, false), "", "", "", "",
                           std::to_string(session->GetNumUser()));

    // If the factory throws, this function still owns the session and the link module. They are
    // freed in reverse order of declaration, so the module goes before the session it was built
    // on.
    std::unique_ptr<TToolWindow> window = tool.makeWindow(*session, linkModule.get());
    // The raw pointer is taken before ownership moves. It stays valid for as long as the window
    // lives.
    windowSession = session.get();
    // The window owns the session and the link module from now on; the link
    // module is freed first.
    window->adopt(std::move(session));
    if (linkModule) window->adopt(std::move(linkModule));
    return window;
}

// The window's own steps of the launch: open-window log, icon, flag, show.
void complete(const ToolDescriptor& tool, TToolWindow& window, TTabXForm& session, int windowId,
              WindowPresenter* presenter) {
    // With a presenter the handle comes from the native window; a headless window supplies its
    // own.
    const long long handle = presenter ? presenter->nativeHandle(window) : window.nativeHandle();
    window.setNativeHandle(handle);
    try {
        session.ScritturaHandleDiApertura(windowId, handle);
    } catch (...) {
        // The log is the host's business: its failure is not looked at.
    }
    // The recipe's icon path is relative to the host folder. A missing file leaves iconFile unset;
    // with a presenter it is set only when the presenter accepted the icon.
    const std::string icon = resolvePath(hostFolder() + tool.recipe->icon);
    if (fileExists(icon)) {
        if (!presenter || presenter->setIcon(window, icon)) window.iconFile = icon;
    }
    // Only rows flagged openedByEntryPoint set the flag; it is never cleared here.
    if (tool.openedByEntryPoint) window.ApertaDaIngresso = true;
    if (presenter)
        presenter->show(window);
    else
        window.show();
}

}  // namespace

std::unique_ptr<TToolWindow> launchTool(ToolKind kind, int user, int windowId, Ui& ui, WindowPresenter* presenter,
                                        TTabXForm** session, const ParameterOverrides* overrides) {
    const ToolDescriptor& tool = toolInfo(kind);
    std::unique_ptr<TToolWindow> window;
    try {
        applyLibraryFormatSettings();
        TTabXForm* windowSession = nullptr;  // owned by the window once built
        window = build(tool, user, ui, windowSession, overrides);
        // Null from build means the company database did not connect. build's locals have already
        // freed the session, so nothing is left to discard.
        if (!window) return nullptr;
        // complete can throw after the window exists; the handlers below discard it.
        complete(tool, *window, *windowSession, windowId, presenter);
        // Filled only on success, so a caller never holds a pointer into a session that has been
        // freed.
        if (session) *session = windowSession;
        return window;
    } catch (const std::exception& e) {
        // The presenter may already hold the window's native side from complete, so it drops the
        // window before the window is destroyed.
        if (window && presenter) presenter->discard(*window);
        window.reset();
        // Reporting is itself guarded so that a failing Ui cannot break launchTool's promise never
        // to throw.
        try {
            ui.error(messaggioLancioAbbandonato(e));
        } catch (...) {
        }
    } catch (...) {
        // Exceptions of any other type are cleaned up the same way but shown to no one.
        if (window && presenter) presenter->discard(*window);
        window.reset();
    }
    return nullptr;
}

}  // namespace brivona
