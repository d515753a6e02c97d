/*
 * Parses a line-oriented scenario file into a list of steps, then replays those steps in order
 * against a fresh TestHost and reports differences through gtest. The parser groups consecutive
 * description lines into one Legacy step and attaches continuation lines ("|", ">", "status", "=")
 * to the step just before them. Replay turns each Legacy description into tables by running the
 * tools binary, writes text files, sets parameters and runs SQL. It also runs tool commands
 * through fork/exec, capturing their output, and compares query rows. Placeholders {host} and
 * {legacy} in parameter values, SQL, queries and run arguments are replaced with the test host's
 * folders before use.
 */
#include "support/scenario.h"

#include "common/text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/format.h"
#include "common/text.h"
#include "support/fbtest.h"

namespace fs = std::filesystem;

namespace brivona::test {

namespace {

using Kind = ScenarioStep::Kind;

// Produces the "FILE:LINE: reason" errors that parseScenario documents; being noreturn lets
// callers use it where a value would otherwise be needed.
[[noreturn]] void malformed(const std::string& file, int line, const std::string& why) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + why);
}

// "a|b\|c" -> {"a", "b|c"}; escapes \| \\ \n \t.
std::vector<std::string> rowValues(const std::string& text) {
    // Starts with one empty value, so empty text gives {""} and a trailing '|' gives a trailing
    // empty value: "a|" -> {"a", ""}.
    std::vector<std::string> out(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '|') {
            out.emplace_back();
        } else if (c == '\\' && i + 1 < text.size()) {
            // A backslash that is the last character is not an escape and is kept as is by the
            // else branch; here "\|" on "b" yields "b|".
            const char n = text[++i];
            out.back() += n == 'n' ? '\n' : n == 't' ? '\t' : n;
        } else {
            out.back() += c;
        }
    }
    return out;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that itself contains `from` is
    // not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Wildcard match of lines: "..." in `expected` matches any number of lines.
bool linesMatch(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    // Backtracking like a glob '*': starE is the last "..." seen and starA the actual line where
    // that wildcard is currently assumed to stop.
    size_t e = 0, a = 0, starE = std::string::npos, starA = 0;
    while (a < actual.size()) {
        if (e < expected.size() && expected[e] == "...") {
            starE = e++;
            starA = a;
        } else if (e < expected.size() && expected[e] == actual[a]) {
            ++e;
            ++a;
        } else if (starE != std::string::npos) {
            // On a mismatch after a "...", the wildcard absorbs one more actual line and matching
            // restarts just past it. For {"a","...","c"} against {"a","b","c"}: "c" fails on "b",
            // then the wildcard takes "b" and "c" matches.
            e = starE + 1;
            a = ++starA;
        } else {
            return false;
        }
    }
    while (e < expected.size() && expected[e] == "...") ++e;
    // Trailing "..." lines were skipped above, so they may match zero lines; success needs every
    // expected line consumed.
    return e == expected.size();
}

// Prefixes each line with "  | " for failure messages, so empty and blank lines stay visible.
std::string numbered(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "  | " + l + "\n";
    return out.empty() ? "  (nothing)\n" : out;
}

std::string rowsText(const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (const auto& r : rows) {
        out += "  = ";
        for (size_t i = 0; i < r.size(); ++i) out += (i ? "|" : "") + r[i];
        out += "\n";
    }
    return out.empty() ? "  (no rows)\n" : out;
}

// status stays -1 when the child did not exit normally, for example when killed by a signal.
struct Process {
    int status = -1;
    std::string out, err;
};

// Runs `program` with `args` in `folder`; standard output and error kept.
Process runProcess(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                   const std::string& errFile) {
    // Only standard output goes through the pipe; standard error goes to errFile, so the parent
    // drains a single pipe to its end.
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(pipeFd[1], STDOUT_FILENO);
        ::close(pipeFd[0]);
        ::close(pipeFd[1]);
        // If errFile cannot be opened, the child keeps the inherited standard error.
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, STDERR_FILENO);
        // A failed chdir or execv ends the child with status 127; _exit skips the parent's atexit
        // handlers and stdio buffers copied by fork.
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    Process p;
    char buf[4096];
    // End of file arrives only because the parent closed its copy of the write end above; EINTR
    // retries the read, other errors stop reading.
    for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        p.out.append(buf, static_cast<size_t>(n));
    }
    ::close(pipeFd[0]);
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    // WEXITSTATUS is read only for a normal exit; the file is read after waitpid so it holds
    // everything the child wrote, and O_TRUNC makes it per-run.
    p.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream err(errFile, std::ios::binary);
    p.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return p;
}

