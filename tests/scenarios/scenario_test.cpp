// Replays every scenario file under tests/scenarios/, one test each
// (docs/scenarios.md describes the format).
#include <gtest/gtest.h>

#include <string>

#include "support/scenario.h"

namespace {

const std::string kFolder = std::string(BRIVONA_SOURCE_DIR) + "/tests/scenarios";

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, Replays) {
    brivona::test::Scenario scenario;
    try {
        scenario = brivona::test::parseScenario(GetParam());
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    brivona::test::replayScenario(scenario, BRIVONA_TOOLS);
}

INSTANTIATE_TEST_SUITE_P(File, Scenario, ::testing::ValuesIn(brivona::test::scenarioFiles(kFolder)),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return brivona::test::scenarioTestName(kFolder, info.param);
                         });

}  // namespace

// The format itself: a malformed file names its line; arguments split as a
// shell would.
TEST(ScenarioFormat, MalformedFilesNameTheirLine) {
    const std::string dir = ::testing::TempDir();
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"> line\n", ":1: an output line"},
        {"run import-bde X\nstatus x\n", ":2: status N"},
        {"query SELECT 1 FROM RDB$DATABASE\n= 1\nfield A A10\n", ":3: a legacy description starts"},
        {"run import-bde \"X\n", ":1: unclosed quote"},
        {"frobnicate\n", ":1: unknown line"},
        {"# only a comment\n", ": nothing to do"},
    };
    for (const auto& c : cases) {
        const std::string file = dir + "/malformed.scenario";
        FILE* f = std::fopen(file.c_str(), "w");
        std::fputs(c.text, f);
        std::fclose(f);
        try {
            brivona::test::parseScenario(file);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
    using V = std::vector<std::string>;
    EXPECT_EQ(brivona::test::splitArguments(R"(import-bde --set "EditX=a b" 'c d' e\ f)"),
              (V{"import-bde", "--set", "EditX=a b", "c d", "e f"}));
}
