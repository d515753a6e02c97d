// The legacy accounting tables of the customer code remapping — the chart of
// accounts PCONTI.DB, the journal headers PNOTA.DB and the journal lines
// PNOTAMOV.DB under "LavoroDir" — and the edits of one customer, kept with
// their old values so that they can be put back.
#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "legacy/legacy.h"

namespace brivona {
class Ui;
}

namespace brivona::clinum {

// One row of the plan; an empty account stands for null.
struct PlanRow {
    std::string oldCode, newCode, oldAccount, newAccount;
};

// Opens NAME.DB of `folder` with the system's two messages: the missing-table
// warning (Tabella "<folder and file>" non trovata) and "Impossibile
// connettersi alla tabella NAME:" with the error text. False when the table
// could not be opened.
bool openAccountingTable(Ui& ui, legacy::Table& table, const std::string& folder, const std::string& name);

// Where a legacy record is: its primary key (keyed tables) or its number in
// the table's order (tables without a key, whose records do not move).
struct Locator {
    std::vector<legacy::Value> key;
    std::int64_t recNo = 0;
};

// The legacy records changed for one customer with their old values.
class LegacyChanges {
public:
    // Changes fields of the current record and posts it (nothing is changed
    // when the post fails).
    void change(legacy::Table& table, const std::vector<std::pair<int, legacy::Value>>& values);
    // Puts the old values back, last change first. Empty text when every
    // record was restored, else the first error met.
    std::string restore();
    bool empty() const { return changes_.empty(); }

private:
    struct Change {
        legacy::Table* table;
        Locator where;  // after the change
        std::vector<std::pair<int, legacy::Value>> old;
    };
    std::vector<Change> changes_;
};

// The three tables of a Rimappa. open() reads the two journal tables once
// and groups the records of the plan's customers (PNOTA by CodiceCliente,
// which has no index) and of the plan's old accounts (PNOTAMOV in the order
// of its index Conto), so that applying a customer reaches its records by key
// and every record is changed at most once.
class Accounting {
public:
    // Opens PCONTI, PNOTA and PNOTAMOV in this order (folders as given), each
    // with the messages of openAccountingTable; a table that cannot be read
    // gets the second message too. False at the first failure.
    bool open(Ui& ui, const std::string& chartFolder, const std::string& journalFolder,
              const std::string& linesFolder, const std::vector<PlanRow>& plan);

    // The legacy edits of one plan row: its journal headers get the new code;
    // when the row has a new account, the account (found by key in PCONTI)
    // gets the new account as Codice and the new code as SottoConto, and the
    // journal lines of the old account get the new account.
    void apply(const PlanRow& row, LegacyChanges& changes);

    // Rebuilds the secondary index files left out of date by the edits;
    // reports a failure with an error box. False when one failed.
    bool flushIndexes(Ui& ui);
    void close();

    legacy::Table chart, journal, lines;  // PCONTI, PNOTA, PNOTAMOV

private:
    using Groups = std::unordered_map<std::string, std::vector<Locator>>;
    int chartCode_ = -1, chartSubaccount_ = -1, journalCustomer_ = -1, linesAccount_ = -1;
    Groups headersByCustomer_, linesByAccount_;
};

}  // namespace brivona::clinum
