/*
 * Imports the legacy movement tables MOVMAG and MOVORD, and the reason table CAUMAG1, into the
 * company database for the plain, Fendor and Kalvexord profiles, and also deletes movements and
 * fills in missing party codes. Each import opens its legacy table through a TolerantImport run,
 * resolves the kMovementFields by name, and builds a column map of literal, generator, positional
 * and supplied columns. It then hands every record to run.executeRecord with that record's
 * supplied values, in the order the supplied columns appear in the map. The supplied values come
 * from the operation text (the document series through MovementLookups, the number through
 * documentNumberOfOperation or kalvexordReference) and from the customer or supplier side that the
 * reason decides. MovementLookups caches company lookups, and LegacyReasons caches the legacy
 * CAUMAG1 Persona, for the length of one run.
 */
#include "ImportBDE/movements.h"

#include <algorithm>
#include <vector>

#include "contract/column_map.h"
#include "contract/value_forms.h"
#include "common/format.h"
#include "common/text.h"
#include "session/tabx.h"

namespace brivona::importbde {
using namespace brivona::contract;

// --- Operation texts ---------------------------------------------------------------

std::string documentTypeOfOperation(const std::string& operation) {
    // Tested in order on the start of the text, so "FT 12" gives "FT" and "ORD.C 5" gives "ORDC".
    // Any other text, including an empty one, gives "", which LineaDaOperazione then looks up as
    // TIPO=''.
    if (startsWith(operation, "D")) return "DDT";
    if (startsWith(operation, "F")) return "FT";
    if (startsWith(operation, "ORD.C")) return "ORDC";
    if (startsWith(operation, "ORD.F")) return "ORDF";
    return {};
}

// Keeps everything from the first digit on, so "DDT 123/A" gives "123/A". A text with no digit is
// returned whole.
std::string NumeroDocDaOperazione(const std::string& operation) {
    const auto digit = operation.find_first_of("0123456789");
    return digit == std::string::npos ? operation : operation.substr(digit);
}

std::string documentNumberOfOperation(const std::string& operation) {
    // A text without any digit is returned as it is, with no limit on its length.
    if (operation.find_first_of("0123456789") == std::string::npos) return operation;
    const std::string number = NumeroDocDaOperazione(operation);
    // Length is counted in UTF-8 code points, not bytes, so an accented letter counts once against
    // kDocumentNumberLength.
    const size_t length = utf8Length(number);
    if (length <= kDocumentNumberLength) return number;
    // The last characters: skip the first (length - 12) code points.
    size_t skip = length - kDocumentNumberLength, at = 0;
    // Each pass steps over one lead byte and its continuation bytes (10xxxxxx), so the cut never
    // splits a character. For example, a 15-code-point number with a limit of 12 skips 3 and keeps
    // the last 12.
    while (skip > 0 && at < number.size()) {
        ++at;
        while (at < number.size() && (static_cast<unsigned char>(number[at]) & 0xC0) == 0x80) ++at;
        --skip;
    }
    return number.substr(at);
}

// --- MovementLookups -------------------------------------------------------------

std::string MovementLookups::cached(std::map<std::string, std::string>& cache, const std::string& sql,
                                    const std::string& key) {
    // A key is cached even when its result is "", so a code found nowhere is queried only once per
    // run.
    const auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    fb::Statement& s = run_.statement(sql);
    s.execute({key});
    // Reads only the first row: no row, or a NULL value, yields "".
    std::string value = s.next() && !s.isNull(0) ? s.asString(0) : std::string();
    s.close();
    cache.emplace(key, value);
    return value;
}

// The series is the alphabetically first LINEE name whose TIPO is the operation's document type.
// The cache is keyed by that type, so all operations of one type share a single query.
std::string MovementLookups::LineaDaOperazione(const std::string& operation) {
    return cached(series_, "SELECT FIRST 1 NOME FROM LINEE WHERE TIPO=? ORDER BY NOME",
                  documentTypeOfOperation(operation));
}

// Order reasons and warehouse reasons use separate caches, because one code may have a different
// PERSONA in CAUORD than in CAUMAG1.
std::string MovementLookups::DecodificaTipoPersonaCauOrd(const std::string& code) {
    return cached(orderReasons_, "SELECT FIRST 1 PERSONA FROM CAUORD WHERE CODICE=?", code);
}

std::string MovementLookups::DecodificaTipoPersonaCauMag(const std::string& code) {
    return cached(warehouseReasons_, "SELECT FIRST 1 PERSONA FROM CAUMAG1 WHERE CODICE=?", code);
}

// --- LegacyReasons ----------------------------------------------------------------

void LegacyReasons::open(Run& run) {
    // Cleared first, so that after a failed open persona finds no table and returns "" for every
    // code.
    cache_.clear();
    personaField_ = -1;
    if (!run.openLegacy(table_, legacyFolder(run.session(), "INITAB\\CAUMAG1"), "CAUMAG1.DB", "CAUMAG1")) return;
    // A negative index means the legacy table has no Persona field.
    personaField_ = table_.fieldIndex("Persona");
    if (personaField_ < 0 || !table_.keyed()) {
        // Without its key or its Persona field the table decides nothing.
        run.host().logAppend("La tabella CAUMAG1 non può essere letta: manca il campo Persona o la chiave Codice");
        table_.close();
    }
}

std::string LegacyReasons::persona(const std::string& code) {
    // With the table not open, every code yields "", which the movement imports treat as neither
    // customer nor supplier.
    if (!table_.isOpen()) return {};
    const auto it = cache_.find(code);
    if (it != cache_.end()) return it->second;
    std::string value;
    try {
        // A code with no record leaves value empty. That empty value is cached like any other, so
        // the key is searched once per code.
        if (table_.findKey({legacy::Value{code}})) value = table_.text(personaField_);
    } catch (const legacy::Error&) {
        value.clear();  // a code the key cannot hold is in no record
    }
    cache_.emplace(code, value);
    return value;
}

// --- The party pair by the company's reasons ---------------------------------------

PartyPair partyByCompanyReason(RunHost& host, MovementLookups& lookups, MovementTable table,
                               const std::string& reason, const std::string& person) {
    // Without a person code there is no party at all, and no lookup or log line is made.
    if (person.empty()) return {};
    // The side comes from the company database: CAUORD for MOVORD and CAUMAG1 for MOVMAG.
    const std::string type = table == MovementTable::MOVORD ? lookups.DecodificaTipoPersonaCauOrd(reason)
                                                            : lookups.DecodificaTipoPersonaCauMag(reason);
    // "C" makes the person the customer and "F" the supplier. Any other type, including "" for an
    // unknown reason, is logged and gives neither. Because only the lookup is cached, the log line
    // repeats for every movement with that reason.
    if (type == "C") return {person, std::nullopt};
    if (type == "F") return {std::nullopt, person};
    host.logAppend("Tipo persona per causale " + reason + " non trovato");
    return {};
}

namespace {

ColumnMap generator(const char* column, const char* name) {
    return ColumnMap(column, Source::Generator, ValueForm::Text, name);
}
ColumnMap literal(const char* column, const char* text) {
    return ColumnMap(column, Source::Literal, ValueForm::Text, text);
}
// The value of a supplied column is handed over per record. The values are taken in the order the
// supplied columns appear in the map, so the vector given to executeRecord must follow that order.
ColumnMap supplied(const char* column, ValueForm form) { return ColumnMap(column, Source::Supplied, form); }
// A positional value: NULL when empty, a date field through ReturnSQLDate,
// anything else as free text.
ColumnMap pos(const char* column, int p) { return ColumnMap(column, Source::Position, ValueForm::Converted).at(p); }

// The legacy fields the movement commands read by name.
const std::vector<std::string_view> kMovementFields = {"Causale", "Data", "NomeOperazione", "CodicePersona"};
// Indexes into the texts readTexts fills. They follow the order of kMovementFields, and the two
// must stay in step.
enum { Causale, Data, NomeOperazione, CodicePersona };

// Lists the 27 columns in exactly the order movmagColumns builds them.
const char* const kMovmagHead =
    "INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, NOMEOPERAZIONE, RIFIDDOC, \n"
    "RIFLINEADOC, RIFDATADOC, RIFNUMDOC, RIFNRIGADOC, CODICECLIENTE, CODICEFORNITORE, \n"
    "CODICEARTICOLO, ESTENSIONECODICEART, QUANTITA, PREZZO, DATAREGISTRAZIONE, CODICEVALUTA, \n"
    "CAMBIOADOTTATO, PREZZOACQUISTO, PERCONERI, MOVINVALUTA, AGENTE, SCONTOAPPLICATO, NUMEROSERIALE, \n"
    "DIFETTOSO, RIFMOVORD) VALUES(";

// Positions 0 to 2 are reason, date and operation. The positional tail starts at 5, so record
// positions 3 and 4 are not written. RIFDATADOC is read from the field named "Data", not by
// position.
ColumnMaps movmagColumns() {
    ColumnMaps c = {
        generator("ID", "IDMOVMAGCOUNTER"),
        literal("MAGAZZINO", "1"),  // always warehouse 1
        pos("CAUSALE", 0),
        pos("DATA", 1),
        pos("NOMEOPERAZIONE", 2),
        literal("RIFIDDOC", "NULL"),
        supplied("RIFLINEADOC", ValueForm::Key),  // '' when no series is found
        ColumnMap("RIFDATADOC", Source::Field, ValueForm::SqlDateAlways, "Data"),
        supplied("RIFNUMDOC", ValueForm::KeyAccented),  // free text, as NOMEOPERAZIONE
        literal("RIFNRIGADOC", "NULL"),
        supplied("CODICECLIENTE", ValueForm::Key),
        supplied("CODICEFORNITORE", ValueForm::Key),
    };
    const char* const positional[] = {"CODICEARTICOLO", "ESTENSIONECODICEART", "QUANTITA", "PREZZO",
                                      "DATAREGISTRAZIONE", "CODICEVALUTA", "CAMBIOADOTTATO", "PREZZOACQUISTO",
                                      "PERCONERI", "MOVINVALUTA", "AGENTE", "SCONTOAPPLICATO", "NUMEROSERIALE"};
    // The 13 tail columns take positions 5 to 17, from CODICEARTICOLO at 5 to NUMEROSERIALE at 17.
    int p = 5;
    for (const char* column : positional) c.push_back(pos(column, p++));
    c.push_back(literal("DIFETTOSO", "NULL"));
    c.push_back(literal("RIFMOVORD", "NULL"));
    return c;
}

// Any value other than MOVMAG maps to "MOVORD".
const char* tableName(MovementTable t) { return t == MovementTable::MOVMAG ? "MOVMAG" : "MOVORD"; }

// Reads the texts of `fields` of the current record; false (and the reason)
// when one cannot be read.
bool readTexts(legacy::Cursor& record, const std::vector<int>& fields, std::vector<std::string>& texts,
               std::string& error) {
    // On failure, texts holds only the fields read before the one that failed.
    texts.clear();
    try {
        for (int f : fields) texts.push_back(record.text(f));
        return true;
    } catch (const legacy::Error& e) {
        error = e.what();
        return false;
    }
}

}  // namespace

// --- Import Movmag -----------------------------------------------------------------

void importWarehouseMovements(RunHost& host) {
    TolerantImport run(host);
    legacy::Table table;
    if (!run.openLegacy(table, legacyFolder(run.session(), "MOVMAG"), "MOVMAG.DB", "MOVMAG")) return;
    // The total is read before the loop and is used only for progress.
    const auto total = table.recordCount();
    // The person side of every movement comes from the legacy reasons; a
    // reason table that cannot be opened is logged and every movement is
    // then neither a customer's nor a supplier's.
    LegacyReasons reasons;
    reasons.open(run);

    std::vector<int> fields;
    // A required field missing from the table ends the command here, before any row is written.
    if (!findFields(host, table, "MOVMAG", kMovementFields, fields)) return;
    InsertWriter writer("MOVMAG", movmagColumns(), InsertOptions().withHead(kMovmagHead));
    writer.bindTable(table);
    // Built per run, so series and reason lookups are cached only for this import.
    MovementLookups lookups(run);

    long long done = 0;
    std::vector<std::string> v;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        // Progress advances before the record is read, so a rejected record still counts toward
        // it.
        run.progress(++done, total);
        std::string readingError;
        // A record whose fields cannot be read is logged, counted as rejected and skipped, and the
        // loop goes on with the next one.
        if (!readTexts(table, fields, v, readingError)) {
            host.logAppend("Errore interno: " + readingError);
            run.recordRejected();
            continue;
        }
        // Here the side comes from the legacy CAUMAG1 Persona, not from the company reasons. "C"
        // fills the customer code, "F" the supplier code, and anything else leaves both empty.
        const std::string person = reasons.persona(v[Causale]);
        const Supplied customer = person == "C" ? Supplied(v[CodicePersona]) : std::nullopt;
        const Supplied supplier = person == "F" ? Supplied(v[CodicePersona]) : std::nullopt;
        // These follow the order of the supplied columns: RIFLINEADOC, RIFNUMDOC, CODICECLIENTE,
        // CODICEFORNITORE.
        run.executeRecord(writer, table,
                          {lookups.LineaDaOperazione(v[NomeOperazione]), documentNumberOfOperation(v[NomeOperazione]),
                           customer, supplier});
    }
    run.finish();
}

