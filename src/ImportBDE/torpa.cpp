// Commands of the Torpa page (see ImportBDE/torpa.h).
//
// Customers and the family of executed treatments, instalments and services
// are tolerant imports: a refused statement is logged with its values and the
// run goes on. Invoices and treatment plans are documents: a header with its
// rows goes in whole or not at all (one unit each), a refused statement is
// also saved to "errore.sql" and reported by a message, and a document
// already present is not imported twice. Every run commits once at its end,
// on the connection it writes to, or rolls back all it wrote.
#include "ImportBDE/torpa.h"

#include <cctype>
#include <functional>
#include <optional>

#include "contract/column_map.h"
#include "ImportBDE/commands.h"
#include "ImportBDE/documents.h"
#include "ImportBDE/form_import.h"
#include "contract/value_forms.h"
#include "contract/run.h"
#include "common/format.h"
#include "common/helpers.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::importbde::torpa {
using namespace brivona::contract;

// --- Pure rules ------------------------------------------------------------------

namespace {

// The characters of a UTF-8 text from `first` (from 0), at most `count`.
std::string utf8Mid(const std::string& text, size_t first, size_t count) {
    // Measures the first `first` characters in bytes through utf8Left, then takes `count`
    // characters from that byte offset. This keeps the cut on whole multi-byte characters, which a
    // plain substr could split.
    const std::string before = utf8Left(text, first);
    return utf8Left(std::string_view(text).substr(before.size()), count);
}

// Accepts an optional leading sign, then digits with at most one point, and needs at least one
// digit. "1.", ".5" and "-3" pass; "", "-", "." and "1.2.3" fail. A second point returns false at
// once.
bool isNumber(const std::string& s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) {
            digits = true;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

}  // namespace

// Upper-cases the code first so the 'Z' test also holds for lower-case input. An empty code
// returns the default Birthplace without any further test.
Birthplace birthplaceOf(const std::string& taxCode) {
    const std::string code = toUpper(taxCode);
    if (code.empty()) return {};
    const size_t length = utf8Length(code);
    // Under five characters there is no place to cut out. For example, the three-character "ABC"
    // comes back as TooShort with no cadastral text.
    if (length < 5) return {Birthplace::Kind::TooShort, {}};
    // Takes the four characters that end one before the last. For a 16-character code, length 16
    // gives first 11 and count 4, the characters in positions 11 to 14 from 0. Since length is at
    // least 5, `place` always holds four characters, so front() below is never called on an empty
    // string.
    const std::string place = utf8Mid(code, length - 5, 4);
    // Only a place beginning with 'Z' is Abroad and carries its cadastral text. Any other place
    // returns the default Birthplace with no text.
    if (place.front() != 'Z') return {};
    return {Birthplace::Kind::Abroad, place};
}

// Reads the amount after the first "E." in the text. Thousands points are dropped and the decimal
// comma becomes a point. For example, "FT N. 12 E. 1.234,50" gives " 1.234,50", then " 1234,50",
// then " 1234.50", and trimmed "1234.50". No "E.", or a remainder that isNumber refuses, gives
// nullopt.
std::optional<std::string> referenceAmount(const std::string& description) {
    const auto p = description.find("E.");
    if (p == std::string::npos) return std::nullopt;
    // The points are removed before the comma is replaced. The other order would delete the
    // decimal point just made.
    std::string amount = replaceAll(replaceAll(description.substr(p + 2), ".", ""), ",", ".");
    amount = trim(amount);
    if (!isNumber(amount)) return std::nullopt;
    return amount;
}

// Flips the sign as text, so the digits are never parsed or rounded. "-5" gives "5", "+5" gives
// "-5" and "5" gives "-5". An empty text gives "-".
std::string negated(const std::string& number) {
    if (startsWith(number, "-")) return number.substr(1);
    if (startsWith(number, "+")) return "-" + number.substr(1);
    return "-" + number;
}

// --- Commands --------------------------------------------------------------------

namespace {

constexpr const char* kTorpaFolder = "Directory di lavoro Torpa";

// "Directory di lavoro Torpa" + folder; the parameter should end with a
// separator, one is added when it does not.
std::string torpaFolder(const TTabXForm& session, std::string_view folder) {
    // The base folder is the session value stored under kTorpaFolder. When that value is empty,
    // the result is the archivePart alone, with no separator added.
    std::string base = session.GetV(kTorpaFolder);
    // Adds a backslash only when the base ends in neither '\\' nor '/'. "C:\\Torpa" thus becomes
    // "C:\\Torpa\\", while "C:\\Torpa\\" stays as it is.
    if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
    return base + archivePart(folder);
}

// The second archive must be connected before anything is read: without it
// every statement would fail.
bool secondArchiveConnected(RunHost& host) {
    // The second archive is IBDatabase4. When it is not connected, the message is both logged and
    // shown, and the caller stops before reading any record.
    if (host.session().IBDatabase4.connected()) return true;
    const std::string msg =
        "Archivio di destinazione non collegato: impostare il parametro \"Archivio Vastrel\" (o \"Archivio arcst\") "
        "nel brivouser";
    host.logAppend(msg);
    host.ui().error(msg);
    return false;
}

// A statement of a document that failed, as this page reports it: saved to
// "errore.sql" in the current folder (the last one only), values rendered
// in, and `message` shown.
void reportFailed(TolerantImport& run, RowWriter& writer, const fb::Params& params, const std::string& message) {
    // Stays null when preparing the statement throws fb::Error. In that case statementLines gets
    // only the SQL text and the parameters to render.
    fb::Statement* prepared = nullptr;
    try {
        prepared = &writer.statement(run);
    } catch (const fb::Error&) {
    }
    // Written whether or not the statement could be prepared. A later failure in the same folder
    // writes over the earlier one.
    saveFailedStatement("errore.sql", statementLines(prepared, writer.sql(), params));
    run.host().ui().warning(message);
}

// Executes one statement of a document; a refusal is logged under `message`
// with the statement's lines and reported (reportFailed). Once a statement of
// the document failed, the rest of it is not run (the document's unit).
bool executeReported(TolerantImport& run, RowWriter& writer, const fb::Params& params, const std::string& message) {
    // Once the unit has failed, the statement is neither run nor reported again, so a document's
    // first failure is the one saved in errore.sql.
    if (run.unitFailed()) return false;
    if (run.execute(writer, params, message)) return true;
    reportFailed(run, writer, params, message);
    return false;
}

// The run of a command reads its records through this: a record whose value
// cannot be read is logged and left out; the rest of the run goes on.
template <class Body>
void guardedRecord(TolerantImport& run, Body body) {
    // Only legacy::Error is caught, so a read failure costs just this record. Any other exception
    // leaves the record loop.
    try {
        body();
    } catch (const legacy::Error& e) {
        run.host().logAppend(std::string("Record non letto: ") + e.what());
        run.recordRejected();
    }
}

// --- Customers -----------------------------------------------------------------------

constexpr const char* kCustomersHead =
    "INSERT INTO CLIENTI(CODICE,RAGSOC,PFCOGNOME,PFNOME,\n"
    "INDIRIZZO,\n"
    "CAP,CITTA,PROVINCIA,CODICEPAESE,CF,\n"
    "TELEFONO1,TELEFONO2,FAX,\n"
    "NOTE,\n"
    "DRAGSOC1,DINDIRIZZO1,DCAP1,\n"
    "DCITTA1,DPROVINCIA1,\n"
    "EMAIL) VALUES(";

// Gives one map per CLIENTI column, in the order of kCustomersHead: 20 columns, four of them
// Supplied. The Supplied columns take their values in order from the four-entry array built in
// importCustomers. Adding or moving a column here needs the same change in both places.
ColumnMaps customerColumns() {
    auto field = [](const char* name) { return ColumnMap("", Source::Field, ValueForm::FreeText, name); };
    auto supplied = [] { return ColumnMap("", Source::Supplied, ValueForm::KeyAccented); };
    return {
        supplied(),                   // CODICE: RiempiZeri of Codice
        supplied(),                   // RAGSOC: Cognome Nome
        field("Cognome"),    field("Nome"),      field("Indirizzo"), field("Cap"),
        field("Localita"),   field("Provincia"),
        supplied(),                   // CODICEPAESE
        field("CodiceFiscale"), field("TelAb"),  field("TelCel"),    field("TelFax"),
        field("Note"),
        supplied(),                   // DRAGSOC1: PCognome PNome
        field("PIndirizzo"), field("PCap"),      field("PLocalita"), field("PProvincia"),
        field("Mail"),
    };
}

// Uses the run's default transaction. There is no second-archive check, since customers go to the
// company database.
void importCustomers(TFormImport& form) {
    TolerantImport run(form);
    legacy::Table table;
    const std::string folder = torpaFolder(run.session(), "standard\\CLIENTI");
    if (!run.openLegacy(table, folder, "CLIENTI.DB", "CLIENTI")) {
        form.ui().warning("Impossibile avviare l'elaborazione");
        return;
    }
    // The fields every customer needs; the others may be missing (NULL).
    std::vector<int> f;
    // Only these six fields are looked up by name. The indexes land in `f` in this order, which
    // the enum below names.
    if (!findFields(form, table, "CLIENTI", {"Codice", "Cognome", "Nome", "CodiceFiscale", "PCognome", "PNome"}, f))
        return;
    enum { Codice, Cognome, Nome, CodiceFiscale, PCognome, PNome };
    // With MissingField::Empty, a mapped field absent from the table does not stop the run; the
    // column gets its empty form.
    InsertWriter writer("CLIENTI", customerColumns(),
                        InsertOptions().withHead(kCustomersHead).onMissing(MissingField::Empty));
    writer.bindTable(table);
    // Fetched through run.statement on each call with the same SQL, so one text serves every
    // customer's lookup.
    const std::string countrySql = "SELECT NAZIONE FROM CODICIPAESI\nWHERE CODATECO=?";

    // The country of a customer.
    auto country = [&](const std::string& taxCode, const std::string& code) -> std::string {
        // A TooShort code is logged and defaults to "IT", and the Italy kind also gives "IT". Any
        // other kind is looked up in CODICIPAESI by its cadastral text, for example "Z404".
        const Birthplace place = birthplaceOf(taxCode);
        if (place.kind == Birthplace::Kind::TooShort) {
            form.logAppend("Codice fiscale troppo corto per ricavare il paese di nascita: \"" + taxCode +
                           "\" (cliente " + code + "), paese IT");
            return "IT";
        }
        if (place.kind == Birthplace::Kind::Italy) return "IT";
        // The lookup is closed after reading at most one row, so the same statement can run again
        // for the next customer.
        fb::Statement& lookup = run.statement(countrySql);
        lookup.execute({place.cadastral});
        std::string nation = lookup.next() ? lookup.asString(0) : std::string();
        lookup.close();
        // An unknown cadastral code is logged, and the customer is still written with an empty
        // country.
        if (nation.empty()) form.logAppend("Codice paese non trovato: " + place.cadastral);
        return nation;
    };

    // Read once before the loop, so progress is measured against the count at the start.
    const auto total = table.recordCount();
    long long done = 0;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        // Reading a field inside this body can throw legacy::Error. The record is then logged and
        // rejected, and the loop goes on to the next one.
        guardedRecord(run, [&] {
            const std::string code = table.text(f[Codice]);
            // Order matters: CODICE, RAGSOC, CODICEPAESE and DRAGSOC1, the Supplied columns of
            // customerColumns in sequence. RAGSOC joins Cognome and Nome with one space, and
            // CODICE is RiempiZeri of the code with 5.
            const Supplied values[] = {
                RiempiZeri(code, 5),
                table.text(f[Cognome]) + " " + table.text(f[Nome]),
                country(table.text(f[CodiceFiscale]), code),
                table.text(f[PCognome]) + " " + table.text(f[PNome]),
            };
            // A refused statement does not throw here. Its result is not checked, so the next
            // customer is written anyway.
            run.execute(writer, writer.values(table, values));
        });
        run.progress(++done, total);
    }
    run.finish("Elaborazione completata");
}

// --- Executed treatments, instalments, services (second archive) ------------------

struct ArchiveMember {
    // The name of the page button that runs this member; registerTorpaCommands adds one button per
    // member.
    const char* button;
    const char* caption;
    const char* table;  // legacy table and its folder under "standard"
    const char* head;
    const char* target;
    // Fills the first column, ID, from the generator. The `fields` follow it in column order, so
    // `head` must list ID first and then exactly these fields.
    const char* generator;
    std::vector<std::pair<const char*, ValueForm>> fields;  // in column order after ID
};

// The three members live in a static vector that is never changed after it is built. This is why
// registerTorpaCommands can keep pointers to its elements inside the button callbacks.
const std::vector<ArchiveMember>& archiveMembers() {
    constexpr auto A = ValueForm::KeyAccented;  // accent-quoted
    constexpr auto T = ValueForm::FreeText;     // accent-quoted or NULL
    constexpr auto D = ValueForm::SqlDate;      // date or NULL
    // The A, T and D letters set how each field's value is rendered in the SQL. Member order is
    // the order in which the buttons are added.
    static const std::vector<ArchiveMember> members = {
        {"ButtonTorpaImportEseguito", "Import Eseguito", "ESEGUITO",
         "INSERT INTO T_ESEGUITO(ID, CODICEPAZIENTE, DATAPRESTAZIONE, CODICEPRESTAZIONE, DENTE, \n"
         "PREZZOPRESTAZIONE, QUANTITA, NOMEPRESTAZIONE, CICLODICURA, LIVELLOTARIFFA, DATAAPPUNTAMENTO, \n"
         "ORAAPPUNTAMENTO, CODICEPREVENTIVO, ORAINIZIO, ORAFINE, NPOLTRONA, MINUTIDOTTORE, MINUTIASSISTENTE, \n"
         "CODICEOPERATORE, NOTEPRESTAZIONE, ESISTENOTA, VALUTA) VALUES(",
         "T_ESEGUITO", "ID_T_ESEGUITO_COUNTER",
         {{"CodicePaziente", A},   {"DataPrestazione", D}, {"CodicePrestazione", A}, {"Dente", T},
          {"PrezzoPrestazione", T}, {"Quantita", T},       {"NomePrestazione", T},   {"CicloDiCura", T},
          {"LivelloTariffa", T},   {"DataAppuntamento", D}, {"OraAppuntamento", T},  {"CodicePreventivo", T},
          {"OraInizio", T},        {"OraFine", T},          {"NPoltrona", T},        {"MinutiDottore", T},
          {"MinutiAssistente", T}, {"CodiceOperatore", T},  {"NotePrestazione", T},  {"EsisteNota", T},
          {"Valuta", T}}},
        {"ButtonTorpaImportRate", "Import Rate", "RATE",
         "INSERT INTO T_RATE(ID, CODICECLIENTE, DATARATA, NUMERORATA, PIANOPAGAMENTO, PAGATO, \n"
         "NUMEROPARCELLA, MOTIVORATA, CICLODICURA, STATOCICLODICURA, CODICEINTERNOPARCELLA, TIPOPIANO, NOTE) VALUES(",
         "T_RATE", "ID_T_RATE_COUNTER",
         {{"CodiceCliente", A}, {"DataRata", D}, {"NumeroRata", T}, {"PianoPagamento", T}, {"Pagato", T},
          {"NumeroParcella", T}, {"MotivoRata", T}, {"CicloDiCura", T}, {"StatoCicloDiCura", T},
          {"CodiceInternoParcella", T}, {"TipoPiano", T}, {"Note", T}}},
        {"ButtonTorpaImportPrestazioni", "Import Prestazioni", "PRESTAZ",
         "INSERT INTO T_PRESTAZ(ID, CODICE, DATAULTIMOAGGIORNAMENTO, CODICEOPERATOREPRINCIPALE, GRUPPOPRESTAZIONE, \n"
         "NOMEPRESTAZIONE, NUMEROSEDUTE, NUMEROOPERAZIONI, PREZZOBASE, PREZZO1, PREZZO2, PREZZO3, TEMPOTOTPRESTAZPERS, \n"
         "TEMPOTOTPRESTAZ, ODOORTO, SIMBOLO, ORD) VALUES(",
         "T_PRESTAZ", "ID_T_PRESTAZ_COUNTER",
         {{"Codice", A}, {"DataUltimoAggiornamento", D}, {"CodiceOperatorePrincipale", T},
          {"GruppoPrestazione", T}, {"NomePrestazione", T}, {"NumeroSedute", T}, {"NumeroOperazioni", T},
          {"PrezzoBase", T}, {"Prezzo1", T}, {"Prezzo2", T}, {"Prezzo3", T}, {"TempoTotPrestazPers", T},
          {"TempoTotPrestaz", T}, {"OdoOrto", T}, {"Simbolo", T}, {"Ord", T}}},
    };
    return members;
}

void importArchiveMember(TFormImport& form, const ArchiveMember& member) {
    // Writes through IBTransaction4, the second archive. Every statement of the run goes there,
    // and its commit or rollback happens at finish.
    TolerantImport run(form, form.Sessione.IBTransaction4);
    legacy::Table table;
    const std::string name = member.table;
    const std::string folder = torpaFolder(run.session(), "standard\\" + name);
    // The legacy table is opened before the connection check. A failure to open shows only the
    // warning here.
    if (!run.openLegacy(table, folder, name + ".DB", name)) {
        form.ui().warning("Impossibile avviare l'elaborazione");
        return;
    }
    // `form` is passed as the RunHost. When the archive is not connected, the run ends without
    // reading a record.
    if (!secondArchiveConnected(form)) return;
    // The generator map comes first, so each record takes the next generator value as its ID,
    // ahead of the fields in member order.
    ColumnMaps columns = {ColumnMap("", Source::Generator, ValueForm::Key, member.generator)};
    for (const auto& [field, valueForm] : member.fields) columns.emplace_back("", Source::Field, valueForm, field);
    // MissingField::Stop and logicalsAsDigits apply to all three members alike. A field listed in
    // `fields` but absent from the table stops the command at bindTable.
    InsertWriter writer(member.target, columns,
                        InsertOptions().withHead(member.head).onMissing(MissingField::Stop).logicalsAsDigits());
    // Binding checks that every mapped field exists in the table; a false result ends the command
    // with nothing written.
    if (!writer.bindTable(table, form, name)) return;

    const auto total = table.recordCount();
    long long done = 0;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        // Each record is read and executed tolerantly. A refused record is logged, and the loop
        // goes on.
        run.executeRecord(writer, table);
        run.progress(++done, total);
    }
    // Unused legacy connections are released only when finish reports success.
    if (run.finish("Elaborazione completata")) legacy::releaseUnusedConnections();
}

