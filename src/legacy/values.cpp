#include "legacy/values.h"

#include <cmath>
#include <cstdio>

#include "common/format.h"
#include "common/text.h"
#include "legacy/files.h"

namespace brivona::legacy {

std::optional<TimeOfDay> textToTime(std::string_view text) {
    const std::string s = trim(text);
    int parts[4] = {0, 0, 0, 0};
    int lens[4] = {0, 0, 0, 0};
    int idx = 0;
    for (char c : s) {
        if (c == ':' && idx < 2) {
            ++idx;
        } else if ((c == '.' || c == ',') && idx == 2) {
            idx = 3;
        } else if (c >= '0' && c <= '9') {
            if (lens[idx] >= (idx == 3 ? 3 : 2)) return std::nullopt;
            parts[idx] = parts[idx] * 10 + (c - '0');
            ++lens[idx];
        } else {
            return std::nullopt;
        }
    }
    if (idx < 1 || !lens[0] || !lens[1] || (idx >= 2 && !lens[2])) return std::nullopt;
    TimeOfDay t{parts[0], parts[1], parts[2], parts[3]};
    if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
    return t;
}

std::string timeToText(const TimeOfDay& t) {
    auto two = [](int v, char* out) {
        v = (v % 100 + 100) % 100;
        out[0] = char('0' + v / 10);
        out[1] = char('0' + v % 10);
    };
    char buf[8];
    two(t.hour, buf);
    buf[2] = ':';
    two(t.minute, buf + 3);
    buf[5] = ':';
    two(t.second, buf + 6);
    return std::string(buf, sizeof buf);
}

std::string dateTimeToText(const DateTime& dt) {
    std::string s = dateToText(dt.date);
    if (dt.time.hour || dt.time.minute || dt.time.second) s += " " + timeToText(dt.time);
    return s;
}

// Civil calendar from a day count (proleptic Gregorian), days from 0000-03-01.
Date dateFromDays(std::int64_t days) {
    // day 1 = 0001-01-01 -> shift to the era-based algorithm's origin (1970-01-01)
    std::int64_t z = days - 719163 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    if (m <= 2) ++y;
    return Date{int(y), m, d};
}

std::int64_t daysFromDate(const Date& date) {
    std::int64_t y = date.year;
    const int m = date.month, d = date.day;
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 719163;
}

namespace {

std::string alphaBytes(const px::FieldDesc& f, const unsigned char* p) {
    int n = 0;
    while (n < f.length && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), std::size_t(n));
}

DateTime timestampFromMs(double ms) {
    const double dayPart = std::floor(ms / px::kMsPerDay);
    std::int64_t rest = std::int64_t(std::llround(ms - dayPart * px::kMsPerDay));
    std::int64_t days = std::int64_t(dayPart);
    if (rest >= std::int64_t(px::kMsPerDay)) {
        rest -= std::int64_t(px::kMsPerDay);
        ++days;
    }
    TimeOfDay t{int(rest / 3600000), int(rest / 60000 % 60), int(rest / 1000 % 60), int(rest % 1000)};
    return DateTime{dateFromDays(days), t};
}

TimeOfDay timeFromMs(std::int64_t ms) {
    if (ms < 0) ms = 0;
    return TimeOfDay{int(ms / 3600000 % 24), int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000)};
}

std::string blobData(const px::FieldDesc& f, const unsigned char* p, const px::MemoFile* memo) {
    if (memo) return memo->read(p, f.length);
    px::MemoFile none;
    return none.read(p, f.length);
}

}  // namespace

bool fieldIsNull(const px::FieldDesc& f, const unsigned char* record) {
    const unsigned char* p = record + f.offset;
    switch (f.info.type) {
        case FieldType::Alpha:
            return p[0] == 0;
        case FieldType::Memo:
        case FieldType::FmtMemo:
        case FieldType::Blob:
        case FieldType::OLE:
        case FieldType::Graphic:
            return px::le32(p + f.length - px::kBlobLeaderTail + 4) == 0;
        case FieldType::BCD:
            // blank: all zeros, or a first byte without the sign and flag bits
            return px::allZero(p, f.length) || px::bcdBlank(p);
        default:
            return px::allZero(p, f.length);
    }
}

