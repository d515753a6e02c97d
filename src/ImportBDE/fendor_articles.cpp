/*
 * Copies the legacy ANAMAG table of the Fendor archive into the article master ANAMAG and its
 * PROGMAG progress rows, and runs the smaller commands on the same archive: linking carcass
 * articles and copying or clearing the two classification tables. The column lists are built once
 * as static ColumnMaps and passed to InsertWriter and UpdateWriter objects. Each writer is bound
 * to the legacy table before the record loop starts. Each record is then looked up by its stored
 * code and extension to choose between the insert and the update. The article and progress
 * commands first write the warehouse's Fendor opening with UPDATE OR INSERT and count it as one
 * imported record.
 */
#include "ImportBDE/fendor_articles.h"

#include <algorithm>

#include "ImportBDE/articles.h"
#include "contract/value_forms.h"
#include "common/format.h"
#include "common/helpers.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::importbde {
using namespace brivona::contract;

namespace {

constexpr auto AlwaysText = ValueForm::KeyAccented;  // free text, never NULL
constexpr auto Text = ValueForm::Text;                // as read (numbers with the run's ".")
constexpr auto FreeText = ValueForm::FreeText;        // apostrophes turned into "´"
constexpr auto SqlDate = ValueForm::SqlDate;          // through ReturnSQLDate

// Helpers that keep the column tables short. `field` takes a legacy field by name. `literal` takes
// a fixed text from the table instead of from the record. `supplied` takes a value the command
// passes at execute time, in the order the Supplied columns appear in the list.
ColumnMap field(const char* column, const char* name, ValueForm form) {
    return ColumnMap(column, Source::Field, form, name);
}
ColumnMap literal(const char* column, const char* text) {
    return ColumnMap(column, Source::Literal, Text, text);
}
ColumnMap supplied(const char* column, ValueForm form = Text) { return ColumnMap(column, Source::Supplied, form); }

// The columns the insert and the update share, in statement order; the
// markup is supplied by the command (the legacy one or the computed one).
ColumnMaps articleValueColumns() {
    // The update writer uses this list as it stands, and the insert builds its own list around it,
    // so the order here is the statement order of both. PERCRICARICOVENDITA is the only Supplied
    // column here, so the markup is always the first value the loop passes.
    return {
        field("CODICE2", "CodiceArticolo2", FreeText),
        field("TIPOARTICOLO", "TipoArticolo", FreeText),
        field("DESCRIZIONE1", "PrimaDescrizione", FreeText),
        field("DESCRIZIONE2", "SecondaDescrizione", FreeText),
        field("CLASSIFICAZIONE1", "Classe", FreeText),
        field("CLASSIFICAZIONE2", "Gruppo", FreeText),
        literal("CLASSIFICAZIONE3", "NULL"),
        field("UDM", "UnitaDiMisura", Text),
        field("CODIVA", "CodIva", Text),
        field("FORNITORE", "FornitorePrincipale", Text),
        field("PREZZOLISTINOFORNITORE", "PrezzoListinoFornitore", Text),
        field("SCONTO1", "PercSconto1", Text),
        field("SCONTO2", "PercSconto2", Text),
        field("SCONTO3", "PercSconto3", Text),
        field("PREZZOACQUISTONETTO", "PrezzoAcquistoNetto", Text),
        field("PERCONERI", "PercOneri", Text),
        field("NETTOPIUONERI", "NettoPiuOneri", Text).breakAfter(),
        supplied("PERCRICARICOVENDITA"),
        field("PREZZOVENDITA", "PrezzoVendita", Text),
        field("CODICEPRECEDENTE", "CodicePrecedente", Text),
        field("ESTCODICEPRECEDENTE", "EstCodicePrecedente", Text),
        field("CODICESOSTITUENTE", "CodiceSostituente", Text),
        field("ESTCODICESOSTITUENTE", "EstCodiceSostituente", Text).breakAfter(),
        field("NOTE", "Note", FreeText),
        field("INFO1", "Classificazione1", FreeText),
        field("INFO2", "Classificazione2", FreeText),
        field("INFO4", "Info1", FreeText),
        field("INFO5", "Info2", FreeText),
        field("DATAULTIMAMODIFICA", "DataVariazionePrezzi", SqlDate),
        field("PESO", "PesoInKg", Text),
    };
}

// Returns end() when no column has that name; inserting at end() then appends.
ColumnMaps::iterator columnNamed(ColumnMaps& c, std::string_view name) {
    return std::find_if(c.begin(), c.end(), [&](const ColumnMap& x) { return x.column == name; });
}

// Progress figures the update rewrites, in its order.
ColumnMaps progressValueColumns() {
    // The progress insert places these after its key columns, and the progress update writes them
    // as its value columns, so a change here changes both statements.
    return {
        field("QUANTITAPRESENTE", "QuantitaPresente", FreeText),
        field("PREZZOMEDIO", "PrezzoMedio", FreeText),
        field("ORDINICLI", "OrdiniDaCli", FreeText),
        field("ORDINIFOR", "OrdiniAFor", FreeText),
        field("QACQUISTATA", "QAcquistata", FreeText),
        field("QVENDUTA", "QVenduta", FreeText),
        field("QALTRICARICHI", "QAltriCarichi", FreeText),
        field("QALTRISCARICHI", "QAltriScarichi", FreeText),
        field("SCORTAMINIMA", "ScortaMinima", FreeText).breakAfter(),
        field("ULTIMADATAACQUISTO", "DataUltimoAcquisto", SqlDate),
        field("ULTIMADATAVENDITA", "DataUltimaVendita", SqlDate),
        field("GIACENZAINIZIALE", "GiacenzaIniziale", FreeText),
        field("PREZZOMEDIOINIZIALE", "PrezzoMedioIniziale", FreeText),
        field("UBICAZIONE", "Ubicazione", FreeText),
    };
}

// The current warehouse as a whole number, or the message and nothing.
std::optional<std::string> warehouseOf(RunHost& host, const std::string& currentWarehouse) {
    // The key is rewritten from the parsed number rather than taken from the typed text, so the
    // value bound is the number's plain decimal form.
    const auto warehouse = textToInt(currentWarehouse);
    if (warehouse) return std::to_string(*warehouse);
    // The caller returns as soon as this gives nothing, before the opening or any article is
    // written.
    const std::string msg = notWholeNumberMessage("Il magazzino corrente", currentWarehouse);
    host.logAppend(msg);
    host.ui().error(msg);
    return std::nullopt;
}

// "UPDATE OR INSERT INTO APERTUREMAG": the Fendor opening of the warehouse,
// written or overwritten with `date`. True when written.
bool writeOpening(TolerantImport& run, const std::string& warehouse, const char* date) {
    // Two values are bound, the warehouse and the date. The opening identifier is written into the
    // text from kFendorOpening. The result is run.execute's, true when the statement went through.
    return run.execute("UPDATE OR INSERT INTO APERTUREMAG(MAGAZZINO,IDAPERTURA,DATAAPERTURA) VALUES(\n?,\n" +
                           std::string(kFendorOpening) + ",?)",
                       {warehouse, std::string(date)});
}

void logCounts(RunHost& host, long long imported, long long total) {
    host.logAppend("Record importati: " + std::to_string(imported));
    host.logAppend("Record totali: " + std::to_string(total));
}

}  // namespace

