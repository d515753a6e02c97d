/*
 * Runs the import and the reset of the document family. importa builds an Importazione that reads
 * the LINEE.DB rows of the member's kind, opens each series' header table, ranged by the typed
 * filters when the member uses them, and for each header writes its rows and then the header
 * inside one savepoint. Progress and log lines go to the RunHost; a legacy table that cannot be
 * opened or read abandons the whole run. azzera takes the two DELETE statements from
 * istruzioniAzzeramento, rows before headers, and runs them as a run of their own. destinazione,
 * membro and azzeramenti are lookup tables for kinds and buttons.
 */
#include "ImportBDE/documenti.h"

#include <cmath>
#include <optional>

#include "ImportBDE/helpers.h"
#include "common/format.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::importbde::documenti {

namespace {

// The header table of a series is read from this date on when only the end
// date is given.
constexpr const char* kDataMinima = "01/01/1920";
// Set and cleared once per document in documento; one name serves every document because each
// savepoint is released or rolled back before the next header.
constexpr const char* kSavepoint = "DOCUMENTO";

// The progress of the document family: headers done over the records of the
// current range, rounded half to even; the count runs on across series, so
// the bar stops at its end.
int percentuale(long long fatti, long long totale) {
    // A range with no records shows 0 instead of dividing by zero.
    if (totale <= 0) return 0;
    // nearbyint uses the current rounding mode, to nearest-even by default: 1 of 8 is 12.5 and
    // shows 12, 3 of 8 is 37.5 and shows 38. With 11 headers done over a later series of 4 the
    // value 275 is clamped to 100.
    const double p = std::nearbyint(static_cast<double>(fatti) * 100.0 / static_cast<double>(totale));
    return static_cast<int>(std::min(100.0, std::max(0.0, p)));
}

// The text is trimmed before parsing; an unparsable or invalid date throws InvalidInput quoting
// the text as typed, so a returned optional always holds a date and callers dereference it at
// once.
std::optional<Date> dataDigitata(const std::string& testo) {
    auto d = textToDate(trim(testo));
    if (!d || !d->valid()) throw InvalidInput(invalidDateMessage(testo));
    return d;
}

// Index name and lower/upper key for the header table; empty bounds mean serie sets no range at
// all.
struct Selezione {
    std::string indice;  // "NDocumento" or "" (primary)
    std::vector<legacy::Value> da, a;
};

// The index and key range of the header table for the four filter fields.
Selezione selezione(const Filtri& f) {
    const std::string ni = trim(f.numInizio), nf = trim(f.numFine);
    const bool di = !trim(f.dataInizio).empty(), df = !trim(f.dataFine).empty();
    Selezione s;
    // Without dates the NDocumento index is used and each number bound is set only when typed;
    // with no numbers either, both bounds stay empty and the whole table is read in that index
    // order.
    if (!di && !df) {
        s.indice = "NDocumento";
        if (!ni.empty()) s.da = {ni};
        if (!nf.empty()) s.a = {nf};
        return s;
    }
    // Any typed date keeps the primary index (indice stays empty) with keys made of date then
    // number. Only an end date D and numInizio "5" give da = {kDataMinima, "5"} and a = {D}.
    s.da.push_back(di ? legacy::Value{*dataDigitata(f.dataInizio)} : legacy::Value{std::string(kDataMinima)});
    if (!ni.empty()) s.da.push_back(ni);
    // Without an end date the range stops at today, so documents dated later are left out.
    s.a.push_back(df ? legacy::Value{*dataDigitata(f.dataFine)} : legacy::Value{Date::today()});
    if (!nf.empty()) s.a.push_back(nf);
    return s;
}

class Importazione {
public:
    // Host, member and filters are held by reference and must outlive the run; both writers are
    // built once here and later bound to each series' tables.
    Importazione(RunHost& host, const Membro& m, const Filtri& f)
        : host_(host),
          membro_(m),
          filtri_(f),
          run_(host),
          righe_(m.righe.writer(destinazione(m.tipo).righe)),
          testata_(m.testata.writer(destinazione(m.tipo).testata)) {}

    void esegui();

private:
    // False when the run must end (a table that cannot be opened).
    bool serie(legacy::Query& linee);
    bool documento(legacy::Table& testate, legacy::Table& righe, bool& righeAperte, const std::string& cartellaRighe,
                   const std::string& nomeRighe, const std::string& nomeSerie);
    bool eseguiIstruzione(InsertWriter& writer, legacy::Cursor& c, std::initializer_list<Supplied> dati,
                          const std::string& riferimento);
    // A legacy table that cannot be opened ends the run: its line, rollback, the engine's reason.
    void fine(const std::string& nome, const std::string& cartella, const std::string& file, const legacy::Error& e);

