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
#include "firebird/pending_work.h"
#include "services/data_modules.h"
#include "services/document_families.h"

namespace brivona::integrazioni {

namespace {

const char* const kBar1 = "ProgressBar1";
const char* const kBar2 = "ProgressBar2";

std::string isoDate(const Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::string tableOf(Movimenti t) { return t == Movimenti::MovMag ? "MOVMAG" : "MOVORD"; }

// The date range lines of a statement ("AND <column>>=?" ...) and their values.
void dateRange(std::string& sql, fb::Params& params, const std::string& column, const std::optional<Date>& dal,
               const std::optional<Date>& al, bool parenthesised) {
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
    const long long n = q.next() ? q.asInt64(0) : 0;
    q.close();
    return n;
}

std::string number(double v) { return floatToText(v, '.'); }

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

}  // namespace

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
    const int percent =
        total <= 0 ? 0 : static_cast<int>(std::lround(static_cast<double>(done) / static_cast<double>(total) * 100.0));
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
    if (f.linea.empty()) {
        window_.ui().warning(noLineMessage);
        return std::nullopt;
    }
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
    fb::Statement q(session_.IBTransaction1, "SELECT TIPO FROM LINEE\nWHERE NOME=?");
    q.execute({linea});
    std::string tipo = q.next() ? q.asString(0) : std::string();
    q.close();
    return tipo;
}

RunSummary Integrations::fail(const std::string& what, RunSummary s) {
    try {
        if (session_.IBTransaction1.active()) session_.IBTransaction1.rollbackRetaining();
    } catch (...) {
    }
    log("Errore interno: " + what);
    log("Elaborazione annullata: nessuna modifica salvata");
    window_.setProgress(kBar1, 0);
    window_.setProgress(kBar2, 0);
    window_.ui().error("Elaborazione interrotta");
    s.outcome = Outcome::Failed;
    return s;
}

// --- Document identifiers -------------------------------------------------------

RunSummary Integrations::generaId(Movimenti t) {
    RunSummary s;
    window_.logClear("MemoLog");
    window_.setProgress(kBar1, 0);
    window_.setProgress(kBar2, 0);
    auto f = filter("Selezionare prima una linea");
    if (!f) return s;
    const std::string mov = tableOf(t);
    fb::Transaction& tr = session_.IBTransaction1;
    freshSnapshot(tr);
    fb::PendingWork work(tr);
    try {
        std::string where = "WHERE RIFLINEADOC=? AND RIFIDDOC IS NULL";
        fb::Params params{f->linea};
        dateRange(where, params, "DATA", f->dal, f->al, false);
        const long long total = countOf(tr, "SELECT COALESCE(COUNT(*),0) TOT FROM " + mov + " " + where, params);
        const std::string header = GetNomeTabella(tr, f->linea);

        // Phase 1: every movement, its document looked up once per (number, date).
        struct Found {
            std::optional<long long> id;
            long long movements = 0;
        };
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
            ++s.read;
            if (header.empty()) {
                log("Tabella non trovata per la linea " + q.asString(3));
                ++s.rejected;
            } else {
                const auto d = q.asDate(2);
                const std::string num = q.asString(1);
                auto [it, added] = documents.try_emplace({num, d ? isoDate(*d) : std::string()});
                if (added && d) {
                    lookup->execute({f->linea, num, isoDate(*d)});
                    if (lookup->next()) it->second.id = lookup->asInt64(0);
                    lookup->close();
                }
                ++it->second.movements;
                if (!it->second.id) {
                    log("Movimento Documento N° " + num + " data " + q.asString(2) + " non trovato");
                    ++missing;
                    ++s.rejected;
                }
                ++analysed;
            }
            progress(kBar1, visited, total);
        }
        if (missing > 0) {
            log("Movimenti non trovati: " + std::to_string(missing) + " su " + std::to_string(analysed));
            const Answer a = window_.ui().message(MessageKind::Confirmation,
                                                  std::to_string(missing) + " movimenti su " +
                                                      std::to_string(analysed) + " non trovati. Continuare?",
                                                  Buttons::OkCancel);
            if (a != Answer::Ok) return s;  // nothing written
        }

        // Phase 2: one update per document found.
        std::string sql = "UPDATE " + mov + " SET \nRIFIDDOC=?\n" + where + "\nAND RIFNUMDOC=?\nAND RIFDATADOC=?";
        fb::Statement update(tr, sql);
        long long done = 0;
        for (const auto& [key, found] : documents) {
            done += found.movements;
            if (found.id) {
                fb::Params p{std::to_string(*found.id)};
                p.insert(p.end(), params.begin(), params.end());
                p.push_back(key.first);
                p.push_back(key.second);
                update.execute(p);
                s.written += update.rowsAffected();
            }
            progress(kBar2, done, total);
        }
        progress(kBar2, total, total);
        work.commit();
        log("Movimenti aggiornati: " + std::to_string(s.written));
    } catch (const std::exception& e) {
        return fail(e.what(), s);
    }
    s.outcome = Outcome::Completed;
    window_.ui().information("Operazione completata");
    return s;
}

