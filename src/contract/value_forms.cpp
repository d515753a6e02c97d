/*
 * Turns legacy text values (dd/mm/yyyy dates, comma decimals, free text) into the values bound on
 * the company database or written into legacy local SQL, and works out where legacy tables live
 * under the session's working folders. sqlValue picks a conversion by ValueForm; formForField
 * should run first, because it settles Converted and Native from the field's type. Date forms go
 * through documentedDate as a gate before ReturnSQLDate or textToDate reformat the text. The four
 * range filters share rangeText, whose operand either binds a parameter or returns an already
 * formatted literal. Path helpers refuse escaping names through archivePart, and archiveFolder
 * also resolves the real target.
 */
#include "contract/value_forms.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <variant>

#include "common/format.h"
#include "common/paths.h"
#include "common/output_file.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::contract {

namespace {

// Splits on the first blank: (date part, time part), both trimmed.
std::pair<std::string, std::string> splitDateTime(const std::string& text) {
    const std::string s = trim(text);
    // Only the first blank splits, so "05/03/2007  10:30" gives ("05/03/2007", "10:30") once the
    // rest is trimmed.
    const auto blank = s.find(' ');
    // Without a blank the whole trimmed text is the date part and the time is empty.
    if (blank == std::string::npos) return {s, {}};
    return {s.substr(0, blank), trim(s.substr(blank + 1))};
}

void checkColumn(std::string_view column) {
    // Column names are pasted into the condition text, not bound, so anything but a plain
    // identifier is refused.
    if (!fb::isIdentifier(std::string(column)))
        throw std::logic_error("nome di colonna non valido: " + std::string(column));
}

Date parseTypedDate(const std::string& text) {
    auto d = textToDate(trim(text));
    // A missing or impossible date becomes InvalidInput with the Italian message, for a value
    // typed in a range field.
    if (!d || !d->valid()) throw InvalidInput(invalidDateMessage(text));
    return *d;
}

// "AND c>=x", "AND c<=x" or both, from already safe operands.
template <class Operand>
std::string rangeText(std::string_view column, const std::string& from, const std::string& to, Operand operand) {
    // Checked before any operand runs, so a bad column throws before a parameter is pushed.
    checkColumn(column);
    std::string out;
    const std::string col(column);
    // A field of blanks only counts as empty. The operand runs for `from` before `to`, so
    // parameters pushed by it line up with the "?" marks in order.
    if (!trim(from).empty()) out += "AND " + col + ">=" + operand(from);
    // The space goes in only after a first condition: column DATA with both fields filled gives
    // "AND DATA>=? AND DATA<=?".
    if (!trim(to).empty()) out += std::string(out.empty() ? "" : " ") + "AND " + col + "<=" + operand(to);
    return out;
}

// The date part of a "dd/mm/yyyy[ time]" text as a calendar date, the year
// completed as ReturnSQLDate completes it; the time, when there is one, must
// read as hh:mm[:ss[.fff]]. Nothing for any other text.
std::optional<Date> documentedDate(const std::string& text) {
    auto [date, time] = splitDateTime(text);
    // The date part must split into exactly three parts, so "5/3/2007/1" or "5-3-2007" gives
    // nothing.
    const TStrArray parts = Explode("/", date);
    if (parts.size() != 3) return std::nullopt;
    int value[3];
    for (int i = 0; i < 3; ++i) {
        const std::string& p = parts[i];
        // Only one to four digits per part: signs, blanks and letters are refused before stoi, and
        // four digits keep stoi in range.
        if (p.empty() || p.size() > 4 || p.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        value[i] = std::stoi(p);
    }
    // Date takes (year, month, day); a two-digit year gets 2000 added, matching ReturnSQLDate's
    // "20" prefix: "05/03/07" is 5 March 2007.
    Date d{parts[2].size() == 2 ? 2000 + value[2] : value[2], value[1], value[0]};
    // valid() refuses impossible days such as 31/02/2007.
    if (!d.valid()) return std::nullopt;
    if (!time.empty()) {
        const TStrArray t = Explode(":", time);
        // The time must be hh:mm or hh:mm:ss.
        if (t.size() < 2 || t.size() > 3) return std::nullopt;
        for (size_t i = 0; i < t.size(); ++i) {
            // Only the third (seconds) part may carry a fraction, stripped before the check:
            // "10:30:15.250" checks "15".
            const std::string digits = i == 2 ? t[i].substr(0, t[i].find('.')) : t[i];
            if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            // Hours below 24, minutes and seconds below 60, so "24:00" is refused.
            if (std::stoi(digits) >= (i == 0 ? 24 : 60)) return std::nullopt;
        }
    }
    // The time is only validated; only the date is returned.
    return d;
}

// Being [[noreturn]] lets sqlValue call it without a return after the call.
[[noreturn]] void notADate(const std::string& text) {
    throw InvalidValue("\"" + text + "\" non è una data (gg/mm/aaaa)");
}

}  // namespace

std::string ReturnSQLDate(const std::string& text) {
    auto [date, time] = splitDateTime(text);
    TStrArray parts = Explode("/", date);
    // Fewer than three parts gives "". Parts beyond the third are ignored, and no part is checked
    // for digits here.
    if (parts.size() < 3) return {};
    std::string year = parts[2];
    // "07" becomes "2007"; years of any other length stay as written.
    if (year.size() == 2) year = "20" + year;
    // "05/03/2007 10:30" gives "2007-03-05 10:30"; with no time, trimRight drops the trailing
    // blank.
    return trimRight(year + "-" + parts[1] + "-" + parts[0] + " " + time);
}

std::string ReturnSQLDateYYYYMMDD(const std::string& text) {
    auto [date, time] = splitDateTime(text);
    (void)time;
    TStrArray parts = Explode("-", date);
    if (parts.size() < 3) return {};
    // Parts after the third are dropped as well: "2007-03-05-x" gives "2007-03-05".
    return parts[0] + "-" + parts[1] + "-" + parts[2];
}

int Explode(TStrArray& out, const std::string& separator, const std::string& text) {
    out.clear();
    // With an empty separator, find would match at 0 and erase nothing, so the loop below would
    // never shrink the text.
    if (separator.empty()) {
        out.push_back(text);
        return 1;
    }
    // The appended separator ends every piece, trailing empty ones included: "a,,b," gives "a",
    // "", "b", "". An empty text gives one "".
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

std::string GetNomeFile(const std::string& path) {
    TStrArray parts = Explode("\\", path);
    // Only "\" separates, so "C:\DATI\ANAMAG.DB" gives "ANAMAG.DB", and a path ending in "\" gives
    // "".
    return parts.empty() ? std::string{} : parts.back();
}

std::string SostituisciApici(const std::string& text) { return apostrophesToAcute(text); }

fb::Param sqlValue(ValueForm form, const std::string& text) {
    switch (form) {
        // Bound as read, so an empty key binds "" and never NULL.
        case ValueForm::Key: return text;
        case ValueForm::KeyAccented: return SostituisciApici(text);
        case ValueForm::Text:
        // Native reaching this point is bound as Text; formForField settles it by the field's type
        // beforehand.
        case ValueForm::Native: return fb::nullIfEmpty(text);
        case ValueForm::FreeText:
        case ValueForm::Converted: return fb::nullIfEmpty(SostituisciApici(text));
        case ValueForm::FreeTextTrimmed: return fb::nullIfEmpty(SostituisciApici(trim(text)));
        // An empty extension binds "0" rather than NULL.
        case ValueForm::ExtensionCode: return text.empty() ? std::string("0") : SostituisciApici(text);
        // Only commas change: "12,5" binds "12.5".
        case ValueForm::NumberDot: return fb::nullIfEmpty(replaceAll(text, ",", "."));
        case ValueForm::NumberFixed3: {
            if (text.empty()) return fb::Param{};
            const std::string dot = replaceAll(text, ",", ".");
            const auto n = textToFloat(dot, '.');
            if (!n) return dot;  // refused by the database as the literal would be
            char buf[64];
            // "7" is parsed to 7 and binds "7.000".
            std::snprintf(buf, sizeof buf, "%.3f", *n);
            return std::string(buf);
        }
        case ValueForm::SqlDate:
        case ValueForm::SqlDateAlways: {
            // SqlDate binds NULL for an empty text, SqlDateAlways an empty string.
            if (text.empty()) return form == ValueForm::SqlDate ? fb::Param{} : fb::Param{std::string()};
            // The whole text, time included, must read as a documented date; any other non-empty
            // text throws InvalidValue.
            if (!documentedDate(text)) notADate(text);
            return ReturnSQLDate(text);
        }
        case ValueForm::DateMonthFirst: {
            if (text.empty()) return fb::Param{};
            // textToDate gets only the date part, so "05/03/2007 10:30" keeps just 5 March 2007.
            const auto d = documentedDate(text) ? textToDate(splitDateTime(text).first) : std::nullopt;
            if (!d) notADate(text);
            char buf[16];
            // Month first, zero-padded: 5 March 2007 gives "03/05/2007".
            std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d->month, d->day, d->year);
            return std::string(buf);
        }
    }
    // Each case above returns, so this is reached only for a value outside the enumerators.
    return fb::Param{};
}

ValueForm formForField(ValueForm form, legacy::FieldType type) {
    using T = legacy::FieldType;
    // Only Converted and Native depend on the field's type.
    if (form != ValueForm::Converted && form != ValueForm::Native) return form;
    const bool date = type == T::Date || type == T::Timestamp;
    // Converted sends date fields as SqlDate and the rest as FreeText, apostrophes replaced.
    if (form == ValueForm::Converted) return date ? ValueForm::SqlDate : ValueForm::FreeText;
    if (date) return ValueForm::SqlDate;
    const bool number = type == T::Short || type == T::Long || type == T::AutoInc || type == T::Number ||
                        type == T::Currency || type == T::BCD;
    // Numeric types get NumberDot; anything else is Text, with no apostrophe replacement.
    return number ? ValueForm::NumberDot : ValueForm::Text;
}

std::string sourceColumnText(const fb::Statement& row, int column, bool* isDate) {
    // Reset first, so a NULL or a double column leaves *isDate false.
    if (isDate) *isDate = false;
    if (row.isNull(column)) return {};
    const fb::Value v = row.value(column);
    // A double is formatted with "." whatever the library's separator, and returns before the date
    // flag is set.
    if (const double* d = std::get_if<double>(&v)) return floatToText(*d, '.');
    // Both the Date and the fb::Timestamp alternatives count as a date.
    if (isDate) *isDate = std::holds_alternative<Date>(v) || std::holds_alternative<fb::Timestamp>(v);
    return row.asString(column);
}

std::string TogliZeriIniziali(const std::string& code) {
    const auto p = code.find_first_not_of('0');
    // "000123" gives "123"; "000" and "" give "".
    return p == std::string::npos ? std::string{} : code.substr(p);
}

std::string NormalizzaDataTesto(const std::string& text) {
    std::string s = text;
    for (char& c : s)
        if (c == '.' || c == '-') c = '/';
    // Only positions are checked: "05.03.07" gives "05/03/07", while "5.3.2007" gives "" since its
    // third character is "3". The length test keeps s[5] in range.
    if (s.size() >= 6 && s[2] == '/' && s[5] == '/') return s;
    return {};
}

std::string archivePart(std::string_view part) {
    const std::string p(part);
    // An empty name passes; a leading "\" or "/" or any ":" (a drive) is refused.
    bool valid = p.empty() || (p[0] != '\\' && p[0] != '/' && p.find(':') == std::string::npos);
    std::string component;
    // The loop runs to i == size so the last component is checked too: "ANAMAG\.." is caught at
    // the end.
    for (size_t i = 0; valid && i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '\\' || p[i] == '/') {
            // Only an exact ".." component is refused; "..x" passes.
            if (component == "..") valid = false;
            component.clear();
        } else {
            component += p[i];
        }
    }
    if (!valid) throw legacy::Error("Percorso non valido nell'archivio legacy: " + p);
    // Returned as given, not normalised.
    return p;
}

