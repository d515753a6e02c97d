/*
 * Copies the catalogue tables from a source database into a target one, and empties target tables,
 * writing its account to the window's memo and progress bar. catalogueTables describes each table:
 * its display name, source and target names, how its identity is made, its key, generator and
 * typed columns. sourceSql, insertSql and rowValues turn one description into the read statement,
 * the write statement and the bound values of each row, all in the same column order.
 * CatalogueCopy::import and reset keep their target writes in one pending work that is committed
 * only at the end, and abandoned when a run ends early.
 */
#include "ImportCatalogo/catalogue_copy.h"

#include <ibase.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "common/format.h"
#include "common/text.h"
#include "firebird/pending_work.h"

namespace brivona::catalogo {

namespace {

// Names of the window controls the runs write to: the summary memo and the progress bar.
const char* const kMemo = "MemoRiepilogo";
const char* const kBar = "BarraProgresso";

// Columns from their names, each with ":key", ":plain" or ":date" when its
// form is not text.
std::vector<Column> columns(std::string_view list) {
    std::vector<Column> out;
    for (const std::string& word : split(list, ' ')) {
        if (word.empty()) continue;
        const auto colon = word.find(':');
        const std::string form = colon == std::string::npos ? "" : word.substr(colon + 1);
        using contract::ValueForm;
        out.push_back({word.substr(0, colon), form == "key"     ? ValueForm::Key
                                              : form == "plain" ? ValueForm::Text
                                              : form == "date"  ? ValueForm::DateMonthFirst
                                                                : ValueForm::FreeText});
    }
    return out;
}

// The catalogue entry made for a missing alternative code: the alternative
// code, a new identity, the alternative's note and every other column of the
// entry of the row's code. Values: alternative code, note, code.
const char* const kCopyEntrySql =
    "INSERT INTO CAT_CATALOGO(ID,CODICE,\n"
    "ESTENSIONECODICE,IDANAMAG,FAMIGLIA,\n"
    "CATEGORIA,DATACREAZIONE,NOTE,\n"
    "DESCRIZIONEUNIVERSALE,SINGOLOGRUPPO,\n"
    "INFO1GRUPPO,INFO2GRUPPO,INFO3GRUPPO,\n"
    "IMMAGINE2,RVOLT,RRPM,RDIAM,RNVEL,\n"
    "AVOLT,AAMP,APULEGGIA,AMISA,AMISB,\n"
    "AMISC,MVOLT,MKW,MNDENTI,MFLANGIA,\n"
    "RWATT,TIPOAPPARTENENZAAGRUPPO,\n"
    "PADREGRUPPO,IMMAGINE1,VALOREINFO1,\n"
    "VALOREINFO2,VALOREINFO3,\n"
    "NOMESCHEDACOLLEGATA)\n"
    "SELECT GEN_ID(IDCATALOGOCOUNTER,1),\n"
    "CAST(? AS VARCHAR(30)) AS CODICE,\n"
    "ESTENSIONECODICE,IDANAMAG,FAMIGLIA,\n"
    "CATEGORIA,DATACREAZIONE,\n"
    "CAST(? AS VARCHAR(500)) AS NOTE,\n"
    "DESCRIZIONEUNIVERSALE,SINGOLOGRUPPO,\n"
    "INFO1GRUPPO,INFO2GRUPPO,INFO3GRUPPO,\n"
    "IMMAGINE2,RVOLT,RRPM,RDIAM,RNVEL,\n"
    "AVOLT,AAMP,APULEGGIA,AMISA,AMISB,\n"
    "AMISC,MVOLT,MKW,MNDENTI,MFLANGIA,\n"
    "RWATT,TIPOAPPARTENENZAAGRUPPO,\n"
    "PADREGRUPPO,IMMAGINE1,VALOREINFO1,\n"
    "VALOREINFO2,VALOREINFO3,\n"
    "NOMESCHEDACOLLEGATA\n"
    "FROM CAT_CATALOGO\n"
    "WHERE CODICE=?";

// Tells whether a catalogue entry with a given code already exists; only its having a row is used.
const char* const kFindEntrySql = "SELECT ID FROM CAT_CATALOGO\nWHERE CODICE=?";

// Linear search by exact name. The logic_error it throws is not an fb::Error, so inside import it
// is not caught by import's handlers and leaves import.
std::size_t columnIndex(const CatalogueTable& t, const std::string& name) {
    for (std::size_t i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].name == name) return i;
    throw std::logic_error("column " + name + " missing from " + t.target);
}

// A table with no result row counts as 0. The table name is pasted into the statement text, so it
// must be one of the names from catalogueTables.
long long countOf(fb::Transaction& tr, const std::string& table) {
    fb::Statement q(tr, "SELECT COUNT(*) FROM " + table);
    q.execute();
    const long long n = q.next() ? q.asInt64(0) : 0;
    q.close();
    return n;
}

// The statement failed because its database is gone, not because of the row.
bool connectionLost(const fb::Error& e) {
    for (auto code : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection, isc_shutdown,
                      isc_att_shutdown, isc_bad_db_handle})
        if (e.hasCode(code)) return true;
    return false;
}

