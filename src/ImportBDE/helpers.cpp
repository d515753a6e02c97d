/*
 * Shared helpers for the import commands: date text turned into SQL date strings, text split on a
 * separator, field text turned into statement parameters by ValueForm, range filters, checked
 * archive paths and the saving of a failed statement. The same rangeText builds two kinds of range
 * filter. For the company database the operands become "?" marks, with their values collected in
 * SqlFilter::params. For the legacy archive the operands are written in as literals. Every range
 * first checks its column name.
 */
#include "ImportBDE/helpers.h"

#include <cstdio>

#include "common/format.h"
#include "common/output_file.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::importbde {

namespace {

// Splits on the first blank: (date part, time part), both trimmed.
std::pair<std::string, std::string> splitDateTime(const std::string& text) {
    const std::string s = trim(text);
    const auto blank = s.find(' ');
    if (blank == std::string::npos) return {s, {}};
    return {s.substr(0, blank), trim(s.substr(blank + 1))};
}

void checkColumn(std::string_view column) {
    // The column is pasted into the SQL text rather than passed as a parameter, so anything that
    // is not a plain identifier is refused before any text is built.
    if (!fb::isIdentifier(std::string(column)))
        throw std::logic_error("nome di colonna non valido: " + std::string(column));
}

Date parseTypedDate(const std::string& text) {
    auto d = textToDate(trim(text));
    if (!d || !d->valid()) throw InvalidInput(invalidDateMessage(text));
    return *d;
}

// "AND c>=x", "AND c<=x" or both, from already safe operands.
template <class Operand>
std::string rangeText(std::string_view column, const std::string& from, const std::string& to, Operand operand) {
    checkColumn(column);
    std::string out;
    const std::string col(column);
    if (!trim(from).empty()) out += "AND " + col + ">=" + operand(from);
    // The second condition gets a separating blank only when the first exists. With from "1" and
    // to "9" on column C the result is "AND C>=x AND C<=x". An empty or blank bound drops its
    // condition, and two such bounds give an empty text.
    if (!trim(to).empty()) out += std::string(out.empty() ? "" : " ") + "AND " + col + "<=" + operand(to);
    return out;
}

}  // namespace

// Day/month/year becomes year-month-day, keeping any time. "05/03/24 10:30" splits into "05", "03"
// and "24", the two-digit year becomes "2024", and the result is "2024-03-05 10:30". With no time,
// the trailing blank is trimmed off. Fewer than three parts give an empty text.
std::string ReturnSQLDate(const std::string& text) {
    auto [date, time] = splitDateTime(text);
    TStrArray parts = Explode("/", date);
    if (parts.size() < 3) return {};
    std::string year = parts[2];
    if (year.size() == 2) year = "20" + year;
    return trimRight(year + "-" + parts[1] + "-" + parts[0] + " " + time);
}

// Keeps only the date part of an already year-first text: "2024-03-05 10:00" gives "2024-03-05".
std::string ReturnSQLDateYYYYMMDD(const std::string& text) {
    auto [date, time] = splitDateTime(text);
    (void)time;
    TStrArray parts = Explode("-", date);
    if (parts.size() < 3) return {};
    return parts[0] + "-" + parts[1] + "-" + parts[2];
}

int Explode(TStrArray& out, const std::string& separator, const std::string& text) {
    out.clear();
    // find with an empty separator would match at 0 and erase nothing, so the loop would never
    // end; the whole text becomes the one item instead.
    if (separator.empty()) {
        out.push_back(text);
        return 1;
    }
    // The appended separator makes the last piece end like the others, so every piece is kept,
    // empty ones included. "a,,b" split on "," gives "a", "" and "b" (3), and an empty text gives
    // one empty item.
    std::string rest = text + separator;
    while (!rest.empty()) {
        const auto p = rest.find(separator);
        out.push_back(rest.substr(0, p));
        rest.erase(0, p + separator.size());
    }
    return static_cast<int>(out.size());
}

TStrArray Explode(const std::string& separator, const std::string& text) {
    TStrArray out;
    Explode(out, separator, text);
    return out;
}

// "C:\dati\listino.csv" gives "listino.csv". A path without backslashes comes back whole, and one
// ending in a backslash gives an empty text.
std::string GetNomeFile(const std::string& path) {
    TStrArray parts = Explode("\\", path);
    return parts.empty() ? std::string{} : parts.back();
}

std::string SostituisciApici(const std::string& text) { return apostrophesToAcute(text); }

