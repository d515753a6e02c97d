// Firebird access layer on the OO API. See firebird.h for the contract.
//
// Ownership of the interface objects:
//  - Database::Impl owns the attachment and knows every Transaction registered
//    on it (a Transaction may outlive a disconnect and be started again after
//    a reconnect).
//  - Transaction::Impl owns its ITransaction while active and knows the
//    Statements prepared on it, so that ending the transaction closes their
//    cursors and a disconnect frees their statement handles (they are prepared
//    again, lazily, on the next execute).
#include "firebird/firebird.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#ifndef _WIN32
#include <langinfo.h>
#include <locale.h>
#endif

#include "common/format.h"
#include "common/text.h"

namespace brivona::fb {

namespace {

using Firebird::CheckStatusWrapper;
using Firebird::FbException;
using Firebird::IAttachment;
using Firebird::IBlob;
using Firebird::IMaster;
using Firebird::IMessageMetadata;
using Firebird::IMetadataBuilder;
using Firebird::IProvider;
using Firebird::IResultSet;
using Firebird::IStatement;
using Firebird::IStatus;
using Firebird::ITransaction;
using Firebird::IUtil;
using Firebird::IXpbBuilder;
using Firebird::ThrowStatusWrapper;

// Character set ids as the engine reports them. They turn a text parameter's byte length into
// characters and decide how much CHAR padding to trim.
constexpr unsigned kCharsetUnicodeFss = 3;
constexpr unsigned kCharsetUtf8 = 4;
// Largest VARCHAR capacity that bind builds. A longer text goes as a blob only when the parameter
// is a blob; otherwise it is capped here.
constexpr unsigned kMaxVarying = 32765;
// Dialect passed to every prepare and every direct execute.
constexpr unsigned kDialect = 3;

// Fetched once per process through a function-local static; every other helper reaches the API
// through it.
IMaster* master() {
    static IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

// The number of "?" before the last WHERE of the statement's own level (not
// inside parentheses, quotes or comments): the parameters from there on are
// the keys of an UPDATE or a DELETE. A large number when there is no WHERE.
int firstWhereParameter(std::string_view sql) {
    // atWhere starts very large so that a statement with no top-level WHERE reports no key
    // parameters; prepare clamps it to paramCount.
    int depth = 0, marks = 0, atWhere = 1 << 30;
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        // A quoted literal or identifier is skipped to its closing quote. A doubled quote closes
        // and reopens at once, which leaves the count unchanged. An unterminated quote ends the
        // scan with the marks seen so far.
        if (c == '\'' || c == '"') {
            const std::size_t end = sql.find(c, i + 1);
            if (end == std::string_view::npos) break;
            i = end;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            // Line comment: i lands on its newline and the loop's increment steps past it; with no
            // newline the rest of the text is comment.
            i = sql.find('\n', i);
            if (i == std::string_view::npos) break;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            // Block comment: i lands on the '*' of the closing mark, and this increment plus the
            // loop's step past the '/'.
            i = sql.find("*/", i + 2);
            if (i == std::string_view::npos) break;
            ++i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == '?') {
            ++marks;
        } else if (depth == 0 && (c == 'W' || c == 'w') && (i == 0 || !word(sql[i - 1])) &&
                   i + 5 <= sql.size() && (i + 5 == sql.size() || !word(sql[i + 5]))) {
            // The word must stand alone at both ends, so NOWHERE or WHERE_ID are not taken. The
            // last top-level WHERE wins, and a WHERE inside parentheses is ignored. Example:
            // "UPDATE T SET A = ?, B = ? WHERE ID = ?" gives 2.
            std::string w(sql.substr(i, 5));
            for (char& ch : w) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (w == "WHERE") atWhere = marks;
        }
    }
    return atWhere;
}

// A number as the server reads one from a text: blanks around, a sign,
// digits with one decimal point, an exponent.
std::optional<long double> numberText(std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    // Example: " -12.5e3 " passes: sign, three digits with one point, then an exponent with
    // digits. "1.2.3" stops at the second point and is refused, and "." alone has no digits.
    std::size_t i = 0, digits = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(t[i])))
            ++digits;
        else if (t[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0) return std::nullopt;
    // An 'e' needs at least one exponent digit, so "1e" is refused rather than read as 1.
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1, expDigits = 0;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j, ++expDigits;
        if (expDigits == 0) return std::nullopt;
        i = j;
    }
    // Anything after the number is refused, such as "12abc" or "1,5"; a comma is not a decimal
    // point here.
    if (i != t.size()) return std::nullopt;
    // strtold runs only after the shape check, so it always sees a whole number in this form.
    return std::strtold(std::string(t).c_str(), nullptr);
}

// Whether a date (or the date part of a timestamp) written in digits is one
// the calendar has; a text with letters ('TODAY', '05-NOV-2009') is left to
// the server. Forms: yyyy-mm-dd, mm/dd/yyyy, dd.mm.yyyy, an optional time.
bool plausibleDate(std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    // A blank or empty text is not a date.
    if (t.empty()) return false;
    // Any letter answers true, leaving the decision to the server.
    for (char c : t)
        if (std::isalpha(static_cast<unsigned char>(c))) return true;
    // Only the part before the first blank is checked; a time after it is not examined.
    std::string_view date = t.substr(0, t.find(' '));
    // The first of - / . found becomes the only separator allowed, so "2009-11/05" fails at the
    // '/'.
    const std::size_t sep = date.find_first_of("-/.");
    if (sep == std::string_view::npos) return false;
    const char mark = date[sep];
    int part[3] = {0, 0, 0}, lengths[3] = {0, 0, 0}, n = 0;
    for (char c : date) {
        if (c == mark) {
            if (++n > 2) return false;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Each part may have at most four digits, so "12345-1-1" is refused and the part
            // values cannot overflow.
            if (++lengths[n] > 4) return false;
            part[n] = part[n] * 10 + (c - '0');
        } else {
            return false;
        }
    }
    // Three non-empty parts are needed, so "2009-11" and "2009--05" fail.
    if (n != 2 || lengths[0] == 0 || lengths[1] == 0 || lengths[2] == 0) return false;
    int y, m, d;
    // A first part longer than two digits is the year (yyyy-mm-dd). Otherwise dots put the day
    // first and slashes or dashes put the month first, so "05.11.2009" and "11/05/2009" are both 5
    // November.
    if (lengths[0] > 2) {
        y = part[0], m = part[1], d = part[2];
    } else if (mark == '.') {
        d = part[0], m = part[1], y = part[2];
    } else {
        m = part[0], d = part[1], y = part[2];
    }
    if (m < 1 || m > 12 || d < 1) return false;
    // February allows 29 here; the line below refuses 29 February outside leap years, so 2000 and
    // 2024 pass and 1900 fails.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d > kDays[m - 1]) return false;
    return !(m == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)));
}

// Whether `text` is a value a parameter of this declared type can hold.
bool parameterFits(unsigned type, unsigned chars, int scale, const std::string& text) {
    // Callers pass the type with the nullable bit already cleared.
    switch (type) {
        case SQL_TEXT:
        case SQL_VARYING: {
            // chars 0 means the width is unknown, which accepts any text. Widths are counted in
            // UTF-8 characters, not bytes.
            if (chars == 0 || utf8Length(text) <= chars) return true;
            // Blanks beyond the width are dropped by the server, not refused.
            std::string_view t = text;
            while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
            return utf8Length(t) <= chars;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            const auto v = numberText(text);
            if (!v) return false;
            // The stored integer is the value times 10^-scale. NUMERIC(9,2) is a LONG with scale
            // -2, so it holds up to 21474836.47; "21474836.48" scales to 2147483648 and fails. The
            // INT64 limit is a round figure just under the type's maximum.
            const long double limit = type == SQL_SHORT ? 32767.0L : type == SQL_LONG ? 2147483647.0L : 9.2e18L;
            return std::fabs(*v) * std::pow(10.0L, -scale) <= limit;
        }
        case SQL_FLOAT:
        case SQL_DOUBLE:
        // Floating types accept any well-formed number, whatever its size.
        case SQL_D_FLOAT: return numberText(text).has_value();
        case SQL_TYPE_DATE:
        case SQL_TIMESTAMP: return plausibleDate(text);
        // A time only has to be non-blank; its format is left to the server.
        case SQL_TYPE_TIME: return text.find_first_not_of(' ') != std::string::npos;
        // Blobs, booleans and other types are never refused here.
        default: return true;
    }
}

