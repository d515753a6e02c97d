#include "common/editdata.h"

#include <vector>

namespace brivona {

namespace {
// The text split into characters (UTF-8 sequences), so that positions count
// characters as the field shows them.
std::vector<std::string> characters(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + n > s.size()) n = s.size() - i;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

bool isDigit(const std::string& ch) { return ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9'; }

// The number made of the decimal digits among the given characters (0 when none).
int digitsValue(const std::vector<std::string>& chars, size_t from, size_t count) {
    int v = 0;
    for (size_t i = from; i < from + count && i < chars.size(); ++i)
        if (isDigit(chars[i])) v = v * 10 + (chars[i][0] - '0');
    return v;
}

std::string joined(const std::vector<std::string>& chars, size_t from, size_t count) {
    std::string out;
    for (size_t i = from; i < from + count && i < chars.size(); ++i) out += chars[i];
    return out;
}

EditDataResult select(const std::string& text, int start, int length) {
    return {true, text, start, length};
}

EditDataResult caretAtEnd(const std::string& text, size_t length) {
    return {true, text, static_cast<int>(length), 0};
}
}  // namespace

EditDataResult completaData(const std::string& text, int keyCode) {
    using namespace editdata_keys;
    if (keyCode == Cancel || keyCode == Backspace || keyCode == Left || keyCode == Right || keyCode == Delete)
        return {false, text, 0, 0};

    const auto chars = characters(text);
    const size_t length = chars.size();
    std::string result = text;

    if (length == 2) {
        const int day = digitsValue(chars, 0, 2);
        if (day < 1 || day > 31) return select(text, 0, static_cast<int>(length));
        result = (day < 10 ? "0" : "") + std::to_string(day) + "/";
    } else if (length == 5) {
        const int month = digitsValue(chars, 3, 2);
        if (month < 1 || month > 12) return select(text, 3, 3);
        if (month < 10) result = joined(chars, 0, 3) + "0" + std::to_string(month);
        result += "/";
    } else if (length == 8) {
        // Characters 7 and 8 must be a whole number; a sign or a blank is not a year.
        if (!isDigit(chars[6]) || !isDigit(chars[7])) return select(text, 6, 3);
        const int yy = (chars[6][0] - '0') * 10 + (chars[7][0] - '0');
        if (yy != 19 && yy != 20) result = joined(chars, 0, 6) + std::to_string(yy < 50 ? 2000 + yy : 1900 + yy);
    }
    return caretAtEnd(result, characters(result).size());
}

}  // namespace brivona