fb::Param sqlValue(ValueForm form, const std::string& text) {
    switch (form) {
        case ValueForm::Key: return text;
        case ValueForm::KeyAccented: return SostituisciApici(text);
        case ValueForm::Text: return fb::nullIfEmpty(text);
        case ValueForm::FreeText:
        case ValueForm::Converted: return fb::nullIfEmpty(SostituisciApici(text));
        case ValueForm::NumberDot: return fb::nullIfEmpty(replaceAll(text, ",", "."));
        // An empty date goes as NULL, and a date that ReturnSQLDate cannot split into three parts
        // goes as typed. SqlDateAlways instead always passes the converted text, even when it is
        // empty.
        case ValueForm::SqlDate: {
            if (text.empty()) return fb::Param{};
            const std::string sql = ReturnSQLDate(text);
            return sql.empty() ? text : sql;
        }
        case ValueForm::SqlDateAlways: return ReturnSQLDate(text);
        case ValueForm::DateMonthFirst: {
            if (text.empty()) return fb::Param{};
            const auto d = textToDate(text);
            if (!d) return text;
            char buf[16];
            std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d->month, d->day, d->year);
            return std::string(buf);
        }
    }
    return fb::Param{};
}

// Only Converted depends on the legacy field: date and timestamp fields become SqlDate, every
// other type FreeText.
ValueForm formForField(ValueForm form, legacy::FieldType type) {
    if (form != ValueForm::Converted) return form;
    const bool date = type == legacy::FieldType::Date || type == legacy::FieldType::Timestamp;
    return date ? ValueForm::SqlDate : ValueForm::FreeText;
}

// "00120" gives "120"; a code of zeros only gives an empty text.
std::string TogliZeriIniziali(const std::string& code) {
    const auto p = code.find_first_not_of('0');
    return p == std::string::npos ? std::string{} : code.substr(p);
}

std::string NormalizzaDataTesto(const std::string& text) {
    std::string s = text;
    for (char& c : s)
        if (c == '.' || c == '-') c = '/';
    // Dots and dashes become slashes, and the text is kept only when slashes sit at positions 2
    // and 5. "05.03.2024" gives "05/03/2024", while "5/3/2024" gives an empty text.
    if (s.size() >= 6 && s[2] == '/' && s[5] == '/') return s;
    return {};
}

std::string archivePart(std::string_view part) {
    const std::string p(part);
    // A leading slash or backslash, or any colon, is refused outright, and the loop refuses any
    // ".." component. Running the loop to i == size flushes the last component, so a trailing ".."
    // is caught too. An empty part passes.
    bool valid = p.empty() || (p[0] != '\\' && p[0] != '/' && p.find(':') == std::string::npos);
    std::string component;
    for (size_t i = 0; valid && i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '\\' || p[i] == '/') {
            if (component == "..") valid = false;
            component.clear();
        } else {
            component += p[i];
        }
    }
    if (!valid) throw legacy::Error("Percorso non valido nell'archivio legacy: " + p);
    return p;
}

std::string legacyFolder(const TTabXForm& session, std::string_view folder) {
    return session.GetV("DirectoryDiLavoro") + archivePart(folder);
}

std::string workFolder(const TTabXForm& session, std::string_view folder) {
    return session.GetV("LavoroDir") + archivePart(folder) + "\\";
}

std::string codeTableFolder(const TTabXForm& session, std::string_view table) {
    return workFolder(session, "INITAB\\" + std::string(table));
}

bool legacyTableMissing(const legacy::Error& error, std::string_view folder, std::string_view file) {
    // The engine's error does not tell its kind yet: the table is missing
    // when the engine does not find its file.
    (void)error;
    return !legacy::Table::exists(folder, file);
}

std::string legacyOpenFailure(const legacy::Error& error, const std::string& name, std::string_view folder,
                              std::string_view file) {
    if (legacyTableMissing(error, folder, file)) return "La tabella " + name + " non è stata trovata";
    return "La tabella " + name + " non può essere letta: " + error.what();
}

std::string invalidDateMessage(const std::string& text) {
    return "La data \"" + trim(text) + "\" non è valida";
}

SqlFilter companyDateRange(std::string_view column, const std::string& from, const std::string& to) {
    SqlFilter f;
    f.text = rangeText(column, from, to, [&](const std::string& v) {
        // Each bound is validated before its parameter is pushed, so an invalid date throws
        // InvalidInput with nothing added. Parameters follow the order of the "?" marks: from,
        // then to.
        parseTypedDate(v);
        f.params.push_back(ReturnSQLDate(v));
        return std::string("?");
    });
    return f;
}

SqlFilter companyTextRange(std::string_view column, const std::string& from, const std::string& to) {
    SqlFilter f;
    f.text = rangeText(column, from, to, [&](const std::string& v) {
        f.params.push_back(trim(v));
        return std::string("?");
    });
    return f;
}

std::string legacyDateRange(std::string_view column, const std::string& from, const std::string& to) {
    return rangeText(column, from, to, [](const std::string& v) { return legacy::sqlDate(parseTypedDate(v)); });
}

std::string legacyTextRange(std::string_view column, const std::string& from, const std::string& to) {
    return rangeText(column, from, to, [](const std::string& v) { return legacy::quoteSqlText(trim(v)); });
}

bool saveFailedStatement(const std::string& fileName, const std::vector<std::string>& lines) {
    try {
        OutputFile file(fileName);
        // Lines go out in Windows-1252 with CRLF endings. The file is committed only after every
        // line is written, and any std::exception in the block yields false.
        for (const auto& line : lines) file.write(utf8ToCp1252(line) + "\r\n");
        file.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace brivona::importbde