// --- Documents: invoices and treatment plans ------------------------------------------

// A document family of this page: its header and rows tables, the range of
// the page's fields, a generator per header, the already-present check.
struct DocumentTables {
    // Also the legacy file name, with ".DB" added, and the name used in log messages.
    const char* header;       // "FATTURE"
    const char* headerFolder; // under the Torpa folder
    const char* rows;         // "RIGHEF"
    const char* rowsFolder;
    const char* generator;
    // Its parameters come from presentKey, in the same order as the placeholders.
    const char* presentSql;  // counts documents of this date and number (and line)
    const char* what;        // "Fattura", "Commessa"
};

class DocumentImport {
public:
    // Builds its own TolerantImport on `transaction`, so all statements of the documents go to
    // that transaction.
    DocumentImport(TFormImport& form, fb::Transaction& transaction, const DocumentTables& tables)
        : form_(form), run_(form, transaction), tables_(tables) {}

    // The header's fields the command reads itself (checked before anything runs).
    std::vector<std::string_view> headerFields = {"CodiceInterno", "DataDocumento", "NumeroDocumento"};
    // Looked up after headerFields in open(). rowIndex keeps this order, which the commands' enums
    // rely on.
    std::vector<std::string_view> rowFields;
    // What each document does.
    std::function<bool(const Supplied& id)> rows;        // the rows of the current header; false: unit fails
    std::function<bool(const Supplied& id)> header;      // the header itself
    // Set by the command after open() and before importAll. alreadyPresent calls it on the current
    // header record.
    std::function<fb::Params()> presentKey;              // the values of presentSql
    // Both writers must be set before open(), which binds them without checking them for null.
    InsertWriter* headerWriter = nullptr;                // bound to the header table (MissingField::Stop)
    InsertWriter* rowsWriter = nullptr;

