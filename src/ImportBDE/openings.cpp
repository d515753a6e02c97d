/*
 * Writes the warehouse opening from the legacy article master ANAMAG, in two commands.
 * createOpening puts one MOVMAG movement with reason APE in warehouse 1 for each article, carrying
 * its initial stock and average price. consolidateOpening first registers an APERTUREMAG row for a
 * warehouse and opening ID not yet used. It then writes a PROGMAG row of previous-year quantities
 * for each article that has any. Both commands validate their input after creating the run, read
 * every record through an InsertWriter bound to ANAMAG, log refused records in their own words and
 * close with run.finish.
 */
#include "ImportBDE/openings.h"

#include <vector>

#include "ImportBDE/articles.h"
#include "contract/column_map.h"
#include "contract/value_forms.h"
#include "common/format.h"
#include "common/text.h"
#include "legacy/legacy.h"

namespace brivona::importbde {
using namespace brivona::contract;

namespace {

// A tolerant run that hands the lines of a refused statement to its command,
// which logs them in its own words.
class OpeningRun : public TolerantImport {
public:
    using TolerantImport::TolerantImport;
    // True when executed; else `failed` holds the statement's lines.
    bool write(RowWriter& writer, const fb::Params& params, std::vector<std::string>& failed) {
        // Returns true when the statement ran; on refusal it fills `failed` with the rendered
        // lines, which the caller logs and may keep.
        return tryExecute(writer, params, failed);
    }
    // The statement's lines with `params` rendered in (a record that could not be read).
    std::vector<std::string> lines(RowWriter& writer, const fb::Params& params) { return renderedLines(writer, params); }
};

// A column filled from the named ANAMAG field, converted with `form`.
ColumnMap field(const char* column, const char* name, ValueForm form) {
    return ColumnMap(column, Source::Field, form, name);
}

// An empty text, or a text that is not a dd/mm/yyyy date: the message, else "".
std::string dateProblem(const std::string& text, const std::string& missingMessage) {
    // Checks the trimmed text: an empty one gives `missingMessage`, which may itself be empty.
    if (trim(text).empty()) return missingMessage;
    const auto d = textToDate(trim(text));
    // Covers both a text that does not parse and a parsed date that is not valid; the message
    // quotes the text as typed.
    if (!d || !d->valid()) return invalidDateMessage(text);
    return {};
}

}  // namespace

// --- Crea apertura mag -----------------------------------------------------------

void createOpening(RunHost& host, const std::string& openingDate) {
    // The run exists before the date is checked: a refusal ends it failed.
    OpeningRun run(host);
    if (trim(openingDate).empty()) {
        host.ui().warning("Impostare prima una data di apertura");
        return;
    }
    // No missing message is passed because the empty case was already answered with a warning just
    // above.
    if (const std::string problem = dateProblem(openingDate, {}); !problem.empty()) {
        host.ui().error(problem);
        return;
    }
    legacy::Table table;
    if (!run.openLegacy(table, legacyFolder(run.session(), "ANAMAG"), "ANAMAG.DB", "ANAMAG")) return;
    // The record count drives the progress bar and the closing "Record totali" line.
    const auto total = table.recordCount();

    // The two Supplied columns, DATA then NOMEOPERAZIONE, take the per-record values in that
    // order. The ID comes from the generator, and warehouse and reason are literals.
    InsertWriter writer("MOVMAG",
                        {ColumnMap("ID", Source::Generator, ValueForm::Text, "IDMOVMAGCOUNTER"),
                         ColumnMap("MAGAZZINO", Source::Literal, ValueForm::Text, "1"),
                         ColumnMap("CAUSALE", Source::Literal, ValueForm::Text, "'APE'"),
                         ColumnMap("DATA", Source::Supplied, ValueForm::SqlDate),
                         ColumnMap("NOMEOPERAZIONE", Source::Supplied, ValueForm::Key),
                         // The article as the article master and the movements write it.
                         field("CODICEARTICOLO", "Codice", ValueForm::KeyAccented),
                         field("ESTENSIONECODICEART", "EstensioneCodice", ValueForm::FreeText),
                         field("QUANTITA", "GiacenzaIniziale", ValueForm::NumberDot),
                         field("PREZZO", "PrezzoMedioIniziale", ValueForm::NumberDot)},
                        InsertOptions()
                            .withHead("INSERT INTO MOVMAG (ID,MAGAZZINO,CAUSALE,DATA,\nNOMEOPERAZIONE,CODICEARTICOLO,\n"
                                      "ESTENSIONECODICEART,QUANTITA,PREZZO) VALUES(")
                            .onMissing(MissingField::Stop));
    // When the writer cannot be bound to ANAMAG, nothing is written.
    if (!writer.bindTable(table, host, "ANAMAG")) return;
    // These indexes are used only to name the article in the log.
    const int code = table.fieldIndex("Codice"), extension = table.fieldIndex("EstensioneCodice");
    // For example, an opening date of "01/01/2005" gives operation "APERTURA 01/01/2005".
    const std::string date = trim(openingDate), operation = "APERTURA " + openingDate;

    long long done = 0, imported = 0, refused = 0;
    std::vector<std::string> failed, lastFailed;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        run.progress(++done, total);
        std::string readingError;
        // `readingError` is set when a field of this record could not be read; the rendered params
        // are still produced so they can be logged.
        const fb::Params& params = writer.values(table, {date, operation}, &readingError);
        std::string article;
        // The article's name for the log; if even code or extension cannot be read, the record is
        // named by its position, e.g. "(record 37)".
        try {
            article = table.text(code) + " " + table.text(extension);
        } catch (const legacy::Error&) {
            article = "(record " + std::to_string(done) + ")";
        }
        const std::string reference =
            "Errore interno durante l'inserimento del movimento di apertura articolo " + article;
        // An unreadable record is never sent to the database; it is logged, counted as rejected
        // and counted as refused.
        if (!readingError.empty()) {
            run.logFailure(writer, params, reference);
            host.logAppend(readingError);
            run.recordRejected();
            ++refused;
            continue;
        }
        if (run.write(writer, params, failed)) {
            ++imported;
            continue;
        }
        ++refused;
        host.logAppend(reference);
        for (const auto& line : failed) host.logAppend(line);
        // Only the last refused statement is kept. A run whose refusals were all reading errors
        // leaves it empty, so no Errore.sql is written or mentioned.
        lastFailed = failed;
    }
    host.logAppend("Record importati: " + std::to_string(imported));
    host.logAppend("Record totali: " + std::to_string(total));
    if (refused > 0) {
        // The file is written only when there is a statement to save, through the short-circuit;
        // `saved` picks the ending of the warning.
        const bool saved = lastFailed.empty() || saveFailedStatement("Errore.sql", lastFailed);
        host.ui().warning("Movimenti di apertura non inseriti: " + std::to_string(refused) + " su " +
                          std::to_string(total) + ". Gli articoli sono elencati nel registro" +
                          (lastFailed.empty() ? std::string(".")
                           : saved ? std::string("; l'ultima istruzione fallita è nel file Errore.sql.")
                                   : std::string("; il file Errore.sql non ha potuto essere scritto.")));
    }
    run.finish();
}

