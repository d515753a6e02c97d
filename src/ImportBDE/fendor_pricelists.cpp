/*
 * Generates the Fendor price structures in the company database and copies a supplier catalogue
 * into LISTINO. generateFendorLists writes the net lists 6, 2, 3, 4 and 5 from legacy ANAMAG
 * prices, then list 7 of quantity breaks, then list 1 of class and group discounts.
 * generateFendorBands reads MODELLI and RIGMOD and, for each model as one unit, writes the band,
 * the discount lists its rows need (reusing an equal list when one exists) and the band's rows.
 * importSupplierCatalogue updates or inserts LISTINO rows keyed by code and supplier, with prices
 * from cataloguePrices. Every write goes through a TolerantImport run that logs refused statements
 * and goes on.
 */
#include "ImportBDE/fendor_pricelists.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <variant>
#include <vector>

#include "ImportBDE/articles.h"
#include "ImportBDE/form_import.h"
#include "contract/value_forms.h"
#include "common/format.h"
#include "common/helpers.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::importbde {
using namespace brivona::contract;

namespace {

// --- values -------------------------------------------------------------------

// A legacy or catalogue number text as a number (the runs read numbers with
// "."); 0 when empty or not a number.
double numberOf(const std::string& text) { return textToFloat(trim(text)).value_or(0.0); }
// True only for a non-empty text that reads above 0; a text that is not a number reads 0, so it is
// not positive.
bool positive(const std::string& text) { return !text.empty() && numberOf(text) > 0; }
// The general number format: up to 15 significant digits, ".".
std::string general(double value) { return floatToText(value, '.'); }
fb::Param nullOr(const std::string& text) { return fb::nullIfEmpty(text); }

// The validity date of the generated lists: EditDataListini as yyyy-mm-dd
// (a date written with "." or "-" is read the same way), or the message.
std::optional<std::string> validityDate(RunHost& host, const std::string& text) {
    // The text is read first as typed and then after NormalizzaDataTesto; only when both readings
    // fail is the message logged and shown.
    auto d = textToDate(trim(text));
    if (!d) d = textToDate(NormalizzaDataTesto(trim(text)));
    if (d) {
        char buf[16];
        // The year is written with four digits and the month and day are zero-padded to two, as
        // the database date text.
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d->year, d->month, d->day);
        return std::string(buf);
    }
    const std::string msg = invalidDateMessage(text);
    host.logAppend(msg);
    host.ui().error(msg);
    return std::nullopt;
}

// A header that cannot be written ends the generation: nothing of it stays.
bool header(TolerantImport& run, RunHost& host, const std::string& sql, const fb::Params& params) {
    if (run.execute(sql, params)) return true;
    // Returning false makes each caller return at once, so the later lists are not attempted and
    // run.finish() is never reached.
    run.abandon();
    host.ui().error("Elaborazione fallita");
    return false;
}

// --- Genera listini FENDOR ----------------------------------------------------------

const char* const kNetRow =
    "INSERT INTO LISTSCDTNET(IDLISTSC,CODICEARTICOLO,ESTCODICE,PREZZO,DATAINIZIOVALIDITA,QUANTITASCAGLIONE) "
    "VALUES(\n?,\n?,\n?,\n?,\n?,\n?\n)";
// Used for the net lists 2 to 7. List 1 and the band lists are written with TIPO 'S' and class and
// group selection columns instead.
const char* const kNetHeader = "INSERT INTO LISTSC(ID,DATAINIZIOVALIDITA,NOME,TIPO) VALUES(?,?,?,'N')";

struct NetList {
    int id;
    const char* name;
    const char* field;  // price field of the legacy ANAMAG
};
// The lists are generated in this order, supplier list 6 first; list 1, written last, names 6 as
// its LISTSCRIF.
const NetList kNetLists[] = {
    {6, "Fornitore", "PrezzoListinoFornitore"}, {2, "Concessionari", "PrezzoConcessionari"},
    {3, "Grossisti", "PrezzoGrossisti"},        {4, "Export", "PrezzoExport"},
    {5, "BigCust", "BigCust"},
};

// The legacy articles with a positive value in every field of `fields`.
bool openPricedArticles(Run& run, RunHost& host, legacy::Query& query, const std::vector<std::string>& fields) {
    // With fields {"PrezzoScaglione1", "QuantitaScaglione1"} the text becomes "WHERE
    // PrezzoScaglione1 IS NOT NULL AND PrezzoScaglione1>0 AND QuantitaScaglione1 IS NOT NULL AND
    // QuantitaScaglione1>0".
    std::string sql = "SELECT * FROM ANAMAG.DB WHERE ";
    for (size_t i = 0; i < fields.size(); ++i)
        sql += (i ? " AND " : "") + fields[i] + " IS NOT NULL AND " + fields[i] + ">0";
    const std::string folder = legacyFolder(run.session(), "ANAMAG");
    try {
        // The query is closed before opening and again on failure, so a reused query never keeps
        // an earlier selection open.
        query.close();
        query.open(folder, sql);
        return true;
    } catch (const legacy::Error& e) {
        query.close();
        host.logAppend(legacyOpenFailure(e, "ANAMAG", folder, "ANAMAG.DB"));
        return false;
    }
}

