// Customers and suppliers of the legacy archive ("Pagina 1"): "Import Clienti",
// "Azzera Clienti", "Import Fornitori", "Azzera Fornitori".
//
// Customers are mapped field by field by name (a field the legacy table lacks
// reads as empty); suppliers by field position. Both can start from a code, so
// that a partly done import can be resumed.
#pragma once

#include <string>

#include "ImportBDE/run.h"

namespace brivona::importbde {

struct OpzioniClienti {
    std::string codiceIniziale;      // EditIDClienti ("" = every customer)
    bool info12SuZona = false;       // CheckClientiInfo12Zona
    bool class1InSegnalazione = false;  // CheckClientiClass1Segnalazione
};

// ButtonImportClientiClick. Any rejected customer: every failure is logged,
// then the whole run is rolled back and reported; nothing is left pending.
void ImportaClienti(RunHost& host, const OpzioniClienti& opzioni);
// ButtonFornitoriClick (tolerant: failures logged and skipped, one commit).
void ImportaFornitori(RunHost& host, const std::string& codiceIniziale);
void AzzeraClienti(RunHost& host);
void AzzeraFornitori(RunHost& host);

}  // namespace brivona::importbde