// --- Reasons ---------------------------------------------------------------------------

void importWarehouseReasons(RunHost& host) {
    TolerantImport run(host);
    legacy::Table table;
    if (!run.openLegacy(table, legacyFolder(run.session(), "INITAB\\CAUMAG1"), "CAUMAG1.DB", "CAUMAG1")) return;
    const auto total = table.recordCount();
    const char* const columns[] = {"CODICE", "DESCRIZIONE", "MOVIMENTAQPRESENTE", "MOVIMENTAQACQUISTATA",
                                   "MOVIMENTAQVENDUTA", "MOVIMENTAQALTRICARICHI", "MOVIMENTAQALTRISCARICHI",
                                   "PROPONIPREZZOACQVEND", "AGGIORNAPREZZOMEDIO", "AGGIORNAULTIMOPACQ",
                                   "AGGIORNADATAULTIMOACQ", "AGGIORNADATAULTIMAVEND"};
    ColumnMaps c;
    int p = 0;
    // The twelve columns take positions 0 to 11. PERSONA at 12 is read as Text, so it does not get
    // the Converted treatment pos gives, which turns an empty field into NULL.
    for (const char* column : columns) c.push_back(pos(column, p++));
    c.push_back(ColumnMap("PERSONA", Source::Position, ValueForm::Text).at(12));
    InsertWriter writer(
        "CAUMAG1", c,
        InsertOptions()
            .withHead("INSERT INTO CAUMAG1(CODICE,DESCRIZIONE,MOVIMENTAQPRESENTE,MOVIMENTAQACQUISTATA,"
                      "MOVIMENTAQVENDUTA,\nMOVIMENTAQALTRICARICHI,MOVIMENTAQALTRISCARICHI,PROPONIPREZZOACQVEND,"
                      "AGGIORNAPREZZOMEDIO,AGGIORNAULTIMOPACQ,AGGIORNADATAULTIMOACQ,\nAGGIORNADATAULTIMAVEND,"
                      "PERSONA) VALUES(")
            .laidOut(Layout::Compact));
    writer.bindTable(table);

    long long done = 0;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        // Unlike the movement loops, progress is reported after the record is written.
        run.executeRecord(writer, table);
        run.progress(++done, total);
    }
    run.finish();
}