// A break is written when its price and its quantity, rounded to a whole
// number (halves to even), are both above 0.
bool breakWritten(const std::string& price, const std::string& quantity) {
    // With the default rounding, a quantity of "0.5" rounds to 0 and the break is skipped, while
    // "1.5" rounds to 2 and the break is kept.
    return !price.empty() && std::nearbyint(numberOf(price)) > 0 && !quantity.empty() &&
           std::nearbyint(numberOf(quantity)) > 0;
}

void logListCounts(RunHost& host, const std::string& name, long long imported, long long total) {
    host.logAppend("Record " + name + " importati: " + std::to_string(imported));
    host.logAppend("Record " + name + " totali: " + std::to_string(total));
}

// The net lists 2-6: one row per legacy article with a positive price.
bool netList(TolerantImport& run, RunHost& host, const NetList& list, const std::string& date) {
    host.setProgress(0);
    legacy::Query query;
    if (!openPricedArticles(run, host, query, {list.field})) return false;
    // The record count is taken before the header is written, as the progress total.
    const auto total = query.recordCount();
    if (!header(run, host, kNetHeader, {std::to_string(list.id), date, std::string(list.name)})) return false;
    std::vector<int> f;
    if (!findFields(host, query, "ANAMAG", {"Codice", "EstensioneCodice", list.field}, f)) return false;
    long long imported = 0;
    for (query.first(); !query.eof(); query.next()) {
        run.recordRead();
        // An empty EstensioneCodice is stored as "0", and QUANTITASCAGLIONE is always "0" for a
        // net list. Only rows the database accepts count as imported.
        const std::string extension = query.text(f[1]);
        if (run.execute(kNetRow, {std::to_string(list.id), SostituisciApici(query.text(f[0])),
                                  extension.empty() ? std::string("0") : SostituisciApici(extension),
                                  SostituisciApici(query.text(f[2])), date, std::string("0")}))
            ++imported;
        run.progress(imported, total);
    }
    logListCounts(host, list.name, imported, total);
    return true;
}

// List 7: up to three rows per article, one per quantity break.
bool breaksList(TolerantImport& run, RunHost& host, const std::string& date) {
    host.setProgress(0);
    legacy::Query query;
    if (!openPricedArticles(run, host, query, {"PrezzoScaglione1", "QuantitaScaglione1"})) return false;
    const auto total = query.recordCount();
    if (!header(run, host, kNetHeader, {std::string("7"), date, std::string("Scaglioni")})) return false;
    std::vector<int> f;
    if (!findFields(host, query, "ANAMAG",
                    {"Codice", "EstensioneCodice", "PrezzoScaglione1", "QuantitaScaglione1", "PrezzoScaglione2",
                     "QuantitaScaglione2", "PrezzoScaglione3", "QuantitaScaglione3"},
                    f))
        return false;
    long long imported = 0;
    for (query.first(); !query.eof(); query.next()) {
        run.recordRead();
        const std::string code = SostituisciApici(query.text(f[0]));
        const std::string extension = query.text(f[1]).empty() ? std::string("0") : SostituisciApici(query.text(f[1]));
        // Break 1 is always written, because the selection already requires its price and quantity
        // to be positive; breaks 2 and 3 are written only when breakWritten holds.
        for (int b = 0; b < 3; ++b) {
            const std::string price = query.text(f[2 + 2 * b]);
            const std::string quantity = query.text(f[3 + 2 * b]);
            if (b > 0 && !breakWritten(price, quantity)) continue;
            run.execute(kNetRow, {std::string("7"), code, extension, SostituisciApici(price), date,
                                  SostituisciApici(quantity)});
        }
        // Unlike netList, an article counts as imported whether or not its inserts were accepted.
        ++imported;
        run.progress(imported, total);
    }
    logListCounts(host, "Scaglioni", imported, total);
    return true;
}

