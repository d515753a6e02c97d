#include "odbc/odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>

#include "common/datetime.h"
#include "common/format.h"
#include "common/text.h"

namespace brivona::odbc {

namespace {

std::vector<Diagnostic> diagnosticsOf(SQLSMALLINT type, SQLHANDLE handle) {
    std::vector<Diagnostic> out;
    if (!handle) return out;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[2048] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetDiagRec(type, handle, record, state, &native, message, sizeof message, &length);
        if (!SQL_SUCCEEDED(rc)) break;
        out.push_back({reinterpret_cast<const char*>(state), static_cast<long>(native),
                       trimRight(reinterpret_cast<const char*>(message))});
    }
    return out;
}

std::string contextText(const std::string& context, const std::vector<Diagnostic>& diagnostics) {
    std::string text = context;
    for (const auto& d : diagnostics) text += "\n[" + d.sqlState + "] " + d.message;
    return text;
}

ColumnKind kindOf(SQLSMALLINT type) {
    switch (type) {
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT: return ColumnKind::Integer;
        case SQL_DECIMAL:
        case SQL_NUMERIC: return ColumnKind::Decimal;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE: return ColumnKind::Float;
        case SQL_BIT: return ColumnKind::Bit;
        case SQL_TYPE_DATE:
        case SQL_DATE: return ColumnKind::Date;
        case SQL_TYPE_TIME:
        case SQL_TIME: return ColumnKind::Time;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP: return ColumnKind::Timestamp;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY: return ColumnKind::Binary;
        default: return ColumnKind::Text;
    }
}

std::string digits(int n, int width) {
    std::string s = std::to_string(n);
    return s.size() < size_t(width) ? std::string(size_t(width) - s.size(), '0') + s : s;
}

std::string twoDigits(int n) { return digits(n, 2); }

std::string isoDate(int y, int m, int d) { return digits(y, 4) + "-" + twoDigits(m) + "-" + twoDigits(d); }

std::string isoTime(int h, int m, int s) { return twoDigits(h) + ":" + twoDigits(m) + ":" + twoDigits(s); }

// "yyyy-mm-dd[( |T)hh:mm[:ss[.fff]]]" or "hh:mm[:ss[.fff]]" in the form of
// `kind`; nullopt when the text is not one.
std::optional<std::string> dateTimeText(ColumnKind kind, const std::string& text) {
    auto number = [](const std::string& s, size_t width, int min, int max) -> std::optional<int> {
        if (s.size() != width && !(width == 2 && s.size() == 1)) return std::nullopt;
        for (char c : s)
            if (c < '0' || c > '9') return std::nullopt;
        const int n = std::stoi(s);
        if (n < min || n > max) return std::nullopt;
        return n;
    };
    std::string datePart, timePart;
    const auto sep = text.find_first_of(" T");
    if (text.find('-') != std::string::npos) {
        datePart = text.substr(0, sep);
        if (sep != std::string::npos) timePart = trim(text.substr(sep + 1));
    } else {
        timePart = text;
    }
    std::string date, time = "00:00:00";
    if (!datePart.empty()) {
        const auto p = split(datePart, '-');
        if (p.size() != 3) return std::nullopt;
        const auto y = number(p[0], 4, 1, 9999), m = number(p[1], 2, 1, 12), d = number(p[2], 2, 1, 31);
        if (!y || !m || !d || *d > daysInMonth(*y, *m)) return std::nullopt;
        date = isoDate(*y, *m, *d);
    }
    if (!timePart.empty()) {
        auto p = split(timePart.substr(0, timePart.find('.')), ':');
        if (p.size() == 2) p.push_back("00");
        if (p.size() != 3) return std::nullopt;
        const auto h = number(p[0], 2, 0, 23), mi = number(p[1], 2, 0, 59), s = number(p[2], 2, 0, 59);
        if (!h || !mi || !s) return std::nullopt;
        time = isoTime(*h, *mi, *s);
    }
    switch (kind) {
        case ColumnKind::Date: return date.empty() ? std::nullopt : std::optional<std::string>(date);
        case ColumnKind::Time: return time;
        default: return date.empty() ? std::nullopt : std::optional<std::string>(date + " " + time);
    }
}

}  // namespace

// --- Error -------------------------------------------------------------------

