/*
 * Copies from the arcst database, reached through QueryArcst on connection 4, into the company
 * database: the exception tables ECCEZIONI and ECCESCL, and the sales statistics STATFT into
 * STATVEN for a year and a range of months, together with their resets. The statistics commands
 * read year and months from the form's fields through period(), connect the statistics database
 * and run in its transaction. Statements carry "?" placeholders and the values are bound. An
 * fb::Error counts as an arcst reading failure that is logged and ends the command. The exception
 * is a fatal error after connection 4 is lost, which is rethrown.
 */
#include "ImportBDE/fendor_auxiliary.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ImportBDE/articles.h"
#include "ImportBDE/form_import.h"
#include "contract/value_forms.h"
#include "contract/run.h"
#include "common/format.h"
#include "common/text.h"

namespace brivona::importbde {
using namespace brivona::contract;

namespace {

const char* const kArcstFailure =
    "Impossibile accedere al database Arcst. Controllare se esiste parametro \"Archivio arcst\" nel brivouser";

// The arcst archive through QueryArcst (bound to connection 4 by the commands
// that use it); false when it is not connected.
bool bindArcst(TFormImport& form) {
    // The query is bound before anything is prepared on it. The connection is checked only
    // afterwards.
    form.QueryArcst.bind(form.Sessione.IBDatabase4, form.Sessione.IBTransaction4);
    return form.Sessione.IBDatabase4.connected();
}

// Rows of an arcst table: its count, then the rows. Throws fb::Error.
long long countRows(TFormImport& form, const std::string& from, const fb::Params& params = {}) {
    // `from` may carry a WHERE clause whose placeholders `params` fills. A count that returns no
    // row gives 0.
    fb::Statement count = form.QueryArcst.prepare("SELECT COUNT(*) FROM " + from);
    count.execute(params);
    const long long n = count.next() ? count.asInt64(0) : 0;
    count.close();
    return n;
}

// The ID comes from the generator. The values bind in order: source positions 1 to 21 go to
// DATAINSERIMENTO through CODICE, then PDF.
const char* const kExceptionInsert =
    "INSERT INTO ECCEZIONI(ID, DATAINSERIMENTO, OP1, OP2, \n"
    "DATAINIZIOVALIDITA, DATAFINEVALIDITA, ATTIVA, TIPO, DESCRIZIONE, NOTEINTEGRATIVE, \n"
    " CODICEARTICOLO, CLASSIFICAZIONE1, CLASSIFICAZIONE2, MLI, \n"
    " CODSCONTO, CODICECLIENTE, MODELLOPREZZO, QUANTITA, PREZZONETTO, SCONTONETTO, SCONTOEXTRA, CODICE, PDF\n"
    ")VALUES(\ngen_id(IDECCEZIONICOUNTER,1),\n?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,\n?)";
// This is also the lowest column index read, so the source must have more than 21 columns,
// positions 0 to 21.
constexpr int kExceptionColumns = 21;  // source positions 1 to 21

// Year and months of the "STATFT fendor " group; none (with the message
// shown) when a month is not a whole number.
struct Period {
    std::string year;
    std::vector<std::string> months;
    // "ANNO=? AND MESE IN (?,?)" and its values.
    std::string condition(fb::Params& params) const {
        params.push_back(trim(year));
        std::string in;
        for (const auto& m : months) {
            in += in.empty() ? "?" : ",?";
            params.push_back(m);
        }
        return "ANNO=? AND MESE IN (" + in + ")";
    }
    // The same condition with its values written in, as a failed statement
    // is kept for the operator: ANNO='2024' AND MESE IN ('03','04').
    std::string written() const {
        auto quoted = [](const std::string& text) {
            std::string out = "'";
            for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
            return out + "'";
        };
        std::string in;
        for (const auto& m : months) in += (in.empty() ? "" : ",") + quoted(m);
        return "ANNO=" + quoted(trim(year)) + " AND MESE IN (" + in + ")";
    }
};
std::optional<Period> period(TFormImport& form) {
    const std::string first = form.controlText("EditMeseInizioStatFt");
    const std::string last = form.controlText("EditMeseFineStatFt");
    auto months = monthList(first, last);
    if (!months) {
        // The message names the text that failed: the start month when it is not a whole number,
        // otherwise the end month. First "3" and last "x" report "x".
        const std::string msg = notWholeNumberMessage("Il mese", textToInt(first) ? last : first);
        form.logAppend(msg);
        form.ui().error(msg);
        return std::nullopt;
    }
    return Period{form.controlText("EditAnnoStatFt"), std::move(*months)};
}

bool connectStatistics(TFormImport& form) {
    if (form.connectStatistics()) return true;
    form.ui().error("Errore apertura archivioStat");
    return false;
}

}  // namespace

// Both ends must parse, or the result is nothing. "3" and "5" give {"03","04","05"}. An end before
// the start gives an empty list rather than nothing.
std::optional<std::vector<std::string>> monthList(const std::string& first, const std::string& last) {
    const auto m1 = textToInt(first);
    const auto m2 = textToInt(last);
    if (!m1 || !m2) return std::nullopt;
    std::vector<std::string> out;
    for (long long m = *m1; m <= *m2; ++m) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%02lld", m);
        out.push_back(buf);
    }
    return out;
}

