/*
 * Makes a Firebird query result read like a legacy::Cursor. The constructor executes the
 * statement, names each field after its column, fetches the first row and types the fields from
 * that row. next() advances the server's cursor and counts the rows. value, isNull and text check
 * the index and that a row is current, then read the statement's current row. close() runs once;
 * the destructor calls it and swallows any error.
 */
#include "contract/statement_cursor.h"

#include <variant>

#include "common/text.h"

namespace brivona::contract {

namespace {

// Strings, and any alternative not tested here, fall to Alpha.
legacy::FieldType typeOf(const fb::Value& v) {
    if (std::holds_alternative<std::int64_t>(v)) return legacy::FieldType::Long;
    if (std::holds_alternative<double>(v)) return legacy::FieldType::Number;
    if (std::holds_alternative<Date>(v)) return legacy::FieldType::Date;
    if (std::holds_alternative<TimeOfDay>(v)) return legacy::FieldType::Time;
    if (std::holds_alternative<fb::Timestamp>(v)) return legacy::FieldType::Timestamp;
    return legacy::FieldType::Alpha;
}

}  // namespace

StatementCursor::StatementCursor(fb::Transaction& transaction, const std::string& sql, const fb::Params& params)
    : statement_(transaction, sql) {
    statement_.execute(params);
    open_ = true;
    const int n = statement_.columnCount();
    // Each field starts as Alpha with size 0, so a query with no rows keeps every field Alpha.
    for (int i = 0; i < n; ++i) fields_.push_back({statement_.columnName(i), legacy::FieldType::Alpha, 0});
    next();
    // Types come only from the first row; later rows never change them.
    if (!eof_)
        for (int i = 0; i < n; ++i) fields_[i].type = typeOf(statement_.value(i));
}

StatementCursor::~StatementCursor() {
    try {
        close();
    } catch (...) {
        // The transaction may already be gone: nothing left to close.
    }
}

void StatementCursor::close() {
    if (!open_) return;
    open_ = false;
    // With eof_ set, reading after close throws "Nessuna riga corrente" instead of reaching the
    // closed statement.
    eof_ = true;
    statement_.close();
}

const legacy::FieldInfo& StatementCursor::fieldInfo(int index) const {
    if (index < 0 || index >= fieldCount()) throw legacy::Error("Campo " + std::to_string(index) + " inesistente");
    return fields_[static_cast<size_t>(index)];
}

int StatementCursor::fieldIndex(std::string_view name) const {
    // Case is ignored, so "codice" finds column "CODICE"; the first match wins, and the result is
    // -1 when none matches.
    const std::string wanted = toUpper(name);
    for (size_t i = 0; i < fields_.size(); ++i)
        if (toUpper(fields_[i].name) == wanted) return static_cast<int>(i);
    return -1;
}

void StatementCursor::next() {
    if (!open_) return;
    eof_ = !statement_.next();
    // After three successful fetches row_ is 3, which recNo reports until eof makes it 0.
    if (!eof_) ++row_;
}

void StatementCursor::check(int index) const {
    if (index < 0 || index >= fieldCount())
        throw legacy::Error("Campo " + std::to_string(index) + " inesistente");
    if (eof_) throw legacy::Error("Nessuna riga corrente");
}

legacy::Value StatementCursor::value(int index) const {
    check(index);
    const fb::Value v = statement_.value(index);
    return std::visit(
        [](const auto& x) -> legacy::Value {
            using T = std::decay_t<decltype(x)>;
            // A timestamp becomes a DateTime of its date and time; other alternatives pass through
            // unchanged.
            if constexpr (std::is_same_v<T, fb::Timestamp>)
                return DateTime{x.date, x.time};
            else
                return x;
        },
        v);
}

bool StatementCursor::isNull(int index) const {
    check(index);
    return statement_.isNull(index);
}

std::string StatementCursor::text(int index) const {
    check(index);
    return statement_.asString(index);
}

}  // namespace brivona::contract