// List 1: the discounts of each class and group, and the grossed-up price
// of the company's articles of that class and group without supplier price.
bool baseList(TolerantImport& run, RunHost& host, const std::string& date) {
    host.setProgress(0);
    legacy::Table table;
    if (!run.openLegacy(table, legacyFolder(run.session(), "INITAB\\CLASSGR"), "CLASSGR.DB", "CLASSGR")) return false;
    const auto total = table.recordCount();
    // List 1 refers to list 6 and selects its rows by CLASSIFICAZIONE1 and CLASSIFICAZIONE2.
    if (!header(run, host,
                "INSERT INTO LISTSC(ID,DATAINIZIOVALIDITA,NOME,LISTSCRIF,CAMPOSEL1,CAMPOSEL2,TIPO) "
                "VALUES(1,?,'Base',6,'CLASSIFICAZIONE1','CLASSIFICAZIONE2','S')",
                {date}))
        return false;
    std::vector<int> f;
    if (!findFields(host, table, "CLASSGR", {"Classe", "Gruppo", "DescrizioneGruppo", "Sconto1", "Sconto2", "Sconto3"},
                    f))
        return false;
    const std::string discountRow =
        "INSERT INTO LISTSCDTSCO(IDLISTSC,DESCRIZIONE,DATAINIZIOVALIDITA,QUANTITASCAGLIONE,SCONTO1,SCONTO2,SCONTO3,"
        "VALORESEL1,VALORESEL2) VALUES(\n1,\n?,\n?,\n'0',\n?,\n?,\n?,\n?,\n?\n)";
    const std::string withoutSupplierPrice =
        "SELECT a.CODICE, a.PREZZOVENDITA \nFROM ANAMAG a \nWHERE EXISTS (  \nSELECT *    \nFROM LISTSCDTSCO b   \n"
        "WHERE b.IDLISTSC=1 AND b.VALORESEL1=? AND b.VALORESEL2=? \n) and a.PREZZOLISTINOFORNITORE IS NULL AND "
        "a.CLASSIFICAZIONE1=? AND a.CLASSIFICAZIONE2=?";
    const std::string grossedUpRow =
        "INSERT INTO LISTSCDTNET(IDLISTSC,CODICEARTICOLO,ESTCODICE,DATAINIZIOVALIDITA,PREZZO,QUANTITASCAGLIONE) "
        "VALUES(\n1,\n?,\n'0',\n?,\n?,\n'0')";
    long long imported = 0;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        ++imported;
        const std::string cls = SostituisciApici(table.text(f[0]));
        const std::string group = SostituisciApici(table.text(f[1]));
        const std::string discounts[3] = {table.text(f[3]), table.text(f[4]), table.text(f[5])};
        // A class and group whose Sconto1 is below 0.01 writes nothing, neither a discount row nor
        // grossed-up prices; "0.005", for example, is skipped.
        if (numberOf(discounts[0]) >= 0.01) {
            run.execute(discountRow,
                        {SostituisciApici(table.text(f[2]) + " " + table.text(f[0]) + table.text(f[1])), date,
                         SostituisciApici(discounts[0]), nullOr(SostituisciApici(discounts[1])),
                         nullOr(SostituisciApici(discounts[2])), cls, group});
            // Articles are found only while list 1 holds a discount row for this class and group,
            // which the insert just above provides when it is accepted.
            fb::Statement& articles = run.statement(withoutSupplierPrice);
            articles.execute({cls, group, cls, group});
            while (articles.next()) {
                const std::string code = articles.asString(0);
                double p = articles.asDouble(1);
                // Each positive discount divides the price by (1 - d/100). A price of 100 with
                // discounts 20 and 10 becomes 100/0.8 = 125, then 125/0.9 ≈ 138.89.
                for (const auto& d : discounts)
                    if (positive(d)) p = p / (1 - numberOf(d) / 100);
                run.execute(grossedUpRow, {SostituisciApici(code), date, general(p)});
                // Every article grossed up this way is also logged as an anomaly.
                host.logAppend("Anomalia: Articolo " + code + " senza prezzo fornitore.");
            }
            articles.close();
        }
        run.progress(imported, total);
    }
    logListCounts(host, "Base", imported, total);
    return true;
}

// --- Genera fasce FENDOR ------------------------------------------------------------

// The fields of a model row.
struct ModelRow {
    std::string cls, group;  // VALORESEL1 and VALORESEL2, in their stored form
    // condition holds Condizione and Condizione2, discount holds Sconto1 to Sconto3 and overall
    // holds ScontoTutto1 and ScontoTutto2, all as the raw texts of the legacy row.
    std::string condition[2], discountType, discount[3], overall[2];
};

// Writes a band's rows and the discount lists they refer to. New list identifiers come from the
// caller's counter through a reference, so the caller sees every advance.
class BandGeneration {
public:
    BandGeneration(TolerantImport& run, RunHost& host, const std::string& date, int& counter)
        : run_(run), host_(host), date_(date), counter_(counter) {}

    // GeneraDettFasc: the rows of band `band`. False when the model rows
    // cannot be read, or when one of them holds a discount that is not a
    // number (`reason` then says which field and text).
    bool details(const std::string& band, std::string& reason);

private:
    // The list of slot 1 or 2, or none.
    std::optional<long long> conditionSlot(const std::string& band, const ModelRow& r, int slot);
    // The 'SCT - ' list of the overall discounts, or none.
    std::optional<long long> overallSlot(const std::string& band, const ModelRow& r);
    // The discount list referring to `reference` for the class and group
    // with exactly these discounts ("0": none), or none.
    std::optional<long long> find(const std::string& reference, const ModelRow& r, const std::string (&d)[3],
                                  bool excludeBase);
    void append(const std::string& band, long long list);

    TolerantImport& run_;
    RunHost& host_;
    std::string date_;
    // A reference to the caller's int, which has to outlive this object.
    int& counter_;
    // The NRIGA of the band's next row, set back to 1 by each details call.
    int row_ = 1;
};

// The placeholders take the id, the name, the date and the reference list; the selection columns
// and TIPO 'S' are fixed.
const char* const kDiscountListHeader =
    "INSERT INTO LISTSC(ID,NOME,DATAINIZIOVALIDITA,LISTSCRIF,CAMPOSEL1,CAMPOSEL2,TIPO) VALUES(\n?,\n?,\n?,\n?,\n"
    "'CLASSIFICAZIONE1',\n'CLASSIFICAZIONE2',\n'S'\n)";
const char* const kDiscountListRow =
    "INSERT INTO LISTSCDTSCO(IDLISTSC,DESCRIZIONE,DATAINIZIOVALIDITA,QUANTITASCAGLIONE,SCONTO1,SCONTO2,SCONTO3,"
    "VALORESEL1,VALORESEL2) VALUES(\n?,\n?,\n?,\n0,\n?,\n?,\n?,\n?,\n?\n)";

