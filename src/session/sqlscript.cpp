#include "session/sqlscript.h"

#include "common/text.h"

namespace brivona {

namespace {

// isql commands that are not SQL: SET TERM is handled by the splitter.
bool isIsqlCommand(const std::string& upper) {
    for (const char* prefix : {"SET SQL DIALECT", "SET NAMES", "SET AUTODDL", "SET ECHO", "SET LIST", "SET BAIL",
                               "SET WARNINGS", "SET STATS", "SET HEADING"})
        if (startsWith(upper, prefix)) return true;
    return upper == "COMMIT" || upper == "COMMIT WORK" || upper == "ROLLBACK" || upper == "ROLLBACK WORK";
}

std::string collapseBlanks(const std::string& s) {
    std::string out;
    for (char c : s) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (blank) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    return trim(out);
}

}  // namespace

std::vector<std::string> splitSqlScript(std::string_view script) {
    std::vector<std::string> out;
    std::string term = ";";
    std::string current;
    auto finish = [&] {
        std::string stmt = trim(current);
        current.clear();
        if (stmt.empty()) return;
        const std::string upper = toUpper(collapseBlanks(stmt));
        if (startsWith(upper, "SET TERM ")) {
            // "SET TERM ^": the text after the keyword TERM.
            const std::string rest = trim(std::string_view(stmt).substr(3));
            const std::string next = trim(std::string_view(rest).substr(4));
            if (!next.empty()) term = next;
            return;
        }
        if (isIsqlCommand(upper)) return;
        out.push_back(std::move(stmt));
    };

    size_t i = 0;
    while (i < script.size()) {
        const char c = script[i];
        if (c == '\'' || c == '"') {
            // Quoted text; a doubled quote stays inside.
            size_t j = i + 1;
            while (j < script.size()) {
                if (script[j] == c) {
                    if (j + 1 < script.size() && script[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            current.append(script.substr(i, j + 1 - i));
            i = j + 1;
        } else if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            const size_t nl = script.find('\n', i);
            i = nl == std::string_view::npos ? script.size() : nl;
        } else if (c == '/' && i + 1 < script.size() && script[i + 1] == '*') {
            const size_t end = script.find("*/", i + 2);
            i = end == std::string_view::npos ? script.size() : end + 2;
            current += ' ';
        } else if (script.substr(i, term.size()) == term) {
            finish();
            i += term.size();
        } else {
            current += c;
            ++i;
        }
    }
    finish();
    return out;
}

void runSqlScript(fb::Database& db, std::string_view script) {
    for (const std::string& sql : splitSqlScript(script)) {
        fb::Transaction tr(db);
        {
            fb::Statement st(tr, sql);
            st.execute();
        }
        tr.commit();
    }
}

}  // namespace brivona
