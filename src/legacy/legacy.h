// The legacy-table engine: reads (and edits) the Paradox tables of the legacy
// archive — .DB data files with their .PX primary index, .Xnn/.Ynn and
// .XGn/.YGn secondary indexes and .MB memo/BLOB files — and runs the small
// local SQL the import commands use on them.
//
// Everything is our own code, written from the public descriptions of the
// format. Tables are read block by block: memory does not grow with the
// number of records (a secondary order keeps one small (key, record) entry per
// record of the current range).
//
// Errors: every failure (missing file, not a Paradox file, truncated or
// corrupt data, bad field name, unsupported SQL, ...) is thrown as
// brivona::legacy::Error with a readable (Italian) message; its kind() says
// what went wrong (missing, damaged, locked, unsupported, wrong use) and
// reason() why, for the caller's log.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/datetime.h"

namespace brivona::legacy {

// What kind of failure an Error is.
enum class ErrorKind {
    Usage,        // wrong use of the engine: unknown field or index, no current record, ...
    Missing,      // the table (or a file it needs) does not exist
    Damaged,      // the file exists but its content is truncated or inconsistent
    Locked,       // another program holds the table
    Unsupported,  // a valid file or request the engine cannot handle (code page, SQL, ...)
    Io,           // the operating system failed to read or write
};

class Error : public std::runtime_error {
public:
    // A Usage error with its message (the form every caller used so far).
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    explicit Error(const char* message) : std::runtime_error(message) {}
    // `reason`: the cause in a few words ("catena dei blocchi interrotta"),
    // empty when the message says it all.
    Error(ErrorKind kind, const std::string& message, std::string reason = {})
        : std::runtime_error(message), kind_(kind), reason_(std::move(reason)) {}

    ErrorKind kind() const { return kind_; }
    const std::string& reason() const { return reason_; }
    bool missing() const { return kind_ == ErrorKind::Missing; }
    bool damaged() const { return kind_ == ErrorKind::Damaged; }

private:
    ErrorKind kind_ = ErrorKind::Usage;
    std::string reason_;
};

// Italian name of a kind ("tabella mancante", "tabella danneggiata", ...).
const char* errorKindText(ErrorKind kind);

// Declared field types of a Paradox table (letters as the format names them).
enum class FieldType {
    Alpha,      // A n
    Date,       // D
    Short,      // S
    Long,       // I
    AutoInc,    // +
    Number,     // N
    Currency,   // $
    BCD,        // #
    Logical,    // L
    Time,       // T
    Timestamp,  // @
    Memo,       // M n
    FmtMemo,    // F n
    Blob,       // B n
    OLE,        // O n
    Graphic,    // G n
    Bytes,      // Y n
};

// Type name as in the fixture description ("A", "D", "N", ...).
std::string fieldTypeLetter(FieldType type);

// Raw binary content (BLOB, graphic, OLE, bytes fields).
struct Bytes {
    std::string data;
    bool operator==(const Bytes&) const = default;
};

// A field's native value. Alpha and memo text is UTF-8; Short/Long/AutoInc
// are std::int64_t; Number/Currency/BCD double; Logical bool; Date, TimeOfDay
// (Time), DateTime (Timestamp); Bytes for binary fields. monostate = null.
using Value = std::variant<std::monostate, std::string, std::int64_t, double, bool,
                           Date, TimeOfDay, DateTime, Bytes>;

// Text forms of the old engine (numbers with the library's current decimal
// separator, dd/mm/yyyy, hh:nn:ss, "True"/"False", null -> "").
std::string valueToText(const Value& value);

struct FieldInfo {
    std::string name;
    FieldType type = FieldType::Alpha;
    int size = 0;  // declared size (Alpha/Memo length, BCD decimals; 0 when fixed)
};

class Cursor;

// A field of the current record of a table or query result. A light handle:
// valid while its cursor lives; always reads the cursor's current record.
class Field {
public:
    Field(Cursor* cursor, int index) : cursor_(cursor), index_(index) {}

    int index() const { return index_; }
    const std::string& name() const;
    FieldType type() const;
    int size() const;

    bool isNull() const;
    std::string asText() const;      // old engine's text form; "" for null
    Date asDate() const;             // Date{} (invalid) for null / not a date
    double asNumber() const;         // 0 for null; text fields parsed (current separator)
    std::int64_t asInteger() const;  // asNumber() truncated
    Value value() const;             // native value

    // Assignment (the table must be in edit mode: Table::edit()).
    // setText parses the text in the current format (decimal separator,
    // dd/mm/yyyy, "True"/"False"); "" clears the field.
    void setText(std::string_view text);
    void setValue(const Value& value);
    void clear();

private:
    Cursor* cursor_;
    int index_;
};

// The common reading interface of tables and query results.
class Cursor {
public:
    virtual ~Cursor() = default;

    virtual bool isOpen() const = 0;
    virtual int fieldCount() const = 0;
    virtual const FieldInfo& fieldInfo(int index) const = 0;
    // -1 when the table has no such field (case-insensitive).
    virtual int fieldIndex(std::string_view name) const = 0;
    bool hasField(std::string_view name) const { return fieldIndex(name) >= 0; }
    Field field(int index);                 // throws Error when out of range
    Field field(std::string_view name);     // throws Error when missing
    Field fieldByName(std::string_view name) { return field(name); }
    std::vector<std::string> fieldNames() const;

