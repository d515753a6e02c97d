// The document families of the company database by line type (LINEE.TIPO):
// header table, rows table and the columns their rows differ in. One table
// of data for every command that goes from a line to its documents.
#pragma once

#include <string>
#include <vector>

namespace brivona {

struct DocumentFamily {
    std::string type;      // LINEE.TIPO: "DDT", "FT", "DCAR", "CORR", "ORDC", "ORDF", "FCAR"
    std::string header;    // header table: DDT, FATTURE, ...
    std::string rows;      // rows table: RIGHEDDT, RIGHE, ...
    std::string rowKey;    // rows column holding the header ID (CODICEFATTURA for invoices)
    std::string quantity;  // rows quantity column (QUANTITA for invoices)
};

// Every family, in the order above.
const std::vector<DocumentFamily>& documentFamilies();
// The family of a line type; null for any other type (also empty).
const DocumentFamily* familyOfType(const std::string& type);

}  // namespace brivona