// Cached like master(): fetched once, then reused by every later caller.
IUtil* util() {
    static IUtil* u = master()->getUtilInterface();
    return u;
}

// A status of our own for one call sequence; throws FbException on error.
class Status {
public:
    // Each call sequence gets a fresh status, which is disposed when it leaves scope. The throwing
    // wrapper turns every failed API call into an FbException, which guarded then converts into
    // Error.
    Status() : status_(master()->getStatus()), wrapper_(status_) {}
    ~Status() { status_->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    // Returning the wrapper lets API calls be written as f(&st, ...).
    ThrowStatusWrapper* operator&() { return &wrapper_; }

private:
    IStatus* status_;
    ThrowStatusWrapper wrapper_;
};

// A status whose errors are only looked at (cleanup paths that never throw).
class Quiet {
public:
    // Failures are recorded instead of thrown. Cleanup code checks failed() and falls back to
    // release() so that the interface is still let go.
    Quiet() : status_(master()->getStatus()), wrapper_(status_) {}
    ~Quiet() { status_->dispose(); }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
    CheckStatusWrapper* operator&() { return &wrapper_; }
    bool failed() const { return (wrapper_.getState() & IStatus::STATE_ERRORS) != 0; }
    // Resets the status, so a second call such as a rollback after a failed commit is judged on
    // its own.
    void clear() { wrapper_.init(); }

private:
    IStatus* status_;
    CheckStatusWrapper wrapper_;
};

Error errorFromStatus(IStatus* status, const std::string& database) {
    // The formatted text is cut at the buffer's size, and trailing newlines and blanks are
    // trimmed.
    std::array<char, 8192> buffer{};
    util()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()), status);
    std::string text = buffer.data();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // The status vector is walked as tagged entries. Counted strings take three slots and every
    // other tag takes two. gds codes feed the kind checks, string arguments are kept (missingTable
    // reads the first), and the first unix errno is kept for the I/O kinds.
    const ISC_STATUS* vector = status->getErrors();
    int sqlCode = static_cast<int>(isc_sqlcode(vector));
    std::vector<std::intptr_t> codes;
    std::vector<std::string> arguments;
    int osError = 0;
    for (int i = 0; vector[i] != isc_arg_end;) {
        ISC_STATUS kind = vector[i];
        if (kind == isc_arg_gds) {
            codes.push_back(static_cast<std::intptr_t>(vector[i + 1]));
            i += 2;
        } else if (kind == isc_arg_cstring) {
            arguments.emplace_back(reinterpret_cast<const char*>(vector[i + 2]), static_cast<std::size_t>(vector[i + 1]));
            i += 3;
        } else {
            if (kind == isc_arg_string && vector[i + 1]) arguments.emplace_back(reinterpret_cast<const char*>(vector[i + 1]));
            if (kind == isc_arg_unix && osError == 0) osError = static_cast<int>(vector[i + 1]);
            i += 2;
        }
    }
    Error error(text, sqlCode, std::move(codes));
    error.setDatabase(database);
    error.setOsError(osError);
    error.setArguments(std::move(arguments));
    return error;
}

// Runs an OO API call sequence on the database `database` (its connection
// string, for the error), turning Firebird's exceptions into Error.
template <class F>
auto guarded(const std::string& database, F&& f) -> decltype(f()) {
    // Only FbException is translated; an Error or any other exception passes through unchanged.
    try {
        return f();
    } catch (const FbException& e) {
        throw errorFromStatus(e.getStatus(), database);
    }
}

// -901 with the bad-handle code makes kind() answer ConnectionLost, so a missing attachment is
// handled like a lost connection.
Error notConnected(const std::string& database = {}) {
    Error e("Database non connesso", -901, {isc_bad_db_handle});
    e.setDatabase(database);
    return e;
}

bool hasControlCharacters(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

#ifndef _WIN32
// The embedded engine turns a file name into the character set of the
// calling thread's locale (LC_CTYPE) before it opens the file, and keeps that
// converter for the life of the process; in the C locale an accented name
// cannot be converted at all. File names here are UTF-8 bytes, as the file
// system stores them, so the attachment runs with a UTF-8 LC_CTYPE on this
// thread only (uselocale): the process locale, which belongs to the host, is
// left alone.
class Utf8FileNames {
public:
    // When the thread's codeset is already UTF-8, nothing changes. Otherwise each candidate name
    // is tried on a copy of the current locale: newlocale takes the copy over on success, and the
    // copy is freed when it fails. If no candidate exists, the attachment runs under the unchanged
    // locale.
    Utf8FileNames() {
        if (isUtf8(nl_langinfo(CODESET))) return;
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            locale_t base = duplocale(uselocale(static_cast<locale_t>(nullptr)));
            if (!base) return;
            locale_ = newlocale(LC_CTYPE_MASK, name, base);
            if (locale_) break;
            freelocale(base);
        }
        // uselocale returns the thread's previous locale, which the destructor puts back.
        if (locale_) previous_ = uselocale(locale_);
    }
    ~Utf8FileNames() {
        if (!locale_) return;
        uselocale(previous_);
        freelocale(locale_);
    }
    Utf8FileNames(const Utf8FileNames&) = delete;
    Utf8FileNames& operator=(const Utf8FileNames&) = delete;

private:
    // Compares ignoring case, '-' and '_', so "UTF-8", "utf8" and "UTF_8" all match; a null
    // codeset counts as empty.
    static bool isUtf8(const char* codeset) {
        std::string c;
        for (const char* p = codeset ? codeset : ""; *p; ++p)
            if (*p != '-' && *p != '_') c += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        return c == "utf8";
    }
    locale_t locale_ = nullptr;
    locale_t previous_ = nullptr;
};
#else
// Without this locale step the object does nothing; the attach path then relies on the filename
// flag in the parameter block alone.
struct Utf8FileNames {};
#endif

// Byte-wise upper case, used for column lookups, procedure names and parameter names.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Names spliced into SQL text (savepoints, generators, procedures) are checked here because they
// cannot travel as parameters.
void checkIdentifier(const std::string& name) {
    if (!isIdentifier(name)) throw Error("Nome non valido in un'istruzione SQL: \"" + name + "\"", 0, {});
}

// Accepts surrounding blanks or tabs, any case and an optional isc_tpb_ prefix, so "
// ISC_TPB_NoWait " maps to nowait. Unknown names throw; the constructor and setParams use this to
// refuse a bad list before storing it.
unsigned char tpbItem(const std::string& name) {
    static const std::pair<const char*, unsigned char> items[] = {
        {"consistency", isc_tpb_consistency},   {"concurrency", isc_tpb_concurrency},
        {"wait", isc_tpb_wait},                 {"nowait", isc_tpb_nowait},
        {"read", isc_tpb_read},                 {"write", isc_tpb_write},
        {"read_committed", isc_tpb_read_committed}, {"rec_version", isc_tpb_rec_version},
        {"no_rec_version", isc_tpb_no_rec_version}, {"autocommit", isc_tpb_autocommit},
        {"no_auto_undo", isc_tpb_no_auto_undo}, {"ignore_limbo", isc_tpb_ignore_limbo},
    };
    std::string key = name;
    key.erase(0, key.find_first_not_of(" \t"));
    key.erase(key.find_last_not_of(" \t") + 1);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key.rfind("isc_tpb_", 0) == 0) key.erase(0, 8);
    for (const auto& [itemName, code] : items)
        if (key == itemName) return code;
    throw Error("Parametro di transazione sconosciuto: \"" + name + "\"", 0, {});
}

std::string twoDigits(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string timeText(const TimeOfDay& t) {
    return twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second);
}

// An exact scaled integer as text: digits kept, trailing zeros of the
// fraction dropped, the library's decimal separator.
std::string scaledText(std::int64_t raw, int scale) {
    bool negative = raw < 0;
    // Negating in unsigned arithmetic keeps the most negative int64 exact.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    std::string digits = std::to_string(magnitude);
    auto places = static_cast<std::size_t>(-scale);
    // Too few digits are padded with zeros. Example: raw 5 with scale -2 becomes "005", giving
    // whole "0" and fraction "05", shown as "0,05" with a comma separator.
    if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - places);
    // Example: raw -1250 with scale -3 splits into "1" and "250". The fraction is trimmed to "25",
    // and the result is "-1,25".
    std::string fraction = digits.substr(digits.size() - places);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    std::string text = whole;
    if (!fraction.empty()) text += formatSettings().decimalSeparator + fraction;
    if (negative && text != "0") text.insert(0, "-");
    return text;
}