// getline drops each '\n', so a final newline adds no empty line; a '\r' before it would stay in
// the line.
std::vector<std::string> outputLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

}  // namespace

// Turns the library splitter's empty result, on an unclosed quote, into an exception.
std::vector<std::string> splitArguments(const std::string& line) {
    auto words = brivona::splitArguments(line);
    if (!words) throw std::runtime_error("unclosed quote in: " + line);
    return *words;
}

Scenario parseScenario(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    Scenario s;
    s.file = path;
    std::string text;
    int number = 0;
    // Continuation lines go to the previous step only if it has the required kind; otherwise the
    // line is rejected with `what` as the reason.
    auto last = [&](Kind kind, const char* what) -> ScenarioStep& {
        if (s.steps.empty() || s.steps.back().kind != kind) malformed(path, number, std::string(what));
        return s.steps.back();
    };
    while (std::getline(in, text)) {
        ++number;
        // Dropping a trailing '\r' lets files with CRLF endings parse like LF ones.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty() || text[0] == '#') {
            // Blank lines and comments belong to a description in progress.
            if (!s.steps.empty() && s.steps.back().kind == Kind::Legacy) s.steps.back().text += text + "\n";
            continue;
        }
        // The keyword ends at the first space and `rest` starts after that one space, so further
        // leading spaces stay in `rest`, e.g. in "|  indented".
        const size_t blank = text.find(' ');
        const std::string word = text.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : text.substr(blank + 1);
        if (word == "table" || word == "field" || word == "index" || word == "row") {
            // Consecutive description lines share one Legacy step; any other step in between ends
            // it, and the next description must start with "table".
            if (s.steps.empty() || s.steps.back().kind != Kind::Legacy) {
                if (word != "table") malformed(path, number, "a legacy description starts with \"table\"");
                s.steps.push_back({Kind::Legacy, number, {}, {}, 0, {}, {}, false});
            }
            s.steps.back().text += text + "\n";
        } else if (word == "text") {
            const auto parts = splitArguments(rest);
            // parts.empty() is checked first so parts[0] below always exists; a second word other
            // than "utf-8" is rejected.
            if (parts.empty() || parts.size() > 2 || (parts.size() == 2 && parts[1] != "utf-8"))
                malformed(path, number, "text NAME [utf-8]");
            s.steps.push_back({Kind::Text, number, parts[0], {}, 0, {}, {}, false});
            s.steps.back().utf8 = parts.size() == 2;
        } else if (word == "|" || text == "|") {
            last(Kind::Text, "a line of a text file (\"|\") follows a \"text\"").content.push_back(rest);
        } else if (word == "param") {
            // The name before '=' must be non-empty, while the value may be empty; "A=B=C" names A
            // with value "B=C".
            if (rest.find('=') == std::string::npos || rest[0] == '=') malformed(path, number, "param NAME=VALUE");
            s.steps.push_back({Kind::Param, number, rest, {}, 0, {}, {}, false});
        } else if (word == "sql" || word == "run" || word == "query") {
            if (rest.empty()) malformed(path, number, word + " needs its text");
            const Kind kind = word == "sql" ? Kind::Sql : word == "run" ? Kind::Run : Kind::Query;
            s.steps.push_back({kind, number, rest, {}, 0, {}, {}, false});
            // Run arguments are split here only to report an unclosed quote at its line; replay
            // splits them again.
            if (kind == Kind::Run) {
                try {
                    splitArguments(rest);
                } catch (const std::exception& e) {
                    malformed(path, number, e.what());
                }
            }
        } else if (word == ">") {
            last(Kind::Run, "an output line (\">\") follows a \"run\"").output.push_back(rest);
        } else if (word == "status") {
            ScenarioStep& run = last(Kind::Run, "\"status\" follows a \"run\"");
            try {
                size_t used = 0;
                // The `used` check rejects trailing text such as "1x", which stoi alone would
                // accept as 1.
                run.status = std::stoi(rest, &used);
                if (used != rest.size()) throw std::invalid_argument(rest);
            } catch (const std::exception&) {
                malformed(path, number, "status N");
            }
        } else if (word == "=") {
            last(Kind::Query, "a row (\"=\") follows a \"query\"").rows.push_back(rowValues(rest));
        } else {
            malformed(path, number, "unknown line: " + text);
        }
    }
    // A file with no steps, e.g. only comments, is an error reported at its last line.
    if (s.steps.empty()) malformed(path, number, "nothing to do");
    return s;
}