std::optional<long long> BandGeneration::find(const std::string& reference, const ModelRow& r,
                                              const std::string (&d)[3], bool excludeBase) {
    // A discount of "0" matches a stored NULL or 0; any other value has to be equal. d =
    // {"10","0","0"} adds S.SCONTO1=? bound to 10, plus IS NULL OR =0 tests for SCONTO2 and
    // SCONTO3. The first match found is returned.
    std::string sql =
        "SELECT L.ID FROM LISTSC L INNER JOIN LISTSCDTSCO S ON (L.ID=S.IDLISTSC) WHERE L.LISTSCRIF=? AND "
        "S.VALORESEL1=? AND S.VALORESEL2=?";
    fb::Params params = {reference, r.cls, r.group};
    // excludeBase keeps list 1 out of the match; conditionSlot passes it for "Sconti" conditions
    // only.
    if (excludeBase) sql += "\n AND L.ID<>1 ";
    for (int i = 0; i < 3; ++i) {
        const std::string column = "S.SCONTO" + std::to_string(i + 1);
        if (d[i] != "0") {
            sql += "\n AND " + column + "=? ";
            params.push_back(d[i]);
        } else {
            sql += "\n AND (" + column + " IS NULL OR " + column + "=0) ";
        }
    }
    fb::Statement& s = run_.statement(sql);
    s.execute(params);
    std::optional<long long> id;
    if (s.next()) id = s.asInt64(0);
    s.close();
    return id;
}

std::optional<long long> BandGeneration::conditionSlot(const std::string& band, const ModelRow& r, int slot) {
    const std::string& k = r.condition[slot - 1];
    using Choices = std::vector<std::pair<std::string_view, const char*>>;
    // The reference list of a condition; of "Sconti", by the type of discounts.
    static const Choices kReferences = {{"Concess", "2"}, {"Grossisti", "3"}, {"Export", "4"}, {"BigCust", "5"}};
    static const Choices kDiscountTypes = {{"1", "6"}, {"2", "1"}, {"3", "2"}, {"4", "3"}, {"5", "4"}, {"6", "5"}};
    // "Scaglioni" always maps to list 7 and creates nothing.
    if (k == "Scaglioni") return 7;
    const bool discounts = k == "Sconti";
    // For "Sconti" the reference comes from TipoSconti through kDiscountTypes ("1" gives 6, "2"
    // gives 1); any other condition is looked up by its own name in kReferences. An unknown value
    // yields no list and no band row.
    std::string reference;
    for (const auto& [name, list] : discounts ? kDiscountTypes : kReferences)
        if ((discounts ? r.discountType : k) == name) reference = list;
    if (reference.empty()) return std::nullopt;

    std::string d[3] = {"0", "0", "0"};
    // A price-list condition takes only the positive overall discounts, into slots 1 and 2.
    if (!discounts) {
        if (positive(r.overall[0])) d[0] = r.overall[0];
        if (positive(r.overall[1])) d[1] = r.overall[1];
    } else {
        // For "Sconti" the row's non-blank discounts keep their slots; then each positive overall
        // discount takes the first slot still "0".
        for (int i = 0; i < 3; ++i)
            if (!trim(r.discount[i]).empty()) d[i] = r.discount[i];
        for (const auto& t : r.overall) {
            if (!positive(t)) continue;
            int free = 0;
            while (free < 3 && d[free] != "0") ++free;
            // When all three slots are full, the overall discount is compounded into slot 3:
            // d[2]=20 with overall 10 gives 100 - 90 × 0.8 = 28.
            if (free < 3)
                d[free] = t;
            else
                d[2] = general(100 - (100 - numberOf(t)) * ((100 - numberOf(d[2])) / 100));
        }
    }
    // A list with the same reference, class, group and discounts is reused, so the counter
    // advances only for new lists.
    if (auto found = find(reference, r, d, discounts)) return found;

    const long long id = counter_;
    // The name is the condition, plus the reference for "Sconti", then each non-"0" discount.
    // "Sconti" with reference "1" and d {"10","5","0"} for class A, group 01 gives "Sconti 1 10 5
    // - A 01".
    std::string name = k + (discounts ? " " + reference : std::string());
    for (const auto& x : d)
        if (x != "0") name += " " + x;
    const std::string text = SostituisciApici(name) + " - " + r.cls + " " + r.group;
    const std::string which = slot == 1 ? "Condizione1" : "Condizione2";
    // The last argument is the log prefix for a refusal. The results are not checked here; details
    // stops after the row once run.unitFailed() reports a failure.
    run_.execute(kDiscountListHeader, {std::to_string(id), text, date_, reference},
                 band + " " + which + " Errore interno: ");
    run_.execute(kDiscountListRow,
                 {std::to_string(id), text, date_,
                  d[0] != "0" ? fb::Param{d[0]} : slot == 1 ? fb::Param{std::string("0")} : fb::Param{},
                  d[1] != "0" ? fb::Param{d[1]} : fb::Param{}, d[2] != "0" ? fb::Param{d[2]} : fb::Param{}, r.cls,
                  r.group},
                 which + " Errore interno: ");
    // The counter advances even when the inserts were refused; generateFendorBands restores it
    // when the model's unit fails.
    ++counter_;
    return id;
}