// Built by repeated multiplication; an n of zero or below gives 1.
double power10(int n) {
    double p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

}  // namespace

// ---------------------------------------------------------------- Error

Error::Error(std::string text, int sqlCode, std::vector<std::intptr_t> gdsCodes)
    : std::runtime_error(text), text_(std::move(text)), sqlCode_(sqlCode), gdsCodes_(std::move(gdsCodes)) {}

bool Error::hasCode(std::intptr_t gds) const {
    return std::find(gdsCodes_.begin(), gdsCodes_.end(), gds) != gdsCodes_.end();
}

// Lock conflicts, update conflicts and deadlocks are all treated as one conflict.
bool Error::isLockConflict() const {
    return hasCode(isc_lock_conflict) || hasCode(isc_update_conflict) || hasCode(isc_deadlock);
}

bool Error::isUniqueViolation() const { return hasCode(isc_unique_key_violation) || hasCode(isc_no_dup); }

bool Error::isConversionError() const { return hasCode(isc_convert_error); }

// The checks run in a fixed order and the first match wins; for example, an error carrying both a
// shutdown code and a network code is Shutdown.
ErrorKind Error::kind() const {
    const auto any = [this](std::initializer_list<std::intptr_t> codes) {
        return std::any_of(codes.begin(), codes.end(), [this](std::intptr_t c) { return hasCode(c); });
    };
    if (any({isc_shutdown, isc_att_shutdown, isc_shutinprog, isc_shutfail})) return ErrorKind::Shutdown;
    if (any({isc_net_read_err, isc_net_write_err, isc_lost_db_connection, isc_conn_lost, isc_bad_db_handle}))
        return ErrorKind::ConnectionLost;
    if (any({isc_network_error, isc_net_connect_err, isc_net_lookup_err, isc_connect_reject, isc_net_init_error}))
        return ErrorKind::ServerUnreachable;
    if (any({isc_login, isc_login_error})) return ErrorKind::Login;
    if (hasCode(isc_already_opened)) return ErrorKind::Locked;
    if (hasCode(isc_read_only_database)) return ErrorKind::ReadOnly;
    // "no permission for read-write access to database": the file opens for reading only.
    if (hasCode(isc_no_priv) && std::find(arguments_.begin(), arguments_.end(), "read-write") != arguments_.end())
        return ErrorKind::NoWriteAccess;
    if (any({isc_bad_db_format, isc_wrong_ods})) return ErrorKind::NotADatabase;
    // I/O failures are split by the errno taken from the status. A missing file or path is
    // NotFound, a full disk or quota is DiskFull, and permission or a read-only file system is
    // NoWriteAccess. No errno (0) or any other value is plain Io.
    if (any({isc_io_error, isc_io_create_err, isc_io_open_err, isc_io_read_err, isc_io_write_err, isc_io_access_err})) {
        switch (osError_) {
            case ENOENT:
            case ENOTDIR: return ErrorKind::NotFound;
            case ENOSPC:
            case EDQUOT:
            case EFBIG: return ErrorKind::DiskFull;
            case EROFS:
            case EACCES:
            case EPERM: return ErrorKind::NoWriteAccess;
            default: return ErrorKind::Io;
        }
    }
    // The engine found its own pages damaged (a file truncated or overwritten
    // under it) or an operating system call on the file failed.
    if (any({isc_db_corrupt, isc_bug_check, isc_badpage, isc_sys_request})) return ErrorKind::Corrupt;
    if (hasCode(isc_dsql_relation_err)) return ErrorKind::MissingTable;
    if (hasCode(isc_string_truncation)) return ErrorKind::Truncation;
    if (isLockConflict()) return ErrorKind::LockConflict;
    return ErrorKind::Other;
}

// The fatal kinds concern the connection or the file itself. Login, Locked, NotADatabase,
// MissingTable, Truncation, LockConflict and Other are not fatal.
bool Error::isFatal() const {
    switch (kind()) {
        case ErrorKind::ConnectionLost:
        case ErrorKind::ServerUnreachable:
        case ErrorKind::Shutdown:
        case ErrorKind::ReadOnly:
        case ErrorKind::NoWriteAccess:
        case ErrorKind::DiskFull:
        case ErrorKind::Io:
        case ErrorKind::NotFound:
        case ErrorKind::Corrupt:
            return true;
        default:
            return false;
    }
}

// Empty for any other error, and empty when the status carried no text argument.
std::string Error::missingTable() const {
    if (!hasCode(isc_dsql_relation_err)) return {};
    // The first text argument after the code is the table's name.
    return arguments_.empty() ? std::string() : arguments_.front();
}

// Follows the unquoted-identifier rule: a letter first, then only ASCII letters, digits, '_' or
// '$', at most 31 bytes.
bool isIdentifier(const std::string& name) {
    if (name.empty() || name.size() > 31) return false;
    if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        return u < 0x80 && (std::isalnum(u) || c == '_' || c == '$');
    });
}

// ---------------------------------------------------------------- internals

struct Cell {
    // Defaults to monostate, which means NULL. A scaled integer with a negative scale holds a
    // double here, and raw and scale keep the exact number for asString.
    Value value;
    std::int64_t raw = 0;  // scaled integers: the exact stored number
    int scale = 0;
    // Marks an int64 of 0 or 1 that asString prints as True or False.
    bool boolean = false;
    bool single = false;  // FLOAT: printed with the precision it has
    bool fixedText = false;  // CHAR: right padding trimmed in the text form
};

struct Column {
    std::string name;
    std::string key;  // upper case, for lookups
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    // offset and nullOffset index outputBuffer, as the engine's output metadata lays it out.
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned charset = 0;
};

struct Database::Impl {
    Database* self = nullptr;
    std::string user;
    std::string password;
    std::string name;
    IAttachment* attachment = nullptr;
    // Raw pointers to each Transaction on this database. Each Transaction adds itself when
    // constructed and removes itself when destroyed or moved to another database.
    std::vector<Transaction::Impl*> transactions;
    // Created in the constructor, so it registers like any other transaction.
    std::unique_ptr<Transaction> defaultTransaction;

    void attach(const std::string& dbName, bool create, const CreateOptions& options);
};

struct Transaction::Impl {
    Transaction* self = nullptr;
    Database* db = nullptr;
    // Item names as given; they are turned into a parameter block on each start.
    std::vector<std::string> tpb;
    // Non-null exactly while the transaction is active.
    ITransaction* handle = nullptr;
    std::vector<Statement::Impl*> statements;

    // Throws notConnected when the database is gone or detached; statement and transaction calls
    // rely on this check.
    IAttachment* attachment() const {
        if (!db || !db->impl().attachment) throw notConnected(dbName());
        return db->impl().attachment;
    }
    const std::string& dbName() const;
    void closeCursors();
    void freeStatements();
    // Ends the transaction by commit, by rollback when the commit fails; never throws.
    void endQuietly();
    void execute(const std::string& sql);
};

struct Statement::Impl {
    Transaction::Impl* tr = nullptr;
    std::string sql;
    IStatement* handle = nullptr;
    // The attachment this handle was prepared on. A reconnect yields a new attachment, so prepare
    // compares the two to know when to prepare again.
    IAttachment* preparedOn = nullptr;
    unsigned type = 0;
    int paramCount = 0;
    std::vector<unsigned> serverInputTypes;
    std::vector<int> serverInputSubTypes;
    // Declared width in characters of each text parameter (0: not a text).
    std::vector<unsigned> serverInputChars;
    std::vector<int> serverInputScales;
    // The first parameter that is a key the statement compares rows with
    // (every parameter of a select, those after the WHERE of an update or a
    // delete); paramCount when none is.
    int firstKey = 0;
    IMessageMetadata* input = nullptr;
    // Capacity of each parameter's bound VARCHAR. It grows by doubling from 64 and is kept across
    // executions, so the input metadata is rebuilt only when a value outgrows it.
    std::vector<unsigned> inputCapacity;  // 0 = bound as a blob
    std::vector<unsigned char> inputBuffer;
    IMessageMetadata* output = nullptr;
    std::vector<Column> columns;
    std::vector<unsigned char> outputBuffer;
    IResultSet* cursor = nullptr;
    std::vector<Cell> row;
    // Set when a statement that is not a select returned a row, such as EXECUTE PROCEDURE, so the
    // first next() yields that row without a cursor.
    bool singletonPending = false;
    std::int64_t affected = 0;
    bool affectedPending = false;  // the engine still holds the count of the last execution