namespace {

// A reset of the tolerant kind: the statement, commit, "Azzeramento completato".
void resetWith(RunHost& host, const std::string& sql, const fb::Params& params) {
    TolerantImport run(host);
    // A failing statement abandons the run instead of finishing it, and shows "Elaborazione
    // fallita".
    if (!run.execute(sql, params)) {
        run.abandon();
        host.ui().error("Elaborazione fallita");
        return;
    }
    run.finish("Azzeramento completato");
}

}  // namespace

void resetWarehouseReasons(RunHost& host) { resetWith(host, "DELETE FROM CAUMAG1", {}); }

void resetMovements(RunHost& host, MovementTable table, const std::string& dateFrom, const std::string& dateTo) {
    // An invalid typed date is shown as an error and nothing is deleted. In that case no run is
    // ever created.
    SqlFilter dates;
    try {
        dates = companyDateRange("DATA", dateFrom, dateTo);
    } catch (const InvalidInput& e) {
        host.ui().error(e.what());
        return;
    }
    // The "WHERE 1=1" lets the date filter text be appended as it comes, whether it adds
    // conditions or none.
    resetWith(host, std::string("DELETE FROM ") + tableName(table) + " WHERE 1=1 " + dates.text, dates.params);
}

// --- CodPersona completion ----------------------------------------------------------

