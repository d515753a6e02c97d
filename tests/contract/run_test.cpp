// The run conventions of the import workspace on the window and a real
// company database: what is committed, what is rolled back, what is shown.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "contract/run.h"
#include "common/format.h"
#include "support/import_workspace.h"

using namespace brivona;
using namespace brivona::contract;
using namespace brivona::test;

namespace {

const std::string kInsert = "INSERT INTO ASPETTO(CODICE,DESCRIZIONE)\nVALUES(?,?)";

class Runs : public ImportWorkspace {
protected:
    Rows aspetto() { return rows("SELECT CODICE, DESCRIZIONE FROM ASPETTO ORDER BY CODICE"); }
};

TEST_F(Runs, TolerantImportLogsTheBadRecordAndCommitsTheOthers) {
    exec("INSERT INTO ASPETTO(CODICE,DESCRIZIONE) VALUES('B','Busta')");
    TFormImport& f = form();
    ui.clearRecords();
    {
        TolerantImport run(f);
        EXPECT_EQ(formatSettings().decimalSeparator, '.');
        EXPECT_TRUE(run.execute(kInsert, {"A", "Scatola"}));
        EXPECT_FALSE(run.execute(kInsert, {"B", "dell'Orto"}));  // duplicate code
        EXPECT_TRUE(run.execute(kInsert, {"C", std::nullopt}));
        EXPECT_TRUE(run.finish());
    }
    EXPECT_EQ(formatSettings().decimalSeparator, ',');
    EXPECT_EQ(ui.log(), (std::vector<std::string>{"Errore interno: INSERT INTO ASPETTO(CODICE,DESCRIZIONE)",
                                                  "VALUES('B','dell''Orto')"}));
    EXPECT_TRUE(ui.shown("Importazione completata"));
    EXPECT_EQ(aspetto(), (Rows{{"A", "Scatola"}, {"B", "Busta"}, {"C", NUL}}));
}

// A commit that fails (here: a unique index built at commit over duplicate
// descriptions) is a failed run: reported, rolled back, no completion message.
TEST_F(Runs, CommitFailureIsReportedAndRolledBack) {
    exec("INSERT INTO ASPETTO(CODICE,DESCRIZIONE) VALUES('X','Doppia')");
    exec("INSERT INTO ASPETTO(CODICE,DESCRIZIONE) VALUES('Y','Doppia')");
    TFormImport& f = form();
    ui.clearRecords();
    {
        TolerantImport run(f);
        EXPECT_TRUE(run.execute(kInsert, {"A", "Scatola"}));
        EXPECT_TRUE(run.execute("CREATE UNIQUE INDEX IX_ASPETTO_DESCR ON ASPETTO(DESCRIZIONE)", {}));
        EXPECT_FALSE(run.finish());
    }
    EXPECT_EQ(formatSettings().decimalSeparator, ',');
    EXPECT_TRUE(ui.shown("Elaborazione fallita"));
    EXPECT_FALSE(ui.shown("Importazione completata"));
    close();
    EXPECT_EQ(aspetto(), (Rows{{"X", "Doppia"}, {"Y", "Doppia"}}));
}

// The company database file deleted under a run: its commit would go into a
// file nobody can open again, so the run ends failed, not saved.
TEST_F(Runs, ADatabaseFileDeletedUnderTheRunIsNotReportedAsSaved) {
    TFormImport& f = form();
    ui.clearRecords();
    {
        TolerantImport run(f);
        EXPECT_TRUE(run.execute(kInsert, {"A", "Scatola"}));
        ASSERT_TRUE(std::filesystem::remove(host.companyDb()));
        EXPECT_FALSE(run.finish());
    }
    EXPECT_TRUE(ui.shown("Elaborazione fallita"));
    EXPECT_FALSE(ui.shown("Importazione completata"));
    ASSERT_EQ(ui.runSummaries().size(), 1u);
    EXPECT_FALSE(ui.runSummaries().front().completed);
    EXPECT_EQ(ui.runSummaries().front().written, 0);
}

TEST_F(Runs, StopAtFirstErrorRollsBackAtOnce) {
    exec("INSERT INTO ASPETTO(CODICE,DESCRIZIONE) VALUES('B','Busta')");
    TFormImport& f = form();
    ui.clearRecords();
    {
        StopAtFirstErrorImport run(f);
        EXPECT_TRUE(run.execute(kInsert, {"A", "Scatola"}));
        EXPECT_FALSE(run.execute(kInsert, {"B", "Doppione"}));
    }
    EXPECT_EQ(ui.log(), (std::vector<std::string>{"Errore interno:", "INSERT INTO ASPETTO(CODICE,DESCRIZIONE)",
                                                  "VALUES('B','Doppione')"}));
    EXPECT_TRUE(ui.shown("Elaborazione fallita"));
    EXPECT_EQ(ui.lastProgress(), 0);
    // Closing the window (which commits what is pending) keeps nothing of the run.
    close();
    EXPECT_EQ(aspetto(), (Rows{{"B", "Busta"}}));
}

TEST_F(Runs, RunLeftWithoutFinishIsRolledBack) {
    TFormImport& f = form();
    {
        TolerantImport run(f);
        EXPECT_TRUE(run.execute(kInsert, {"A", "Scatola"}));
        // An exception or an early return: the run goes out of scope unfinished.
    }
    EXPECT_EQ(formatSettings().decimalSeparator, ',');
    close();
    EXPECT_TRUE(aspetto().empty());
}

// A legacy table that is missing keeps its documented line; one that is
// there but cannot be read says so, with the engine's reason.
TEST_F(Runs, MissingOrUnreadableLegacyTables) {
    struct Case {
        std::string folder, file, button, line;
    };
    const std::vector<Case> cases = {
        {"ANAMAG", "ANAMAG.DB", "ButtonImportAnamag", "La tabella ANAMAG non "},
        {"INITAB/PAGAMENT", "PAGAMENT.DB", "ButtonImpPagament", "La tabella PAGAMENT non "},
        {"INITAB/LINEE", "LINEE.DB", "ButtonImportDDT", "La tabella LINEE non "},
    };
    ui.setAnswerAllYes(true);
    for (const auto& c : cases) {
        for (const char* state : {"missing", "damaged", "pipe"}) {
            SCOPED_TRACE(c.button + " " + state);
            const bool damaged = std::string(state) != "missing";
            std::filesystem::remove_all(legacyDir() + c.folder);
            if (damaged) std::filesystem::create_directories(legacyDir() + c.folder);
            if (std::string(state) == "damaged")
                std::ofstream(legacyDir() + c.folder + "/" + c.file) << "not a Paradox table";
            // A named pipe where the table should be: said for what it is.
            if (std::string(state) == "pipe") {
                ASSERT_EQ(::mkfifo((legacyDir() + c.folder + "/" + c.file).c_str(), 0644), 0);
            }
            press(c.button);
            const auto log = ui.log();
            const auto line =
                std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(c.line); });
            ASSERT_NE(line, log.end()) << testing::PrintToString(log);
            if (std::string(state) == "pipe") {
                EXPECT_TRUE(line->ends_with(c.file + " non è un file di tabella")) << *line;
            }
            if (damaged) {
                EXPECT_TRUE(line->starts_with(c.line + "può essere letta: ")) << *line;
                EXPECT_NE(line->find(c.file), std::string::npos) << *line;  // the engine's reason names the file
            } else {
                EXPECT_EQ(*line, c.line + "è stata trovata");
            }
            EXPECT_FALSE(ui.shown("Importazione completata"));
            EXPECT_FALSE(ui.shown("Elaborazione completata"));
        }
    }
}

}  // namespace
