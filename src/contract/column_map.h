// How a command writes legacy records into the company database: one table
// of ColumnMap rows per statement, and one writer that turns such a table
// into its statement (prepared once per run) and, record by record, into the
// values bound to it.
//
// A row says which target column it fills, where the value comes from (a
// legacy field by name or by position, a value the command supplies, a
// constant, a generator, a look-up) and in which form the legacy text is
// written (ValueForm, rendered by sqlValue: the one place of those rules).
// A family of commands is then a table of rows plus a run convention
// (contract/run.h).
//
// Values are bound, never pasted into the text; only generator calls and the
// fixed SQL texts of the rows themselves stand in the statement. The text of
// each statement keeps the layout its family always had, because the log
// shows it (values rendered in) when a record is refused.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "contract/value_forms.h"
#include "firebird/firebird.h"

namespace brivona::legacy {
class Cursor;
}

namespace brivona::contract {

class Run;
class RunHost;

// Where the value of a column comes from.
enum class Source {
    Field,      // the legacy field named `from`
    Position,   // the legacy field at `position` in the table's field order (from 0)
    Supplied,   // a value the command supplies for each record, in column order
    Constant,   // the text `from`, bound like a legacy value
    Literal,    // the SQL text `from` written in the statement itself (NULL, 0): nothing bound
    Generator,  // gen_id(`from`,1) written in the statement: the generator's next value
    Lookup,     // the command's look-up of the text of the legacy field `from`
    Tagged,     // the field `from` without outer blanks, then " <Tag=value>" for each
                // field of `tags` that is not empty
};

// A condition on the record: the column gets its value only when the field
// at `position` reads exactly `text` (with `negate`, anything but `text`);
// otherwise it is NULL.
struct When {
    int position = -1;
    std::string text;
    bool negate = false;
};

struct ColumnMap {
    ColumnMap(std::string column, Source source, ValueForm form = ValueForm::Text, std::string from = {})
        : column(std::move(column)), source(source), form(form), from(std::move(from)) {}

    // The same row with one more trait.
    ColumnMap at(int p) const { return with([&](ColumnMap& c) { c.position = p; }); }
    ColumnMap breakAfter() const { return with([](ColumnMap& c) { c.lineBreak = true; }); }
    ColumnMap tagged(std::span<const std::string_view> t) const { return with([&](ColumnMap& c) { c.tags = t; }); }
    ColumnMap onlyWhen(When w) const { return with([&](ColumnMap& c) { c.when = std::move(w); }); }
    ColumnMap nullAsEmpty() const { return with([](ColumnMap& c) { c.nullMatchesEmpty = true; }); }
    ColumnMap orZero() const { return with([](ColumnMap& c) { c.zeroWhenNull = true; }); }

    std::string column;  // target column; a statement written from a given
                         // head takes the names the head lists
    Source source;
    ValueForm form;
    std::string from;   // field name (Field: empty = the column's own name), constant
                        // or SQL text, generator name
    int position = -1;  // Source::Position
    // Layout of a generated column list: it goes on on a new line after this column.
    bool lineBreak = false;
    std::span<const std::string_view> tags;  // Source::Tagged
    std::optional<When> when;
    // Key column of an UpdateWriter: NULL in the table matches an empty value.
    bool nullMatchesEmpty = false;
    // A value that would be NULL is written as 0.
    bool zeroWhenNull = false;

private:
    template <class Change>
    ColumnMap with(Change change) const {
        ColumnMap c = *this;
        change(c);
        return c;
    }
};
using ColumnMaps = std::vector<ColumnMap>;

// What a missing legacy field means for a table of rows.
enum class MissingField {
    Stop,   // the command does not start: "Il campo X non è presente nella tabella T"
    Empty,  // it reads as an empty text
    Error,  // reading it is an error of the record (legacy::Error)
};

// A value the command supplies: a text written in the column's form, or NULL.
using Supplied = std::optional<std::string>;

// The shared part of InsertWriter and UpdateWriter: the rows, the legacy
// fields they read and the values of a record.
class RowWriter {
public:
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    const std::string& sql() const { return sql_; }
    const ColumnMaps& columns() const { return columns_; }

    // Finds the legacy fields the rows read in `table` (once for every table
    // opened). With MissingField::Stop a missing field is logged and shown as
    // "Il campo X non è presente nella tabella <tableName>" and false returned.
    bool bindTable(const legacy::Cursor& table, RunHost& host, const std::string& tableName);
    bool bindTable(const legacy::Cursor& table);  // MissingField::Empty or Error only

    // The look-up of Source::Lookup rows: key text -> value text.
    void setLookup(std::function<std::string(const std::string&)> lookup) { lookup_ = std::move(lookup); }