void completePersonCodes(RunHost& host, MovementTable target, const std::string& dateFrom,
                         const std::string& dateTo) {
    std::string range;
    try {
        // Here the dates are checked before the run exists, so a bad date ends the command without
        // any run.
        range = legacyDateRange("Data", dateFrom, dateTo);
    } catch (const InvalidInput& e) {
        host.ui().error(e.what());
        return;
    }
    const std::string name = tableName(target);
    TolerantImport run(host);
    const std::string folder = legacyFolder(run.session(), name);
    legacy::Query query;
    try {
        // The range is added with a leading blank, and only when it is not empty.
        query.open(folder, "SELECT * FROM " + name + ".DB WHERE 1=1" + (range.empty() ? "" : " " + range));
    } catch (const legacy::Error& e) {
        // An open failure is logged with the folder and file name, and the command ends without
        // finishing the run.
        query.close();
        host.logAppend(legacyOpenFailure(e, name, folder, name + ".DB"));
        return;
    }
    std::vector<int> fields;
    if (!findFields(host, query, name, kMovementFields, fields)) return;
    const auto total = query.recordCount();

    // The codes are bound; the operation text and the reason are matched in
    // the form the movement imports stored them (apostrophes as "´").
    const std::string where =
        "WHERE CODICECLIENTE IS NULL AND CODICEFORNITORE IS NULL\n"
        "AND CAUSALE=?\n"
        "AND DATA=? \n"
        "AND NOMEOPERAZIONE=?";
    // The two updates differ only in the code they set. Both touch only rows that still have
    // neither code, matching the reason, date and operation.
    const std::string setCustomer = "UPDATE " + name + " SET\nCODICECLIENTE=?\n" + where;
    const std::string setSupplier = "UPDATE " + name + " SET\nCODICEFORNITORE=?\n" + where;
    MovementLookups lookups(run);

    long long done = 0;
    std::vector<std::string> v;
    for (query.first(); !query.eof(); query.next()) {
        run.recordRead();
        run.progress(++done, total);
        std::string readingError;
        if (!readTexts(query, fields, v, readingError)) {
            host.logAppend("Errore interno: " + readingError);
            run.recordRejected();
            continue;
        }
        // The side comes from the company reasons (CAUORD for MOVORD, CAUMAG1 for MOVMAG), not
        // from the legacy table used by the MOVMAG import.
        const PartyPair party = partyByCompanyReason(host, lookups, target, v[Causale], v[CodicePersona]);
        // Neither side: both codes would be set to NULL where both are NULL already.
        if (!party.customer && !party.supplier) continue;
        // The parameters follow the placeholders: the code for SET, then reason, date and
        // operation for WHERE. Reason and operation pass through SostituisciApici, and the date
        // through ReturnSQLDate, so they match what the imports stored.
        run.execute(party.customer ? setCustomer : setSupplier,
                    {v[CodicePersona], SostituisciApici(v[Causale]), ReturnSQLDate(v[Data]),
                     SostituisciApici(v[NomeOperazione])});
    }
    run.finish();
}

// --- Fendor profile ---------------------------------------------------------------

namespace {

// One movement import of a profile: the legacy table already open, its rows
// written by `writer` with the supplied values `supplied` gives for each record.
template <class SuppliedValues>
void writeMovements(TolerantImport& run, legacy::Table& table, const std::string& name, InsertWriter& writer,
                    SuppliedValues supplied) {
    // Shared loop of the profile imports: resolve fields, bind, read each record, and supply its
    // values. A missing field returns before the loop.
    RunHost& host = run.host();
    std::vector<int> fields;
    if (!findFields(host, table, name, kMovementFields, fields)) return;
    writer.bindTable(table);
    const auto total = table.recordCount();
    long long done = 0;
    std::vector<std::string> v;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        run.progress(++done, total);
        std::string readingError;
        if (!readTexts(table, fields, v, readingError)) {
            host.logAppend("Errore interno: " + readingError);
            run.recordRejected();
            continue;
        }
        // supplied(v) must return its values in the order of the writer's supplied columns.
        run.executeRecord(writer, table, supplied(v));
    }
    run.finish();
}