void importFendorExceptions(TFormImport& form) {
    StopAtFirstErrorImport run(form);
    if (!bindArcst(form)) {
        form.logAppend(kArcstFailure);
        return;
    }
    // A table of the archive that cannot be read is logged with the reason
    // and the copy goes on with the next one.
    auto unreadable = [&](const std::string& table, std::string reason) {
        std::replace(reason.begin(), reason.end(), '\n', ' ');  // one log line
        form.logAppend(kArcstFailure);
        form.logAppend("La tabella " + table + " non può essere letta: " + reason);
    };
    try {
        // ECCEZIONI: positions 1 to 21 (0 is the arcst key), then PDF by name.
        std::optional<fb::Statement> source;
        long long total = 0;
        int pdf = -1;
        // Failures of ECCEZIONI are handled here, so the command goes on to ECCESCL with `source`
        // left empty.
        try {
            total = countRows(form, "ECCEZIONI");
            source.emplace(form.QueryArcst.prepare("SELECT * FROM ECCEZIONI"));
            pdf = source->columnIndex("PDF");
            if (pdf < 0 || source->columnCount() <= kExceptionColumns) {
                unreadable("ECCEZIONI", pdf < 0 ? "manca la colonna PDF" : "mancano delle colonne");
                source.reset();
            } else {
                source->execute();
            }
        } catch (const fb::Error& e) {
            // Any other error is taken as this table being unreadable.
            if (e.isFatal() && !form.Sessione.IBDatabase4.connected()) throw;
            unreadable("ECCEZIONI", e.text());
            source.reset();
        }
        long long done = 0;
        while (source && source->next()) {
            run.recordRead();
            fb::Params values;
            for (int i = 1; i <= kExceptionColumns; ++i) {
                bool date = false;
                // sourceColumnText flags date columns, which are written through SqlDate; every
                // other column goes in as FreeText.
                const std::string text = sourceColumnText(*source, i, &date);
                values.push_back(sqlValue(date ? ValueForm::SqlDate : ValueForm::FreeText, text));
            }
            std::string document = sourceColumnText(*source, pdf);
            // The PDF value is left-trimmed. std::min turns the npos of an all-space value into
            // its length, so the whole value is erased.
            document.erase(0, std::min(document.size(), document.find_first_not_of(' ')));
            values.push_back(sqlValue(ValueForm::FreeText, document));
            // A refused insert ends the command without finish.
            if (!run.execute(kExceptionInsert, values)) return;
            run.progress(++done, total);
        }
        if (source) source->close();

        // ECCESCL: when it cannot be read the command ends and nothing of it
        // stays.
        form.setProgress(0);
        // Errors from here on reach the outer catch, which ends the command.
        total = countRows(form, "ECCESCL");
        fb::Statement excluded = form.QueryArcst.prepare("SELECT * FROM ECCESCL");
        // The first two columns are read as exception code and customer, so a table with fewer
        // columns ends the command.
        if (excluded.columnCount() < 2) {
            form.logAppend(kArcstFailure);
            return;
        }
        excluded.execute();
        done = 0;
        while (excluded.next()) {
            run.recordRead();
            if (!run.execute("INSERT INTO ECCESCL (CODICEECCEZIONE, CODICECLIENTE) VALUES(\n?,\n?)",
                             {SostituisciApici(sourceColumnText(excluded, 0)),
                              SostituisciApici(sourceColumnText(excluded, 1))}))
                return;
            run.progress(++done, total);
        }
    } catch (const fb::Error& e) {
        if (e.isFatal() && !form.Sessione.IBDatabase4.connected()) throw;
        form.logAppend(kArcstFailure);
        return;
    }
    form.setProgress(0);
    // finish runs only after both tables have been copied through.
    run.finish();
}

void resetFendorExceptions(RunHost& host) {
    if (!host.ui().confirm("Azzerare le Eccezioni (Brivona FB)?")) return;
    StopAtFirstErrorImport run(host);
    // ECCESCL is cleared only when the ECCEZIONI delete went through.
    if (run.execute("DELETE FROM ECCEZIONI", {}) && run.execute("DELETE FROM ECCESCL", {}))
        run.finish("Azzeramento completato");
}

