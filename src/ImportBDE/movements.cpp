#include "ImportBDE/movements.h"

#include <vector>

#include "ImportBDE/column_map.h"
#include "ImportBDE/helpers.h"
#include "common/text.h"
#include "session/tabx.h"

namespace brivona::importbde {

// --- Operation texts ---------------------------------------------------------------

std::string documentTypeOfOperation(const std::string& operation) {
    if (startsWith(operation, "D")) return "DDT";
    if (startsWith(operation, "F")) return "FT";
    if (startsWith(operation, "ORD.C")) return "ORDC";
    if (startsWith(operation, "ORD.F")) return "ORDF";
    return {};
}

std::string NumeroDocDaOperazione(const std::string& operation) {
    const auto digit = operation.find_first_of("0123456789");
    return digit == std::string::npos ? operation : operation.substr(digit);
}

std::string documentNumberOfOperation(const std::string& operation) {
    if (operation.find_first_of("0123456789") == std::string::npos) return operation;
    const std::string number = NumeroDocDaOperazione(operation);
    const size_t length = utf8Length(number);
    if (length <= kDocumentNumberLength) return number;
    // The last characters: skip the first (length - 12) code points.
    size_t skip = length - kDocumentNumberLength, at = 0;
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
    const auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    fb::Statement& s = run_.statement(sql);
    s.execute({key});
    std::string value = s.next() && !s.isNull(0) ? s.asString(0) : std::string();
    s.close();
    cache.emplace(key, value);
    return value;
}

std::string MovementLookups::LineaDaOperazione(const std::string& operation) {
    return cached(series_, "SELECT FIRST 1 NOME FROM LINEE WHERE TIPO=? ORDER BY NOME",
                  documentTypeOfOperation(operation));
}

std::string MovementLookups::DecodificaTipoPersonaCauOrd(const std::string& code) {
    return cached(orderReasons_, "SELECT FIRST 1 PERSONA FROM CAUORD WHERE CODICE=?", code);
}

std::string MovementLookups::DecodificaTipoPersonaCauMag(const std::string& code) {
    return cached(warehouseReasons_, "SELECT FIRST 1 PERSONA FROM CAUMAG1 WHERE CODICE=?", code);
}

// --- LegacyReasons ----------------------------------------------------------------

void LegacyReasons::open(Run& run) {
    cache_.clear();
    personaField_ = -1;
    if (!run.openLegacy(table_, legacyFolder(run.session(), "INITAB\\CAUMAG1"), "CAUMAG1.DB", "CAUMAG1")) return;
    personaField_ = table_.fieldIndex("Persona");
    if (personaField_ < 0 || !table_.keyed()) {
        // Without its key or its Persona field the table decides nothing.
        run.host().logAppend("La tabella CAUMAG1 non può essere letta: manca il campo Persona o la chiave Codice");
        table_.close();
    }
}

std::string LegacyReasons::persona(const std::string& code) {
    if (!table_.isOpen()) return {};
    const auto it = cache_.find(code);
    if (it != cache_.end()) return it->second;
    std::string value;
    try {
        if (table_.findKey({legacy::Value{code}})) value = table_.text(personaField_);
    } catch (const legacy::Error&) {
        value.clear();  // a code the key cannot hold is in no record
    }
    cache_.emplace(code, value);
    return value;
}

namespace {

ColumnMap generator(const char* column, const char* name) {
    return ColumnMap(column, Source::Generator, ValueForm::Text, name);
}
ColumnMap literal(const char* column, const char* text) {
    return ColumnMap(column, Source::Literal, ValueForm::Text, text);
}
ColumnMap supplied(const char* column, ValueForm form) { return ColumnMap(column, Source::Supplied, form); }
// A positional value: NULL when empty, a date field through ReturnSQLDate,
// anything else as free text.
ColumnMap pos(const char* column, int p) { return ColumnMap(column, Source::Position, ValueForm::Converted).at(p); }

// The legacy fields the movement commands read by name.
const std::vector<std::string_view> kMovementFields = {"Causale", "Data", "NomeOperazione", "CodicePersona"};
enum { Causale, Data, NomeOperazione, CodicePersona };

const char* const kMovmagHead =
    "INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, NOMEOPERAZIONE, RIFIDDOC, \n"
    "RIFLINEADOC, RIFDATADOC, RIFNUMDOC, RIFNRIGADOC, CODICECLIENTE, CODICEFORNITORE, \n"
    "CODICEARTICOLO, ESTENSIONECODICEART, QUANTITA, PREZZO, DATAREGISTRAZIONE, CODICEVALUTA, \n"
    "CAMBIOADOTTATO, PREZZOACQUISTO, PERCONERI, MOVINVALUTA, AGENTE, SCONTOAPPLICATO, NUMEROSERIALE, \n"
    "DIFETTOSO, RIFMOVORD) VALUES(";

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
        supplied("RIFNUMDOC", ValueForm::Key),
        literal("RIFNRIGADOC", "NULL"),
        supplied("CODICECLIENTE", ValueForm::Key),
        supplied("CODICEFORNITORE", ValueForm::Key),
    };
    const char* const positional[] = {"CODICEARTICOLO", "ESTENSIONECODICEART", "QUANTITA", "PREZZO",
                                      "DATAREGISTRAZIONE", "CODICEVALUTA", "CAMBIOADOTTATO", "PREZZOACQUISTO",
                                      "PERCONERI", "MOVINVALUTA", "AGENTE", "SCONTOAPPLICATO", "NUMEROSERIALE"};
    int p = 5;
    for (const char* column : positional) c.push_back(pos(column, p++));
    c.push_back(literal("DIFETTOSO", "NULL"));
    c.push_back(literal("RIFMOVORD", "NULL"));
    return c;
}