Value decodeField(const px::FieldDesc& f, const unsigned char* record, int codePage,
                  const px::MemoFile* memo) {
    if (fieldIsNull(f, record)) return std::monostate{};
    const unsigned char* p = record + f.offset;
    switch (f.info.type) {
        case FieldType::Alpha:
            return codePageToUtf8(alphaBytes(f, p), codePage);
        case FieldType::Short:
            return px::decodeInt(p, 2);
        case FieldType::Long:
        case FieldType::AutoInc:
            return px::decodeInt(p, 4);
        case FieldType::Number:
        case FieldType::Currency:
            return px::decodeDouble(p);
        case FieldType::BCD:
            return px::decodeBcd(p, f.sizeByte);
        case FieldType::Logical:
            return (p[0] & 0x7F) != 0;
        case FieldType::Date:
            return dateFromDays(px::decodeInt(p, 4));
        case FieldType::Time:
            return timeFromMs(px::decodeInt(p, 4));
        case FieldType::Timestamp:
            return timestampFromMs(px::decodeDouble(p));
        case FieldType::Memo:
        case FieldType::FmtMemo:
            return codePageToUtf8(blobData(f, p, memo), codePage);
        case FieldType::Blob:
        case FieldType::OLE:
        case FieldType::Graphic:
            return Bytes{blobData(f, p, memo)};
        case FieldType::Bytes:
            return Bytes{std::string(reinterpret_cast<const char*>(p), std::size_t(f.length))};
    }
    return std::monostate{};
}

std::string fieldText(const px::FieldDesc& f, const unsigned char* record, int codePage,
                      const px::MemoFile* memo) {
    if (fieldIsNull(f, record)) return {};
    const unsigned char* p = record + f.offset;
    switch (f.info.type) {
        case FieldType::Alpha: {
            int n = 0;
            bool ascii = true;
            while (n < f.length && p[n]) {
                ascii = ascii && p[n] < 0x80;
                ++n;
            }
            if (ascii) return std::string(reinterpret_cast<const char*>(p), std::size_t(n));
            return codePageToUtf8(std::string_view(reinterpret_cast<const char*>(p), std::size_t(n)),
                                  codePage);
        }
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc:
            return std::to_string(px::decodeInt(p, f.length));
        case FieldType::Date:
            return dateToText(dateFromDays(px::decodeInt(p, 4)));
        case FieldType::Blob:
        case FieldType::OLE:
        case FieldType::Graphic:
            return blobData(f, p, memo);
        case FieldType::Bytes:
            return std::string(reinterpret_cast<const char*>(p), std::size_t(f.length));
        default:
            return valueToText(decodeField(f, record, codePage, memo));
    }
}

Value coerce(const px::FieldDesc& f, const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return v;
    const std::string* text = std::get_if<std::string>(&v);
    if (text && text->empty() && f.info.type != FieldType::Bytes) return std::monostate{};
    auto bad = [&]() -> Error {
        return Error("Valore '" + valueToText(v) + "' non valido per il campo " + f.info.name);
    };
    auto number = [&]() -> double {
        if (auto p = std::get_if<double>(&v)) return *p;
        if (auto p = std::get_if<std::int64_t>(&v)) return double(*p);
        if (auto p = std::get_if<bool>(&v)) return *p ? 1 : 0;
        if (text) {
            if (auto d = textToFloat(*text)) return *d;
        }
        throw bad();
    };
    switch (f.info.type) {
        case FieldType::Alpha:
        case FieldType::Memo:
        case FieldType::FmtMemo:
            return text ? *text : valueToText(v);
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc: {
            const double d = number();
            const double lim = f.info.type == FieldType::Short ? 32767 : 2147483647.0;
            if (!(std::fabs(d) <= lim)) throw bad();
            return std::int64_t(std::llround(std::trunc(d)));
        }
        case FieldType::Number:
        case FieldType::Currency:
        case FieldType::BCD:
            return number();
        case FieldType::Logical:
            if (auto p = std::get_if<bool>(&v)) return *p;
            if (text) {
                if (equalsIgnoreCase(*text, "true") || equalsIgnoreCase(*text, "t")) return true;
                if (equalsIgnoreCase(*text, "false") || equalsIgnoreCase(*text, "f")) return false;
                throw bad();
            }
            return number() != 0;
        case FieldType::Date:
            if (auto p = std::get_if<Date>(&v)) return *p;
            if (auto p = std::get_if<DateTime>(&v)) return p->date;
            if (text) {
                if (auto d = textToDate(*text)) return *d;
            }
            throw bad();
        case FieldType::Time:
            if (auto p = std::get_if<TimeOfDay>(&v)) return *p;
            if (auto p = std::get_if<DateTime>(&v)) return p->time;
            if (text) {
                if (auto t = textToTime(*text)) return *t;
            }
            throw bad();
        case FieldType::Timestamp:
            if (auto p = std::get_if<DateTime>(&v)) return *p;
            if (auto p = std::get_if<Date>(&v)) return DateTime{*p, {}};
            if (text) {
                const std::string s = trim(*text);
                const auto sp = s.find(' ');
                auto d = textToDate(s.substr(0, sp));
                if (!d) throw bad();
                DateTime dt{*d, {}};
                if (sp != std::string::npos) {
                    auto t = textToTime(s.substr(sp + 1));
                    if (!t) throw bad();
                    dt.time = *t;
                }
                return dt;
            }
            throw bad();
        case FieldType::Blob:
        case FieldType::OLE:
        case FieldType::Graphic:
        case FieldType::Bytes:
            if (auto p = std::get_if<Bytes>(&v)) return *p;
            if (text) return Bytes{*text};
            throw bad();
    }
    throw bad();
}