std::optional<long long> BandGeneration::overallSlot(const std::string& band, const ModelRow& r) {
    // Without a positive ScontoTutto1 there is no overall list and no band row for it.
    if (!positive(r.overall[0])) return std::nullopt;
    const std::string d[3] = {r.overall[0], positive(r.overall[1]) ? r.overall[1] : std::string("0"), "0"};
    // excludeBase is false here, so list 1 itself may be the match.
    if (auto found = find("1", r, d, false)) return found;
    const long long id = counter_;
    const std::string text = "SCT - " + r.cls + " " + r.group;
    run_.execute(kDiscountListHeader, {std::to_string(id), text, date_, std::string("1")},
                 band + " Condizione2 Errore interno: ");
    run_.execute(kDiscountListRow,
                 {std::to_string(id), text + " " + d[0], date_, d[0], d[1] != "0" ? fb::Param{d[1]} : fb::Param{},
                  fb::Param{}, r.cls, r.group},
                 "ScontoTutto Errore interno: ");
    ++counter_;
    return id;
}

void BandGeneration::append(const std::string& band, long long list) {
    // Rows are numbered 1, 2, 3 within the band, and the number advances even when an insert is
    // refused.
    run_.execute("INSERT INTO FASCESCDT(IDFASCIA,NRIGA,IDLISTINO) VALUES(?,?,?)",
                 {band, std::to_string(row_), std::to_string(list)});
    ++row_;
}

// The first discount of a model row that is not a number ("10%"), as the
// reason the model cannot be generated; empty when every one can be read.
std::string unreadableDiscount(const legacy::Table& rows, const std::vector<int>& f) {
    // Indices 6 to 10 are Sconto1 to Sconto3, ScontoTutto1 and ScontoTutto2 in the field list that
    // details passes.
    for (int i = 6; i <= 10; ++i) {
        const std::string text = trim(rows.text(f[i]));
        if (!text.empty() && !textToFloat(text))
            return "Il campo " + rows.fieldInfo(f[i]).name + ": \"" + text + "\" non è un numero";
    }
    return {};
}

bool BandGeneration::details(const std::string& band, std::string& reason) {
    // Each band numbers its rows from 1.
    row_ = 1;
    legacy::Table rows;
    const std::string folder = legacyFolder(run_.session(), "INITAB\\MODELLI\\RIGMOD");
    try {
        // RIGMOD is reopened for every band. A table that cannot be opened is logged, and
        // returning false makes the caller reject the model.
        rows.open(folder, "RIGMOD.DB");
    } catch (const legacy::Error&) {
        host_.logAppend("La tabella RIGHE MODELLI non è stata trovata");
        return false;
    }
    std::vector<int> f;
    if (!findFields(host_, rows, "RIGMOD",
                    {"CodiceModello", "Classe", "Gruppo", "Condizione", "Condizione2", "TipoSconti", "Sconto1",
                     "Sconto2", "Sconto3", "ScontoTutto1", "ScontoTutto2"},
                    f))
        return false;
    for (rows.first(); !rows.eof(); rows.next()) {
        // Every model row is scanned, and only those whose trimmed CodiceModello equals the band
        // are used.
        if (trim(rows.text(f[0])) != band) continue;
        // The check comes before anything of this row is written, but earlier rows of the band may
        // already have written theirs; the caller's unit drops them with the model.
        reason = unreadableDiscount(rows, f);
        if (!reason.empty()) return false;
        ModelRow r;
        r.cls = SostituisciApici(rows.text(f[1]));
        r.group = SostituisciApici(rows.text(f[2]));
        r.condition[0] = rows.text(f[3]);
        r.condition[1] = rows.text(f[4]);
        r.discountType = rows.text(f[5]);
        for (int i = 0; i < 3; ++i) r.discount[i] = rows.text(f[6 + i]);
        r.overall[0] = rows.text(f[9]);
        r.overall[1] = rows.text(f[10]);
        // Each row gives at most three band rows, in this order: condition 1, condition 2, then
        // the overall discounts.
        for (int slot = 1; slot <= 2; ++slot)
            if (auto list = conditionSlot(band, r, slot)) append(band, *list);
        if (auto list = overallSlot(band, r)) append(band, *list);
        if (run_.unitFailed()) break;  // the model is refused: nothing more of it
    }
    // Also true after the loop breaks on a failed unit; the caller checks run.unitFailed() itself.
    return true;
}

// --- Import Listone ----------------------------------------------------------------

// The catalogue fields the copy reads, by name, in the order of the
// catalogue's positions 0 to 23 (position 19 is not read).
enum CatalogueField {
    // The enumerators index both catalogueFieldNames() and the column index vector, so the two
    // lists have to stay in the same order; FieldCount is 23, the number of names.
    Code, Supplier, Code2, FirstDescription, SecondDescription, CurrencyPrice, Currency, Discount1, Discount2,
    Discount3, Charges, Markup, Note, Info1, Info2, Info3, Class1, Class2, Class3, Unit, Class, Group, VatCode,
    FieldCount
};
const std::vector<std::string_view>& catalogueFieldNames() {
    static const std::vector<std::string_view> n = {
        "CODICE", "CODICEFORN", "CODICEART2", "PRIMADESCRIZIONE", "SECONDADESCRIZIONE", "PREZZOLISTINOINVALUTA",
        "CODICEVALUTA", "SCONTO1", "SCONTO2", "SCONTO3", "PERCONERI", "PERCRICARICOVENDITA", "NOTE", "INFO1",
        "INFO2", "INFO3", "CLASSIFICAZIONE1", "CLASSIFICAZIONE2", "CLASSIFICAZIONE3", "UNITADIMISURA", "CLASSE",
        "GRUPPO", "CODIVA"};
    return n;
}

