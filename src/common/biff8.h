// A streaming writer of Excel 97-2003 workbooks (.xls: BIFF8 records in an
// OLE2 compound file). Rows go in one at a time and are spooled to a scratch
// file beside the target as cell records, so memory holds one row, not the
// workbook; finish() assembles the compound file in one sequential pass.
//
//  - Every sheet starts with the header row, in bold Arial; the detail is in
//    Arial. A sheet holds at most `rowsPerSheet` detail rows (65,535 by
//    default: with the header, the 65,536 rows a BIFF8 sheet can have); the
//    next rows go to a new sheet ("Foglio1", "Foglio2", ...).
//  - Column widths are fitted to the longest text of each column of a sheet.
//  - Cells: text (LABEL records, at most 255 characters, UTF-8 in), whole
//    numbers and decimal numbers (RK / NUMBER records), or nothing (empty).
//  - The target file appears only when finish() succeeds (OutputFile); a
//    writer destroyed before that leaves no file behind.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brivona::xls {

// One cell: empty, text, whole number or decimal number.
using Cell = std::variant<std::monostate, std::string_view, std::int64_t, double>;

struct WorkbookOptions {
    long long rowsPerSheet = 65535;
    std::string sheetName = "Foglio";  // followed by the sheet's number
};

class WorkbookWriter {
public:
    // Throws OutputFileError (common/output_file.h) when the scratch file
    // cannot be created.
    WorkbookWriter(std::string path, std::vector<std::string> header, WorkbookOptions options = {});
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    // One detail row; cells beyond the header's columns are ignored.
    void addRow(std::span<const Cell> cells);
    // Writes the workbook and puts it in place. Throws OutputFileError.
    void finish();

    long long rows() const;  // detail rows so far
    int sheets() const;      // sheets so far (at least 1)
    const std::string& path() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace brivona::xls