// --- Line numbers -----------------------------------------------------------------

RunSummary Integrations::generaNRiga(Movimenti t, Abbinamento mode) {
    RunSummary s;
    window_.logClear("MemoLog");
    window_.setProgress(kBar1, 100);
    window_.setProgress(kBar2, 0);
    auto f = filter("Selezionare prima una linea");
    if (!f) return s;
    const std::string mov = tableOf(t);
    const char* qtyColumn = t == Movimenti::MovMag ? "QUANTITA" : "QUANTITAORDINATA";
    fb::Transaction& tr = session_.IBTransaction1;
    freshSnapshot(tr);
    fb::PendingWork work(tr);
    try {
        std::string where = "WHERE RIFLINEADOC=?";
        if (mode == Abbinamento::ProdottoFinito) where += " AND SUBSTRING(NOMEOPERAZIONE FROM 1 FOR 1)<>'*'";
        where += " AND RIFIDDOC IS NOT NULL AND RIFNRIGADOC IS NULL";
        fb::Params params{f->linea};
        dateRange(where, params, "DATA", f->dal, f->al, false);
        const long long total = countOf(tr, "SELECT COALESCE(COUNT(*),0) TOT FROM " + mov + " " + where, params);
        const DocumentFamily* fam = familyOfType(lineType(f->linea));

        std::optional<fb::Statement> rowsQuery, takenQuery;
        if (fam) {
            rowsQuery.emplace(tr, "SELECT NRIGA,CODICEARTICOLO,COALESCE(ESTENSIONECODICE,''),\n" + fam->quantity +
                                      ",IMPORTO,DESCRIZIONE\nFROM " + fam->rows + "\nWHERE " + fam->rowKey +
                                      "=?\nORDER BY NRIGA");
            if (mode == Abbinamento::PrimaLibera)
                takenQuery.emplace(tr, "SELECT RIFNRIGADOC FROM " + mov +
                                           "\nWHERE RIFIDDOC=? AND RIFLINEADOC=? AND RIFNRIGADOC IS NOT NULL");
        }
        fb::Statement update(tr, "UPDATE " + mov + " SET RIFNRIGADOC=? WHERE ID=?");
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
            ++s.read;
            const long long doc = q.asInt64(1);
            const std::string docText = q.asString(1);
            const std::string article = trimRight(q.asString(2));
            const std::string extension = trimRight(q.asString(3));
            const double quantity = q.asDouble(4);
            const double price = q.asDouble(5);
            const std::string notFound =
                "Movimento con Documento ID " + docText + " codice articolo " + q.asString(2) + " non trovato";

            if (!fam) {
                log("Tabella non trovata per la linea " + q.asString(6));
                ++unresolved;
                ++s.rejected;
                progress(kBar2, processed, total);
                continue;
            }
            if (!haveDoc || doc != currentDoc) {
                loadDocument(doc);
                currentDoc = doc;
                haveDoc = true;
            }

            std::vector<const DocRow*> candidates;
            if (mode == Abbinamento::ProdottoFinito) {
                const std::string prefix = "***" + toUpper(article);
                for (const DocRow& r : rows)
                    if (startsWith(r.description, "***") && startsWith(toUpper(r.description), prefix))
                        candidates.push_back(&r);
            } else if (auto it = byArticle.find(article); it != byArticle.end()) {
                for (std::size_t i : it->second) {
                    const DocRow& r = rows[i];
                    if (r.extension == extension && r.quantity && sameQuantity(*r.quantity, quantity) &&
                        std::fabs(r.unitPrice - price) <= 0.01 + 1e-9)
                        candidates.push_back(&r);
                }
            }
            const DocRow* chosen = nullptr;
            if (mode == Abbinamento::PrimaLibera) {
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
                taken[chosen->nriga] = true;
            } else {
                ++unresolved;
                ++s.rejected;
            }
            progress(kBar2, processed, total);
        }
        std::sort(matches.begin(), matches.end());
        for (const auto& [movement, nriga] : matches) {
            update.execute({std::to_string(nriga), std::to_string(movement)});
            ++s.written;
        }
        if (unresolved > 0)
            log("Movimenti non trovati: " + std::to_string(unresolved) + " su " + std::to_string(processed));
        work.commit();
        log("Movimenti aggiornati: " + std::to_string(s.written));
    } catch (const std::exception& e) {
        return fail(e.what(), s);
    }
    s.outcome = Outcome::Completed;
    window_.ui().information("Operazione completata");
    return s;
}