std::string legacyFolder(const TTabXForm& session, std::string_view folder) {
    // Plain concatenation: no separator is put between the working directory and the folder.
    return session.GetV("DirectoryDiLavoro") + archivePart(folder);
}

std::string archiveFolder(const TTabXForm& session, std::string_view folder, std::string_view file) {
    namespace fs = std::filesystem;
    // legacyFolder already refuses absolute, drive and ".." names through archivePart.
    const std::string place = legacyFolder(session, folder);
    // Symbolic links are followed to where they lead: that must be the
    // working directory or below it.
    std::error_code ec;
    // weakly_canonical resolves symbolic links and "." or ".." parts of whatever prefix exists, so
    // the comparison below sees the real place.
    const fs::path root = fs::weakly_canonical(fs::path(resolvePath(session.GetV("DirectoryDiLavoro"))), ec);
    // The file goes after a trailing backslash, so the file itself is checked as well as its
    // folder.
    const std::string target = file.empty() ? place : withTrailingBackslash(place) + std::string(file);
    const fs::path real = fs::weakly_canonical(fs::path(resolvePath(target)), ec);
    // Each element of the root must match the same element of the target: root C:\Lavoro passes
    // C:\Lavoro\ANAMAG and fails C:\Altro.
    auto r = root.begin(), p = real.begin();
    // The loop stops at an empty element, which a trailing separator produces in path iteration,
    // so a root ending in "\" needs no extra match.
    for (; r != root.end() && !r->empty(); ++r, ++p)
        if (p == real.end() || *p != *r) throw legacy::Error("Percorso fuori dall'archivio legacy: " + std::string(folder) +
                                                             (file.empty() ? "" : " (" + std::string(file) + ")"));
    // The text built by legacyFolder is returned, not the resolved path.
    return place;
}

