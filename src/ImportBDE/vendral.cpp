/*
 * Imports a Vendral archive of legacy .DB tables into the company database. Invoices, quotes,
 * receipts and VAT receipts go through the shared document family importer, with a VendralProfile
 * supplying the values that depend on series and settings. Vehicles, articles with their warehouse
 * figures, and stock movements are copied table by table with InsertWriters on a TolerantImport
 * run, and one more command writes vehicle codes into invoices already imported. Every command
 * reads the page's settings at the moment it runs. The profile keeps state between calls: series()
 * picks the series, beginDocument resets the highest row number that rowValues raises, and
 * closingRowValues numbers the discount row after it.
 */
#include "ImportBDE/vendral.h"

#include <algorithm>

#include "ImportBDE/articles.h"
#include "contract/column_map.h"
#include "ImportBDE/commands.h"
#include "ImportBDE/form_import.h"
#include "contract/value_forms.h"
#include "common/format.h"
#include "common/text.h"
#include "legacy/legacy.h"

namespace brivona::importbde {
using namespace brivona::contract;

namespace {

// Every control and button that registerVendralCommands adds goes on this tab.
constexpr const char* kPage = "TabSheet14";

// Blanks and control characters off both ends (the old Trim).
std::string trimmed(std::string_view s) {
    // Any byte up to ' ' counts as blank, including a '\r' left at the end of a CRLF memo line.
    // The byte is compared as unsigned char so that bytes above 127, such as accented letters, are
    // kept; "  Targa\r" becomes "Targa".
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

// A number as the runs write it: the old engine's general form with ".".
std::string numberText(double value) { return floatToText(value, '.'); }

// Executes on the run; a refused statement is logged by the run, saved to
// "errore.sql" and reported with `message`.
bool executeOrReport(TolerantImport& run, RowWriter& writer, const fb::Params& params, const std::string& message) {
    // A refused statement does not stop the caller's loop; the caller only gets false and the user
    // gets a warning for that row.
    if (run.execute(writer, params)) return true;
    fb::Statement* st = nullptr;
    // The prepared statement is looked up only to describe the failure. When even preparing it
    // raises fb::Error, st stays null and statementLines gets the SQL text and the parameters with
    // a null statement.
    try {
        st = &writer.statement(run);
    } catch (const fb::Error&) {
    }
    saveFailedStatement(kVendralErrorFile, statementLines(st, writer.sql(), params));
    run.host().ui().warning(message);
    return false;
}

// The four filters are, in order, first date, last date, first number and last number. Both the
// document imports and the vehicle code transfer use them, so both select the same range of
// headers.
documents::Filters vendralFilters(const TFormImport& form) {
    return {form.controlText("EditDataInizioDocVendral"), form.controlText("EditDataFineDocVendral"),
            form.controlText("EditNumInizioDocVendral"), form.controlText("EditNumFineDocVendral")};
}

// The current warehouse as a whole number; otherwise the message, and nothing.
std::optional<Supplied> warehouse(RunHost& host, const std::string& currentWarehouse) {
    // "3" is supplied as "3". Text that textToInt rejects is logged and shown as an error, and the
    // callers then return before opening any table.
    const auto n = textToInt(currentWarehouse);
    if (n) return Supplied{std::to_string(*n)};
    const std::string msg = notWholeNumberMessage("Il magazzino corrente", currentWarehouse);
    host.logAppend(msg);
    host.ui().error(msg);
    return std::nullopt;
}

// Builds a column whose value comes from the named field of the bound legacy table.
ColumnMap field(const char* column, const char* name, ValueForm form) {
    return ColumnMap(column, Source::Field, form, name);
}

}  // namespace

// The order of these names matches the order of the four types that vendralSettings reads for each
// series (standard, auto, credit note, accompanying), and invoiceType uses the same index into
// both.
const std::array<const char*, 4> kVendralInvoiceTypes = {"FATT.STD.", "FATT.AUT.", "NOTA ACCR.", "FATT.ACC."};

// Two series are configured, each holding its legacy name, its target linea and four types, plus
// three rate-to-VAT-code pairs taken from the numbered boxes 1 to 3.
VendralSettings vendralSettings(const TFormImport& form) {
    VendralSettings s;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        s.rates[i] = form.controlText("EditIva" + n + "Vendral");
        s.vatCodes[i] = form.controlText("EditCodIva" + n + "Vendral");
    }
    s.series[0] = {form.controlText("EditLinea1Vendral"),
                   form.controlText("EditLinea1FBVendral"),
                   {form.controlText("EditTipoDocFtStandardVendral"), form.controlText("EditTipoDocFtDettAutoVendral"),
                    form.controlText("EditTipoDocNotaCreditoVendral"), form.controlText("EditTipoDocFtAccVendral")}};
    s.series[1] = {form.controlText("EditLinea2Vendral"),
                   form.controlText("EditLinea2FBVendral"),
                   {form.controlText("EditTipoDocFtStandard2Vendral"), form.controlText("EditTipoDocFtDettAuto2Vendral"),
                    form.controlText("EditTipoDocNotaCredito2Vendral"), form.controlText("EditTipoDocFtAcc2Vendral")}};
    s.vehicleData = form.controlText("MemoDatiVeicoloDaPassareVendral");
    s.quotesLinea = form.controlText("EditLineaFBPreventivi");
    s.quotesType = form.controlText("EditTipoDocFBPreventivi");
    s.receiptsLinea = form.controlText("EditLineaFBRicevute");
    s.receiptsType = form.controlText("EditTipoDocFBRicevute");
    s.vatReceiptsLinea = form.controlText("EditLineaFBRicIva");
    s.vatReceiptsType = form.controlText("EditTipoDocFBRicIva");
    return s;
}

// Rates are matched as exact text, so "22" does not match "22,00" or " 22". With rates
// {"22","10","4"} and codes {"A","B","C"}, "10" gives "B" and "5" gives "0". The result is empty
// only when the matching rate's code box is empty; an empty rate matches an empty rate box.
std::string DecodificaCodIVAVendral(const VendralSettings& settings, const std::string& rate) {
    for (size_t i = 0; i < settings.rates.size(); ++i)
        if (rate == settings.rates[i]) return settings.vatCodes[i];
    return "0";
}

std::string composeVendralNote(legacy::Cursor& header, const std::string& vehicleData) {
    // The legacy Note always comes first. For each field named on a line of vehicleData that has a
    // non-empty value, a "name: value" line follows. The final trim drops the trailing CRLF; with
    // an empty Note and no values the result is "", which headerValues turns into null.
    std::string note = header.field("Note").asText() + "\r\n";
    for (const auto& piece : split(vehicleData, '\n')) {
        const std::string name = trimmed(piece);
        if (name.empty()) continue;
        const std::string value = header.field(name).asText();
        if (!value.empty()) note += name + ": " + value + "\r\n";
    }
    return trimmed(note);
}

// The field list that the "Proponi default" button writes into the vehicle data memo.
const std::vector<std::string>& defaultVendralVehicleData() {
    static const std::vector<std::string> lines = {"CodiceVeicolo", "DataInizioGaranzia", "NCommessa", "Marca",
                                                   "Modello",       "Versione",           "Targa",     "Telaio",
                                                   "TipoMotore",    "Chilometri"};
    return lines;
}

// --- The profile of the document commands --------------------------------------------

VendralProfile::VendralProfile(RunHost& host, VendralSettings settings, VendralDocuments documents)
    : host_(host), settings_(std::move(settings)), documents_(documents) {}

// Only invoices are split by series; every other kind passes with an empty message. The pointer is
// cleared first so that a failed match leaves no series from the previous table. It points into
// settings_, which the profile owns, and when two series share a legacy name the first one wins. A
// non-empty result is the "not found" message for the caller.
std::string VendralProfile::series(const std::string& name) {
    if (documents_ != VendralDocuments::Invoices) return {};
    // The series is matched before anything of its documents is written.
    series_ = nullptr;
    for (const auto& s : settings_.series)
        if (name == s.legacy) {
            series_ = &s;
            break;
        }
    return series_ ? std::string() : "Linea " + name + " non trovata";
}

// Starting at 1 means a discount row is numbered at least 2, even for a document whose rows are
// all numbered lower or that has no rows.
void VendralProfile::beginDocument(legacy::Cursor&) { highestRow_ = 1; }

void VendralProfile::rowValues(legacy::Cursor& row, std::vector<Supplied>& out) {
    // Description rows (no price, quantity or amount) carry no VAT code.
    const std::string code = DecodificaCodIVAVendral(settings_, row.text(10));
    // Every one of the three must hold: price 10, quantity 2 and amount 20 gives the code, while
    // quantity 0 or a negative quantity gives null.
    const bool priced = row.field("Prezzo").asNumber() != 0 && row.field("Quantita").asNumber() > 0 &&
                        row.field("Importo").asNumber() != 0;
    out.push_back(!code.empty() && priced ? Supplied{code} : Supplied{});
    // The highest NRiga seen since beginDocument; closingRowValues numbers its discount row after
    // it.
    highestRow_ = std::max<long long>(highestRow_, row.field("NRiga").asInteger());
}

std::string VendralProfile::invoiceType(legacy::Cursor& header) const {
    // The legacy type name stands in the header's TipoDocumento: one of the
    // four names takes the type its series sets on the page, as it is typed
    // (empty included); any other name is "SCONOSC".
    if (!series_ || !header.hasField("TipoDocumento")) return "SCONOSC";
    // Trimming lets "FATT.STD. " with padding still match the first name.
    const std::string name = trimmed(header.field("TipoDocumento").asText());
    for (size_t i = 0; i < kVendralInvoiceTypes.size(); ++i)
        if (name == kVendralInvoiceTypes[i]) return series_->types[i];
    return "SCONOSC";
}

// Returns an empty string to import the header, or a message to leave it out. A second run
// therefore skips documents already in the target table; an invoice whose series was not matched
// is looked up with an empty linea.
std::string VendralProfile::leftOut(legacy::Cursor& header, Run& run) {
    // A document already imported (a second run) is found by its target
    // series, date and number, as "Ribalta cod.veicolo fatture" finds it.
    struct Target {
        const char* table;
        const std::string* linea;
        const char* what;
        const char* notImported;
    };
    static const std::string none;
    // Plain receipts and VAT receipts both look in CORRISP, each under its own linea from the
    // page.
    const Target target = [&]() -> Target {
        switch (documents_) {
            case VendralDocuments::Invoices:
                return {"FATTURE", series_ ? &series_->target : &none, "Fattura", "non importata"};
            case VendralDocuments::Quotes: return {"ORDC", &settings_.quotesLinea, "Preventivo", "non importato"};
            case VendralDocuments::Receipts:
                return {"CORRISP", &settings_.receiptsLinea, "Ricevuta", "non importata"};
            case VendralDocuments::VatReceipts: break;
        }
        return {"CORRISP", &settings_.vatReceiptsLinea, "Ricevuta", "non importata"};
    }();
    const std::string date = header.field("DataDocumento").asText();
    const std::string number = header.field("NDocumento").asText();
    bool present = false;
    try {
        // IS NOT DISTINCT FROM lets NULL match NULL, so a header with an empty date or number
        // still finds its earlier copy.
        fb::Statement& st = run.statement(std::string("SELECT COUNT(*) FROM ") + target.table +
                                          " WHERE LINEA IS NOT DISTINCT FROM ? AND DATADOCUMENTO IS NOT DISTINCT FROM ?"
                                          " AND NDOCUMENTO IS NOT DISTINCT FROM ?");
        st.execute({sqlValue(ValueForm::Key, *target.linea), sqlValue(ValueForm::SqlDateAlways, date),
                    sqlValue(ValueForm::KeyAccented, number)});
        present = st.next() && st.asInt64(0) > 0;
        st.close();
    } catch (const InvalidValue&) {
        return {};  // a date that is not one: the header's insert says why
    } catch (const fb::Error& e) {
        if (e.isFatal()) throw;
        return {};
    }
    if (!present) return {};
    return std::string(target.what) + " " + number + " del " + date + " della serie " + *target.linea +
           " già presente: " + target.notImported;
}

void VendralProfile::headerValues(legacy::Cursor& header, std::vector<Supplied>& out) {
    // Values are pushed in a fixed order for each document kind, and the composed note is always
    // pushed last.
    const auto nullIfEmpty = [](std::string s) { return s.empty() ? Supplied{} : Supplied{std::move(s)}; };
    switch (documents_) {
        case VendralDocuments::Invoices: {
            out.push_back(series_ ? series_->target : std::string());
            out.push_back(invoiceType(header));
            const legacy::Field goods = header.field("TotaleMerce");
            // Goods are stored before the discount on the total: TotaleMerce 100 with
            // ImportoScontoSuTot 5 gives "105". A null or empty TotaleMerce gives null, whatever
            // the discount.
            out.push_back(goods.isNull() || goods.asText().empty()
                              ? Supplied{}
                              : Supplied{numberText(goods.asNumber() + header.field("ImportoScontoSuTot").asNumber())});
            // Five groups of three values follow: taxable, VAT code and tax. A taxable amount that
            // is zero or negative gives null for itself and for its code, and the tax is kept only
            // when it is above zero.
            for (int n = 1; n <= 5; ++n) {
                const std::string i = std::to_string(n);
                const legacy::Field taxable = header.field("Imponibile" + i);
                const std::string rate = header.field("Aliquota" + i).asText();
                const legacy::Field tax = header.field("Imposta" + i);
                const bool positive = taxable.asNumber() > 0;
                out.push_back(positive ? Supplied{taxable.asText()} : Supplied{});
                // An empty decoded code becomes null, while an unmatched rate still gives "0".
                out.push_back(positive && !rate.empty() ? nullIfEmpty(DecodificaCodIVAVendral(settings_, rate))
                                                        : Supplied{});
                out.push_back(tax.asNumber() > 0 ? Supplied{tax.asText()} : Supplied{});
            }
            break;
        }
        case VendralDocuments::Quotes:
            // Quotes take linea and type from the page exactly as typed, so an empty box supplies
            // an empty string, not null.
            out.push_back(settings_.quotesLinea);
            out.push_back(settings_.quotesType);
            break;
        case VendralDocuments::Receipts:
        case VendralDocuments::VatReceipts: {
            const bool vat = documents_ == VendralDocuments::VatReceipts;
            const std::string& type = vat ? settings_.vatReceiptsType : settings_.receiptsType;
            out.push_back(vat ? settings_.vatReceiptsLinea : settings_.receiptsLinea);
            // When the page's type box is empty, the receipt keeps its legacy TipoDocumento text.
            out.push_back(!type.empty() ? type : header.field("TipoDocumento").asText());
            break;
        }
    }
    out.push_back(nullIfEmpty(composeVendralNote(header, settings_.vehicleData)));
}

bool VendralProfile::closingRowValues(legacy::Cursor& header, std::vector<Supplied>& out) {
    // Only a discount above zero adds a row; zero, a negative value or NaN adds none.
    const double discount = header.field("Sconto").asNumber();
    if (!(discount > 0)) return false;
    const std::string code = DecodificaCodIVAVendral(settings_, header.field("AliquotaSconto").asText());
    // It relies on rowValues having seen every row of this document. With rows numbered 1 to 3 and
    // Sconto 12.5, the row is "4", "-12.5", "-12.5" plus the code of AliquotaSconto, or null when
    // that code is empty.
    out.push_back(std::to_string(highestRow_ + 1));
    out.push_back(numberText(-discount));
    out.push_back(numberText(-discount));
    out.push_back(code.empty() ? Supplied{} : Supplied{code});
    return true;
}

void VendralProfile::failed(documents::Part part, const std::vector<std::string>& lines) {
    // Every refused statement is appended to the error file before any warning, whatever the part.
    saveFailedStatement(kVendralErrorFile, lines);
    switch (part) {
        case documents::Part::Row:
            // A refused quote row only leaves its statement in the file.
            if (documents_ != VendralDocuments::Quotes) host_.ui().warning("Impossibile aggiungere riga");
            break;
        case documents::Part::ClosingRow: host_.ui().warning("Impossibile aggiungere riga sconto"); break;
        case documents::Part::Header: host_.ui().warning("Impossibile salvare fattura"); break;
    }
}

// --- Document commands -------------------------------------------------------------------

void importVendralDocuments(TFormImport& form, VendralDocuments which) {
    // The array is indexed by the enum value, so its order must stay Invoices, Quotes, Receipts,
    // VatReceipts. The button name selects the document family.
    static const char* const buttons[] = {"ButtonImportFattureVendral", "ButtonImportPreventiviVendral",
                                          "ButtonImportRicevuteVendral", "ButtonImportRicIvaVendral"};
    const documents::Family* family = documents::family(buttons[static_cast<int>(which)]);
    // The settings are read when the button is clicked, so edits on the page apply to the next run
    // without registering anything again.
    VendralProfile profile(form, vendralSettings(form), which);
    documents::importFamily(form, *family, vendralFilters(form), &profile);
}

// "Ribalta cod.veicolo fatture": the vehicle code of the legacy invoices into
// the invoices already imported, found by target series, date and number.
void transferVendralVehicleCodes(TFormImport& form) {
    TolerantImport run(form);
    const documents::Filters filters = vendralFilters(form);
    try {
        // Invalid filters abandon the run before any table is opened.
        documents::checkFilters(filters);
    } catch (const InvalidInput& e) {
        run.abandon();
        form.ui().error(e.what());
        return;
    }
    const VendralSettings settings = vendralSettings(form);
    // CODICEVEICOLO is set from each legacy header. LINEA is supplied per series as its target,
    // while date and number come from the header, as in leftOut's lookup.
    UpdateWriter update("FATTURE", {field("CODICEVEICOLO", "CodiceVeicolo", ValueForm::KeyAccented)},
                        {ColumnMap("LINEA", Source::Supplied, ValueForm::Key),
                         field("DATADOCUMENTO", "DataDocumento", ValueForm::SqlDateAlways),
                         field("NDOCUMENTO", "NDocumento", ValueForm::KeyAccented)});

    // A table that cannot be opened ends the run, rolled back.
    auto fail = [&](const std::string& line, const legacy::Error& e) {
        form.logAppend(line);
        run.abandon();
        form.ui().error(e.what());
    };
    legacy::Query linee;
    // LINEE lists the series; only those of type 'FT' are read, and each row gives a series name
    // and the folder of its header table.
    const std::string lineeFolder = legacyFolder(run.session(), "INITAB\\LINEE");
    try {
        linee.open(lineeFolder, "SELECT * FROM LINEE.DB WHERE Tipo='FT'");
    } catch (const legacy::Error& e) {
        fail(legacyOpenFailure(e, "LINEE", lineeFolder, "LINEE.DB"), e);
        return;
    }
    long long done = 0;
    for (linee.first(); !linee.eof(); linee.next()) {
        const std::string name = linee.field("Nome").asText();
        std::string folder;
        legacy::Table headers;
        long long total = 0;
        try {
            folder = legacyFolder(run.session(), linee.field("Path").asText());
            // The header table is opened and filtered before the series check, so a table that
            // cannot be opened ends the run even for a series the page does not configure.
            headers.open(folder, archivePart(name) + ".DB");
            documents::selectRange(headers, filters);
            // total counts this series' filtered headers, while done keeps counting across all
            // series.
            total = headers.recordCount();
            headers.first();
        } catch (const legacy::Error& e) {
            fail(folder.empty() ? "La tabella " + name + " non è stata trovata"
                                : legacyOpenFailure(e, name, folder, name + ".DB"),
                 e);
            return;
        }
        // A series the page does not configure changes nothing.
        const VendralSettings::Series* series = nullptr;
        // Without a break, the last series with a matching legacy name is used here, while
        // VendralProfile::series takes the first.
        for (const auto& s : settings.series)
            if (name == s.legacy) series = &s;
        if (!series) continue;
        try {
            update.bindTable(headers);
            for (; !headers.eof(); headers.next()) {
                run.recordRead();
                // A refused update is reported by executeOrReport, and the loop goes on with the
                // next header.
                executeOrReport(run, update, update.values(headers, {series->target}), "Impossibile aggiornare fattura");
                run.progress(++done, total);
            }
        } catch (const legacy::Error& e) {
            fail("La tabella " + name + " non può essere letta: " + e.what(), e);
            return;
        }
    }
    // Legacy connections are released only when finish reports success.
    if (run.finish("Operazione completata")) legacy::releaseUnusedConnections();
}

// --- Vehicles ----------------------------------------------------------------------

namespace {

// The vehicle register of the company database, created when missing. NOTE is
// a text blob: the company database's character set applies to it.
const char* const kCreateVehicles =
    "CREATE TABLE VEICOLI( \n"
    "CODICEVEICOLO VARCHAR(10) PRIMARY KEY, \nCODICECLIENTE VARCHAR(10), \nRAGSOC VARCHAR(64), \n"
    "MARCA VARCHAR(15), \nMODELLO VARCHAR(15), \nVERSIONE VARCHAR(15), \nTARGA VARCHAR(15), \n"
    "TELAIO VARCHAR(20), \nDATAIMMATRICOLAZIONE DATE, \nDATAACQUISTO DATE, \nCODICEASSISTENZA VARCHAR(5), \n"
    "NOTE BLOB SUB_TYPE TEXT, \nTIPOMOTORE VARCHAR(15), \nCOLORE VARCHAR(15), \nVETTURANUOVA SMALLINT, \n"
    "VETTURAIMPORTAZIONE SMALLINT, \nCODICECONTRATTO VARCHAR(10), \nGARANTITA SMALLINT, \n"
    "DATAINIZIOGARANZIA DATE, \nDURATAGARANZIA INTEGER, \nULTIMAFATT DATE, \nULTIMARIC DATE, \n"
    "INFO1 VARCHAR(32), \nINFO2 VARCHAR(32), \nINFO3 VARCHAR(32), \nINFO4 VARCHAR(32), \nINFO5 VARCHAR(32), \n"
    "PDFLIBRETTO VARCHAR(255), \nULTIMAREVINT DATE, \nULTIMAREVEST DATE, \nSCADREVMAN DATE) ";

// Column, legacy field, and whether it is a date.
struct VehicleColumn {
    const char* column;
    const char* field;
    bool date;
};
// The order of this list matches the column list written in vehicleWriter's insert head, and the
// two must stay aligned. Date columns are written as SQL dates and all the others as free text.
const VehicleColumn kVehicleColumns[] = {
    {"CODICEVEICOLO", "CodiceVeicolo", false},
    {"CODICECLIENTE", "CodiceCliente", false},
    {"RAGSOC", "RagSoc", false},
    {"MARCA", "Marca", false},
    {"MODELLO", "Modello", false},
    {"VERSIONE", "Versione", false},
    {"TARGA", "Targa", false},
    {"TELAIO", "Telaio", false},
    {"DATAIMMATRICOLAZIONE", "DataImmatricolazione", true},
    {"DATAACQUISTO", "DataAcquisto", true},
    {"CODICEASSISTENZA", "CodiceAssistenza", false},
    {"NOTE", "Note", false},
    {"TIPOMOTORE", "TipoMotore", false},
    {"COLORE", "Colore", false},
    {"VETTURANUOVA", "VetturaNuova", false},
    {"VETTURAIMPORTAZIONE", "VetturaImportazione", false},
    {"CODICECONTRATTO", "CodiceContratto", false},
    {"GARANTITA", "Garantita", false},
    {"DATAINIZIOGARANZIA", "DataInizioGaranzia", true},
    {"DURATAGARANZIA", "DurataGaranzia", false},
    {"ULTIMAFATT", "UltimaFatt", true},
    {"ULTIMARIC", "UltimaRic", true},
    {"INFO1", "Info1", false},
    {"INFO2", "Info2", false},
    {"INFO3", "Info3", false},
    {"INFO4", "Info4", false},
    {"INFO5", "Info5", false},
    {"PDFLIBRETTO", "PDFLibretto", false},
    {"ULTIMAREVINT", "UltimaRevInt", true},
    {"ULTIMAREVEST", "UltimaRevEst", true},
    {"SCADREVMAN", "ScadRevMan", true},
};

// A column whose legacy field is missing stops binding (MissingField::Stop), and logical fields
// are written as digits for the SMALLINT flag columns.
InsertWriter vehicleWriter() {
    ColumnMaps columns;
    for (const auto& c : kVehicleColumns)
        columns.push_back(field(c.column, c.field, c.date ? ValueForm::SqlDate : ValueForm::FreeText));
    return InsertWriter(
        "VEICOLI", columns,
        InsertOptions()
            .laidOut(Layout::ValueLinesClose)
            .withHead("INSERT INTO VEICOLI (CODICEVEICOLO, CODICECLIENTE, RAGSOC, MARCA, MODELLO, VERSIONE, TARGA, "
                      "TELAIO, DATAIMMATRICOLAZIONE, DATAACQUISTO,\n"
                      "CODICEASSISTENZA, NOTE, TIPOMOTORE, COLORE, VETTURANUOVA, VETTURAIMPORTAZIONE, "
                      "CODICECONTRATTO, GARANTITA, DATAINIZIOGARANZIA, \n"
                      "DURATAGARANZIA, ULTIMAFATT, ULTIMARIC, INFO1, INFO2, INFO3, INFO4, INFO5, PDFLIBRETTO, "
                      "ULTIMAREVINT, ULTIMAREVEST, SCADREVMAN) \nVALUES(")
            .onMissing(MissingField::Stop)
            .logicalsAsDigits());
}

// Creates VEICOLI when the company database lacks it (committed at once: the
// rows of the run need it).
void ensureVehicleTable(TolerantImport& run) {
    try {
        // The count is compared as text with "0", so the table is created only when the query
        // returns a row whose count is zero.
        fb::Statement& exists = run.statement("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='VEICOLI'");
        exists.execute({});
        const bool missing = exists.next() && exists.asString(0) == "0";
        exists.close();
        if (missing) {
            fb::Statement(run.transaction(), kCreateVehicles).execute({});
            // commitRetaining commits the new table while keeping the transaction open for the
            // inserts that follow.
            run.transaction().commitRetaining();
        }
    } catch (const fb::Error&) {
        // As before: a table that cannot be created shows in the rows refused.
    }
}

}  // namespace

void importVendralVehicles(RunHost& host) {
    TolerantImport run(host);
    // The table is ensured before the legacy table is opened, so it exists even when the run stops
    // at opening or binding.
    ensureVehicleTable(run);
    legacy::Table table;
    // When opening or binding fails, the function returns without calling run.finish.
    if (!run.openLegacy(table, legacyFolder(run.session(), "VEICOLI"), "VEICOLI.DB", "VEICOLI")) return;
    const auto total = table.recordCount();
    InsertWriter vehicles = vehicleWriter();
    if (!vehicles.bindTable(table, host, "VEICOLI")) return;
    long long done = 0;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        // A refused vehicle does not stop the loop; the run records it and goes on.
        run.execute(vehicles, vehicles.values(table));
        run.progress(++done, total);
    }
    run.finish();
}

