// Firebird access on the OO API (firebird/Interface.h).
//
//  - Database: one attachment. A plain local path opens the database embedded;
//    "host:path" (or "host/port:path") reaches a server. Connections speak UTF8.
//  - Transaction: any number per attachment, each with its own TPB (the item
//    names the system uses: "isc_tpb_concurrency", "isc_tpb_nowait", ...).
//    Statements start their transaction when it is not running. Closing a
//    Database ends every transaction still open on it by commit, the
//    connection's default action.
//  - Statement: prepared once, executed many times with bound parameters. Every
//    input parameter is bound as UTF8 text (or NULL), so the server converts it
//    exactly as it would the same literal: '12.5' into a NUMERIC, '2007-03-25'
//    into a DATE; a bad value fails with Firebird's "conversion error".
//  - Errors are fb::Error, carrying Firebird's own text, SQLCODE and GDS codes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "common/datetime.h"

namespace brivona::fb {

// What went wrong, as far as the library reacts to it (and explains it in
// Italian). Told from the status codes, not from Firebird's English text.
enum class ErrorKind {
    Other,
    NotFound,           // the database file (or its folder) does not exist
    NotADatabase,       // the file is not a database of this Firebird version
    Locked,             // the file is in use by another program (another engine instance)
    NoWriteAccess,      // the file or its file system cannot be written
    ReadOnly,           // the database is marked read-only
    DiskFull,           // no space left on the device
    Io,                 // any other input/output error on the database file
    ServerUnreachable,  // no server answers at that address
    ConnectionLost,     // the connection broke (server stopped, network down)
    Shutdown,           // the database or the server is shut down
    Login,              // user name or password refused
    MissingTable,       // a table the statement names does not exist
    Truncation,         // a text longer than its column
    LockConflict,       // a row locked by another transaction (nowait)
    Corrupt,            // the database's pages are damaged, or a system call on its file failed
};

class Error : public std::runtime_error {
public:
    Error(std::string text, int sqlCode, std::vector<std::intptr_t> gdsCodes);
    // Firebird's interpreted status text, lines joined with "\n".
    const std::string& text() const { return text_; }
    int sqlCode() const { return sqlCode_; }
    // The isc_* error codes of the status vector, in order.
    const std::vector<std::intptr_t>& gdsCodes() const { return gdsCodes_; }
    bool hasCode(std::intptr_t gds) const;
    bool isLockConflict() const;       // update conflict / deadlock under nowait
    bool isUniqueViolation() const;    // primary or unique key violation
    bool isConversionError() const;    // a bound text the server could not convert

    ErrorKind kind() const;
    // The database itself is gone or cannot take any more work: connection
    // lost, server unreachable, I/O error, disk full, shutdown, read-only
    // database or file. Going on with the next record makes no sense.
    bool isFatal() const;

    // The connection string of the database the error happened on ("" when
    // not known).
    const std::string& database() const { return database_; }
    void setDatabase(std::string name) { database_ = std::move(name); }
    // The operating system's error number carried by the status (errno), 0 when none.
    int osError() const { return osError_; }
    void setOsError(int e) { osError_ = e; }
    // The text arguments of the status vector (file names, object names, ...).
    const std::vector<std::string>& arguments() const { return arguments_; }
    void setArguments(std::vector<std::string> a) { arguments_ = std::move(a); }
    // The table of a "Table unknown" error ("" otherwise).
    std::string missingTable() const;

private:
    std::string text_;
    int sqlCode_;
    std::vector<std::intptr_t> gdsCodes_;
    std::string database_;
    int osError_ = 0;
    std::vector<std::string> arguments_;
};

// A bound parameter: text converted by the server, or NULL (nullopt).
using Param = std::optional<std::string>;
using Params = std::vector<Param>;
// Helper of the system's rule "empty value becomes NULL".
inline Param nullIfEmpty(const std::string& s) { return s.empty() ? Param{} : Param{s}; }

struct Timestamp {
    Date date;
    TimeOfDay time;
    auto operator<=>(const Timestamp&) const = default;
};

// A column value in its native form.
using Value = std::variant<std::monostate,  // NULL
                           std::int64_t,    // SMALLINT, INTEGER, BIGINT (scale 0)
                           double,          // FLOAT, DOUBLE, NUMERIC/DECIMAL with a scale
                           std::string,     // CHAR, VARCHAR (right blanks of CHAR kept), text BLOB
                           Date, TimeOfDay, Timestamp>;

class Transaction;

struct CreateOptions {
    int pageSize = 4096;
    int dialect = 3;
    std::string defaultCharset = "WIN1252";
    // Firebird's default (synchronous writes). Off only where losing the file
    // on a crash does not matter (test databases, scratch files).
    bool forcedWrites = true;
};

class Database {
public:
    Database();
    ~Database();  // disconnect(): open transactions commit
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void setCredentials(const std::string& user, const std::string& password);
    const std::string& user() const;

