#include "legacy/condition.h"

#include <cctype>

#include "common/format.h"
#include "common/text.h"
#include "legacy/values.h"

namespace brivona::legacy::cond {

std::vector<Token> tokenize(std::string_view s, const std::string& prefix) {
    std::vector<Token> out;
    std::size_t i = 0;
    auto fail = [&](const std::string& why) -> void { throw Error(prefix + why); };
    while (i < s.size()) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        Token t;
        if (c == '\'') {
            t.kind = Token::String;
            ++i;
            for (;;) {
                if (i >= s.size()) fail("testo tra apici non chiuso");
                if (s[i] == '\'') {
                    if (i + 1 < s.size() && s[i + 1] == '\'') {
                        t.text.push_back('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                t.text.push_back(s[i++]);
            }
        } else if (c == '"' || c == '[') {
            const char close = c == '"' ? '"' : ']';
            t.kind = Token::Ident;
            const auto end = s.find(close, i + 1);
            if (end == std::string_view::npos) fail("nome tra virgolette non chiuso");
            t.text = std::string(s.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   ((c == '-' || c == '+' || c == '.') && i + 1 < s.size() &&
                    (std::isdigit(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '.'))) {
            t.kind = Token::Number;
            t.text.push_back(c);
            ++i;
            while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.' ||
                                    s[i] == 'e' || s[i] == 'E'))
                t.text.push_back(s[i++]);
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
                   static_cast<unsigned char>(c) >= 0x80) {
            t.kind = Token::Ident;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' ||
                                    s[i] == '.' || static_cast<unsigned char>(s[i]) >= 0x80))
                t.text.push_back(s[i++]);
        } else if (c == '<' || c == '>' || c == '=' || c == '!') {
            t.kind = Token::Op;
            t.text.push_back(c);
            ++i;
            if (i < s.size() && (s[i] == '=' || (c == '<' && s[i] == '>'))) t.text.push_back(s[i++]);
            if (t.text == "!" ) fail("operatore non valido '!'");
            if (t.text == "!=") t.text = "<>";
        } else if (c == ',') {
            t.kind = Token::Comma;
            t.text = ",";
            ++i;
        } else if (c == '*') {
            t.kind = Token::Star;
            t.text = "*";
            ++i;
        } else if (c == '(' || c == ')') {
            t.kind = c == '(' ? Token::LParen : Token::RParen;
            t.text = std::string(1, c);
            ++i;
        } else if (c == ';') {
            t.kind = Token::Semicolon;
            t.text = ";";
            ++i;
        } else {
            fail(std::string("carattere non valido '") + c + "'");
        }
        out.push_back(std::move(t));
    }
    while (!out.empty() && out.back().kind == Token::Semicolon) out.pop_back();
    out.push_back(Token{});
    return out;
}

namespace {

Op opFrom(const std::string& t) {
    if (t == "=") return Op::Eq;
    if (t == "<>") return Op::Ne;
    if (t == "<") return Op::Lt;
    if (t == ">") return Op::Gt;
    if (t == "<=") return Op::Le;
    return Op::Ge;
}

Op mirror(Op op) {
    switch (op) {
        case Op::Lt: return Op::Gt;
        case Op::Gt: return Op::Lt;
        case Op::Le: return Op::Ge;
        case Op::Ge: return Op::Le;
        default: return op;
    }
}

bool isKeyword(const Token& t, std::string_view word) {
    return t.kind == Token::Ident && equalsIgnoreCase(t.text, word);
}

std::optional<Date> parseDate(std::string_view text, DateOrder order) {
    std::string s = trim(text);
    // accept "/", "-" and "." as separators
    int parts[3] = {0, 0, 0};
    int lens[3] = {0, 0, 0};
    int idx = 0;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '/' || c == '-' || c == '.') {
            if (++idx > 2) return std::nullopt;
        } else if (c >= '0' && c <= '9') {
            if (lens[idx] >= 4) return std::nullopt;
            parts[idx] = parts[idx] * 10 + (c - '0');
            ++lens[idx];
        } else {
            break;
        }
    }
    if (idx != 2 || !lens[0] || !lens[1] || !lens[2]) return std::nullopt;
    Date d = order == DateOrder::DayFirst ? Date{parts[2], parts[1], parts[0]}
                                          : Date{parts[2], parts[0], parts[1]};
    if (lens[0] == 4) d = Date{parts[0], parts[1], parts[2]};  // yyyy-mm-dd
    else if (lens[2] <= 2) d.year += d.year < 50 ? 2000 : 1900;
    if (!d.valid()) return std::nullopt;
    return d;
}

}  // namespace