// --- Articles and movements -------------------------------------------------------------

void importVendralArticles(RunHost& host, const std::string& currentWarehouse) {
    TolerantImport run(host);
    // The warehouse is validated before any legacy table is opened, and an invalid one ends the
    // command.
    const auto store = warehouse(host, currentWarehouse);
    if (!store) return;
    legacy::Table table;
    if (!run.openLegacy(table, legacyFolder(run.session(), "MAG"), "MAG.DB", "MAG")) return;
    const auto total = table.recordCount();

    // The legacy internal code becomes the identifier and second code, the
    // supplier's code the article code.
    constexpr auto Always = ValueForm::KeyAccented;
    constexpr auto Free = ValueForm::FreeText;
    constexpr auto Plain = ValueForm::Text;
    InsertWriter article(
        "ANAMAG",
        {field("ID", "CodiceInterno", Always), field("CODICE2", "CodiceInterno", Always),
         field("CODICE", "CodiceFornitore", Always), field("DESCRIZIONE1", "Descrizione", Free),
         field("UDM", "UDM", Free), field("PREZZOLISTINOFORNITORE", "PrezzoListino", Plain),
         field("PREZZOACQUISTONETTO", "PrezzoAcquisto", Plain), field("SCONTO1", "Sconto", Plain),
         field("FORNITORE", "Fornitore", Plain), field("CODIVA", "Iva", Plain),
         field("CLASSIFICAZIONE1", "Classificazione", Free), field("NOTE", "Note", Free),
         field("CODICESOSTITUENTE", "NuovoCodiceFornitore", Plain), field("CLASSIFICAZIONE2", "ArticoloSostituito", Free)},
        InsertOptions()
            .withHead("INSERT INTO ANAMAG(ID,CODICE2,CODICE,DESCRIZIONE1,UDM,PREZZOLISTINOFORNITORE,PREZZOACQUISTONETTO,"
                      "SCONTO1,FORNITORE,CODIVA,\nCLASSIFICAZIONE1,NOTE,CODICESOSTITUENTE,CLASSIFICAZIONE2) VALUES(")
            .onMissing(MissingField::Stop));
    // The warehouse figures get their ID from the IDPROGMAGCOUNTER generator, the current
    // warehouse as supplied value, and IDAPERTURA fixed at 0.
    InsertWriter progress(
        "PROGMAG",
        {ColumnMap("ID", Source::Generator, Plain, "IDPROGMAGCOUNTER"), ColumnMap("MAGAZZINO", Source::Supplied, ValueForm::Key),
         ColumnMap("IDAPERTURA", Source::Literal, Plain, "0"), field("CODICE", "CodiceFornitore", Always),
         field("QUANTITAPRESENTE", "Quantita", Free), field("SCORTAMINIMA", "ScortaMinima", Plain),
         field("PREZZOMEDIO", "PrezzoMedio", Plain), field("ULTIMOPREZZOACQUISTO", "UltimoPrezzoAcquisto", Plain),
         field("ULTIMADATAACQUISTO", "UltimaDataAcquisto", ValueForm::SqlDate),
         field("PREZZOMEDIOINIZIALE", "PrezzoMedioIniziale", Plain),
         field("GIACENZAINIZIALE", "GiacenzaIniziale", Plain)},
        InsertOptions()
            .withHead("INSERT INTO PROGMAG(ID,MAGAZZINO,IDAPERTURA,CODICE,QUANTITAPRESENTE,SCORTAMINIMA,PREZZOMEDIO,\n"
                      "ULTIMOPREZZOACQUISTO,ULTIMADATAACQUISTO,PREZZOMEDIOINIZIALE,GIACENZAINIZIALE) VALUES(")
            .onMissing(MissingField::Stop));
    // Both writers bind to the same MAG table; if either binding fails, nothing is imported.
    if (!article.bindTable(table, host, "MAG") || !progress.bindTable(table, host, "MAG")) return;

    long long done = 0;
    for (table.first(); !table.eof(); table.next()) {
        // The article and its warehouse figures: both or neither (an article
        // refused, also by a second run, leaves no figures behind).
        Unit unit(run);
        run.recordRead();
        // The && means the figures are inserted only when the article row was accepted.
        run.executeRecord(article, table) && run.executeRecord(progress, table, {*store});
        unit.end();
        run.progress(++done, total);
    }
    run.finish();
}