// --- Agents' commissions ----------------------------------------------------------

RunSummary Integrations::provvigioniAgenti() {
    RunSummary s;
    window_.logClear("MemoLog");
    window_.setProgress(kBar1, 0);
    window_.setProgress(kBar2, 0);
    auto f = filter("Attenzione: selezionare prima una linea");
    if (!f) return s;
    fb::Transaction& tr = session_.IBTransaction1;
    freshSnapshot(tr);
    fb::PendingWork work(tr);
    std::string failing;
    try {
        const std::string tipo = lineType(f->linea);
        if (tipo != "DDT" && tipo != "FT" && tipo != "ORDC") {
            window_.ui().warning("Attenzione: questa elaborazione funziona solo per linee di tipo DDT e FT e ORDC");
            window_.controls().setText("ComboBoxLinea", "");
            return s;
        }
        const DocumentFamily& fam = *familyOfType(tipo);
        const bool invoice = tipo == "FT";
        std::string from = "FROM " + fam.header + " A LEFT JOIN " + fam.rows + " B ON\n(A.ID=B." + fam.rowKey + ")";
        std::string filterSql = "\nWHERE (A.LINEA=?)";
        fb::Params params{f->linea};
        dateRange(filterSql, params, "A.DATADOCUMENTO", f->dal, f->al, true);
        filterSql += "\nAND(B.CODICEARTICOLO IS NOT NULL)";
        const long long total = countOf(tr, "SELECT COUNT(*) AS TOT\n" + from + filterSql, params);
        if (total == 0) {
            window_.ui().warning("Nessuna riga con articolo senza provvigione agente");
            return s;
        }
        if (!window_.ui().confirm("Avviare l'elaborazione?")) return s;
        log("Inizio elaborazione");
        window_.setProgress(kBar1, 100);

        TDataModuleDocF doc(session_);
        TDataModuleMagF& mag = doc.DataModuleMag();
        const std::string select = std::string("SELECT A.ID,A.CODICECLIENTE,") +
                                   (invoice ? "C.AGENTE" : "A.AGENTE") +
                                   " AS AGENTE_T,\nA.DATADOCUMENTO,B.NRIGA,B." + fam.quantity +
                                   ",\nB.PERCPROVVIGIONE,B.AGENTE AS AGENTE_R,B.CODICEARTICOLO,\nB.ESTENSIONECODICE\n" +
                                   from + (invoice ? " LEFT JOIN CLIENTI C ON\nA.CODICECLIENTE=C.CODICE" : "") +
                                   filterSql + "\nORDER BY A.ID,B.NRIGA";
        fb::Statement q(tr, select);
        fb::Statement agentDefault(tr, "SELECT PROVVIGIONE FROM AGENTI\nWHERE CODICE=?");
        // The update of a row: agent, percentage or both.
        std::optional<fb::Statement> updates[3];
        auto updateFor = [&](bool agent, bool percent) -> fb::Statement& {
            auto& u = updates[agent && percent ? 2 : agent ? 0 : 1];
            if (!u) {
                std::string sql = "UPDATE " + fam.rows + " SET\n" + fam.rowKey + "=" + fam.rowKey;
                if (agent) sql += "\n,AGENTE=?";
                if (percent) sql += "\n,PERCPROVVIGIONE=?";
                sql += "\nWHERE (" + fam.rowKey + "=?)\nAND(NRIGA=?)";
                u.emplace(tr, sql);
            }
            return *u;
        };
        q.execute(params);
        long long visited = 0, already = 0, valued = 0;
        TArticolo art;
        while (q.next()) {
            ++visited;
            ++s.read;
            progress(kBar2, visited, total);
            const bool hasPercent = !q.isNull(6) && q.asDouble(6) != 0;
            const std::string agentRow = q.asString(7);
            if (hasPercent && !agentRow.empty()) {
                ++already;
                continue;
            }
            if (tipo != "ORDC") ++valued;
            const std::string docId = q.asString(0), cliente = q.asString(1), nriga = q.asString(4);
            const std::string article = q.asString(8), extension = q.asString(9);
            std::string agent = agentRow;
            if (agentRow.empty()) {
                agent = q.asString(2);
                std::string byZone;
                doc.RicavaAgenteZona(article, extension, cliente, byZone);
                if (!byZone.empty()) agent = byZone;
            }
            std::optional<double> percent;
            if (!hasPercent) {
                art.Codice = article;
                art.Estensione = extension;
                art.Provvigione = 0;
                mag.PrezzoArticolo(cliente, q.asString(3), q.asString(5), agent, art);
                double p = art.Provvigione;
                if (p < 0.01 && !agent.empty()) {
                    agentDefault.execute({agent});
                    if (agentDefault.next()) p = agentDefault.asDouble(0);
                    agentDefault.close();
                }
                percent = p;
            }
            if (tipo == "ORDC" && agentRow.empty() && agent.empty()) {
                log("Anomalia ordine cliente ID " + docId + " mancanza agente alla riga " + nriga);
                ++s.rejected;
                continue;
            }
            fb::Statement& u = updateFor(agentRow.empty(), percent.has_value());
            fb::Params p;
            if (agentRow.empty()) p.push_back(agent);  // an empty agent is written as an empty code
            if (percent) p.push_back(number(*percent));
            p.push_back(docId);
            p.push_back(nriga);
            try {
                u.execute(p);
            } catch (const fb::Error&) {
                for (const auto& l : fb::statementLines(&u, u.sql(), p)) failing += (failing.empty() ? "" : "\n") + l;
                throw;
            }
            ++s.written;
            if (tipo == "ORDC") ++valued;
        }
        window_.setProgress(kBar1, 0);
        window_.setProgress(kBar2, 0);
        work.commit();
        log("Elaborazione completata");
        log("Righe già valorizzate: " + std::to_string(already));
        log("Righe valorizzate: " + std::to_string(valued));
    } catch (const std::exception& e) {
        return fail(failing.empty() ? std::string(e.what()) : failing + "\n" + e.what(), s);
    }
    s.outcome = Outcome::Completed;
    window_.ui().information("Elaborazione comletata");
    return s;
}

