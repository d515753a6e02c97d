// The document family of the legacy archive: delivery notes, invoices,
// customer orders and supplier orders, header and rows, copied from the
// series listed in INITAB\LINEE into the company database.
//
// One engine runs every member. A member is a description: which series it
// walks, which generator gives the identifiers, and its two statements — the
// column lines and, column by column, a ColumnMap row saying where the value
// comes from and in which form it is written. The members themselves are
// listed in documenti_membri.cpp.
//
// Statements keep their column lines; each value stands on a line of its own
// as a "?" placeholder and is bound as the text the old statement would have
// carried (NULL for the empty values the forms turn into NULL). Legacy values
// are read as the old engine printed them, logicals as 1/0 so that the flag
// columns take them; a position past the table's last field is a reading
// error of the record.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ImportBDE/column_map.h"
#include "ImportBDE/run.h"

namespace brivona::importbde::documenti {

// Document kinds, as LINEE.Tipo names them.
enum class Tipo { DDT, FT, ORDC, ORDF };

// The target of a kind: header and rows tables, the row's reference column,
// the generator, the LINEE type text.
struct Destinazione {
    const char* tipoLinee;   // "DDT", "FT", "ORDC", "ORDF"
    const char* testata;     // DDT, FATTURE, ORDC, ORDF
    const char* righe;       // RIGHEDDT, RIGHE, RIGHEORDC, RIGHEORDF
    const char* riferimento; // CODICEDOCUMENTO / CODICEFATTURA
    const char* generatore;  // IDDDTCOUNTER, ...
};
const Destinazione& destinazione(Tipo tipo);

// One statement of a member: its column lines as the family always wrote
// them (the last one ends with "VALUES("), and one ColumnMap row per column
// in order; the rows take their column names from the lines. Each value
// stands on a line of its own in the statement's text.
struct Istruzione {
    std::vector<std::string> righe;
    ColumnMaps colonne;
    // The writer of the statement (the lines must name one column per row).
    InsertWriter writer(const std::string& tabella) const;
};

struct Membro {
    std::string pulsante;     // ButtonImportDDT
    std::string didascalia;   // "Import DDT"
    std::string pagina;       // page the button stands on
    Tipo tipo = Tipo::DDT;
    Istruzione righe;         // one row of the document
    Istruzione testata;       // the header
    // Series query: only the series with this name ("" = every series of the kind).
    std::string soloSerie;
    // LINEA written as a fixed text for these series names (series -> text).
    std::vector<std::pair<std::string, std::string>> lineaFissa;
    // The range selection of the four filter fields applies; otherwise the
    // whole series is read in primary-index order.
    bool intervallo = true;
    // A row whose position 1 (row number) is empty is not written.
    bool saltaRigheSenzaNumero = false;
    // Failed statements are logged with the document reference line.
    bool erroriConRiferimento = false;
};

const std::vector<Membro>& membri();
const Membro* membro(const std::string& pulsante);

// The four filter fields of "Pagina 1" as typed.
struct Filtri {
    std::string dataInizio, dataFine, numInizio, numFine;
};

// An import run of one member (tolerant import). A document goes in whole or
// not at all: its rows and header share one savepoint.
void importa(RunHost& host, const Membro& membro, const Filtri& filtri);

// The reset of one kind: rows first, then headers; DDT and invoices honour
// dates and numbers, orders dates only. Typed dates are checked first.
void azzera(RunHost& host, Tipo tipo, const Filtri& filtri);

struct Azzeramento {
    std::string pulsante, didascalia;
    Tipo tipo;
};
const std::vector<Azzeramento>& azzeramenti();

// The reset statements (text with "?" and the values bound to it), rows
// statement first. Throws InvalidInput on a bad typed date.
struct IstruzioneAzzeramento {
    std::string sql;
    fb::Params params;
};
std::vector<IstruzioneAzzeramento> istruzioniAzzeramento(Tipo tipo, const Filtri& filtri);

}  // namespace brivona::importbde::documenti