    // `headers` is the table importAll walks. `rowsTable` is re-ranged to one header's code at a
    // time.
    legacy::Table headers, rowsTable;
    // Indexes of headerFields and rowFields in their tables, found by open().
    std::vector<int> headerIndex, rowIndex;
    TolerantImport& run() { return run_; }

    // False when the run cannot start (logged and shown); the command ends.
    bool open(bool secondArchive);
    void importAll();

private:
    bool alreadyPresent();

    TFormImport& form_;
    TolerantImport run_;
    const DocumentTables& tables_;
};

// Reads the four filter edits that addTorpaFields adds. A date range is built only when a date
// edit holds something other than spaces, so number bounds alone select nothing.
bool DocumentImport::open(bool secondArchive) {
    const documents::Filters filters{form_.controlText("EditDataInizioDocTorpa"),
                                     form_.controlText("EditDataFineDocTorpa"),
                                     form_.controlText("EditNumInizioDocTorpa"),
                                     form_.controlText("EditNumFineDocTorpa")};
    const bool dates = !trim(filters.dateFrom).empty() || !trim(filters.dateTo).empty();
    documents::Selection selection;
    if (dates) {
        try {
            // Built before any table is opened, so a bad filter ends the command with both tables
            // untouched.
            selection = documents::rangeSelection(filters);
        } catch (const InvalidInput& e) {
            form_.logAppend(e.what());
            form_.ui().error(e.what());
            return false;
        }
    }
    struct Place {
        legacy::Table& table;
        std::string name, folder;
    };
    // Each table is closed before it is opened, so an earlier run's open table is not reused. A
    // failure closes it again, logs the folder and file, and ends the command.
    const Place places[] = {
        {headers, tables_.header, torpaFolder(run_.session(), tables_.headerFolder)},
        {rowsTable, tables_.rows, torpaFolder(run_.session(), tables_.rowsFolder)},
    };
    for (const auto& p : places) {
        try {
            p.table.close();
            p.table.open(p.folder, p.name + ".DB");
            // An empty index name is set before any range is applied, both the date range below
            // and the per-header ranges in importAll.
            p.table.setIndex("");
        } catch (const legacy::Error& e) {
            p.table.close();
            form_.logAppend(legacyOpenFailure(e, p.name, p.folder, p.name + ".DB"));
            form_.ui().error(e.what());
            return false;
        }
    }
    // Checked only for documents of the second archive, and only after both legacy tables have
    // opened.
    if (secondArchive && !secondArchiveConnected(form_)) return false;
    // headerFields begins with CodiceInterno, DataDocumento and NumeroDocumento, so
    // headerIndex[0], [1] and [2] are their positions, as importAll uses them.
    if (!findFields(form_, headers, tables_.header, headerFields, headerIndex)) return false;
    if (!findFields(form_, rowsTable, tables_.rows, rowFields, rowIndex)) return false;
    if (!headerWriter->bindTable(headers, form_, tables_.header)) return false;
    if (!rowsWriter->bindTable(rowsTable, form_, tables_.rows)) return false;
    // The range uses the selection built at the start of open(). When it cannot be set, the header
    // table is reported as not found and the command ends.
    if (dates) {
        try {
            headers.setRange(selection.from, selection.to);
        } catch (const legacy::Error& e) {
            form_.logAppend("La tabella " + std::string(tables_.header) + " non è stata trovata");
            form_.ui().error(e.what());
            return false;
        }
    }
    return true;
}

