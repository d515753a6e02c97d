// The article master of the Fendor legacy archive and the small commands
// around it: "Import Anamag FENDOR" (insert or update in place), "*** Progmag
// FENDOR", "Import coll. articoli FENDOR" and the two Fendor classification
// imports with their resets.
//
// The Fendor article import runs again over an existing article master: an
// article found by code and extension (an empty extension matching NULL) is
// updated in place, so its ID, its CODICE3 and every column the import does
// not write are kept; its progress row of opening 100 in the current
// warehouse is updated too. A new article is inserted with a new progress
// row. An article and its progress row go in together or not at all. Every
// statement is prepared once and run with bound values.
#pragma once

#include <string>

#include "contract/column_map.h"
#include "contract/run.h"

namespace brivona::importbde {
using namespace brivona::contract;

// The Fendor opening of every progress row these commands write.
inline constexpr const char* kFendorOpening = "100";

// ButtonImportAnamagFendorClick.
void importFendorArticles(RunHost& host, const std::string& currentWarehouse);
// ButtonProgMagFendorClick: a progress row of opening 100 for every legacy
// article, without looking for existing rows (the help says to reset first).
void importFendorProgress(RunHost& host, const std::string& currentWarehouse);
// ButtonImportArtCollFendorClick: CODICEARTCOLL = code + "U" for the carcass
// articles (legacy INFO2 exactly "1").
void linkFendorCarcasses(RunHost& host);
// ButtonImportClassificazioni1FendorClick / 2: CLASSIM or GRUPPI into
// CLASSIFICAZIONE1 or 2, the record's running number as code.
void importFendorClassification(RunHost& host, int n);
// ButtonAzzeraClassificazioni1FendorClick / 2.
void resetFendorClassification(RunHost& host, int n);

// The columns of the Fendor article insert and update, and of the progress
// row (one supplied value: the warehouse). Exposed for the benchmark.
const ColumnMaps& fendorArticleInsertColumns();
const ColumnMaps& fendorArticleUpdateColumns();
const ColumnMaps& fendorProgressColumns();

// The markup of an article without one: (v - u) * 100 / u of the selling
// price v and the net-plus-charges u (texts, ValoreNumerico), in the general
// number format with "."; empty (NULL) when either is 0.
std::string fendorMarkup(const std::string& sellingPrice, const std::string& netPlusCharges);

}  // namespace brivona::importbde
