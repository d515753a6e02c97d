/*
 * Imports supplier orders from a delimited text file that the user picks: importSupplierOrders
 * sets '.' as the decimal separator and runs an OrdersImport, which reads the file line by line
 * after its column header. Consecutive lines with the same text in field 1 form one order and one
 * unit of the CsvRun. An order whose series, date and number were already in ORDF before this run
 * is logged once, and its lines are counted as rejected. Every other line writes one order row
 * with a running NRIGA, and the first line of each order also writes the header, whose ID is drawn
 * from the order generator. The Decodifica functions turn the file's number texts and codes into
 * values, and any unreadable line, bad number or refused insert logs the line and abandons the
 * whole run.
 */
#include "ImportBDE/tarvo.h"

#include <cmath>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "contract/column_map.h"
#include "ImportBDE/documents.h"
#include "contract/value_forms.h"
#include "ImportBDE/partner_csv.h"
#include "common/delimited_text.h"
#include "common/format.h"
#include "common/text.h"

namespace brivona::importbde::tarvo {
using namespace brivona::contract;

namespace {

// The text the file uses for an absent value. Raw fields are compared with it exactly, so a padded
// NULL matches only where the text is trimmed first.
constexpr std::string_view kNull = "NULL";

// Parses with '.' as the decimal point. Text that cannot be parsed, or an infinite or NaN value,
// throws NotANumber, which decoded turns into BadField.
double number(std::string_view text) {
    const auto v = textToFloat(text, '.');
    if (!v || !std::isfinite(*v)) throw NotANumber(text);
    return *v;
}

// Drops every occurrence of c; for example, without("1.250", '.') is "1250".
std::string without(std::string_view text, char c) {
    std::string s;
    s.reserve(text.size());
    for (char x : text)
        if (x != c) s += x;
    return s;
}

// The payment codes of the package: single codes and runs of numbered ones.
const std::unordered_map<std::string, int>& paymentCodes() {
    // Built once, on the first call, by the lambda, and only read afterwards.
    static const std::unordered_map<std::string, int> codes = [] {
        std::unordered_map<std::string, int> m = {
            {"B012", 100},  {"BO3", 230},   {"BO36", 236},  {"BO6", 260},   {"BO9", 290},  {"CO+RB", 300},
            {"COMP", 310},  {"CRB36", 320}, {"PAG", 330},   {"PAG1", 400},  {"RB3", 703},  {"RB369", 735},
            {"RB36", 736},  {"RB37", 737},  {"RB38", 738},  {"RB3f", 739},  {"RB6", 760},  {"RB9", 790},
            {"RD", 800},    {"RD3", 830},   {"RD6", 860},   {"RD9", 890},   {"RDINS", 900}, {"RID30", 930},
            {"RS30", 1030}, {"RS60", 1060}, {"RS90", 1090}, {"SP120", 1120}, {"SP180", 1180}, {"SP30", 1230},
            {"SP60", 1260}, {"SP90", 1290}, {"TR3", 1300},
        };
        // prefix, digits, first number, last number, code of the first
        struct Run {
            const char* prefix;
            int digits, first, last, code;
        };
        // Each run adds its prefix plus each number from first to last, zero-padded to digits,
        // coded from the run's code upward; for example, {"BO", 2, 1, 22, 101} gives BO01 to 101
        // through BO22 to 122.
        const Run runs[] = {
            {"AB", 2, 1, 28, 1},    {"BO", 2, 1, 22, 101},  {"PKS", 1, 1, 4, 401}, {"RB", 2, 1, 11, 601},
            {"RB", 2, 21, 29, 621}, {"RB", 2, 30, 34, 730}, {"RD", 2, 1, 18, 801},
        };
        for (const auto& r : runs)
            for (int n = r.first; n <= r.last; ++n) {
                std::string digits = std::to_string(n);
                while (static_cast<int>(digits.size()) < r.digits) digits = "0" + digits;
                // emplace never overwrites, so a key already present keeps its earlier value; for
                // example, {"RB", 2, 30, 34, 730} adds RB30 to 730 through RB34 to 734.
                m.emplace(r.prefix + digits, r.code + (n - r.first));
            }
        return m;
    }();
    return codes;
}

// A part of a description: "NULL" is no text.
std::string part(std::string_view text) { return text == kNull ? std::string() : trim(text); }

std::string numberText(double v) { return floatToText(v, '.'); }

// Table names and generator of the supplier-order document kind. Both writers and the ID generator
// take them from here.
const documents::Target& ordf() { return documents::target(documents::Kind::ORDF); }

InsertWriter rowsWriter() {
    // Ten supplied values in the order of the head's columns. The product code, description and
    // unit use KeyAccented, and the others use Key. Column names stay empty because the head names
    // them.
    const std::string head = std::string("INSERT INTO ") + ordf().rowsTable +
                             " (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, UDM,\n"
                             "QUANTITAINCIFRE, PREZZOUNITARIO, SCONTO, IMPORTO, CODIVA) VALUES(";
    ColumnMaps c;
    for (ValueForm f : {ValueForm::Key, ValueForm::Key, ValueForm::KeyAccented, ValueForm::KeyAccented,
                        ValueForm::KeyAccented, ValueForm::Key, ValueForm::Key, ValueForm::Key, ValueForm::Key,
                        ValueForm::Key})
        c.emplace_back("", Source::Supplied, f);
    return InsertWriter(ordf().rowsTable, c, InsertOptions().laidOut(Layout::ValueLines).withHead(head));
}

InsertWriter headerWriter() {
    const std::string head = std::string("INSERT INTO ") + ordf().headerTable +
                             " (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, PORTO, CODICEPAGAMENTO) VALUES(";
    ColumnMaps c;
    // Seven values matching the head: ID, LINEA, date, number, customer, PORTO and payment.
    for (int i = 0; i < 7; ++i) c.emplace_back("", Source::Supplied, ValueForm::Key);
    return InsertWriter(ordf().headerTable, c, InsertOptions().laidOut(Layout::ValueLines).withHead(head));
}

// A value of the line that cannot be read: which field, and its text.
struct BadField {
    // Index of the field in the line, quoted in the failure message.
    int field;
    std::string text;
};

template <class Decode>
std::string decoded(const DelimitedTextReader& line, int field, Decode decode) {
    try {
        return numberText(decode(line.field(field)));
    } catch (const NotANumber&) {
        throw BadField{field, std::string(line.field(field))};
    }
}

// An order already in ORDF: same series, date and number (NULL as NULL).
constexpr const char* kPresent =
    "SELECT COUNT(*) FROM ORDF WHERE LINEA IS NOT DISTINCT FROM ? AND DATADOCUMENTO IS NOT DISTINCT FROM ? "
    "AND NDOCUMENTO IS NOT DISTINCT FROM ?";

// A value of the file as it is shown in the log: NULL as "NULL".
std::string shown(const Supplied& value) { return value ? *value : std::string(kNull); }

// "yyyy-mm-dd" as "dd/mm/yyyy"; anything else as it is.
std::string shownDate(const Supplied& value) {
    if (!value) return std::string(kNull);
    // Any value with exactly two '-' is reordered, whether or not it is a date.
    const TStrArray parts = Explode("-", *value);
    return parts.size() == 3 ? parts[2] + "/" + parts[1] + "/" + parts[0] : *value;
}

class OrdersImport {
public:
    OrdersImport(RunHost& host, const std::string& path) : host_(host), path_(path), run_(host) {}
    void run();

private:
    // False when the line failed (the run is then over).
    bool line(const DelimitedTextReader& line);
    bool write(InsertWriter& writer, const fb::Params& values, const DelimitedTextReader& line);
    // Whether the order of `key` (series, date, number) was in ORDF before this run.
    bool presentBefore(const std::tuple<Supplied, Supplied, Supplied>& key);
    void fail(const DelimitedTextReader& line, const std::vector<std::string>& details);