    // name: "path" (embedded) or "host:path", UTF-8. Throws Error. A connected
    // Database disconnects first (committing, as disconnect() does). The name
    // reaches Firebird as UTF-8 whatever the process locale; a name with
    // control characters is refused (Firebird would cut it at a NUL).
    void connect(const std::string& name);
    // Creates the database (page size, dialect 3, default character set) and
    // leaves it connected. Throws Error.
    void create(const std::string& name, const CreateOptions& options = {});
    // Ends every open transaction with commit, then detaches. Harmless when
    // not connected. Never throws (a failed commit is rolled back).
    void disconnect();
    bool connected() const;
    const std::string& name() const;

    // The default transaction: statements given only a Database run here.
    // It has no TPB items (the server's default: concurrency, wait, write)
    // and stays open after execute/queryText: commit it to see newer data.
    Transaction& defaultTransaction();

    // Convenience on the default transaction.
    void execute(const std::string& sql, const Params& params = {});
    // First column of the first row as text ("" when no row or NULL).
    std::string queryText(const std::string& sql, const Params& params = {});

    struct Impl;
    Impl& impl();

private:
    std::unique_ptr<Impl> impl_;
    friend class Transaction;
};

class Transaction {
public:
    // tpb: parameter names such as "isc_tpb_concurrency", "isc_tpb_nowait",
    // "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_wait",
    // "isc_tpb_read", "isc_tpb_write"; empty = the server's default.
    explicit Transaction(Database& db, std::vector<std::string> tpb = {});
    ~Transaction();  // commits when still active and the database is connected
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Database& database() const;
    void setDatabase(Database& db);  // must not be active
    void setParams(std::vector<std::string> tpb);
    const std::vector<std::string>& params() const;

    void start();   // error when already active
    void ensureStarted();
    bool active() const;  // false once its database disconnected
    void commit();           // error when not active; closes the open cursors
    void commitRetaining();  // keeps the context (and open cursors)
    void rollback();         // nothing to do when not active
    void rollbackRetaining();

    void savepoint(const std::string& name);  // name: identifier letters/digits/_ only
    void releaseSavepoint(const std::string& name);
    void rollbackToSavepoint(const std::string& name);

