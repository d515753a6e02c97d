#include "contract/column_map.h"

#include <algorithm>
#include <stdexcept>

#include "contract/run.h"
#include "common/text.h"
#include "legacy/legacy.h"

namespace brivona::contract {

namespace {

bool readsField(Source s) {
    return s == Source::Field || s == Source::Position || s == Source::Lookup || s == Source::Tagged;
}

// The text a statement holds for a row: its SQL text, or "?" for a bound value.
std::string placeholder(const ColumnMap& c) {
    switch (c.source) {
        case Source::Literal: return c.from;
        case Source::Generator:
            if (!fb::isIdentifier(c.from)) throw std::logic_error("nome di generatore non valido: " + c.from);
            return "gen_id(" + c.from + ",1)";
        default: return "?";
    }
}

void checkColumn(const std::string& column) {
    if (!fb::isIdentifier(column)) throw std::logic_error("nome di colonna non valido: " + column);
}

// The text of a field as the old engine prints it; a logical as 1/0 when asked.
std::string readField(legacy::Cursor& record, int field, bool logicalAsDigit) {
    if (!logicalAsDigit) return record.text(field);
    if (record.isNull(field)) return {};
    return std::get<bool>(record.value(field)) ? "1" : "0";
}

// Blanks and control characters off both ends (the old Trim).
std::string trimControls(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace

bool findFields(RunHost& host, const legacy::Cursor& table, const std::string& tableName,
                const std::vector<std::string_view>& fields, std::vector<int>& indexes) {
    indexes.clear();
    for (auto name : fields) {
        const int i = table.fieldIndex(name);
        if (i < 0) {
            const std::string msg = "Il campo " + std::string(name) + " non è presente nella tabella " + tableName;
            host.logAppend(msg);
            host.ui().error(msg);
            return false;
        }
        indexes.push_back(i);
    }
    return true;
}

std::string missingFields(const legacy::Cursor& table, const RowWriter& writer) {
    int needed = 0;
    for (const ColumnMap& c : writer.columns()) {
        if (c.source == Source::Position) needed = std::max(needed, c.position + 1);
        if (c.when) needed = std::max(needed, c.when->position + 1);
        if (readsField(c.source) && c.source != Source::Position && table.fieldIndex(c.from) < 0)
            return "manca il campo " + c.from;
        if (c.source == Source::Tagged)
            for (auto tag : c.tags)
                if (table.fieldIndex(tag) < 0) return "manca il campo " + std::string(tag);
    }
    const int count = table.fieldCount();
    if (count < needed)
        return "ha " + std::to_string(count) + (count == 1 ? " campo" : " campi") + ", ne servono almeno " +
               std::to_string(needed);
    return {};
}

std::vector<std::string> headColumns(const std::string& head) {
    const auto open = head.find('(');
    const auto close = head.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos) return {};
    std::vector<std::string> out;
    for (const auto& c : split(head.substr(open + 1, close - open - 1), ',')) out.push_back(trim(c));
    return out;
}

// --- RowWriter -----------------------------------------------------------------

RowWriter::RowWriter(ColumnMaps columns, MissingField missing, bool logicalAsDigit)
    : columns_(std::move(columns)), missing_(missing), logicalAsDigit_(logicalAsDigit) {
    for (auto& c : columns_)
        if (c.source == Source::Field && c.from.empty()) c.from = c.column;
}

void RowWriter::bindFields(const legacy::Cursor& table) {
    bound_.assign(columns_.size(), {});
    const int count = table.fieldCount();
    auto isLogical = [&](int field) {
        return logicalAsDigit_ && field >= 0 && table.fieldInfo(field).type == legacy::FieldType::Logical;
    };
    for (size_t i = 0; i < columns_.size(); ++i) {
        const ColumnMap& c = columns_[i];
        Bound& b = bound_[i];
        if (c.source == Source::Position) b.field = c.position >= 0 && c.position < count ? c.position : -1;
        else if (readsField(c.source)) b.field = table.fieldIndex(c.from);
        if (c.source == Source::Tagged)
            for (auto tag : c.tags) b.tags.push_back(table.fieldIndex(tag));
        if (c.when) b.when = c.when->position >= 0 && c.when->position < count ? c.when->position : -1;
        b.form = formForField(c.form, b.field >= 0 ? table.fieldInfo(b.field).type : legacy::FieldType::Alpha);
        b.logical = isLogical(b.field);
        b.whenLogical = isLogical(b.when);
    }
}

bool RowWriter::bindTable(const legacy::Cursor& table) {
    if (missing_ == MissingField::Stop) throw std::logic_error("campi obbligatori: serve il registro del comando");
    bindFields(table);
    return true;
}

bool RowWriter::bindTable(const legacy::Cursor& table, RunHost& host, const std::string& tableName) {
    if (missing_ == MissingField::Stop) {
        // Every field the rows read must be there, checked in column order.
        std::vector<std::string_view> required;
        for (const auto& c : columns_) {
            if (c.source == Source::Field || c.source == Source::Lookup || c.source == Source::Tagged)
                required.push_back(c.from);
            if (c.source == Source::Tagged) required.insert(required.end(), c.tags.begin(), c.tags.end());
        }
        std::vector<int> found;
        if (!findFields(host, table, tableName, required, found)) return false;
    }
    bindFields(table);
    return true;
}

std::string RowWriter::read(legacy::Cursor& record, const ColumnMap& c, int field, bool logical) const {
    if (field < 0) {
        if (missing_ == MissingField::Empty) return {};
        // The engine's own error for the field that is not there.
        if (c.source == Source::Position) (void)record.field(c.position);
        else (void)record.field(c.from);
        return {};
    }
    return readField(record, field, logical);
}

fb::Param RowWriter::value(legacy::Cursor& record, size_t i, const Supplied*& supplied,
                           const Supplied* suppliedEnd) {
    const ColumnMap& c = columns_[i];
    const Bound& b = bound_[i];
    switch (c.source) {
        case Source::Supplied: {
            if (supplied == suppliedEnd) return fb::Param{};
            const Supplied& s = *supplied++;
            return s ? sqlValue(c.form, *s) : fb::Param{};
        }
        case Source::Constant: return sqlValue(c.form, c.from);
        case Source::Literal:
        case Source::Generator: return fb::Param{};
        case Source::Field:
        case Source::Position: break;
        case Source::Lookup: return sqlValue(b.form, lookup_ ? lookup_(read(record, c, b.field, b.logical)) : "");
        case Source::Tagged: {
            std::string text = trimControls(read(record, c, b.field, false));
            for (size_t t = 0; t < c.tags.size(); ++t) {
                const std::string tag = b.tags[t] < 0 ? std::string() : record.text(b.tags[t]);
                if (tag.empty()) continue;
                text += " <";
                text += c.tags[t];
                text += "=" + tag + ">";
            }
            return sqlValue(b.form, text);
        }
    }
    if (c.when) {
        const std::string w = b.when < 0 && missing_ == MissingField::Empty ? std::string()
                              : b.when < 0 ? (record.field(c.when->position), std::string())  // the engine's error
                                           : readField(record, b.when, b.whenLogical);
        if ((w == c.when->text) == c.when->negate) return fb::Param{};
    }
    return sqlValue(b.form, read(record, c, b.field, b.logical));
}

const fb::Params& RowWriter::values(legacy::Cursor& record, std::initializer_list<Supplied> supplied,
                                    std::string* readingError) {
    return values(record, std::span<const Supplied>(supplied.begin(), supplied.size()), readingError);
}

const fb::Params& RowWriter::values(legacy::Cursor& record, std::span<const Supplied> supplied,
                                    std::string* readingError) {
    if (bound_.size() != columns_.size()) throw std::logic_error("tabella legacy non collegata alle colonne");
    values_.clear();
    const Supplied* next = supplied.data();
    const Supplied* end = supplied.data() + supplied.size();
    // A value its column's form refuses (a date that is not a date) is an
    // error of the record that names the field it comes from.
    auto checkedValue = [&](size_t i) {
        try {
            return value(record, i, next, end);
        } catch (const InvalidValue& e) {
            const ColumnMap& c = columns_[i];
            const int field = bound_[i].field;
            const std::string name = field >= 0 && field < record.fieldCount() ? record.fieldInfo(field).name
                                     : !c.from.empty() && readsField(c.source) ? c.from
                                                                               : c.column;
            throw legacy::Error("Il campo " + name + " (colonna " + c.column + "): " + e.what());
        }
    };
    valueError_.clear();
    for (size_t i = 0; i < columns_.size(); ++i) {
        const Source s = columns_[i].source;
        if (s == Source::Literal || s == Source::Generator) continue;
        try {
            values_.push_back(checkedValue(i));
        } catch (const legacy::Error& e) {
            if (valueError_.empty()) valueError_ = e.what();
            values_.push_back(fb::Param{});
        }
        if (columns_[i].zeroWhenNull && !values_.back()) values_.back() = "0";
    }
    if (readingError && readingError->empty()) *readingError = valueError_;
    return values_;
}

const std::string& RowWriter::valueError(const fb::Params& params) const {
    static const std::string none;
    return &params == &values_ || params == values_ ? valueError_ : none;
}

const fb::Params& RowWriter::values(std::initializer_list<Supplied> supplied) {
    values_.clear();
    valueError_.clear();
    // A supplied text its column's form refuses is an error of the record.
    auto formed = [&](const ColumnMap& c, const std::string& text) -> fb::Param {
        try {
            return sqlValue(c.form, text);
        } catch (const InvalidValue& e) {
            if (valueError_.empty()) valueError_ = "La colonna " + c.column + ": " + e.what();
            return fb::Param{};
        }
    };
    auto next = supplied.begin();
    for (const ColumnMap& c : columns_) {
        switch (c.source) {
            case Source::Literal:
            case Source::Generator: break;
            case Source::Constant: values_.push_back(formed(c, c.from)); break;
            case Source::Supplied:
                if (next == supplied.end()) {
                    values_.push_back(fb::Param{});
                } else {
                    const Supplied& s = *next++;
                    values_.push_back(s ? formed(c, *s) : fb::Param{});
                }
                break;
            default: throw std::logic_error("la colonna " + c.column + " legge un campo legacy");
        }
    }
    return values_;
}

fb::Statement& RowWriter::statement(Run& run) {
    if (!statement_ || run_ != &run) {
        statement_ = nullptr;
        statement_ = &run.statement(sql_);
        run_ = &run;
    }
    return *statement_;
}

// --- InsertWriter ------------------------------------------------------------------

InsertWriter::InsertWriter(const std::string& table, ColumnMaps columns, const InsertOptions& options)
    : RowWriter(std::move(columns), options.missing, options.logicalAsDigit) {
    if (!fb::isIdentifier(table)) throw std::logic_error("nome di tabella non valido: " + table);
    oneRow_ = true;
    const size_t n = columns_.size();
    if (!options.head.empty()) {
        const std::vector<std::string> named = headColumns(options.head);
        if (named.size() != n)
            throw std::logic_error("colonne e valori in numero diverso in: " + options.head);
        for (size_t i = 0; i < n; ++i) {
            if (columns_[i].column.empty()) columns_[i].column = named[i];
            if (columns_[i].column != named[i])
                throw std::logic_error("colonna " + columns_[i].column + " al posto di " + named[i]);
        }
        sql_ = options.head;
    } else {
        sql_ = "INSERT INTO " + table + "(";
        for (size_t i = 0; i < n; ++i) {
            checkColumn(columns_[i].column);
            sql_ += columns_[i].column;
            if (i + 1 < n)
                sql_ += options.layout == Layout::Compact ? "," : columns_[i].lineBreak ? ",\n" : ",";
        }
        sql_ += options.layout == Layout::Compact ? ")\nVALUES(" : ") VALUES(";
    }
    for (size_t i = 0; i < n; ++i) {
        const bool last = i + 1 == n;
        if (options.layout != Layout::Compact) sql_ += "\n";
        sql_ += placeholder(columns_[i]);
        if (!last) sql_ += ",";
    }
    sql_ += options.layout == Layout::ValueLinesClose ? "\n)" : ")";
}

// --- UpdateWriter ------------------------------------------------------------------

UpdateWriter::UpdateWriter(const std::string& table, ColumnMaps set, ColumnMaps where, MissingField missing)
    : RowWriter([&] {
          ColumnMaps all = std::move(set);
          all.insert(all.end(), where.begin(), where.end());
          return all;
      }(),
                missing, false) {
    if (!fb::isIdentifier(table)) throw std::logic_error("nome di tabella non valido: " + table);
    const size_t setCount = columns_.size() - where.size();
    sql_ = "UPDATE " + table + " SET \n";
    for (size_t i = 0; i < setCount; ++i) {
        checkColumn(columns_[i].column);
        if (i) sql_ += ",\n";
        sql_ += columns_[i].column + " = " + placeholder(columns_[i]) + " ";
    }
    sql_ += "\nWHERE ";
    for (size_t i = setCount; i < columns_.size(); ++i) {
        const ColumnMap& c = columns_[i];
        checkColumn(c.column);
        if (i > setCount) sql_ += " AND ";
        sql_ += (c.nullMatchesEmpty ? "COALESCE(" + c.column + ",'')" : c.column) + "=" + placeholder(c);
    }
    sql_ += " ";
}

}  // namespace brivona::contract