// One catalogue row as the copy writes it.
class CatalogueRow {
public:
    // Keeps references to the statement and the index vector and reads the statement's current
    // row, so it is valid only while both live.
    CatalogueRow(const fb::Statement& source, const std::vector<int>& index) : source_(source), index_(index) {}

    std::string text(CatalogueField f) const { return sourceColumnText(source_, index_[f]); }
    double number(CatalogueField f) const { return numberOf(text(f)); }
    fb::Param freeText(CatalogueField f) const { return sqlValue(ValueForm::FreeText, text(f)); }
    // A number field "%10.3f" without blanks, a text field as free text
    // without outer blanks; NULL when empty.
    fb::Param fixed3(CatalogueField f) const {
        // The type comes from the column's stored value and the number from its text: a numeric
        // 12.5 prints through "%10.3f" as "    12.500" and is trimmed to "12.500".
        const std::string t = text(f);
        if (t.empty()) return {};
        const fb::Value v = source_.value(index_[f]);
        if (!std::holds_alternative<double>(v) && !std::holds_alternative<std::int64_t>(v))
            return SostituisciApici(trim(t));
        char buf[64];
        std::snprintf(buf, sizeof buf, "%10.3f", numberOf(t));
        return trim(buf);
    }

private:
    const fb::Statement& source_;
    const std::vector<int>& index_;
};

// "CODICE=?" or "CODICE IS NULL": an empty code is stored as NULL.
std::string keyCondition(const char* column, const std::string& value, fb::Params& params) {
    // An empty value pushes no parameter, so key receives only the non-empty values, in the order
    // of their conditions.
    if (value.empty()) return std::string(column) + " IS NULL";
    params.push_back(value);
    return std::string(column) + "=?";
}

}  // namespace

// --- public ----------------------------------------------------------------------------

void generateFendorLists(RunHost& host, const std::string& validFrom) {
    // When the date is invalid the function returns before anything is written.
    TolerantImport run(host);
    const auto date = validityDate(host, validFrom);
    if (!date) return;
    // The lists are written as 6, 2, 3, 4, 5, then 7, then 1; any failure returns without
    // run.finish().
    for (const auto& list : kNetLists)
        if (!netList(run, host, list, *date)) return;
    if (!breaksList(run, host, *date)) return;
    if (!baseList(run, host, *date)) return;
    run.finish();
}

void generateFendorBands(RunHost& host, const std::string& validFrom, int& counter) {
    TolerantImport run(host);
    // The counter is set back to 10 even when the date turns out to be invalid.
    counter = 10;
    const auto date = validityDate(host, validFrom);
    if (!date) return;
    legacy::Table models;
    if (!run.openLegacy(models, legacyFolder(run.session(), "INITAB\\MODELLI"), "MODELLI.DB", "MODELLI")) return;
    const auto total = models.recordCount();
    std::vector<int> f;
    if (!findFields(host, models, "MODELLI", {"Codice", "Descrizione", "CondizioneBase"}, f)) return;
    BandGeneration generation(run, host, *date, counter);
    const std::string bandSql = "INSERT INTO FASCESC(ID,NOME) VALUES(\n?,\n?\n)";
    long long imported = 0;
    for (models.first(); !models.eof(); models.next()) {
        // A model is its band, the discount lists it creates and the band's
        // rows: in whole or not at all. A model that cannot be generated is
        // logged and rejected once, and the next one goes on.
        contract::Unit unit(run);
        run.recordRead();
        // Recorded so that a rejected model gives back the identifiers of the lists it created.
        const int firstList = counter;
        fb::Params bandValues;
        std::string failure;  // why the model cannot be generated
        bool generated = false;
        try {
            const std::string band = trim(models.text(f[0]));
            bandValues = {band, SostituisciApici(band + " - " + models.text(f[1]))};
            // The chain stops at the first step that fails; the closing row is written only when
            // the band and all its rows were accepted.
            if (run.execute(bandSql, bandValues, "MAIN Errore interno: ") && generation.details(band, failure) &&
                !run.unitFailed()) {
                // The closing row points at the base list, 7 when CondizioneBase is "Scaglioni"
                // and 1 otherwise, and is numbered one past the highest row: rows 1 to 3 give 4.
                const std::string base = models.text(f[2]) == "Scaglioni" ? "7" : "1";
                fb::Statement& next = run.statement("SELECT MAX(NRIGA)+1 M FROM FASCESCDT WHERE IDFASCIA=?");
                next.execute({band});
                const long long row = next.next() ? next.asInt64(0) : 0;
                next.close();
                generated = run.execute("INSERT INTO FASCESCDT(IDFASCIA,NRIGA,IDLISTINO) VALUES(?,?,?)",
                                        {band, std::to_string(row), base});
            }
        } catch (const fb::Error& e) {
            // A fatal database error is rethrown after abandoning the run; any other error only
            // rejects this model.
            if (e.isFatal()) {
                run.abandon();  // the database is gone: nothing of the run stays
                throw;
            }
            failure = e.text();
        } catch (const legacy::Error& e) {
            failure = e.what();
        }
        if (!failure.empty()) {
            // As a refused band statement is logged, then the reason.
            fb::Statement* statement = nullptr;
            // The statement is looked up only to log the band insert with its values, in the same
            // form as a refused statement.
            try {
                statement = &run.statement(bandSql);
            } catch (const fb::Error&) {
                // not even prepared: its bare text is logged
            }
            host.logAppend("MAIN Errore interno: ");
            for (const auto& line : statementLines(statement, bandSql, bandValues)) host.logAppend(line);
            std::replace(failure.begin(), failure.end(), '\n', ' ');  // one log line
            host.logAppend(failure);
        }
        // Only a unit that ends with generated true counts as imported; otherwise the counter goes
        // back to its value before the model.
        if (unit.end(generated)) {
            ++imported;
        } else {
            counter = firstList;  // its lists are gone: their identifiers are free again
        }
        run.progress(imported, total);
    }
    host.logAppend("Record importati: " + std::to_string(imported));
    host.logAppend("Record totali: " + std::to_string(total));
    run.finish();
}

