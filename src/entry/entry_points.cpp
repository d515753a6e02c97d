// The exported entry points: each opens one tool window for one user and
// returns 0 at once; nothing thrown inside reaches the host. The tool is
// found by the entry point's own name in the tools' descriptor table.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>

#include "common/format.h"
#include "entry/launch.h"
#include "gui/presenter.h"
#include "gui/qt_ui.h"

#ifdef _WIN32
#define BRIVONA_EXPORT extern "C" __declspec(dllexport)
#define BRIVONA_CALL __stdcall
#else
#define BRIVONA_EXPORT extern "C" __attribute__((visibility("default")))
#define BRIVONA_CALL
#endif

namespace {

std::int32_t openTool(const char* entryPoint, std::int32_t user, std::int32_t windowId) noexcept {
    try {
        brivona::applyLibraryFormatSettings();
        const auto kind = brivona::toolByEntryPoint(entryPoint);
        if (!kind) return 0;
        if (!brivona::gui::available()) {
            std::fprintf(stderr, "brivona: %s richiede un'applicazione Qt attiva\n", entryPoint);
            return 0;
        }
        auto ui = std::make_unique<brivona::gui::QtUi>();
        brivona::gui::QtPresenter presenter(*ui);
        auto window = brivona::launchTool(*kind, user, windowId, *ui, &presenter);
        if (window) presenter.adopt(std::move(window), std::move(ui));
    } catch (...) {
        // Nothing crosses into the host.
    }
    return 0;
}

}  // namespace

// One exported function per descriptor row; exports.map lists the same names.
#define BRIVONA_ENTRY_POINT(name)                                                         \
    BRIVONA_EXPORT std::int32_t BRIVONA_CALL name(std::int32_t user, std::int32_t windowId) { \
        return openTool(#name, user, windowId);                                           \
    }

BRIVONA_ENTRY_POINT(ShowImportBDEFormX)
BRIVONA_ENTRY_POINT(ShowImportCorvelaFormX)
BRIVONA_ENTRY_POINT(ShowImportCatalogoFormX)
BRIVONA_ENTRY_POINT(ShowConfrontaListinoFormX)
BRIVONA_ENTRY_POINT(ShowIntegrImportBDEFormX)
BRIVONA_ENTRY_POINT(ShowExportVRLFormX)
BRIVONA_ENTRY_POINT(ShowCliNumFormX)