    // The values of the current record; `supplied` fills the Supplied rows in
    // order. A value that cannot be read (a field the engine cannot read, a
    // date that is not a date) is NULL, and the first such reason, naming
    // the field, is kept: valueError() gives it, `readingError` (when given)
    // receives it, and a run refuses to execute these values, rejecting the
    // record instead. Nothing here ends a run.
    const fb::Params& values(legacy::Cursor& record, std::initializer_list<Supplied> supplied = {},
                             std::string* readingError = nullptr);
    const fb::Params& values(legacy::Cursor& record, std::span<const Supplied> supplied,
                             std::string* readingError = nullptr);
    // The values of a statement whose rows read no legacy field (a source
    // that is not a legacy table, such as a CSV line): Supplied rows from
    // `supplied` in order, Constant rows their text. std::logic_error when a
    // row reads a legacy field.
    const fb::Params& values(std::initializer_list<Supplied> supplied);
    // The values made last, by any of the calls above.
    const fb::Params& lastValues() const { return values_; }
    // Why the last values could not all be read ("" when they could), when
    // `params` are those values.
    const std::string& valueError(const fb::Params& params) const;

    // The statement, prepared on the run's transaction at the first call.
    fb::Statement& statement(Run& run);
    // An INSERT ... VALUES writes exactly one row when it succeeds: the run
    // need not ask the database how many.
    bool writesOneRow() const { return oneRow_; }

protected:
    RowWriter(ColumnMaps columns, MissingField missing, bool logicalAsDigit);

    std::string sql_;
    ColumnMaps columns_;
    bool oneRow_ = false;                         // InsertWriter

private:
    // What a row reads in the table bound last.
    struct Bound {
        int field = -1;         // legacy field read (-1: none, or missing)
        ValueForm form{};     // the row's form, Convertito settled by the field's type
        bool logical = false;   // a logical field read as 1/0
        std::vector<int> tags;  // Source::Tagged
        int when = -1;          // the field of the row's condition
        bool whenLogical = false;
    };
    void bindFields(const legacy::Cursor& table);
    std::string read(legacy::Cursor& record, const ColumnMap& column, int field, bool logical) const;
    fb::Param value(legacy::Cursor& record, size_t column, const Supplied*& supplied,
                    const Supplied* suppliedEnd);

    MissingField missing_;
    bool logicalAsDigit_;
    std::vector<Bound> bound_;
    std::function<std::string(const std::string&)> lookup_;
    fb::Params values_;
    std::string valueError_;
    fb::Statement* statement_ = nullptr;
    Run* run_ = nullptr;
};

// Indexes of `fields` in the legacy table `tableName`. When one is missing:
// the log line and error box "Il campo <field> non è presente nella tabella
// <tableName>" and false (the command then ends without writing).
bool findFields(RunHost& host, const legacy::Cursor& table, const std::string& tableName,
                const std::vector<std::string_view>& fields, std::vector<int>& indexes);

// What `table` lacks of the fields `writer` reads, in a few words ("ha 12
// campi, ne servono almeno 16", "manca il campo X"); "" when it has them all.
// For a command that must refuse a table of another layout before writing.
std::string missingFields(const legacy::Cursor& table, const RowWriter& writer);

// The layout of an INSERT's text.
enum class Layout {
    Compact,         // INSERT INTO T(A,B)⏎VALUES(?,?)
    ValueLines,      // INSERT INTO T(A,B) VALUES(⏎?,⏎?)
    ValueLinesClose, // <head>⏎?,⏎?⏎)
};

struct InsertOptions {
    Layout layout = Layout::ValueLines;
    // The statement up to its first value, as the family always wrote it;
    // empty: made from the rows. The columns it lists must be the rows'
    // columns in order (a row without a column name takes the head's).
    std::string head;
    MissingField missing = MissingField::Error;
    // Logical fields read "1"/"0" (instead of the engine's "True"/"False").
    bool logicalAsDigit = false;

    InsertOptions& laidOut(Layout l) { layout = l; return *this; }
    InsertOptions& withHead(std::string h) { head = std::move(h); return *this; }
    InsertOptions& onMissing(MissingField m) { missing = m; return *this; }
    InsertOptions& logicalsAsDigits() { logicalAsDigit = true; return *this; }
};

class InsertWriter : public RowWriter {
public:
    InsertWriter(const std::string& table, ColumnMaps columns, const InsertOptions& options = InsertOptions());
};

// UPDATE T SET ⏎A = ? ⏎WHERE K1=? AND COALESCE(K2,'')=? : the set rows,
// then the key rows; values in that order.
class UpdateWriter : public RowWriter {
public:
    UpdateWriter(const std::string& table, ColumnMaps set, ColumnMaps where,
                 MissingField missing = MissingField::Error);
};

// The column names a statement head lists between its first "(" and the
// next ")", trimmed.
std::vector<std::string> headColumns(const std::string& head);

}  // namespace brivona::contract
