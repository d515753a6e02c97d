#include "common/text.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>
#include <unordered_map>

namespace brivona {

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return std::string(s.substr(b, e - b));
}

std::string trimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return std::string(s.substr(0, e));
}

std::string toUpper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

std::string toLower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && toUpper(a) == toUpper(b);
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool endsWith(std::string_view s, std::string_view x) {
    return s.size() >= x.size() && s.substr(s.size() - x.size()) == x;
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
    if (from.empty()) return s;
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
    return s;
}

std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        out.emplace_back(s.substr(start, p == std::string_view::npos ? s.npos : p - start));
        if (p == std::string_view::npos) break;
        start = p + 1;
    }
    return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string r;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) r += sep;
        r += parts[i];
    }
    return r;
}

namespace {

// One conversion descriptor per direction and code page, opened on first use
// and kept for the life of the thread (iconv descriptors are not shareable).
struct Converter {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

struct Converters {
    std::unordered_map<int, Converter> toUtf8, fromUtf8;
    ~Converters() {
        for (auto* m : {&toUtf8, &fromUtf8})
            for (auto& [cp, c] : *m)
                if (c.ok()) iconv_close(c.cd);
    }
};

std::string iconvName(int codePage) { return "CP" + std::to_string(codePage); }

Converter& converter(int codePage, bool toUtf8) {
    thread_local Converters all;
    auto& map = toUtf8 ? all.toUtf8 : all.fromUtf8;
    auto it = map.find(codePage);
    if (it != map.end()) return it->second;
    Converter c;
    if (codePage > 0) {
        const std::string name = iconvName(codePage);
        c.cd = toUtf8 ? iconv_open("UTF-8", name.c_str()) : iconv_open(name.c_str(), "UTF-8");
    }
    return map.emplace(codePage, c).first->second;
}

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Converts through iconv; an input sequence the target cannot hold (or that
// is not valid in the source) becomes '?' and the conversion goes on.
std::string convert(Converter& c, std::string_view in, bool fromUtf8) {
    std::string out;
    out.resize(in.size() * 4 + 16);
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    while (srcLeft > 0) {
        const std::size_t r = iconv(c.cd, &src, &srcLeft, &dst, &dstLeft);
        if (r != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            const std::size_t used = std::size_t(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        // EILSEQ / EINVAL: skip one character of the input
        std::size_t skip = 1;
        if (fromUtf8) {
            const unsigned char b = static_cast<unsigned char>(*src);
            const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
            bool whole = len <= srcLeft;
            for (std::size_t k = 1; whole && k < len; ++k)
                whole = (static_cast<unsigned char>(src[k]) & 0xC0) == 0x80;
            skip = whole ? len : 1;  // a character the target lacks, or one stray byte
        }
        src += skip;
        srcLeft -= skip;
        if (dstLeft < 1) {
            const std::size_t used = std::size_t(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
        }
        *dst++ = '?';
        --dstLeft;
        iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(std::size_t(dst - out.data()));
    return out;
}

}  // namespace

bool codePageSupported(int codePage) {
    return converter(codePage, true).ok() && converter(codePage, false).ok();
}

std::string codePageToUtf8(std::string_view bytes, int codePage) {
    if (isAscii(bytes)) return std::string(bytes);
    Converter& c = converter(codePage, true);
    if (!c.ok()) throw std::invalid_argument("Code page " + std::to_string(codePage) + " non supportata");
    return convert(c, bytes, false);
}

std::string utf8ToCodePage(std::string_view utf8, int codePage) {
    if (isAscii(utf8)) return std::string(utf8);
    Converter& c = converter(codePage, false);
    if (!c.ok()) throw std::invalid_argument("Code page " + std::to_string(codePage) + " non supportata");
    return convert(c, utf8, true);
}

std::string cp1252ToUtf8(std::string_view bytes) { return codePageToUtf8(bytes, 1252); }
std::string utf8ToCp1252(std::string_view utf8) { return utf8ToCodePage(utf8, 1252); }

size_t utf8Length(std::string_view s) {
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string utf8Left(std::string_view s, size_t characters) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == characters) return std::string(s.substr(0, i));
            ++n;
        }
    }
    return std::string(s);
}

std::string apostrophesToAcute(std::string_view s) { return replaceAll(std::string(s), "'", kAcuteAccent); }

std::optional<std::vector<std::string>> splitArguments(const std::string& line) {
    std::vector<std::string> out;
    std::string current;
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                current += c;
        } else if (c == '\\' && i + 1 < line.size()) {
            current += line[++i];
            inWord = true;
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else
                current += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) out.push_back(current);
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (quote) return std::nullopt;
    if (inWord) out.push_back(current);
    return out;
}

}  // namespace brivona