    RunHost& host_;
    const Membro& membro_;
    const Filtri& filtri_;
    TolerantImport run_;
    // Each writer is rebound with bindTable to the current series' tables.
    InsertWriter righe_, testata_;
    Supplied linea_;  // LINEA of the current series
    // Computed once in esegui and applied to every series' header table.
    Selezione selezione_;
    // Headers handled across all series; never reset, unlike totale_.
    long long fatti_ = 0;
    // Record count of the current series' header range, replaced at each series.
    long long totale_ = 0;
};

void Importazione::fine(const std::string& nome, const std::string& cartella, const std::string& file,
                        const legacy::Error& e) {
    // A place the archive names outside the working directory is not looked for.
    host_.logAppend(cartella.empty() ? "La tabella " + nome + " non è stata trovata"
                                     : legacyOpenFailure(e, nome, cartella, file));
    run_.abandon();
    host_.ui().error(e.what());
}

void Importazione::esegui() {
    // Only members with intervallo read the filter fields; a bad typed date abandons the run
    // before LINEE is opened.
    if (membro_.intervallo) {
        try {
            selezione_ = selezione(filtri_);
        } catch (const InvalidInput& e) {
            run_.abandon();
            host_.ui().error(e.what());
            return;
        }
    }
    const Destinazione& d = destinazione(membro_.tipo);
    // Only LINEE rows whose Tipo is the kind's text; soloSerie, when set, narrows them further to
    // one NOME.
    std::string sql = "SELECT * FROM LINEE.DB WHERE Tipo=" + legacy::quoteSqlText(d.tipoLinee);
    if (!membro_.soloSerie.empty()) sql += " AND NOME=" + legacy::quoteSqlText(membro_.soloSerie);

    legacy::Query linee;
    const std::string cartellaLinee = legacyFolder(run_.session(), "INITAB\\LINEE");
    try {
        linee.open(cartellaLinee, sql);
    } catch (const legacy::Error& e) {
        fine("LINEE", cartellaLinee, "LINEE.DB", e);
        return;
    }
    // A false from serie means the run is already abandoned and the error shown, so esegui returns
    // without calling finish.
    for (linee.first(); !linee.eof(); linee.next())
        if (!serie(linee)) return;
    linee.close();
    // Unused connections are released only when finish reports success.
    if (run_.finish("Importazione completata")) legacy::releaseUnusedConnections();
}

bool Importazione::serie(legacy::Query& linee) {
    const std::string path = linee.field("Path").asText();
    const std::string nome = linee.field("Nome").asText();
    const std::string pathRighe = linee.field("PathRighe").asText();
    const std::string nomeRighe = linee.field("NomeRighe").asText();

    legacy::Table testate;
    std::string cartellaRighe, cartella;
    try {
        // cartella is assigned only after this folder resolves, so a failure here reaches fine
        // with an empty folder and logs the not-found line.
        cartellaRighe = legacyFolder(run_.session(), pathRighe);
        archivePart(nomeRighe);
        cartella = legacyFolder(run_.session(), path);
        testate.open(cartella, archivePart(nome) + ".DB");
        if (membro_.intervallo) {
            // The index is set before the range because the range keys follow that index's fields.
            testate.setIndex(selezione_.indice);
            // With no bound typed the table stays unranged.
            if (!selezione_.da.empty() || !selezione_.a.empty()) testate.setRange(selezione_.da, selezione_.a);
        }
        // Counted after the range, so the bar measures only the selected headers of this series.
        totale_ = testate.recordCount();
        testate.first();
    } catch (const legacy::Error& e) {
        fine(nome, cartella, nome + ".DB", e);
        return false;
    }
    testata_.bindTable(testate);
    linea_ = nome;
    // Every entry is checked, so a later entry for the same name overrides an earlier one; without
    // a match LINEA is the series name itself.
    for (const auto& [serie, testo] : membro_.lineaFissa)
        if (serie == nome) linea_ = testo;

    // Opened lazily by documento on the first header and reused for the rest of the series; a
    // series with no headers never opens it.
    legacy::Table righe;
    bool righeAperte = false;
    try {
        while (!testate.eof()) {
            if (!documento(testate, righe, righeAperte, cartellaRighe, nomeRighe, nome)) return false;
            testate.next();
            // Counted after the document is handled, whether it was written or rolled back.
            ++fatti_;
            host_.setProgress(percentuale(fatti_, totale_));
        }
    } catch (const legacy::Error& e) {
        // A legacy table that cannot be read any further ends the run.
        run_.abandon();
        host_.ui().error(e.what());
        return false;
    }
    return true;
}

bool Importazione::documento(legacy::Table& testate, legacy::Table& righe, bool& righeAperte,
                             const std::string& cartellaRighe, const std::string& nomeRighe,
                             const std::string& nomeSerie) {
    const Destinazione& d = destinazione(membro_.tipo);
    fb::Transaction& tr = run_.transaction();

    // One generator step per header, before its rows, whatever follows.
    const Supplied id = std::to_string(fb::generatorValue(tr, d.generatore, 1));
    // Codice links the header to its rows: the rows table is ranged on it below.
    const std::string codice = testate.field("Codice").asText();

    if (!righeAperte) {
        try {
            righe.open(cartellaRighe, nomeRighe + ".DB");
            // The primary index; the Codice range below works on its leading key.
            righe.setIndex("");
            righeAperte = true;
        } catch (const legacy::Error& e) {
            fine(nomeRighe, cartellaRighe, nomeRighe + ".DB", e);
            return false;
        }
        righe_.bindTable(righe);
    }
    // Both bounds are the code, so the cursor sees just this document's rows; a header with no
    // rows is written alone.
    righe.setRange({legacy::Value{codice}}, {legacy::Value{codice}});

    // Set after the generator step, so a rolled-back document still uses up its identifier.
    tr.savepoint(kSavepoint);
    bool integro = true;
    for (righe.first(); !righe.eof(); righe.next()) {
        // A skipped row is only logged and does not mark the document as failed.
        if (membro_.saltaRigheSenzaNumero && righe.text(1).empty()) {
            host_.logAppend("NRiga NULL per il documento " + righe.text(0));
            continue;
        }
        std::string riferimento;
        if (membro_.erroriConRiferimento)
            riferimento = "Errore interno Riferimento documento ID: " + righe.text(0) + " " + codice;
        // The loop goes on after a failed row so each faulty row is logged before the rollback.
        if (!eseguiIstruzione(righe_, righe, {id}, riferimento)) integro = false;
    }
    // The header is tried only when every row went in; a failing header rolls the rows back too.
    if (integro) {
        std::string riferimento;
        if (membro_.erroriConRiferimento)
            riferimento = "Errore interno Riferimento documento: " + testate.field("NDocumento").asText();
        integro = eseguiIstruzione(testata_, testate, {id, linea_}, riferimento);
    } else {
        host_.logAppend("Documento " + testate.field("NDocumento").asText() + " della serie " + nomeSerie +
                        " non importato: righe con errori");
    }
    if (integro)
        tr.releaseSavepoint(kSavepoint);
    else
        tr.rollbackToSavepoint(kSavepoint);
    // True even after a rollback; only a table that cannot be opened stops the series.
    return true;
}

// Builds and executes one statement; a reading error or a statement the
// database rejects is logged (with the member's reference line when it has
// one) and the statement skipped.
bool Importazione::eseguiIstruzione(InsertWriter& writer, legacy::Cursor& c, std::initializer_list<Supplied> dati,
                                    const std::string& riferimento) {
    std::string erroreLettura;
    // Fills the parameters from the cursor and the supplied values (rows get {id}, headers {id,
    // LINEA}) and reports a reading error through erroreLettura.
    const fb::Params& params = writer.values(c, dati, &erroreLettura);
    if (erroreLettura.empty()) return run_.execute(writer, params, riferimento);
    // A statement with a reading error is never executed; it is logged as failed, then the reading
    // error follows.
    run_.logFailure(writer, params, riferimento);
    host_.logAppend(erroreLettura);
    return false;
}

}  // namespace

