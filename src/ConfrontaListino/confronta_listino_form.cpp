/*
 * Compares the articles of one supplier in the legacy ANAMAG table with the LISTINO price list,
 * which is read and written through Sessione.IBTransaction3, and imports the articles that are
 * missing. Both commands need a supplier code and an open price list. They then walk, through
 * perArticolo, the articles whose FornitorePrincipale is that supplier and test each one with
 * inListino. Confronta lists the missing articles in MemoLog and MemoCSV. Importa mancanti inserts
 * them through a TolerantImport, with the net purchase price multiplied by the typed exchange
 * rate.
 */
#include "ConfrontaListino/confronta_listino_form.h"

#include <optional>

#include "common/format.h"
#include "common/helpers.h"
#include "common/text.h"
#include "contract/run.h"
#include "firebird/firebird.h"

namespace brivona {

namespace {

// Counts LISTINO rows with the article's code and supplier code; inListino treats any count other
// than 0 as present.
const char* const kPresent =
    "SELECT COALESCE(COUNT(*),0) C FROM LISTINO WHERE \nCODICE=?\nAND CODICEFORN=?";
const char* const kInsert =
    "INSERT INTO LISTINO(CODICE,CODICEFORN,CODICEART2,PRIMADESCRIZIONE,SECONDADESCRIZIONE,"
    "PREZZOLISTINOINVALUTA,CODICEVALUTA,PERCONERI) VALUES( \n?,\n?,\n?,\n?,\n?,\n?,\n?,\n?)";

// The exchange rate typed with "," or "." as decimal mark; nothing when it is
// empty or not a number.
std::optional<double> exchangeRate(const std::string& text) {
    // Trimmed, then every comma becomes a dot, so 1,5 and 1.5 both give 1.5; blank text gives no
    // rate.
    const std::string dot = replaceAll(trim(text), ",", ".");
    if (dot.empty()) return std::nullopt;
    return textToFloat(dot, '.');
}

}  // namespace

TConfrontaListinoForm::TConfrontaListinoForm(TDataModuleListiniF& moduloListini)
    : LinkModuleToolWindow(moduloListini, "Confronta listino", 728, 403) {
    creaControlli();
    // The current warehouse falls back to 1 when the session parameter is empty.
    MagazzinoCorrente = Sessione.CaricaParametro("MagazzinoCorrente");
    if (MagazzinoCorrente.empty()) MagazzinoCorrente = "1";
    setCaption(captionWithUser("Confronta anamag con listino "));
    // Clears the placeholder text that creaControlli gives the label.
    controls().setText("LabelMancanti", "");
}

void TConfrontaListinoForm::creaControlli() {
    auto& c = controls();
    c.addButton("ButtonCodForn", "Cod. Fornitore", "");
    c.addEdit("EditCodForn", "", beside("ButtonCodForn"));
    c.addButton("ButtonCodValuta", "Cod. valuta", beside("EditCodForn"));
    c.addEdit("EditCodValuta", "", beside("ButtonCodValuta"));
    c.addButton("ButtonCambio", "Cambio", beside("EditCodValuta"));
    c.addEdit("EditCambio", "", beside("ButtonCambio"));
    c.addCheckBox("CheckBoxSoloForn", "Solo articoli con fornitore principale", "", true);
    c.addButton("ButtonConfronta", "Confronta", "", [this] { ButtonConfrontaClick(); });
    c.addLabel("LabelMancanti", "LabelMancanti", beside("ButtonConfronta"));
    c.addButton("ButtonAgg", "Importa mancanti", beside("LabelMancanti"), [this] { ButtonAggClick(); });
    c.addMemo("MemoCSV", "", "");
    // The memo starts with this CSV header; ButtonConfrontaClick replaces it with the data rows
    // alone, without the header.
    c.setLines("MemoCSV", {"CodiceArticolo;FornitorePrincipale"});
    c.addMemo("MemoLog", "", "");
    c.addButton("ButtonChiudi", "Chiudi", "", [this] { ButtonChiudiClick(); });
}

bool TConfrontaListinoForm::perArticolo(const std::string& supplier,
                                        const std::function<void(legacy::Query&)>& each) {
    // No separator is added between DirectoryDiLavoro and ANAMAG.
    const std::string folder = Sessione.GetV("DirectoryDiLavoro") + "ANAMAG";
    try {
        // Closing first means no earlier result is left open on QueryAnamag.
        QueryAnamag.close();
        // The supplier goes into the query text, quoted by legacy::quoteSqlText, rather than as a
        // bound parameter.
        QueryAnamag.open(folder, "SELECT * FROM ANAMAG.DB WHERE FornitorePrincipale=" + legacy::quoteSqlText(supplier));
        for (QueryAnamag.first(); !QueryAnamag.eof(); QueryAnamag.next()) each(QueryAnamag);
        QueryAnamag.close();
        return true;
    } catch (const legacy::Error& e) {
        QueryAnamag.close();
        const std::string line = e.missing() ? "La tabella ANAMAG non è stata trovata"
                                             : "La tabella ANAMAG non può essere letta: " + std::string(e.what());
        logAppend("MemoLog", line);
        ui().error(line);
        return false;
    }
}

bool TConfrontaListinoForm::listinoAperto() {
    if (Sessione.IBDatabase3.connected()) {
        // A fresh snapshot of the price list for every command.
        if (Sessione.IBTransaction3.active()) Sessione.IBTransaction3.commit();
        return true;
    }
    // Without a connection to the price list, both commands stop here before reading any article.
    ui().error("Listino FENDOR non aperto: impostare il parametro \"Directory listino FENDOR\" nel brivouser.");
    return false;
}

bool TConfrontaListinoForm::inListino(const std::string& code, const std::string& supplier) {
    fb::Statement q(Sessione.IBTransaction3, kPresent);
    q.execute({code, supplier});
    const bool present = q.next() && q.asInt64(0) != 0;
    q.close();
    return present;
}

void TConfrontaListinoForm::ButtonConfrontaClick() {
    const std::string supplier = controls().text("EditCodForn");
    // Without a supplier code nothing is read and neither memo is cleared.
    if (supplier.empty()) {
        ui().information("Specificare un codice fornitore");
        return;
    }
    if (!listinoAperto()) return;
    logClear("MemoLog");
    controls().setLines("MemoCSV", {});
    // When checked, articles with an empty FornitorePrincipale are skipped instead of being
    // reported as missing.
    const bool onlyWithSupplier = controls().checked("CheckBoxSoloForn");
    long long missing = 0;
    std::vector<std::string> csv;
    const bool read = perArticolo(supplier, [&](legacy::Query& a) {
        const std::string code = a.field("Codice").asText();
        const std::string main = a.field("FornitorePrincipale").asText();
        if (onlyWithSupplier && main.empty()) return;
        // The price list is searched with the article's own FornitorePrincipale value, untrimmed.
        if (inListino(code, main)) return;
        logAppend("MemoLog", "Articolo " + code + " con codice fornitore " + main + " non presente nel listino");
        csv.push_back(code + ";" + main);
        ++missing;
    });
    // The memo gets the rows gathered so far even when reading failed, but the count label is set
    // only when the read finished.
    controls().setLines("MemoCSV", csv);
    if (read) controls().setText("LabelMancanti", "Articoli mancanti: " + std::to_string(missing));
    try {
        // Ends the transaction that only read the price list; a commit error is ignored, as
        // nothing was written.
        if (Sessione.IBTransaction3.active()) Sessione.IBTransaction3.commit();
    } catch (const fb::Error&) {
    }
}

void TConfrontaListinoForm::ButtonAggClick() {
    const std::string supplier = controls().text("EditCodForn");
    if (supplier.empty()) {
        ui().information("Specificare un codice fornitore");
        return;
    }
    // The question comes before the price list check, so a closed list is reported only after the
    // user agreed.
    if (!ui().confirm("Importare gli articoli mancanti?")) return;
    if (!listinoAperto()) return;
    // The rate is read once, before anything is written.
    const std::string rateText = controls().text("EditCambio");
    const std::optional<double> rate = exchangeRate(rateText);
    // An empty or non-numeric rate stops the command before the run is created.
    if (!rate) {
        ui().error("Cambio non valido: \"" + rateText + "\". Indicare un numero, per esempio 1,5");
        return;
    }
    const std::string currency = controls().text("EditCodValuta");
    const bool onlyWithSupplier = controls().checked("CheckBoxSoloForn");

    // A tolerant run on the price list's transaction: MemoLog cleared, "." as
    // decimal separator; an article the price list refuses is logged and
    // skipped; one commit at the end; any other way out undoes the run.
    // The window has no progress bar.
    contract::WindowRunHost host(*this, Sessione);
    contract::TolerantImport run(host, Sessione.IBTransaction3);
    long long added = 0;
    const bool read = perArticolo(supplier, [&](legacy::Query& a) {
        // Every article read is counted, including those skipped below.
        run.recordRead();
        const std::string code = trim(a.field("Codice").asText());
        const std::string code2 = trim(a.field("CodiceArticolo2").asText());
        const std::string main = trim(a.field("FornitorePrincipale").asText());
        // Worked out before the skip checks: a net purchase price of 10 with rate 1,5 gives 15,
        // passed to Arrotonda with 2.
        const double price = Arrotonda(2, a.field("PrezzoAcquistoNetto").asNumber() * *rate);
        if (onlyWithSupplier && main.empty()) return;
        if (inListino(code, main)) return;
        // The values follow the column order of kInsert. The price is written with a dot as
        // decimal mark, and an empty PercOneri as null.
        const fb::Params values = {code,
                                   main,
                                   code2,
                                   a.field("PrimaDescrizione").asText(),
                                   a.field("SecondaDescrizione").asText(),
                                   floatToText(price, '.'),
                                   currency,
                                   fb::nullIfEmpty(a.field("PercOneri").asText())};
        // added grows only when execute reports that the insert succeeded.
        if (run.execute(kInsert, values, "Errore: impossibile aggiungere il seguente articolo " + code)) ++added;
    });
    if (!read) return;  // the run is undone and reported as failed
    // The count of imported articles becomes the run's closing line.
    run.finish("Articoli importati: " + std::to_string(added));
}

}  // namespace brivona
