// The document family of the legacy archive: delivery notes, invoices,
// customer orders and supplier orders, header and rows, copied from the
// series listed in INITAB\LINEE into the company database.
//
// One engine runs every member. A member is a description: which series it
// walks, which generator gives the identifiers, the column lines of its two
// statements and, value by value, where each value comes from and in which
// form it is written. The members themselves are listed in documenti_membri.cpp.
//
// Statements keep their column lines; each value stands on a line of its own
// as a "?" placeholder and is bound as the text the old statement would have
// carried (NULL for the empty values the forms turn into NULL).
#pragma once

#include <string>
#include <utility>
#include <vector>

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

// How a legacy text becomes a value.
enum class Forma {
    Convertito,  // NULL when empty; date fields through ReturnSQLDate; else SostituisciApici
    Accentato,   // SostituisciApici, no date conversion
    Testo,       // the text as it is
};

// Where a value comes from.
enum class Fonte {
    Identificativo,  // the generator value of the document
    Linea,           // the series name (LINEE.Nome), or the member's fixed series text
    DataDocumento,   // field DataDocumento through ReturnSQLDate, always quoted
    NDocumento,      // field NDocumento
    Posizione,       // the n-th field of the record (0-based, field order)
    Campo,           // a field by name
    Fisso,           // a fixed text of the member
    Cliente,         // the party pair of delivery notes: position 3 unless position 26
    Fornitore,       //   is exactly "FORNITORE"
};

struct Valore {
    Fonte fonte = Fonte::Posizione;
    Forma forma = Forma::Convertito;
    bool nullSeVuoto = true;  // Accentato/Testo: NULL (rather than '') when empty
    int posizione = -1;
    std::string testo;  // field name (Campo) or fixed text (Fisso)
};

// One statement: its column lines (the last ends with "VALUES(") and values.
struct Istruzione {
    std::vector<std::string> righe;
    std::vector<Valore> valori;
    // The text with "?" placeholders: the column lines, "?," per value, the
    // last "?" and the closing ")" line.
    std::string sql() const;
    // Columns named by the column lines (for checking the description).
    std::vector<std::string> colonne() const;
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