    ~Impl();
    void prepare();
    void freeHandle();
    void releaseCursor();
    void describe();
    void bind(const Params& params, IAttachment* att, ITransaction* tra);
    void decodeRow(IAttachment* att, ITransaction* tra);
    // A statement whose transaction is gone reports an empty database name in its errors.
    const std::string& dbName() const {
        static const std::string none;
        return tr ? tr->dbName() : none;
    }
    bool select() const { return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd; }
    // Whether every key parameter of `params` is a value its declared type
    // can hold; one that cannot equals no stored value.
    bool keyFits(const Params& params) const;
    const Cell& cell(int i) const;
    int index(const std::string& name) const;
};

// ---------------------------------------------------------------- Database

Database::Database() : impl_(std::make_unique<Impl>()) {
    impl_->self = this;
    // The default transaction is built only after self is set, and it registers in this Impl's
    // list.
    impl_->defaultTransaction = std::make_unique<Transaction>(*this);
}

// Transactions that outlive the database keep their Impl but lose the back pointer, so their later
// calls throw instead of reaching a freed Database.
Database::~Database() {
    disconnect();
    impl_->defaultTransaction.reset();
    for (Transaction::Impl* t : impl_->transactions) t->db = nullptr;
}

Database::Impl& Database::impl() { return *impl_; }

void Database::setCredentials(const std::string& user, const std::string& password) {
    impl_->user = user;
    impl_->password = password;
}

const std::string& Database::user() const { return impl_->user; }

// Connecting always drops the current attachment first, ending its transactions.
void Database::Impl::attach(const std::string& dbName, bool create, const CreateOptions& options) {
    self->disconnect();
    if (hasControlCharacters(dbName)) {
        Error e("Nome di database non valido (contiene caratteri di controllo): " + dbName, 0, {});
        e.setDatabase(dbName);
        throw e;
    }
    guarded(dbName, [&] {
        Status st;
        IXpbBuilder* dpb = util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        try {
            // An empty user or password is left out of the block.
            if (!user.empty()) dpb->insertString(&st, isc_dpb_user_name, user.c_str());
            if (!password.empty()) dpb->insertString(&st, isc_dpb_password, password.c_str());
            // The connection character set is UTF8. bind sends UTF8 text and decodeRow counts
            // UTF-8 lead bytes, so both depend on it.
            dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
            // The name is UTF-8 as it is: the client must not convert it
            // through the process locale.
            dpb->insertTag(&st, isc_dpb_utf8_filename);
            if (create) {
                dpb->insertInt(&st, isc_dpb_page_size, options.pageSize);
                dpb->insertInt(&st, isc_dpb_sql_dialect, options.dialect);
                if (!options.defaultCharset.empty())
                    dpb->insertString(&st, isc_dpb_set_db_charset, options.defaultCharset.c_str());
                // Forced writes are only switched off explicitly; true leaves the engine's
                // default.
                if (!options.forcedWrites) dpb->insertInt(&st, isc_dpb_force_write, 0);
            }
            // The dispatcher is released on both paths here, and the outer try disposes of the
            // block on both paths.
            IProvider* provider = master()->getDispatcher();
            try {
                // The locale switch lasts only for the create or attach call.
                [[maybe_unused]] Utf8FileNames utf8FileNames;
                if (create)
                    attachment = provider->createDatabase(&st, dbName.c_str(), dpb->getBufferLength(&st),
                                                          dpb->getBuffer(&st));
                else
                    attachment = provider->attachDatabase(&st, dbName.c_str(), dpb->getBufferLength(&st),
                                                          dpb->getBuffer(&st));
            } catch (...) {
                provider->release();
                throw;
            }
            provider->release();
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
    });
    // The name is stored only after a successful attach. After a failure, name keeps the previous
    // value while connected() is false.
    name = dbName;
}

void Database::connect(const std::string& name) { impl_->attach(name, false, {}); }

void Database::create(const std::string& name, const CreateOptions& options) { impl_->attach(name, true, options); }

void Database::disconnect() {
    if (!impl_->attachment) return;
    // The loops run over a copy of the list. Every transaction is ended (committed, or rolled back
    // when the commit fails) before any statement handle is freed, and only then is the attachment
    // detached. Statements stay registered and prepare again on their next use.
    std::vector<Transaction::Impl*> transactions = impl_->transactions;
    for (Transaction::Impl* t : transactions) t->endQuietly();
    for (Transaction::Impl* t : transactions) t->freeStatements();
    Quiet q;
    impl_->attachment->detach(&q);
    // A failed detach still releases the interface, and the attachment counts as gone either way.
    if (q.failed()) impl_->attachment->release();
    impl_->attachment = nullptr;
}

bool Database::connected() const { return impl_->attachment != nullptr; }

const std::string& Database::name() const { return impl_->name; }

Transaction& Database::defaultTransaction() { return *impl_->defaultTransaction; }

// Runs on the default transaction, which preparing starts when needed, and leaves it active:
// committing is the caller's job.
void Database::execute(const std::string& sql, const Params& params) {
    Statement st(defaultTransaction(), sql);
    st.execute(params);
}

// Takes the first column of the first row as text; no row gives an empty string, the same as a
// NULL.
std::string Database::queryText(const std::string& sql, const Params& params) {
    Statement st(defaultTransaction(), sql);
    st.execute(params);
    return st.next() ? st.asString(0) : std::string();
}

// ---------------------------------------------------------------- Transaction

const std::string& Transaction::Impl::dbName() const {
    static const std::string none;
    return db ? db->impl().name : none;
}

void Transaction::Impl::closeCursors() {
    for (Statement::Impl* s : statements) s->releaseCursor();
}

void Transaction::Impl::freeStatements() {
    for (Statement::Impl* s : statements) s->freeHandle();
}

void Transaction::Impl::endQuietly() {
    // An inactive transaction has nothing to end, and cursors are closed before the commit.
    if (!handle) return;
    closeCursors();
    Quiet q;
    handle->commit(&q);
    if (q.failed()) {
        q.clear();
        handle->rollback(&q);
        // When the rollback fails too, the interface is still released and the transaction counts
        // as ended.
        if (q.failed()) handle->release();
    }
    handle = nullptr;
}

void Transaction::Impl::execute(const std::string& sql) {
    // Runs text with no parameters and no result directly on the attachment, starting the
    // transaction first.
    self->ensureStarted();
    guarded(dbName(), [&] {
        Status st;
        attachment()->execute(&st, handle, 0, sql.c_str(), kDialect, nullptr, nullptr, nullptr, nullptr);
    });
}

Transaction::Transaction(Database& db, std::vector<std::string> tpb) : impl_(std::make_unique<Impl>()) {
    // Each item is checked first, so a bad name throws before the transaction registers with the
    // database.
    for (const std::string& item : tpb) tpbItem(item);
    impl_->self = this;
    impl_->db = &db;
    impl_->tpb = std::move(tpb);
    db.impl().transactions.push_back(impl_.get());
}

Transaction::~Transaction() {
    impl_->endQuietly();
    for (Statement::Impl* s : impl_->statements) {
        // Statements that outlive their transaction lose their handle and their back pointer, so
        // their next prepare throws.
        s->freeHandle();
        s->tr = nullptr;
    }
    if (impl_->db) std::erase(impl_->db->impl().transactions, impl_.get());
}

Transaction::Impl& Transaction::impl() { return *impl_; }

Database& Transaction::database() const {
    if (!impl_->db) throw Error("La transazione non ha più un database", 0, {});
    return *impl_->db;
}

// Switching databases frees the prepared handles, which belong to the old attachment; they prepare
// again on the new one at next use.
void Transaction::setDatabase(Database& db) {
    if (active()) throw Error("Transazione attiva: il database non si può cambiare", 0, {});
    if (impl_->db == &db) return;
    impl_->freeStatements();
    if (impl_->db) std::erase(impl_->db->impl().transactions, impl_.get());
    impl_->db = &db;
    db.impl().transactions.push_back(impl_.get());
}

void Transaction::setParams(std::vector<std::string> tpb) {
    for (const std::string& item : tpb) tpbItem(item);
    impl_->tpb = std::move(tpb);
}

const std::vector<std::string>& Transaction::params() const { return impl_->tpb; }

void Transaction::start() {
    if (active()) throw Error("Transazione già attiva", 0, {});
    IAttachment* att = impl_->attachment();
    std::vector<unsigned char> tpb;
    // An empty item list passes an empty block, which leaves the engine's defaults. Otherwise the
    // version byte comes first: {"read_committed","rec_version","nowait"} gives four bytes.
    if (!impl_->tpb.empty()) {
        tpb.push_back(isc_tpb_version3);
        for (const std::string& item : impl_->tpb) tpb.push_back(tpbItem(item));
    }
    guarded(impl_->dbName(), [&] {
        Status st;
        impl_->handle = att->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data());
    });
}