// --- Descriptions -------------------------------------------------------------

const Destinazione& destinazione(Tipo tipo) {
    // One row per Tipo in the enum's order DDT, FT, ORDC, ORDF; the cast below indexes it, so a
    // new kind needs its row at the same place.
    static const Destinazione tabella[] = {
        {"DDT", "DDT", "RIGHEDDT", "CODICEDOCUMENTO", "IDDDTCOUNTER"},
        {"FT", "FATTURE", "RIGHE", "CODICEFATTURA", "IDFATTURECOUNTER"},
        {"ORDC", "ORDC", "RIGHEORDC", "CODICEDOCUMENTO", "IDORDCCOUNTER"},
        {"ORDF", "ORDF", "RIGHEORDF", "CODICEDOCUMENTO", "IDORDFCOUNTER"},
    };
    return tabella[static_cast<int>(tipo)];
}

InsertWriter Istruzione::writer(const std::string& tabella) const {
    // The head is the column lines joined by newlines; logicals are bound as digits.
    return InsertWriter(tabella, colonne,
                        InsertOptions().laidOut(Layout::ValueLinesClose).withHead(join(righe, "\n")).logicalsAsDigits());
}

// Linear search by button name; the first match wins and nullptr means no member has that button.
// The pointer points into the static table of membri().
const Membro* membro(const std::string& pulsante) {
    for (const auto& m : membri())
        if (m.pulsante == pulsante) return &m;
    return nullptr;
}

