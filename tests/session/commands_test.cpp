// The session across the commands of a window: each command starts on a
// fresh snapshot of the company database, and a run stops at once when the
// database itself fails.
#include <gtest/gtest.h>

#include <functional>

#include "contract/run.h"
#include "common/scripted_ui.h"
#include "common/text.h"
#include "entry/launch.h"
#include "session/processes.h"
#include "session/tabx.h"
#include "support/fbserver.h"
#include "support/fbtest.h"

using namespace brivona;
using namespace brivona::test;

namespace {

// A tool window as the entry point opens it, with a command of the test's
// own added to its buttons.
struct Window {
    ScriptedUi ui;
    TTabXForm* session = nullptr;
    std::unique_ptr<TToolWindow> window;

    explicit Window(ToolKind kind = ToolKind::ExportVRL) {
        window = launchTool(kind, 1, 0, ui, nullptr, &session);
        if (!window) throw std::runtime_error("launch failed: " + join(ui.lines(), "\n"));
    }
    ~Window() {
        if (window) window->close();
    }
    void command(const std::string& name, std::function<void()> handler) {
        window->controls().addButton(name, name, "", std::move(handler));
    }
    void press(const std::string& name) { ASSERT_EQ(window->run(name), RunStatus::Done) << name; }
    long long count(const std::string& sql) {
        fb::Statement q(session->IBTransaction1, sql);
        q.execute();
        return q.next() ? q.asInt64(0) : -1;
    }
};

// The window as the run conventions see it.
struct RunWindow : contract::RunHost {
    Window& w;
    explicit RunWindow(Window& window) : w(window) {}
    TTabXForm& session() override { return *w.session; }
    Ui& ui() override { return w.window->ui(); }
    void logAppend(const std::string& line) override { w.window->log(line); }
    void logClear() override { w.window->logClear("MemoLog"); }
    void setProgress(int percent) override { w.window->setProgress("ProgressDati", percent); }
};

const std::string kInsert = "INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), ?, ?)";
const std::string kCount = "SELECT COUNT(*) FROM TABX WHERE NOME = 'Altrui'";

}  // namespace

// Two users: the second commits between two commands of the first, which
// sees the row in its second command. Within one command the snapshot stays
// the same, and nothing stays open between commands.
TEST(Commands, EachCommandStartsOnAFreshSnapshot) {
    TestHost host;
    Window first;
    ScriptedUi ui2;
    TTabXForm second(ui2);
    second.SetUserPerNum(1);
    second.Inserisci("SFT", "Archivio", "", second.CaricaParametro("Archivio"), "", "", "", "", "1");
    second.ConnettiDatabase1("Archivio");
    ASSERT_TRUE(second.IBDatabase1.connected());
    auto commitRow = [&](const std::string& testo) {
        fb::Statement(second.IBTransaction1, kInsert).execute({std::string("Altrui"), testo});
        second.IBTransaction1.commit();
    };

    std::vector<long long> seen;
    first.command("ButtonConta", [&] { seen.push_back(first.count(kCount)); });
    first.command("ButtonDueLetture", [&] {
        seen.push_back(first.count(kCount));
        commitRow("durante");
        seen.push_back(first.count(kCount));
    });

    first.press("ButtonConta");
    EXPECT_FALSE(first.session->IBTransaction1.active());
    commitRow("prima");
    first.press("ButtonConta");
    first.press("ButtonDueLetture");
    first.press("ButtonConta");
    EXPECT_EQ(seen, (std::vector<long long>{0, 1, 1, 1, 2}));
    EXPECT_FALSE(first.ui.errorShown()) << join(first.ui.lines(), "\n");
}

// A command that ends with an error escaping it leaves nothing of its work
// behind; one that completes keeps what it did.
TEST(Commands, WorkOfACommandEndsWithIt) {
    TestHost host;
    {
        Window w;
        w.command("ButtonScrive", [&] {
            fb::Statement(w.session->IBTransaction1, kInsert).execute({std::string("Scritto"), std::string("sì")});
        });
        w.command("ButtonFallisce", [&] {
            fb::Statement(w.session->IBTransaction1, kInsert).execute({std::string("Perso"), std::string("no")});
            throw std::runtime_error("Errore a metà");
        });
        w.press("ButtonScrive");
        EXPECT_EQ(querySql(host.companyDb(), "SELECT TESTO FROM TABX WHERE NOME = 'Scritto'"), "sì");
        w.press("ButtonFallisce");
        EXPECT_TRUE(w.ui.shown("Errore a metà"));
    }
    EXPECT_EQ(querySql(host.companyDb(), "SELECT COUNT(*) FROM TABX WHERE NOME = 'Perso'"), "0");
}