void Transaction::ensureStarted() {
    if (!active()) start();
}

bool Transaction::active() const { return impl_->handle != nullptr; }

// Cursors are closed first because the transaction's end ends them. If the commit throws, handle
// stays set and the transaction is still active.
void Transaction::commit() {
    if (!active()) throw Error("Transazione non attiva", 0, {});
    impl_->closeCursors();
    guarded(impl_->dbName(), [&] {
        Status st;
        impl_->handle->commit(&st);
    });
    impl_->handle = nullptr;
}

// Keeps the handle and the open cursors, so a statement can go on fetching after the commit.
void Transaction::commitRetaining() {
    if (!active()) throw Error("Transazione non attiva", 0, {});
    guarded(impl_->dbName(), [&] {
        Status st;
        impl_->handle->commitRetaining(&st);
    });
}

// Rolling back an inactive transaction does nothing, whereas commit throws.
void Transaction::rollback() {
    if (!active()) return;
    impl_->closeCursors();
    guarded(impl_->dbName(), [&] {
        Status st;
        impl_->handle->rollback(&st);
    });
    impl_->handle = nullptr;
}

void Transaction::rollbackRetaining() {
    if (!active()) return;
    guarded(impl_->dbName(), [&] {
        Status st;
        impl_->handle->rollbackRetaining(&st);
    });
}

void Transaction::savepoint(const std::string& name) {
    // The name is checked before it is spliced into the SAVEPOINT text.
    checkIdentifier(name);
    impl_->execute("SAVEPOINT " + name);
}

void Transaction::releaseSavepoint(const std::string& name) {
    checkIdentifier(name);
    impl_->execute("RELEASE SAVEPOINT " + name);
}

void Transaction::rollbackToSavepoint(const std::string& name) {
    checkIdentifier(name);
    impl_->execute("ROLLBACK TO SAVEPOINT " + name);
}

// ---------------------------------------------------------------- Statement

Statement::Impl::~Impl() {
    freeHandle();
    if (tr) std::erase(tr->statements, this);
}

void Statement::Impl::releaseCursor() {
    // A pending singleton row is dropped as well, so a closed statement yields no more rows.
    singletonPending = false;
    if (!cursor) return;
    Quiet q;
    cursor->close(&q);
    if (q.failed()) cursor->release();
    cursor = nullptr;
}

void Statement::Impl::freeHandle() {
    releaseCursor();
    // A count still held by the engine is read before the handle goes, so rowsAffected keeps
    // working after a disconnect; a failed read gives 0.
    if (affectedPending && handle) {
        Quiet q;
        const auto n = handle->getAffectedRecords(&q);
        affected = q.failed() ? 0 : static_cast<std::int64_t>(n);
    }
    affectedPending = false;
    if (input) input->release();
    input = nullptr;
    if (output) output->release();
    output = nullptr;
    if (handle) {
        Quiet q;
        handle->free(&q);
        if (q.failed()) handle->release();
    }
    handle = nullptr;
    // Clearing preparedOn makes the next prepare start over.
    preparedOn = nullptr;
}

void Statement::Impl::prepare() {
    if (!tr) throw Error("La transazione dell'istruzione non esiste più", 0, {});
    // Starts the transaction if needed, then reuses the handle as long as it belongs to the
    // current attachment; otherwise it prepares again and refreshes the parameter description and
    // output layout.
    tr->self->ensureStarted();
    IAttachment* att = tr->attachment();
    if (handle && preparedOn == att) return;
    freeHandle();
    guarded(tr->dbName(), [&] {
        Status st;
        handle = att->prepare(&st, tr->handle, 0, sql.c_str(), kDialect, IStatement::PREPARE_PREFETCH_METADATA);
        preparedOn = att;
        type = handle->getType(&st);
        IMessageMetadata* in = handle->getInputMetadata(&st);
        paramCount = static_cast<int>(in->getCount(&st));
        serverInputTypes.assign(static_cast<std::size_t>(paramCount), 0);
        serverInputSubTypes.assign(static_cast<std::size_t>(paramCount), 0);
        serverInputChars.assign(static_cast<std::size_t>(paramCount), 0);
        serverInputScales.assign(static_cast<std::size_t>(paramCount), 0);
        for (unsigned i = 0; i < static_cast<unsigned>(paramCount); ++i) {
            serverInputTypes[i] = in->getType(&st, i);
            serverInputSubTypes[i] = in->getSubType(&st, i);
            serverInputScales[i] = in->getScale(&st, i);
            // The low bit is the nullable flag and is cleared before the type is compared.
            const unsigned type = serverInputTypes[i] & ~1u;
            if (type == SQL_TEXT || type == SQL_VARYING) {
                const unsigned charset = in->getCharSet(&st, i);
                // Byte length divided by the charset's largest character. A UTF8 VARCHAR(10)
                // reports 40 bytes, which gives 10 characters.
                const unsigned perChar = charset == kCharsetUtf8 ? 4 : charset == kCharsetUnicodeFss ? 3 : 1;
                serverInputChars[i] = in->getLength(&st, i) / perChar;
            }
        }
        in->release();
        output = handle->getOutputMetadata(&st);
    });
    // Every parameter of a select is a key, those after the top-level WHERE are keys for an update
    // or a delete, and no parameter is a key for other statements. "UPDATE T SET A = ? WHERE ID =
    // ?" gives 1.
    firstKey = select()                                                               ? 0
               : type == isc_info_sql_stmt_update || type == isc_info_sql_stmt_delete ? firstWhereParameter(sql)
                                                                                      : paramCount;
    if (firstKey > paramCount) firstKey = paramCount;
    describe();
}

bool Statement::Impl::keyFits(const Params& params) const {
    // NULL keys always fit; only parameters from firstKey on are checked.
    for (std::size_t i = static_cast<std::size_t>(firstKey); i < params.size() && i < serverInputTypes.size(); ++i)
        if (params[i] && !parameterFits(serverInputTypes[i] & ~1u, serverInputChars[i], serverInputScales[i],
                                        *params[i]))
            return false;
    return true;
}

void Statement::Impl::describe() {
    guarded(tr->dbName(), [&] {
        Status st;
        unsigned count = output->getCount(&st);
        columns.assign(count, Column{});
        for (unsigned i = 0; i < count; ++i) {
            Column& c = columns[i];
            // The alias comes first and the field name is used when there is none. The upper-cased
            // key serves columnIndex.
            c.name = output->getAlias(&st, i);
            if (c.name.empty()) c.name = output->getField(&st, i);
            c.key = upper(c.name);
            c.type = output->getType(&st, i) & ~1u;
            c.subType = output->getSubType(&st, i);
            c.scale = output->getScale(&st, i);
            c.length = output->getLength(&st, i);
            c.offset = output->getOffset(&st, i);
            c.nullOffset = output->getNullOffset(&st, i);
            c.charset = output->getCharSet(&st, i);
        }
        // Sized from the engine's message length and reused for every fetched row.
        outputBuffer.assign(output->getMessageLength(&st), 0);
    });
    // row matches the new column count and starts all NULL.
    row.assign(columns.size(), Cell{});
}