// Counts with presentSql on the current header's key. A count above 0 means the document was
// already imported, so the count alone is the answer.
bool DocumentImport::alreadyPresent() {
    fb::Statement& st = run_.statement(tables_.presentSql);
    st.execute(presentKey());
    const bool present = st.next() && st.asInt64(0) > 0;
    st.close();
    return present;
}

// The generator is read inside the run's transaction. An ID is taken only for headers that are not
// already present.
void DocumentImport::importAll() {
    fb::GeneratorReader ids(run_.transaction(), tables_.generator);
    const auto total = headers.recordCount();
    long long done = 0;
    for (headers.first(); !headers.eof(); headers.next()) {
        // headerIndex[2] and [1] are NumeroDocumento and DataDocumento. For example, "Fattura 125
        // del 03/04/2020" names the document in every log line about it.
        const std::string number = headers.text(headerIndex[2]);
        const std::string described =
            std::string(tables_.what) + " " + number + " del " + headers.text(headerIndex[1]);
        // An already-present header still counts as read and then as rejected. Its rows are not
        // walked, so they are not counted.
        if (alreadyPresent()) {
            run_.recordRead();
            form_.logAppend(described + " già presente: non importata");
            run_.recordRejected();
        } else {
            // One generator step per header, before its rows.
            const Supplied id = std::to_string(ids.next());
            const std::string code = headers.text(headerIndex[0]);
            // Limits rowsTable to the rows whose index value equals this header's CodiceInterno.
            // The rows callback then only sees this document's rows.
            rowsTable.setRange({legacy::Value{code}}, {legacy::Value{code}});
            // The header and its rows: in whole or not at all.
            Unit unit(run_);
            run_.recordRead();
            // The && skips the header when rows report a failure, so a header is never written
            // without all its rows.
            const bool whole = rows(id) && header(id);
            // unit.end decides whether the unit's statements stand. Only a false result adds the
            // "non importata" line to the log.
            if (!unit.end(whole)) form_.logAppend(described + " non importata");
        }
        run_.progress(++done, total);
    }
    // Commits or rolls back the whole run once, after all headers have been walked.
    if (run_.finish("Importazione completata")) legacy::releaseUnusedConnections();
}