Value convertLiteral(const FieldInfo& field, const Token& lit, DateOrder order,
                     const std::string& prefix) {
    const std::string& t = lit.text;
    auto bad = [&]() -> Error {
        return Error(prefix + "valore '" + t + "' non valido per il campo " + field.name);
    };
    switch (field.type) {
        case FieldType::Alpha:
        case FieldType::Memo:
        case FieldType::FmtMemo:
            return t;
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc:
        case FieldType::Number:
        case FieldType::Currency:
        case FieldType::BCD: {
            std::optional<double> v = textToFloat(t, '.');
            if (!v && lit.kind == Token::String) v = textToFloat(t);
            if (!v) throw bad();
            return *v;
        }
        case FieldType::Date: {
            auto d = parseDate(t, order);
            if (!d) throw bad();
            return *d;
        }
        case FieldType::Timestamp: {
            auto d = parseDate(t, order);
            if (!d) throw bad();
            DateTime dt{*d, {}};
            const auto sp = t.find(' ');
            if (sp != std::string::npos) {
                auto tm = textToTime(t.substr(sp + 1));
                if (!tm) throw bad();
                dt.time = *tm;
            }
            return dt;
        }
        case FieldType::Time: {
            auto tm = textToTime(t);
            if (!tm) throw bad();
            return *tm;
        }
        case FieldType::Logical:
            if (equalsIgnoreCase(t, "true") || t == "1" || equalsIgnoreCase(t, "t")) return true;
            if (equalsIgnoreCase(t, "false") || t == "0" || equalsIgnoreCase(t, "f")) return false;
            throw bad();
        default:
            throw Error(prefix + "il campo " + field.name + " non può essere confrontato");
    }
}

Condition parse(const std::vector<Token>& tk, std::size_t pos, DateOrder order,
                const std::function<int(std::string_view)>& fieldIndex,
                const std::function<const FieldInfo&(int)>& fieldInfo, const std::string& prefix) {
    Condition c;
    auto fail = [&](const std::string& why) -> void { throw Error(prefix + why); };
    auto at = [&](std::size_t i) -> const Token& { return tk[std::min(i, tk.size() - 1)]; };
    for (;;) {
        const Token& a = at(pos);
        if (a.kind == Token::End) fail("condizione mancante");
        Term term;
        if (a.kind == Token::Ident && !isKeyword(a, "NOT") && !isKeyword(a, "NULL")) {
            const int f = fieldIndex(a.text);
            if (f < 0) fail("campo sconosciuto '" + a.text + "'");
            ++pos;
            if (isKeyword(at(pos), "IS")) {
                ++pos;
                bool negate = false;
                if (isKeyword(at(pos), "NOT")) {
                    negate = true;
                    ++pos;
                }
                if (!isKeyword(at(pos), "NULL")) fail("atteso NULL dopo IS");
                ++pos;
                term.field = f;
                term.op = negate ? Op::IsNotNull : Op::IsNull;
            } else {
                if (at(pos).kind != Token::Op) fail("operatore mancante dopo " + a.text);
                term.op = opFrom(at(pos).text);
                ++pos;
                const Token& lit = at(pos);
                if (lit.kind != Token::String && lit.kind != Token::Number)
                    fail("valore mancante dopo " + a.text);
                term.field = f;
                term.literal = convertLiteral(fieldInfo(f), lit, order, prefix);
                ++pos;
            }
        } else if (a.kind == Token::String || a.kind == Token::Number) {
            const Token& op = at(pos + 1);
            const Token& b = at(pos + 2);
            if (op.kind != Token::Op) fail("operatore mancante dopo " + a.text);
            if (b.kind == Token::Ident) {
                const int f = fieldIndex(b.text);
                if (f < 0) fail("campo sconosciuto '" + b.text + "'");
                term.field = f;
                term.op = mirror(opFrom(op.text));
                term.literal = convertLiteral(fieldInfo(f), a, order, prefix);
            } else if (b.kind == Token::String || b.kind == Token::Number) {
                // constant comparison such as 1=1
                int cmp;
                if (a.kind == Token::Number && b.kind == Token::Number) {
                    const double x = textToFloat(a.text, '.').value_or(0);
                    const double y = textToFloat(b.text, '.').value_or(0);
                    cmp = x < y ? -1 : x > y ? 1 : 0;
                } else {
                    cmp = a.text.compare(b.text);
                }
                bool ok = false;
                switch (opFrom(op.text)) {
                    case Op::Eq: ok = cmp == 0; break;
                    case Op::Ne: ok = cmp != 0; break;
                    case Op::Lt: ok = cmp < 0; break;
                    case Op::Gt: ok = cmp > 0; break;
                    case Op::Le: ok = cmp <= 0; break;
                    default: ok = cmp >= 0; break;
                }
                term.op = ok ? Op::Always : Op::Never;
            } else {
                fail("valore mancante dopo " + op.text);
            }
            pos += 3;
        } else {
            fail("condizione non valida vicino a '" + a.text + "'");
        }
        c.terms.push_back(std::move(term));
        const Token& n = at(pos);
        if (n.kind == Token::End) break;
        if (!isKeyword(n, "AND")) fail("atteso AND invece di '" + n.text + "'");
        ++pos;
    }
    return c;
}

