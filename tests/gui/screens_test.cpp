// Every page of every tool window, as its Qt view shows it at the window's
// design size on the offscreen platform, passes the checks of layout_checks.h.
// With BRIVONA_SCREENS naming a folder, each page is also written there as a
// PNG (scripts/screens.sh keeps docs/screens/ current that way).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "common/scripted_ui.h"
#include "entry/entry_fixture.h"
#include "entry/launch.h"
#include "legacy/fixture.h"
#include "gui/view.h"
#include "layout_checks.h"

using namespace brivona;
using namespace brivona::test;

namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "test_gui";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

void settle() {
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

std::string slug(const std::string& text) {
    std::string out;
    for (unsigned char ch : text) {
        if (std::isalnum(ch))
            out += char(std::tolower(ch));
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

}  // namespace

TEST(Screens, EveryPageOfEveryWindowAtItsDesignSize) {
    ensureApplication();
    EntryHost env;
    makeCompanyDatabase(env.host().file("catalogo.fdb"));
    env.host().setParam(1, "Catalogo Origine", env.host().file("catalogo.fdb"));
    // A legacy archive with its series catalogue, as a firm's would have.
    const std::string archive = env.host().dir() + "legacy/";
    env.host().setParam(1, "Directory di lavoro", archive);
    legacy::FixtureTable linee;
    linee.file = "LINEE.DB";
    for (const auto& [name, type] : {std::pair{"Nome", "A10"}, {"Tipo", "A4"}, {"Path", "A40"},
                                      {"PathRighe", "A40"}, {"NomeRighe", "A10"}})
        linee.fields.push_back(legacy::parseFieldType(name, type));
    linee.fields.front().key = true;
    linee.rows = {{"BOLLE", "DDT", "BOLLE\\", "BOLLE\\RIGHE\\", "RBOLLE"},
                  {"FATTURE", "FT", "FATTURE\\", "FATTURE\\RIGHE\\", "RFATTURE"}};
    std::filesystem::create_directories(archive + "INITAB/LINEE");
    legacy::writeFixtureTable(archive + "INITAB/LINEE", linee);
    const char* folder = std::getenv("BRIVONA_SCREENS");
    const QString out = folder && *folder ? QString::fromLocal8Bit(folder) : QString();
    if (!out.isEmpty()) QDir().mkpath(out);

    for (const ToolDescriptor& tool : tools()) {
        ScriptedUi ui;
        std::unique_ptr<TToolWindow> window = launchTool(tool.kind, 1, 0, ui);
        ASSERT_TRUE(window) << tool.command;
        auto view = std::make_unique<gui::ToolWindowView>(*window);
        view->show();
        settle();
        EXPECT_EQ(view->size(), QSize(window->width, window->height)) << tool.command;

        auto save = [&](const std::string& name) {
            if (out.isEmpty()) return;
            const QString path = out + "/" + QString::fromStdString(name) + ".png";
            EXPECT_TRUE(view->grab().save(path)) << path.toStdString();
        };
        auto* tabs = view->findChild<QTabWidget*>();
        if (!tabs) {
            checkShown(*window, *view, tool.command);
            save(tool.command);
        }
        // The Corvela mode shows the workspace's last pages: its first one is enough.
        const int pages = !tabs ? 0 : tool.kind == ToolKind::ImportCorvela ? 1 : tabs->count();
        for (int i = 0; i < pages; ++i) {
            if (!tabs->isTabVisible(i)) continue;  // nothing on it (yet)
            tabs->setCurrentIndex(i);
            settle();
            const std::string page = tabs->tabText(i).toStdString();
            checkShown(*window, *view, std::string(tool.command) + " \"" + page + "\"");
            const std::string index = (i < 9 ? "0" : "") + std::to_string(i + 1);
            save(std::string(tool.command) + "-" + index + "-" + slug(page));
        }
        view.reset();
        window->close();
        window.reset();
        settle();
    }
}
