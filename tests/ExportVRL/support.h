// Helpers of the export tests: reading a workbook back with xlrd, a PDF with
// pdftotext, a file whole.
#pragma once

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "common/text.h"

namespace brivona::test {

// Standard output of a shell command.
inline std::string commandOutput(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("popen: " + command);
    std::string out;
    std::array<char, 8192> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    ::pclose(pipe);
    return out;
}

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A workbook as xlrd reads it.
struct XlsCell {
    int type = 0;       // 0 empty, 1 text, 2 number
    std::string value;  // Python repr
    std::string font;
    bool bold = false;
};
struct XlsSheet {
    std::string name;
    int rows = 0, cols = 0;
    std::map<int, int> widths;
    std::map<std::pair<int, int>, XlsCell> cells;
};
struct Xls {
    int sheets = 0;
    std::map<int, XlsSheet> sheet;
    std::string raw;  // xlrd's output (for failure messages)
};

// `args`: nothing (every sheet), or "SHEET" or "SHEET FIRST LAST".
inline Xls readXls(const std::string& path, const std::string& args = {}) {
    Xls x;
    x.raw = commandOutput("PYTHONIOENCODING=utf-8 " + std::string(XLRD_PYTHON) + " " + std::string(READ_XLS) + " '" + path + "' " + args +
                          " 2>&1");
    for (const auto& line : split(x.raw, '\n')) {
        const auto f = split(line, '\t');
        if (f.empty()) continue;
        if (f[0] == "sheets" && f.size() == 2) x.sheets = std::stoi(f[1]);
        if (f[0] == "sheet" && f.size() == 5) {
            XlsSheet& s = x.sheet[std::stoi(f[1])];
            s.name = f[2];
            s.rows = std::stoi(f[3]);
            s.cols = std::stoi(f[4]);
        }
        if (f[0] == "width" && f.size() == 3) {
            // widths follow their sheet line
            if (!x.sheet.empty()) x.sheet.rbegin()->second.widths[std::stoi(f[1])] = std::stoi(f[2]);
        }
        if (f[0] == "cell" && f.size() == 8)
            x.sheet[std::stoi(f[1])].cells[{std::stoi(f[2]), std::stoi(f[3])}] =
                XlsCell{std::stoi(f[4]), f[5], f[6], f[7] == "1"};
    }
    return x;
}

inline std::string pdfText(const std::string& path) {
    return commandOutput("pdftotext -layout '" + path + "' - 2>&1");
}

}  // namespace brivona::test