// A missing folder gives no files; sorting fixes test order, because directory iteration order is
// unspecified.
std::vector<std::string> scenarioFiles(const std::string& folder) {
    std::vector<std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == ".scenario") out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string scenarioTestName(const std::string& folder, const std::string& path) {
    // Every non-alphanumeric character, including path separators and '-', becomes '_':
    // "a/b-c.scenario" -> "a_b_c".
    std::string name = fs::relative(fs::path(path), fs::path(folder)).replace_extension().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

void replayScenario(const Scenario& scenario, const std::string& toolsPath) {
    applyLibraryFormatSettings();  // values of queries in the library's text forms
    TestHost host;
    const std::string legacy = host.dir() + "legacy/";
    fs::create_directories(legacy);
    // Set before any step runs; a later Param step with the same name replaces it.
    host.setParam(1, "Directory di lavoro", legacy);
    const std::string work = host.dir() + ".scenario/";
    fs::create_directories(work);
    // "{legacy}x.db" becomes the legacy folder followed by "x.db"; both placeholders may appear in
    // one text.
    auto expand = [&](const std::string& text) {
        return replaceAll(replaceAll(text, "{host}", host.dir()), "{legacy}", legacy);
    };

    // Numbers the description files, tables1.txt, tables2.txt and so on, so each Legacy step
    // writes its own file.
    int descriptions = 0;
    for (const ScenarioStep& step : scenario.steps) {
        const std::string where = scenario.file + ":" + std::to_string(step.line);
        SCOPED_TRACE(where);
        switch (step.kind) {
            case Kind::Legacy: {
                const std::string file = work + "tables" + std::to_string(++descriptions) + ".txt";
                std::ofstream(file, std::ios::binary) << step.text;
                const Process p = runProcess(toolsPath, {"make-paradox", file, "--out", legacy}, host.dir(),
                                             work + "stderr.txt");
                // ASSERT_EQ returns from replayScenario, so no later step runs after a failed
                // make-paradox.
                ASSERT_EQ(p.status, 0) << where << ": make-paradox failed\n" << p.err << p.out;
                break;
            }
            case Kind::Text: {
                std::string bytes;
                for (const auto& l : step.content) bytes += l + "\r\n";
                // Every line, the last included, ends in CRLF; the bytes are converted to
                // Windows-1252 unless the step asked for UTF-8.
                std::ofstream(host.dir() + step.text, std::ios::binary) << (step.utf8 ? bytes : utf8ToCp1252(bytes));
                break;
            }
            case Kind::Param: {
                const size_t eq = step.text.find('=');
                host.setParam(1, step.text.substr(0, eq), expand(step.text.substr(eq + 1)));
                break;
            }
            case Kind::Sql:
                try {
                    execSql(host.companyDb(), expand(step.text));
                } catch (const std::exception& e) {
                    // FAIL() returns from replayScenario, ending the replay at this step.
                    FAIL() << where << ": " << e.what();
                }
                break;
            case Kind::Run: {
                // The fixed host and user arguments come first; placeholders are expanded after
                // splitting, so a substituted path with spaces stays one argument.
                std::vector<std::string> args = {"--host-dir", host.dir(), "--user", "1"};
                for (const auto& a : splitArguments(step.text)) args.push_back(expand(a));
                const Process p = runProcess(toolsPath, args, host.dir(), work + "stderr.txt");
                const std::vector<std::string> lines = outputLines(p.out);
                // EXPECT rather than ASSERT, so a wrong status or output is reported and later
                // steps still run.
                EXPECT_EQ(p.status, step.status) << where << ": run " << step.text << "\noutput:\n"
                                                 << numbered(lines) << "standard error:\n"
                                                 << p.err;
                EXPECT_TRUE(linesMatch(step.output, lines))
                    << where << ": run " << step.text << "\nexpected:\n"
                    << numbered(step.output) << "actual:\n"
                    << numbered(lines) << "standard error:\n"
                    << p.err;
                break;
            }
            case Kind::Query: {
                std::vector<std::vector<std::string>> rows;
                try {
                    rows = queryRows(host.companyDb(), expand(step.text));
                } catch (const std::exception& e) {
                    FAIL() << where << ": " << e.what();
                }
                // Rows and columns must match exactly and in order.
                EXPECT_EQ(rows, step.rows) << where << ": query " << step.text << "\nexpected:\n"
                                           << rowsText(step.rows) << "actual:\n"
                                           << rowsText(rows);
                break;
            }
        }
    }
}

}  // namespace brivona::test