// A read-only company database: every run convention stops at its first
// statement, rolls back and shows one message with the cause, instead of
// logging a failure per record and ending "Importazione completata".
TEST(Commands, EveryRunConventionStopsWhenTheDatabaseIsReadOnly) {
    TestHost host;
    ASSERT_TRUE(makeDatabaseReadOnly(host.companyDb()));
    const std::string expected = "Elaborazione fallita\nIl database \"" + host.companyDb() +
                                 "\" è in sola lettura e non accetta modifiche.\nDettaglio: attempted update on "
                                 "read-only database";
    struct Case {
        const char* convention;
        std::size_t boxes;  // message boxes shown (the transfer asks first)
        std::function<void(RunWindow&, int&)> command;
    } cases[] = {
        {"tolerant import", 1,
         [](RunWindow& h, int& attempted) {
             contract::TolerantImport run(h);
             for (int i = 0; i < 5; ++i, ++attempted) run.execute(kInsert, {"R" + std::to_string(i), std::string("x")});
             run.finish();
         }},
        {"stop at first error", 1,
         [](RunWindow& h, int& attempted) {
             contract::StopAtFirstErrorImport run(h);
             for (int i = 0; i < 5; ++i, ++attempted)
                 if (!run.execute(kInsert, {"R" + std::to_string(i), std::string("x")})) return;
             run.finish();
         }},
        {"all-or-nothing transfer", 2,
         [](RunWindow& h, int& attempted) {
             contract::Transfer run(h, "Prova");
             if (!run.started()) return;
             for (int i = 0; i < 5; ++i, ++attempted)
                 if (!run.execute(kInsert, {"R" + std::to_string(i), std::string("x")})) return;
             run.finish();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.convention);
        Window w;
        w.ui.setAnswerAllYes(true);
        RunWindow h(w);
        int attempted = 0;
        w.command("ButtonImporta", [&] { c.command(h, attempted); });
        w.press("ButtonImporta");
        EXPECT_EQ(attempted, 0);  // the first statement throws: the loop never went past it
        ASSERT_EQ(w.ui.messages().size(), c.boxes) << join(w.ui.lines(), "\n");
        EXPECT_EQ(w.ui.messages().back().text, expected);
        EXPECT_EQ(w.ui.messages().back().kind, MessageKind::Error);
        EXPECT_EQ(w.ui.log(), (std::vector<std::string>{"Elaborazione interrotta: Il database \"" + host.companyDb() +
                                                        "\" è in sola lettura e non accetta modifiche."}));
        EXPECT_FALSE(w.ui.infoIsOpen());
    }
}

// The server stops in the middle of a tolerant import: the run stops there.
TEST(Commands, TolerantImportStopsWhenTheServerGoesAway) {
    FirebirdServer server;
    if (!server.start()) GTEST_SKIP() << server.error();
    EnvVar password("BRIVONA_DB_PASSWORD", server.password());
    EnvVar user("BRIVONA_DB_USER", server.user());
    TestHost host;
    host.setParam(1, "Archivio", server.connectionString(host.companyDb()));
    Window w;
    RunWindow h(w);
    std::vector<bool> results;
    w.command("ButtonImporta", [&] {
        contract::TolerantImport run(h);
        for (int i = 0; i < 5; ++i) {
            if (i == 2) server.stop();
            results.push_back(run.execute(kInsert, {"R" + std::to_string(i), std::string("x")}));
        }
        run.finish();
    });
    w.press("ButtonImporta");
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
    ASSERT_EQ(w.ui.messages().size(), 1u) << join(w.ui.lines(), "\n");
    EXPECT_TRUE(startsWith(w.ui.messages()[0].text, "Elaborazione fallita\n")) << w.ui.messages()[0].text;
    EXPECT_FALSE(w.ui.shown("Importazione completata"));
    ASSERT_EQ(w.ui.log().size(), 1u) << join(w.ui.log(), "\n");
    EXPECT_TRUE(startsWith(w.ui.log()[0], "Elaborazione interrotta: ")) << w.ui.log()[0];
}
