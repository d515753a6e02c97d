// The exported entry points: each opens one tool window for one user and
// returns 0 at once; nothing thrown inside reaches the host.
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

std::int32_t apri(brivona::ToolKind kind, std::int32_t user, std::int32_t windowId) noexcept {
    try {
        brivona::applyLibraryFormatSettings();
        if (!brivona::gui::available()) {
            std::fprintf(stderr, "brivona: %s richiede un'applicazione Qt attiva\n",
                         brivona::toolInfo(kind).entryPoint);
            return 0;
        }
        auto ui = std::make_unique<brivona::gui::QtUi>();
        brivona::gui::QtPresenter presenter(*ui);
        auto window = brivona::launchTool(kind, user, windowId, *ui, &presenter);
        if (window) presenter.adopt(std::move(window), std::move(ui));
    } catch (...) {
        // Nothing crosses into the host.
    }
    return 0;
}

}  // namespace

BRIVONA_EXPORT std::int32_t BRIVONA_CALL ShowImportBDEFormX(std::int32_t user, std::int32_t windowId) {
    return apri(brivona::ToolKind::ImportBDE, user, windowId);
}
BRIVONA_EXPORT std::int32_t BRIVONA_CALL ShowImportCorvelaFormX(std::int32_t user, std::int32_t windowId) {
    return apri(brivona::ToolKind::ImportCorvela, user, windowId);
}
BRIVONA_EXPORT std::int32_t BRIVONA_CALL ShowImportCatalogoFormX(std::int32_t user, std::int32_t windowId) {
    return apri(brivona::ToolKind::ImportCatalogo, user, windowId);
}
BRIVONA_EXPORT std::int32_t BRIVONA_CALL ShowConfrontaListinoFormX(std::int32_t user, std::int32_t windowId) {
    return apri(brivona::ToolKind::ConfrontaListino, user, windowId);
}
BRIVONA_EXPORT std::int32_t BRIVONA_CALL ShowIntegrImportBDEFormX(std::int32_t user, std::int32_t windowId) {
    return apri(brivona::ToolKind::Integrazioni, user, windowId);
}
BRIVONA_EXPORT std::int32_t BRIVONA_CALL ShowExportVRLFormX(std::int32_t user, std::int32_t windowId) {
    return apri(brivona::ToolKind::ExportVRL, user, windowId);
}
BRIVONA_EXPORT std::int32_t BRIVONA_CALL ShowCliNumFormX(std::int32_t user, std::int32_t windowId) {
    return apri(brivona::ToolKind::CliNum, user, windowId);
}
