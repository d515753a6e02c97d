/*
 * Implements the four commands of the integrations window on the session's IBTransaction1.
 * generaId fills movement document IDs, generaNRiga matches movements to document row numbers,
 * provvigioniAgenti fills agents and commission percentages, and riassegnaPrezzi reprices
 * documents. Each command clears the log, commits pending work for a fresh snapshot, opens an
 * IntegrationRun and reads the line and date filter. It then reads everything it needs before
 * writing, driving ProgressBar1 and ProgressBar2 through progress(). Every path returns through
 * ended(), which undoes what finish() did not commit and turns the run's figures into the window's
 * RunSummary.
 */
#include "IntegrazioniImportBDE/integrations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <vector>

#include "common/format.h"
#include "common/helpers.h"
#include "common/text.h"
#include "contract/run.h"
#include "services/data_modules.h"
#include "services/document_families.h"

namespace brivona::integrazioni {

namespace {

const char* const kBar1 = "ProgressBar1";
const char* const kBar2 = "ProgressBar2";

// Zero-padded, so month 4 and day 7 give "-04-07" after the year. The same date always yields the
// same text, which matters where it is both a bound parameter and a map key.
std::string isoDate(const Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::string tableOf(Movimenti t) { return t == Movimenti::MovMag ? "MOVMAG" : "MOVORD"; }

// The date range lines of a statement ("AND <column>>=?" ...) and their values.
void dateRange(std::string& sql, fb::Params& params, const std::string& column, const std::optional<Date>& dal,
               const std::optional<Date>& al, bool parenthesised) {
    // Each bound is optional. With both given and parenthesised false, the statement gains "\nAND
    // DATA>=?" and "\nAND DATA<=?", and params gains the two dates in that order, matching the
    // placeholders. A missing bound adds nothing.
    auto add = [&](const char* op, const Date& d) {
        sql += parenthesised ? "\nAND(" + column + op + "?)" : "\nAND " + column + op + "?";
        params.push_back(isoDate(d));
    };
    if (dal) add(">=", *dal);
    if (al) add("<=", *al);
}

long long countOf(fb::Transaction& tr, const std::string& sql, const fb::Params& params) {
    fb::Statement q(tr, sql);
    q.execute(params);
    // The first column of the first row, or 0 when the query returns no row.
    const long long n = q.next() ? q.asInt64(0) : 0;
    q.close();
    return n;
}

std::string number(double v) { return floatToText(v, '.'); }

// Quantities count as equal within 5e-7: 2.0 and 1.9999999 match, 2.0 and 2.001 do not.
bool sameQuantity(double a, double b) { return std::fabs(a - b) < 5e-7; }

// One row of a document as the line-number commands match it.
struct DocRow {
    long long nriga = 0;
    std::string article, extension, description;
    std::optional<double> quantity;
    double unitPrice = 0;  // IMPORTO / quantity; 0 for a zero or missing quantity
};

// Every command ends by committing or rolling back its work, so nothing is
// pending when the next starts: a new snapshot lets it see what other
// windows committed meanwhile (a retained commit keeps the old one).
void freshSnapshot(fb::Transaction& tr) {
    if (tr.active()) tr.commit();
}

// One command of the window on the session's main transaction. It is made
// before the command checks its input, so that a command refused for a
// missing or wrong line, or stopped at its question, reports a failed run;
// only the answer No to "Avviare l'elaborazione?" reports nothing. Any way
// out but finish() rolls the command's work back.
class IntegrationRun : public contract::Run {
public:
    IntegrationRun(contract::WindowRunHost& host, TToolWindow& window) : Run(host), window_(window) {}

    // Answered No before anything was done.
    void declined() {
        // result() maps this flag to NotRun, the only outcome that reports nothing.
        declined_ = true;
        markDeclined();
    }

    // Nothing to work on: `message` shown, and the run ends completed with
    // nothing written (no failure: there was nothing to do).
    void nothingToDo(const std::string& message) {
        host_.ui().warning(message);
        // Logs nothing and shows only the warning; the run ends completed with no rows written.
        commit(true);
    }

    // A statement whose failure ends the run (the line-number and identifier
    // commands): "Errore interno:" and the statement, everything undone.
    bool essential(const std::string& sql, const fb::Params& params) {
        // On failure, `lines` holds the statement and the database's error lines follow it, with
        // blank ones dropped. fail() then prints the first line after "Errore interno:" and the
        // rest beneath.
        std::vector<std::string> lines;
        if (tryExecute(sql, params, lines)) return true;
        for (const auto& l : split(lastError(), '\n'))
            if (!l.empty()) lines.push_back(l);
        fail(lines);
        return false;
    }
    // A statement of one record (a document, a document row): on failure
    // `reference` (naming the record), the statement and the database's
    // reason are logged, the record is rejected and the run goes on.
    bool record(const std::string& sql, const fb::Params& params, const std::string& reference) {
        // Once the current unit has failed, the statement is not run and false comes back, so a
        // document's later rows are not attempted.
        if (unitFailed()) return false;
        std::vector<std::string> lines;
        if (tryExecute(sql, params, lines)) return true;
        // The reference comes first, then the statement, then the database's reason. Unlike
        // reject(), this does not call recordRejected itself.
        host_.logAppend(reference);
        for (const auto& l : lines) host_.logAppend(l);
        for (const auto& l : split(lastError(), '\n'))
            if (!l.empty()) host_.logAppend(l);
        return false;
    }
    // A record that could not be worked on: its line logged, rejected.
    void reject(const std::string& line) {
        host_.logAppend(line);
        recordRejected();
    }
    // Ends without success: everything undone, "Errore interno: " and the
    // lines of the reason logged, "Elaborazione interrotta".
    void fail(const std::vector<std::string>& lines) {
        // The work is rolled back before the log lines and the error box appear, and both bars go
        // back to 0.
        abandon();
        for (std::size_t i = 0; i < lines.size(); ++i) host_.logAppend(i == 0 ? "Errore interno: " + lines[i] : lines[i]);
        host_.logAppend("Elaborazione annullata: nessuna modifica salvata");
        window_.setProgress(kBar1, 0);
        window_.setProgress(kBar2, 0);
        host_.ui().error("Elaborazione interrotta");
    }
    // Commit (the transaction stays open), then the `closing` log lines and `message`.
    bool finish(const std::string& message, const std::vector<std::string>& closing = {}) {
        // If the commit fails, no closing lines or message are shown, and the caller gets false.
        if (!commit(true)) return false;
        for (const auto& l : closing) host_.logAppend(l);
        host_.ui().information(message);
        return true;
    }
    // The figures as the window keeps them.
    RunSummary result() const {
        RunSummary r;
        r.read = summary().read;
        r.written = summary().written;
        r.rejected = summary().rejected;
        // Declined wins over the completed flag. Otherwise completed gives Completed and anything
        // else gives Failed, including a run refused for a missing line or a bad date.
        r.outcome = declined_ ? Outcome::NotRun : summary().completed ? Outcome::Completed : Outcome::Failed;
        return r;
    }

private:
    bool declined_ = false;
    TToolWindow& window_;
};

}  // namespace

// Line name to its TIPO in LINEE to the header table of that document family. Empty when the line
// is missing or its type has no family; the rows variant below differs only in the field returned.
std::string GetNomeTabella(fb::Transaction& tr, const std::string& linea) {
    fb::Statement q(tr, "SELECT TIPO FROM LINEE WHERE NOME=?");
    q.execute({linea});
    const std::string tipo = q.next() ? q.asString(0) : std::string();
    q.close();
    const DocumentFamily* f = familyOfType(tipo);
    return f ? f->header : std::string();
}

std::string GetNomeTabellaRighe(fb::Transaction& tr, const std::string& linea) {
    fb::Statement q(tr, "SELECT TIPO FROM LINEE WHERE NOME=?");
    q.execute({linea});
    const std::string tipo = q.next() ? q.asString(0) : std::string();
    q.close();
    const DocumentFamily* f = familyOfType(tipo);
    return f ? f->rows : std::string();
}

void Integrations::progress(const char* bar, long long done, long long total) {
    // Rounded to the nearest percent: 1 of 3 gives 33 and 2 of 3 gives 67. A total of 0 or less
    // shows 0.
    const int percent =
        total <= 0 ? 0 : static_cast<int>(std::lround(static_cast<double>(done) / static_cast<double>(total) * 100.0));
    // Each bar remembers the last percent drawn, and any bar other than ProgressBar1 uses slot 1.
    // The bar is redrawn and events processed only when the value changes, not on every row.
    int& shown = shown_[bar == kBar1 ? 0 : 1];
    if (percent == shown) return;
    shown = percent;
    window_.setProgress(bar, percent);
    window_.ui().processEvents();
}

std::optional<Integrations::Filter> Integrations::filter(const std::string& noLineMessage) {
    Controls& c = window_.controls();
    Filter f;
    f.linea = c.text("ComboBoxLinea");
    // An empty line shows noLineMessage and stops the command before any query.
    if (f.linea.empty()) {
        window_.ui().warning(noLineMessage);
        return std::nullopt;
    }
    // Each date field is optional, and a blank one leaves its bound unset. Text that textToDate
    // cannot read stops the command with "Data inizio non valida" or "Data fine non valida".
    for (auto [name, label, target] : {std::tuple{"EditDataInizio", "inizio", &f.dal},
                                       std::tuple{"EditDataFine", "fine", &f.al}}) {
        const std::string text = trim(c.text(name));
        if (text.empty()) continue;
        auto d = textToDate(text);
        if (!d) {
            window_.ui().error(std::string("Data ") + label + " non valida: " + text);
            return std::nullopt;
        }
        *target = *d;
    }
    return f;
}

std::string Integrations::lineType(const std::string& linea) {
    // Same lookup as GetNomeTabella, but it returns the raw TIPO, which the commands compare with
    // DDT, FT and ORDC; empty for an unknown line.
    fb::Statement q(session_.IBTransaction1, "SELECT TIPO FROM LINEE\nWHERE NOME=?");
    q.execute({linea});
    std::string tipo = q.next() ? q.asString(0) : std::string();
    q.close();
    return tipo;
}

namespace {

// The end of a command on every way out: what was not committed is undone,
// and the figures the run reports are the ones the window keeps.
RunSummary ended(IntegrationRun& run) {
    // Called on every return, including after finish() or fail(), so the outcome never depends on
    // which branch returned.
    run.abandon();
    return run.result();
}

}  // namespace

// --- Document identifiers -------------------------------------------------------

RunSummary Integrations::generaId(Movimenti t) {
    // Log and bars are reset before the filter is read, so a refused command leaves an empty log.
    window_.logClear("MemoLog");
    window_.setProgress(kBar1, 0);
    window_.setProgress(kBar2, 0);
    fb::Transaction& tr = session_.IBTransaction1;
    // Before the run is made, so the run starts on a snapshot that includes other windows'
    // commits.
    freshSnapshot(tr);
    contract::WindowRunHost host(window_, session_, kBar2);
    // Made before filter(), so a missing line or a bad date returns a Failed summary.
    IntegrationRun run(host, window_);
    auto f = filter("Selezionare prima una linea");
    if (!f) return ended(run);
    const std::string mov = tableOf(t);
    try {
        // Only movements of the line still lacking RIFIDDOC, so a second run passes over those
        // already filled.
        std::string where = "WHERE RIFLINEADOC=? AND RIFIDDOC IS NULL";
        fb::Params params{f->linea};
        dateRange(where, params, "DATA", f->dal, f->al, false);
        // Counted with the same WHERE and parameters as the cursor below; this total scales both
        // bars.
        const long long total = countOf(tr, "SELECT COALESCE(COUNT(*),0) TOT FROM " + mov + " " + where, params);
        // An empty name (line without a family) turns every movement into a rejection and writes
        // nothing.
        const std::string header = GetNomeTabella(tr, f->linea);

        // Phase 1: every movement, its document looked up once per (number, date).
        struct Found {
            std::optional<long long> id;
            std::vector<long long> movements;  // IDs
        };
        // Movements of one document share one lookup. A movement without a date keys on an empty
        // date and is never looked up, so its document stays not found.
        std::map<std::pair<std::string, std::string>, Found> documents;  // (RIFNUMDOC, RIFDATADOC as yyyy-mm-dd)
        std::optional<fb::Statement> lookup;
        if (!header.empty())
            lookup.emplace(tr, "SELECT FIRST 1 ID FROM " + header + " WHERE \nLINEA=?\nAND NDOCUMENTO=?\nAND DATADOCUMENTO=?");
        fb::Statement q(tr, "SELECT ID,RIFNUMDOC,RIFDATADOC,RIFLINEADOC FROM " + mov + " " + where +
                                "\nORDER BY RIFNUMDOC,RIFDATADOC,ID");
        q.execute(params);
        long long analysed = 0, missing = 0, visited = 0;
        while (q.next()) {
            ++visited;
            run.recordRead();
            if (header.empty()) {
                run.reject("Tabella non trovata per la linea " + q.asString(3));
            } else {
                const auto d = q.asDate(2);
                // A movement without a number looks for the document numbered '' (its text form).
                const std::string num = q.asString(1);
                // The first movement of a key creates the entry and triggers the lookup; later
                // ones reuse its result. For example, three movements of number 15 on the same
                // date cost one lookup.
                auto [it, added] = documents.try_emplace({num, d ? isoDate(*d) : std::string()});
                if (added && d) {
                    lookup->execute({f->linea, num, isoDate(*d)});
                    if (lookup->next()) it->second.id = lookup->asInt64(0);
                    lookup->close();
                }
                it->second.movements.push_back(q.asInt64(0));
                // Every movement of a document not found is rejected and counted, not only the
                // first.
                if (!it->second.id) {
                    run.reject("Movimento Documento N° " + num + " data " + q.asString(2) + " non trovato");
                    ++missing;
                }
                ++analysed;
            }
            progress(kBar1, visited, total);
        }
        q.close();
        if (missing > 0) {
            log("Movimenti non trovati: " + std::to_string(missing) + " su " + std::to_string(analysed));
            const Answer a = window_.ui().message(MessageKind::Confirmation,
                                                  std::to_string(missing) + " movimenti su " +
                                                      std::to_string(analysed) + " non trovati. Continuare?",
                                                  Buttons::OkCancel);
            // Cancel reports Failed, since declined() is not called.
            if (a != Answer::Ok) return ended(run);  // nothing written; the run did not complete
        }

        // Phase 2: each movement whose document was found, by its ID.
        const std::string update = "UPDATE " + mov + " SET \nRIFIDDOC=?\nWHERE ID=?";
        long long done = 0;
        // Updates run in map order (number, then date), each by the movement's own ID. Movements
        // without a found document are passed over but still advance the bar.
        for (const auto& [key, found] : documents) {
            for (long long movement : found.movements) {
                ++done;
                // The first failing update rolls back every update of phase 2 and ends the
                // command.
                if (found.id &&
                    !run.essential(update, {std::to_string(*found.id), std::to_string(movement)}))
                    return ended(run);
                progress(kBar2, done, total);
            }
        }
        // Fills the bar even when rejected movements never reached this loop, for example on a
        // line without a table.
        progress(kBar2, total, total);
        run.finish("Operazione completata", {"Movimenti aggiornati: " + std::to_string(run.summary().written)});
    } catch (const std::exception& e) {
        // Any exception, from the database or not, ends the run through fail(): rolled back and
        // logged after "Errore interno:".
        run.fail({e.what()});
    }
    return ended(run);
}

// --- Line numbers -----------------------------------------------------------------

RunSummary Integrations::generaNRiga(Movimenti t, Abbinamento mode) {
    window_.logClear("MemoLog");
    // Bar 1 is shown full at once: this command has no separate analysis pass, and only bar 2
    // moves.
    window_.setProgress(kBar1, 100);
    window_.setProgress(kBar2, 0);
    fb::Transaction& tr = session_.IBTransaction1;
    freshSnapshot(tr);
    contract::WindowRunHost host(window_, session_, kBar2);
    IntegrationRun run(host, window_);
    auto f = filter("Selezionare prima una linea");
    if (!f) return ended(run);
    const std::string mov = tableOf(t);
    const char* qtyColumn = t == Movimenti::MovMag ? "QUANTITA" : "QUANTITAORDINATA";
    try {
        std::string where = "WHERE RIFLINEADOC=?";
        // ProdottoFinito skips movements whose NOMEOPERAZIONE starts with '*'.
        if (mode == Abbinamento::ProdottoFinito) where += " AND SUBSTRING(NOMEOPERAZIONE FROM 1 FOR 1)<>'*'";
        where += " AND RIFIDDOC IS NOT NULL AND RIFNRIGADOC IS NULL";
        fb::Params params{f->linea};
        dateRange(where, params, "DATA", f->dal, f->al, false);
        const long long total = countOf(tr, "SELECT COALESCE(COUNT(*),0) TOT FROM " + mov + " " + where, params);
        // Without a family, every movement is rejected below and nothing is written.
        const DocumentFamily* fam = familyOfType(lineType(f->linea));

        std::optional<fb::Statement> rowsQuery, takenQuery;
        if (fam) {
            // Rows come in NRIGA order, so candidates are built in row order; PrimaLibera's first
            // free pick depends on this.
            rowsQuery.emplace(tr, "SELECT NRIGA,CODICEARTICOLO,COALESCE(ESTENSIONECODICE,''),\n" + fam->quantity +
                                      ",IMPORTO,DESCRIZIONE\nFROM " + fam->rows + "\nWHERE " + fam->rowKey +
                                      "=?\nORDER BY NRIGA");
            if (mode == Abbinamento::PrimaLibera)
                takenQuery.emplace(tr, "SELECT RIFNRIGADOC FROM " + mov +
                                           "\nWHERE RIFIDDOC=? AND RIFLINEADOC=? AND RIFNRIGADOC IS NOT NULL");
        }
        const std::string update = "UPDATE " + mov + " SET RIFNRIGADOC=? WHERE ID=?";
        fb::Statement q(tr, "SELECT ID,RIFIDDOC,CODICEARTICOLO,COALESCE(ESTENSIONECODICEART,''),\n" +
                                std::string(qtyColumn) + ",PREZZO,RIFLINEADOC\nFROM " + mov + " " + where +
                                "\nORDER BY RIFIDDOC,ID");
        q.execute(params);

        // The rows of the current document, by article; the row numbers
        // already referenced by an order movement ("Riporta").
        long long currentDoc = -1;
        bool haveDoc = false;
        std::vector<DocRow> rows;
        std::unordered_map<std::string, std::vector<std::size_t>> byArticle;
        std::unordered_map<long long, bool> taken;
        // Clears all per-document state together: byArticle holds indexes into rows.
        auto loadDocument = [&](long long doc) {
            rows.clear();
            byArticle.clear();
            taken.clear();
            rowsQuery->execute({std::to_string(doc)});
            while (rowsQuery->next()) {
                DocRow r;
                r.nriga = rowsQuery->asInt64(0);
                r.article = trimRight(rowsQuery->asString(1));
                r.extension = trimRight(rowsQuery->asString(2));
                if (!rowsQuery->isNull(3)) r.quantity = rowsQuery->asDouble(3);
                const double amount = rowsQuery->asDouble(4);
                // A row of quantity 0 has no unit price to divide out: 0.
                r.unitPrice = r.quantity && *r.quantity != 0 ? amount / *r.quantity : 0;
                r.description = rowsQuery->asString(5);
                // The index is taken before push_back, so it is the new row's position.
                byArticle[r.article].push_back(rows.size());
                rows.push_back(std::move(r));
            }
            if (takenQuery) {
                takenQuery->execute({std::to_string(doc), f->linea});
                while (takenQuery->next()) taken[takenQuery->asInt64(0)] = true;
            }
        };

        // (movement ID, row number): written once every movement is matched,
        // in ID order, so that the updates walk the table's pages in order.
        std::vector<std::pair<long long, long long>> matches;
        long long processed = 0, unresolved = 0;
        while (q.next()) {
            ++processed;
            run.recordRead();
            const long long doc = q.asInt64(1);
            const std::string docText = q.asString(1);
            const std::string article = trimRight(q.asString(2));
            const std::string extension = trimRight(q.asString(3));
            const double quantity = q.asDouble(4);
            const double price = q.asDouble(5);
            // Built per movement, with the article text as read (untrimmed).
            const std::string notFound =
                "Movimento con Documento ID " + docText + " codice articolo " + q.asString(2) + " non trovato";

            if (!fam) {
                run.reject("Tabella non trovata per la linea " + q.asString(6));
                ++unresolved;
                progress(kBar2, processed, total);
                continue;
            }
            // haveDoc covers the first movement; currentDoc's -1 is only an initial value.
            if (!haveDoc || doc != currentDoc) {
                loadDocument(doc);
                currentDoc = doc;
                haveDoc = true;
            }

            std::vector<const DocRow*> candidates;
            if (mode == Abbinamento::ProdottoFinito) {
                // Both sides are uppercased, so a row described "***ab12 ..." matches article
                // AB12, and so would article AB1. Quantity and price are not checked in this mode.
                const std::string prefix = "***" + toUpper(article);
                for (const DocRow& r : rows)
                    if (startsWith(r.description, "***") && startsWith(toUpper(r.description), prefix))
                        candidates.push_back(&r);
            } else if (auto it = byArticle.find(article); it != byArticle.end()) {
                for (std::size_t i : it->second) {
                    const DocRow& r = rows[i];
                    // Same extension, equal quantity and unit price within a cent. A row with
                    // IMPORTO 30 and quantity 3 has unit price 10: it matches a movement priced
                    // 10.005 but not 10.02. Rows with a NULL quantity never match.
                    if (r.extension == extension && r.quantity && sameQuantity(*r.quantity, quantity) &&
                        std::fabs(r.unitPrice - price) <= 0.01 + 1e-9)
                        candidates.push_back(&r);
                }
            }
            const DocRow* chosen = nullptr;
            if (mode == Abbinamento::PrimaLibera) {
                // Two identical movements get two different rows, since each pick marks its row
                // taken.
                for (const DocRow* r : candidates)  // in NRIGA order
                    if (!taken.count(r->nriga)) {
                        chosen = r;
                        break;
                    }
                if (!chosen) log(notFound);
            } else if (candidates.empty()) {
                log(notFound);
            } else if (candidates.size() > 1) {
                log("Presenti più righe per il movimento con Documento ID " + docText + " codice articolo " +
                    q.asString(2) + ". Correggere manualmente");
            } else {
                chosen = candidates.front();
            }
            if (chosen) {
                matches.emplace_back(q.asInt64(0), chosen->nriga);
                // Only PrimaLibera reads taken, so this is what keeps it from giving one row to
                // two movements.
                taken[chosen->nriga] = true;
            } else {
                ++unresolved;
                run.recordRejected();
            }
            progress(kBar2, processed, total);
        }
        q.close();
        std::sort(matches.begin(), matches.end());
        for (const auto& [movement, nriga] : matches)
            if (!run.essential(update, {std::to_string(nriga), std::to_string(movement)})) return ended(run);
        std::vector<std::string> closing;
        if (unresolved > 0)
            closing.push_back("Movimenti non trovati: " + std::to_string(unresolved) + " su " +
                              std::to_string(processed));
        closing.push_back("Movimenti aggiornati: " + std::to_string(run.summary().written));
        run.finish("Operazione completata", closing);
    } catch (const std::exception& e) {
        run.fail({e.what()});
    }
    return ended(run);
}

// --- Agents' commissions ----------------------------------------------------------

RunSummary Integrations::provvigioniAgenti() {
    window_.logClear("MemoLog");
    window_.setProgress(kBar1, 0);
    window_.setProgress(kBar2, 0);
    fb::Transaction& tr = session_.IBTransaction1;
    freshSnapshot(tr);
    contract::WindowRunHost host(window_, session_, kBar2);
    IntegrationRun run(host, window_);
    auto f = filter("Attenzione: selezionare prima una linea");
    if (!f) return ended(run);
    try {
        const std::string tipo = lineType(f->linea);
        // Any other type clears the line choice and ends as a Failed run.
        if (tipo != "DDT" && tipo != "FT" && tipo != "ORDC") {
            window_.ui().warning("Attenzione: questa elaborazione funziona solo per linee di tipo DDT e FT e ORDC");
            window_.controls().setText("ComboBoxLinea", "");
            return ended(run);
        }
        const DocumentFamily& fam = *familyOfType(tipo);
        const bool invoice = tipo == "FT";
        // Together with the IS NOT NULL on B.CODICEARTICOLO below, the LEFT JOIN keeps only rows
        // with an article; headers without rows drop out.
        std::string from = "FROM " + fam.header + " A LEFT JOIN " + fam.rows + " B ON\n(A.ID=B." + fam.rowKey + ")";
        std::string filterSql = "\nWHERE (A.LINEA=?)";
        fb::Params params{f->linea};
        dateRange(filterSql, params, "A.DATADOCUMENTO", f->dal, f->al, true);
        filterSql += "\nAND(B.CODICEARTICOLO IS NOT NULL)";
        // Counts every row with an article, including those the loop later skips as already
        // valued.
        const long long total = countOf(tr, "SELECT COUNT(*) AS TOT\n" + from + filterSql, params);
        if (total == 0) {
            run.nothingToDo("Nessuna riga con articolo senza provvigione agente");
            return ended(run);
        }
        // Asked only after the count, so an empty selection never asks.
        if (!window_.ui().confirm("Avviare l'elaborazione?")) {
            run.declined();
            return ended(run);
        }
        log("Inizio elaborazione");
        window_.setProgress(kBar1, 100);

        TDataModuleDocF doc(session_);
        // The agent by classification and zone needs a valid classification number.
        if (!doc.ErroreClassificazioneAgente().empty()) {
            run.fail({doc.ErroreClassificazioneAgente()});
            return ended(run);
        }
        TDataModuleMagF& mag = doc.DataModuleMag();
        // For invoices the header agent comes from the customer (CLIENTI.AGENTE); for other types
        // from the document's AGENTE.
        const std::string select = std::string("SELECT A.ID,A.CODICECLIENTE,") +
                                   (invoice ? "C.AGENTE" : "A.AGENTE") +
                                   " AS AGENTE_T,\nA.DATADOCUMENTO,B.NRIGA,B." + fam.quantity +
                                   ",\nB.PERCPROVVIGIONE,B.AGENTE AS AGENTE_R,B.CODICEARTICOLO,\nB.ESTENSIONECODICE\n" +
                                   from + (invoice ? " LEFT JOIN CLIENTI C ON\nA.CODICECLIENTE=C.CODICE" : "") +
                                   filterSql + "\nORDER BY A.ID,B.NRIGA";
        fb::Statement q(tr, select);
        fb::Statement agentDefault(tr, "SELECT PROVVIGIONE FROM AGENTI\nWHERE CODICE=?");
        // The update of a row: agent, percentage or both.
        auto updateFor = [&](bool agent, bool percent) {
            // Starts with a self-assignment so each optional field can be appended with a leading
            // comma. Parameters bind in this order: agent, percentage, document key, row number.
            std::string sql = "UPDATE " + fam.rows + " SET\n" + fam.rowKey + "=" + fam.rowKey;
            if (agent) sql += "\n,AGENTE=?";
            if (percent) sql += "\n,PERCPROVVIGIONE=?";
            return sql + "\nWHERE (" + fam.rowKey + "=?)\nAND(NRIGA=?)";
        };
        q.execute(params);
        long long visited = 0, already = 0, valued = 0;
        TArticolo art;
        while (q.next()) {
            ++visited;
            run.recordRead();
            progress(kBar2, visited, total);
            // A percentage of 0 counts as missing, like NULL.
            const bool hasPercent = !q.isNull(6) && q.asDouble(6) != 0;
            const std::string agentRow = q.asString(7);
            // Rows with both agent and percentage are counted and left untouched.
            if (hasPercent && !agentRow.empty()) {
                ++already;
                continue;
            }
            // For DDT and FT a row counts as valued as soon as it is picked, even if later
            // rejected. For ORDC it counts only after a successful update.
            if (tipo != "ORDC") ++valued;
            const std::string docId = q.asString(0), cliente = q.asString(1), nriga = q.asString(4);
            const std::string article = q.asString(8), extension = q.asString(9);
            const std::string where = "Documento ID " + docId + " riga " + nriga + " (articolo " + article + ")";
            std::string agent = agentRow;
            std::optional<double> percent;
            try {
                // A missing row agent comes from the header (or customer) agent.
                // RicavaAgenteZona's result overrides it when not empty.
                if (agentRow.empty()) {
                    agent = q.asString(2);
                    std::string byZone;
                    doc.RicavaAgenteZona(article, extension, cliente, byZone);
                    if (!byZone.empty()) agent = byZone;
                }
                if (!hasPercent) {
                    art.Codice = article;
                    art.Estensione = extension;
                    // Reset before each call, so a commission left by the previous row cannot
                    // carry over.
                    art.Provvigione = 0;
                    mag.PrezzoArticolo(cliente, q.asString(3), q.asString(5), agent, art);
                    double p = art.Provvigione;
                    // Below 0.01, the agent's default PROVVIGIONE from AGENTI is used when the
                    // agent is found. An unknown agent keeps the computed value.
                    if (p < 0.01 && !agent.empty()) {
                        agentDefault.execute({agent});
                        if (agentDefault.next()) p = agentDefault.asDouble(0);
                        agentDefault.close();
                    }
                    percent = p;
                }
            } catch (const fb::Error& e) {
                // Only a non-fatal database error costs just this row. A fatal one reaches the
                // outer catch and fails the whole run.
                if (e.isFatal()) throw;
                run.reject(where + ": provvigione non calcolata: " + e.text());
                continue;
            }
            // An order row still without any agent is rejected instead of being written with an
            // empty code.
            if (tipo == "ORDC" && agentRow.empty() && agent.empty()) {
                run.reject("Anomalia ordine cliente ID " + docId + " mancanza agente alla riga " + nriga);
                continue;
            }
            fb::Params p;
            if (agentRow.empty()) p.push_back(agent);  // an empty agent is written as an empty code
            if (percent) p.push_back(number(*percent));
            p.push_back(docId);
            p.push_back(nriga);
            // A failed update logs and rejects only this row, and the loop goes on.
            if (!run.record(updateFor(agentRow.empty(), percent.has_value()), p,
                            "Errore interno: " + where + " non aggiornata:"))
                continue;
            if (tipo == "ORDC") ++valued;
        }
        q.close();
        window_.setProgress(kBar1, 0);
        window_.setProgress(kBar2, 0);
        run.finish("Elaborazione comletata", {"Elaborazione completata",
                                               "Righe già valorizzate: " + std::to_string(already),
                                               "Righe valorizzate: " + std::to_string(valued)});
    } catch (const std::exception& e) {
        run.fail({e.what()});
    }
    return ended(run);
}

// --- Price reassignment -----------------------------------------------------------

RunSummary Integrations::riassegnaPrezzi() {
    window_.logClear("MemoLog");
    window_.setProgress(kBar1, 0);
    window_.setProgress(kBar2, 0);
    fb::Transaction& tr = session_.IBTransaction1;
    freshSnapshot(tr);
    contract::WindowRunHost host(window_, session_, kBar2);
    IntegrationRun run(host, window_);
    auto f = filter("Attenzione: selezionare prima una linea");
    if (!f) return ended(run);
    try {
        const std::string tipo = lineType(f->linea);
        // Only DDT and ORDC; FT is refused here, unlike in provvigioniAgenti.
        if (tipo != "DDT" && tipo != "ORDC") {
            window_.ui().warning("Attenzione: questa elaborazione funziona solo per linee di tipo DDT e ORDC");
            window_.controls().setText("ComboBoxLinea", "");
            return ended(run);
        }
        const DocumentFamily& fam = *familyOfType(tipo);
        std::string filterSql = "\nWHERE (LINEA=?)";
        fb::Params params{f->linea};
        dateRange(filterSql, params, "DATADOCUMENTO", f->dal, f->al, true);
        // Counts headers, not rows: the bar and the confirmation both count documents.
        const long long total = countOf(tr, "SELECT COUNT(*) AS TOT FROM " + fam.header + filterSql, params);
        if (total == 0) {
            run.nothingToDo("Nessun documento da ricalcolare");
            return ended(run);
        }
        if (!window_.ui().confirm("Avviare l'elaborazione per " + std::to_string(total) + " documenti?")) {
            run.declined();
            return ended(run);
        }
        log("Inizio elaborazione");
        window_.setProgress(kBar1, 100);

        TDataModuleDocF doc(session_);
        TDataModuleMagF& mag = doc.DataModuleMag();
        // Decimal places used to round both each row amount and the header total.
        const int decimali = mag.Decimali();
        fb::Statement documents(tr, "SELECT ID,DATADOCUMENTO,NDOCUMENTO,CODICECLIENTE\nFROM " + fam.header +
                                        filterSql + "\nORDER BY DATADOCUMENTO,NDOCUMENTO");
        fb::Statement rowsQuery(tr, "SELECT NRIGA,CODICEARTICOLO,ESTENSIONECODICE,\nQUANTITAINCIFRE,AGENTE\nFROM " +
                                        fam.rows + "\nWHERE " + fam.rowKey + "=?\nORDER BY NRIGA");
        const std::string updateRow = "UPDATE " + fam.rows +
                                      " SET\nPREZZOUNITARIO=?,\nSCONTO=?,\nSCONTO2=?,\nSCONTO3=?,\nIMPORTO=?\n"
                                      "WHERE (" + fam.rowKey + "=?)\nAND(NRIGA=?)";
        fb::Statement sum(tr, "SELECT SUM(IMPORTO) AS TOTALE\nFROM " + fam.rows + "\nWHERE " + fam.rowKey + "=?");
        const std::string updateHeader = "UPDATE " + fam.header + " SET\nTOTALEIMPONIBILE=?\nWHERE ID=?";

        documents.execute(params);
        long long done = 0, documentsDone = 0, rowsDone = 0, missingArticles = 0;
        TArticolo art;
        std::string message;
        while (documents.next()) {
            ++done;
            // A document and its rows are priced in whole or not at all.
            contract::Unit unit(run);
            run.recordRead();
            progress(kBar2, done, total);
            const std::string id = documents.asString(0), date = documents.asString(1),
                              cliente = documents.asString(3);
            const std::string document =
                "Documento N° " + documents.asString(2) + " del " + date + " (ID " + id + ")";
            long long rowsOfDocument = 0;
            try {
                // The rows first (the cursor is read whole), then their updates.
                struct Row {
                    std::string nriga, article, extension, quantityText, agent;
                    double quantity;
                };
                std::vector<Row> rows;
                rowsQuery.execute({id});
                while (rowsQuery.next())
                    rows.push_back({rowsQuery.asString(0), rowsQuery.asString(1), rowsQuery.asString(2),
                                    rowsQuery.asString(3), rowsQuery.asString(4), rowsQuery.asDouble(3)});
                rowsQuery.close();
                for (const Row& r : rows) {
                    double price = 0, s1 = 0, s2 = 0, s3 = 0, amount = 0;
                    art.Codice = r.article;
                    art.Estensione = r.extension;
                    // An empty code, or one DecodificaArticolo does not find, is written with
                    // price, discounts and amount 0. Both count in missingArticles, but only a
                    // non-empty code is logged.
                    if (!r.article.empty() && doc.DecodificaArticolo(art, message)) {
                        mag.PrezzoArticolo(cliente, date, r.quantityText, r.agent, art);
                        price = art.PrezzoVendita;
                        s1 = art.Sconto1;
                        s2 = art.Sconto2;
                        s3 = art.Sconto3;
                        // The amount comes from ImportoRigaDDT with the three discounts, rounded
                        // to mag.Decimali() places.
                        amount = Arrotonda(decimali, doc.ImportoRigaDDT(price, r.quantity, s1, s2, s3));
                    } else {
                        ++missingArticles;
                        if (!r.article.empty())
                            log(document + " riga " + r.nriga + ": articolo " + r.article +
                                " non presente in anagrafica, prezzi a 0");
                    }
                    if (!run.record(updateRow,
                                    {number(price), number(s1), number(s2), number(s3), number(amount), id, r.nriga},
                                    "Errore interno: " + document + " non ricalcolato, riga " + r.nriga + ":"))
                        break;
                    ++rowsOfDocument;
                }
                // The total is the SUM of the rows as just written, rounded; it is skipped when
                // the unit has already failed.
                if (!unit.failed) {
                    sum.execute({id});
                    const double totale = sum.next() ? sum.asDouble(0) : 0;
                    sum.close();
                    run.record(updateHeader, {number(Arrotonda(decimali, totale)), id},
                               "Errore interno: " + document + " non ricalcolato, totale:");
                }
            } catch (const fb::Error& e) {
                if (e.isFatal()) {
                    run.abandon();  // the unit has nothing left to roll back
                    throw;
                }
                // A non-fatal error costs only this document: it is logged, its unit is ended as
                // failed, and the loop moves to the next one.
                log("Errore interno: " + document + " non ricalcolato: " + e.text());
                unit.end(false);
                continue;
            }
            // Counts rise only when unit.end() reports the document kept; rowsOfDocument includes
            // rows priced at 0.
            if (unit.end()) {
                ++documentsDone;
                rowsDone += rowsOfDocument;
            }
        }
        documents.close();
        window_.setProgress(kBar1, 0);
        window_.setProgress(kBar2, 0);
        std::vector<std::string> closing = {"Elaborazione completata",
                                            "Documenti ricalcolati: " + std::to_string(documentsDone),
                                            "Righe ricalcolate: " + std::to_string(rowsDone)};
        if (missingArticles > 0)
            closing.push_back("Righe senza articolo in anagrafica (valori a 0): " + std::to_string(missingArticles));
        run.finish("Elaborazione comletata", closing);
    } catch (const std::exception& e) {
        run.fail({e.what()});
    }
    return ended(run);
}

}  // namespace brivona::integrazioni