    struct Impl;
    Impl& impl();

private:
    std::unique_ptr<Impl> impl_;
};

class Statement {
public:
    // Prepares sql ("?" placeholders) on the transaction, starting it when needed.
    Statement(Transaction& tr, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;

    const std::string& sql() const;
    int parameterCount() const;
    bool isSelect() const;

    // Runs the statement. For a select it opens the cursor (read with next()).
    // A key the statement compares rows with (every parameter of a select,
    // every one after the WHERE of an UPDATE or a DELETE) that its declared
    // type cannot hold - a text longer than its column, letters for a
    // number, a date the calendar lacks, an empty date - matches no row: the
    // select returns none and the update or delete changes none, where the
    // database would end the statement with an error. So a look-up by a key
    // from outside never stops a run. Values an INSERT or an UPDATE's SET
    // writes are not keys: the database refuses them as it always does.
    void execute(const Params& params = {});
    // Whether every value of `params` (from index `from` on) is one its
    // parameter's declared type can hold, as execute() judges keys.
    bool fits(const Params& params, std::size_t from = 0) const;
    // The index of the first key parameter (parameterCount() when none).
    int firstKeyParameter() const;
    // Rows inserted/updated/deleted by the last execute.
    std::int64_t rowsAffected() const;

    bool next();  // fetches the next row of the open cursor; false at the end
    void close();  // closes the cursor

    int columnCount() const;
    std::string columnName(int i) const;  // alias as the server names it (upper case)
    int columnIndex(const std::string& name) const;  // -1 when absent (case-insensitive)

    bool isNull(int i) const;
    bool isNull(const std::string& name) const;
    // Text form: numbers in the library's current format (floatToText),
    // dates dd/mm/yyyy, CHAR without its right padding, NULL as "".
    std::string asString(int i) const;
    std::string asString(const std::string& name) const;
    double asDouble(int i) const;  // NULL -> 0; text parsed
    double asDouble(const std::string& name) const;
    std::int64_t asInt64(int i) const;
    std::int64_t asInt64(const std::string& name) const;
    std::optional<Date> asDate(int i) const;
    std::optional<Date> asDate(const std::string& name) const;
    Value value(int i) const;
    Value value(const std::string& name) const;

    // The statement text with the given values rendered in, for log lines
    // ("'text'", NULL): never executed, only shown.
    std::string rendered(const Params& params) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// SELECT GEN_ID(name, step) FROM RDB$DATABASE. The name must be an identifier.
std::int64_t generatorValue(Transaction& tr, const std::string& generator, std::int64_t step = 1);

// The next values of one generator: the statement is prepared once, each
// next() executes it again (a loop drawing a key per record pays no
// statement compilation per key).
class GeneratorReader {
public:
    // The name must be an identifier. Throws Error.
    GeneratorReader(Transaction& tr, const std::string& generator, std::int64_t step = 1);
    std::int64_t next();

private:
    Statement statement_;
};

// A named savepoint of a transaction, set, released and rolled back to as
// often as needed, its statements prepared once (the rollback one when first
// used): a loop with a savepoint per record pays no statement compilation.
class Savepoint {
public:
    // The name must be an identifier. Throws Error.
    Savepoint(Transaction& tr, const std::string& name);
    void set();       // SAVEPOINT name
    void release();   // RELEASE SAVEPOINT name
    void rollback();  // ROLLBACK TO SAVEPOINT name

private:
    Transaction& tr_;
    std::string name_;
    Statement set_, release_;
    std::optional<Statement> rollback_;
};

// A look-up: runs `select` with `keys` and gives the first column of its
// first row as text (asString), nothing when there is no row (a key its
// column cannot hold matches nothing, as execute() says).
std::optional<std::string> lookupText(Statement& select, const Params& keys);

// Executable stored procedure with inputs and outputs by name.
class StoredProcedure {
public:
    StoredProcedure(Transaction& tr, const std::string& name);  // name: identifier
    ~StoredProcedure();
    bool hasInput(const std::string& name) const;
    bool hasOutput(const std::string& name) const;
    void setInput(const std::string& name, Param value);  // Error when not declared
    void execute();  // EXECUTE PROCEDURE name(inputs) RETURNING_VALUES outputs
    std::string outputText(const std::string& name) const;
    double outputDouble(const std::string& name) const;
    bool outputIsNull(const std::string& name) const;
    Value output(const std::string& name) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// True when `name` is a plain SQL identifier (letters, digits, '_', '$'; not
// starting with a digit). Table, column, generator and procedure names that
// reach SQL text are checked with it.
bool isIdentifier(const std::string& name);

}  // namespace brivona::fb