// --- Invoices (company database) ---

constexpr const char* kInvoiceHead =
    "INSERT INTO FATTURE (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, TIPODOCUMENTO, FATTURAGENERATADAPROCEST, "
    "PROGRESSIVOFTELETTRONICA, LIVELLORIPETIZIONEEXPXML, LIVELLOINVIOESTERNO, OPERATORE, OPTRASMFTELETTRONICA, "
    "STATUSGENINVFTELETTRONICA, \n"
    "CODICECLIENTE, TOTALEIMPONIBILE, TOTALEMERCE, NETTOMERCE, IMPONIBILE1, PERCIVA1, CODIVA1, ESENZIONE1, IMPOSTA1, "
    "IMPONIBILE2, CODIVA2, ESENZIONE2, TOTALEIVA, ARTICOLO15A, TOTALEDOCUMENTO, NOTE, \n"
    "PERCRITACC, RITACC, TOTNETTODAPAGARE, REGISTRATO, STAMPATO, \n"
    "RAGSOCDEST, INDIRIZZODEST, CAPDEST, CITTADEST, PROVINCIADEST, SCARICATO) VALUES(";

// Gives 39 maps, one per column of kInvoiceHead, in order. The ten Supplied maps take, in
// sequence: ID, LINEA, TIPODOCUMENTO, CODICECLIENTE, ESENZIONE1, IMPONIBILE2, CODIVA2, ESENZIONE2,
// NOTE and RAGSOCDEST. These match the values built in the header callback of importInvoices.
ColumnMaps invoiceColumns() {
    auto field = [](const char* name, ValueForm form = ValueForm::FreeText) {
        return ColumnMap("", Source::Field, form, name);
    };
    auto supplied = [](ValueForm form = ValueForm::Key) { return ColumnMap("", Source::Supplied, form); };
    auto literal = [](const char* sql) { return ColumnMap("", Source::Literal, ValueForm::Key, sql); };
    // TotaleImponibile fills four columns in a row: TOTALEIMPONIBILE, TOTALEMERCE, NETTOMERCE and
    // IMPONIBILE1. TotaleImposta fills both IMPOSTA1 and TOTALEIVA, and Bollo goes to ARTICOLO15A.
    return {
        supplied(),                                     // ID
        supplied(),                                     // LINEA
        field("DataDocumento", ValueForm::SqlDateAlways),
        field("NumeroDocumento", ValueForm::KeyAccented),
        supplied(),                                     // TIPODOCUMENTO
        literal("1"),                                   // FATTURAGENERATADAPROCEST
        literal("NULL"), literal("NULL"), literal("NULL"), literal("NULL"), literal("NULL"), literal("NULL"),
        supplied(),                                     // CODICECLIENTE
        field("TotaleImponibile"), field("TotaleImponibile"), field("TotaleImponibile"), field("TotaleImponibile"),
        field("PercIva"),
        ColumnMap("", Source::Constant, ValueForm::Key, "10"),  // CODIVA1
        supplied(),                                     // ESENZIONE1
        field("TotaleImposta"),
        supplied(), supplied(), supplied(),             // IMPONIBILE2, CODIVA2, ESENZIONE2 (with Bollo)
        field("TotaleImposta"),
        field("Bollo"),
        field("TotaleDocumento"),
        supplied(ValueForm::FreeText),                  // NOTE
        field("PercRitAcc"), field("TotaleRitAcc"), field("TotaleDaPagare"),
        field("Registrata"), field("Stampata"),
        supplied(ValueForm::FreeText),                  // RAGSOCDEST
        field("PIndirizzo"), field("PCap"), field("PLocalita"), field("PProvincia"),
        literal("0"),                                   // SCARICATO
    };
}