void resetFendorLists(RunHost& host) {
    // All three list tables are emptied, with no condition on the list id.
    resetTables(host, {"DELETE FROM LISTSC", "DELETE FROM LISTSCDTNET", "DELETE FROM LISTSCDTSCO"});
}

void resetFendorBands(RunHost& host) {
    // LISTSC keeps ids up to 9, which include the lists 1 to 7 of "Genera listini". LISTSCDTSCO is
    // emptied entirely, so list 1's discount rows go too.
    resetTables(host, {"DELETE FROM FASCESC", "DELETE FROM FASCESCDT", "DELETE FROM LISTSCDTSCO",
                       "DELETE FROM LISTSC WHERE ID>9"});
}

// Each stage is applied only when the one before is above 0. Currency price 100 at rate 2 gives
// 50; discount 10 gives 45; no further discounts leave net at 45; charges 5 give 47.25.
CataloguePrices cataloguePrices(double currencyPrice, double rate, double s1, double s2, double s3, double charges) {
    CataloguePrices p;
    // A rate of 0 or below leaves the price as it is, in the currency.
    p.price = rate > 0 ? currencyPrice / rate : currencyPrice;
    double a = 0, b = 0;
    p.net = p.price;
    if (p.price > 0) a = s1 > 0 ? (100 - s1) * (p.price / 100) : p.price;
    if (a > 0) b = s2 > 0 ? (100 - s2) * (a / 100) : a;
    if (b > 0) p.net = s3 > 0 ? (100 - s3) * (b / 100) : b;
    if (p.net > 0) p.netWithCharges = charges > 0 ? (charges + 100) * (p.net / 100) : p.net;
    // Rounding to two decimals happens only after all the stages, so no intermediate value is
    // rounded.
    p.net = Arrotonda(2, p.net);
    p.netWithCharges = Arrotonda(2, p.netWithCharges);
    p.price = Arrotonda(2, p.price);
    return p;
}

