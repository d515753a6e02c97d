// Warehouse openings from the legacy article master ANAMAG.DB.
#pragma once

#include <string>

#include "contract/run.h"

namespace brivona::importbde {
using namespace brivona::contract;

// "Crea apertura mag": one opening movement (reason "APE", warehouse 1) per
// legacy article, with its initial stock and initial average price, dated
// `openingDate` (dd/mm/yyyy). A movement the database refuses is logged with
// the article and its statement; the last one is kept in "Errore.sql" of the
// current folder, and one message at the end says how many were refused.
void createOpening(RunHost& host, const std::string& openingDate);

struct ConsolidatedOpening {
    std::string warehouse = "1";     // EditMagazzino
    std::string id = "99";           // EditIDApertura
    std::string openingDate;         // EditDataApertura
    std::string closingDate;         // EditDataChiusura
};

// "Consolida apertura": registers the opening in APERTUREMAG and writes one
// PROGMAG row of that opening per article that moved in the previous year.
// Everything is checked before anything is written; the opening and its rows
// are committed together or not at all.
void consolidateOpening(RunHost& host, const ConsolidatedOpening& opening);

}  // namespace brivona::importbde
