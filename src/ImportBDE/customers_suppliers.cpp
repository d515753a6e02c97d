/*
 * Imports the legacy customer and supplier tables into CLIENTI and FORNITO, one InsertWriter row
 * per legacy record, inside a TolerantImport run that counts, reports progress and commits or
 * abandons. Customers are mapped by field name from a static column table, and three trailing
 * columns take per-record values built from CustomerOptions. Suppliers are mapped by field
 * position from a list computed at compile time and sent with a fixed statement head. Both first
 * parse an optional start code, then skip records whose code is below it, and stop on any code
 * that is not a whole number. A refused customer abandons the whole customer run, while the
 * supplier run still finishes; the two resets delete every row of their table.
 */
#include "ImportBDE/customers_suppliers.h"

#include <array>

#include "ImportBDE/articles.h"
#include "contract/column_map.h"
#include "contract/value_forms.h"
#include "common/format.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::importbde {
using namespace brivona::contract;

namespace {

// A customer column: a legacy field by name in a form, and whether the column
// list breaks after it.
struct CustomerColumn : ColumnMap {
    // Builds a column read from the legacy field of the given name; breakAfter only sets
    // lineBreak, so the column list can be split into groups.
    CustomerColumn(const char* column, const char* field, ValueForm form, bool breakAfter = false)
        : ColumnMap(column, Source::Field, form, field) {
        lineBreak = breakAfter;
    }
    // Builds a column whose value is not read from the table; Source::Supplied columns take their
    // value from the list the command passes with each record.
    CustomerColumn(const char* column, Source source, ValueForm form) : ColumnMap(column, source, form) {}
};

// The form names of this table.
struct F {
    // The accent-quoted key form: the customer code is written quoted even when it is empty.
    static constexpr auto AlwaysText = ValueForm::KeyAccented;
    static constexpr auto Text = ValueForm::Text;
    static constexpr auto FreeText = ValueForm::FreeText;
    static constexpr auto NumberDot = ValueForm::NumberDot;
    static constexpr auto DateMonthFirst = ValueForm::DateMonthFirst;
};

// The entry order is the column order of the statement. The three Supplied entries at the end
// receive, in this order, the values passed to executeRecord by importCustomers: zone, flag,
// warning text.
const ColumnMaps& customerColumns() {
    static const std::vector<CustomerColumn> table = {
        {"CODICE", "Codice", F::AlwaysText},
        {"CONTO", "Conto", F::FreeText},
        {"RAGSOC", "RagSoc", F::FreeText, true},
        {"DESCRIZIONESINTETICA", "DescrizioneSintetica", F::FreeText},
        {"NATURAGIURIDICA", "NaturaGiuridica", F::FreeText},
        {"INDIRIZZO", "Indirizzo", F::FreeText},
        {"CAP", "Cap", F::FreeText},
        {"CITTA", "Citta", F::FreeText},
        {"PROVINCIA", "Provincia", F::FreeText},
        {"NAZIONE", "Nazione", F::FreeText},
        {"CODICEPAESE", "CodicePaese", F::FreeText},
        {"TIPOPAESE", "TipoPaese", F::Text, true},
        {"TELEFONO1", "Telefono1", F::FreeText},
        {"TELEFONO2", "Telefono2", F::FreeText},
        {"FAX", "Fax", F::FreeText},
        {"PI", "Pi", F::FreeText},
        {"CF", "Cf", F::FreeText},
        {"PIESTERA", "PiEstera", F::FreeText, true},
        {"CODICEPAGAMENTO", "CodicePagamento", F::Text},
        {"CODICEBANCA", "CodiceBanca", F::Text},
        {"AGENTE", "Agente", F::Text},
        {"TIPOPREZZO", "TipoPrezzo", F::Text},
        {"PERCSCONTO", "PercSconto", F::NumberDot, true},
        {"ALLEGATOIVA", "AllegatoIva", F::Text},
        {"MODELLO101", "Modello101", F::Text},
        {"NUMPROTLETTESIVA", "NumProtLettEsIva", F::Text},
        {"DATALETTESIVA", "DataLettEsIva", F::DateMonthFirst},
        {"NUMPROTINTLETTESIVA", "NumProtIntLettEsIva", F::Text},
        {"DATAREGLETTESIVA", "DataRegLettEsIva", F::DateMonthFirst, true},
        {"TIPOIVA", "TipoIva", F::Text},
        {"CODIVAABITUALE", "CodIvaAbituale", F::Text},
        {"SPESEINCASSO", "SpeseIncasso", F::Text},
        {"NOTE", "Note", F::FreeText},
        {"NUMEROFATTURE", "NumeroFatture", F::Text},
        {"SALDO", "Saldo", F::NumberDot},
        {"CONTROPARTITAABITUALE", "ControPartitaAbituale", F::FreeText},
        {"DATAULTIMOAGGIORNAMENTO", "DataUltimoAggiornamento", F::DateMonthFirst, true},
        {"DESCRIZIONEBANCA", "DescrizioneBanca", F::FreeText},
        {"CODICEBANCAABI", "CodiceBancaABI", F::FreeText},
        {"CODICESPORTELLOCAB", "CodiceSportelloCAB", F::FreeText},
        {"NCONTOCORRENTE", "NContoCorrente", F::FreeText},
        {"CLASSIFICAZIONE1", "Classificazione1", F::FreeText},
        {"CLASSIFICAZIONE2", "Classificazione2", F::FreeText, true},
        {"DRAGSOC1", "DRagSoc1", F::FreeText},
        {"DINDIRIZZO1", "DIndirizzo1", F::FreeText},
        {"DCAP1", "DCap1", F::FreeText},
        {"DCITTA1", "DCitta1", F::FreeText},
        {"DPROVINCIA1", "DProvincia1", F::FreeText},
        {"DNAZIONE1", "DNazione1", F::FreeText},
        {"DCODICEPAESE1", "CodicePaese1", F::FreeText},
        {"DTIPOPAESE1", "DTipoPaese1", F::FreeText, true},
        {"DRAGSOC2", "DRagSoc2", F::FreeText},
        {"DINDIRIZZO2", "DIndirizzo2", F::FreeText},
        {"DCAP2", "DCap2", F::FreeText},
        {"DCITTA2", "DCitta2", F::FreeText},
        {"DPROVINCIA2", "DProvincia2", F::FreeText},
        {"DNAZIONE2", "DNazione2", F::FreeText},
        {"DCODICEPAESE2", "CodicePaese2", F::FreeText},
        {"DTIPOPAESE2", "DTipoPaese2", F::FreeText, true},
        {"VETTOREABITUALE", "VettoreAbituale", F::FreeText},
        {"INFO1", "Info1", F::FreeText},
        {"INFO2", "Info2", F::NumberDot},
        {"INFO3", "Info3", F::Text},
        {"INFO4", "Info4", F::Text},
        {"INFO5", "Info5", F::Text},
        {"INFO6", "Info6", F::NumberDot},
        {"INFO7", "Info7", F::NumberDot},
        {"INFO8", "Info8", F::NumberDot, true},
        {"INFO9", "Info9", F::FreeText},
        {"INFO10", "Info10", F::FreeText},
        {"INFO11", "Info11", F::FreeText},
        {"INFO12", "Info12", F::FreeText},
        {"INFO13", "Info13", F::FreeText},
        {"CIN", "Cin", F::Text, true},
        {"EMAIL", "EMail", F::FreeText},
        {"CODICEIBAN", "CodiceIBAN", F::FreeText},
        {"MAILFATTURAZIONE", "MailFatturazione", F::FreeText},
        {"MAILORDINI", "MailOrdini", F::FreeText, true},
        // Supplied by the command from its options.
        {"ZONA", Source::Supplied, F::FreeText},
        {"SEGNALAZIONE", Source::Supplied, F::Text},
        {"TESTOSEGNALAZIONE", Source::Supplied, F::FreeText},
    };
    // Copied once into plain ColumnMaps and kept static, so callers may hold the returned
    // reference for the life of the program.
    static const ColumnMaps c(table.begin(), table.end());
    return c;
}

// The supplier statement up to its values and, per column, the legacy field
// position it takes.
constexpr const char* kSupplierInsert =
    "INSERT INTO FORNITO (CODICE, CONTO, RAGSOC, DESCRIZIONESINTETICA, NATURAGIURIDICA, INDIRIZZO, CAP, CITTA, "
    "PROVINCIA, NAZIONE, CODICEPAESE, TIPOPAESE, TELEFONO1, TELEFONO2, FAX, PI, CF, PIESTERA,\n"
    "CODICEPAGAMENTO, CODICEBANCA, ALLEGATOIVA, MODELLO102, CODIVAABITUALE, NUMEROFATTURE, SALDO, "
    "CONTROPARTITAABITUALE, DATAULTIMOAGGIORNAMENTO, DESCRIZIONEBANCA, CODICEBANCAABI, CODICESPORTELLOCAB, \n"
    "NCONTOCORRENTE, ESISTERITENUTAACC, CLASSIFICAZIONE1, CLASSIFICAZIONE2, DRAGSOC1, DINDIRIZZO1, DCAP1, DCITTA1, "
    "DPROVINCIA1, DNAZIONE1, DCODICEPAESE1,DTIPOPAESE1, DRAGSOC2, DINDIRIZZO2, DCAP2, DCITTA2,\n"
    "DPROVINCIA2, DNAZIONE2, DCODICEPAESE2, DTIPOPAESE2, NOTE, INFO1, INFO2, INFO3, INFO4, INFO5, INFO6, INFO7, "
    "INFO8, INFO9, INFO10, INFO11, CIN, EMAIL, CODICEIBAN, MAILFATTURAZIONE, MAILORDINI) VALUES(";
// Derived from the ranges in supplierPositions: 24 (0..23) + 1 (31) + 41 (39..79) + 1 (80) = 67.
// This equals the 67 column names in kSupplierInsert, which pair with the positions in order.
constexpr int kSupplierColumns = 67;
// The only position sent as plain free text; every other supplier position uses the converted
// form.
constexpr int kMailOrdiniPosition = 80;  // written without the date test

// k must end equal to kSupplierColumns. The static_assert below checks only that the last slot
// holds MAILORDINI, so changing a range needs the count changed with it.
constexpr std::array<int, kSupplierColumns> supplierPositions() {
    std::array<int, kSupplierColumns> p{};
    int k = 0;
    for (int i = 0; i <= 23; ++i) p[k++] = i;  // CODICE .. NUMEROFATTURE
    // Positions 24..30 and 32..38 are not read; SALDO comes from position 31.
    p[k++] = 31;                               // SALDO
    for (int i = 39; i <= 79; ++i) p[k++] = i;  // CONTROPARTITAABITUALE .. MAILFATTURAZIONE
    p[k++] = kMailOrdiniPosition;             // MAILORDINI
    return p;
}
constexpr auto kSupplierPositions = supplierPositions();
// Positions 0..31 must exist, so a table with fewer than 32 fields is refused before anything is
// written.
constexpr int kSupplierFieldsRequired = 32;  // every field up to SALDO
static_assert(kSupplierPositions.back() == kMailOrdiniPosition);

// Each position a converted value (a date field through ReturnSQLDate, any
// other as free text); MAILORDINI as free text without the date test. A
// position the legacy table does not have reads as empty.
ColumnMaps supplierColumns() {
    // Column names stay empty because the statement's column list comes whole from
    // kSupplierInsert; only the position and the form of each value are set here.
    ColumnMaps c;
    for (int p : kSupplierPositions) {
        c.push_back(ColumnMap("", Source::Position,
                              p == kMailOrdiniPosition ? ValueForm::FreeText : ValueForm::Converted)
                        .at(p));
    }
    return c;
}

InsertWriter supplierWriter() {
    // onMissing(Empty) makes a position beyond the table's field count read as empty. This lets a
    // FORNITO table with anywhere from 32 to 81 fields import with the same writer.
    return InsertWriter("FORNITO", supplierColumns(),
                        InsertOptions().withHead(kSupplierInsert).onMissing(MissingField::Empty));
}

// The start code as a number; nullopt when the field is empty. False (after
// the message) when it is not a whole number.
bool startCode(RunHost& host, const std::string& text, std::optional<long long>& value) {
    // Cleared first, so the caller sees nullopt both for an empty field and after a failure.
    value.reset();
    if (text.empty()) return true;
    // A nullopt from textToInt means the text is not a whole number; this is reported and makes
    // the caller return before any table is opened.
    value = textToInt(TogliZeriIniziali(text));
    if (value) return true;
    const std::string msg = notWholeNumberMessage("Il codice di partenza", text);
    host.logAppend(msg);
    host.ui().error(msg);
    return false;
}

// Whether a legacy record passes the start code; nullopt (after the message)
// when its code is not a whole number.
std::optional<bool> passesStartCode(RunHost& host, const std::optional<long long>& start, const std::string& code,
                                    std::string_view what) {
    // With no start code, every record passes.
    if (!start) return true;
    auto n = textToInt(code);
    // The comparison is inclusive: with start 100, code "100" passes and "99" is skipped. The
    // record's code goes to textToInt as it stands.
    if (n) return *n >= *start;
    const std::string msg = notWholeNumberMessage(what, code);
    host.logAppend(msg);
    host.ui().error(msg);
    return std::nullopt;
}

}  // namespace