// Gives consecutive positions from first on, for example first 5 with three columns gives 5, 6 and
// 7.
ColumnMaps positions(std::initializer_list<const char*> columns, int first) {
    ColumnMaps c;
    for (const char* column : columns) c.push_back(pos(column, first++));
    return c;
}

}  // namespace

// Fendor MOVMAG import. Its side comes from the company CAUMAG1, and its supplied columns are
// ordered customer, supplier, series, number.
void importFendorWarehouseMovements(RunHost& host) {
    TolerantImport run(host);
    legacy::Table table;
    if (!run.openLegacy(table, legacyFolder(run.session(), "MOVMAG"), "MOVMAG.DB", "MOVMAG")) return;
    // The ten tail columns take positions 5 to 14, and INFO2 is written as NULL.
    ColumnMaps c = {generator("ID", "IDMOVMAGCOUNTER"), literal("MAGAZZINO", "1"), pos("CAUSALE", 0),
                    pos("DATA", 1), pos("NOMEOPERAZIONE", 2)};
    for (auto& p : positions({"CODICEARTICOLO", "ESTENSIONECODICEART", "QUANTITA", "PREZZO", "DATAREGISTRAZIONE",
                              "CODICEVALUTA", "CAMBIOADOTTATO", "PREZZOACQUISTO", "PERCONERI", "MOVINVALUTA"},
                             5))
        c.push_back(p);
    c.insert(c.end(), {supplied("CODICECLIENTE", ValueForm::Key), supplied("CODICEFORNITORE", ValueForm::Key),
                       supplied("RIFLINEADOC", ValueForm::Key),
                       ColumnMap("RIFDATADOC", Source::Field, ValueForm::SqlDateAlways, "Data"),
                       supplied("RIFNUMDOC", ValueForm::KeyAccented), literal("INFO2", "NULL")});
    InsertWriter writer("MOVMAG", c,
                        InsertOptions().withHead(
                            "INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, NOMEOPERAZIONE, \n"
                            "CODICEARTICOLO, ESTENSIONECODICEART, QUANTITA, PREZZO, DATAREGISTRAZIONE, CODICEVALUTA, \n"
                            "CAMBIOADOTTATO, PREZZOACQUISTO, PERCONERI, MOVINVALUTA,CODICECLIENTE,CODICEFORNITORE,\n"
                            "RIFLINEADOC, RIFDATADOC, RIFNUMDOC, INFO2) VALUES("));
    MovementLookups lookups(run);
    writeMovements(run, table, "MOVMAG", writer, [&](const std::vector<std::string>& v) {
        const PartyPair party = partyByCompanyReason(host, lookups, MovementTable::MOVMAG, v[Causale], v[CodicePersona]);
        // Follows the supplied columns added above: CODICECLIENTE, CODICEFORNITORE, RIFLINEADOC,
        // RIFNUMDOC.
        return std::vector<Supplied>{party.customer, party.supplier, lookups.LineaDaOperazione(v[NomeOperazione]),
                                     documentNumberOfOperation(v[NomeOperazione])};
    });
}

void importFendorOrderMovements(RunHost& host, const std::string& dateFrom, const std::string& dateTo) {
    // The run exists before the dates are checked: a refusal ends it failed.
    TolerantImport run(host);
    // The typed dates become the reader's filter, checked and written by us.
    std::string filter;
    try {
        // Each typed bound becomes a condition, and a blank bound is skipped. With both bounds
        // typed this gives "Data>='from' AND Data<='to'" in dateToText form, and with both blank
        // the filter is empty.
        for (const auto& [text, op] : {std::pair{dateFrom, ">="}, std::pair{dateTo, "<="}}) {
            if (trim(text).empty()) continue;
            const auto d = textToDate(trim(text));
            if (!d || !d->valid()) throw InvalidInput(invalidDateMessage(text));
            filter += std::string(filter.empty() ? "" : " AND ") + "Data" + op + "'" + dateToText(*d) + "'";
        }
    } catch (const InvalidInput& e) {
        host.ui().error(e.what());
        return;
    }
    legacy::Table table;
    if (!run.openLegacy(table, legacyFolder(run.session(), "MOVORD"), "MOVORD.DB", "MOVORD")) return;
    try {
        // The index is cleared before the filter is set. A failure here is logged as an open
        // failure of MOVORD.DB.
        table.setIndex("");
        table.setFilter(filter);
    } catch (const legacy::Error& e) {
        host.logAppend(legacyOpenFailure(e, "MOVORD", legacyFolder(run.session(), "MOVORD"), "MOVORD.DB"));
        return;
    }
    // The twelve tail columns take positions 5 to 16, and AGENTE is read as Text from position 19,
    // so positions 17 and 18 are not written.
    ColumnMaps c = {generator("ID", "IDMOVMAGCOUNTER"), literal("MAGAZZINO", "1"), pos("CAUSALE", 0),
                    pos("DATA", 1), pos("NOMEOPERAZIONE", 2)};
    for (auto& p : positions({"CODICEARTICOLO", "ESTENSIONECODICEART", "QUANTITAORDINATA", "QUANTITAEVASA", "PREZZO",
                              "DATAREGISTRAZIONE", "CODICEVALUTA", "CAMBIOADOTTATO", "PREZZOACQUISTO", "PERCONERI",
                              "MOVINVALUTA", "DATACONSEGNA"},
                             5))
        c.push_back(p);
    // The supplied columns are ordered series, number, customer, supplier, as the lambda below
    // returns them.
    c.insert(c.end(), {supplied("RIFLINEADOC", ValueForm::Key),
                       ColumnMap("RIFDATADOC", Source::Field, ValueForm::SqlDateAlways, "Data"),
                       supplied("RIFNUMDOC", ValueForm::KeyAccented), supplied("CODICECLIENTE", ValueForm::Key),
                       supplied("CODICEFORNITORE", ValueForm::Key),
                       ColumnMap("AGENTE", Source::Position, ValueForm::Text).at(19)});
    InsertWriter writer(
        "MOVORD", c,
        InsertOptions().withHead(
            "INSERT INTO MOVORD (ID,MAGAZZINO,CAUSALE,DATA,NOMEOPERAZIONE,CODICEARTICOLO,ESTENSIONECODICEART,\n"
            "QUANTITAORDINATA,QUANTITAEVASA,PREZZO,DATAREGISTRAZIONE,CODICEVALUTA,CAMBIOADOTTATO,PREZZOACQUISTO,\n"
            "PERCONERI,MOVINVALUTA,DATACONSEGNA, \n"
            "RIFLINEADOC, RIFDATADOC, RIFNUMDOC, CODICECLIENTE, CODICEFORNITORE, AGENTE) VALUES("));
    MovementLookups lookups(run);
    writeMovements(run, table, "MOVORD", writer, [&](const std::vector<std::string>& v) {
        const PartyPair party = partyByCompanyReason(host, lookups, MovementTable::MOVORD, v[Causale], v[CodicePersona]);
        return std::vector<Supplied>{lookups.LineaDaOperazione(v[NomeOperazione]),
                                     documentNumberOfOperation(v[NomeOperazione]), party.customer, party.supplier};
    });
}

