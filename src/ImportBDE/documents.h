// The document family of the legacy archive: delivery notes, invoices,
// customer orders and supplier orders, header and rows, copied from the
// series listed in INITAB\LINEE into the company database.
//
// One engine runs every family. A family is a description: which series it
// walks, which generator gives the identifiers, and its two statements — the
// column lines and, column by column, a ColumnMap row saying where the value
// comes from and in which form it is written. The families themselves are
// listed in document_families.cpp.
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
#include "legacy/legacy.h"

namespace brivona::importbde::documents {

// Document kinds, as LINEE.Tipo names them.
enum class Kind { DDT, FT, ORDC, ORDF };

// The target of a kind: header and rows tables, the row's reference column,
// the generator, the LINEE type text.
struct Target {
    const char* lineeType;     // "DDT", "FT", "ORDC", "ORDF"
    const char* headerTable;   // DDT, FATTURE, ORDC, ORDF
    const char* rowsTable;     // RIGHEDDT, RIGHE, RIGHEORDC, RIGHEORDF
    const char* reference;     // CODICEDOCUMENTO / CODICEFATTURA
    const char* generator;     // IDDDTCOUNTER, ...
};
const Target& target(Kind kind);

// One statement of a family: its column lines as the family always wrote
// them (the last one ends with "VALUES("), and one ColumnMap row per column
// in order; the rows take their column names from the lines. Each value
// stands on a line of its own in the statement's text.
struct DocumentStatement {
    std::vector<std::string> lines;
    ColumnMaps columns;
    // The writer of the statement (the lines must name one column per row).
    InsertWriter writer(const std::string& table) const;
};

// One import command of the document family.
struct Family {
    std::string button;   // ButtonImportDDT
    std::string caption;  // "Import DDT"
    std::string page;     // page the button stands on
    Kind kind = Kind::DDT;
    DocumentStatement rows;    // one row of the document
    DocumentStatement header;  // the header
    // Series query: only the series with this name ("" = every series of the kind).
    std::string onlySeries;
    // LINEA written as a fixed text for these series names (series -> text).
    std::vector<std::pair<std::string, std::string>> fixedLinea;
    // The range selection of the four filter fields applies; otherwise the
    // whole series is read in primary-index order.
    bool range = true;
    // A row whose position 1 (row number) is empty is not written.
    bool skipRowsWithoutNumber = false;
    // Failed statements are logged with the document reference line.
    bool errorsWithReference = false;
};

const std::vector<Family>& families();
const Family* family(const std::string& button);

// The four filter fields of "Pagina 1" as typed.
struct Filters {
    std::string dateFrom, dateTo, numberFrom, numberTo;
};

// The range selection of a header table for the four filter fields: the
// index ("NDocumento" without dates, else the primary "") and the key range
// (empty lists: no bound). Throws InvalidInput on a typed date that is not a date.
struct Selection {
    std::string index;
    std::vector<legacy::Value> from, to;
};
Selection rangeSelection(const Filters& filters);

// An import run of one family (tolerant import). A document goes in whole or
// not at all: its rows and header share one savepoint.
void importFamily(RunHost& host, const Family& family, const Filters& filters);

// The reset of one kind: rows first, then headers; DDT and invoices honour
// dates and numbers, orders dates only. Typed dates are checked first.
void reset(RunHost& host, Kind kind, const Filters& filters);

struct Reset {
    std::string button, caption;
    Kind kind;
};
const std::vector<Reset>& resets();

// The reset statements (text with "?" and the values bound to it), rows
// statement first. Throws InvalidInput on a bad typed date.
struct ResetStatement {
    std::string sql;
    fb::Params params;
};
std::vector<ResetStatement> resetStatements(Kind kind, const Filters& filters);

}  // namespace brivona::importbde::documents
