// The one fixture of the import tests: the import workspace as the entry
// point launches it, on a test host folder (user database, company database
// made from schema/) and a legacy archive of real Paradox tables under
// legacyDir() (the user's "Directory di lavoro").
//
//   class CodeTables : public brivona::test::ImportWorkspace {};
//   TEST_F(CodeTables, ...) {
//       writeLegacy("INITAB/PAGAMENT", legacyTable("PAGAMENT.DB", {"Codice A10 key"}, {{"RD"}}));
//       press("ButtonImpPagament");
//       EXPECT_EQ(rows("SELECT CODICE FROM PAGAMENT"), (Rows{{"RD"}}));
//   }
//
// Header only: the import tests link the launch and the legacy engine, the
// other users of tests/support do not.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ImportBDE/form_import.h"
#include "common/scripted_ui.h"
#include "common/text.h"
#include "entry/launch.h"
#include "legacy/fixture.h"
#include "support/fbtest.h"
#include "support/legacy_tables.h"

namespace brivona::test {

inline const std::string NUL = "<null>";

class ImportWorkspace : public ::testing::Test {
protected:
    void SetUp() override { host.setParam(1, "Directory di lavoro", legacyDir()); }
    void TearDown() override { close(); }

    std::string legacyDir() const { return host.dir() + "legacy/"; }

    // Writes a legacy table into `folder` of the archive ("INITAB/PAGAMENT"),
    // replacing an older table of the same name with all its files; other
    // tables of the folder stay.
    void writeLegacy(const std::string& folder, const legacy::FixtureTable& t) {
        namespace fs = std::filesystem;
        const fs::path dir = legacyDir() + folder;
        fs::create_directories(dir);
        const std::string stem = toUpper(fs::path(t.file).stem().string());
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file() && toUpper(e.path().stem().string()) == stem) fs::remove(e.path());
        legacy::writeFixtureTable(dir.string(), t);
    }
    // Removes a folder of the archive with everything in it.
    void removeLegacy(const std::string& folder) { std::filesystem::remove_all(legacyDir() + folder); }

    // The window, launched at the first call as the entry point launches it.
    TFormImport& form(ToolKind kind = ToolKind::ImportBDE) {
        if (!window) {
            window = launchTool(kind, 1, 0, ui);
            if (!window) throw std::runtime_error("launch failed");
        }
        return dynamic_cast<TFormImport&>(*window);
    }
    // Presses a button (control name or caption), the records of earlier
    // commands cleared first.
    void press(const std::string& button) {
        TFormImport& f = form();
        ui.clearRecords();
        ASSERT_EQ(f.run(button), RunStatus::Done) << button;
    }
    // Closes the window as a person would (its settings are saved).
    void close() {
        if (window) window->close();
        window.reset();
    }

    // Committed rows, each column as text, NULL as "<null>": while the window
    // is open read on its connection in a transaction of their own, else on
    // an attachment of their own.
    Rows rows(const std::string& sql) {
        if (!window) return queryRows(host.companyDb(), sql);
        fb::Transaction tr(form().Sessione.IBDatabase1,
                           {"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait", "isc_tpb_read"});
        Rows out;
        {
            fb::Statement st(tr, sql);
            st.execute();
            while (st.next()) {
                out.emplace_back();
                for (int i = 0; i < st.columnCount(); ++i)
                    out.back().push_back(st.isNull(i) ? NUL : st.asString(i));
            }
        }
        tr.commit();
        return out;
    }
    // First column of the first row ("" when none).
    std::string value(const std::string& sql) {
        const Rows r = rows(sql);
        return r.empty() || r[0].empty() || r[0][0] == NUL ? std::string() : r[0][0];
    }
    // Runs a statement in a transaction of its own, committed.
    void exec(const std::string& sql, const fb::Params& params = {}) { execSql(host.companyDb(), sql, params); }

    // A log line containing `text`; a log line equal to `line`.
    bool logHas(const std::string& text) const {
        const auto log = ui.log();
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    bool logHasLine(const std::string& line) const {
        const auto log = ui.log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    TestHost host;
    ScriptedUi ui;
    std::unique_ptr<TToolWindow> window;
};

}  // namespace brivona::test