const ColumnMaps& fendorArticleInsertColumns() {
    // Built on the first call only (a function-local static). The order is ID from the
    // IDANAMAGCOUNTER generator, then CODICE and ESTENSIONE, then the shared columns, and finally
    // the insert-only columns placed before named ones.
    static const ColumnMaps c = [] {
        ColumnMaps v = articleValueColumns();
        ColumnMaps out = {
            ColumnMap("ID", Source::Generator, Text, "IDANAMAGCOUNTER"),
            field("CODICE", "Codice", AlwaysText),
            field("ESTENSIONE", "EstensioneCodice", FreeText),
        };
        out.insert(out.end(), v.begin(), v.end());
        // Columns the insert alone writes: the two further classifications,
        // INFO3 and the creation date (the moment of the import).
        out.insert(columnNamed(out, "UDM"), {literal("CLASSIFICAZIONE4", "NULL"),
                                             literal("CLASSIFICAZIONE5", "NULL").breakAfter()});
        // INFO3 falls between INFO2 and INFO4, and DATACREAZIONE falls just before
        // DATAULTIMAMODIFICA.
        out.insert(columnNamed(out, "INFO4"), literal("INFO3", "NULL"));
        out.insert(columnNamed(out, "DATAULTIMAMODIFICA"), literal("DATACREAZIONE", "'NOW'"));
        return out;
    }();
    return c;
}

const ColumnMaps& fendorArticleUpdateColumns() {
    // The update needs no identifier column here: the article's ID is its WHERE key, supplied
    // after the markup.
    static const ColumnMaps c = articleValueColumns();
    return c;
}