void encodeField(const px::FieldDesc& f, unsigned char* record, const Value& value, int codePage) {
    unsigned char* p = record + f.offset;
    if (px::isBlobType(f.info.type))
        throw Error("La modifica del campo memo " + f.info.name + " non è supportata");
    const Value v = coerce(f, value);
    std::memset(p, 0, std::size_t(f.length));
    if (std::holds_alternative<std::monostate>(v)) return;
    switch (f.info.type) {
        case FieldType::Alpha: {
            std::string bytes = utf8ToCodePage(std::get<std::string>(v), codePage);
            if (bytes.size() > std::size_t(f.length)) bytes.resize(std::size_t(f.length));
            std::memcpy(p, bytes.data(), bytes.size());
            break;
        }
        case FieldType::Short:
            px::encodeInt(p, 2, std::get<std::int64_t>(v));
            break;
        case FieldType::Long:
        case FieldType::AutoInc:
            px::encodeInt(p, 4, std::get<std::int64_t>(v));
            break;
        case FieldType::Number:
        case FieldType::Currency:
            px::encodeDouble(p, std::get<double>(v));
            break;
        case FieldType::BCD:
            px::encodeBcd(p, f.sizeByte, std::get<double>(v));
            break;
        case FieldType::Logical:
            p[0] = std::get<bool>(v) ? 0x81 : 0x80;
            break;
        case FieldType::Date: {
            const Date& d = std::get<Date>(v);
            if (!d.valid()) throw Error("Data non valida per il campo " + f.info.name);
            px::encodeInt(p, 4, daysFromDate(d));
            break;
        }
        case FieldType::Time: {
            const TimeOfDay& t = std::get<TimeOfDay>(v);
            px::encodeInt(p, 4, ((t.hour * 60 + t.minute) * 60 + t.second) * 1000LL + t.millisecond);
            break;
        }
        case FieldType::Timestamp: {
            const DateTime& dt = std::get<DateTime>(v);
            if (!dt.date.valid()) throw Error("Data non valida per il campo " + f.info.name);
            const double ms = double(daysFromDate(dt.date)) * px::kMsPerDay +
                              double(((dt.time.hour * 60 + dt.time.minute) * 60 + dt.time.second) * 1000LL +
                                     dt.time.millisecond);
            px::encodeDouble(p, ms);
            break;
        }
        case FieldType::Bytes: {
            const std::string& b = std::get<Bytes>(v).data;
            std::memcpy(p, b.data(), std::min<std::size_t>(b.size(), std::size_t(f.length)));
            break;
        }
        default:
            break;
    }
}

std::string valueToText(const Value& value) {
    struct V {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return floatToText(d); }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(const Date& d) const { return dateToText(d); }
        std::string operator()(const TimeOfDay& t) const { return timeToText(t); }
        std::string operator()(const DateTime& dt) const { return dateTimeToText(dt); }
        std::string operator()(const Bytes& b) const { return b.data; }
    };
    return std::visit(V{}, value);
}

std::string fieldTypeLetter(FieldType type) {
    switch (type) {
        case FieldType::Alpha: return "A";
        case FieldType::Date: return "D";
        case FieldType::Short: return "S";
        case FieldType::Long: return "I";
        case FieldType::AutoInc: return "+";
        case FieldType::Number: return "N";
        case FieldType::Currency: return "$";
        case FieldType::BCD: return "#";
        case FieldType::Logical: return "L";
        case FieldType::Time: return "T";
        case FieldType::Timestamp: return "@";
        case FieldType::Memo: return "M";
        case FieldType::FmtMemo: return "F";
        case FieldType::Blob: return "B";
        case FieldType::OLE: return "O";
        case FieldType::Graphic: return "G";
        case FieldType::Bytes: return "Y";
    }
    return "?";
}

}  // namespace brivona::legacy