    RunHost& host_;
    std::string path_;
    CsvRun run_;
    InsertWriter rows_ = rowsWriter(), header_ = headerWriter();
    // Created at the first order actually written, on the run's transaction, so a file whose
    // orders are all present draws no identifier.
    std::optional<fb::GeneratorReader> ids_;
    // Field 1 of the previous line, compared with each line to detect a new order; it starts
    // empty.
    std::string key_;
    // ID of the order in hand, written into its header and every row.
    Supplied id_;
    // NRIGA of the next row: it is reset to 1 for each order and raised only after a row is
    // written.
    long long row_ = 0;
    // Set for each new order and cleared once its header is written, after the first row.
    bool headerPending_ = false;
    // The order in hand was already present: its lines are left out.
    bool leftOut_ = false;
    // Series, date and number of the orders this run wrote: the same order
    // again later in the file is a new order of this run, not one already present.
    std::set<std::tuple<Supplied, Supplied, Supplied>> written_;
    // Lines processed so far, and the lines of the file less its header, used for progress.
    long long done_ = 0, total_ = 0;
};

void OrdersImport::run() {
    std::optional<DelimitedTextReader> file;
    try {
        // countLines includes the header line, so one is subtracted, and the result is clamped at
        // 0 for an empty file.
        total_ = std::max(0LL, DelimitedTextReader::countLines(path_) - 1);
        file.emplace(path_);
        file->next();  // the column header, not examined
        while (file->next()) {
            // A readable blank line is skipped without being counted. An unreadable line goes on
            // to line(), which fails the run.
            if (file->readable() && file->blank()) continue;
            // Progress is reported before done_ is raised, so the first line shows 0 of total.
            run_.progress(done_, total_);
            host_.ui().processEvents();
            ++done_;
            // The first failed line ends the loop without finish, because fail has already
            // abandoned the run.
            if (!line(*file)) return;
        }
    } catch (const DelimitedTextError& e) {
        // A read error part way through abandons the run; its text goes to both the log and an
        // error box.
        run_.abandon();
        host_.logAppend(e.what());
        host_.ui().error(e.what());
        return;
    }
    // Reached only when every line succeeded.
    run_.finish("Finito");
}

void OrdersImport::fail(const DelimitedTextReader& line, const std::vector<std::string>& details) {
    // done_ here counts the lines processed, including the failing one.
    host_.logAppend("Errore interno: " + std::to_string(done_));
    host_.logAppend("Riga " + std::to_string(line.lineNumber()) + " del file: " + line.text());
    for (const auto& d : details) host_.logAppend(d);
    // The open unit is discarded before the run is abandoned.
    run_.discardUnit();
    run_.abandon();
}

bool OrdersImport::write(InsertWriter& writer, const fb::Params& values, const DelimitedTextReader& line) {
    std::vector<std::string> lines;
    std::string error;
    // execute fills lines with messages and error with the engine's text. An empty error adds no
    // database line.
    if (run_.execute(writer, values, lines, error)) return true;
    if (!error.empty()) lines.push_back("Errore del database: " + error);
    fail(line, lines);
    return false;
}

bool OrdersImport::presentBefore(const std::tuple<Supplied, Supplied, Supplied>& key) {
    // Tested before the query, so no statement runs for a key this run has already written.
    if (written_.count(key)) return false;
    fb::Statement& st = run_.statement(kPresent);
    const auto& [linea, date, number] = key;
    // IS NOT DISTINCT FROM lets a NULL part of the key match a NULL column, so an order with no
    // series still finds its earlier copy.
    st.execute({linea, date, number});
    const bool present = st.next() && st.asInt64(0) > 0;
    st.close();
    return present;
}

bool OrdersImport::line(const DelimitedTextReader& line) {
    if (!line.readable()) {
        // The failing line is counted as read before the run is failed.
        run_.recordRead();
        fail(line, {line.problem()});
        return false;
    }
    const std::string key(line.field(1));
    // Only consecutive lines are grouped. An order whose lines are split by another order's lines
    // becomes two orders with two IDs, because the second occurrence is in written_.
    const bool newOrder = key != key_;
    key_ = key;
    // An order is one unit: its lines go in together or not at all.
    if (newOrder) run_.beginUnit();
    run_.recordRead();
    // The series, date and number of the order, from its first line.
    const auto orderKey = [&line] {
        const auto value = [](std::string_view field) { return field == kNull ? Supplied{} : Supplied{trim(field)}; };
        // Field 17 is converted by ReturnSQLDateYYYYMMDD and then trimmed. NULL gives no date.
        const Supplied date = line.field(17) == kNull
                                  ? Supplied{}
                                  : Supplied{trim(ReturnSQLDateYYYYMMDD(std::string(line.field(17))))};
        // The key is the series from field 6, the date from field 17 and the number from field 15.
        return std::make_tuple(value(line.field(6)), date, value(line.field(15)));
    };
    try {
        if (newOrder) {
            // An order already imported (a second run of the same file) is
            // not written again: logged once, each of its lines left out.
            const auto order = orderKey();
            // Stays set for the following lines until field 1 changes.
            leftOut_ = presentBefore(order);
            if (leftOut_) {
                const auto& [linea, date, number] = order;
                host_.logAppend("Ordine " + shown(number) + " del " + shownDate(date) + " della serie " +
                                shown(linea) + " già presente: non importato");
            } else {
                written_.insert(order);
            }
        }
        if (leftOut_) {
            // Each line of a left-out order counts as rejected and returns true, so the run goes
            // on.
            run_.recordRejected();
            return true;
        }
        if (newOrder) {
            if (!ids_) ids_.emplace(run_.transaction(), ordf().generator);
            // A new ID is drawn for each order that is written, at its first line.
            id_ = std::to_string(ids_->next());
            row_ = 1;
            headerPending_ = true;
        }
    } catch (const fb::Error& e) {
        // A fatal database error is rethrown out of run(), which catches only DelimitedTextError.
        if (e.isFatal()) throw;
        fail(line, {"Errore del database: " + e.text()});
        return false;
    }

    fb::Params values;
    try {
        // The discount is read from field 41, or from field 202 when field 41 is NULL or exactly
        // "0.00". If the chosen field is NULL, the row's discount is NULL rather than 0.
        int discountField = 41;
        if (line.field(41) == kNull || line.field(41) == "0.00") discountField = 202;
        const bool noDiscount = line.field(discountField) == kNull;
        const std::string udm(line.field(188));
        // An unknown code comes back as the text NULL, which is then bound as no value.
        const std::string vat = DecodificaCodIvaTarvo(line.field(207));
        // The description joins fields 186 and 190 with one space, a NULL half becoming empty, and
        // is cut to 50 characters. The product code (184) is cut to 20 and the unit (188) to 4,
        // then trimmed. The price (201) is decoded with divisor 100000, and the amount (208) with
        // 10000.
        values = rows_.values({
            id_,
            std::to_string(row_),
            line.field(184) == kNull ? Supplied{} : Supplied{trim(utf8Left(line.field(184), 20))},
            utf8Left(part(line.field(186)) + " " + part(line.field(190)), 50),
            udm == kNull ? Supplied{} : Supplied{trim(utf8Left(udm, 4))},
            decoded(line, 199, [](std::string_view t) { return DecodificaQuantitaTarvo(t); }),
            decoded(line, 201, [](std::string_view t) { return DecodificaImportoTarvo(t, 100000); }),
            noDiscount ? Supplied{}
                       : Supplied{decoded(line, discountField, [](std::string_view t) { return DecodificaScontoTarvo(t); })},
            decoded(line, 208, [](std::string_view t) { return DecodificaImportoTarvo(t, 10000); }),
            vat == kNull ? Supplied{} : Supplied{vat},
        });
    } catch (const BadField& bad) {
        fail(line, {"Il campo " + std::to_string(bad.field) + " non è un numero: " + bad.text});
        return false;
    }
    // The row is written before its order's header, so a refused first row leaves no header
    // either.
    if (!write(rows_, values, line)) return false;
    ++row_;

    if (headerPending_) {
        // The header takes its customer from field 30 and its payment from field 33 through the
        // code table, where an unknown code gives 0. PORTO is "7" when field 31 is exactly "1",
        // and "6" otherwise.
        const std::string payment(line.field(33));
        const auto [linea, date, number] = orderKey();
        const fb::Params& header = header_.values({
            id_,
            linea,
            date,
            number,
            line.field(30) == kNull ? Supplied{} : Supplied{trim(line.field(30))},
            std::string(line.field(31) == "1" ? "7" : "6"),
            payment == kNull ? Supplied{} : Supplied{std::to_string(DecodificaCodPagamentoTarvo(payment))},
        });
        // A refused header fails the run like a refused row, and the flag is cleared only on
        // success.
        if (!write(header_, header, line)) return false;
        headerPending_ = false;
    }
    return true;
}

}  // namespace

// Dots are removed and the result divided by 1000, so "1.500" gives 1500 / 1000 = 1.5. An empty
// value, or NULL after trimming, gives 0.
double DecodificaQuantitaTarvo(std::string_view text) {
    const std::string t = trim(without(text, '.'));
    if (t.empty() || t == kNull) return 0;
    return number(t) / 1000;
}

// Text starting with '0' is parsed as it stands, with '.' as the decimal point and no division;
// otherwise the dots are removed and the number is divided. For example, "123.450" with divisor
// 10000 gives 12.345, and "0.50" gives 0.5.
double DecodificaImportoTarvo(std::string_view text, double divisor) {
    if (!text.empty() && text.front() == '0') return number(text);
    const std::string t = trim(without(text, '.'));
    if (t.empty() || t == kNull) return 0;
    return number(t) / divisor;
}

// Every '-' is removed, so "-10" gives 10. An empty value, or NULL after trimming, gives 0.
double DecodificaScontoTarvo(std::string_view text) {
    const std::string t = trim(without(text, '-'));
    if (t.empty() || t == kNull) return 0;
    return number(t);
}

// Only three exact codes are known; anything else, spaces included, gives the text NULL.
std::string DecodificaCodIvaTarvo(std::string_view text) {
    if (text == "2200") return "22";
    if (text == "1000") return "10";
    if (text == "XX17") return "1017";
    return std::string(kNull);
}

// Looked up by exact text; an unknown code gives 0.
int DecodificaCodPagamentoTarvo(std::string_view text) {
    const auto& codes = paymentCodes();
    const auto it = codes.find(std::string(text));
    return it == codes.end() ? 0 : it->second;
}

void importSupplierOrders(RunHost& host) {
    // The '.' separator is held for the whole import, until this function returns.
    DecimalSeparatorScope separator('.');
    const auto path = host.ui().chooseFile("Apri", kCsvFileFilter);
    // Cancelling the file dialog starts no run.
    if (!path) return;
    OrdersImport(host, *path).run();
}

}  // namespace brivona::importbde::tarvo