const ColumnMaps& fendorProgressColumns() {
    // MAGAZZINO is the only Supplied column, so the warehouse is the single value passed to the
    // progress insert.
    static const ColumnMaps c = [] {
        ColumnMaps out = {
            ColumnMap("ID", Source::Generator, Text, "IDPROGMAGCOUNTER"),
            supplied("MAGAZZINO", ValueForm::Key),
            literal("IDAPERTURA", kFendorOpening),
            field("CODICE", "Codice", AlwaysText),
            field("ESTENSIONE", "EstensioneCodice", FreeText),
        };
        ColumnMaps v = progressValueColumns();
        out.insert(out.end(), v.begin(), v.end());
        return out;
    }();
    return c;
}

// Example: selling price 120 and net-plus-charges 100 give (120 - 100) * 100 / 100 = 20, written
// with floatToText using ".". The zero check also keeps the division away from u = 0.
std::string fendorMarkup(const std::string& sellingPrice, const std::string& netPlusCharges) {
    const double v = ValoreNumerico(sellingPrice);
    const double u = ValoreNumerico(netPlusCharges);
    if (v == 0 || u == 0) return {};
    return floatToText((v - u) * 100 / u, '.');
}

void importFendorArticles(RunHost& host, const std::string& currentWarehouse) {
    TolerantImport run(host);
    const auto warehouse = warehouseOf(host, currentWarehouse);
    if (!warehouse) return;

    long long imported = 0;
    // The opening counts as an imported record but not in `total`. With 500 legacy records all
    // written, the log reads 501 imported of 500 total.
    if (writeOpening(run, *warehouse, "2013-01-01")) ++imported;

    legacy::Table table;
    if (!run.openLegacy(table, legacyFolder(run.session(), "ANAMAG"), "anamag.DB", "ANAMAG")) return;
    const auto total = table.recordCount();

    // MissingField::Stop is set for every writer.
    InsertWriter insert("ANAMAG", fendorArticleInsertColumns(), InsertOptions().onMissing(MissingField::Stop));
    // The WHERE key is the article's ID, so the supplied list of the update is {markup, ID} in
    // that order.
    UpdateWriter update("ANAMAG", fendorArticleUpdateColumns(), {supplied("ID", ValueForm::Key)},
                        MissingField::Stop);
    InsertWriter progressInsert("PROGMAG", fendorProgressColumns(), InsertOptions().onMissing(MissingField::Stop));
    // The progress row is found by warehouse, the Fendor opening, code and extension. nullAsEmpty
    // makes a NULL extension compare as an empty one.
    UpdateWriter progressUpdate("PROGMAG", progressValueColumns(),
                                {supplied("MAGAZZINO", ValueForm::Key), literal("IDAPERTURA", kFendorOpening),
                                 field("CODICE", "Codice", AlwaysText),
                                 field("ESTENSIONE", "EstensioneCodice", AlwaysText).nullAsEmpty()},
                                MissingField::Stop);
    // All four writers are bound before any record is read. The first that fails to bind ends the
    // command, after the opening has already been executed.
    for (RowWriter* w : std::initializer_list<RowWriter*>{&insert, &update, &progressInsert, &progressUpdate})
        if (!w->bindTable(table, host, "ANAMAG")) return;
    const int code = table.fieldIndex("Codice");
    const int extension = table.fieldIndex("EstensioneCodice");
    // The markup, price and net-plus-charges indexes are only used for the markup fallback below.
    const int markup = table.fieldIndex("PercRicaricoVendita");
    const int price = table.fieldIndex("PrezzoVendita");
    const int netPlusCharges = table.fieldIndex("NettoPiuOneri");

    // An article is its code and extension, compared in the form they are
    // stored in (apostrophes turned into "´"); an empty extension matches
    // NULL. A key its column cannot hold (a code too long) matches nothing:
    // the article then goes to the insert, which refuses it.
    fb::Statement& find = run.statement("SELECT ID FROM ANAMAG WHERE CODICE=? AND (COALESCE(ESTENSIONE,'')=?)");

    for (table.first(); !table.eof(); table.next()) {
        // The article and its progress row are one unit: when either is
        // refused (or cannot be read) neither stays, so there is never a
        // progress row of an article the master does not hold.
        Unit unit(run);
        run.recordRead();
        // The legacy markup is used when present. Otherwise it is computed from price and
        // net-plus-charges, and an empty result becomes a default Supplied.
        std::string markupText = table.text(markup);
        if (markupText.empty()) markupText = fendorMarkup(table.text(price), table.text(netPlusCharges));
        const Supplied markupValue = markupText.empty() ? Supplied{} : Supplied{markupText};

        std::optional<std::string> id;
        try {
            // The code and extension are converted with SostituisciApici before comparing, to
            // match the stored form. Only the first ID returned is used.
            find.execute({SostituisciApici(table.text(code)), SostituisciApici(table.text(extension))});
            if (find.next()) id = find.asString(0);
            find.close();
        } catch (const fb::Error&) {
            run.abandon();  // the database failed: the command ends with nothing of it kept
            throw;
        }

        // Because of the && short-circuit, the progress statement runs only when the article
        // statement succeeded.
        if (!id)
            run.executeRecord(insert, table, {markupValue}) && run.executeRecord(progressInsert, table, {*warehouse});
        else
            run.executeRecord(update, table, {markupValue, *id}) &&
                run.executeRecord(progressUpdate, table, {*warehouse});
        // A record counts as imported only when its unit ends with both statements kept.
        if (unit.end()) ++imported;
        run.progress(imported, total);
    }
    logCounts(host, imported, total);
    run.finish();
}