const char* tableName(MovementTable t) { return t == MovementTable::MOVMAG ? "MOVMAG" : "MOVORD"; }

// Reads the texts of `fields` of the current record; false (and the reason)
// when one cannot be read.
bool readTexts(legacy::Cursor& record, const std::vector<int>& fields, std::vector<std::string>& texts,
               std::string& error) {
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
    const auto total = table.recordCount();
    // The person side of every movement comes from the legacy reasons; a
    // reason table that cannot be opened is logged and every movement is
    // then neither a customer's nor a supplier's.
    LegacyReasons reasons;
    reasons.open(run);

    std::vector<int> fields;
    if (!findFields(host, table, "MOVMAG", kMovementFields, fields)) return;
    InsertWriter writer("MOVMAG", movmagColumns(), InsertOptions().withHead(kMovmagHead));
    writer.bindTable(table);
    MovementLookups lookups(run);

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
        const std::string person = reasons.persona(v[Causale]);
        const Supplied customer = person == "C" ? Supplied(v[CodicePersona]) : std::nullopt;
        const Supplied supplier = person == "F" ? Supplied(v[CodicePersona]) : std::nullopt;
        const fb::Params& params =
            writer.values(table,
                          {lookups.LineaDaOperazione(v[NomeOperazione]), documentNumberOfOperation(v[NomeOperazione]),
                           customer, supplier},
                          &readingError);
        if (!readingError.empty()) {
            run.logFailure(writer, params);
            host.logAppend(readingError);
            run.recordRejected();
            continue;
        }
        run.execute(writer, params);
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
        std::string readingError;
        const fb::Params& params = writer.values(table, {}, &readingError);
        if (readingError.empty()) {
            run.execute(writer, params);
        } else {
            run.logFailure(writer, params);
            host.logAppend(readingError);
            run.recordRejected();
        }
        run.progress(++done, total);
    }
    run.finish();
}

namespace {

// A reset of the tolerant kind: the statement, commit, "Azzeramento completato".
void resetWith(RunHost& host, const std::string& sql, const fb::Params& params) {
    TolerantImport run(host);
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
    SqlFilter dates;
    try {
        dates = companyDateRange("DATA", dateFrom, dateTo);
    } catch (const InvalidInput& e) {
        host.ui().error(e.what());
        return;
    }
    resetWith(host, std::string("DELETE FROM ") + tableName(table) + " WHERE 1=1 " + dates.text, dates.params);
}

// --- CodPersona completion ----------------------------------------------------------

void completePersonCodes(RunHost& host, MovementTable target, const std::string& dateFrom,
                         const std::string& dateTo) {
    std::string range;
    try {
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
        query.open(folder, "SELECT * FROM " + name + ".DB WHERE 1=1" + (range.empty() ? "" : " " + range));
    } catch (const legacy::Error& e) {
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
        if (v[CodicePersona].empty()) continue;  // both codes stay NULL: nothing to change
        const std::string person = target == MovementTable::MOVORD
                                       ? lookups.DecodificaTipoPersonaCauOrd(v[Causale])
                                       : lookups.DecodificaTipoPersonaCauMag(v[Causale]);
        if (person != "C" && person != "F") {
            // Both codes would be set to NULL where both are NULL already.
            host.logAppend("Tipo persona per causale " + v[Causale] + " non trovato");
            continue;
        }
        run.execute(person == "C" ? setCustomer : setSupplier,
                    {v[CodicePersona], SostituisciApici(v[Causale]), ReturnSQLDate(v[Data]),
                     SostituisciApici(v[NomeOperazione])});
    }
    run.finish();
}

}  // namespace brivona::importbde