void importVendralMovements(RunHost& host, const std::string& currentWarehouse) {
    TolerantImport run(host);
    const auto store = warehouse(host, currentWarehouse);
    if (!store) return;
    legacy::Table table;
    if (!run.openLegacy(table, legacyFolder(run.session(), "MOVMAG"), "MOVMAG.DB", "MOVMAG")) return;
    const auto total = table.recordCount();

    constexpr auto Plain = ValueForm::Text;
    // Each movement takes its ID from CodiceInterno and the current warehouse as MAGAZZINO; every
    // row is inserted on its own, with no unit pairing it to another.
    InsertWriter movement(
        "MOVMAG",
        {field("ID", "CodiceInterno", Plain), ColumnMap("MAGAZZINO", Source::Supplied, ValueForm::Key),
         field("CAUSALE", "Causale", Plain), field("DATA", "Data", ValueForm::SqlDateAlways),
         field("NOMEOPERAZIONE", "NomeOperazione", ValueForm::Key), field("CODICEARTICOLO", "CodiceFornitore", ValueForm::Key),
         field("QUANTITA", "Quantita", Plain), field("PREZZO", "Prezzo", Plain),
         field("DATAREGISTRAZIONE", "DataRegistrazione", ValueForm::SqlDate)},
        InsertOptions()
            .withHead("INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, NOMEOPERAZIONE, CODICEARTICOLO, QUANTITA, "
                      "PREZZO, DATAREGISTRAZIONE) VALUES(")
            .onMissing(MissingField::Stop));
    if (!movement.bindTable(table, host, "MOVMAG")) return;

    long long done = 0;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        run.execute(movement, movement.values(table, {*store}));
        run.progress(++done, total);
    }
    run.finish();
}

