// Commands of the import workspace: the page "La Sorvanta". "Import ordini
// clienti" turns the legacy quotes (PREVENT.DB, rows RIGPREV.DB) into
// customer orders ORDC / RIGHEORDC of the line and document type typed on
// the page. Values are bound in their own types. A quote is one unit: its
// order and rows go in together or, when one of them is refused, not at all
// (savepoint), and the quotes before and after it are still imported.
#include <string>
#include <vector>

#include "contract/column_map.h"
#include "ImportBDE/commands.h"
#include "ImportBDE/form_import.h"
#include "contract/value_forms.h"
#include "contract/run.h"
#include "common/paths.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::importbde {
using namespace brivona::contract;

namespace {

ColumnMap native(const char* column) { return ColumnMap(column, Source::Field, ValueForm::Native); }
ColumnMap supplied(const char* column) { return ColumnMap(column, Source::Supplied, ValueForm::Text); }

// The order header: ID, LINEA and TIPODOCUMENTO supplied, every other
// column from the legacy field of the same name.
ColumnMaps orderColumns() {
    ColumnMaps c = {supplied("ID"), supplied("LINEA")};
    for (const char* name :
         {"DATADOCUMENTO", "NDOCUMENTO", "CODICECLIENTE", "RAGSOCDEST", "INDIRIZZODEST", "CAPDEST", "CITTADEST",
          "PROVINCIADEST", "NAZIONEDEST", "CAUSALETRASPORTO", "DATAINIZIOTRASP", "ORAINIZIOTRASP",
          "TRASPORTOACURA", "VETTORE", "PORTO", "PESO", "COLLI", "ASPETTOBENI", "SPESETRASPORTO", "SPESEIMBALLO",
          "NOTE", "LUOGODIPARTENZA", "FATTURATO", "STAMPATO", "SCARICATO"})
        c.push_back(native(name));
    c.push_back(supplied("TIPODOCUMENTO"));
    for (const char* name :
         {"CODICEINTESTATARIOFATT", "STATOCONTOTERZI", "GENERARENOTEESENZIONE", "CODICEPAGAMENTO",
          "DECORRENZAPAGAMENTO", "CODICEBANCA", "BANCA", "CODICEBANCAABI", "CODICESPORTELLOCAB", "NCONTOCORRENTE",
          "AGENTE", "DIVISA", "CAMBIO", "MOSTRAINVALUTA", "TOTALEIMPONIBILE", "DATACONSEGNA", "SETTIMANACONSEGNA",
          "OPERATORE", "INFO1", "INFO2"})
        c.push_back(native(name));
    return c;
}

// The order row: CODICEDOCUMENTO the order's ID, the others from the legacy row.
ColumnMaps orderRowColumns() {
    ColumnMaps c = {supplied("CODICEDOCUMENTO")};
    for (const char* name :
         {"NRIGA", "CODICEARTICOLO", "ESTENSIONECODICE", "CODICEARTICOLOCLIFOR", "DESCRIZIONE", "NUMERATA", "UDM",
          "QUANTITAINCIFRE", "QUANTITAINLETTERE", "PREZZOUNITARIO", "SCONTO", "SCONTO2", "SCONTO3", "IMPORTO",
          "CODIVA", "QUANTITAINPREPARAZIONE", "QUANTITAINCONSEGNA", "QUANTITAFATTURATA"})
        c.push_back(native(name));
    return c;
}

InsertOptions orderOptions() {
    return InsertOptions().laidOut(Layout::ValueLines).onMissing(MissingField::Empty).logicalsAsDigits();
}

// Opens a quote table: a missing one gets the warning "Tabella "<path>" non
// trovata", one that cannot be read the error box with the engine's text.
bool openQuoteTable(RunHost& host, legacy::Table& table, const std::string& folder, const std::string& file) {
    const std::string shown = toNativePath(withTrailingBackslash(folder) + file);
    if (!legacy::Table::exists(folder, file)) {
        host.ui().warning("Tabella \"" + shown + "\" non trovata");
        return false;
    }
    try {
        table.open(folder, file);
        return true;
    } catch (const legacy::Error& e) {
        table.close();
        host.ui().error("Impossibile accedere alla tabella \"" + shown + "\":\n" + e.what());
        return false;
    }
}

void importSorvantaOrders(TFormImport& form) {
    RunHost& host = form;
    host.logClear();
    const std::string linea = form.controlText("EditLineaOrdCSorv");
    const std::string tipo = form.controlText("EditTipoDocOrdCSorv");
    // A missing input refuses the command: its warning, and the command
    // reported as failed (a run that ends without reaching its end).
    const auto refuse = [&host](const std::string& message) {
        Run refused(host);
        host.ui().warning(message);
    };
    if (linea.empty()) {
        refuse("Indicare la linea");
        return;
    }
    if (tipo.empty()) {
        refuse("Indicare il tipo documento");
        return;
    }
    if (!host.ui().confirm("Avviare l'import?")) return;

    CheckedImport run(host);
    legacy::Table quotes, rows;
    if (!openQuoteTable(host, quotes, legacyFolder(form.Sessione, "PREVENT"), "PREVENT.DB") ||
        !openQuoteTable(host, rows, legacyFolder(form.Sessione, "PREVENT\\RIGPREV"), "RIGPREV.DB")) {
        run.abandon();
        return;
    }
    host.setProgress(0);
    InsertWriter header("ORDC", orderColumns(), orderOptions());
    InsertWriter lines("RIGHEORDC", orderRowColumns(), orderOptions());
    std::vector<std::string> failedQuotes;
    try {
        const int code = quotes.field("Codice").index();
        header.bindTable(quotes);
        lines.bindTable(rows);
        rows.setIndex("");
        fb::GeneratorReader ids(run.transaction(), "IDORDCCOUNTER");
        const long long total = quotes.recordCount();
        const std::string failure = "Errore interno durante il riversamento:";
        for (quotes.first(); !quotes.eof(); quotes.next()) {
            run.progress(quotes.recNo(), total);
            const std::string quote = quotes.text(code);
            // The identifier is drawn before anything is written: one drawn
            // for a quote that then fails is not used again.
            const Supplied id = std::to_string(ids.next());
            // A quote and its rows are one unit: in whole or not at all.
            Unit unit(run);
            run.recordRead();
            bool whole = run.execute(header, header.values(quotes, {id, linea, tipo}), failure);
            if (whole) {
                rows.setRange({legacy::Value{quotes.value(code)}}, {legacy::Value{quotes.value(code)}});
                for (rows.first(); whole && !rows.eof(); rows.next()) {
                    run.recordRead();
                    whole = run.execute(lines, lines.values(rows, {id}), failure);
                }
            }
            if (!unit.end(whole)) failedQuotes.push_back(quote);
        }
    } catch (const legacy::Error& e) {
        run.abandon();
        host.setProgress(0);
        host.logAppend(e.what());
        host.ui().error("Elaborazione interrotta");
        return;
    }
    if (!failedQuotes.empty()) host.logAppend("Preventivi non importati: " + join(failedQuotes, ", "));
    quotes.close();
    rows.close();
    if (run.finish("Elaborazione completata")) legacy::releaseUnusedConnections();
}

}  // namespace

void registerSorvantaCommands(TFormImport& form) {
    auto& c = form.controls();
    c.addEdit("EditLineaOrdCSorv", "Linea", "TabSheet10");
    c.addEdit("EditTipoDocOrdCSorv", "Tipo doc.", "TabSheet10");
    TFormImport& f = form;
    c.addButton("ButtonImportOrdCSorvanta", "Import ordini clienti", "TabSheet10", [&f] { importSorvantaOrders(f); });
}

}  // namespace brivona::importbde