// The source catalogue is read in a transaction of its own that each run
// ends, so that the next run reads the source as it is then.
class SourceRead {
public:
    // Declared after the pending work in import, so it is destroyed first and the source read ends
    // before the target work is settled.
    explicit SourceRead(fb::Transaction& tr) : tr_(tr) {}
    ~SourceRead() {
        try {
            if (tr_.active()) tr_.commit();
        } catch (...) {
            // Nothing was written there; a lost connection has nothing to end.
        }
    }

private:
    fb::Transaction& tr_;
};

}  // namespace

// Built once, on first call. The final true marks Alternativi as the only table whose rows can add
// missing catalogue entries. Componenti has no identity and an empty generator, so reset only
// deletes its rows.
const std::vector<CatalogueTable>& catalogueTables() {
    static const std::vector<CatalogueTable> tables = {
        {"Catalogo", "CATALOGO", "CAT_CATALOGO", Identity::Generated, "ID", "IDCATALOGOCOUNTER",
         columns("CODICE:key FAMIGLIA CATEGORIA DATACREAZIONE:date NOTE DESCRIZIONEUNIVERSALE SINGOLOGRUPPO:plain "
                 "INFO1GRUPPO INFO2GRUPPO INFO3GRUPPO IMMAGINE2 RVOLT RRPM RDIAM RNVEL AVOLT AAMP APULEGGIA AMISA "
                 "AMISB AMISC MVOLT MKW MNDENTI MFLANGIA RWATT TIPOAPPARTENENZAAGRUPPO:plain PADREGRUPPO IMMAGINE1 "
                 "VALOREINFO1 VALOREINFO2 VALOREINFO3 NOMESCHEDACOLLEGATA")},
        {"Categorie", "CATEGORIE", "CAT_CATEGORIE", Identity::Copied, "CODICE", "CODICECATEGORIECOUNTER",
         columns("CODICE:key DESCRIZIONE FAMIGLIA:plain MOSTRAINFOAGGIUNTIVE:plain")},
        {"Famiglie", "FAMIGLIE", "CAT_FAMIGLIE", Identity::Copied, "CODICE", "CODICEFAMIGLIECOUNTER",
         columns("CODICE:key DESCRIZIONE NOMEIMMAGINE")},
        {"Alternativi", "ALTERNATIVI", "CAT_ALTERNATIVI", Identity::Generated, "ID", "IDALTERNATIVICOUNTER",
         columns("CODICE:key CODICEALTERNATIVO:key NOTE"), true},
        {"Comparazioni", "COMPARAZIONI", "CAT_COMPARAZIONI", Identity::Generated, "ID", "IDCOMPARAZIONICOUNTER",
         columns("MARCA CODICEORIGINALE CODICE:key")},
        {"Componenti", "COMPONENTI", "CAT_COMPONENTI", Identity::None, "", "",
         columns("CODICEPRODOTTO:key CODICECOMPONENTE:key")},
        {"Dati", "DATI", "CAT_DATI", Identity::Generated, "ID", "IDDATICOUNTER",
         columns("MARCA MODELLO VERSIONE KW SERIEMOTORE DAL AL CODICE")},
        {"Dati Linea 2", "DATILINEA2", "CAT_DATILINEA2", Identity::Generated, "ID", "IDDATILINEA2COUNTER",
         columns("CODICE:key ESTENSIONE NOTE")},
        {"Marche", "MARCHE", "CAT_MARCHE", Identity::Copied, "CODICE", "CODICEMARCHECOUNTER",
         columns("CODICE:key DESCRIZIONE")},
        {"Modelli", "MODELLI", "CAT_MODELLI", Identity::Copied, "CODICE", "CODICEMODELLICOUNTER",
         columns("CODICE:key MARCA DESCRIZIONE")},
        {"Versioni", "VERSIONI", "CAT_VERSIONI", Identity::Copied, "CODICE", "CODICEVERSIONICOUNTER",
         columns("CODICE:key MARCA MODELLO DESCRIZIONE")},
    };
    return tables;
}