Error::Error(std::string context, std::vector<Diagnostic> diagnostics)
    : std::runtime_error(contextText(context, diagnostics)), diagnostics_(std::move(diagnostics)) {}

std::string Error::sqlState() const { return diagnostics_.empty() ? std::string() : diagnostics_.front().sqlState; }

std::string Error::driverText() const {
    std::vector<std::string> lines;
    for (const auto& d : diagnostics_) lines.push_back(d.message);
    return join(lines, "\n");
}

bool Error::isDataError() const { return startsWith(sqlState(), "22"); }

bool Error::isConnectionError() const { return startsWith(sqlState(), "08"); }

// --- ConnectionString ----------------------------------------------------------

std::string braced(const std::string& value) { return "{" + replaceAll(value, "}", "}}") + "}"; }

ConnectionString& ConnectionString::addRaw(const std::string& attributes) {
    std::string a = trim(attributes);
    while (!a.empty() && a.back() == ';') a.pop_back();
    if (a.empty()) return *this;
    if (!text_.empty()) text_ += ';';
    text_ += a;
    return *this;
}

ConnectionString& ConnectionString::add(const std::string& key, const std::string& value) {
    if (!text_.empty()) text_ += ';';
    text_ += key + "=" + braced(value);
    return *this;
}

// --- Environment ---------------------------------------------------------------

Environment::Environment() {
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw Error("Impossibile inizializzare ODBC", {});
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    handle_ = env;
}

Environment::~Environment() {
    if (handle_) SQLFreeHandle(SQL_HANDLE_ENV, handle_);
}

// --- Connection ------------------------------------------------------------------

Connection::Connection(Environment& environment) : environment_(environment) {
    SQLHDBC dbc = SQL_NULL_HDBC;
    const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_DBC, environment_.handle(), &dbc);
    if (!SQL_SUCCEEDED(rc)) throw Error("Impossibile creare la connessione ODBC", diagnosticsOf(SQL_HANDLE_ENV, environment_.handle()));
    handle_ = dbc;
}

Connection::~Connection() {
    close();
    if (handle_) SQLFreeHandle(SQL_HANDLE_DBC, handle_);
}

std::string Connection::scrub(std::string text) const {
    for (const auto& s : secrets_)
        if (!s.empty()) text = replaceAll(std::move(text), s, "***");
    return text;
}

void Connection::open(const std::string& connectionString, std::vector<std::string> secrets) {
    close();
    secrets_.clear();
    secrets_.push_back(connectionString);
    for (auto& s : secrets) secrets_.push_back(std::move(s));
    // Longest first, so that a secret inside the string is not left half-replaced.
    std::sort(secrets_.begin(), secrets_.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    SQLSetConnectAttr(handle_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
    std::vector<SQLCHAR> in(connectionString.begin(), connectionString.end());
    in.push_back(0);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnect(handle_, nullptr, in.data(), static_cast<SQLSMALLINT>(connectionString.size()),
                                          out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    std::memset(in.data(), 0, in.size());
    std::memset(out, 0, sizeof out);
    if (!SQL_SUCCEEDED(rc)) {
        auto diagnostics = diagnosticsOf(SQL_HANDLE_DBC, handle_);
        for (auto& d : diagnostics) d.message = scrub(std::move(d.message));
        throw Error("Connessione non riuscita", std::move(diagnostics));
    }
    connected_ = true;
}

void Connection::close() {
    if (!connected_) return;
    connected_ = false;
    SQLDisconnect(handle_);
}

// --- Statement ---------------------------------------------------------------------

Statement::Statement(Connection& connection) : connection_(connection) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, connection_.handle(), &stmt);
    if (!SQL_SUCCEEDED(rc)) {
        auto diagnostics = diagnosticsOf(SQL_HANDLE_DBC, connection_.handle());
        for (auto& d : diagnostics) d.message = connection_.scrub(std::move(d.message));
        throw Error("Impossibile creare l'istruzione ODBC", std::move(diagnostics));
    }
    handle_ = stmt;
}

Statement::~Statement() {
    if (handle_) SQLFreeHandle(SQL_HANDLE_STMT, handle_);
}

void Statement::check(short rc, const char* context) {
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return;
    auto diagnostics = diagnosticsOf(SQL_HANDLE_STMT, handle_);
    for (auto& d : diagnostics) d.message = connection_.scrub(std::move(d.message));
    throw Error(context, std::move(diagnostics));
}

void Statement::execute(const std::string& sql) {
    close();
    columns_.clear();
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    check(SQLExecDirect(handle_, text.data(), static_cast<SQLINTEGER>(sql.size())), "Esecuzione non riuscita");
    SQLSMALLINT count = 0;
    check(SQLNumResultCols(handle_, &count), "Lettura delle colonne non riuscita");
    for (SQLUSMALLINT i = 1; i <= count; ++i) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        check(SQLDescribeCol(handle_, i, name, sizeof name, &nameLength, &type, &size, &decimals, &nullable),
              "Lettura delle colonne non riuscita");
        columns_.push_back({reinterpret_cast<const char*>(name), kindOf(type)});
    }
}