// Every parameter travels as UTF8 text (a VARCHAR as large as needed), so the
// server converts it as the same literal. A text longer than a VARCHAR can
// hold is passed as a blob when the parameter is a blob.
void Statement::Impl::bind(const Params& params, IAttachment* att, ITransaction* tra) {
    // A wrong number of parameters throws before anything is sent.
    if (static_cast<int>(params.size()) != paramCount)
        throw Error("L'istruzione richiede " + std::to_string(paramCount) + " parametri, ne ha ricevuti " +
                        std::to_string(params.size()) + ": " + sql,
                    0, {});
    if (paramCount == 0) return;
    guarded(tr->dbName(), [&] {
        Status st;
        // The input metadata is rebuilt on first use or when a value no longer fits. Otherwise the
        // previous layout and buffer are reused.
        bool rebuild = input == nullptr;
        std::vector<unsigned> wanted = inputCapacity;
        // Parameters that have no capacity yet start at 64 bytes.
        wanted.resize(static_cast<std::size_t>(paramCount), 64);
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (!params[i]) continue;
            std::size_t len = params[i]->size();
            // A parameter already bound as a blob (capacity 0) stays a blob, and a value that fits
            // its capacity needs no change.
            if (wanted[i] == 0 || len <= wanted[i]) continue;
            // Only a parameter the server declares as a blob switches to blob binding, and only
            // above the VARCHAR limit.
            if (len > kMaxVarying && (serverInputTypes[i] & ~1u) == SQL_BLOB) {
                wanted[i] = 0;
            } else {
                // Capacity doubles from 64 until the value fits, capped at kMaxVarying. A 300-byte
                // text gets 512, and a 40000-byte text for a parameter that is not a blob gets
                // 32765.
                unsigned cap = 64;
                while (cap < len && cap < kMaxVarying) cap = std::min(cap * 2, kMaxVarying);
                wanted[i] = cap;
            }
            rebuild = true;
        }
        if (rebuild) {
            IMetadataBuilder* builder = master()->getMetadataBuilder(&st, static_cast<unsigned>(paramCount));
            try {
                for (unsigned i = 0; i < static_cast<unsigned>(paramCount); ++i) {
                    if (wanted[i] == 0) {
                        // SQL type + 1 marks the parameter nullable, so the null indicator written
                        // below is honoured.
                        builder->setType(&st, i, SQL_BLOB + 1);
                        builder->setSubType(&st, i, serverInputSubTypes[i]);
                    } else {
                        builder->setType(&st, i, SQL_VARYING + 1);
                        builder->setLength(&st, i, wanted[i]);
                    }
                    builder->setCharSet(&st, i, kCharsetUtf8);
                }
                IMessageMetadata* meta = builder->getMetadata(&st);
                if (input) input->release();
                input = meta;
            } catch (...) {
                builder->release();
                throw;
            }
            builder->release();
            inputCapacity = wanted;
            // The buffer is reallocated for the new layout, zero-filled.
            inputBuffer.assign(input->getMessageLength(&st), 0);
        }
        for (unsigned i = 0; i < static_cast<unsigned>(paramCount); ++i) {
            const Param& p = params[i];
            auto* null = reinterpret_cast<short*>(inputBuffer.data() + input->getNullOffset(&st, i));
            unsigned char* data = inputBuffer.data() + input->getOffset(&st, i);
            *null = p ? 0 : -1;
            if (!p) continue;
            if (inputCapacity[i] == 0) {
                ISC_QUAD id{};
                IBlob* blob = att->createBlob(&st, tra, &id, 0, nullptr);
                try {
                    // Written in 32768-byte segments, so a 70000-byte text becomes segments of
                    // 32768, 32768 and 4464.
                    for (std::size_t pos = 0; pos < p->size(); pos += 32768) {
                        std::size_t n = std::min<std::size_t>(32768, p->size() - pos);
                        blob->putSegment(&st, static_cast<unsigned>(n), p->data() + pos);
                    }
                    blob->close(&st);
                } catch (...) {
                    blob->release();
                    throw;
                }
                // Only the new blob's id goes into the message.
                std::memcpy(data, &id, sizeof id);
            } else {
                auto len = static_cast<unsigned short>(p->size());
                if (p->size() > inputCapacity[i])  // let the server report the truncation
                    len = static_cast<unsigned short>(inputCapacity[i]);
                // A VARCHAR slot is a two-byte length followed by the bytes.
                std::memcpy(data, &len, sizeof len);
                std::memcpy(data + sizeof len, p->data(), len);
            }
        }
    });
}

void Statement::Impl::decodeRow(IAttachment* att, ITransaction* tra) {
    Status st;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        Cell cell;
        const unsigned char* data = outputBuffer.data() + c.offset;
        // A non-zero null indicator leaves the column NULL.
        if (*reinterpret_cast<const short*>(outputBuffer.data() + c.nullOffset) != 0) {
            row[i] = cell;
            continue;
        }
        auto integer = [&](std::int64_t v) {
            // Example: NUMERIC(9,2) with raw 12345 and scale -2 gives 123.45 as a double, with raw
            // kept for exact text. Scale 0 keeps an int64, and a positive scale multiplies.
            cell.raw = v;
            cell.scale = c.scale;
            if (c.scale < 0)
                cell.value = static_cast<double>(v) / power10(-c.scale);
            else
                cell.value = c.scale > 0 ? v * static_cast<std::int64_t>(power10(c.scale)) : v;
        };
        switch (c.type) {
        case SQL_SHORT: {
            std::int16_t v;
            std::memcpy(&v, data, sizeof v);
            integer(v);
            break;
        }
        case SQL_LONG: {
            std::int32_t v;
            std::memcpy(&v, data, sizeof v);
            integer(v);
            break;
        }
        case SQL_INT64: {
            std::int64_t v;
            std::memcpy(&v, data, sizeof v);
            integer(v);
            break;
        }
        case SQL_FLOAT: {
            float v;
            std::memcpy(&v, data, sizeof v);
            cell.value = static_cast<double>(v);
            cell.single = true;
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double v;
            std::memcpy(&v, data, sizeof v);
            cell.value = v;
            break;
        }
        case SQL_BOOLEAN:
            // Stored as an int64 of 0 or 1 and flagged as a boolean.
            cell.value = static_cast<std::int64_t>(*data != 0);
            cell.boolean = true;
            break;
        case SQL_TEXT: {
            std::string text(reinterpret_cast<const char*>(data), c.length);
            // A multi-byte connection pads CHAR(n) to its byte size: keep n characters.
            unsigned maxBytes = c.charset == kCharsetUtf8 ? 4 : c.charset == kCharsetUnicodeFss ? 3 : 1;
            // Example: a UTF8 CHAR(3) holding "abc" arrives as 12 bytes, "abc" plus nine blanks.
            // The count is 12 characters, and blanks are dropped until 3 remain. Single-byte
            // charsets keep their full padding, which asString trims.
            if (maxBytes > 1) {
                std::size_t chars = c.length / maxBytes;
                std::size_t count = 0;
                // Counts the bytes that are not UTF-8 continuation bytes, which means one per
                // character.
                for (unsigned char ch : text) count += (ch & 0xC0) != 0x80;
                while (count > chars && !text.empty() && text.back() == ' ') {
                    text.pop_back();
                    --count;
                }
            }
            cell.value = std::move(text);
            cell.fixedText = true;
            break;
        }
        case SQL_VARYING: {
            unsigned short len;
            std::memcpy(&len, data, sizeof len);
            cell.value = std::string(reinterpret_cast<const char*>(data + sizeof len), len);
            break;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE d;
            std::memcpy(&d, data, sizeof d);
            unsigned y, m, dd;
            util()->decodeDate(d, &y, &m, &dd);
            cell.value = Date{static_cast<int>(y), static_cast<int>(m), static_cast<int>(dd)};
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME t;
            std::memcpy(&t, data, sizeof t);
            unsigned h, m, s, frac;
            util()->decodeTime(t, &h, &m, &s, &frac);
            // Fractions come in ten-thousandths of a second; dividing by 10 gives milliseconds.
            cell.value = TimeOfDay{static_cast<int>(h), static_cast<int>(m), static_cast<int>(s),
                                   static_cast<int>(frac / 10)};
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, data, sizeof ts);
            unsigned y, m, d, h, mi, s, frac;
            util()->decodeDate(ts.timestamp_date, &y, &m, &d);
            util()->decodeTime(ts.timestamp_time, &h, &mi, &s, &frac);
            cell.value = Timestamp{Date{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)},
                                   TimeOfDay{static_cast<int>(h), static_cast<int>(mi), static_cast<int>(s),
                                             static_cast<int>(frac / 10)}};
            break;
        }
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, data, sizeof id);
            std::string bytes;
            IBlob* blob = att->openBlob(&st, tra, &id, 0, nullptr);
            try {
                std::array<char, 32768> chunk;
                for (;;) {
                    unsigned got = 0;
                    int rc = blob->getSegment(&st, static_cast<unsigned>(chunk.size()), chunk.data(), &got);
                    // Partial segments are appended in turn; only RESULT_NO_DATA ends the read, so
                    // the whole blob is read into memory.
                    if (rc == IStatus::RESULT_NO_DATA) break;
                    bytes.append(chunk.data(), got);
                }
                blob->close(&st);
            } catch (...) {
                blob->release();
                throw;
            }
            cell.value = std::move(bytes);
            break;
        }
        default:
            break;  // arrays and types this system never reads stay NULL
        }
        row[i] = std::move(cell);
    }
}

