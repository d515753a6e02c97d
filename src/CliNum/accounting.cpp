#include "CliNum/accounting.h"

#include <exception>

#include "common/paths.h"
#include "common/ui.h"

namespace brivona::clinum {

namespace {

std::string withError(const std::string& message, const std::exception& e) { return message + "\n" + e.what(); }

Locator locatorOf(legacy::Table& table) {
    Locator l;
    const int keys = table.primaryKeyFieldCount();
    for (int i = 0; i < keys; ++i) l.key.push_back(table.value(i));
    if (keys == 0) l.recNo = table.recNo();
    return l;
}

// Positions the table (primary order) on the record; false when it is gone.
bool relocate(legacy::Table& table, const Locator& where) {
    if (!where.key.empty()) return table.findKey(where.key);
    table.first();
    while (!table.eof() && table.recNo() < where.recNo) table.next();
    return !table.eof() && table.recNo() == where.recNo;
}

// Reads the table once, in the order of `index` ("" = primary key), and
// groups the records whose field `f` (text form) is one of `wanted`. The
// table is left in primary order for the edits.
std::unordered_map<std::string, std::vector<Locator>> groupRecords(legacy::Table& table, int f,
                                                                   const std::set<std::string>& wanted,
                                                                   const std::string& index) {
    std::unordered_map<std::string, std::vector<Locator>> groups;
    if (wanted.empty()) return groups;
    table.setIndex(index);
    for (table.first(); !table.eof(); table.next()) {
        const std::string value = table.text(f);
        if (wanted.count(value)) groups[value].push_back(locatorOf(table));
    }
    table.setIndex("");
    return groups;
}

const std::vector<Locator>& groupOf(const std::unordered_map<std::string, std::vector<Locator>>& groups,
                                    const std::string& key) {
    static const std::vector<Locator> none;
    auto it = groups.find(key);
    return it == groups.end() ? none : it->second;
}

}  // namespace

bool openAccountingTable(Ui& ui, legacy::Table& table, const std::string& folder, const std::string& name) {
    const std::string file = name + ".DB";
    if (!legacy::Table::exists(folder, file)) {
        ui.warning("Tabella \"" + toNativePath(folder + file) + "\" non trovata");
        return false;
    }
    try {
        table.open(folder, file);
        return true;
    } catch (const std::exception& e) {
        table.close();
        ui.error(withError("Impossibile connettersi alla tabella " + name + ":", e));
        return false;
    }
}

void LegacyChanges::change(legacy::Table& table, const std::vector<std::pair<int, legacy::Value>>& values) {
    Change c{&table, locatorOf(table), {}};
    for (const auto& [field, value] : values) {
        c.old.emplace_back(field, table.value(field));
        // A key field that changes moves the record: it is found again by its new key.
        if (field < static_cast<int>(c.where.key.size())) c.where.key[std::size_t(field)] = value;
    }
    try {
        table.edit();
        for (const auto& [field, value] : values) table.assign(field, value);
        table.post();
    } catch (...) {
        table.cancel();
        throw;
    }
    changes_.push_back(std::move(c));
}

std::string LegacyChanges::restore() {
    std::string firstError;
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
        try {
            if (!relocate(*it->table, it->where)) throw legacy::Error("Record non più presente");
            it->table->edit();
            for (const auto& [field, value] : it->old) it->table->assign(field, value);
            it->table->post();
        } catch (const std::exception& e) {
            it->table->cancel();
            if (firstError.empty()) firstError = e.what();
        }
    }
    changes_.clear();
    return firstError;
}

bool Accounting::open(Ui& ui, const std::string& chartFolder, const std::string& journalFolder,
                      const std::string& linesFolder, const std::vector<PlanRow>& plan) {
    std::set<std::string> customers, accounts;
    for (const auto& r : plan) {
        customers.insert(r.oldCode);
        if (!r.newAccount.empty()) accounts.insert(r.oldAccount);
    }
    struct Step {
        legacy::Table& table;
        const std::string& folder;
        const char* name;
    } steps[] = {{chart, chartFolder, "PCONTI"}, {journal, journalFolder, "PNOTA"}, {lines, linesFolder, "PNOTAMOV"}};
    for (auto& s : steps) {
        if (!openAccountingTable(ui, s.table, s.folder, s.name)) return false;
        try {
            if (&s.table == &chart) {
                chartCode_ = chart.field("Codice").index();
                chartSubaccount_ = chart.field("SottoConto").index();
            } else if (&s.table == &journal) {
                journalCustomer_ = journal.field("CodiceCliente").index();
                headersByCustomer_ = groupRecords(journal, journalCustomer_, customers, "");
            } else {
                linesAccount_ = lines.field("Conto").index();
                linesByAccount_ = groupRecords(lines, linesAccount_, accounts, lines.hasIndex("Conto") ? "Conto" : "");
            }
            // Many edits follow: the secondary index files are rebuilt once, at the end.
            s.table.deferIndexMaintenance(true);
        } catch (const std::exception& e) {
            ui.error(withError(std::string("Impossibile connettersi alla tabella ") + s.name + ":", e));
            return false;
        }
    }
    return true;
}

void Accounting::apply(const PlanRow& r, LegacyChanges& changes) {
    for (const Locator& where : groupOf(headersByCustomer_, r.oldCode)) {
        if (!relocate(journal, where) || journal.text(journalCustomer_) != r.oldCode) continue;
        changes.change(journal, {{journalCustomer_, r.newCode}});
    }
    if (r.newAccount.empty()) return;
    if (!r.oldAccount.empty() && chart.findKey({r.oldAccount}))
        changes.change(chart, {{chartCode_, r.newAccount}, {chartSubaccount_, r.newCode}});
    for (const Locator& where : groupOf(linesByAccount_, r.oldAccount)) {
        if (!relocate(lines, where) || lines.text(linesAccount_) != r.oldAccount) continue;
        changes.change(lines, {{linesAccount_, r.newAccount}});
    }
}

bool Accounting::flushIndexes(Ui& ui) {
    bool ok = true;
    for (auto [table, name] : {std::pair{&chart, "PCONTI"}, std::pair{&journal, "PNOTA"}, std::pair{&lines, "PNOTAMOV"}}) {
        if (!table->isOpen()) continue;
        try {
            table->flushIndexes();
        } catch (const std::exception& e) {
            ok = false;
            ui.error(withError(std::string("Impossibile aggiornare gli indici della tabella ") + name + ":", e));
        }
    }
    return ok;
}

void Accounting::close() {
    for (legacy::Table* t : {&chart, &journal, &lines}) {
        try {
            t->close();
        } catch (const std::exception&) {
            // flushIndexes() reported it already.
        }
    }
    legacy::releaseUnusedConnections();
}

}  // namespace brivona::clinum
