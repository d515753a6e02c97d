/*
 * Imports the legacy classification, zone and class-zone-agent tables into the company database,
 * and empties those tables on request. Each import builds an InsertWriter for its target and hands
 * a per-record callback to walkTable. walkTable opens the legacy file, resolves the named fields,
 * feeds their texts to the callback, and calls finish only if no record answered false. The
 * class-zone-agent import turns two legacy descriptions into codes by querying CLASSIFICAZIONE1
 * and ZONE through codeByDescription, so its result depends on what those tables already hold.
 * Every reset asks first, then runs a single DELETE in its own stop-at-first-error run.
 */
#include "ImportBDE/classifications.h"

#include <stdexcept>

#include "ImportBDE/articles.h"
#include "contract/column_map.h"
#include "contract/value_forms.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::importbde {
using namespace brivona::contract;

namespace {

// DESCRIZIONE keeps the first characters of a classification; DESCRIZIONE1
// the whole description when it is longer.
constexpr size_t kDescriptionLength = 10;

// Guards the number that is appended to folder, file and table names: any n outside 1..4 throws
// std::logic_error before a run is opened, so nothing is read or written. For example, 3 gives
// "3", hence CLART3 and CLASSIFICAZIONE3.
std::string digit(int n) {
    if (n < 1 || n > 4) throw std::logic_error("classificazione fuori da 1..4: " + std::to_string(n));
    return std::to_string(n);
}

// One legacy table walked in order by a stop-at-first-error run, written by
// `writer`; `record` handles a record (given the texts of `fields`) and answers
// false to stop.
template <class Record>
void walkTable(RunHost& host, const std::string& folder, const std::string& name,
               const std::vector<std::string_view>& fields, InsertWriter& writer, Record record) {
    StopAtFirstErrorImport run(host);
    legacy::Table table;
    // If the legacy file cannot be opened, or a requested field is missing, the walk returns
    // before the writer is bound and without calling finish.
    if (!run.openLegacy(table, legacyFolder(run.session(), folder), name + ".DB", name)) return;
    const auto total = table.recordCount();
    std::vector<int> indexes;
    if (!findFields(host, table, name, fields, indexes)) return;
    writer.bindTable(table);

    bool failed = false;
    long long done = 0;
    for (table.first(); !table.eof(); table.next()) {
        run.recordRead();
        std::vector<std::string> texts;
        for (int i : indexes) texts.push_back(table.text(i));
        // done is raised before the callback runs, so the first record is handed 1 and the n-th
        // record n; importClassification uses this as CODICE.
        ++done;
        // A false answer ends the walk at once; progress is not reported for that record and
        // finish is skipped below.
        if (!record(run, table, done, texts)) {
            failed = true;
            break;
        }
        run.progress(done, total);
    }
    // The table is closed and unused connections released on both the success and the failure
    // path; only finish depends on failed.
    table.close();
    legacy::releaseUnusedConnections();
    host.setProgress(0);
    if (!failed) run.finish();
}

// "SELECT CODICE FROM <table>" / "WHERE DESCRIZIONE=?": the first code, or "".
std::string codeByDescription(Run& run, const std::string& table, const std::string& description) {
    // The description is passed through SostituisciApici before being bound. Only the first code
    // returned is used. No matching row gives an empty string, which the caller reads as "not
    // found".
    fb::Statement& s = run.statement("SELECT CODICE FROM " + table + "\nWHERE DESCRIZIONE=?");
    return fb::lookupText(s, {SostituisciApici(description)}).value_or(std::string());
}

// A declined question leaves the table untouched; a DELETE that fails is not followed by finish.
void resetAfterConfirmation(RunHost& host, const std::string& question, const std::string& sql) {
    if (!host.ui().confirm(question)) return;
    StopAtFirstErrorImport run(host);
    if (run.execute(sql, {})) run.finish();
}

}  // namespace

