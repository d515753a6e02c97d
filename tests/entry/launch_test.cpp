/*
 * Exercises launchTool in-process, with a ScriptedUi recording messages instead of real boxes.
 * Each test, or each loop case, builds its own EntryHost, so databases and parameters are not
 * shared between cases. Tests reach into the launched window's session through sessionOf to check
 * which databases are connected, which parameters were loaded and what went into the open-window
 * log. Failure paths are judged by the returned null pointer plus the first line of a recorded
 * message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "common/format.h"
#include "common/scripted_ui.h"
#include "common/text.h"
#include "entry/entry_fixture.h"
#include "entry/launch.h"
#include "session/setup.h"

using namespace brivona;
using namespace brivona::test;

namespace {

// A message box whose first line is `text` (the cause follows on the next lines).
bool shownFirstLine(const ScriptedUi& ui, const std::string& text) {
    // The text is matched with a trailing newline, so "Errore apertura archivio" followed by a
    // cause on the next line matches. A longer first line such as "Errore apertura archivio2" does
    // not.
    return std::any_of(ui.messages().begin(), ui.messages().end(),
                       [&](const auto& m) { return m.text == text || startsWith(m.text, text + "\n"); });
}

// RDB$DATABASE is Firebird's single-row system table, so a count of 1 proves the company
// connection answers queries through IBTransaction1.
bool companyDatabaseAnswers(TTabXForm& s) {
    fb::Statement q(s.IBTransaction1, "SELECT COUNT(*) FROM RDB$DATABASE");
    q.execute();
    return q.next() && q.asInt64(0) == 1;
}

}  // namespace

TEST(Launch, TwoWorkspacesAreIndependent) {
    EntryHost env;
    ScriptedUi ui;
    auto first = launchTool(ToolKind::ImportBDE, 1, 0, ui);
    auto second = launchTool(ToolKind::ImportBDE, 1, 0, ui);
    ASSERT_TRUE(first && second);
    TTabXForm& s1 = sessionOf(*first);
    TTabXForm& s2 = sessionOf(*second);
    ASSERT_NE(&s1, &s2);
    EXPECT_TRUE(first->ApertaDaIngresso);
    EXPECT_EQ(first->caption(), "Import anamag BDE - Utente: MARIO - Ditta: DITTA1");

    first->close();
    EXPECT_TRUE(first->closed());
    // Resetting destroys the first window. The reference s2 was taken before, so it staying usable
    // shows the sessions are separate objects.
    first.reset();
    // The other workspace keeps its own session and connection.
    EXPECT_TRUE(s2.IBDatabase1.connected());
    EXPECT_TRUE(companyDatabaseAnswers(s2));
    EXPECT_EQ(second->run("ButtonClose"), RunStatus::Done);
    EXPECT_TRUE(second->closed());
    EXPECT_FALSE(ui.errorShown()) << join(ui.lines(), "\n");
}

// When both archives are set, Vastrel wins. With only arcst set, arcst is used. With neither set,
// IBDatabase4 stays closed.
TEST(Launch, SecondArchiveOfTheImportWorkspace) {
    struct Case {
        bool arcst, vastrel;
        const char* expected;  // file IBDatabase4 is connected to; nullptr: closed
    } cases[] = {
        {true, true, "vastrel.fdb"},
        {true, false, "arcst.fdb"},
        {false, true, "vastrel.fdb"},
        {false, false, nullptr},
    };
    for (const auto& c : cases) {
        EntryHost env;
        TestHost& h = env.host();
        makeCompanyDatabase(h.file("arcst.fdb"));
        makeCompanyDatabase(h.file("vastrel.fdb"));
        if (c.arcst) h.setParam(1, "Archivio arcst", h.file("arcst.fdb"));
        if (c.vastrel) h.setParam(1, "Archivio Vastrel", h.file("vastrel.fdb"));
        ScriptedUi ui;
        auto w = launchTool(ToolKind::ImportBDE, 1, 0, ui);
        ASSERT_TRUE(w);
        fb::Database& db4 = sessionOf(*w).IBDatabase4;
        if (c.expected) {
            EXPECT_TRUE(db4.connected()) << c.arcst << c.vastrel;
            EXPECT_TRUE(endsWith(db4.name(), c.expected)) << db4.name();
        } else {
            EXPECT_FALSE(db4.connected());
        }
        // GetV yields the configured path only when "Archivio Vastrel" was set, and an empty
        // string otherwise.
        EXPECT_EQ(sessionOf(*w).GetV("Archivio Vastrel"), c.vastrel ? h.file("vastrel.fdb") : "");
        w->close();
    }
}

TEST(Launch, EmptyOptionalConnectionStaysClosed) {
    for (ToolKind kind : {ToolKind::ImportBDE, ToolKind::Integrazioni, ToolKind::ConfrontaListino}) {
        EntryHost env;
        ScriptedUi ui;
        auto w = launchTool(kind, 1, 0, ui);
        ASSERT_TRUE(w) << toolInfo(kind).command;
        TTabXForm& s = sessionOf(*w);
        EXPECT_TRUE(s.IBDatabase1.connected());
        EXPECT_FALSE(s.IBDatabase2.connected()) << toolInfo(kind).command;
        EXPECT_FALSE(s.IBDatabase3.connected()) << toolInfo(kind).command;
        // The parameter is in the session all the same, with an empty value.
        const auto* p = s.MemTabX.first("DirectoryListino");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Tipo, "SFT");
        EXPECT_EQ(p->Testo, "");
        EXPECT_EQ(p->Utente, 1);
        EXPECT_FALSE(ui.errorShown()) << join(ui.lines(), "\n");
        w->close();
    }
}

TEST(Launch, CatalogueSourceIsOpenedEvenWhenEmpty) {
    EntryHost env;
    ScriptedUi ui;
    auto w = launchTool(ToolKind::ImportCatalogo, 1, 0, ui);
    ASSERT_TRUE(w);
    // The location procedure's default: the bare archivio.fdb of the current folder.
    EXPECT_TRUE(sessionOf(*w).IBDatabase2.connected());
    EXPECT_TRUE(std::filesystem::exists(env.host().file("archivio.fdb")));
    EXPECT_EQ(w->caption(), "Import Catalogo - Utente: MARIO - Ditta: DITTA1");
    w->close();
}

TEST(Launch, WindowHandleGoesIntoTheOpenWindowLog) {
    EntryHost env;
    const std::string userDb = env.host().userDb();
    const int id = addWindowLogRow(env.host().dir(), 1, "ShowCliNumFormX");
    ScriptedUi ui;
    auto w = launchTool(ToolKind::CliNum, 1, id, ui);
    ASSERT_TRUE(w);
    EXPECT_EQ(querySql(userDb, "SELECT HANDLEFINESTRA FROM BRIVOLOGFUNZ WHERE IDFINESTRA=?", {std::to_string(id)}),
              std::to_string(w->nativeHandle()));

    // An identifier with no row changes nothing and the tool still opens.
    const auto before = queryRows(userDb, "SELECT IDFINESTRA, HANDLEFINESTRA FROM BRIVOLOGFUNZ ORDER BY 1");
    // An id 1000 past the real row has no matching row. The table snapshot before and after must
    // be equal, and the launch still succeeds without an error.
    auto other = launchTool(ToolKind::CliNum, 1, id + 1000, ui);
    ASSERT_TRUE(other);
    EXPECT_NE(other->nativeHandle(), w->nativeHandle());
    EXPECT_EQ(queryRows(userDb, "SELECT IDFINESTRA, HANDLEFINESTRA FROM BRIVOLOGFUNZ ORDER BY 1"), before);
    EXPECT_FALSE(ui.errorShown()) << join(ui.lines(), "\n");
    other->close();
    w->close();
}

TEST(Launch, EveryToolSetsTheLibraryFormats) {
    for (const auto& tool : tools()) {
        EntryHost env;
        // The formats are set to something else before each launch, so the expected results can
        // only come from the launch. For example, 1234.5 becomes "1234,5", "1.234,50" with the
        // mask, and 2024-03-07 becomes "07/03/2024".
        formatSettings().decimalSeparator = '.';
        formatSettings().thousandSeparator = ',';
        formatSettings().shortDateFormat = "yyyy-MM-dd";
        ScriptedUi ui;
        auto w = launchTool(tool.kind, 1, 0, ui);
        ASSERT_TRUE(w) << tool.command;
        EXPECT_EQ(floatToText(1234.5), "1234,5") << tool.command;
        EXPECT_EQ(formatFloat("#,##0.00", 1234.5), "1.234,50") << tool.command;
        EXPECT_EQ(dateToText(Date{2024, 3, 7}), "07/03/2024") << tool.command;
        // Windows opened by an entry point own their session (two of them
        // always free it on close, without the flag).
        const bool flagged = tool.kind != ToolKind::ExportVRL && tool.kind != ToolKind::CliNum;
        EXPECT_EQ(w->ApertaDaIngresso, flagged) << tool.command;
        w->close();
    }
}

TEST(Launch, CompanyDatabaseUnreachableAbandonsTheLaunch) {
    for (const auto& tool : tools()) {
        // Every tool must give up when user 1's "Archivio" is unreachable, returning nullptr after
        // showing the error.
        EntryHost env({{1, "MARIO", "DITTA1", {{"Archivio", kUnreachable}}}});
        ScriptedUi ui;
        EXPECT_EQ(launchTool(tool.kind, 1, 0, ui), nullptr) << tool.command;
        EXPECT_TRUE(shownFirstLine(ui, "Errore apertura archivio")) << tool.command << "\n" << join(ui.lines(), "\n");
    }
}

TEST(Launch, UserDatabaseUnreachableAbandonsTheLaunch) {
    TempDir dir("brivona-nouser");
    // A directory at the user database's path makes it impossible to open. The host folder is
    // passed with a trailing slash.
    std::filesystem::create_directories(dir.path() / "user" / "user.fdb");  // a folder where the file should be
    EnvVar hostDir("BRIVONA_HOST_DIR", dir.path().string() + "/");
    ScriptedUi ui;
    EXPECT_EQ(launchTool(ToolKind::ExportVRL, 1, 0, ui), nullptr);
    EXPECT_TRUE(shownFirstLine(ui, "Errore inizializzazione database utenti")) << join(ui.lines(), "\n");
}
