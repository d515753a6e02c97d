// The "Tarvo" page of the import workspace: supplier orders exported by the
// partner's accounting package as a ";"-separated file, one line per order
// row, into ORDF and RIGHEORDF.
//
// Consecutive lines with the same order key (field 1) form one order: its
// rows are written in file order and its header after its first row. The run
// stops at the first line that cannot be written; the log then names the
// line (its number in the run and in the file, and its text) and the whole
// run is rolled back at once. An order already in ORDF before the run (same
// series, date and number: the file imported once more) is logged as already
// present and none of its lines is written; its lines count as rejected. The
// text "NULL" in a field means no value.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace brivona::contract {
class RunHost;
}

namespace brivona::importbde {

using contract::RunHost;

namespace tarvo {

// A field that should read as a number and does not.
class NotANumber : public std::runtime_error {
public:
    explicit NotANumber(std::string_view text) : std::runtime_error(std::string(text)) {}
};

// Quantity in thousandths: every "." removed, trimmed; empty or "NULL" 0;
// else the number / 1000.
double DecodificaQuantitaTarvo(std::string_view text);
// Amount: a text beginning with "0" is read as it is; otherwise every "."
// removed, trimmed, empty or "NULL" 0, else the number / divisor.
double DecodificaImportoTarvo(std::string_view text, double divisor);
// Discount: every "-" removed, trimmed; empty or "NULL" 0; else the number.
double DecodificaScontoTarvo(std::string_view text);
// "2200" -> "22", "1000" -> "10", "XX17" -> "1017", anything else "NULL".
std::string DecodificaCodIvaTarvo(std::string_view text);
// The company's payment code of a package code; 0 when not listed.
int DecodificaCodPagamentoTarvo(std::string_view text);

// ButtonTarvoImportOrdFornClick: the file chosen with the file-open dialog
// (nothing happens when it is cancelled), imported; "Finito" at the end.
void importSupplierOrders(RunHost& host);

}  // namespace tarvo
}  // namespace brivona::importbde