void importClassification(RunHost& host, int n) {
    const std::string number = digit(n);
    // CODICE the record's running number, DESCRIZIONE the first characters,
    // DESCRIZIONE1 the whole description when it is longer (else NULL).
    InsertWriter writer("CLASSIFICAZIONE" + number,
                        {ColumnMap("CODICE", Source::Supplied, ValueForm::Key),
                         ColumnMap("DESCRIZIONE", Source::Supplied, ValueForm::FreeText),
                         ColumnMap("DESCRIZIONE1", Source::Supplied, ValueForm::KeyAccented)},
                        InsertOptions().withHead("INSERT INTO CLASSIFICAZIONE" + number +
                                                 " (CODICE,\nDESCRIZIONE,DESCRIZIONE1) VALUES("));
    // For n = 2 this reads CLART2.DB in folder INITAB\CLART2 into CLASSIFICAZIONE2; Descrizione is
    // the only field requested, hence v[0].
    walkTable(host, "INITAB\\CLART" + number, "CLART" + number, {"Descrizione"}, writer,
             [&](StopAtFirstErrorImport& run, legacy::Table& t, long long running,
                 const std::vector<std::string>& v) {
                 const std::string& description = v[0];
                 Supplied whole;
                 // Only a description longer than ten characters also fills DESCRIZIONE1, with
                 // leading spaces removed; DESCRIZIONE keeps the first ten characters, spaces
                 // included. For example, "  Bulloneria zincata" (20 characters) gives DESCRIZIONE
                 // "  Bulloner" and DESCRIZIONE1 "Bulloneria zincata".
                 if (utf8Length(description) > kDescriptionLength) {
                     // An all-space description has no non-space character, so npos makes substr
                     // start at 0 and the text is kept whole.
                     const size_t start = description.find_first_not_of(' ');
                     whole = description.substr(start == std::string::npos ? 0 : start);
                 }
                 return run.execute(writer, writer.values(t, {std::to_string(running),
                                                              utf8Left(description, kDescriptionLength), whole}));
             });
}

void importZones(RunHost& host) {
    InsertWriter writer("ZONE",
                        {ColumnMap("CODICE", Source::Field, ValueForm::Key, "Codice"),
                         ColumnMap("DESCRIZIONE", Source::Field, ValueForm::FreeText, "Descrizione")},
                        InsertOptions().withHead("INSERT INTO ZONE (CODICE,\nDESCRIZIONE) VALUES("));
    walkTable(host, "INITAB\\ZONE", "ZONE", {"Codice", "Descrizione"}, writer,
             [&](StopAtFirstErrorImport& run, legacy::Table& t, long long, const std::vector<std::string>& v) {
                 if (v[0].empty()) return true;  // records without code are passed over
                 return run.execute(writer, writer.values(t));
             });
}

void importClassZoneAgents(RunHost& host) {
    // The class and the zone are looked up by description; records that find
    // neither, or have no agent, are passed over.
    InsertWriter writer("CLASSZONAAGE",
                        {ColumnMap("CLASSIFICAZIONE", Source::Supplied, ValueForm::Key),
                         ColumnMap("ZONA", Source::Supplied, ValueForm::Key),
                         ColumnMap("AGENTE", Source::Supplied, ValueForm::Key)},
                        InsertOptions().withHead("INSERT INTO CLASSZONAAGE (CLASSIFICAZIONE,ZONA,\nAGENTE) VALUES("));
    walkTable(host, "INITAB\\CLZOAGE", "CLZOAGE", {"Classe", "Zona", "Agente"}, writer,
             [&](StopAtFirstErrorImport& run, legacy::Table& t, long long, const std::vector<std::string>& v) {
                 // The class is always looked up in CLASSIFICAZIONE1 and the zone in ZONE, each by
                 // its legacy description; a description that matches no row yields an empty code.
                 const std::string classCode = codeByDescription(run, "CLASSIFICAZIONE1", v[0]);
                 const std::string zone = codeByDescription(run, "ZONE", v[1]);
                 // A missing class, a missing zone or an empty agent each skips the record by
                 // answering true, so the walk goes on; only a failed INSERT stops it.
                 if (classCode.empty() || zone.empty() || v[2].empty()) return true;
                 // The three supplied values fill CLASSIFICAZIONE, ZONA and AGENTE in the order of
                 // the writer's column maps.
                 return run.execute(writer, writer.values(t, {classCode, zone, v[2]}));
             });
}

void resetClassification(RunHost& host, int n) {
    const std::string number = digit(n);
    // n is checked by digit before the question is asked; for example, n = 4 asks about
    // Classificazione 4 and deletes every row of CLASSIFICAZIONE4.
    resetAfterConfirmation(host, "Azzerare le Classificazione " + number + "?", "DELETE FROM CLASSIFICAZIONE" + number);
}

void resetZones(RunHost& host) { resetAfterConfirmation(host, "Azzerare le Zone?", "DELETE FROM ZONE"); }

void resetClassZoneAgents(RunHost& host) {
    resetAfterConfirmation(host, "Azzerare la tabella CLASSZONAAGE?", "DELETE FROM CLASSZONAAGE");
}

}  // namespace brivona::importbde