void correctFendorDocumentTypes(RunHost& host) {
    TolerantImport run(host);
    // The two updates run in order. If the first fails, the run is abandoned and the second is
    // never run.
    for (const char* sql : {"UPDATE DDT SET TIPODOCUMENTO='RCLI' WHERE LINEA='RESI' AND TIPODOCUMENTO='CLIENTE'",
                            "UPDATE DDT SET TIPODOCUMENTO='RFOR' WHERE LINEA='RESI' AND TIPODOCUMENTO='FORNITORE'"}) {
        if (!run.execute(sql, {})) {
            run.abandon();
            host.ui().error("Elaborazione fallita");
            return;
        }
    }
    run.finish("Aggiornamento completato");
}

// --- Kalvexord profile ------------------------------------------------------------

std::string LineaDaOperazioneKalvexord(const std::string& operation, const std::string& reason) {
    struct Rule {
        const char* reason;
        std::vector<const char*> words;
        const char* series;
    };
    // Rules are tried in order, and the first rule of the reason with a word found in the
    // operation wins. For example, reason "CA" with "FT DDT 12" gives "DDTCAR", because the DDT
    // rule comes first. A reason other than "SV" or "CA" always gives "".
    static const Rule rules[] = {
        {"SV", {"DDT"}, "BOLLEC"},
        {"SV", {"FATT"}, "FATTACC"},
        {"SV", {"FT"}, "FATTACC"},
        {"CA", {"DDT"}, "DDTCAR"},
        {"CA", {"PAK", "PACK", "PKL", "DEL.", "DELSH"}, "DDTCAR"},
        {"CA", {"FATT", "FT", "INV"}, "FTCAR"},
        {"CA", {"DOC."}, "FTCAR"},
    };
    // Only the operation is upper-cased. The reason is compared exactly as given.
    const std::string text = toUpper(operation);
    for (const auto& r : rules) {
        if (reason != r.reason) continue;
        for (const char* w : r.words)
            if (text.find(w) != std::string::npos) return r.series;
    }
    return {};
}

namespace {

// Cuts the date token off the end of `text` with separator `c`: nothing when
// the text holds fewer than two; else the characters from the end up to the
// second separator and on to the blank before them (which stays in the text).
std::string cutDateToken(std::string& text, char c) {
    // Trace with c '/' and text "DDT 12 05/11/09": characters are taken from the end until two '/'
    // are moved ("/11/09"), then up to the blank ("05/11/09"). This leaves "DDT 12 " in text.
    if (std::count(text.begin(), text.end(), c) < 2) return {};
    std::string token;
    int moved = 0;
    // The size check always leaves at least one character in text.
    while (text.size() > 1 && moved < 2) {
        const char ch = text.back();
        text.pop_back();
        token.insert(token.begin(), ch);
        if (ch == c) ++moved;
    }
    while (text.size() > 1 && text.back() != ' ') {
        token.insert(token.begin(), text.back());
        text.pop_back();
    }
    return token;
}

bool containsAny(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text.find(w) != std::string::npos) return true;
    return false;
}

}  // namespace

