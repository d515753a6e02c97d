// Writing real keyed Paradox tables from a description (tests, demo archive,
// benchmarks). The text format is described in docs/legacy-fixtures.md.
#pragma once

#include <string>
#include <vector>

#include "legacy/legacy.h"

namespace brivona::legacy {

struct FixtureField {
    std::string name;
    FieldType type = FieldType::Alpha;
    int size = 0;  // Alpha/Bytes length, memo bytes kept in the record, BCD decimals
    bool key = false;
};

struct FixtureIndex {
    std::string name;                 // single-field index: the field's name
    std::vector<std::string> fields;  // one field = .Xnn/.Ynn, several = .XGn/.YGn
    bool descending = false;
};

struct FixtureTable {
    std::string file;  // "ANAMAG.DB" or "ANAMAG/ANAMAG.DB", relative to the output folder
    int codePage = 1252;
    int blockSize = 4096;
    int version = 12;                 // file version: 3 (3.0), 4 (3.5), 5-9 (4.x), 10-11 (5.x), 12 (7)
    std::string sortOrder = "ascii";  // ascii, ANSII850, DBWINUS0, intl, nordan, nordan40, swedfin
    std::vector<FixtureField> fields;
    std::vector<FixtureIndex> indexes;
    // Rows in text form ("," decimal separator whatever the current setting,
    // dd/mm/yyyy, hh:nn:ss, True/False; "" = null). Binary fields take the
    // bytes as they are.
    std::vector<std::vector<std::string>> rows;
};

// Writes the table (.DB, .PX when keyed, secondary indexes, .MB when it has
// blob fields) under `folder`. Records are stored in key order; a duplicate
// key is an Error. Returns the path of the .DB file.
std::string writeFixtureTable(const std::string& folder, const FixtureTable& table);

// Parses a description (one or more tables). Errors name the line.
std::vector<FixtureTable> parseFixtureDescription(const std::string& text);

// Field type from its letter code with size: "A20", "N", "#2", "M40", ...
FixtureField parseFieldType(const std::string& name, const std::string& code);

}  // namespace brivona::legacy
