// Local SQL on one table: SELECT * | fields FROM NAME.DB [WHERE cond {AND cond}].
#include "common/text.h"
#include "legacy/condition.h"
#include "legacy/legacy.h"

namespace brivona::legacy {

struct QueryImpl {
    Table table;
    cond::Condition where;
    std::vector<int> columns;  // table field of each result column
    std::vector<FieldInfo> infos;
    std::int64_t pos = 0;
    std::int64_t count = -1;

    bool passes() {
        return cond::matches(where, [&](int i) { return table.value(i); });
    }
    void skip() {
        while (!table.eof() && !passes()) table.next();
    }
};

namespace {

[[noreturn]] void unsupported(std::string_view sql, const std::string& why) {
    throw Error("Istruzione SQL non supportata: " + std::string(sql) + (why.empty() ? "" : " (" + why + ")"));
}

bool keyword(const cond::Token& t, std::string_view w) {
    return t.kind == cond::Token::Ident && equalsIgnoreCase(t.text, w);
}

}  // namespace

Query::Query() : impl_(std::make_unique<QueryImpl>()) {}
Query::~Query() = default;
Query::Query(Query&&) noexcept = default;
Query& Query::operator=(Query&&) noexcept = default;

void Query::open(std::string_view folder, std::string_view sql) {
    close();
    const std::string prefix = "Istruzione SQL non supportata: " + std::string(sql) + " (";
    std::vector<cond::Token> tk;
    try {
        tk = cond::tokenize(sql, prefix);
    } catch (const Error& e) {
        throw Error(std::string(e.what()) + ")");
    }
    std::size_t pos = 0;
    if (!keyword(tk[pos], "SELECT")) unsupported(sql, "è ammessa solo SELECT");
    ++pos;
    bool all = false;
    std::vector<std::string> names;
    if (tk[pos].kind == cond::Token::Star) {
        all = true;
        ++pos;
    } else {
        for (;;) {
            if (tk[pos].kind != cond::Token::Ident || keyword(tk[pos], "FROM"))
                unsupported(sql, "elenco dei campi non valido");
            names.push_back(tk[pos].text);
            ++pos;
            if (tk[pos].kind != cond::Token::Comma) break;
            ++pos;
        }
    }
    if (!keyword(tk[pos], "FROM")) unsupported(sql, "manca FROM");
    ++pos;
    if (tk[pos].kind != cond::Token::Ident) unsupported(sql, "manca il nome della tabella");
    const std::string tableName = tk[pos].text;
    ++pos;
    if (tk[pos].kind != cond::Token::End && !keyword(tk[pos], "WHERE"))
        unsupported(sql, "clausola '" + tk[pos].text + "' non ammessa");

    auto impl = std::make_unique<QueryImpl>();
    impl->table.open(folder, tableName);
    Table& t = impl->table;
    if (keyword(tk[pos], "WHERE")) {
        ++pos;
        for (std::size_t i = pos; i < tk.size(); ++i)
            if (tk[i].kind == cond::Token::LParen || tk[i].kind == cond::Token::RParen ||
                keyword(tk[i], "OR") || keyword(tk[i], "LIKE") || keyword(tk[i], "ORDER") ||
                keyword(tk[i], "GROUP") || keyword(tk[i], "IN") || keyword(tk[i], "BETWEEN"))
                unsupported(sql, "'" + tk[i].text + "' non ammesso");
        try {
            impl->where = cond::parse(
                tk, pos, cond::DateOrder::MonthFirst, [&](std::string_view n) { return t.fieldIndex(n); },
                [&](int i) -> const FieldInfo& { return t.fieldInfo(i); }, prefix);
        } catch (const Error& e) {
            throw Error(std::string(e.what()) + ")");
        }
    }
    if (all) {
        for (int i = 0; i < t.fieldCount(); ++i) impl->columns.push_back(i);
    } else {
        for (const auto& n : names) {
            const int i = t.fieldIndex(n);
            if (i < 0) unsupported(sql, "campo sconosciuto '" + n + "'");
            impl->columns.push_back(i);
        }
    }
    for (int c : impl->columns) impl->infos.push_back(t.fieldInfo(c));
    impl_ = std::move(impl);
    first();
}

void Query::close() { impl_ = std::make_unique<QueryImpl>(); }
bool Query::isOpen() const { return impl_ && impl_->table.isOpen(); }
int Query::fieldCount() const { return isOpen() ? int(impl_->columns.size()) : 0; }

const FieldInfo& Query::fieldInfo(int index) const {
    if (!isOpen()) throw Error("Query non aperta");
    if (index < 0 || index >= int(impl_->infos.size()))
        throw Error("Campo numero " + std::to_string(index) + " inesistente");
    return impl_->infos[std::size_t(index)];
}

int Query::fieldIndex(std::string_view name) const {
    if (!isOpen()) return -1;
    for (std::size_t i = 0; i < impl_->infos.size(); ++i)
        if (equalsIgnoreCase(impl_->infos[i].name, name)) return int(i);
    return -1;
}

void Query::first() {
    if (!isOpen()) throw Error("Query non aperta");
    impl_->table.first();
    impl_->skip();
    impl_->pos = impl_->table.eof() ? 0 : 1;
}

void Query::next() {
    if (!isOpen()) throw Error("Query non aperta");
    if (impl_->table.eof()) return;
    impl_->table.next();
    impl_->skip();
    impl_->pos = impl_->table.eof() ? 0 : impl_->pos + 1;
}

bool Query::eof() const { return !isOpen() || impl_->table.eof(); }

std::int64_t Query::recordCount() {
    if (!isOpen()) throw Error("Query non aperta");
    if (impl_->count < 0) {
        // count on a second reader so the current position stays
        Table scan;
        scan.open("", impl_->table.path());
        std::int64_t n = 0;
        for (; !scan.eof(); scan.next())
            if (cond::matches(impl_->where, [&](int i) { return scan.value(i); })) ++n;
        impl_->count = n;
    }
    return impl_->count;
}

std::int64_t Query::recNo() const { return eof() ? 0 : impl_->pos; }

Value Query::value(int index) const {
    fieldInfo(index);
    return impl_->table.value(impl_->columns[std::size_t(index)]);
}

bool Query::isNull(int index) const {
    fieldInfo(index);
    return impl_->table.isNull(impl_->columns[std::size_t(index)]);
}

std::string Query::text(int index) const {
    fieldInfo(index);
    return impl_->table.text(impl_->columns[std::size_t(index)]);
}

}  // namespace brivona::legacy