// For Famiglie this gives "SELECT CODICE,DESCRIZIONE,NOMEIMMAGINE\nFROM FAMIGLIE". Column i of the
// result is read as parameter i by rowValues.
std::string sourceSql(const CatalogueTable& t) {
    std::vector<std::string> names;
    for (const Column& c : t.columns) names.push_back(c.name);
    return "SELECT " + join(names, ",") + "\nFROM " + t.source;
}

// Traced for Famiglie (Copied, head 1): "INSERT INTO
// CAT_FAMIGLIE(CODICE,\nDESCRIZIONE,NOMEIMMAGINE)\nVALUES(\n?,\n?,\n?)". A Generated table first
// gets its key column, valued by GEN_ID of its generator, so its first line ends after the key and
// CODICE.
std::string insertSql(const CatalogueTable& t) {
    // First line: the table and its columns up to the first copied one; then
    // the other columns, "VALUES(" and one line per value.
    std::vector<std::string> names, values;
    if (t.identity == Identity::Generated) {
        names.push_back(t.key);
        values.push_back("GEN_ID(" + t.generator + ",1)");
    }
    for (const Column& c : t.columns) {
        names.push_back(c.name);
        values.push_back("?");
    }
    // The number of names on the first line: the generated key and the first column, or just the
    // first column.
    const std::size_t head = t.identity == Identity::Generated ? 2 : 1;
    std::string sql = "INSERT INTO " + t.target + "(";
    for (std::size_t i = 0; i < names.size(); ++i) {
        sql += names[i];
        sql += i + 1 == names.size() ? ")" : ",";
        if (i + 1 == head && i + 1 < names.size()) sql += "\n";
    }
    sql += "\nVALUES(";
    for (std::size_t i = 0; i < values.size(); ++i) sql += "\n" + values[i] + (i + 1 == values.size() ? ")" : ",");
    return sql;
}

// params is reused across rows and resized to the column count each time. Each source text is
// converted by its column's form.
void rowValues(const CatalogueTable& t, const fb::Statement& row, fb::Params& params) {
    params.resize(t.columns.size());
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        std::string text = contract::sourceColumnText(row, static_cast<int>(i));
        try {
            params[i] = contract::sqlValue(t.columns[i].form, text);
        } catch (const contract::InvalidValue&) {
            params[i] = std::move(text);  // not a date: the server says so, and the row is refused
        }
    }
}

// --- CatalogueCopy ------------------------------------------------------------

void CatalogueCopy::log(const std::string& line) { window_.logAppend(kMemo, line); }

void CatalogueCopy::logStatement(const std::string& heading, const std::vector<std::string>& lines) {
    log(heading);
    for (const auto& l : lines) log(l);
}