KalvexordReference kalvexordReference(const std::string& operation, const std::string& reason,
                                      const std::string& movementDate) {
    KalvexordReference r;
    r.series = LineaDaOperazioneKalvexord(operation, reason);
    // Separators are tried in the order '/', '-', '.', and the first that cuts a token wins.
    std::string text = operation, token;
    for (char c : {'/', '-', '.'}) {
        token = cutDateToken(text, c);
        if (!token.empty()) break;
    }
    // The number comes from the remaining text, from its first digit on. utf8Left keeps the first
    // characters, whereas documentNumberOfOperation keeps the last. For example, "DDT 12 " gives
    // "12".
    r.number = utf8Left(NumeroDocDaOperazione(trim(text)), kDocumentNumberLength);
    std::string date = movementDate;
    // Only for reason "CA" does the date come from the cut token, and only when the remaining text
    // names a document. Otherwise it is the movement's own date.
    if (reason == "CA" &&
        containsAny(toUpper(text), {"DDT", "FT", "FATT", "INV", "DOC.", "PAK", "PACK", "PKL", "DEL.", "DELSH"}))
        date = NormalizzaDataTesto(token);
    // A date of the text is read as the library reads a typed date: a
    // two-digit year is of this century below 50, of the last one from 50 on
    // (05/11/09 is 05/11/2009); it is then written with four digits.
    if (const auto d = textToDate(date); d && d->valid()) {
        Date read = *d;
        const auto own = textToDate(movementDate);
        // A year outside kKalvexordFirstYear to kKalvexordLastYear is replaced by the movement's
        // year, as long as the movement date reads as valid.
        if ((read.year < kKalvexordFirstYear || read.year > kKalvexordLastYear) && own && own->valid())
            read.year = own->year;
        // 29/02 of a leap year moved to a common one is no date: the movement's own.
        date = read.valid() ? dateToText(read) : movementDate;
    } else {
        // An unreadable date, such as an empty token, falls back to the movement's date. When the
        // date was read, it is written back in four-digit form.
        date = movementDate;
    }
    r.date = date;
    return r;
}

namespace {

// The date range of the Kalvexord movement imports on the index "Data": with
// a number typed, none; else from the start date (01/01/1920 when only the end
// is typed) to the end date (today when only the start is typed).
bool kalvexordRange(TolerantImport& run, legacy::Table& table, const std::string& name, const MovementRange& r) {
    try {
        table.setIndex("Data");
    } catch (const legacy::Error&) {
        // Without its index "Data" the table is reported as missing.
        run.host().logAppend("La tabella " + name + " non è stata trovata");
        return false;
    }
    // With a document number typed, or with no date typed, no range is set: the table is read
    // whole, though ordered on "Data".
    const bool noNumbers = trim(r.numberFrom).empty() && trim(r.numberTo).empty();
    const bool from = !trim(r.dateFrom).empty(), to = !trim(r.dateTo).empty();
    if (!noNumbers || (!from && !to)) return true;
    // Dereferences without checking, so a typed date must already have passed badDate, as both
    // callers do first.
    auto date = [](const std::string& text) { return *textToDate(trim(text)); };
    const Date start = from ? date(r.dateFrom) : Date{1920, 1, 1};
    const Date end = to ? date(r.dateTo) : Date::today();
    table.setRange({legacy::Value{start}}, {legacy::Value{end}});
    return true;
}

// The typed dates of a range, checked: the message of the first bad one, or "".
std::string badDate(const MovementRange& r) {
    // Blank bounds are skipped, and the text is trimmed before it is read.
    for (const std::string* t : {&r.dateFrom, &r.dateTo}) {
        if (trim(*t).empty()) continue;
        const auto d = textToDate(trim(*t));
        if (!d || !d->valid()) return invalidDateMessage(*t);
    }
    return {};
}

}  // namespace

