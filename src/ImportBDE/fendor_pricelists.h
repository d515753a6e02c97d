// The selling conditions of the Fendor profile: the seven fixed price lists
// ("Genera listini FENDOR"), the discount bands of the models ("Genera fasce
// FENDOR", GeneraDettFasc), their resets, and the copy of the PX supplier
// catalogue into the price-list archive ("Import Listone FENDOR", and the
// KVD copy that keeps the two descriptions apart).
//
// A generation runs in one transaction of its own: a list header that cannot
// be written (the list is already there) rolls the whole generation back, so
// a rerun never leaves half-generated lists committed. Rows that fail are
// logged and skipped, as in every tolerant import; in the bands a model (its
// band, the discount lists it creates and the band's rows) is written whole
// or not at all, and one that cannot be generated is rejected once.
#pragma once

#include <string>

#include "contract/run.h"

namespace brivona {
struct TQueryFB;
}

namespace brivona::importbde {
using namespace brivona::contract;

// ButtonListiniFendorClick: lists 6, 2, 3, 4, 5, 7 and 1 with their rows,
// valid from `validFrom` (the text of EditDataListini, dd/mm/yyyy).
void generateFendorLists(RunHost& host, const std::string& validFrom);
// ButtonFasceFendorClick: one band per legacy model, with GeneraDettFasc for
// each. `counter` is the window's price-list counter: set to 10 at the start,
// every discount list created takes its value and increments it.
void generateFendorBands(RunHost& host, const std::string& validFrom, int& counter);
// ButtonAzzeraListiniClick / ButtonAzzeraFasceClick.
void resetFendorLists(RunHost& host);
void resetFendorBands(RunHost& host);

// How the copy writes the catalogue's two descriptions.
enum class CatalogueDescriptions {
    Joined,  // "Import Listone FENDOR": the two joined into DESCRIZIONE
    Apart,   // "Import Listone KVD": DESCRIZIONE and DESCRIZIONE1
};
// ButtonImpListiniFendorClick / Button16Click: LISTINO of the PX catalogue
// (`catalogue`, QueryListinoFendor) into LISTINO of the price-list archive
// (`priceList`, QueryListino), insert or update per article and supplier;
// exchange rates from DIVISE of the company database.
void importSupplierCatalogue(RunHost& host, const TQueryFB& catalogue, const TQueryFB& priceList,
                             CatalogueDescriptions descriptions);

// The net purchase prices of a catalogue entry.
struct CataloguePrices {
    double price = 0;           // list price in the company's currency (PRLISTINO)
    double net = 0;             // after the three cascading discounts (PRACQNETTO)
    double netWithCharges = 0;  // net plus the charges (NETPIUONER)
};
// `currencyPrice` in its currency, `rate` (0: unknown, the price stays as
// it is), discounts and charges in percent; rounded to two decimals.
CataloguePrices cataloguePrices(double currencyPrice, double rate, double s1, double s2, double s3,
                                double charges);

}  // namespace brivona::importbde