    // Navigation in the current order (current index, range and filter).
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;          // true when no record is current
    // Records of the whole table, or of the current range/filter/query result.
    virtual std::int64_t recordCount() = 0;
    // 1-based number of the current record in the current order; 0 when none.
    virtual std::int64_t recNo() const = 0;

    // Value access of the current record (used by Field).
    virtual Value value(int index) const = 0;
    virtual bool isNull(int index) const = 0;
    virtual std::string text(int index) const;
    virtual void assign(int index, const Value& value);  // default: read only
};

struct TableImpl;

// A Paradox table.
class Table : public Cursor {
public:
    Table();
    ~Table() override;
    Table(Table&&) noexcept;
    Table& operator=(Table&&) noexcept;

    // Opens FOLDER + FILE ("\" allowed, case-insensitive look-up; ".DB" added
    // when FILE has no extension). Positions on the first record.
    void open(std::string_view folder, std::string_view fileName);
    static bool exists(std::string_view folder, std::string_view fileName);
    void close();
    bool isOpen() const override;
    std::string path() const;      // resolved path of the .DB file
    int codePage() const;          // code page of the table's text
    bool keyed() const;            // has a primary key
    int primaryKeyFieldCount() const;

    int fieldCount() const override;
    const FieldInfo& fieldInfo(int index) const override;
    int fieldIndex(std::string_view name) const override;

    // Secondary indexes present beside the table (names as the old engine
    // knows them: a single-field index is named after its field).
    std::vector<std::string> indexNames() const;
    bool hasIndex(std::string_view name) const;
    // Selects an index by name (case-insensitive); "" = primary key order.
    // Cancels the range. Throws Error when there is no such index.
    void setIndex(std::string_view name);
    const std::string& indexName() const;  // "" for the primary
    // Fields of the current index (primary key fields for the primary).
    std::vector<int> indexFields() const;

    // Key range on the current index. Each key is a list of values for the
    // leading index fields (fewer values than index fields = prefix match).
    // Values are native or text (text is parsed for the field's type in the
    // current format). An empty start key = from the beginning; an empty end
    // key = to the end. Positions on the first record of the range.
    void setRange(const std::vector<Value>& startKey, const std::vector<Value>& endKey);
    void setRange(const std::vector<Value>& key) { setRange(key, key); }
    void cancelRange();
    bool hasRange() const;

    // Looks a key up on the primary index (all or leading key fields). Found:
    // positions on the (first) matching record and returns true. Not found:
    // returns false and no record is current (eof() is true).
    bool findKey(const std::vector<Value>& key);

    // Filter: comparisons "Field op literal" (op: = <> < > <= >=) joined by
    // AND; literals in single quotes (dates 'dd/mm/yyyy') or numbers.
    // "" removes the filter. Positions on the first record passing it.
    void setFilter(std::string_view expression);
    const std::string& filter() const;

    void first() override;
    void next() override;
    bool eof() const override;
    std::int64_t recordCount() override;
    std::int64_t recNo() const override;

    Value value(int index) const override;
    bool isNull(int index) const override;
    std::string text(int index) const override;

    // Editing the current record: edit(), assign fields, post() (or cancel()).
    // post() writes the table through temporary files renamed into place, keeps
    // records and the .PX in key order when a key field changed, and rebuilds
    // the secondary index files. While walking a secondary index or a range,
    // a record whose key changes is not met again.
    void edit();
    void assign(int index, const Value& value) override;
    void post();
    void cancel();
    bool editing() const;

    // Many edits in a row: while deferred, post() leaves the secondary index
    // files of the fields it changed to be rebuilt once, by flushIndexes() or
    // close() (reading is not affected: secondary orders are built from the
    // records). Not deferred (the default), post() rebuilds them at once.
    void deferIndexMaintenance(bool defer);
    void flushIndexes();

private:
    std::unique_ptr<TableImpl> impl_;
};

struct QueryImpl;

// A local SQL query on a table of a folder:
//   SELECT * | f1, f2, ... FROM NAME.DB [WHERE cond {AND cond}]
//   cond: Field op literal (op = <> < > <= >=), Field IS [NOT] NULL, 1=1;
//   literals: 'text' ('' for an apostrophe), numbers, dates as 'mm/dd/yyyy'.
// Anything else: Error "Istruzione SQL non supportata: ...".
class Query : public Cursor {
public:
    Query();
    ~Query() override;
    Query(Query&&) noexcept;
    Query& operator=(Query&&) noexcept;

    void open(std::string_view folder, std::string_view sql);
    void close();
    bool isOpen() const override;

    int fieldCount() const override;
    const FieldInfo& fieldInfo(int index) const override;
    int fieldIndex(std::string_view name) const override;

    void first() override;
    void next() override;
    bool eof() const override;
    std::int64_t recordCount() override;
    std::int64_t recNo() const override;
    Value value(int index) const override;
    bool isNull(int index) const override;
    std::string text(int index) const override;

private:
    std::unique_ptr<QueryImpl> impl_;
};

// 'text' with every apostrophe doubled: the only way callers put a value into
// local SQL text.
std::string quoteSqlText(std::string_view text);
// 'mm/dd/yyyy', the date literal of local SQL.
std::string sqlDate(const Date& date);

// Engine session: drops cached resources that no open table uses any more.
// Harmless at any time.
void releaseUnusedConnections();

}  // namespace brivona::legacy
