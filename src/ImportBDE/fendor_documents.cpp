/*
 * Links the invoice PDFs listed in PDFFATTURE of connection 4 to invoices already in the company
 * database. The filtered selection is read to its end first. Then, for each record, the matching
 * FATTURE row is looked up by date, number and customer, and when it is found a DOCESTERNI row and
 * a DOCESTERNICOLL link row are written under one new identifier taken from IDDOCESTERNICOUNTER.
 * PdfRun adds to StopAtFirstErrorImport a commit that keeps the transaction. Only a run that gets
 * past the last record commits and logs its completion.
 */
#include "ImportBDE/fendor_documents.h"

#include <memory>

#include "ImportBDE/form_import.h"
#include "contract/value_forms.h"
#include "common/format.h"
#include "common/text.h"

namespace brivona::importbde {
using namespace brivona::contract;

namespace {

// A run that stops at the first refused statement and ends, when it gets
// there, with a commit keeping the transaction and a log line (no message).
class PdfRun : public StopAtFirstErrorImport {
public:
    using StopAtFirstErrorImport::StopAtFirstErrorImport;
    // The only commit of the command, called once after the last record; an early return skips it,
    // so nothing of a stopped run is committed.
    bool commitKeeping() { return commit(true); }
};

// The partial path is the literal 'fatture' and TIPO is fixed at 2. The four placeholders take, in
// order, the counter value, the base path id, the file name and the PDF creation date.
const char* const kDocument =
    "INSERT INTO DOCESTERNI (ID,PERCORSOBASE,PERCORSOPARZIALE,NOMEFILE,DATAORAINSERIMENTO,OPERATOREINSERIMENTO,"
    "DATAORAULTIMOAGGIORNAMENTO,OPERATOREAGGIORNAMENTO,TIPO,INFO1,INFO2) VALUES(\n?,\n?,\n'fatture',\n?,\n?,\n"
    "NULL,\nNULL,\nNULL,\n2,\nNULL,\nNULL)";
// The link's own ID comes from IDDOCESTERNICOLLCOUNTER inside the insert. The placeholders take
// the document id, the customer, the invoice id (stored as RIFCOLLEGAMENTO) and the description
// text.
const char* const kLink =
    "INSERT INTO DOCESTERNICOLL (ID,IDDOCESTERNO,NRIGA,TIPOCOLLEGAMENTO,CODICECLIENTE,CODICEFORNITORE,"
    "RIFCOLLEGAMENTO,DESCRIZIONE,NOTE) VALUES(\ngen_id(IDDOCESTERNICOLLCOUNTER,1),\n?,\n1,\n'Fatture',\n?,\nNULL,\n?,\n"
    "?,\nNULL)";

}  // namespace

void importFendorPdfInvoices(TFormImport& form, const PdfInvoiceFilters& f) {
    // Both ranges are built before anything is opened, so an invalid bound shows its error and
    // ends the command before connection 4 is touched.
    SqlFilter dates, numbers;
    try {
        dates = companyDateRange("DATAFATTURA", f.dateFrom, f.dateTo);
        numbers = companyTextRange("NUMEROFATTURA", f.numberFrom, f.numberTo);
    } catch (const InvalidInput& e) {
        form.ui().error(e.what());
        return;
    }
    PdfRun run(form);
    TTabXForm& session = form.Sessione;
    // QueryArcst is bound to connection 4 and its transaction; the transaction is started below
    // only when it is not already active.
    form.QueryArcst.bind(session.IBDatabase4, session.IBTransaction4);
    // The parameters follow the order of the filters in the SQL text, date bounds first and number
    // bounds after, so this order must match the text built below.
    fb::Params params = dates.params;
    params.insert(params.end(), numbers.params.begin(), numbers.params.end());
    std::unique_ptr<fb::Statement> pdfs;
    try {
        if (!session.IBTransaction4.active()) session.IBTransaction4.start();
        pdfs = std::make_unique<fb::Statement>(form.QueryArcst.prepare(
            "SELECT DATAFATTURA, NUMEROFATTURA, CODICECLIENTE, PERCORSO, DATACREAZIONEPDF FROM PDFFATTURE WHERE 1=1\n" +
            dates.text + (numbers.empty() ? "" : " " + numbers.text)));
        pdfs->execute(params);
    } catch (const std::exception&) {
        // Any failure while preparing or executing on connection 4 is reported as an unreachable
        // archive. The run has written nothing yet, so returning here leaves nothing to undo.
        form.logAppend("Impossibile accedere al database Arcst. Controllare se esiste parametro \"Archivio arcst\" "
                       "nel brivouser");
        return;
    }
    // The total first (the selection read to its end), then the records.
    std::vector<std::vector<fb::Param>> records;
    while (pdfs->next()) {
        std::vector<fb::Param> r;
        // Each of the five columns is kept as text, and NULL as an empty Param, so r[4] can later
        // tell whether the PDF has a creation date.
        for (int i = 0; i < 5; ++i) r.push_back(pdfs->isNull(i) ? fb::Param{} : fb::Param{pdfs->asString(i)});
        records.push_back(std::move(r));
    }
    pdfs->close();
    // Reading every row before writing gives the progress bar its total.
    const long long total = static_cast<long long>(records.size());

    // Both statements are prepared once through the run and reused for every record; each is
    // closed after its single read.
    fb::Statement& invoice = run.statement(
        "SELECT ID FROM FATTURE WHERE 1=1\nAND DATADOCUMENTO=?\nAND NDOCUMENTO=?\nAND CODICECLIENTE=?");
    fb::Statement& next = run.statement("SELECT gen_id(IDDOCESTERNICOUNTER,1) C FROM RDB$DATABASE");
    long long done = 0;
    for (const auto& r : records) {
        run.recordRead();
        run.progress(++done, total);
        // The PDF's dates come as the library's text (dd/mm/yyyy).
        const std::string date = r[0].value_or(""), number = r[1].value_or(""), customer = r[2].value_or("");
        invoice.execute({ReturnSQLDate(date), number, customer});
        // Only the first matching invoice id is used. When there is none, the PDF is logged and
        // rejected, and no counter value is taken for it.
        const bool found = invoice.next();
        const std::string id = found ? invoice.asString(0) : std::string();
        invoice.close();
        if (!found) {
            form.logAppend("Riferimento fattura N°: " + number + " data: " + date + " non trovato. Record non importato.");
            run.recordRejected();
            continue;
        }
        // The counter advances only for a found invoice, and its single value e keys both the
        // document row and its link row.
        next.execute();
        next.next();
        const std::string e = next.asString(0);
        next.close();
        // A missing PDF creation date is written as NULL.
        const fb::Param created = r[4] ? fb::Param(ReturnSQLDate(*r[4])) : fb::Param{};
        // The document and its link: the first refusal rolls the whole run back.
        if (!run.execute(kDocument, {e, f.basePathId, GetNomeFile(r[3].value_or("")), created})) return;
        if (!run.execute(kLink, {e, customer, id, "Data doc.: " + date + " Num. doc.: " + number})) return;
    }
    // "Operazione completata" is logged only when the commit succeeds.
    if (run.commitKeeping()) form.logAppend("Operazione completata");
}

}  // namespace brivona::importbde