// Gives one Supplied map for each of the seven RIGHE columns. Every row value, including the
// discount row, comes from the code rather than from a field of the table.
ColumnMaps invoiceRowColumns() {
    auto supplied = [](ValueForm form) { return ColumnMap("", Source::Supplied, form); };
    return {supplied(ValueForm::Key),      supplied(ValueForm::FreeText), supplied(ValueForm::FreeText),
            supplied(ValueForm::FreeText), supplied(ValueForm::FreeText), supplied(ValueForm::FreeText),
            supplied(ValueForm::Text)};
}

// The text of VAT code `code` (DESCRIZIONERIDOTTA), "" when there is none.
std::string exemptionText(TolerantImport& run, const char* code) {
    // Looks up the company database's CODIVA. A code with no row gives an empty text.
    fb::Statement& st = run.statement("SELECT DESCRIZIONERIDOTTA FROM CODIVA WHERE CODICE=?");
    st.execute({std::string(code)});
    std::string text = st.next() ? st.asString(0) : std::string();
    st.close();
    return text;
}

// Writes through IBTransaction1. A document is already present when LINEA, date and number all
// match.
void importInvoices(TFormImport& form) {
    static const DocumentTables tables = {
        "FATTURE", "standard\\FATTURE", "RIGHEF", "standard\\FATTURE\\RIGHEF", "IDFATTURECOUNTER",
        "SELECT COUNT(*) FROM FATTURE WHERE LINEA=? AND DATADOCUMENTO=? AND NDOCUMENTO=?", "Fattura"};
    // Before open(), the writers and the extra header fields must already be set, because open()
    // binds and looks them up.
    DocumentImport doc(form, form.Sessione.IBTransaction1, tables);
    InsertWriter header("FATTURE", invoiceColumns(),
                        InsertOptions().withHead(kInvoiceHead).onMissing(MissingField::Stop).logicalsAsDigits());
    InsertWriter row("RIGHE", invoiceRowColumns(),
                     InsertOptions().withHead("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, QUANTITA, DESCRIZIONE,\n"
                                              "PREZZOUNITARIO, IMPORTO, CODIVA) VALUES(")
                         .onMissing(MissingField::Stop));
    doc.headerWriter = &header;
    doc.rowsWriter = &row;
    // Appended after the three fixed fields, so CodiceCliente is at index 3 and ScontoIncondiz at
    // index 8, as the enum below numbers them.
    doc.headerFields.insert(doc.headerFields.end(),
                            {"CodiceCliente", "Note", "PCognome", "PNome", "Bollo", "ScontoIncondiz"});
    doc.rowFields = {"NRiga", "Quantita", "Descrizione", "PrezzoUnitario", "PrezzoTotale"};
    enum { CodiceInterno, DataDocumento, NumeroDocumento, CodiceCliente, Note, PCognome, PNome, Bollo, Sconto };
    enum { NRiga, Quantita, Descrizione, PrezzoUnitario, PrezzoTotale };
    TolerantImport& run = doc.run();
    // Passes false, so no second-archive check is made. When open() fails, nothing has been
    // executed.
    if (!doc.open(false)) return;

    const std::string linea = form.controlText("EditLineaFBFattureTorpa");
    const std::string tipo = form.controlText("EditTipoDocFBFattureTorpa");
    // Both texts are read once, before any document: vat10 goes to ESENZIONE1 and vat15 to
    // ESENZIONE2.
    const std::string vat10 = exemptionText(run, "10");
    const std::string vat15 = exemptionText(run, "15");
    const std::vector<int>& h = doc.headerIndex;
    const std::vector<int>& r = doc.rowIndex;

    // Its parameters follow presentSql in order: LINEA from the edit, the date through
    // ReturnSQLDate, and the number through SostituisciApici.
    doc.presentKey = [&] {
        return fb::Params{linea, ReturnSQLDate(doc.headers.text(h[DataDocumento])),
                          SostituisciApici(doc.headers.text(h[NumeroDocumento]))};
    };
    // Shared between the two callbacks. rows() stores the highest NRiga of the current document
    // here, and header() numbers the discount row after it.
    long long highest = 1;
    doc.rows = [&](const Supplied& id) {
        legacy::Table& t = doc.rowsTable;
        // Reset to 1 for each document. When no row number is above 1, the discount row is
        // numbered 2.
        highest = 1;
        bool whole = true;
        for (t.first(); !t.eof(); t.next()) {
            run.recordRead();
            std::vector<Supplied> values;
            bool built = true;
            try {
                const std::string nriga = t.text(r[NRiga]);
                const std::string description = t.text(r[Descrizione]);
                const std::string total = t.text(r[PrezzoTotale]);
                // An ordinary row is written from its own fields. An empty quantity becomes "1"
                // only when there is a total. An empty unit price takes the total. CODIVA is "10"
                // only when a total is present, and otherwise NULL.
                if (!startsWith(description, "FT N.")) {
                    std::string quantity = t.text(r[Quantita]);
                    if (quantity.empty() && !total.empty()) quantity = "1";
                    std::string price = t.text(r[PrezzoUnitario]);
                    if (price.empty()) price = total;
                    values = {id, nriga, quantity, description, price, total,
                              total.empty() ? Supplied{} : Supplied{"10"}};
                } else if (const auto amount = referenceAmount(description)) {
                    // The description is cut to its first 24 characters, and both price and amount
                    // are the negated reference amount. For example, "FT N. 7 E. 120,00" gives
                    // "120.00", written as "-120.00" with quantity "1".
                    values = {id, nriga, "1", utf8Left(description, 24), negated(*amount), negated(*amount), "10"};
                } else {
                    // Not written: errore.sql gets the row as it would have
                    // gone, with the text found in place of the amount.
                    form.logAppend("Impossibile estrarre importo da riga fattura " + description);
                    // The text after "E." is kept only so the saved row shows what was found. A
                    // row like this adds a failure to the unit even though nothing was executed.
                    const auto e = description.find("E.");
                    const std::string found = e == std::string::npos ? std::string() : trim(description.substr(e + 2));
                    const std::vector<Supplied> unread = {id, nriga, "1", utf8Left(description, 24), found, found, "10"};
                    reportFailed(run, row, row.values(t, unread), "Impossibile aggiungere riga");
                    run.recordRejected();
                    built = false;
                }
                // Runs for every row whose fields could be read, including rows whose amount could
                // not be taken. A non-numeric NRiga is left out of the maximum.
                if (const auto n = textToInt(trim(nriga)); n && *n > highest) highest = *n;
            } catch (const legacy::Error& e) {
                form.logAppend(std::string("Riga non letta: ") + e.what());
                run.recordRejected();
                built = false;
            }
            // The loop still walks every row of the document after a failure. executeReported then
            // refuses further rows once the unit has failed, but each one is still counted as
            // read.
            if (!built || !executeReported(run, row, row.values(t, values), "Impossibile aggiungere riga"))
                whole = false;
        }
        return whole;
    };
    doc.header = [&](const Supplied& id) {
        legacy::Table& t = doc.headers;
        // Reads ScontoIncondiz. A text that is not a number with '.' counts as 0, and no discount
        // row is written.
        const std::string discount = t.text(h[Sconto]);
        if (textToFloat(discount, '.').value_or(0.0) > 0) {
            // Uses the next row number after the highest, with quantity "1". The price and amount
            // are the discount with its sign flipped, so "15" is written as "-15". It is written
            // before the header, inside the same unit.
            const std::vector<Supplied> values = {id, std::to_string(highest + 1), "1", "SCONTO INCONDIZIONATO",
                                                  negated(discount), negated(discount), "10"};
            if (!executeReported(run, row, row.values(doc.rowsTable, values), "Impossibile aggiungere riga sconto"))
                return false;
        }
        // A non-empty Bollo sets IMPONIBILE2 to "2", CODIVA2 to "15" and ESENZIONE2 to vat15.
        // Without it, all three are NULL.
        const bool stamp = !t.text(h[Bollo]).empty();
        const std::string pnome = t.text(h[PNome]);
        // The order must follow the Supplied maps of invoiceColumns. RAGSOCDEST is "PCognome
        // PNome" only when PNome is not empty, and otherwise NULL.
        const std::vector<Supplied> values = {
            id,
            linea,
            tipo,
            RiempiZeri(t.text(h[CodiceCliente]), 5),
            vat10,
            stamp ? Supplied{"2"} : Supplied{},
            stamp ? Supplied{"15"} : Supplied{},
            stamp ? Supplied{vat15} : Supplied{},
            trim(t.text(h[Note]) + "\n"),
            pnome.empty() ? Supplied{} : Supplied{t.text(h[PCognome]) + " " + pnome},
        };
        return executeReported(run, header, header.values(t, values), "Impossibile salvare fattura");
    };
    doc.importAll();
}