// The percent is rounded: 1 of 3 gives 33.33, shown as 33. The bar is set only when the percent
// changes, not once per row. A total of 0 or less shows 0.
void CatalogueCopy::progress(long long done, long long total) {
    const int percent =
        total <= 0 ? 0 : static_cast<int>(std::lround(static_cast<double>(done) / static_cast<double>(total) * 100.0));
    if (percent == shownPercent_) return;
    shownPercent_ = percent;
    window_.setProgress(kBar, percent);
}

// Resetting to -1 forces progress(0, 0) to push 0 to the bar even when 0 was the last percent
// shown.
void CatalogueCopy::showProgress(bool visible) {
    shownPercent_ = -1;
    progress(0, 0);
    window_.controls().setVisible(kBar, visible);
}

RunSummary CatalogueCopy::import(const CatalogueTable& t) {
    RunSummary s;
    Ui& ui = window_.ui();
    window_.logClear(kMemo);
    // Source numbers are bound as SQL writes them.
    DecimalSeparatorScope separator('.');
    fb::PendingWork work(target_);
    SourceRead sourceRead(source_);
    bool started = false;

    // A run that cannot go on: its rows are rolled back at once.
    auto endEarly = [&](const std::string& closing) {
        work.abandon();
        showProgress(false);
        if (started) log(closing);
        ui.error("Elaborazione interrotta");
        s.outcome = Outcome::Failed;
        return s;
    };

    try {
        const long long count = countOf(source_, t.source);
        // Nothing to copy: the run returns before any confirmation or writing, and the outcome is
        // not set here.
        if (count == 0) {
            ui.warning("Nessun record da riversare");
            return s;
        }
        if (!ui.confirm("Avviare l'import di " + std::to_string(count) + " record " + t.name + "?")) return s;
        started = true;
        log("Importazione " + t.name + " in corso");
        showProgress(true);

        const std::string insertText = insertSql(t);
        fb::Statement select(source_, sourceSql(t));
        fb::Statement insert(target_, insertText);
        // These two statements are prepared only for tables that add missing entries, along with
        // the positions of the three columns they need.
        std::optional<fb::Statement> findEntry, copyEntry;
        std::size_t code = 0, alternative = 0, note = 0;
        if (t.addsMissingEntries) {
            findEntry.emplace(target_, kFindEntrySql);
            copyEntry.emplace(target_, kCopyEntrySql);
            code = columnIndex(t, "CODICE");
            alternative = columnIndex(t, "CODICEALTERNATIVO");
            note = columnIndex(t, "NOTE");
        }
        // Holds the three placeholders of kCopyEntrySql in order: alternative code, note, row
        // code.
        fb::Params params, entryParams(3);
        select.execute();
        while (select.next()) {
            rowValues(t, select, params);
            if (t.addsMissingEntries) {
                // A missing alternative code gets a copy of the row code's entry. When the row
                // code has no entry either, the INSERT ... SELECT writes nothing and adds 0 to
                // entriesAdded. A failed copy ends the whole run.
                findEntry->execute({params[alternative]});
                const bool present = findEntry->next();
                findEntry->close();
                if (!present) {
                    entryParams[0] = params[alternative];
                    entryParams[1] = params[note];
                    entryParams[2] = params[code];
                    try {
                        copyEntry->execute(entryParams);
                        s.entriesAdded += copyEntry->rowsAffected();
                    } catch (const fb::Error& e) {
                        if (connectionLost(e)) throw;
                        logStatement("Script SQL fallito:", fb::statementLines(&*copyEntry, kCopyEntrySql, entryParams));
                        return endEarly("I dati importati verranno annullati");
                    }
                }
            }
            // A refused insert costs only its row: it is counted, logged and reported, and the
            // loop goes on. Every row read is counted and moves the bar.
            try {
                insert.execute(params);
                ++s.written;
            } catch (const fb::Error& e) {
                if (connectionLost(e)) throw;
                ++s.rejected;
                auto lines = fb::statementLines(&insert, insertText, params);
                logStatement("Script SQL fallito:", lines);
                window_.ui().runRejected({std::move(lines), e.text()});
            }
            ++s.read;
            progress(s.read, count);
        }

        // For example a source maximum of 57 gives "SET GENERATOR CODICEFAMIGLIECOUNTER\nTO 57".
        // When the maximum is not a whole number, the statement is only logged with the text as
        // read, and the run is abandoned.
        if (t.identity == Identity::Copied) {
            // The generator continues after the highest code copied; the
            // maximum must be a whole number to be written into the statement.
            fb::Statement max(source_, "SELECT MAX(" + t.key + ") FROM " + t.source);
            max.execute();
            const std::string highest = max.next() ? max.asString(0) : std::string();
            max.close();
            const auto n = textToInt(highest);
            const std::string sql = "SET GENERATOR " + t.generator + "\nTO " + (n ? std::to_string(*n) : highest);
            bool set = false;
            if (n) {
                try {
                    fb::Statement(target_, sql).execute();
                    set = true;
                } catch (const fb::Error& e) {
                    if (connectionLost(e)) throw;
                }
            }
            if (!set) {
                logStatement("Script SQL fallito:", fb::statementLines(nullptr, sql, {}));
                return endEarly("Tutti i dati importati verranno annullati");
            }
        }

        // The summary is written before the commit, so it also appears when a run is complete.
        showProgress(false);
        log("Importazione " + t.name + " terminata");
        log("Record totali: " + std::to_string(count));
        log("Record importati: " + std::to_string(s.written));
        log("Record falliti: " + std::to_string(s.rejected));
        if (t.addsMissingEntries) log("Record Catalogo aggiunti: " + std::to_string(s.entriesAdded));
        work.commit(true);
    } catch (const fb::Error& e) {
        logStatement("Importazione " + t.name + " interrotta:", split(e.text(), '\n'));
        return endEarly("Tutti i dati importati verranno annullati");
    }
    s.outcome = Outcome::Completed;
    ui.information("Elaborazione completata");
    return s;
}

