#include "session/ini.h"

#include <fstream>
#include <sstream>

#include "common/text.h"

namespace brivona {

namespace {

constexpr size_t npos = std::string::npos;

bool validUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
        if (n == 4 || i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

// "[name]" → name; false when the line is no section header.
bool sectionName(const std::string& line, std::string& name) {
    std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    const size_t close = t.find(']');
    if (close == npos) return false;
    name = trim(std::string_view(t).substr(1, close - 1));
    return true;
}

// "key=value" → key (trimmed); false for comments and lines without "=".
bool keyOf(const std::string& line, std::string& key, std::string& value) {
    std::string t = trim(line);
    if (t.empty() || t.front() == ';') return false;
    const size_t eq = line.find('=');
    if (eq == npos) return false;
    key = trim(std::string_view(line).substr(0, eq));
    value = trim(std::string_view(line).substr(eq + 1));
    return !key.empty();
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    if (text.empty()) return;
    eol_ = text.find("\r\n") != npos || text.find('\n') == npos ? "\r\n" : "\n";
    finalEol_ = text.back() == '\n';
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == npos ? npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(std::move(line));
        if (nl == npos) break;
        start = nl + 1;
    }
}

size_t IniFile::findSection(const std::string& section) const {
    std::string name;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (sectionName(lines_[i], name) && equalsIgnoreCase(name, section)) return i;
    return npos;
}

std::string IniFile::read(const std::string& section, const std::string& key,
                          const std::string& fallback) const {
    const size_t s = findSection(section);
    if (s == npos) return fallback;
    std::string name, k, v;
    for (size_t i = s + 1; i < lines_.size(); ++i) {
        if (sectionName(lines_[i], name)) break;
        if (keyOf(lines_[i], k, v) && equalsIgnoreCase(k, key)) {
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            // Files written by Windows tools are in the ANSI code page.
            return validUtf8(v) ? v : cp1252ToUtf8(v);
        }
    }
    return fallback;
}

bool IniFile::write(const std::string& section, const std::string& key, const std::string& value) {
    const size_t s = findSection(section);
    if (s == npos) {
        lines_.push_back("[" + section + "]");
        lines_.push_back(key + "=" + value);
        return save();
    }
    std::string name, k, v;
    size_t lastContent = s;
    for (size_t i = s + 1; i < lines_.size(); ++i) {
        if (sectionName(lines_[i], name)) break;
        if (keyOf(lines_[i], k, v) && equalsIgnoreCase(k, key)) {
            lines_[i] = k + "=" + value;
            return save();
        }
        if (!trim(lines_[i]).empty()) lastContent = i;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastContent + 1), key + "=" + value);
    return save();
}

bool IniFile::save() const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        out << lines_[i];
        if (i + 1 < lines_.size() || finalEol_) out << eol_;
    }
    return static_cast<bool>(out.flush());
}

}  // namespace brivona
