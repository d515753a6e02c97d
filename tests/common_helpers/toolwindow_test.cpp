#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "common/scripted_ui.h"
#include "common/toolwindow.h"

using namespace brivona;

namespace {

struct Owned {
    Owned(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    ~Owned() { log->push_back(name); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    std::vector<std::string>* log;
    std::string name;
};

class Window : public TToolWindow {
public:
    explicit Window(Ui& ui) : TToolWindow(ui, "Prova") {
        auto& c = controls();
        c.addPageControl("PageControl1");
        c.addPage("TabSheet1", "Pagina 1", "PageControl1");
        c.addPage("TabSheet2", "Pagina 2", "PageControl1");
        c.addGroup("GroupA", "Gruppo", "TabSheet1");
        c.addButton("ButtonA", "&Importa", "GroupA", [this] { onA(); });
        c.addButton("ButtonB", "Azzera", "TabSheet2", [this] { ++runsB; });
        c.addButton("ButtonC", "Azzera", "TabSheet2", [] {});
        c.addButton("ButtonLabelOnly", "Cod. fornitore", "TabSheet2");
        c.addEdit("EditX", "Campo", "TabSheet1");
        c.addCheckBox("CheckX", "Spunta", "TabSheet1");
        c.addComboBox("ComboX", "Linea", "TabSheet1", {"A", "B"});
        c.addSpinEdit("SpinX", "Caratteri", "TabSheet2", 4, 10, 4);
        c.addMemo("MemoLog", "", "");
        c.addProgressBar("ProgressDati", "", "");
        c.addButton("ButtonChiudi", "Chiudi", "", [this] { close(); });
    }
    std::function<void()> onA = [] {};
    int runsB = 0;
    int formClose = 0;
    std::vector<std::string> released;

protected:
    void FormClose() override { ++formClose; }
};

}  // namespace

TEST(ToolWindow, CommandsByNameOrCaption) {
    ScriptedUi ui;
    Window w(ui);
    struct Case {
        const char* asked;
        std::vector<std::string> found;
    } cases[] = {
        {"ButtonA", {"ButtonA"}},
        {"Importa", {"ButtonA"}},  // the accelerator "&" is not part of the caption
        {"importa", {"ButtonA"}},
        {"Azzera", {"ButtonB", "ButtonC"}},
        {"Cod. fornitore", {}},  // a button without handler is no command
        {"Nessuno", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(w.commandsFor(c.asked), c.found) << c.asked;
    EXPECT_EQ(w.run("Azzera"), RunStatus::Ambiguous);
    EXPECT_EQ(w.run("Nessuno"), RunStatus::Unknown);
    EXPECT_EQ(w.run("ButtonB"), RunStatus::Done);
    EXPECT_EQ(w.runsB, 1);
    w.controls().setEnabled("ButtonB", false);
    EXPECT_EQ(w.run("ButtonB"), RunStatus::Disabled);
    EXPECT_EQ(w.runsB, 1);
}

TEST(ToolWindow, NoSecondCommandInsideTheFirst) {
    ScriptedUi ui;
    Window w(ui);
    w.controls().setEnabled("ButtonC", false);
    std::vector<bool> enabledDuring;
    RunStatus nested{};
    w.onA = [&] {
        for (const char* b : {"ButtonA", "ButtonB", "ButtonChiudi"}) enabledDuring.push_back(w.controls().at(b).enabled);
        nested = w.run("ButtonB");  // what event pumping would let through
    };
    EXPECT_EQ(w.run("ButtonA"), RunStatus::Done);
    EXPECT_EQ(nested, RunStatus::Busy);
    EXPECT_EQ(w.runsB, 0);
    EXPECT_EQ(enabledDuring, (std::vector<bool>{false, false, false}));
    // Afterwards every button is as it was, the disabled one included.
    EXPECT_TRUE(w.controls().at("ButtonA").enabled);
    EXPECT_TRUE(w.controls().at("ButtonB").enabled);
    EXPECT_FALSE(w.controls().at("ButtonC").enabled);
    EXPECT_FALSE(w.running());
}

TEST(ToolWindow, AnExceptionBecomesAnErrorBox) {
    ScriptedUi ui;
    Window w(ui);
    w.onA = [] { throw std::runtime_error("conversion error from string \"x\""); };
    EXPECT_EQ(w.run("ButtonA"), RunStatus::Done);
    w.onA = [] { throw 42; };
    EXPECT_EQ(w.run("ButtonA"), RunStatus::Done);
    EXPECT_EQ(ui.lines(), (std::vector<std::string>{"[error] conversion error from string \"x\"",
                                                    "[error] Errore imprevisto durante l'elaborazione"}));
    EXPECT_TRUE(w.controls().at("ButtonA").enabled);
}

// How a command ended, when no run of it reported its figures: a refusal
// (warning or error with OK, or an escaped exception) is a failed command;
// a question, an information or nothing at all reports nothing; a run that
// reported keeps its own figures.
TEST(ToolWindow, ACommandThatRefusedToStartReportsAFailedRun) {
    struct Case {
        const char* name;
        std::function<void(Ui&)> command;
        std::vector<bool> reported;  // completed flag of each run reported
    } cases[] = {
        {"warning", [](Ui& ui) { ui.warning("Data non valida"); }, {false}},
        {"error", [](Ui& ui) { ui.error("Cartella inesistente"); }, {false}},
        {"exception", [](Ui&) { throw std::runtime_error("guasto"); }, {false}},
        {"information", [](Ui& ui) { ui.information("Nessuna nota da esportare"); }, {}},
        {"question declined", [](Ui& ui) { ui.confirm("Avviare l'elaborazione?"); }, {}},
        {"warning question", [](Ui& ui) { ui.warningYesNo("Annullare l'elaborazione?"); }, {}},
        {"nothing", [](Ui&) {}, {}},
        {"run that reported",
         [](Ui& ui) {
             ui.warning("Alcuni record non importati");
             ui.runEnded(RunSummary{3, 2, 1, true});
         },
         {true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUi ui;
        Window w(ui);
        w.onA = [&] { c.command(ui); };
        EXPECT_EQ(w.run("ButtonA"), RunStatus::Done);
        std::vector<bool> reported;
        for (const RunSummary& s : ui.runSummaries()) reported.push_back(s.completed);
        EXPECT_EQ(reported, c.reported);
        if (!c.reported.empty() && !c.reported.front()) {
            EXPECT_EQ(ui.runSummaries().front().written, 0);
        }
    }
}

TEST(ToolWindow, CloseFromItsButtonHappensWhenTheCommandEnds) {
    ScriptedUi ui;
    std::vector<std::string> released;
    Window w(ui);
    w.adopt(std::make_unique<Owned>(&released, "sessione"));
    w.adopt(std::make_unique<Owned>(&released, "modulo"));
    w.ApertaDaIngresso = true;
    bool closedInside = true;
    w.onA = [&] {
        w.close();
        closedInside = w.closed();
    };
    w.run("ButtonA");
    EXPECT_FALSE(closedInside);
    EXPECT_TRUE(w.closed());
    EXPECT_EQ(w.formClose, 1);
    // The data module goes before the session.
    EXPECT_EQ(released, (std::vector<std::string>{"modulo", "sessione"}));
    EXPECT_EQ(w.run("ButtonB"), RunStatus::Closed);
    w.close();
    EXPECT_EQ(w.formClose, 1);
}

TEST(ToolWindow, WithoutTheEntryFlagTheOwnedObjectsGoWithTheWindow) {
    ScriptedUi ui;
    std::vector<std::string> released;
    {
        Window w(ui);
        w.adopt(std::make_unique<Owned>(&released, "sessione"));
        w.close();
        EXPECT_TRUE(released.empty());
    }
    EXPECT_EQ(released, (std::vector<std::string>{"sessione"}));
}

TEST(ToolWindow, LogAndProgressReachRegistryAndUi) {
    ScriptedUi ui;
    Window w(ui);
    w.log("riga 1");
    w.logAppend("MemoLog", "riga 2");
    w.setProgress("ProgressDati", 140);
    EXPECT_EQ(w.controls().text("MemoLog"), "riga 1\nriga 2");
    EXPECT_EQ(w.controls().number("ProgressDati"), 100);
    EXPECT_EQ(ui.log(), (std::vector<std::string>{"riga 1", "riga 2"}));
    EXPECT_EQ(ui.lines(), (std::vector<std::string>{"riga 1", "riga 2"}));
    w.logClear("MemoLog");
    EXPECT_EQ(w.controls().text("MemoLog"), "");
}

TEST(Controls, SetValueByKind) {
    ScriptedUi ui;
    Window w(ui);
    struct Case {
        const char* control;
        const char* value;
        bool ok;
        const char* readBack;
    } cases[] = {
        {"EditX", "dell'Orto", true, "dell'Orto"},
        {"CheckX", "1", true, "1"},
        {"CheckX", "0", true, "0"},
        {"CheckX", "forse", false, "0"},
        {"ComboX", "B", true, "B"},
        {"ComboX", "Z", false, "B"},  // not one of the items of a drop-down list
        {"SpinX", "7", true, "7"},
        {"SpinX", "11", false, "7"},
        {"SpinX", "x", false, "7"},
        {"MemoLog", "a\nb", true, "a\nb"},
        {"ProgressDati", "5", false, "0"},
        {"Manca", "1", false, nullptr},
    };
    for (const auto& c : cases) {
        if (c.ok) {
            EXPECT_NO_THROW(w.controls().setValue(c.control, c.value)) << c.control;
        } else {
            EXPECT_THROW(w.controls().setValue(c.control, c.value), ControlError) << c.control << " " << c.value;
        }
        if (c.readBack) {
            EXPECT_EQ(w.controls().text(c.control), c.readBack) << c.control;
        }
    }
}

TEST(Controls, RemovingPagesTakesTheirControlsAndMovesTheActivePage) {
    ScriptedUi ui;
    Window w(ui);
    auto& c = w.controls();
    std::vector<std::string> removed;
    c.setListener([&](const Control& ctl, ControlChange ch) {
        if (ch == ControlChange::Removed) removed.push_back(ctl.name);
    });
    EXPECT_EQ(c.activePage("PageControl1"), "TabSheet1");
    EXPECT_EQ(c.pageOf("ButtonA"), "TabSheet1");
    c.remove("TabSheet1");
    EXPECT_EQ(c.pages("PageControl1"), (std::vector<std::string>{"TabSheet2"}));
    EXPECT_EQ(c.activePage("PageControl1"), "TabSheet2");
    for (const char* gone : {"TabSheet1", "GroupA", "ButtonA", "EditX", "CheckX", "ComboX"}) {
        EXPECT_FALSE(c.has(gone)) << gone;
        EXPECT_NE(std::find(removed.begin(), removed.end(), gone), removed.end()) << gone;
    }
    EXPECT_EQ(w.run("Importa"), RunStatus::Unknown);
    EXPECT_THROW(c.addButton("ButtonB", "x", ""), ControlError);
    EXPECT_THROW(c.addButton("ButtonZ", "x", "TabSheet1"), ControlError);
}
