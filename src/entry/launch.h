// The launch of a tool, shared by the exported entry points and the
// command-line runner: session, parameters, connections, link module, window,
// open-window log, icon, show.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/toolwindow.h"
#include "common/ui.h"

namespace brivona {

enum class ToolKind { ImportBDE, ImportCorvela, ImportCatalogo, ConfrontaListino, Integrazioni, ExportVRL, CliNum };

struct ToolInfo {
    ToolKind kind;
    const char* command;     // the runner's name: "import-bde", ...
    const char* entryPoint;  // the exported name: "ShowImportBDEFormX", ...
};
const std::vector<ToolInfo>& tools();
std::optional<ToolKind> toolByCommand(std::string_view command);
std::optional<ToolKind> toolByEntryPoint(std::string_view entryPoint);
const ToolInfo& toolInfo(ToolKind kind);

// Launches the tool for the user and the open-window log row `windowId`.
// Messages go through `ui`, which must outlive the window. With a presenter
// the window gets its native side (handle, icon, show); without one it stays
// headless with a handle unique in the process. Returns the window, owning
// its session and link module (ApertaDaIngresso set for the four tools that
// have the flag), or null when the launch had to be abandoned (the user
// database or the company database could not be opened, or the window could
// not be built): then everything built so far is freed and the reason was
// shown through `ui`. Never throws.
// `session`, when given, receives the window's session (owned by the window).
class TTabXForm;
std::unique_ptr<TToolWindow> launchTool(ToolKind kind, int user, int windowId, Ui& ui,
                                        WindowPresenter* presenter = nullptr, TTabXForm** session = nullptr);

}  // namespace brivona