// Asks for confirmation, then deletes every row of the target table. read is the count before
// deleting, and written is the number of rows the DELETE reports.
RunSummary CatalogueCopy::reset(const CatalogueTable& t) {
    RunSummary s;
    Ui& ui = window_.ui();
    fb::PendingWork work(target_);
    auto endEarly = [&] {
        work.abandon();
        ui.error("Elaborazione interrotta");
        s.outcome = Outcome::Failed;
        return s;
    };
    try {
        const long long count = countOf(target_, t.target);
        if (count == 0) {
            ui.warning("Nessun record da eliminare");
            return s;
        }
        if (!ui.confirm("Azzerare " + std::to_string(count) + " record della tabella " + t.name + "?")) return s;
        s.read = count;
        // The deletion, then the generator back to 0; a failure of either
        // undoes both.
        std::vector<std::string> statements{"DELETE FROM " + t.target};
        // A table without a generator, such as Componenti, only has its rows deleted.
        if (!t.generator.empty()) statements.push_back("SET GENERATOR " + t.generator + " TO 0");
        for (std::size_t i = 0; i < statements.size(); ++i) {
            const std::string& sql = statements[i];
            try {
                fb::Statement st(target_, sql);
                st.execute();
                // Only the DELETE's affected rows are counted; the generator statement adds
                // nothing.
                if (i == 0) s.written = st.rowsAffected();
            } catch (const fb::Error& e) {
                if (connectionLost(e)) throw;
                logStatement("Script SQL fallito:", fb::statementLines(nullptr, sql, {}));
                return endEarly();
            }
        }
        work.commit(true);
    } catch (const fb::Error& e) {
        logStatement("Azzeramento " + t.name + " interrotto:", split(e.text(), '\n'));
        return endEarly();
    }
    s.outcome = Outcome::Completed;
    ui.information("Elaborazione completata");
    return s;
}

}  // namespace brivona::catalogo