void resetSalesStatistics(TFormImport& form) {
    const auto p = period(form);
    if (!p) return;
    if (!connectStatistics(form)) return;
    TolerantImport run(form, form.IBTransactionFBStat);
    // A statement that fails is kept in errore.sql, its values written in.
    const std::string statement = "DELETE FROM STATVEN WHERE " + p->written();
    auto failed = [&] {
        run.abandon();
        saveFailedStatement("errore.sql", {statement});
        form.ui().error("E' avvenuto un errore");
    };
    // A start month of 5 with an end month of 3 gives no months, so the statement is never run.
    if (p->months.empty()) {
        // The end month before the start month: "MESE IN ()" is no statement
        // the database can run.
        form.logAppend("Errore interno: " + statement);
        failed();
        return;
    }
    fb::Params params;
    if (!run.execute("DELETE FROM STATVEN WHERE " + p->condition(params), params)) {
        failed();
        return;
    }
    run.finish("Operazione completata");
}

void copySalesStatistics(TFormImport& form) {
    const auto p = period(form);
    if (!p) return;
    if (!connectStatistics(form)) return;
    TolerantImport run(form, form.IBTransactionFBStat);
    if (!bindArcst(form)) {
        form.logAppend(kArcstFailure);
        return;
    }
    // One source name per STATVEN column, in insert order. The nullptr stands at ZONA, which is
    // filled from CLIENTI instead.
    static const char* const kSource[] = {"ARTICOLO",  "ANNO",      "MESE",       "CLIENTE",   "AGENTE",
                                          "CLASSE",    "GRUPPO",    "PROVINCIA",  "NAZIONE",   nullptr,
                                          "QUANTITAFT", "QUANTITANC", "QUANTITA", "VALOREFT",  "VALORENC",
                                          "VALORE",    "RAGSOCCLI", "PREZZOMEDIOACQ", "VALOREACQ"};
    // Texts as they are; quantities and values with "." (NULL when empty).
    static const bool kNumber[] = {false, false, false, false, false, false, false, false, false, false,
                                   true,  true,  true,  true,  true,  true,  false, true,  true};
    const std::string insert =
        "INSERT INTO STATVEN(ARTICOLO, ANNO, MESE, CLIENTE, AGENTE, CLASS1, CLASS2, PROVINCIA, NAZIONE, ZONA, "
        "QUANTITACONS, QUANTITARIEN, QUANTITA, VALORECONS, VALORERIEN, VALORE, RAGSOCCLI, PREZZOMEDIOACQ, "
        "VALOREACQ) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    // Runs on the company database's transaction 1, prepared once and run for each source row.
    fb::Statement zone(form.Sessione.IBTransaction1, "SELECT C.ZONA FROM CLIENTI C WHERE C.CODICE=?");
    try {
        fb::Params params;
        const std::string condition = p->condition(params);
        // The count uses the same condition and values as the source query, so the progress total
        // matches the rows read.
        const long long total = countRows(form, "STATFT WHERE " + condition, params);
        fb::Statement source = form.QueryArcst.prepare(
            "SELECT S.*,C.RAGSOC RAGSOCCLI FROM STATFT S LEFT JOIN CLIENTI C ON (S.CLIENTE=C.CODICE) WHERE " +
            condition);
        std::vector<int> index;
        // A name the source lacks gets -1, and its value is then built from an empty text.
        for (const char* name : kSource) index.push_back(name ? source.columnIndex(name) : -1);
        source.execute(params);
        long long done = 0;
        while (source.next()) {
            run.recordRead();
            // Position 3 in kSource is CLIENTE.
            const std::string customer = sourceColumnText(source, index[3]);
            zone.execute({customer});
            // A customer with no CLIENTI row gives an empty zone, bound as is without sqlValue.
            const std::string zoneText = zone.next() ? zone.asString(0) : std::string();
            zone.close();
            fb::Params values;
            for (size_t i = 0; i < index.size(); ++i) {
                if (!kSource[i]) {
                    values.push_back(zoneText);
                    continue;
                }
                const std::string text = index[i] < 0 ? std::string() : sourceColumnText(source, index[i]);
                values.push_back(sqlValue(kNumber[i] ? ValueForm::NumberDot : ValueForm::Key, text));
            }
            // The result is not checked, so a refused row is reported with the "Errore: " prefix
            // and the copy goes on.
            run.execute(insert, values, "Errore: ");
            run.progress(++done, total);
        }
        source.close();
    } catch (const fb::Error& e) {
        if (e.isFatal() && !form.Sessione.IBDatabase4.connected()) throw;
        form.logAppend(kArcstFailure);
        return;
    }
    run.finish("Operazione completata");
}

}  // namespace brivona::importbde