void importSupplierCatalogue(RunHost& host, const TQueryFB& catalogue, const TQueryFB& priceList,
                             CatalogueDescriptions descriptions) {
    struct Needed {
        const TQueryFB& query;
        const char* message;
    };
    for (const Needed& n : {Needed{catalogue, "Catalogo PX non collegato: controllare parametro \"Directory listino "
                                              "PX\" nel brivouser."},
                            Needed{priceList, "Archivio listino non collegato: controllare parametro \"Directory "
                                              "listino\" nel brivouser."}}) {
        // Both the catalogue and the price list have to be bound and connected; the first one
        // missing clears the log, then logs and shows its message.
        if (n.query.bound() && n.query.Database->connected()) continue;
        host.logClear();
        host.logAppend(n.message);
        host.ui().error(n.message);
        return;
    }
    // Every write goes to the price list's transaction.
    TolerantImport run(host, *priceList.Transaction);
    const bool apart = descriptions == CatalogueDescriptions::Apart;

    // The catalogue is counted before it is read, for the progress total.
    fb::Statement count(*catalogue.Transaction, "SELECT COUNT(*) FROM LISTINO");
    count.execute();
    const long long total = count.next() ? count.asInt64(0) : 0;
    count.close();
    fb::Statement source(*catalogue.Transaction, "SELECT * FROM LISTINO");
    std::vector<int> index;
    for (const auto name : catalogueFieldNames()) {
        // Every named column has to exist; the first one missing stops the copy before anything is
        // written.
        index.push_back(source.columnIndex(std::string(name)));
        if (index.back() >= 0) continue;
        const std::string msg = "Il campo " + std::string(name) + " non è presente nella tabella LISTINO";
        host.logAppend(msg);
        host.ui().error(msg);
        return;
    }
    // Exchange rates come from the company's DIVISE table on IBTransaction1.
    fb::Statement rate(run.session().IBTransaction1, "SELECT COALESCE(CAMBIO,0) CAMBIO FROM DIVISE WHERE CODICE=?");

    const std::string descriptionSet = apart ? "DESCRIZIONE=?,\nDESCRIZIONE1=?," : "DESCRIZIONE=?,";
    const std::string updateHead =
        "UPDATE LISTINO SET \nCODICEART2=?,\n" + descriptionSet +
        "\nPREZZOINVALUTA=?,\nCODICEVALUTA=?,\nCAMBIO=?,\nPRLISTINO=?,\nPRACQNETTO=?,\nNETPIUONER=?,\nSCONTO1=?,\n"
        "SCONTO2=?,\nSCONTO3=?,\nPERCONERI=?,\nPERCRICVEN=?,\nNOTE=?,\nINFO4=?,\nINFO5=?,\nINFO6=?,\nINFO1=?,\n"
        "INFO2=?,\nINFO3=?,\nUDM=?,\nCLASSIFICAZIONE4=?,\nCLASSIFICAZIONE5=?,\nCODIVA=?\nWHERE ";
    std::string insert = std::string("INSERT INTO LISTINO (ID, CODICE, CODICEFORN, CODICEART2, \nDESCRIZIONE, ") +
                         (apart ? "DESCRIZIONE1, " : "") +
                         "PREZZOINVALUTA, CODICEVALUTA, CAMBIO, PRLISTINO, NETPIUONER, SCONTO1, SCONTO2, SCONTO3, "
                         "PERCONERI, PERCRICVEN, NOTE, INFO4, INFO5, INFO6, \nINFO1, INFO2, INFO3, UDM, "
                         "CLASSIFICAZIONE4, CLASSIFICAZIONE5, \nCODIVA) VALUES(\n gen_id(CONTATOREIDLISTINO,1)";
    // After the generated ID there are 25 placeholders, or 26 with the second description column.
    // They match the insert branch's values: 3 keys and codes, 1 or 2 descriptions, the currency
    // price, 4 currency values and 16 tail values.
    for (int i = 0; i < (apart ? 26 : 25); ++i) insert += ",\n?";
    insert += ")";

    source.execute();
    const CatalogueRow row(source, index);
    long long done = 0;
    while (source.next()) {
        run.recordRead();
        double exchange = 1;
        double price = row.number(CurrencyPrice);
        const std::string currency = row.text(Currency);
        if (!currency.empty()) {
            rate.execute({currency});
            // A currency missing from DIVISE gives a rate of 0, which cataloguePrices treats as no
            // conversion.
            exchange = rate.next() ? rate.asDouble(0) : 0;
            rate.close();
        }
        const CataloguePrices p = cataloguePrices(price, exchange, row.number(Discount1), row.number(Discount2),
                                                  row.number(Discount3), row.number(Charges));
        // The rate is rounded to three decimals only after the prices were computed, so the prices
        // use the unrounded rate.
        exchange = Arrotonda(3, exchange);
        const bool hasCurrency = !currency.empty();

        // The entry's key in the form it is stored in.
        const std::string code = SostituisciApici(row.text(Code));
        const std::string supplier = SostituisciApici(row.text(Supplier));
        fb::Params key;
        std::string where = keyCondition("CODICE", code, key);  // in this order: the values follow it
        where += " AND " + keyCondition("CODICEFORN", supplier, key);
        // Counts the rows holding both keys; any count above 0 leads to an update of all of them.
        fb::Statement& exists = run.statement("SELECT COALESCE(COUNT(*),0) TOT FROM LISTINO WHERE " + where + " ");
        exists.execute(key);
        const long long found = exists.next() ? exists.asInt64(0) : 0;
        exists.close();

        // The two descriptions are joined with no separator.
        const fb::Param description = SostituisciApici(row.text(FirstDescription) + row.text(SecondDescription));
        fb::Params v;
        auto currencyValues = [&](bool withNet) {
            if (hasCurrency) {
                v.push_back(SostituisciApici(currency));
                v.push_back(general(exchange));
                v.push_back(general(p.price));
                if (withNet) v.push_back(general(p.net));
                v.push_back(general(p.netWithCharges));
            } else {
                // Without a currency, the currency, rate and price columns are all NULL: 5 for an
                // update, which sets PRACQNETTO, and 4 for an insert, which does not.
                v.insert(v.end(), withNet ? 5 : 4, fb::Param{});
            }
        };
        auto descriptionValues = [&] {
            if (apart) {
                v.push_back(SostituisciApici(row.text(FirstDescription)));
                v.push_back(SostituisciApici(row.text(SecondDescription)));
            } else {
                v.push_back(description);
            }
        };
        auto tail = [&] {
            // The catalogue's INFO1 to INFO3 go to INFO4 to INFO6, and its CLASSIFICAZIONE1 to 3
            // go to INFO1 to INFO3; CLASSE and GRUPPO become CLASSIFICAZIONE4 and 5.
            for (CatalogueField f : {Discount1, Discount2, Discount3, Charges, Markup}) v.push_back(row.fixed3(f));
            v.push_back(row.fixed3(Note));
            for (CatalogueField f : {Info1, Info2, Info3}) v.push_back(row.fixed3(f));
            for (CatalogueField f : {Class1, Class2, Class3, Unit, Class, Group, VatCode}) v.push_back(row.freeText(f));
        };
        if (found != 0) {
            v.push_back(row.freeText(Code2));
            descriptionValues();
            v.push_back(row.freeText(CurrencyPrice));
            currencyValues(true);
            tail();
            // The key values come last, matching the WHERE placeholders that follow the SET list.
            v.insert(v.end(), key.begin(), key.end());
            run.execute(updateHead + where, v);
        } else {
            // The insert writes code and supplier as free text, while the lookup above used their
            // SostituisciApici forms.
            v.push_back(sqlValue(ValueForm::FreeText, row.text(Code)));
            v.push_back(sqlValue(ValueForm::FreeText, row.text(Supplier)));
            v.push_back(row.freeText(Code2));
            descriptionValues();
            v.push_back(row.freeText(CurrencyPrice));
            currencyValues(false);
            tail();
            run.execute(insert, v);
        }
        run.progress(++done, total);
    }
    source.close();
    // The run finishes only after the whole catalogue has been read.
    run.finish();
}

}  // namespace brivona::importbde