// --- Price reassignment -----------------------------------------------------------

RunSummary Integrations::riassegnaPrezzi() {
    RunSummary s;
    window_.logClear("MemoLog");
    window_.setProgress(kBar1, 0);
    window_.setProgress(kBar2, 0);
    auto f = filter("Attenzione: selezionare prima una linea");
    if (!f) return s;
    fb::Transaction& tr = session_.IBTransaction1;
    freshSnapshot(tr);
    fb::PendingWork work(tr);
    std::string failing;
    try {
        const std::string tipo = lineType(f->linea);
        if (tipo != "DDT" && tipo != "ORDC") {
            window_.ui().warning("Attenzione: questa elaborazione funziona solo per linee di tipo DDT e ORDC");
            window_.controls().setText("ComboBoxLinea", "");
            return s;
        }
        const DocumentFamily& fam = *familyOfType(tipo);
        std::string filterSql = "\nWHERE (LINEA=?)";
        fb::Params params{f->linea};
        dateRange(filterSql, params, "DATADOCUMENTO", f->dal, f->al, true);
        const long long total = countOf(tr, "SELECT COUNT(*) AS TOT FROM " + fam.header + filterSql, params);
        if (total == 0) {
            window_.ui().warning("Nessun documento da ricalcolare");
            return s;
        }
        if (!window_.ui().confirm("Avviare l'elaborazione per " + std::to_string(total) + " documenti?")) return s;
        log("Inizio elaborazione");
        window_.setProgress(kBar1, 100);

        TDataModuleDocF doc(session_);
        TDataModuleMagF& mag = doc.DataModuleMag();
        const int decimali = mag.Decimali();
        fb::Statement documents(tr, "SELECT ID,DATADOCUMENTO,NDOCUMENTO,CODICECLIENTE\nFROM " + fam.header +
                                        filterSql + "\nORDER BY DATADOCUMENTO,NDOCUMENTO");
        fb::Statement rowsQuery(tr, "SELECT NRIGA,CODICEARTICOLO,ESTENSIONECODICE,\nQUANTITAINCIFRE,AGENTE\nFROM " +
                                        fam.rows + "\nWHERE " + fam.rowKey + "=?\nORDER BY NRIGA");
        fb::Statement updateRow(tr, "UPDATE " + fam.rows +
                                        " SET\nPREZZOUNITARIO=?,\nSCONTO=?,\nSCONTO2=?,\nSCONTO3=?,\nIMPORTO=?\n"
                                        "WHERE (" + fam.rowKey + "=?)\nAND(NRIGA=?)");
        fb::Statement sum(tr, "SELECT SUM(IMPORTO) AS TOTALE\nFROM " + fam.rows + "\nWHERE " + fam.rowKey + "=?");
        fb::Statement updateHeader(tr, "UPDATE " + fam.header + " SET\nTOTALEIMPONIBILE=?\nWHERE ID=?");
        auto run = [&](fb::Statement& st, const fb::Params& p) {
            try {
                st.execute(p);
            } catch (const fb::Error&) {
                for (const auto& l : fb::statementLines(&st, st.sql(), p)) failing += (failing.empty() ? "" : "\n") + l;
                throw;
            }
        };

        documents.execute(params);
        long long done = 0, rowsDone = 0, missingArticles = 0;
        TArticolo art;
        std::string message;
        while (documents.next()) {
            ++done;
            ++s.read;
            progress(kBar2, done, total);
            const std::string id = documents.asString(0), date = documents.asString(1),
                              cliente = documents.asString(3);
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
            for (const Row& r : rows) {
                double price = 0, s1 = 0, s2 = 0, s3 = 0, amount = 0;
                art.Codice = r.article;
                art.Estensione = r.extension;
                if (!r.article.empty() && doc.DecodificaArticolo(art, message)) {
                    mag.PrezzoArticolo(cliente, date, r.quantityText, r.agent, art);
                    price = art.PrezzoVendita;
                    s1 = art.Sconto1;
                    s2 = art.Sconto2;
                    s3 = art.Sconto3;
                    amount = Arrotonda(decimali, doc.ImportoRigaDDT(price, r.quantity, s1, s2, s3));
                } else {
                    ++missingArticles;
                }
                run(updateRow, {number(price), number(s1), number(s2), number(s3), number(amount), id, r.nriga});
                ++rowsDone;
            }
            run(sum, {id});
            const double totale = sum.next() ? sum.asDouble(0) : 0;
            sum.close();
            run(updateHeader, {number(Arrotonda(decimali, totale)), id});
            ++s.written;
        }
        window_.setProgress(kBar1, 0);
        window_.setProgress(kBar2, 0);
        work.commit();
        log("Elaborazione completata");
        log("Documenti ricalcolati: " + std::to_string(s.written));
        log("Righe ricalcolate: " + std::to_string(rowsDone));
        if (missingArticles > 0) log("Righe senza articolo in anagrafica (valori a 0): " + std::to_string(missingArticles));
    } catch (const std::exception& e) {
        return fail(failing.empty() ? std::string(e.what()) : failing + "\n" + e.what(), s);
    }
    s.outcome = Outcome::Completed;
    window_.ui().information("Elaborazione comletata");
    return s;
}

}  // namespace brivona::integrazioni
