// Scenario files: an end-to-end case as text (docs/scenarios.md). A scenario
// writes legacy tables (the make-paradox description format), runs
// brivona-tools commands and compares their output and exit status, and
// compares the rows of SQL queries on the company database, in file order,
// on a fresh host folder.
#pragma once

#include <string>
#include <vector>

namespace brivona::test {

struct ScenarioStep {
    enum class Kind { Legacy, Param, Sql, Run, Query, Text };
    Kind kind;
    int line = 0;      // where the step starts in the file
    std::string text;  // description lines, NAME=VALUE, statement, runner arguments or query
    // Run: the expected output lines ("..." stands for any number of lines)
    // and exit status.
    std::vector<std::string> output;
    int status = 0;
    // Query: the expected rows, each column as text ("<null>" for NULL).
    std::vector<std::vector<std::string>> rows;
    // Text: the file's lines (written with CRLF) and whether it is written
    // in UTF-8 rather than Windows-1252; `text` is its name in the host folder.
    std::vector<std::string> content;
    bool utf8 = false;
};

struct Scenario {
    std::string file;
    std::vector<ScenarioStep> steps;
};

// Reads a scenario file; throws std::runtime_error ("FILE:LINE: reason") when
// it is malformed.
Scenario parseScenario(const std::string& path);

// Every *.scenario file under `folder`, sorted by path.
std::vector<std::string> scenarioFiles(const std::string& folder);

// A test name made of the path relative to `folder`, without the extension
// ("code-tables/pagament.scenario" -> "code_tables_pagament").
std::string scenarioTestName(const std::string& folder, const std::string& path);

// Replays the scenario on a fresh host folder with brivona-tools at
// `toolsPath`; every difference is a test failure naming the file and line.
void replayScenario(const Scenario& scenario, const std::string& toolsPath);

// Splits a runner argument line as a shell would: blanks separate, double or
// single quotes group, a backslash outside single quotes takes the next
// character as it is.
std::vector<std::string> splitArguments(const std::string& line);

}  // namespace brivona::test
