#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "common/text.h"
#include "entry/entry_fixture.h"

using namespace brivona;
using namespace brivona::test;

namespace {

struct ToolsRun {
    int status;
    std::vector<std::string> lines;
};

ToolsRun runTools(const std::string& args) {
    const std::string command = std::string(BRIVONA_TOOLS) + " " + args + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    const int raw = ::pclose(pipe);
    ToolsRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, {}};
    for (auto& line : split(out, '\n'))
        if (!line.empty()) r.lines.push_back(line);
    return r;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}

}  // namespace

TEST(Runner, ExitStatusAndOutput) {
    EntryHost env({{1, "MARIO", "DITTA1", {}},
                   {3, "ROSSI", "DITTA1", {{"Archivio", kUnreachable}}},
                   {4, "BIANCHI", "DITTA1", {{"Directory listino", kUnreachable}}}});
    const std::string host = "--host-dir " + env.host().dir() + " ";
    struct Case {
        std::string args;
        int status;
        const char* line;  // a line the output must hold (nullptr: none checked)
    } cases[] = {
        {"--user 1 cli-num", 0, nullptr},
        {"--user 1 cli-num Chiudi", 0, nullptr},           // by caption, accelerator ignored
        {"--user 1 export-vrl ButtonChiudi", 0, nullptr},  // by control name
        {"--user 1 import-bde ButtonClose", 0, nullptr},
        {"--user 1 import-corvela Chiudi", 0, nullptr},
        {"--user 1 cli-num Nessuno", 2, nullptr},          // unknown command
        {"--user 1 nessun-tool", 2, nullptr},
        {"cli-num", 2, nullptr},                           // no user
        {"--user x cli-num", 2, nullptr},
        {"--user 1 cli-num --answer forse", 2, nullptr},
        {"--user 1 cli-num --set Manca=1", 2, nullptr},
        {"--user 1 cli-num --bogus", 2, nullptr},
        {"--user 3 export-vrl", 2, "[error] Errore apertura archivio"},  // launch failed
        {"--user 4 import-bde", 1, "[error] Errore apertura archivio"},  // an optional archive failed
    };
    for (const auto& c : cases) {
        const ToolsRun r = runTools(host + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << join(r.lines, "\n");
        if (c.line) {
            EXPECT_TRUE(has(r.lines, c.line)) << c.args << "\n" << join(r.lines, "\n");
        }
    }
}

TEST(Runner, SetupWritesUserAndParameters) {
    TempDir dir("brivona-setup");
    const std::string host = dir.path().string() + "/";
    const ToolsRun r = runTools("--host-dir " + host +
                           " setup --user 7 --name ANNA --company DITTA7 --param \"Archivio=/x/a.fdb\"");
    EXPECT_EQ(r.status, 0);
    const std::string userDb = host + "user/user.fdb";
    EXPECT_EQ(querySql(userDb, "SELECT NOMEUTENTE FROM UTENTI WHERE CODICE=7"), "ANNA");
    EXPECT_EQ(querySql(userDb, "SELECT DITTA FROM UTENTI WHERE CODICE=7"), "DITTA7");
    EXPECT_EQ(querySql(userDb, "SELECT VALORE FROM TABPELMORA WHERE UTENTE=7 AND PARAMETRO='Archivio'"), "/x/a.fdb");
    EXPECT_EQ(runTools("--host-dir " + host + " setup --name X").status, 2);
    EXPECT_EQ(runTools("--help").status, 0);
}