std::string workFolder(const TTabXForm& session, std::string_view folder) {
    // Unlike legacyFolder, a trailing "\" is added.
    return session.GetV("LavoroDir") + archivePart(folder) + "\\";
}

std::string codeTableFolder(const TTabXForm& session, std::string_view table) {
    // The whole "INITAB\" + table text passes through archivePart, so a table name holding ".." is
    // refused too.
    return workFolder(session, "INITAB\\" + std::string(table));
}

bool legacyTableMissing(const legacy::Error& error, std::string_view folder, std::string_view file) {
    // A file the engine did not find may be one the table needs (its .PX,
    // its .MB): the table is missing only when its own file is not there.
    return error.missing() && !legacy::Table::exists(folder, file);
}

namespace {

// Why a table the engine did not find is not there, when it is something
// else: its folder cannot be listed, or its name is not a file (a folder, a
// pipe, a device). Empty when it is simply missing.
std::string notATable(std::string_view folder, std::string_view file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir(toNativePath(folder));
    // A folder that is not a directory (or cannot be checked) gives "", and the table counts as
    // simply missing.
    if (!fs::is_directory(dir, ec)) return {};
    fs::directory_iterator it(dir, ec);
    // The iterator's constructor reports through ec, so an unlistable folder is told apart from a
    // missing table.
    if (ec) return "la cartella " + dir.string() + " non può essere letta";
    // Names are compared in lower case, so "anamag.db" matches "ANAMAG.DB".
    const std::string wanted = toLower(std::string(file));
    // increment(ec) instead of ++ reports listing errors through ec instead of throwing.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return "la cartella " + dir.string() + " non può essere letta";
        if (toLower(it->path().filename().string()) != wanted) continue;
        // A matching entry that is not a regular file gives the reason; a matching regular file
        // lets the loop go on.
        if (!it->is_regular_file(ec)) return it->path().string() + " non è un file di tabella";
    }
    // "" when nothing matched or the match is a regular file.
    return {};
}

}  // namespace