const std::vector<Azzeramento>& azzeramenti() {
    static const std::vector<Azzeramento> tabella = {
        {"ButtonAzzeraDDT", "Azzera DDT", Tipo::DDT},
        {"ButtonAzzeraFatture", "Azzera Fatture", Tipo::FT},
        {"ButtonAzzeraOClienti", "Azzera Ordini Clienti", Tipo::ORDC},
        {"ButtonAzzeraOFornitori", "Azzera Ordini Fornitori", Tipo::ORDF},
    };
    return tabella;
}

// --- Runs -------------------------------------------------------------------------

void importa(RunHost& host, const Membro& m, const Filtri& f) {
    // The run lives only for this call, which keeps its references to host, m and f valid.
    Importazione(host, m, f).esegui();
}

namespace {

// "AND X>=? AND X<=?" -> "X>=? AND X<=?"
std::string senzaAnd(const std::string& condizione) {
    return startsWith(condizione, "AND ") ? condizione.substr(4) : condizione;
}

void aggiungi(IstruzioneAzzeramento& ist, const SqlFilter& f) {
    // Parameters are appended in the order their conditions are added, matching the placeholders
    // in the text.
    ist.params.insert(ist.params.end(), f.params.begin(), f.params.end());
}

}  // namespace

// A bad typed date throws InvalidInput here, before any statement runs.
std::vector<IstruzioneAzzeramento> istruzioniAzzeramento(Tipo tipo, const Filtri& f) {
    const Destinazione& d = destinazione(tipo);
    const std::string testata = d.testata, righe = d.righe, rif = d.riferimento;
    const SqlFilter date = companyDateRange("DATADOCUMENTO", f.dataInizio, f.dataFine);
    IstruzioneAzzeramento r, t;

    // Orders ignore the number fields.
    if (tipo == Tipo::ORDC || tipo == Tipo::ORDF) {
        // Orders: dates only, no condition at all without dates.
        r.sql = "DELETE FROM " + righe;
        t.sql = "DELETE FROM " + testata;
        if (!date.empty()) {
            r.sql += "\nWHERE " + rif + " IN (SELECT ID FROM " + testata + " WHERE " + senzaAnd(date.text) + ")";
            aggiungi(r, date);
            t.sql += "\nWHERE " + senzaAnd(date.text);
            aggiungi(t, date);
        }
        // Rows first: their subquery reads the header table, so deleting headers first would leave
        // it matching nothing.
        return {r, t};
    }

    const SqlFilter numeri = companyTextRange("NDOCUMENTO", f.numInizio, f.numFine);
    // Starting from 1=1 lets each typed filter be appended as an AND clause.
    r.sql = "DELETE FROM " + righe + (tipo == Tipo::FT ? " WHERE 1=1 " : " WHERE 1=1");
    t.sql = "DELETE FROM " + testata + " WHERE 1=1";
    // Dates then numbers; each typed filter adds a subquery clause to the rows statement and its
    // own clause to the headers statement, and its parameters are bound to both.
    for (const SqlFilter* c : {&date, &numeri}) {
        if (c->empty()) continue;
        r.sql += "\nAND " + rif + " IN (SELECT ID FROM " + testata + " WHERE " + senzaAnd(c->text) + ")";
        aggiungi(r, *c);
        // A number range with both bounds goes into the headers statement as AND (X>=? AND X<=?);
        // a single bound or the dates keep their own AND text.
        const bool coppia = c == &numeri && c->params.size() == 2;
        t.sql += "\n" + (coppia ? "AND (" + senzaAnd(c->text) + ")" : c->text);
        aggiungi(t, *c);
    }
    return {r, t};
}

namespace {

// A reset is a run of its own: it keeps the window's log, commits right
// after its second statement and is rolled back on any other way out.
class RunAzzeramento : public Run {
public:
    using Run::Run;
    // commit(false) ends the reset run; its result decides whether completion is announced.
    bool conferma() { return commit(false); }
};

}  // namespace

void azzera(RunHost& host, Tipo tipo, const Filtri& f) {
    std::vector<IstruzioneAzzeramento> istruzioni;
    try {
        // A bad typed date is reported before any run is opened.
        istruzioni = istruzioniAzzeramento(tipo, f);
    } catch (const InvalidInput& e) {
        host.ui().error(e.what());
        return;
    }
    RunAzzeramento run(host);
    try {
        // Rows statement then headers statement; the first database error stops the loop.
        for (const auto& ist : istruzioni) run.statement(ist.sql).execute(ist.params);
    } catch (const fb::Error& e) {
        run.abandon();
        host.ui().error(e.text());
        return;
    }
    if (run.conferma()) host.ui().information("Azzeramento completato");
}

}  // namespace brivona::importbde::documenti
