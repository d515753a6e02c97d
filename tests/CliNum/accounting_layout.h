// Field layouts of the legacy accounting tables the customer code remapping
// edits, as the old desktop edition wrote them; shared by the tests and the
// benchmark (the demo generator writes the same layout).
#pragma once

#include <string>
#include <vector>

#include "legacy/fixture.h"

namespace brivona::test {

struct AccountingField {
    const char* name;
    const char* type;
    bool key;
};

// PCONTI.DB, the chart of accounts: the account code is the key; a customer's
// account is the five characters of its ledger followed by the customer code.
inline const std::vector<AccountingField> kPcontiLayout = {
    {"Codice", "A11", true},       {"Mastro", "A2", false},        {"Conto", "A3", false},
    {"SottoConto", "A6", false},   {"Descrizione", "A40", false},  {"Natura", "A1", false},
    {"Tipo", "A1", false},         {"DataUltimoAggiornamento", "D", false},
    {"ProgrDare", "N", false},     {"ProgrAvere", "N", false},
};

// PNOTA.DB, the journal headers (no index on CodiceCliente).
inline const std::vector<AccountingField> kPnotaLayout = {
    {"NumeroRegistrazione", "I", true}, {"DataRegistrazione", "D", false}, {"Causale", "A5", false},
    {"Descrizione", "A40", false},      {"CodiceCliente", "A10", false},   {"CodiceFornitore", "A10", false},
    {"Totale", "N", false},
};

// PNOTAMOV.DB, the journal lines, with its secondary index Conto.
inline const std::vector<AccountingField> kPnotamovLayout = {
    {"NumeroRegistrazione", "I", true}, {"Riga", "S", true}, {"Conto", "A11", false},
    {"Dare", "N", false},               {"Avere", "N", false}, {"Descrizione", "A40", false},
};

// A fixture table of one of the layouts (rows in the fixture's text forms).
inline legacy::FixtureTable accountingTable(const std::string& file, const std::vector<AccountingField>& layout,
                                            std::vector<std::vector<std::string>> rows,
                                            const std::vector<std::string>& indexes = {}) {
    legacy::FixtureTable t;
    t.file = file;
    for (const auto& f : layout) {
        legacy::FixtureField field = legacy::parseFieldType(f.name, f.type);
        field.key = f.key;
        t.fields.push_back(field);
    }
    for (const auto& name : indexes) t.indexes.push_back({name, {name}});
    t.rows = std::move(rows);
    return t;
}

}  // namespace brivona::test
