// The rows of a query on a secondary Firebird database read like a legacy
// table: fields by name or position, values in the old engine's text forms,
// rows walked one by one as the server hands them (never loaded whole). So
// the column writers (contract/column_map.h) take a price-list database or
// a company database of the same structure as their source.
#pragma once

#include <string>
#include <vector>

#include "firebird/firebird.h"
#include "legacy/legacy.h"

namespace brivona::contract {

class StatementCursor : public legacy::Cursor {
public:
    // Prepares and executes `sql` on `transaction` and fetches the first row.
    // Throws fb::Error.
    StatementCursor(fb::Transaction& transaction, const std::string& sql, const fb::Params& params = {});
    ~StatementCursor() override;

    bool isOpen() const override { return open_; }
    int fieldCount() const override { return static_cast<int>(fields_.size()); }
    // A field's type is that of its first non-null value in the first row
    // (Alpha when null there).
    const legacy::FieldInfo& fieldInfo(int index) const override;
    int fieldIndex(std::string_view name) const override;

    // A result set is read once: first() stays on the first row fetched.
    void first() override {}
    void next() override;
    bool eof() const override { return eof_; }
    // The rows fetched so far (the commands count their source beforehand).
    std::int64_t recordCount() override { return row_; }
    std::int64_t recNo() const override { return eof_ ? 0 : row_; }

    legacy::Value value(int index) const override;
    bool isNull(int index) const override;
    std::string text(int index) const override;

    // Closes the result set (before its transaction ends).
    void close();

private:
    void check(int index) const;

    fb::Statement statement_;
    std::vector<legacy::FieldInfo> fields_;
    bool open_ = false;
    bool eof_ = true;
    std::int64_t row_ = 0;
};

}  // namespace brivona::contract