// Steps run in this order: run, date check, open, range on "Data", legacy reasons, fields, writer.
void importKalvexordWarehouseMovements(RunHost& host, const MovementRange& range) {
    TolerantImport run(host);  // before the check: a refusal ends it failed
    if (const std::string bad = badDate(range); !bad.empty()) {
        host.ui().error(bad);
        return;
    }
    legacy::Table table;
    if (!run.openLegacy(table, legacyFolder(run.session(), "MOVMAG"), "MOVMAG.DB", "MOVMAG")) return;
    if (!kalvexordRange(run, table, "MOVMAG", range)) return;
    LegacyReasons reasons;
    reasons.open(run);
    std::vector<int> fields;
    if (!findFields(host, table, "MOVMAG", kMovementFields, fields)) return;
    // RIFDATADOC and RIFNUMDOC are supplied from kalvexordReference, as SqlDate and FreeText. The
    // supplied order is series, date, number, customer, supplier, as passed below.
    ColumnMaps c = {generator("ID", "IDMOVMAGCOUNTER"), literal("MAGAZZINO", "1"), pos("CAUSALE", 0),
                    pos("DATA", 1), pos("NOMEOPERAZIONE", 2), literal("RIFIDDOC", "NULL"),
                    supplied("RIFLINEADOC", ValueForm::Key), supplied("RIFDATADOC", ValueForm::SqlDate),
                    supplied("RIFNUMDOC", ValueForm::FreeText), literal("RIFNRIGADOC", "NULL"),
                    supplied("CODICECLIENTE", ValueForm::Key), supplied("CODICEFORNITORE", ValueForm::Key)};
    for (auto& p : positions({"CODICEARTICOLO", "ESTENSIONECODICEART", "QUANTITA", "PREZZO", "DATAREGISTRAZIONE",
                              "CODICEVALUTA", "CAMBIOADOTTATO", "PREZZOACQUISTO", "PERCONERI", "MOVINVALUTA"},
                             5))
        c.push_back(p);
    // The ten tail columns take positions 5 to 14, and AGENTE is written as NULL.
    c.push_back(literal("AGENTE", "NULL"));
    InsertWriter writer("MOVMAG", c,
                        InsertOptions().withHead(
                            "INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, NOMEOPERAZIONE, RIFIDDOC, \n"
                            "RIFLINEADOC, RIFDATADOC, RIFNUMDOC, RIFNRIGADOC, CODICECLIENTE, CODICEFORNITORE, \n"
                            "CODICEARTICOLO, ESTENSIONECODICEART, QUANTITA, PREZZO, DATAREGISTRAZIONE, CODICEVALUTA, \n"
                            "CAMBIOADOTTATO, PREZZOACQUISTO, PERCONERI, MOVINVALUTA, AGENTE) VALUES("));
    writer.bindTable(table);
    const auto total = table.recordCount();
    long long done = 0, imported = 0;
    std::vector<std::string> v;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        // The count advances before the record is read, and progress is reported after the record
        // is written.
        ++done;
        std::string readingError;
        if (!readTexts(table, fields, v, readingError)) {
            host.logAppend("Errore interno: " + readingError);
            run.recordRejected();
            continue;
        }
        const KalvexordReference ref = kalvexordReference(v[NomeOperazione], v[Causale], v[Data]);
        const std::string person = reasons.persona(v[Causale]);
        // Only records that executeRecord reports as written are counted as imported.
        if (run.executeRecord(writer, table,
                              {ref.series, ref.date, ref.number,
                               person == "C" ? Supplied(v[CodicePersona]) : std::nullopt,
                               person == "F" ? Supplied(v[CodicePersona]) : std::nullopt}))
            ++imported;
        run.progress(done, total);
    }
    // These totals are logged on top of the run's own. The ignored count is written as 0 in every
    // case.
    host.logAppend("Record importati: " + std::to_string(imported));
    host.logAppend("Record ignorati: 0");
    host.logAppend("Record totali: " + std::to_string(total));
    run.finish();
}

// Kalvexord MOVORD import. It takes the side from the company CAUORD, the series and number from
// the plain operation rules rather than kalvexordReference, and RIFDATADOC from the "Data" field.
void importKalvexordOrderMovements(RunHost& host, const MovementRange& range) {
    TolerantImport run(host);  // before the check: a refusal ends it failed
    if (const std::string bad = badDate(range); !bad.empty()) {
        host.ui().error(bad);
        return;
    }
    legacy::Table table;
    if (!run.openLegacy(table, legacyFolder(run.session(), "MOVORD"), "MOVORD.DB", "MOVORD")) return;
    if (!kalvexordRange(run, table, "MOVORD", range)) return;
    ColumnMaps c = {generator("ID", "IDMOVMAGCOUNTER"), literal("MAGAZZINO", "1"), pos("CAUSALE", 0),
                    pos("DATA", 1), pos("NOMEOPERAZIONE", 2)};
    for (auto& p : positions({"CODICEARTICOLO", "ESTENSIONECODICEART", "QUANTITAORDINATA", "QUANTITAEVASA", "PREZZO",
                              "DATAREGISTRAZIONE", "CODICEVALUTA", "CAMBIOADOTTATO", "PREZZOACQUISTO", "PERCONERI",
                              "MOVINVALUTA", "DATACONSEGNA"},
                             5))
        c.push_back(p);
    c.insert(c.end(), {supplied("RIFLINEADOC", ValueForm::Key),
                       ColumnMap("RIFDATADOC", Source::Field, ValueForm::SqlDateAlways, "Data"),
                       supplied("RIFNUMDOC", ValueForm::KeyAccented), supplied("CODICECLIENTE", ValueForm::Key),
                       supplied("CODICEFORNITORE", ValueForm::Key)});
    InsertWriter writer(
        "MOVORD", c,
        InsertOptions().withHead(
            "INSERT INTO MOVORD (ID,MAGAZZINO,CAUSALE,DATA,NOMEOPERAZIONE,CODICEARTICOLO,ESTENSIONECODICEART,\n"
            "QUANTITAORDINATA,QUANTITAEVASA,PREZZO,DATAREGISTRAZIONE,CODICEVALUTA,CAMBIOADOTTATO,PREZZOACQUISTO,\n"
            "PERCONERI,MOVINVALUTA,DATACONSEGNA, \n"
            "RIFLINEADOC, RIFDATADOC, RIFNUMDOC, CODICECLIENTE, CODICEFORNITORE) VALUES("));
    MovementLookups lookups(run);
    writeMovements(run, table, "MOVORD", writer, [&](const std::vector<std::string>& v) {
        const PartyPair party = partyByCompanyReason(host, lookups, MovementTable::MOVORD, v[Causale], v[CodicePersona]);
        return std::vector<Supplied>{lookups.LineaDaOperazione(v[NomeOperazione]),
                                     documentNumberOfOperation(v[NomeOperazione]), party.customer, party.supplier};
    });
}

}  // namespace brivona::importbde
