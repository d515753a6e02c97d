// The windows as the host sees them: entry points of the real shared library
// called in-process, on Qt's offscreen platform.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdint>

#include "entry/entry_fixture.h"
#include "entry/launch.h"
#include "gui/dialogs.h"
#include "gui/editdata_widget.h"
#include "session/setup.h"

using namespace brivona;
using namespace brivona::test;

namespace {

// Builds the single QApplication on the first call and never destroys it. Its argc and argv are
// static because QApplication keeps a reference to argc, so both must outlive the instance. Every
// test that creates widgets calls this first.
QApplication& app() {
    static int argc = 1;
    static char name[] = "test_entry";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

using EntryPoint = std::int32_t (*)(std::int32_t, std::int32_t);

// The library is opened once and the handle is reused for every lookup. RTLD_NOW makes unresolved
// symbols fail at open time, and RTLD_LOCAL keeps its symbols out of the global namespace. Returns
// nullptr when the library will not open or the name is not exported; callers report dlerror in
// that case.
EntryPoint entryPoint(const char* name) {
    static void* lib = ::dlopen(BRIVONA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    return reinterpret_cast<EntryPoint>(::dlsym(lib, name));
}

// Handling one batch of events can post more, so three rounds are run. DeferredDelete is sent
// explicitly because processEvents alone does not run deferred deletes outside an event loop.
// Without it, windows closed with deleteLater would still exist at the next check.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Only visible top-levels named ToolWindow count, so a closed window that has not yet been deleted
// is left out. Order is whatever Qt returns.
std::vector<QWidget*> toolWindows() {
    std::vector<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == "ToolWindow") out.push_back(w);
    return out;
}

// Returns the first window whose title matches exactly, or nullptr. Two tools can share a caption,
// so this is unambiguous only while one of them is open.
QWidget* toolWindow(const QString& caption) {
    for (QWidget* w : toolWindows())
        if (w->windowTitle() == caption) return w;
    return nullptr;
}

// Presses a button of the next message box when it shows.
void answerNextBox(const char* button) {
    // The zero-delay timer fires from the next event loop to run, which is the modal box's own
    // exec loop, so the click reaches the box being shown. `button` is an object name such as
    // ButtonYes. If no box is visible at that moment, nothing happens and there is no retry. It
    // must be armed before the call that opens the box.
    QTimer::singleShot(0, [button] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                if (auto* b = box->findChild<QAbstractButton*>(button)) b->click();
    });
}

// Answers every message box that shows, with its first button, and keeps its
// text: a launch must never wait on a box nobody sees.
class BoxAnswerer {
public:
    // Polls every 10 ms, and the polling also runs inside nested modal loops. Message boxes are
    // recorded by their text and answered with their first button. Other modal dialogs are
    // recorded as their bracketed title and rejected. Non-modal windows are ignored. Polling ends
    // when the object is destroyed with its timer.
    BoxAnswerer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible()) continue;
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    texts.push_back(box->text().toStdString());
                    box->buttons().front()->click();
                } else if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isModal()) {
                    texts.push_back("[" + dialog->windowTitle().toStdString() + "]");
                    dialog->reject();  // the operator's Cancel
                }
            }
        });
        timer_.start(10);
    }
    // What each answered box or dialog showed, in the order answered. An empty vector means
    // nothing modal appeared.
    std::vector<std::string> texts;

private:
    QTimer timer_;
};

}  // namespace

