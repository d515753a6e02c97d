// Shared helpers of the import workspace: dates, lists, quoting, the places of
// the legacy tables and the range filters of the command pages.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "firebird/firebird.h"

namespace brivona {
class TTabXForm;
namespace legacy {
enum class FieldType;
class Error;
}
}  // namespace brivona

namespace brivona::contract {

// The dynamic array of texts that Explode fills.
using TStrArray = std::vector<std::string>;

// "dd/mm/yyyy[ time]" -> "yyyy-mm-dd[ time]"; a two-character year gets "20"
// in front; empty when the date part does not split into three parts.
std::string ReturnSQLDate(const std::string& text);
// "yyyy-mm-dd[ time]" -> "yyyy-mm-dd" (the time is dropped); empty when the
// date part does not split into three parts.
std::string ReturnSQLDateYYYYMMDD(const std::string& text);
// Splits `text` on `separator` (one or more characters). Empty elements are
// kept; an empty text gives one empty element. Returns the number of elements.
int Explode(TStrArray& out, const std::string& separator, const std::string& text);
TStrArray Explode(const std::string& separator, const std::string& text);
// The last element of the "\"-separated path (the whole text without "\").
std::string GetNomeFile(const std::string& path);
// Every apostrophe replaced by the acute accent "´" (free text in SQL).
std::string SostituisciApici(const std::string& text);

// How a legacy value (read as text in the old engine's forms) becomes the
// bound value of a company-database column: the one place of these rules.
enum class ValueForm {
    Key,             // the text as read, also when empty (never NULL)
    KeyAccented,     // as Key, apostrophes turned into the acute accent
    Text,            // the text as read; NULL when empty
    FreeText,        // apostrophes turned into the acute accent; NULL when empty
    FreeTextTrimmed, // as FreeText, blanks off both ends first
    ExtensionCode,   // an article code's extension: as FreeText, "0" when empty
    NumberDot,       // every "," turned into "."; NULL when empty
    NumberFixed3,    // a number with three decimals and "." ("%10.3f" trimmed: 12,5 -> 12.500);
                     // NULL when empty
    DateMonthFirst,  // a dd/mm/yyyy date written mm/dd/yyyy; NULL when empty
    SqlDate,         // through ReturnSQLDate (yyyy-mm-dd; "." and "-" read as "/"); NULL when empty
    SqlDateAlways,   // through ReturnSQLDate, never NULL ("" when not a date)
    Converted,       // a field of a date type as SqlDate, any other as FreeText
    Native,          // the field in its own type: a date as SqlDate, a number as
                     // NumberDot, anything else as Text (no quoting rule applies)
};
// A date is never handed to the database as a text it would have to guess:
// a date form converts "dd/mm/yyyy[ time]" (a two-digit year gets "20" in
// front, as ReturnSQLDate does) and throws InvalidValue for anything else
// that is not empty; DateMonthFirst keeps the date part of a text with a time
// (a timestamp read where a date is expected). SqlDateAlways gives "" for an
// empty text. Converted without its field's type is FreeText.
fb::Param sqlValue(ValueForm form, const std::string& text);

// A legacy text that cannot be written in its column's form (a date that is
// not a date); the message says what it is.
class InvalidValue : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The form a legacy field of `type` is written in: Converted and Native
// settled by the type (Date and Timestamp are date types; Short, Long,
// AutoInc, Number, Currency and BCD numbers), any other form unchanged.
ValueForm formForField(ValueForm form, legacy::FieldType type);

// A column of a row read from another Firebird database (price-list
// catalogue, arcst archive) in the legacy text forms: numbers with "."
// whatever the library's separator, dates dd/mm/yyyy, NULL as "". With
// `isDate`, whether the column is a date (its text then goes as SqlDate).
std::string sourceColumnText(const fb::Statement& row, int column, bool* isDate = nullptr);

// The code from its first character that is not '0'; "" for zeros only.
std::string TogliZeriIniziali(const std::string& code);
// "05.03.2007" / "05-03-2007" -> "05/03/2007"; "" when the result does not
// have "/" as third and sixth character.
std::string NormalizzaDataTesto(const std::string& text);

// --- Places of the legacy tables -------------------------------------------

// A folder or table name inside the legacy archive, as the archive itself may
// name it (the LINEE table names the document tables): it must stay inside
// the working directory, so an absolute name, a drive or a ".." part is
// refused with legacy::Error. Returns the name unchanged.
std::string archivePart(std::string_view part);
// "DirectoryDiLavoro" + folder ("ANAMAG", "ANAMAG\DISTLAV", ...).
std::string legacyFolder(const TTabXForm& session, std::string_view folder);
// legacyFolder for a folder the archive itself names (LINEE): where it
// really leads, symbolic links followed, and with `file` when given, must be
// inside the working directory; legacy::Error otherwise.
std::string archiveFolder(const TTabXForm& session, std::string_view folder, std::string_view file = {});
// "LavoroDir" + folder + "\" (code tables: "INITAB\PAGAMENT", "FORNRA").
std::string workFolder(const TTabXForm& session, std::string_view folder);
// "LavoroDir" + "INITAB\" + table + "\".
std::string codeTableFolder(const TTabXForm& session, std::string_view table);

// Whether a legacy table that could not be opened is missing, rather than
// there but unreadable (damaged, not a Paradox table, an index it lacks).
// The one place where this is decided.
bool legacyTableMissing(const legacy::Error& error, std::string_view folder, std::string_view file);
// The log line of a legacy table `name` that could not be opened: "La
// tabella <name> non è stata trovata" when it is missing; else "La tabella
// <name> non può essere letta: " and the engine's reason.
std::string legacyOpenFailure(const legacy::Error& error, const std::string& name, std::string_view folder,
                              std::string_view file);

// --- Range filters ----------------------------------------------------------
//
// A pair of optional fields (from, to): both empty, no condition; one filled,
// ">=" or "<="; both filled, both. Column names come from the commands' own
// fixed lists (checked: a plain identifier). Typed values never enter SQL
// text: on the company database they are bound, in legacy local SQL they are
// re-formatted or quoted by our own code after validation.

// A bad typed value (a date that is not a date); the text is the message to show.
class InvalidInput : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Condition text with "?" placeholders and the values bound to them, in order.
struct SqlFilter {
    std::string text;  // "" or "AND DATA>=? AND DATA<=?"
    fb::Params params;
    bool empty() const { return text.empty(); }
};

// Company database, date columns: dd/mm/yyyy fields, bound as ReturnSQLDate.
// Throws InvalidInput when a filled field is not a valid date.
SqlFilter companyDateRange(std::string_view column, const std::string& from, const std::string& to);
// Company database, text columns (document numbers compared as texts).
SqlFilter companyTextRange(std::string_view column, const std::string& from, const std::string& to);

// Legacy local SQL, date columns: each filled field parsed as a date and
// written month first ('mm/dd/yyyy'). Throws InvalidInput on a bad date.
std::string legacyDateRange(std::string_view column, const std::string& from, const std::string& to);
// Legacy local SQL, text columns: the values quoted by the engine's helper.
std::string legacyTextRange(std::string_view column, const std::string& from, const std::string& to);

// The Italian message of a typed date that is not a date.
std::string invalidDateMessage(const std::string& text);

// --- Failed statements kept for the operator -------------------------------------

// Writes the lines of a failed statement to `fileName` in the process's
// current folder ("Errore.sql"), replacing an earlier file of that name: a
// Windows text file (Windows-1252, CRLF). False when it cannot be written.
bool saveFailedStatement(const std::string& fileName, const std::vector<std::string>& lines);

}  // namespace brivona::contract
