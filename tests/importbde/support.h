// The import workspace as the entry point launches it, on a test host folder
// (user database, company database from schema/) and a legacy archive of real
// Paradox tables written by the fixture builder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ImportBDE/form_import.h"
#include "common/scripted_ui.h"
#include "entry/launch.h"
#include "legacy/fixture.h"
#include "support/fbtest.h"

namespace brivona::test {

using Rows = std::vector<std::vector<std::string>>;
const std::string NUL = "<null>";

// A legacy table from field specs ("Codice A10 key") and rows ("" = null).
inline legacy::FixtureTable legacyTable(const std::string& file, const std::vector<std::string>& fields,
                                        const Rows& rows) {
    legacy::FixtureTable t;
    t.file = file;
    for (const auto& fieldText : fields) {
        std::istringstream in(fieldText);
        std::string name, type, key;
        in >> name >> type >> key;
        legacy::FixtureField f = legacy::parseFieldType(name, type);
        f.key = key == "key";
        t.fields.push_back(f);
    }
    t.rows = rows;
    return t;
}

class Workspace : public ::testing::Test {
protected:
    void SetUp() override { host.setParam(1, "Directory di lavoro", legacyDir()); }
    void TearDown() override { close(); }

    std::string legacyDir() const { return host.dir() + "legacy/"; }

    // Writes a legacy table in folder ("INITAB/PAGAMENT"), replacing an older one.
    void writeLegacy(const std::string& folder, const legacy::FixtureTable& t) {
        const std::string dir = legacyDir() + folder;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        legacy::writeFixtureTable(dir, t);
    }

    TFormImport& form(ToolKind kind = ToolKind::ImportBDE) {
        if (!window) {
            window = launchTool(kind, 1, 0, ui);
            if (!window) throw std::runtime_error("launch failed");
        }
        return dynamic_cast<TFormImport&>(*window);
    }
    void press(const std::string& button) {
        TFormImport& f = form();
        ui.clearRecords();
        ASSERT_EQ(f.run(button), RunStatus::Done) << button;
    }
    void close() {
        if (window) window->close();
        window.reset();
    }

    // Committed rows, read on an attachment of their own.
    Rows rows(const std::string& sql) { return queryRows(host.companyDb(), sql); }
    std::string value(const std::string& sql) { return querySql(host.companyDb(), sql); }
    void exec(const std::string& sql) { execSql(host.companyDb(), sql); }

    bool logHas(const std::string& text) const {
        for (const auto& l : ui.log())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    TestHost host;
    ScriptedUi ui;
    std::unique_ptr<TToolWindow> window;
};

}  // namespace brivona::test
