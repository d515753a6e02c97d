// The catalogue import's one routine: a table of the eleven catalogue tables
// (source, target, identity, generator, columns and their value forms) drives
// the copy, the reset and the generator step of every "Import" and "Azzera"
// button of TImportCatalogoForm.
//
// A copy streams the source rows (one cursor on the source catalogue) into one
// prepared insert with bound values on the company database. A failing insert
// is logged with its statement and counted, and the copy goes on; every other
// early end (the source lost, a statement that cannot be prepared, a failed
// generator step or catalogue-entry copy) rolls back the copy's rows at once
// and says so. Each run commits once, at its end.
#pragma once

#include <string>
#include <vector>

#include "common/toolwindow.h"
#include "contract/value_forms.h"
#include "firebird/firebird.h"

namespace brivona::catalogo {

// A copied column and how its source value is written into the target row:
// text (FreeText: apostrophes become "´", empty -> NULL), plain (Text: as it
// is, empty -> NULL), key (Key: as it is, also when empty) or date
// (DateMonthFirst: written mm/dd/yyyy, empty -> NULL).
struct Column {
    std::string name;  // the same in the source and in the target
    contract::ValueForm form;
};

// What identifies a target row.
enum class Identity {
    Generated,  // `key` (ID) takes the next value of `generator`
    Copied,     // `key` (CODICE) is copied; `generator` is then set to the source's highest key
    None,       // the row is its pair of codes; no generator
};

struct CatalogueTable {
    std::string name;    // in buttons and messages: "Catalogo", "Dati Linea 2"
    std::string source;  // table of the source catalogue
    std::string target;  // table of the company database
    Identity identity;
    std::string key;        // ID or CODICE; empty for Identity::None
    std::string generator;  // rewound to 0 by the reset; empty: none
    std::vector<Column> columns;  // copied columns, in statement order (the generated key is not one of them)
    // "Alternativi": an alternative code missing from the catalogue entries
    // first becomes an entry of its own, copied from the entry it stands for.
    bool addsMissingEntries = false;
};

// The eleven tables in button order (ButtonImport1 / ButtonAzzera1 = the first).
const std::vector<CatalogueTable>& catalogueTables();

// The statements of a table: the source query and the target insert ("?" for
// every copied column, GEN_ID for a generated key), in the lines the run log
// shows.
std::string sourceSql(const CatalogueTable& table);
std::string insertSql(const CatalogueTable& table);
// The bound values of the current source row (columns in table order) into
// `params` (resized to fit; its strings are reused from row to row).
void rowValues(const CatalogueTable& table, const fb::Statement& sourceRow, fb::Params& params);

// How a run ended, with its counts (the run summary of the command).
enum class Outcome {
    NotRun,     // nothing to do (empty table) or the confirmation was answered No
    Completed,  // committed
    Failed,     // rolled back
};

struct RunSummary {
    long long read = 0;      // source rows read (a reset: target rows found)
    long long written = 0;   // rows inserted (a reset: rows deleted)
    long long rejected = 0;  // rows whose insert failed (logged)
    long long entriesAdded = 0;  // catalogue entries added for alternative codes
    Outcome outcome = Outcome::NotRun;

    // The figures every tool reports when a run ends (Ui::runEnded); a run
    // that did not start reports none.
    // Rows written are every row the run inserted: the catalogue entries it
    // added count as well as the rows of its own table.
    bool ran() const { return outcome != Outcome::NotRun; }
    brivona::RunSummary figures() const {
        const bool completed = outcome == Outcome::Completed;
        return {read, completed ? written + entriesAdded : 0, rejected, completed};
    }
};

// One run of the window: the source catalogue is read on `source`
// (QueryOrigine: IBTransaction2 on IBDatabase2), every statement on the
// company database runs on `target` (QueryDestinazione: IBTransaction1 on
// IBDatabase1). Output goes to the window's MemoRiepilogo and BarraProgresso
// and to its Ui.
class CatalogueCopy {
public:
    CatalogueCopy(TToolWindow& window, fb::Transaction& source, fb::Transaction& target)
        : window_(window), source_(source), target_(target) {}

    // "Import <name>": copies every source row.
    RunSummary import(const CatalogueTable& table);
    // "Azzera <name>": empties the target table and rewinds its generator.
    RunSummary reset(const CatalogueTable& table);

private:
    void log(const std::string& line);
    void logStatement(const std::string& heading, const std::vector<std::string>& lines);
    void progress(long long done, long long total);
    void showProgress(bool visible);

    TToolWindow& window_;
    fb::Transaction& source_;
    fb::Transaction& target_;
    int shownPercent_ = -1;
};

}  // namespace brivona::catalogo