void importFendorProgress(RunHost& host, const std::string& currentWarehouse) {
    TolerantImport run(host);
    const auto warehouse = warehouseOf(host, currentWarehouse);
    if (!warehouse) return;

    long long imported = 0;
    // The same opening is written as in the article import, with a different date.
    if (writeOpening(run, *warehouse, "2014-01-01")) ++imported;

    legacy::Table table;
    // When the table cannot be opened, the opening alone is reported, against a total of 0.
    if (!run.openLegacy(table, legacyFolder(run.session(), "ANAMAG"), "anamag.DB", "ANAMAG")) {
        logCounts(host, imported, 0);
        return;
    }
    const auto total = table.recordCount();
    InsertWriter insert("PROGMAG", fendorProgressColumns(), InsertOptions().onMissing(MissingField::Stop));
    UpdateWriter update("PROGMAG", progressValueColumns(),
                        {supplied("MAGAZZINO", ValueForm::Key), literal("IDAPERTURA", kFendorOpening),
                         field("CODICE", "Codice", AlwaysText),
                         field("ESTENSIONE", "EstensioneCodice", AlwaysText).nullAsEmpty()},
                        MissingField::Stop);
    if (!insert.bindTable(table, host, "ANAMAG") || !update.bindTable(table, host, "ANAMAG")) return;
    const int code = table.fieldIndex("Codice");
    const int extension = table.fieldIndex("EstensioneCodice");
    // A progress row belongs to an article of the master (its code and
    // extension in their stored form): an article the master lacks gets none,
    // and one that has its row of this opening already gets it updated, so a
    // second run adds nothing.
    fb::Statement& article =
        run.statement("SELECT COUNT(*) FROM ANAMAG WHERE CODICE=? AND (COALESCE(ESTENSIONE,'')=?)");
    fb::Statement& present = run.statement(
        "SELECT COUNT(*) FROM PROGMAG WHERE MAGAZZINO=? AND IDAPERTURA=" + std::string(kFendorOpening) +
        " AND CODICE=? AND (COALESCE(ESTENSIONE,'')=?)");
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        const std::string codeText = SostituisciApici(table.text(code));
        const std::string extensionText = SostituisciApici(table.text(extension));
        // A missing result is read as "0". The logged line shows the legacy code and extension as
        // read, not converted. The record counts as rejected and nothing is written for it.
        if (fb::lookupText(article, {codeText, extensionText}).value_or("0") == "0") {
            const std::string ext = table.text(extension);
            host.logAppend("Articolo " + table.text(code) + (ext.empty() ? "" : " " + ext) +
                           " non presente in anagrafica: progressivo non importato");
            run.recordRejected();
            continue;
        }
        // An existing row of this warehouse and opening is updated and a missing one is inserted,
        // so a second run rewrites rows instead of adding new ones. Each record stands alone here,
        // with no Unit.
        const bool had = fb::lookupText(present, {*warehouse, codeText, extensionText}).value_or("0") != "0";
        if (had ? run.executeRecord(update, table, {*warehouse}) : run.executeRecord(insert, table, {*warehouse}))
            ++imported;
        run.progress(imported, total);
    }
    logCounts(host, imported, total);
    run.finish();
}

