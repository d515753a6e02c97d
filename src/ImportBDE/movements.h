// Warehouse and order movements of the legacy archive ("Pagina 1" and
// "Pagina 2"): the warehouse movements MOVMAG and their reasons CAUMAG1, the
// resets of MOVMAG, CAUMAG1 and MOVORD, and the completion of the customer or
// supplier code of movements already imported.
//
// The helpers below are shared by every movement import of the workspace
// (also the Fendor and Kalvexord profiles): the document a movement comes
// from is named only by its operation text ("DDT 12", "FT 1234/2004",
// "ORD.C 15"), and the person of a movement follows its reason.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "contract/run.h"
#include "legacy/legacy.h"

namespace brivona::importbde {
using namespace brivona::contract;

// --- Operation texts ---------------------------------------------------------------

// The document type an operation text names: first character "D" gives
// "DDT", "F" gives "FT", first five characters "ORD.C" give "ORDC", "ORD.F"
// give "ORDF" (tested in this order); anything else "".
std::string documentTypeOfOperation(const std::string& operation);

// The text from the operation's first digit to its end; the whole text when
// it holds no digit.
std::string NumeroDocDaOperazione(const std::string& operation);

// The document number a movement keeps in RIFNUMDOC: the number part of the
// operation, of which only the last 12 characters when it is longer; an
// operation without digits ("Carico iniziale") is kept whole.
std::string documentNumberOfOperation(const std::string& operation);
inline constexpr size_t kDocumentNumberLength = 12;

// --- Look-ups in the company database, once per key and run ----------------------

// The company look-ups of one run. Each key is asked of the database once;
// later calls answer from memory (a run reads thousands of movements and a
// handful of series and reasons).
class MovementLookups {
public:
    explicit MovementLookups(Run& run) : run_(run) {}

    // The first series of LINEE by name of the operation's document type
    // ("SELECT FIRST 1 NOME FROM LINEE WHERE TIPO=? ORDER BY NOME"); "" when
    // there is none.
    std::string LineaDaOperazione(const std::string& operation);
    // PERSONA of the order reason (CAUORD) / warehouse reason (CAUMAG1);
    // "" when the reason does not exist.
    std::string DecodificaTipoPersonaCauOrd(const std::string& code);
    std::string DecodificaTipoPersonaCauMag(const std::string& code);

private:
    std::string cached(std::map<std::string, std::string>& cache, const std::string& sql, const std::string& key);

