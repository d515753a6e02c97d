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

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "contract/column_map.h"
#include "contract/run.h"
#include "legacy/legacy.h"

namespace brivona::importbde::documents {
using namespace brivona::contract;

// Document kinds, as LINEE.Tipo names them; CORRISP (receipts) is only read
// from tables at a fixed place.
enum class Kind { DDT, FT, ORDC, ORDF, CORRISP };

// The target of a kind: header and rows tables, the row's reference column,
// the generator, the LINEE type text.
struct Target {
    const char* lineeType;     // "DDT", "FT", "ORDC", "ORDF", "CORR"
    const char* headerTable;   // DDT, FATTURE, ORDC, ORDF, CORRISP
    const char* rowsTable;     // RIGHEDDT, RIGHE, RIGHEORDC, RIGHEORDF, RCORRISP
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

// The header and rows tables of a family that reads one pair of tables at a
// fixed place of the archive instead of the series of the catalogue LINEE.
struct FixedPlace {
    std::string name;                  // in messages and as the series name ("prevent")
    std::string folder, file;          // "prevent\\", "prevent.DB"
    std::string rowsFolder, rowsFile;  // "prevent\\RIGOC01\\", "RIGOC01.DB"
};

// The statements of a document.
enum class Part { Row, ClosingRow, Header };

// What a profile family computes itself, document by document, from the
// settings of its page: the values of its Supplied columns after the
// identifier, whether a series is imported at all, a closing row after the
// rows (a discount), and how a refused statement is reported besides the log.
// The run, its order, savepoints, progress and counts stay the engine's.
class DocumentProfile {
public:
    virtual ~DocumentProfile() = default;
    // When the header table of a series is open: "" when its documents are
    // imported; otherwise the line logged for each of its headers, which are
    // then left out (nothing is read of their rows, nothing written).
    virtual std::string series(const std::string& name) = 0;
    // Before anything of a document is drawn, read or written: "" when it is
    // imported; otherwise the line logged for it (a document already
    // present), and it is left out, counted as rejected.
    virtual std::string leftOut(legacy::Cursor& header, Run& run) {
        (void)header;
        (void)run;
        return {};
    }
    // A document begins (before its rows are read).
    virtual void beginDocument(legacy::Cursor& header) = 0;
    // The Supplied values of a row and of the header, after the identifier.
    virtual void rowValues(legacy::Cursor& row, std::vector<Supplied>& out) = 0;
    virtual void headerValues(legacy::Cursor& header, std::vector<Supplied>& out) = 0;
    // The Supplied values of the closing row after the identifier; false when
    // the document has none.
    virtual bool closingRowValues(legacy::Cursor& header, std::vector<Supplied>& out) = 0;
    // A statement was refused (already logged); `lines` is its text with the
    // values rendered in.
    virtual void failed(Part part, const std::vector<std::string>& lines) = 0;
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
    // The header and rows tables at a fixed place (no series catalogue).
    std::optional<FixedPlace> place;
    // Written after the rows of a document into its rows table (the profile
    // says when and with which values).
    std::optional<DocumentStatement> closingRow;
    // The Supplied values after the identifier come from the command's
    // DocumentProfile (its page settings); such a family is registered by its
    // page's command group, which gives the profile and the range fields.
    bool profiled = false;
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
// A profiled family needs its profile.
void importFamily(RunHost& host, const Family& family, const Filters& filters, DocumentProfile* profile = nullptr);

// The header table of a series on the index and key range the four filter
// fields select (the whole table in "NDocumento" order when all are empty).
// Throws InvalidInput for a typed date that is not one (checked first, by
// checkFilters) and legacy::Error when the table has no such index or the
// keys do not fit its fields.
void checkFilters(const Filters& filters);
void selectRange(legacy::Table& headers, const Filters& filters);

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
