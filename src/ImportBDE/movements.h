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
#include <string>

#include "ImportBDE/run.h"
#include "legacy/legacy.h"

namespace brivona::importbde {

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

// --- Commands --------------------------------------------------------------------

// "Import Movmag": MOVMAG.DB into MOVMAG (tolerant import).
void importWarehouseMovements(RunHost& host);
// "Import CauMag1": INITAB\CAUMAG1 into CAUMAG1 (tolerant import).
void importWarehouseReasons(RunHost& host);
// "Azzera CauMag1": DELETE FROM CAUMAG1.
void resetWarehouseReasons(RunHost& host);

// The movement tables the resets and the completion work on.
enum class MovementTable { MOVMAG, MOVORD };

// "Azzera Movmag" / "Azzera MovOrd": the movements dated in the range (both
// ends included; no date: every movement). A typed date that is not a date
// is shown and nothing is deleted.
void resetMovements(RunHost& host, MovementTable table, const std::string& dateFrom, const std::string& dateTo);

// "Import CodPersona MOVORD" / "Import CodPersona MOVMAG": the customer or
// supplier code of the company movements that have neither, matched with the
// legacy movements of the date range on reason, date and operation text.
void completePersonCodes(RunHost& host, MovementTable table, const std::string& dateFrom,
                         const std::string& dateTo);

}  // namespace brivona::importbde