// --- Treatment plans (second archive) ---

ColumnMaps planColumns() {
    auto field = [](const char* name, ValueForm form = ValueForm::FreeText) {
        return ColumnMap("", Source::Field, form, name);
    };
    // ID and CODICECLIENTE are the two Supplied maps. The header callback gives them in this
    // order.
    return {ColumnMap("", Source::Supplied, ValueForm::Key),  // ID
            field("DataDocumento", ValueForm::SqlDateAlways),
            field("NumeroDocumento", ValueForm::KeyAccented),
            ColumnMap("", Source::Supplied, ValueForm::Key),  // CODICECLIENTE
            field("TotalePrezzoBase"), field("TotaleDocumento"), field("StatoDocumento"), field("Note"),
            field("DurataPiano"), field("PeriodControlli")};
}

ColumnMaps planRowColumns() {
    // Only IDFATTURA is supplied. The other twelve columns are read from RIGHEC fields of the same
    // names.
    ColumnMaps c = {ColumnMap("", Source::Supplied, ValueForm::Key)};  // IDFATTURA
    for (const char* f : {"NRiga", "Quantita", "Dente", "CodicePrestazione", "CodiceOperatore", "Descrizione",
                          "PrezzoBase", "LivelloTariffa", "PrezzoUnitario", "PrezzoTotale", "CodiceGruppo", "Urgente"})
        c.emplace_back("", Source::Field, ValueForm::FreeText, f);
    return c;
}