const Cell& Statement::Impl::cell(int i) const {
    // An out-of-range index throws and names the statement's SQL.
    if (i < 0 || i >= static_cast<int>(row.size()))
        throw Error("Colonna " + std::to_string(i) + " inesistente: " + sql, 0, {});
    return row[static_cast<std::size_t>(i)];
}

int Statement::Impl::index(const std::string& name) const {
    // Both sides are upper-cased, so lookups ignore case; no match gives -1.
    std::string key = upper(name);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].key == key) return static_cast<int>(i);
    return -1;
}

Statement::Statement(Transaction& tr, const std::string& sql) : impl_(std::make_unique<Impl>()) {
    impl_->sql = sql;
    impl_->tr = &tr.impl();
    // Registered before preparing, so even when prepare throws the Impl's destructor unregisters
    // it. Preparing here also starts the transaction.
    impl_->tr->statements.push_back(impl_.get());
    impl_->prepare();
}

Statement::~Statement() = default;
// Moves keep the Impl where it is on the heap, so the pointer the transaction registered stays
// valid.
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;

const std::string& Statement::sql() const { return impl_->sql; }

int Statement::parameterCount() const { return impl_->paramCount; }

bool Statement::isSelect() const { return impl_->select(); }

void Statement::execute(const Params& params) {
    Impl& s = *impl_;
    // The previous cursor is closed, the statement is prepared again if the attachment changed,
    // and the previous row and count are cleared, all before the key check, binding and running.
    s.releaseCursor();
    s.prepare();
    IAttachment* att = s.tr->attachment();
    ITransaction* tra = s.tr->handle;
    s.affected = 0;
    s.affectedPending = false;
    for (Cell& c : s.row) c = Cell{};
    // A key its column cannot hold (too long, letters for a number, a date
    // that is no date) matches no row: the select finds nothing, the update
    // or delete changes nothing, and the run goes on.
    if (s.firstKey < s.paramCount && static_cast<int>(params.size()) == s.paramCount && !s.keyFits(params)) return;
    s.bind(params, att, tra);
    guarded(s.tr->dbName(), [&] {
        Status st;
        void* in = s.paramCount ? s.inputBuffer.data() : nullptr;
        // A select opens a cursor and delivers its rows through next. A statement with output
        // columns that is not a select returns its single row at once, and any other statement
        // returns nothing. Affected counts are fetched only when asked for.
        if (s.select()) {
            s.cursor = s.handle->openCursor(&st, tra, s.input, in, s.output, 0);
        } else if (!s.columns.empty()) {
            s.handle->execute(&st, tra, s.input, in, s.output, s.outputBuffer.data());
            s.decodeRow(att, tra);
            s.singletonPending = true;
            s.affectedPending = true;
        } else {
            s.handle->execute(&st, tra, s.input, in, nullptr, nullptr);
            s.affectedPending = true;
        }
    });
}

bool Statement::fits(const Params& params, std::size_t from) const {
    // Like keyFits, but checks from an index the caller chooses. It prepares first so that the
    // parameter description exists.
    impl_->prepare();
    const Impl& s = *impl_;
    for (std::size_t i = from; i < params.size() && i < s.serverInputTypes.size(); ++i)
        if (params[i] &&
            !parameterFits(s.serverInputTypes[i] & ~1u, s.serverInputChars[i], s.serverInputScales[i], *params[i]))
            return false;
    return true;
}

int Statement::firstKeyParameter() const {
    impl_->prepare();
    return impl_->firstKey;
}

std::optional<std::string> lookupText(Statement& select, const Params& keys) {
    // The cursor is closed after the first row, so the statement can be executed again at once. No
    // row gives nullopt, and a NULL gives an empty string.
    select.execute(keys);
    std::optional<std::string> out;
    if (select.next()) out = select.asString(0);
    select.close();
    return out;
}

// Asked of the engine only when a caller wants it: most loops never do.
std::int64_t Statement::rowsAffected() const {
    Impl& s = *impl_;
    // Read from the engine once and then cached until the next execute; freeHandle reads it early
    // when the handle is about to go.
    if (s.affectedPending) {
        s.affectedPending = false;
        guarded(s.tr->dbName(), [&] {
            Status st;
            s.affected = static_cast<std::int64_t>(s.handle->getAffectedRecords(&st));
        });
    }
    return s.affected;
}

bool Statement::next() {
    Impl& s = *impl_;
    if (s.singletonPending) {
        s.singletonPending = false;
        return true;
    }
    // With no pending row and no cursor there is nothing to fetch, as after a statement that is
    // not a select.
    if (!s.cursor) return false;
    return guarded(s.tr->dbName(), [&] {
        Status st;
        if (s.cursor->fetchNext(&st, s.outputBuffer.data()) != IStatus::RESULT_OK) {
            // At end of data the row is cleared and the cursor released, so later calls return
            // false without asking the engine.
            for (Cell& c : s.row) c = Cell{};
            s.releaseCursor();
            return false;
        }
        s.decodeRow(s.tr->attachment(), s.tr->handle);
        return true;
    });
}

void Statement::close() { impl_->releaseCursor(); }

int Statement::columnCount() const { return static_cast<int>(impl_->columns.size()); }

std::string Statement::columnName(int i) const {
    // Called only for its range check.
    impl_->cell(i);
    return impl_->columns[static_cast<std::size_t>(i)].name;
}

int Statement::columnIndex(const std::string& name) const { return impl_->index(name); }

namespace {
int checkedIndex(const Statement& s, const std::string& name) {
    int i = s.columnIndex(name);
    // An unknown name throws, unlike columnIndex, which returns -1.
    if (i < 0) throw Error("Colonna \"" + name + "\" inesistente: " + s.sql(), 0, {});
    return i;
}
}  // namespace

bool Statement::isNull(int i) const { return std::holds_alternative<std::monostate>(impl_->cell(i).value); }
bool Statement::isNull(const std::string& name) const { return isNull(checkedIndex(*this, name)); }

std::string Statement::asString(int i) const {
    const Cell& c = impl_->cell(i);
    return std::visit(
        [&](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                if (c.boolean) return v ? "True" : "False";
                return std::to_string(v);
            } else if constexpr (std::is_same_v<T, double>) {
                // Numbers with a negative scale are printed exactly from raw, not from the double.
                if (c.scale < 0) return scaledText(c.raw, c.scale);
                // FLOAT values are first rounded to 7 significant digits, so 0.1f prints as 0.1
                // rather than as its double expansion.
                if (c.single) {
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "%.7g", v);
                    return floatToText(std::strtod(buf, nullptr));
                }
                return floatToText(v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                // CHAR values lose trailing blanks; VARCHAR values are returned as stored.
                if (!c.fixedText) return v;
                std::size_t end = v.find_last_not_of(' ');
                return end == std::string::npos ? std::string() : v.substr(0, end + 1);
            } else if constexpr (std::is_same_v<T, Date>) {
                return dateToText(v);
            } else if constexpr (std::is_same_v<T, TimeOfDay>) {
                return timeText(v);
            } else {
                // A timestamp at midnight prints as its date only.
                if (v.time == TimeOfDay{}) return dateToText(v.date);
                return dateToText(v.date) + " " + timeText(v.time);
            }
        },
        c.value);
}
std::string Statement::asString(const std::string& name) const { return asString(checkedIndex(*this, name)); }

// Text is read with the library's decimal separator first and then with '.'. Anything else, NULL
// included, gives 0.
double Statement::asDouble(int i) const {
    const Value& v = impl_->cell(i).value;
    if (const auto* n = std::get_if<std::int64_t>(&v)) return static_cast<double>(*n);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* s = std::get_if<std::string>(&v)) {
        if (auto parsed = textToFloat(*s)) return *parsed;
        if (auto parsed = textToFloat(*s, '.')) return *parsed;
    }
    return 0;
}
double Statement::asDouble(const std::string& name) const { return asDouble(checkedIndex(*this, name)); }