// Keeps the last space-separated field of each nm output line, which is the symbol name. Newline
// and CR are stripped first so names compare equal. A line with no space gives rfind npos, and
// npos+1 wraps to 0, so the whole line is kept. Both lists are sorted, so order does not matter.
TEST(EntryPoints, OnlyTheSevenNamesAreExported) {
    const std::string command = std::string("nm -D --defined-only ") + BRIVONA_LIBRARY;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        names.push_back(l.substr(l.rfind(' ') + 1));
    }
    // A zero status means nm itself succeeded, so an empty list cannot pass silently.
    EXPECT_EQ(::pclose(pipe), 0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ShowCliNumFormX", "ShowConfrontaListinoFormX", "ShowExportVRLFormX",
                                               "ShowImportBDEFormX", "ShowImportCatalogoFormX",
                                               "ShowImportCorvelaFormX", "ShowIntegrImportBDEFormX"}));
    // The exported names are those of the tools' descriptor rows.
    std::vector<std::string> described;
    for (const auto& tool : tools()) described.push_back(tool.entryPoint);
    std::sort(described.begin(), described.end());
    EXPECT_EQ(names, described);
}

// For each entry point: call it with a fresh log row, find its window by caption, check the stored
// handle, then close it with its own button and check it is gone. Closing each window before the
// next case keeps the two cases with the same caption apart.
TEST(EntryPoints, EachToolOpensWithCaptionAndCloseButton) {
    app();
    EntryHost env;
    makeCompanyDatabase(env.host().file("catalogo.fdb"));
    // Sets user 1's "Catalogo Origine" to the freshly built database before any launch.
    env.host().setParam(1, "Catalogo Origine", env.host().file("catalogo.fdb"));
    BoxAnswerer boxes;
    struct Case {
        const char* entry;
        const char* caption;
        const char* closeButton;
        const char* closeCaption;
    } cases[] = {
        {"ShowImportBDEFormX", "Import anamag BDE - Utente: MARIO - Ditta: DITTA1", "ButtonClose", "Chiudi"},
        {"ShowImportCorvelaFormX", "Import anamag BDE - Utente: MARIO - Ditta: DITTA1", "ButtonClose", "Chiudi"},
        {"ShowImportCatalogoFormX", "Import Catalogo - Utente: MARIO - Ditta: DITTA1", "ButtonChiudi", "&Chiudi"},
        {"ShowConfrontaListinoFormX", "Confronta anamag con listino  - Utente: MARIO - Ditta: DITTA1", "ButtonChiudi",
         "Chiudi"},
        {"ShowIntegrImportBDEFormX", "Integrazioni import BDE - Utente: MARIO - Ditta: DITTA1", "ButtonChiudi",
         "Chiudi"},
        {"ShowExportVRLFormX", "Export VRL - Utente: MARIO - Ditta: DITTA1", "ButtonChiudi", "Chiudi"},
        {"ShowCliNumFormX", "Rimappa clienti", "ButtonChiudi", "&Chiudi"},
    };
    for (const auto& c : cases) {
        EntryPoint fn = entryPoint(c.entry);
        ASSERT_NE(fn, nullptr) << c.entry << " " << ::dlerror();
        const int id = addWindowLogRow(env.host().dir(), 1, c.entry);
        EXPECT_EQ(fn(1, id), 0);
        settle();
        QWidget* w = toolWindow(c.caption);
        ASSERT_NE(w, nullptr) << c.entry;
        // The handle recorded is the window's own.
        EXPECT_EQ(querySql(env.host().userDb(), "SELECT HANDLEFINESTRA FROM BRIVOLOGFUNZ WHERE IDFINESTRA=?",
                           {std::to_string(id)}),
                  std::to_string(static_cast<long long>(w->winId())))
            << c.entry;
        auto* close = w->findChild<QPushButton*>(c.closeButton);
        ASSERT_NE(close, nullptr) << c.entry;
        // Captions differ per tool, some with an ampersand mnemonic, so the exact text is
        // compared.
        EXPECT_EQ(close->text(), c.closeCaption);
        close->click();
        settle();
        EXPECT_EQ(toolWindow(c.caption), nullptr) << c.entry;
    }
    // No launch may have raised a message box or modal dialog.
    EXPECT_EQ(boxes.texts, std::vector<std::string>{});
}

