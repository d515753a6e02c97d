// Inside the legacy engine: conditions of filters and of local SQL
// ("Field op literal" joined by AND, IS [NOT] NULL, constant terms as 1=1).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/legacy.h"

namespace brivona::legacy::cond {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge, IsNull, IsNotNull, Always, Never };

struct Term {
    int field = -1;
    Op op = Op::Always;
    Value literal;  // converted to the field's type
};

// Dates written day first (filters, dd/mm/yyyy) or month first (SQL).
enum class DateOrder { DayFirst, MonthFirst };

struct Condition {
    std::vector<Term> terms;
    bool empty() const { return terms.empty(); }
};

// Token stream shared with the SQL parser.
struct Token {
    enum Kind { End, Ident, String, Number, Op, Comma, Star, LParen, RParen, Semicolon } kind = End;
    std::string text;
};
std::vector<Token> tokenize(std::string_view text, const std::string& errorPrefix);

// Parses "term {AND term}" from tokens[pos...] up to the end.
// `fieldIndex` maps a name to a field (-1 = unknown); `fieldInfo` gives its type.
Condition parse(const std::vector<Token>& tokens, std::size_t pos, DateOrder order,
                const std::function<int(std::string_view)>& fieldIndex,
                const std::function<const FieldInfo&(int)>& fieldInfo,
                const std::string& errorPrefix);

// Evaluates the condition; `value(i)` is the current record's value of field i.
bool matches(const Condition& c, const std::function<Value(int)>& value);

// Compares two non-null values of the same field type (<0, 0, >0).
int compareValues(const Value& a, const Value& b);

// Converts a literal (text or number) to a value of the field's type.
Value convertLiteral(const FieldInfo& field, const Token& literal, DateOrder order,
                     const std::string& errorPrefix);

}  // namespace brivona::legacy::cond
