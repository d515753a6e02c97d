#include "common/helpers.h"

#include <cmath>
#include <cstdio>

#include "common/format.h"
#include "common/text.h"

namespace brivona {

std::string RiempiZeri(std::string_view text, int width) {
    const int length = static_cast<int>(utf8Length(text));
    if (width < length) return utf8Left(text, width < 0 ? 0 : static_cast<size_t>(width));
    return std::string(static_cast<size_t>(width - length), '0') + std::string(text);
}

double ValoreNumerico(std::string_view text) {
    const char separator = formatSettings().decimalSeparator;
    std::string kept;
    for (char c : text) {
        if ((c >= '0' && c <= '9') || c == separator) kept += c;
        if (kept.size() == 127) break;
    }
    return textToFloat(kept, separator).value_or(0.0);
}

double Arrotonda(int decimals, double value) {
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    long long m = 1;
    for (int i = 0; i < decimals; ++i) m *= 10;
    const double scaled = value >= 0 ? std::trunc(value * static_cast<double>(m) + 0.5000001)
                                     : std::trunc(value * static_cast<double>(m) - 0.5000001);
    const double rounded = scaled / static_cast<double>(m);
    const std::string picture = decimals == 0 ? "0" : "0." + std::string(static_cast<size_t>(decimals), '0');
    return textToFloat(formatFloat(picture, rounded)).value_or(rounded);
}

std::string EstraiCampo(std::string_view text, int n, std::string_view separator, bool senzaSpazi) {
    if (n <= 0) return {};
    std::string_view rest = text;
    for (int i = 1; i < n; ++i) {
        const size_t pos = separator.empty() ? std::string_view::npos : rest.find(separator);
        rest = pos == std::string_view::npos ? std::string_view{} : rest.substr(pos + separator.size());
    }
    if (!separator.empty())
        if (size_t pos = rest.find(separator); pos != std::string_view::npos) rest = rest.substr(0, pos);
    return senzaSpazi ? TogliSpazi(rest) : std::string(rest);
}

std::string TogliSpazi(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

std::string DataSQL(const Date& date) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "'%02d/%02d/%04d'", date.month, date.day, date.year);
    return buf;
}

}  // namespace brivona