std::int64_t Statement::asInt64(int i) const {
    const Value& v = impl_->cell(i).value;
    if (const auto* n = std::get_if<std::int64_t>(&v)) return *n;
    // Doubles and text that is not an integer are rounded to the nearest integer.
    if (const auto* d = std::get_if<double>(&v)) return std::llround(*d);
    if (const auto* s = std::get_if<std::string>(&v)) {
        if (auto parsed = textToInt(*s)) return *parsed;
        return std::llround(asDouble(i));
    }
    return 0;
}
std::int64_t Statement::asInt64(const std::string& name) const { return asInt64(checkedIndex(*this, name)); }

std::optional<Date> Statement::asDate(int i) const {
    const Value& v = impl_->cell(i).value;
    // Text is read in the library's date form first and then as ISO; NULL and other types give
    // nullopt.
    if (const auto* d = std::get_if<Date>(&v)) return *d;
    if (const auto* t = std::get_if<Timestamp>(&v)) return t->date;
    if (const auto* s = std::get_if<std::string>(&v)) {
        if (auto d = textToDate(*s)) return d;
        return Date::fromIso(*s);
    }
    return std::nullopt;
}
std::optional<Date> Statement::asDate(const std::string& name) const { return asDate(checkedIndex(*this, name)); }

Value Statement::value(int i) const { return impl_->cell(i).value; }
Value Statement::value(const std::string& name) const { return value(checkedIndex(*this, name)); }

std::string Statement::rendered(const Params& params) const {
    const std::string& sql = impl_->sql;
    std::string out;
    out.reserve(sql.size() + 16 * params.size());
    std::size_t next = 0;
    char quote = 0;
    // Each '?' outside quotes becomes its value in single quotes with inner quotes doubled, or
    // NULL without quotes. Marks beyond the last parameter stay as '?'. Example: "A = ?" with
    // O'Hara gives A = 'O''Hara'.
    for (char ch : sql) {
        if (quote) {
            out += ch;
            if (ch == quote) quote = 0;  // a doubled quote reopens at once
            continue;
        }
        if (ch == '\'' || ch == '"') {
            quote = ch;
            out += ch;
            continue;
        }
        if (ch != '?' || next >= params.size()) {
            out += ch;
            continue;
        }
        const Param& p = params[next++];
        if (!p) {
            out += "NULL";
            continue;
        }
        out += '\'';
        for (char c : *p) {
            out += c;
            if (c == '\'') out += '\'';
        }
        out += '\'';
    }
    return out;
}

// ---------------------------------------------------------------- helpers

std::int64_t generatorValue(Transaction& tr, const std::string& generator, std::int64_t step) {
    // Prepares a fresh statement on every call; GeneratorReader reuses one.
    return GeneratorReader(tr, generator, step).next();
}

namespace {

const std::string& checkedIdentifier(const std::string& name) {
    checkIdentifier(name);
    return name;
}

}  // namespace

// The generator name is checked because it is spliced into the SQL. A step of 1 advances the
// generator, and 0 reads its current value.
GeneratorReader::GeneratorReader(Transaction& tr, const std::string& generator, std::int64_t step)
    : statement_(tr, "SELECT GEN_ID(" + checkedIdentifier(generator) + ", " + std::to_string(step) +
                         ") FROM RDB$DATABASE") {}

std::int64_t GeneratorReader::next() {
    statement_.execute();
    // A step that yields no row throws; the cursor is closed after each read so the next call can
    // execute again.
    if (!statement_.next()) throw Error("GEN_ID senza risultato", 0, {});
    const std::int64_t value = statement_.asInt64(0);
    statement_.close();
    return value;
}

// The SAVEPOINT and RELEASE statements are prepared at construction; the rollback statement is
// prepared on the first rollback only.
Savepoint::Savepoint(Transaction& tr, const std::string& name)
    : tr_(tr),
      name_(checkedIdentifier(name)),
      set_(tr, "SAVEPOINT " + name_),
      release_(tr, "RELEASE SAVEPOINT " + name_) {}

void Savepoint::set() { set_.execute(); }

void Savepoint::release() { release_.execute(); }

void Savepoint::rollback() {
    if (!rollback_) rollback_.emplace(tr_, "ROLLBACK TO SAVEPOINT " + name_);
    rollback_->execute();
}

struct StoredProcedure::Impl {
    std::vector<std::string> inputs;  // upper case, in declaration order
    std::vector<Param> values;
    std::vector<std::string> outputs;
    std::optional<Statement> statement;
    bool executed = false;

    // Matches case-insensitively against names that were stored in upper case; -1 when there is no
    // such input.
    int inputIndex(const std::string& name) const {
        auto it = std::find(inputs.begin(), inputs.end(), upper(name));
        return it == inputs.end() ? -1 : static_cast<int>(it - inputs.begin());
    }
    int outputColumn(const std::string& name) const {
        if (std::find(outputs.begin(), outputs.end(), upper(name)) == outputs.end())
            throw Error("Parametro di uscita \"" + name + "\" inesistente", 0, {});
        // Before the first successful execute, a known output reads as column -1, which the
        // accessors turn into an empty value, 0 or NULL.
        return executed ? statement->columnIndex(name) : -1;
    }
};

StoredProcedure::StoredProcedure(Transaction& tr, const std::string& name) : impl_(std::make_unique<Impl>()) {
    checkIdentifier(name);
    std::string procedure = upper(name);
    {
        Statement params(tr,
                         "SELECT TRIM(RDB$PARAMETER_NAME), RDB$PARAMETER_TYPE FROM RDB$PROCEDURE_PARAMETERS "
                         "WHERE RDB$PROCEDURE_NAME = ? ORDER BY RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER");
        // Parameter type 0 marks inputs and any other type marks outputs, each kept in declaration
        // order. The lookup statement is destroyed before the call statement is prepared.
        params.execute({procedure});
        while (params.next()) {
            if (params.asInt64(1) == 0)
                impl_->inputs.push_back(params.asString(0));
            else
                impl_->outputs.push_back(params.asString(0));
        }
    }
    // Example: a procedure P with inputs A and B becomes "EXECUTE PROCEDURE P(?,?)"; a procedure
    // with no inputs gets no parentheses.
    std::string sql = "EXECUTE PROCEDURE " + procedure;
    if (!impl_->inputs.empty()) {
        sql += "(";
        for (std::size_t i = 0; i < impl_->inputs.size(); ++i) sql += i ? ",?" : "?";
        sql += ")";
    }
    // Inputs never set are sent as NULL.
    impl_->values.assign(impl_->inputs.size(), std::nullopt);
    impl_->statement.emplace(tr, sql);
}

StoredProcedure::~StoredProcedure() = default;

bool StoredProcedure::hasInput(const std::string& name) const { return impl_->inputIndex(name) >= 0; }

bool StoredProcedure::hasOutput(const std::string& name) const {
    return std::find(impl_->outputs.begin(), impl_->outputs.end(), upper(name)) != impl_->outputs.end();
}

void StoredProcedure::setInput(const std::string& name, Param value) {
    int i = impl_->inputIndex(name);
    if (i < 0) throw Error("Parametro di ingresso \"" + name + "\" inesistente", 0, {});
    impl_->values[static_cast<std::size_t>(i)] = std::move(value);
}

void StoredProcedure::execute() {
    // Cleared first so that a failed execute leaves the outputs reading as empty.
    impl_->executed = false;
    impl_->statement->execute(impl_->values);
    impl_->executed = true;
}

std::string StoredProcedure::outputText(const std::string& name) const {
    int i = impl_->outputColumn(name);
    return i < 0 ? std::string() : impl_->statement->asString(i);
}

double StoredProcedure::outputDouble(const std::string& name) const {
    int i = impl_->outputColumn(name);
    return i < 0 ? 0.0 : impl_->statement->asDouble(i);
}

bool StoredProcedure::outputIsNull(const std::string& name) const {
    // An output read before any execute counts as NULL.
    int i = impl_->outputColumn(name);
    return i < 0 || impl_->statement->isNull(i);
}

Value StoredProcedure::output(const std::string& name) const {
    int i = impl_->outputColumn(name);
    return i < 0 ? Value{} : impl_->statement->value(i);
}

}  // namespace brivona::fb