// --- Consolida apertura ------------------------------------------------------------

void consolidateOpening(RunHost& host, const ConsolidatedOpening& o) {
    // Everything the registration needs is checked before anything is
    // written; the run exists first, so that a refusal ends it failed.
    OpeningRun run(host);
    // Both values must be whole numbers after trimming. They are checked before the dates, and
    // only the first problem found is shown.
    const auto warehouse = textToInt(trim(o.warehouse));
    const auto id = textToInt(trim(o.id));
    std::string problem;
    if (!warehouse) problem = notWholeNumberMessage("Il magazzino", o.warehouse);
    else if (!id) problem = notWholeNumberMessage("L'ID apertura", o.id);
    else problem = dateProblem(o.openingDate, "Impostare prima la data di apertura");
    if (problem.empty()) problem = dateProblem(o.closingDate, "Impostare prima la data di chiusura di riferimento");
    if (!problem.empty()) {
        host.ui().error(problem);
        return;
    }
    // The parsed numbers are rendered back to text so the same values go to the duplicate check
    // and both inserts.
    const std::string warehouseText = std::to_string(*warehouse), idText = std::to_string(*id);

    {
        // Counts the openings already registered with this ID for this warehouse.
        fb::Statement& used = run.statement("SELECT COALESCE(COUNT(*),0) TOT \nFROM APERTUREMAG WHERE IDAPERTURA=?\n"
                                            "AND MAGAZZINO=?");
        used.execute({idText, warehouseText});
        // An ID already used ends the run before anything is inserted.
        const bool taken = used.next() && used.asInt64(0) > 0;
        used.close();
        if (taken) {
            run.abandon();
            host.ui().warning("ID Apertura " + idText + " già utilizzato");
            return;
        }
    }
    // The opening, committed with its progress rows at the end of the run.
    if (!run.execute("INSERT INTO APERTUREMAG(MAGAZZINO,IDAPERTURA,DATAAPERTURA,DATACHIUSURACOLLEGATA) "
                     "VALUES(\n?,\n?,\n?,\n?)",
                     {warehouseText, idText, ReturnSQLDate(o.openingDate), ReturnSQLDate(o.closingDate)})) {
        // The opening could not be inserted, so the run is abandoned and nothing of it is kept.
        run.abandon();
        host.ui().error("Elaborazione fallita");
        return;
    }

    legacy::Table table;
    // The APERTUREMAG row is still uncommitted, so abandoning here leaves neither the opening nor
    // any rows.
    if (!run.openLegacy(table, legacyFolder(run.session(), "ANAMAG"), "ANAMAG.DB", "ANAMAG")) {
        run.abandon();  // no opening without its rows
        return;
    }
    const auto total = table.recordCount();
    InsertWriter writer("PROGMAG",
                        {ColumnMap("ID", Source::Generator, ValueForm::Text, "IDPROGMAGCOUNTER"),
                         ColumnMap("MAGAZZINO", Source::Supplied, ValueForm::Key),
                         ColumnMap("IDAPERTURA", Source::Supplied, ValueForm::Key),
                         field("CODICE", "Codice", ValueForm::KeyAccented),
                         field("ESTENSIONE", "EstensioneCodice", ValueForm::FreeText),
                         field("QACQUISTATA", "QAcquistataAnnoPrec", ValueForm::Text),
                         field("QVENDUTA", "QVendutaAnnoPrec", ValueForm::Text),
                         field("QALTRICARICHI", "QAltriCarichiAnnoPrec", ValueForm::Text),
                         field("QALTRISCARICHI", "QAltriScarichiAnnoPrec", ValueForm::Text)},
                        InsertOptions()
                            .withHead("INSERT INTO PROGMAG(ID,MAGAZZINO,IDAPERTURA,CODICE,ESTENSIONE,QACQUISTATA,"
                                      "QVENDUTA,QALTRICARICHI,QALTRISCARICHI) VALUES(")
                            .onMissing(MissingField::Stop));
    if (!writer.bindTable(table, host, "ANAMAG")) {
        run.abandon();
        return;
    }
    // The four previous-year quantities that decide whether an article gets a PROGMAG row.
    const int quantities[] = {table.fieldIndex("QAcquistataAnnoPrec"), table.fieldIndex("QVendutaAnnoPrec"),
                              table.fieldIndex("QAltriCarichiAnnoPrec"), table.fieldIndex("QAltriScarichiAnnoPrec")};

    long long done = 0, written = 0, passedOver = 0;
    std::vector<std::string> failed;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        run.progress(++done, total);
        bool moved = false;
        std::string readingError;
        try {
            // Stops reading at the first non-zero quantity; e.g. 0, 0, 5, 0 sets `moved` at the
            // third field and never reads the fourth.
            for (int q : quantities) moved = moved || table.field(q).asNumber() != 0;
        } catch (const legacy::Error& e) {
            readingError = e.what();
            moved = true;  // the statement shows what could not be read
        }
        // An article with all four quantities at zero gets no row; it is only counted.
        if (!moved) {
            ++passedOver;
            continue;
        }
        // The Supplied values fill MAGAZZINO and IDAPERTURA in that order, the same for every row
        // of this opening.
        const fb::Params& params = writer.values(table, {warehouseText, idText}, &readingError);
        // A write is attempted only when the whole record was read.
        if (readingError.empty() && run.write(writer, params, failed)) {
            ++written;
            continue;
        }
        // For an unreadable record, the lines shown are the statement rendered with what could be
        // read, since nothing was executed.
        if (!readingError.empty()) {
            failed = run.lines(writer, params);
            run.recordRejected();
        }
        // The first line of the statement follows the message, and the remaining lines are logged
        // after it.
        host.logAppend("E' avvenuto un errore durante l'inserimento: " + (failed.empty() ? "" : failed.front()));
        for (size_t i = 1; i < failed.size(); ++i) host.logAppend(failed[i]);
        if (!readingError.empty()) host.logAppend(readingError);
    }
    host.logAppend("Record importati: " + std::to_string(written));
    // The articles passed over are reported apart from the rows written, so the two counts
    // together show every record read.
    host.logAppend("Articoli senza quantità nell'anno precedente (non riportati): " + std::to_string(passedOver));
    run.finish();
}

}  // namespace brivona::importbde
