#include "legacy/cli.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/text.h"
#include "legacy/condition.h"
#include "legacy/fixture.h"
#include "legacy/legacy.h"

namespace fs = std::filesystem;

namespace brivona::legacy {

int makeParadoxMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string file, folder;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--out" && i + 1 < args.size()) {
            folder = args[++i];
        } else if (file.empty() && !args[i].empty() && args[i][0] != '-') {
            file = args[i];
        } else {
            err << "uso: make-paradox DESCRIPTION-FILE [--out FOLDER]\n";
            return 2;
        }
    }
    if (file.empty()) {
        err << "uso: make-paradox DESCRIPTION-FILE [--out FOLDER]\n";
        return 2;
    }
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw Error("Impossibile leggere il file " + file);
        std::stringstream ss;
        ss << in.rdbuf();
        if (folder.empty()) {
            folder = fs::path(file).parent_path().string();
            if (folder.empty()) folder = ".";
        }
        for (const auto& t : parseFixtureDescription(ss.str())) {
            const std::string path = writeFixtureTable(folder, t);
            out << path << "\t" << t.rows.size() << "\n";
        }
        return 0;
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return 1;
    }
}

namespace {

std::string escapeCell(const std::string& s) {
    if (s.find_first_of("\\\t\n\r") == std::string::npos) return s;
    std::string out;
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

std::vector<Value> keyValues(const std::string& text) {
    std::vector<Value> out;
    if (text.empty()) return out;
    for (const auto& v : split(text, ';')) out.emplace_back(v);
    return out;
}

}  // namespace

int dumpLegacyMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const char* usage = "uso: dump-legacy FOLDER FILE [--index NAME] [--range FROM[,TO]] [--where COND]\n";
    std::vector<std::string> pos;
    std::string index, range, where;
    bool hasRange = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--index" || a == "--range" || a == "--where") && i + 1 < args.size()) {
            if (a == "--index") index = args[++i];
            else if (a == "--range") range = args[++i], hasRange = true;
            else where = args[++i];
        } else if (!a.empty() && a[0] == '-' && a.size() > 1) {
            err << usage;
            return 2;
        } else {
            pos.push_back(a);
        }
    }
    if (pos.size() != 2) {
        err << usage;
        return 2;
    }
    try {
        Table t;
        t.open(pos[0], pos[1]);
        if (!index.empty()) t.setIndex(index);
        if (hasRange) {
            const auto comma = range.find(',');
            if (comma == std::string::npos) t.setRange(keyValues(range), keyValues(range));
            else t.setRange(keyValues(range.substr(0, comma)), keyValues(range.substr(comma + 1)));
        }
        cond::Condition c;
        if (!trim(where).empty()) {
            const std::string prefix = "Condizione non valida (" + where + "): ";
            c = cond::parse(cond::tokenize(where, prefix), 0, cond::DateOrder::MonthFirst,
                            [&](std::string_view n) { return t.fieldIndex(n); },
                            [&](int i) -> const FieldInfo& { return t.fieldInfo(i); }, prefix);
        }
        for (int i = 0; i < t.fieldCount(); ++i) out << (i ? "\t" : "") << t.fieldInfo(i).name;
        out << "\n";
        // A record whose value cannot be read (a damaged memo) is reported on
        // err and left out; the rest of the table is printed, exit status 1.
        int failed = 0;
        std::string line;
        for (t.first(); !t.eof(); t.next()) {
            try {
                if (!cond::matches(c, [&](int i) { return t.value(i); })) continue;
                line.clear();
                for (int i = 0; i < t.fieldCount(); ++i) {
                    if (i) line += '\t';
                    line += escapeCell(t.text(i));
                }
            } catch (const Error& e) {
                if (e.kind() != ErrorKind::Damaged) throw;
                err << e.what() << "\n";
                ++failed;
                continue;
            }
            line += '\n';
            out << line;
        }
        return failed ? 1 : 0;
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return 1;
    }
}

}  // namespace brivona::legacy