int Statement::columnIndex(const std::string& name) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (equalsIgnoreCase(columns_[i].name, name)) return static_cast<int>(i);
    return -1;
}

bool Statement::fetch() {
    const SQLRETURN rc = SQLFetch(handle_);
    if (rc == SQL_NO_DATA) return false;
    check(rc, "Lettura dei dati non riuscita");
    return true;
}

std::optional<std::string> Statement::text(int index) {
    if (index < 0 || index >= static_cast<int>(columns_.size())) throw std::out_of_range("colonna ODBC inesistente");
    const SQLUSMALLINT col = static_cast<SQLUSMALLINT>(index + 1);
    SQLLEN indicator = 0;
    switch (columns_[index].kind) {
        case ColumnKind::Date:
        case ColumnKind::Time:
        case ColumnKind::Timestamp: {
            // Read as the driver writes it and checked here: a driver may give
            // NULL, or zeros, for a text it cannot read as a date.
            auto raw = characters(col);
            if (!raw) return std::nullopt;
            auto value = dateTimeText(columns_[index].kind, trim(*raw));
            if (!value)
                throw Error("Lettura dei dati non riuscita",
                            {{"22007", 0, "Valore di data/ora non valido: " + connection_.scrub(*raw)}});
            return value;
        }
        case ColumnKind::Float: {
            double v = 0;
            check(SQLGetData(handle_, col, SQL_C_DOUBLE, &v, sizeof v, &indicator), "Lettura dei dati non riuscita");
            if (indicator == SQL_NULL_DATA) return std::nullopt;
            return floatToText(v, '.');
        }
        case ColumnKind::Bit: {
            unsigned char v = 0;
            check(SQLGetData(handle_, col, SQL_C_BIT, &v, sizeof v, &indicator), "Lettura dei dati non riuscita");
            if (indicator == SQL_NULL_DATA) return std::nullopt;
            return v ? "1" : "0";
        }
        case ColumnKind::Binary: {
            std::string hex;
            unsigned char buf[4096];
            static const char digits[] = "0123456789ABCDEF";
            for (;;) {
                const SQLRETURN rc = SQLGetData(handle_, col, SQL_C_BINARY, buf, sizeof buf, &indicator);
                if (rc == SQL_NO_DATA) break;
                check(rc, "Lettura dei dati non riuscita");
                if (indicator == SQL_NULL_DATA) return std::nullopt;
                const size_t n = (indicator == SQL_NO_TOTAL || indicator > SQLLEN(sizeof buf)) ? sizeof buf : size_t(indicator);
                for (size_t i = 0; i < n; ++i) {
                    hex += digits[buf[i] >> 4];
                    hex += digits[buf[i] & 15];
                }
                if (rc == SQL_SUCCESS) break;
            }
            return hex;
        }
        default: return characters(col);
    }
}

std::optional<std::string> Statement::characters(unsigned short column) {
    // Character data, read in pieces.
    std::string value;
    char buf[4096];
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(handle_, column, SQL_C_CHAR, buf, sizeof buf, &ind);
        if (rc == SQL_NO_DATA) break;
        check(rc, "Lettura dei dati non riuscita");
        if (ind == SQL_NULL_DATA) return std::nullopt;
        value += buf;  // NUL-terminated piece
        if (rc == SQL_SUCCESS) break;
    }
    return value;
}

void Statement::close() { SQLFreeStmt(handle_, SQL_CLOSE); }

}  // namespace brivona::odbc