// --- The page ----------------------------------------------------------------------------

void registerVendralCommands(TFormImport& form) {
    auto& c = form.controls();
    // These four filter boxes are the ones vendralFilters reads for both the document imports and
    // the vehicle code transfer.
    c.addDateEdit("EditDataInizioDocVendral", "Data inizio doc. (opzionale):", kPage);
    c.addDateEdit("EditDataFineDocVendral", "Data fine doc. (opzionale):", kPage);
    c.addEdit("EditNumInizioDocVendral", "Num. inizio doc. (opzionale):", kPage);
    c.addEdit("EditNumFineDocVendral", "Num. fine doc. (opzionale):", kPage);

    // Each lambda captures the form by reference, so the form must outlive its buttons.
    TFormImport& f = form;
    c.addButton("ButtonVendralImportVeicoli", "Import Veicoli", kPage, [&f] { importVendralVehicles(f); });
    c.addButton("ButtonImportFattureVendral", "Import Fatture", kPage,
                [&f] { importVendralDocuments(f, VendralDocuments::Invoices); });
    c.addButton("ButtonDatiVeicoloDaPassareProponi", "Proponi default", kPage,
                [&f] { f.controls().setLines("MemoDatiVeicoloDaPassareVendral", defaultVendralVehicleData()); });
    c.addButton("ButtonRibaltaCodVeicoloFattVendral", "Ribalta cod.veicolo fatture", kPage,
                [&f] { transferVendralVehicleCodes(f); });
    c.addButton("ButtonImportPreventiviVendral", "Import Preventivi", kPage,
                [&f] { importVendralDocuments(f, VendralDocuments::Quotes); });
    // Shows the folder and file names that the quote import expects.
    c.addButton("Button35", "?", kPage, [&f] {
        f.ui().information(
            "Rinominare la cartella e il file della tabella con il nome corretto\n"
            "Nome cartella: prevent\n"
            "Nome file tabella preventivi: prevent\\prevent.db\n"
            "Nome cartella righe: prevent\\RIGOC01\n"
            "Nome file tabella righe preventivi: prevent\\RIGOC01\\RIGOC01.db");
    }).hint = "Import Preventivi";
    c.addButton("ButtonImportRicevuteVendral", "Import Ricevute su Corrisp", kPage,
                [&f] { importVendralDocuments(f, VendralDocuments::Receipts); });
    c.addButton("ButtonImportRicIvaVendral", "Import Ric-iva su Corrisp", kPage,
                [&f] { importVendralDocuments(f, VendralDocuments::VatReceipts); });
    // MagazzinoCorrente is read when the button is clicked, not when it is registered, so a
    // warehouse changed later applies.
    c.addButton("ButtonImportAnamagVendral", "Import Anamag", kPage,
                [&f] { importVendralArticles(f, f.MagazzinoCorrente); });
    c.addButton("ButtonImportMovmagVendral", "Import Movmag", kPage,
                [&f] { importVendralMovements(f, f.MagazzinoCorrente); });
}

}  // namespace brivona::importbde