void importCustomers(RunHost& host, const CustomerOptions& options) {
    // The customer import keeps the library's decimal separator (its numbers
    // get "." value by value); the run restores the one it found at its end.
    const char separator = formatSettings().decimalSeparator;
    // The separator is read before the run is built and written back right after, undoing whatever
    // the run's construction sets, for this import only.
    TolerantImport run(host);
    formatSettings().decimalSeparator = separator;

    std::optional<long long> start;
    if (!startCode(host, options.startCode, start)) return;

    legacy::Table table;
    if (!run.openLegacy(table, legacyFolder(run.session(), "CLIENTI"), "CLIENTI.DB", "CLIENTI")) {
        host.ui().warning("Impossibile avviare l'elaborazione");
        return;
    }
    const auto total = table.recordCount();
    std::vector<int> code;
    // The customer code is needed for the start-code test; code[0] is its field index.
    if (!findFields(host, table, "CLIENTI", {"Codice"}, code)) return;
    // A field the legacy table lacks reads as empty.
    InsertWriter row("CLIENTI", customerColumns(), InsertOptions().onMissing(MissingField::Empty));
    row.bindTable(table);
    // fieldIndex may be negative when the table lacks the field; the text lambda turns that into
    // an empty string, so an enabled option on such a table gives an empty zone or warning.
    const int info12 = table.fieldIndex("Info12");
    const int class1 = table.fieldIndex("Classificazione1");
    auto text = [&](int i) { return i < 0 ? std::string() : table.text(i); };

    int refused = 0;
    long long records = 0;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        auto passes = passesStartCode(host, start, table.text(code[0]), "Il codice cliente");
        if (!passes) return;  // rolled back: nothing of this run stays
        if (*passes) {
            const Supplied zone = options.info12ToZone ? Supplied{text(info12)} : Supplied{};
            const std::string warning = options.class1ToWarning ? text(class1) : std::string();
            // The flag is "1" only when there is warning text. For example, Classificazione1 "VIP"
            // gives flag "1" and text "VIP", while an empty classification leaves both empty.
            const Supplied flagged = warning.empty() ? Supplied{} : Supplied{"1"};
            // A refusal is counted and the loop goes on, so every failing customer is logged
            // before the run is abandoned.
            if (!run.executeRecord(row, table, {zone, flagged, warning})) ++refused;
        }
        run.progress(++records, total);
    }
    // Even one refusal abandons the run, so no customer of this run is saved.
    if (refused > 0) {
        run.abandon();
        const std::string msg = "Importazione clienti non completata: " + std::to_string(refused) +
                                (refused == 1 ? " cliente rifiutato" : " clienti rifiutati") +
                                " (vedere il registro). Nessun cliente è stato salvato.";
        host.logAppend(msg);
        host.ui().error(msg);
        return;
    }
    run.finish("Elaborazione completata");
}