    Run& run_;
    std::map<std::string, std::string> series_, orderReasons_, warehouseReasons_;
};

// --- The legacy reason table -------------------------------------------------------

// The customer/supplier side of a movement by the legacy reason table
// INITAB\CAUMAG1 (field Persona: "C" customer, "F" supplier). A reason that
// is not in the table, or a table that cannot be opened, is neither: the
// table that cannot be opened is logged once, when the run opens it, and the
// run goes on.
class LegacyReasons {
public:
    // Opens CAUMAG1.DB in "DirectoryDiLavoro" + "INITAB\CAUMAG1" (through the
    // run: "La tabella CAUMAG1 non è stata trovata" when it cannot be opened).
    void open(Run& run);
    bool isOpen() const { return table_.isOpen(); }
    // "C", "F" or anything else ("" for a reason not in the table).
    std::string persona(const std::string& code);

private:
    legacy::Table table_;
    int personaField_ = -1;
    std::map<std::string, std::string> cache_;
};

// --- The party pair by the company's reasons -----------------------------------------

// The movement tables the resets, the completion and the profile imports work on.
enum class MovementTable { MOVMAG, MOVORD };

// Customer and supplier code of a movement (NULL when not that side).
struct PartyPair {
    std::optional<std::string> customer, supplier;
};
// The party pair of a movement of `table` by the company's reasons (CAUMAG1
// for warehouse movements, CAUORD for order movements): an empty person code
// is neither; a reason whose person type is neither "C" nor "F" logs "Tipo
// persona per causale <reason> non trovato" and is neither.
PartyPair partyByCompanyReason(RunHost& host, MovementLookups& lookups, MovementTable table,
                               const std::string& reason, const std::string& person);

// --- Commands --------------------------------------------------------------------

// "Import Movmag": MOVMAG.DB into MOVMAG (tolerant import).
void importWarehouseMovements(RunHost& host);
// "Import CauMag1": INITAB\CAUMAG1 into CAUMAG1 (tolerant import).
void importWarehouseReasons(RunHost& host);
// "Azzera CauMag1": DELETE FROM CAUMAG1.
void resetWarehouseReasons(RunHost& host);

// "Azzera Movmag" / "Azzera MovOrd": the movements dated in the range (both
// ends included; no date: every movement). A typed date that is not a date
// is shown and nothing is deleted.
void resetMovements(RunHost& host, MovementTable table, const std::string& dateFrom, const std::string& dateTo);

// "Import CodPersona MOVORD" / "Import CodPersona MOVMAG": the customer or
// supplier code of the company movements that have neither, matched with the
// legacy movements of the date range on reason, date and operation text.
void completePersonCodes(RunHost& host, MovementTable table, const std::string& dateFrom,
                         const std::string& dateTo);

// --- Fendor profile ---------------------------------------------------------------

// "Import Movmag FENDOR": MOVMAG.DB in the Fendor layout into MOVMAG, the
// party pair by the company's warehouse reasons (tolerant import).
void importFendorWarehouseMovements(RunHost& host);
// "Import Movord FENDOR": MOVORD.DB into MOVORD, only the movements dated in
// the range when one is typed (both ends included); the party pair by the
// company's order reasons.
void importFendorOrderMovements(RunHost& host, const std::string& dateFrom, const std::string& dateTo);
// "Correggi Tipo Doc. FENDOR": the delivery notes of the series RESI of type
// CLIENTE become RCLI, of type FORNITORE become RFOR; "Aggiornamento completato".
void correctFendorDocumentTypes(RunHost& host);

// --- Kalvexord profile ------------------------------------------------------------

// The years a document date of a Kalvexord operation text may have; a date
// outside them takes the year of the movement (a mistyped year).
inline constexpr int kKalvexordFirstYear = 1995;
inline constexpr int kKalvexordLastYear = 2018;

// The series of a Kalvexord operation text by its reason: SV with "DDT"
// BOLLEC, with "FATT" or "FT" FATTACC; CA with "DDT", "PAK", "PACK", "PKL",
// "DEL." or "DELSH" DDTCAR, with "FATT", "FT", "INV" or "DOC." FTCAR (the
// text upper-cased, the first rule that matches). No rule: "" (the series is
// left empty: the profile names no document type to look one up by).
std::string LineaDaOperazioneKalvexord(const std::string& operation, const std::string& reason);

// What a Kalvexord operation text says of its document.
struct KalvexordReference {
    std::string series;  // LineaDaOperazioneKalvexord
    std::string number;  // the number part of the text before the date, at most 12 characters
    std::string date;    // dd/mm/yyyy; "" only when the movement has no date either
};
// `movementDate`: the movement's own Data (dd/mm/yyyy), the date used when
// the text gives none (or, for reason CA, one that cannot be read).
KalvexordReference kalvexordReference(const std::string& operation, const std::string& reason,
                                      const std::string& movementDate);

// The four filter fields of "Pagina 1".
struct MovementRange {
    std::string dateFrom, dateTo, numberFrom, numberTo;
};
// "Import Movmag KALVEXORD" / "Import Movord KALVEXORD": MOVMAG.DB / MOVORD.DB
// read through their index "Data", limited to the date range (when no
// number is typed).
void importKalvexordWarehouseMovements(RunHost& host, const MovementRange& range);
void importKalvexordOrderMovements(RunHost& host, const MovementRange& range);

}  // namespace brivona::importbde
