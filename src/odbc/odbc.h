// A small layer on the ODBC interface (unixODBC's driver manager).
//
//  - Environment: the ODBC environment (ODBC 3 behaviour).
//  - Connection: one connection opened from a connection string; closing it
//    (or destroying it) disconnects.
//  - Statement: one statement on a connection, executed directly; its result
//    set read row by row, each column as text (see Statement::text).
//  - Error: the diagnostics of a failed call: SQLSTATE, native code and the
//    driver's message, one record per line. A connection string never enters
//    an error's text: a driver that repeats it (with the password) has that
//    part replaced by "***".
//  - ConnectionString: builds "KEY={value};..." with every value braced, so a
//    ';' or '}' inside a value cannot change the string.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace brivona::odbc {

struct Diagnostic {
    std::string sqlState;  // five characters, "08001" ...
    long nativeError = 0;
    std::string message;   // the driver's (or driver manager's) own text
};

class Error : public std::runtime_error {
public:
    Error(std::string context, std::vector<Diagnostic> diagnostics);
    const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
    // SQLSTATE of the first record ("" when the driver gave none).
    std::string sqlState() const;
    // The driver's messages, one per line (no context).
    std::string driverText() const;
    // Class 22 (data exception): a value that cannot be given in the asked form.
    bool isDataError() const;
    // Class 08 (connection exception): the connection failed or broke.
    bool isConnectionError() const;

private:
    std::vector<Diagnostic> diagnostics_;
};

// Builds a connection string from attributes. `add` braces its value
// ("PWD={a;b}}c}"), `addRaw` appends text given as it is (a setting's own
// "Driver=...;Database=..." attributes).
class ConnectionString {
public:
    ConnectionString& addRaw(const std::string& attributes);
    ConnectionString& add(const std::string& key, const std::string& value);
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// "{" + value with every '}' doubled + "}".
std::string braced(const std::string& value);

class Environment {
public:
    Environment();
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    void* handle() const { return handle_; }

private:
    void* handle_ = nullptr;
};

class Connection {
public:
    explicit Connection(Environment& environment);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects without prompting. Throws Error; the error's text and every
    // later one of this connection are scrubbed of `connectionString` and of
    // each of `secrets` (a password).
    void open(const std::string& connectionString, std::vector<std::string> secrets = {});
    void close();
    bool connected() const { return connected_; }
    void* handle() const { return handle_; }

    // Replaces every copy of the connection string and of the secrets in a
    // driver's text by "***".
    std::string scrub(std::string text) const;

private:
    Environment& environment_;
    void* handle_ = nullptr;
    bool connected_ = false;
    std::vector<std::string> secrets_;
};

// The kind of a result column, as the layer gives its text.
enum class ColumnKind { Text, Integer, Decimal, Float, Bit, Date, Time, Timestamp, Binary };

struct Column {
    std::string name;
    ColumnKind kind = ColumnKind::Text;
};

class Statement {
public:
    explicit Statement(Connection& connection);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Runs `sql` directly; a result set, when there is one, is then read with fetch().
    void execute(const std::string& sql);
    const std::vector<Column>& columns() const { return columns_; }
    // Index of a column by name (case-insensitive); -1 when missing.
    int columnIndex(const std::string& name) const;
    // Moves to the next row; false at the end.
    bool fetch();
    // Column `index` (0-based) of the current row as text; nullopt for NULL.
    // Each column is read once per row, in increasing order (what every
    // driver allows).
    //   Text: as the driver gives it (UTF-8); Integer, Decimal, Float: digits
    //   with '.' as decimal separator (floats in the shortest form up to 15
    //   significant digits); Bit: "1" / "0"; Date: yyyy-mm-dd; Time: hh:mm:ss;
    //   Timestamp: yyyy-mm-dd hh:mm:ss (fractions of a second dropped; a
    //   date alone gives midnight); a date or time that is not one is a data
    //   exception (22007);
    //   Binary: hexadecimal digits.
    // Throws Error: a data exception (class 22) for a value the driver cannot
    // give in that form, anything else for a failure of the connection.
    std::optional<std::string> text(int index);
    // Closes the cursor (the statement can be executed again).
    void close();

private:
    void check(short rc, const char* context);
    std::optional<std::string> characters(unsigned short column);
    Connection& connection_;
    void* handle_ = nullptr;
    std::vector<Column> columns_;
};

}  // namespace brivona::odbc