TEST(EntryPoints, ClosingOneWorkspaceLeavesTheOtherWorking) {
    app();
    EntryHost env;
    BoxAnswerer boxes;
    EntryPoint fn = entryPoint("ShowImportBDEFormX");
    ASSERT_NE(fn, nullptr);
    // Two launches of the same tool, each with window id 0, must give two separate windows.
    fn(1, 0);
    fn(1, 0);
    settle();
    auto windows = toolWindows();
    ASSERT_EQ(windows.size(), 2u);
    windows[0]->close();  // the title bar's close
    settle();
    windows = toolWindows();
    ASSERT_EQ(windows.size(), 1u);
    // The one left still runs its commands: its close button closes it.
    windows[0]->findChild<QPushButton*>("ButtonClose")->click();
    settle();
    EXPECT_TRUE(toolWindows().empty());
}

// User 1's "Archivio" points at an unreachable database. The entry point still returns 0, but it
// must show the error and open nothing.
TEST(EntryPoints, UnreachableCompanyDatabaseOpensNoWindow) {
    app();
    EntryHost env({{1, "MARIO", "DITTA1", {{"Archivio", kUnreachable}}}});
    BoxAnswerer boxes;
    EXPECT_EQ(entryPoint("ShowExportVRLFormX")(1, 0), 0);
    settle();
    // The documented message first, the cause on the next lines.
    EXPECT_TRUE(std::any_of(boxes.texts.begin(), boxes.texts.end(),
                            [](const std::string& t) { return t.rfind("Errore apertura archivio\n", 0) == 0; }));
    EXPECT_TRUE(toolWindows().empty());
}

// Cancel asks for confirmation first. Answering ButtonNo leaves Annullato false, and ButtonYes
// sets it.
TEST(Dialogs, ProgressDialogCancelAsksFirst) {
    app();
    gui::TInfoElabForm form;
    EXPECT_EQ(form.windowTitle(), "Elaborazione in corso . . .");
    // The title bar has no close button, so cancelling can only go through ButtonAnnulla.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form.ButtonAnnulla->text(), "Annulla");
    form.show();
    answerNextBox("ButtonNo");
    form.ButtonAnnulla->click();
    EXPECT_FALSE(form.Annullato);
    answerNextBox("ButtonYes");
    form.ButtonAnnulla->click();
    EXPECT_TRUE(form.Annullato);
}

// Each case types press/release pairs into a fresh field and checks the resulting text. For
// example, 7 then period gives "07/", and 070387 gives "07/03/1987". The input 32 is left as
// typed.
TEST(Dialogs, DateFieldCompletesOnKeyRelease) {
    app();
    struct Case {
        std::vector<std::pair<int, const char*>> keys;  // Qt key, its text
        const char* text;
    } cases[] = {
        {{{Qt::Key_7, "7"}, {Qt::Key_Period, "."}}, "07/"},
        {{{Qt::Key_0, "0"}, {Qt::Key_7, "7"}, {Qt::Key_Backspace, ""}}, "07"},
        {{{Qt::Key_3, "3"}, {Qt::Key_2, "2"}}, "32"},
        {{{Qt::Key_0, "0"}, {Qt::Key_7, "7"}, {Qt::Key_0, "0"}, {Qt::Key_3, "3"}, {Qt::Key_8, "8"}, {Qt::Key_7, "7"}},
         "07/03/1987"},
    };
    for (const auto& c : cases) {
        gui::TEditData edit;
        edit.show();
        for (const auto& [key, text] : c.keys) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QApplication::sendEvent(&edit, &press);
            QApplication::sendEvent(&edit, &release);
        }
        EXPECT_EQ(edit.text().toStdString(), c.text);
    }
    // Only a key release is sent, on text set directly. When the text is "32", the expected result
    // is the whole text selected.
    gui::TEditData edit;
    edit.setText("32");
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_2, Qt::NoModifier, "2");
    QApplication::sendEvent(&edit, &release);
    EXPECT_EQ(edit.selectedText().toStdString(), "32");
}
