// The tools of the library and their launch, shared by the exported entry
// points and the command-line runner. Each tool is one descriptor row (see
// tools.cpp): its runner name, its entry point, the launch recipe (session
// parameters, connections, link module, icon), the window it builds and
// whether that window is flagged as opened by its entry point.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/toolwindow.h"
#include "common/ui.h"

namespace brivona {

class TTabXForm;
class TDataModuleListiniF;

enum class ToolKind { ImportBDE, ImportCorvela, ImportCatalogo, ConfrontaListino, Integrazioni, ExportVRL, CliNum };

// A user parameter copied into the session (kind "SFT") under its session name.
struct SessionParameter {
    const char* source;   // name in the user's parameter table
    const char* session;  // name in the session
};

// A connection opened from a session parameter; an optional one only when
// the parameter is not empty.
struct SessionConnection {
    int number;  // IBDatabase1..4
    const char* parameter;
    bool always;
};

// What a launch does before it builds the window, in this order: the first
// `parametersBeforeConnections` parameters are copied, the connections are
// opened, the remaining parameters are copied, the link module is created
// (when `linkModule`), and each company-wide value of `companyValues` is
// copied into the session (kind "TBX").
struct LaunchRecipe {
    std::vector<SessionParameter> parameters{};
    std::vector<SessionConnection> connections{};
    std::size_t parametersBeforeConnections = static_cast<std::size_t>(-1);  // default: all of them
    bool linkModule = true;
    std::vector<const char*> companyValues{};
    const char* icon = "Grafica\\ZODOVEVI.ICO";  // relative to the host folder
};

// Builds the tool window from the session and the link module (null when
// the recipe has none).
using WindowFactory = std::unique_ptr<TToolWindow> (*)(TTabXForm& session, TDataModuleListiniF* linkModule);

struct ToolDescriptor {
    ToolKind kind;
    const char* command;      // the runner's name: "import-bde", ...
    const char* entryPoint;   // the exported name: "ShowImportBDEFormX", ...
    const char* description;  // the runner's help line
    const LaunchRecipe* recipe;
    WindowFactory makeWindow;
    bool openedByEntryPoint;  // ApertaDaIngresso set at launch
};

// Every tool, in the order the runner's help lists them.
const std::vector<ToolDescriptor>& tools();
std::optional<ToolKind> toolByCommand(std::string_view command);
std::optional<ToolKind> toolByEntryPoint(std::string_view entryPoint);
const ToolDescriptor& toolInfo(ToolKind kind);

// Launches the tool for the user and the open-window log row `windowId`.
// Messages go through `ui`, which must outlive the window. With a presenter
// the window gets its native side (handle, icon, show); without one it stays
// headless with a handle unique in the process. Returns the window, owning
// its session and link module (ApertaDaIngresso set as its descriptor says),
// or null when the launch had to be abandoned (the user database or the
// company database could not be opened, or the window could not be built):
// then everything built so far is freed and the reason was shown through
// `ui`. Never throws.
// `session`, when given, receives the window's session (owned by the window).
// `overrides`, when given, replaces the values of the named user parameters
// (by their name in the user's parameter table) for this launch only: the
// migration's dry run opens a copy of the company database this way.
using ParameterOverrides = std::map<std::string, std::string>;
std::unique_ptr<TToolWindow> launchTool(ToolKind kind, int user, int windowId, Ui& ui,
                                        WindowPresenter* presenter = nullptr, TTabXForm** session = nullptr,
                                        const ParameterOverrides* overrides = nullptr);

}  // namespace brivona
