// Customers and suppliers of the legacy archive ("Pagina 1"): "Import Clienti",
// "Azzera Clienti", "Import Fornitori", "Azzera Fornitori".
//
// Customers are mapped field by field by name (a field the legacy table lacks
// reads as empty); suppliers by field position. Both can start from a code, so
// that a partly done import can be resumed.
#pragma once

#include <string>

#include "contract/run.h"

namespace brivona::importbde {
using namespace brivona::contract;

struct CustomerOptions {
    std::string startCode;          // EditIDClienti ("" = every customer)
    bool info12ToZone = false;      // CheckClientiInfo12Zona
    bool class1ToWarning = false;   // CheckClientiClass1Segnalazione
};

// ButtonImportClientiClick. Any rejected customer: every failure is logged,
// then the whole run is rolled back and reported; nothing is left pending.
void importCustomers(RunHost& host, const CustomerOptions& options);
// ButtonFornitoriClick (tolerant: failures logged and skipped, one commit).
void importSuppliers(RunHost& host, const std::string& startCode);
void resetCustomers(RunHost& host);
void resetSuppliers(RunHost& host);

}  // namespace brivona::importbde