int compareValues(const Value& a, const Value& b) {
    auto num = [](const Value& v, double& out) {
        if (auto p = std::get_if<double>(&v)) return out = *p, true;
        if (auto p = std::get_if<std::int64_t>(&v)) return out = double(*p), true;
        if (auto p = std::get_if<bool>(&v)) return out = *p ? 1 : 0, true;
        return false;
    };
    double x, y;
    if (num(a, x) && num(b, y)) return x < y ? -1 : x > y ? 1 : 0;
    auto three = [](const auto& l, const auto& r) { return l < r ? -1 : r < l ? 1 : 0; };
    if (auto p = std::get_if<std::string>(&a))
        if (auto q = std::get_if<std::string>(&b)) return three(*p, *q);
    // dates against timestamps compare on the timestamp scale
    auto dt = [](const Value& v, DateTime& out) {
        if (auto p = std::get_if<Date>(&v)) return out = DateTime{*p, {}}, true;
        if (auto p = std::get_if<DateTime>(&v)) return out = *p, true;
        return false;
    };
    DateTime d1, d2;
    if (dt(a, d1) && dt(b, d2)) return three(d1, d2);
    if (auto p = std::get_if<TimeOfDay>(&a))
        if (auto q = std::get_if<TimeOfDay>(&b)) return three(*p, *q);
    if (auto p = std::get_if<Bytes>(&a))
        if (auto q = std::get_if<Bytes>(&b)) return three(p->data, q->data);
    return three(valueToText(a), valueToText(b));
}

bool matches(const Condition& c, const std::function<Value(int)>& value) {
    for (const Term& t : c.terms) {
        if (t.op == Op::Always) continue;
        if (t.op == Op::Never) return false;
        const Value v = value(t.field);
        const bool null = std::holds_alternative<std::monostate>(v);
        if (t.op == Op::IsNull) {
            if (!null) return false;
            continue;
        }
        if (t.op == Op::IsNotNull) {
            if (null) return false;
            continue;
        }
        if (null) return false;
        const int cmp = compareValues(v, t.literal);
        bool ok = false;
        switch (t.op) {
            case Op::Eq: ok = cmp == 0; break;
            case Op::Ne: ok = cmp != 0; break;
            case Op::Lt: ok = cmp < 0; break;
            case Op::Gt: ok = cmp > 0; break;
            case Op::Le: ok = cmp <= 0; break;
            case Op::Ge: ok = cmp >= 0; break;
            default: break;
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace brivona::legacy::cond
