// Every page of every tool window, as its Qt view shows it at the window's
// design size on the offscreen platform: each control beside another stands
// right of it in the same row (a reset beside its import, a "?" beside what it
// explains), no "?" stands alone, no page needs scrolling, nothing falls
// outside the window and no caption is cut. With BRIVONA_SCREENS naming a
// folder, each page is also written there as a PNG (scripts/screens.sh keeps
// docs/screens/ current that way).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "common/scripted_ui.h"
#include "entry/entry_fixture.h"
#include "entry/launch.h"
#include "gui/view.h"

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

QRect rectIn(const QWidget* w, const QWidget* top) { return QRect(w->mapTo(top, QPoint(0, 0)), w->size()); }

// What a person sees of the window now (the current page, if it has pages).
void checkShown(const TToolWindow& window, const gui::ToolWindowView& view, const std::string& where) {
    const Controls& controls = window.controls();
    const QRect area = view.rect();
    for (const Control* c : controls.all()) {
        const QWidget* w = view.widget(c->name);
        if (!w || !w->isVisible() || c->kind == ControlKind::Page) continue;
        const QRect r = rectIn(w, &view);
        EXPECT_TRUE(area.contains(r)) << where << ": " << c->name << " esce dalla finestra";
        if (c->kind == ControlKind::Button) {
            const auto* button = static_cast<const QPushButton*>(w);
            const QString text = button->text().remove('&');
            EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(text) + 8) << where << ": " << c->name << " tagliato";
            if (c->caption == "?") {
                EXPECT_FALSE(c->beside.empty()) << where << ": " << c->name << " da solo";
            }
        }
        if (c->kind == ControlKind::CheckBox) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << where << ": " << c->name << " tagliato";
        }
        if (const auto* box = qobject_cast<const QGroupBox*>(w)) {
            EXPECT_FALSE(box->title().trimmed().isEmpty()) << where << ": " << c->name << " senza titolo";
        }
        if (!c->beside.empty()) {
            const QWidget* left = view.widget(c->beside);
            ASSERT_TRUE(left && left->isVisible()) << where << ": " << c->name << " accanto a " << c->beside;
            const QRect l = rectIn(left, &view);
            EXPECT_GE(r.left(), l.right()) << where << ": " << c->name << " non sta a destra di " << c->beside;
            EXPECT_TRUE(r.top() < l.bottom() && l.top() < r.bottom())
                << where << ": " << c->name << " non sta nella riga di " << c->beside;
        }
    }
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->wordWrap()) continue;
        EXPECT_GE(label->width(), label->sizeHint().width())
            << where << ": etichetta \"" << label->text().toStdString() << "\" tagliata";
    }
    for (const QTabBar* bar : view.findChildren<QTabBar*>()) {
        if (!bar->isVisible() || bar->count() == 0) continue;
        EXPECT_LE(bar->tabRect(bar->count() - 1).right(), bar->width()) << where << ": non tutte le pagine si vedono";
    }
    for (const QScrollArea* scroll : view.findChildren<QScrollArea*>()) {
        if (!scroll->isVisible()) continue;
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << where << ": la pagina va fatta scorrere";
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << where << ": la pagina è troppo larga";
    }
}

}  // namespace

TEST(Screens, EveryPageOfEveryWindowAtItsDesignSize) {
    ensureApplication();
    EntryHost env;
    makeCompanyDatabase(env.host().file("catalogo.fdb"));
    env.host().setParam(1, "Catalogo Origine", env.host().file("catalogo.fdb"));
    const char* folder = std::getenv("BRIVONA_SCREENS");
    const QString out = folder && *folder ? QString::fromLocal8Bit(folder) : QString();
    if (!out.isEmpty()) QDir().mkpath(out);

    for (const ToolInfo& tool : tools()) {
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