void importSuppliers(RunHost& host, const std::string& startCodeText) {
    TolerantImport run(host);
    std::optional<long long> start;
    if (!startCode(host, startCodeText, start)) return;

    legacy::Table table;
    // A table that cannot be opened ends the command before the layout check.
    if (!run.openLegacy(table, legacyFolder(run.session(), "FORNITO"), "FORNITO.DB", "FORNITO")) return;
    const auto total = table.recordCount();
    const int fields = table.fieldCount();
    InsertWriter row = supplierWriter();
    // The fields are read by position: a table of another layout would be
    // written as empty suppliers. Those after SALDO came with later versions
    // and read as empty when the table does not have them.
    if (fields < kSupplierFieldsRequired) {
        const std::string msg = "La tabella FORNITO non ha la struttura attesa: ha " + std::to_string(fields) +
                                " campi, ne servono almeno " + std::to_string(kSupplierFieldsRequired) +
                                ". Nessun fornitore importato.";
        run.abandon();
        host.logAppend(msg);
        host.ui().error(msg);
        return;
    }
    row.bindTable(table);
    long long records = 0;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        // Position 0 is CODICE, the first entry of kSupplierPositions.
        const std::string supplierCode = fields > 0 ? table.text(0) : std::string();
        auto passes = passesStartCode(host, start, supplierCode, "Il codice fornitore");
        // A code that is not a whole number ends the command at that record, without finish.
        if (!passes) return;
        // The result is not checked: a failing supplier is left to the run's tolerant handling and
        // the loop moves on.
        if (*passes) run.executeRecord(row, table);
        run.progress(++records, total);
    }
    run.finish();
}

// Deletes every customer row; there is no start-code filter.
void resetCustomers(RunHost& host) { resetTables(host, {"DELETE FROM CLIENTI"}); }
void resetSuppliers(RunHost& host) { resetTables(host, {"DELETE FROM FORNITO"}); }

}  // namespace brivona::importbde