void linkFendorCarcasses(RunHost& host) {
    TolerantImport run(host);
    host.logAppend("Inizio importazione...");
    legacy::Table table;
    if (!run.openLegacy(table, legacyFolder(run.session(), "ANAMAG"), "anamag.DB", "ANAMAG")) return;
    std::vector<int> fields;
    // The indexes of Codice, EstensioneCodice and INFO2 land in fields[0], fields[1] and
    // fields[2].
    if (!findFields(host, table, "ANAMAG", {"Codice", "EstensioneCodice", "INFO2"}, fields)) return;
    // An article matches on its code with either the given extension or a NULL one.
    const std::string sql =
        "UPDATE ANAMAG SET CODICEARTCOLL=? WHERE CODICE=? AND (ESTENSIONE=? OR ESTENSIONE IS NULL)";
    long long linked = 0;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        // The comparison is on the text, so only INFO2 exactly "1" is linked: " 1" or "1.0" is
        // not.
        if (table.text(fields[2]) != "1") continue;
        const std::string code = table.text(fields[0]);
        // Code AB12 gets CODICEARTCOLL "AB12U". `linked` counts the statements run.execute reports
        // as done.
        if (run.execute(sql, {SostituisciApici(code + "U"), SostituisciApici(code),
                              SostituisciApici(table.text(fields[1]))}))
            ++linked;
    }
    host.logAppend("Carcasse importate: " + std::to_string(linked));
    run.finish();
}

namespace {

// Where one classification comes from (legacy folder, file, table name), the target table it fills
// and the reset's confirmation question.
struct FendorClassification {
    const char* folder;
    const char* file;
    const char* name;
    const char* target;
    const char* question;
};
// n = 1 selects CLASSIM into CLASSIFICAZIONE1 and n = 2 selects GRUPPI into CLASSIFICAZIONE2. Any
// other n throws before anything is opened.
const FendorClassification& fendorClassification(int n) {
    static const FendorClassification c[] = {
        {"INITAB\\CLASSIM", "CLASSIM.DB", "CLASSIM", "CLASSIFICAZIONE1", "Azzerare le Classificazione 1?"},
        {"INITAB\\GRUPPI", "GRUPPI.DB", "GRUPPI", "CLASSIFICAZIONE2", "Azzerare le Classificazione 2?"},
    };
    if (n < 1 || n > 2) throw std::logic_error("classificazione Fendor fuori da 1..2: " + std::to_string(n));
    return c[n - 1];
}

}  // namespace

void importFendorClassification(RunHost& host, int n) {
    const FendorClassification& c = fendorClassification(n);
    // StopAtFirstErrorImport: the first refused insert ends the copy.
    StopAtFirstErrorImport run(host);
    legacy::Table table;
    if (!run.openLegacy(table, legacyFolder(run.session(), c.folder), c.file, c.name)) return;
    const auto total = table.recordCount();
    std::vector<int> fields;
    if (!findFields(host, table, c.name, {"Codice", "Descrizione"}, fields)) return;
    // The record's running number is the code; the legacy code goes into
    // DESCRIZIONE, the description (left-trimmed) into DESCRIZIONE1.
    const std::string sql = std::string("INSERT INTO ") + c.target + " (CODICE,\nDESCRIZIONE,DESCRIZIONE1) VALUES(\n?,\n?,\n?)";
    // The codes are 1, 2, 3 and so on in the table's reading order, so a second run over a filled
    // table reuses the same codes.
    long long number = 0;
    bool failed = false;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        ++number;
        // "  Ruote" becomes "Ruote". A description of spaces only becomes empty, since the npos
        // case erases the whole text.
        std::string description = table.text(fields[1]);
        description.erase(0, description.find_first_not_of(' ') == std::string::npos
                                 ? description.size()
                                 : description.find_first_not_of(' '));
        if (!run.execute(sql, {std::to_string(number), sqlValue(ValueForm::FreeText, table.text(fields[0])),
                               sqlValue(ValueForm::FreeText, description)})) {
            failed = true;
            break;
        }
        run.progress(number, total);
    }
    // The table is closed and connections released on both paths, but finish runs only when every
    // insert went through.
    table.close();
    legacy::releaseUnusedConnections();
    host.setProgress(0);
    if (!failed) run.finish();
}

void resetFendorClassification(RunHost& host, int n) {
    const FendorClassification& c = fendorClassification(n);
    if (!host.ui().confirm(c.question)) return;
    StopAtFirstErrorImport run(host);
    // Every row of the target table is deleted, not only the imported ones.
    if (run.execute(std::string("DELETE FROM ") + c.target, {})) run.finish("Azzeramento completato");
}

}  // namespace brivona::importbde
