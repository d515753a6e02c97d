// The article master of the legacy archive: "Import Anamag" and "Azzera Anamag"
// of "Pagina 1", the article imports of the Mirtel, Belvoro3 and Kalvexord
// pages and the Belvoro3 update of CLASSIFICAZIONE5 — plus the pieces the other master data
// commands share: the message of a number that is not one and the plain resets.
//
// One legacy article becomes one ANAMAG row and one PROGMAG row of the current
// warehouse, written as one unit: when the database refuses either (an article
// already there), neither stays and the refused statement is logged. The
// statements are written from column maps: the Mirtel and Belvoro3 profiles
// are the base table with a few rows changed or added, the Kalvexord profile
// a layout of its own; every profile runs through the same import.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "contract/column_map.h"
#include "contract/run.h"

namespace brivona::importbde {
using namespace brivona::contract;

// Layouts of the legacy article master.
enum class ArticleProfile {
    Base,      // "Import Anamag"
    Mirtel,    // packaging and delivery attributes as tags in NOTE
    Belvoro3,  // CLASSIFICAZIONE5, INFO5 and INFO6 from three more fields
    Kalvexord, // two descriptions, the supplier's code, the discount category;
               // progress figures of its own order; "Record importati"/"Record totali"
};

// ButtonImportAnamagClick (and the Mirtel / Belvoro3 / Kalvexord variants).
// The warehouse must be a whole number: it is bound as MAGAZZINO of every
// progress row. Nothing is looked up first: an article the company database
// has already is refused by its unique code and extension, logged, and
// counted rejected, without its progress row.
void importArticles(RunHost& host, const std::string& currentWarehouse, ArticleProfile profile);
// ButtonAzzeraAnamagClick: DELETE FROM ANAMAG, DELETE FROM PROGMAG.
void resetArticles(RunHost& host);
// Button34Click: CLASSIFICAZIONE5 of the articles already present, from
// PresidioSanitario, matched by code and extension.
void updateClassification5(RunHost& host);


// --- shared by the master data commands ------------------------------------

// The columns of the article import and of its progress row, by profile.
const ColumnMaps& articleColumns(ArticleProfile profile);
const ColumnMaps& progressColumns(ArticleProfile profile = ArticleProfile::Base);
// The two writers of the article import; the progress row takes the
// warehouse as its one supplied value.
InsertWriter articleWriter(ArticleProfile profile);
InsertWriter progressWriter(ArticleProfile profile = ArticleProfile::Base);

// The message of a whole number expected and not found (warehouse, codes).
std::string notWholeNumberMessage(std::string_view what, const std::string& value);

// The resets of "Pagina 1" that neither ask nor stop between statements:
// every statement in order, commit, "Azzeramento completato". A failing
// statement is logged, rolled back with the rest and reported with
// "Elaborazione fallita".
void resetTables(RunHost& host, std::initializer_list<const char*> statements);

}  // namespace brivona::importbde