// Plans are checked for presence on date and number only, in PREFATT, with no LINEA.
void importPlans(TFormImport& form) {
    static const DocumentTables tables = {
        "COMMESS", "standard\\COMMESS", "RIGHEC", "standard\\COMMESS\\RIGHEC", "IDPREFATTCOUNTER",
        "SELECT COUNT(*) FROM PREFATT WHERE DATAFATTURA=? AND NFATTURA=?", "Commessa"};
    // Writes through IBTransaction4, and open(true) requires the second archive to be connected.
    DocumentImport doc(form, form.Sessione.IBTransaction4, tables);
    InsertWriter header("PREFATT", planColumns(),
                        InsertOptions()
                            .withHead("INSERT INTO PREFATT (ID, DATAFATTURA, NFATTURA, CODICECLIENTE, \n"
                                      "TOTALEPREZZOBASE, TOTALEFATTURA, STATODOCUMENTO, NOTE, DURATAPIANO, "
                                      "PERIODCONTROLLI) VALUES(")
                            .onMissing(MissingField::Stop)
                            .logicalsAsDigits());
    InsertWriter row("PRERIGH", planRowColumns(),
                     InsertOptions()
                         .withHead("INSERT INTO PRERIGH (IDFATTURA, NRIGA, QUANTITA, DENTE, CODICEPRESTAZIONE, "
                                   "CODICEOPERATORE, DESCRIZIONE, PREZZOBASE,\n"
                                   "LIVELLOTARIFFA, PREZZOUNITARIO, IMPORTO, CODICEGRUPPO, URGENTE) VALUES(")
                         .onMissing(MissingField::Stop)
                         .logicalsAsDigits());
    doc.headerWriter = &header;
    doc.rowsWriter = &row;
    // Becomes headerIndex[3], as CodiceCliente in the enum below.
    doc.headerFields.push_back("CodiceCliente");
    enum { CodiceInterno, DataDocumento, NumeroDocumento, CodiceCliente };
    TolerantImport& run = doc.run();
    if (!doc.open(true)) return;
    const std::vector<int>& h = doc.headerIndex;

    // Its parameters follow presentSql: DATAFATTURA, then NFATTURA.
    doc.presentKey = [&] {
        return fb::Params{ReturnSQLDate(doc.headers.text(h[DataDocumento])),
                          SostituisciApici(doc.headers.text(h[NumeroDocumento]))};
    };
    doc.rows = [&](const Supplied& id) {
        legacy::Table& t = doc.rowsTable;
        bool whole = true;
        for (t.first(); !t.eof(); t.next()) {
            run.recordRead();
            std::string readingError;
            // Only IDFATTURA is supplied. A field that cannot be read is reported through
            // readingError instead of an exception.
            const fb::Params& params = row.values(t, {id}, &readingError);
            // A row that cannot be read is logged with its statement and the reading error, and is
            // not executed. It fails the document, so the unit drops it with its header.
            if (!readingError.empty()) {
                run.logFailure(row, params, "Impossibile aggiungere riga");
                form.logAppend(readingError);
                run.recordRejected();
                whole = false;
            } else if (!executeReported(run, row, params, "Impossibile aggiungere riga")) {
                whole = false;
            }
        }
        return whole;
    };
    doc.header = [&](const Supplied& id) {
        legacy::Table& t = doc.headers;
        // RiempiZeri of CodiceCliente with 5 goes to CODICECLIENTE. All other header columns come
        // from the fields mapped in planColumns.
        const std::vector<Supplied> values = {id, RiempiZeri(t.text(h[CodiceCliente]), 5)};
        return executeReported(run, header, header.values(t, values), "Impossibile salvare fattura");
    };
    doc.importAll();
}

// The page's own fields, beside the reference paths that Inizializzazione fills.
void addTorpaFields(TFormImport& form) {
    // Adds the four optional filters that DocumentImport::open reads by these same names. Leaving
    // both date edits empty imports every document.
    auto& c = form.controls();
    c.addDateEdit("EditDataInizioDocTorpa", "Data inizio doc. (opzionale):", "TabSheet15");
    c.addDateEdit("EditDataFineDocTorpa", "Data fine doc. (opzionale):", "TabSheet15");
    c.addEdit("EditNumInizioDocTorpa", "Num. inizio doc. (opzionale):", "TabSheet15");
    c.addEdit("EditNumFineDocTorpa", "Num. fine doc. (opzionale):", "TabSheet15");
}

}  // namespace

}  // namespace brivona::importbde::torpa

namespace brivona::importbde {

// Each callback keeps a reference to `form`, so the form must outlive the buttons it registers.
void registerTorpaCommands(TFormImport& form) {
    using namespace torpa;
    addTorpaFields(form);
    auto& c = form.controls();
    // The buttons are added in the order shown, with the three archive members between invoices
    // and plans.
    TFormImport& f = form;
    c.addButton("ButtonTorpaImportClienti", "Import Clienti", "TabSheet15", [&f] { importCustomers(f); });
    c.addButton("Button36", "Import Fatture", "TabSheet15", [&f] { importInvoices(f); });
    for (const auto& m : archiveMembers()) {
        // Points into the static vector from archiveMembers, so the pointer stays valid for as
        // long as the callback does.
        const ArchiveMember* member = &m;
        c.addButton(m.button, m.caption, "TabSheet15", [&f, member] { importArchiveMember(f, *member); });
    }
    c.addButton("ButtonTorpaImportCommesse", "Import commesse", "TabSheet15", [&f] { importPlans(f); });
}

}  // namespace brivona::importbde