std::string legacyOpenFailure(const legacy::Error& error, const std::string& name, std::string_view folder,
                              std::string_view file) {
    if (legacyTableMissing(error, folder, file)) {
        // Missing for the engine, but notATable names a reason: reported as unreadable with that
        // reason.
        if (const std::string why = notATable(folder, file); !why.empty())
            return "La tabella " + name + " non può essere letta: " + why;
        return "La tabella " + name + " non è stata trovata";
    }
    // Any other failure carries the engine's own message.
    return "La tabella " + name + " non può essere letta: " + error.what();
}

std::string invalidDateMessage(const std::string& text) {
    return "La data \"" + trim(text) + "\" non è valida";
}

SqlFilter companyDateRange(std::string_view column, const std::string& from, const std::string& to) {
    SqlFilter f;
    // The lambda pushes onto f.params while rangeText builds the text, so the parameters follow
    // the "?" marks in order.
    f.text = rangeText(column, from, to, [&](const std::string& v) {
        // Parsed only to validate, throwing InvalidInput; the bound value is ReturnSQLDate's text:
        // "01/02/2020" binds "2020-02-01".
        parseTypedDate(v);
        f.params.push_back(ReturnSQLDate(v));
        return std::string("?");
    });
    return f;
}

SqlFilter companyTextRange(std::string_view column, const std::string& from, const std::string& to) {
    SqlFilter f;
    f.text = rangeText(column, from, to, [&](const std::string& v) {
        // The trimmed text is bound and compared as text.
        f.params.push_back(trim(v));
        return std::string("?");
    });
    return f;
}

std::string legacyDateRange(std::string_view column, const std::string& from, const std::string& to) {
    // Here the value enters the SQL text, so only the reformatted parsed date goes in, never the
    // typed text.
    return rangeText(column, from, to, [](const std::string& v) { return legacy::sqlDate(parseTypedDate(v)); });
}

std::string legacyTextRange(std::string_view column, const std::string& from, const std::string& to) {
    // The trimmed text goes in only through the engine's quoting helper.
    return rangeText(column, from, to, [](const std::string& v) { return legacy::quoteSqlText(trim(v)); });
}

bool saveFailedStatement(const std::string& fileName, const std::vector<std::string>& lines) {
    try {
        OutputFile file(fileName);
        // Each line is converted to Windows-1252 and ended with CR LF.
        for (const auto& line : lines) file.write(utf8ToCp1252(line) + "\r\n");
        // True is returned only after commit returns without throwing.
        file.commit();
        return true;
    } catch (const std::exception&) {
        // Any std::exception (opening, writing, converting, committing) becomes false, with no
        // reason kept.
        return false;
    }
}

}  // namespace brivona::contract
