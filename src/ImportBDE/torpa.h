// The Torpa page of the import workspace: the archive of a dental practice
// system, Paradox tables under the folder of the user parameter "Directory di
// lavoro Torpa". Patients become customers and invoices become invoices of
// the company database; executed treatments, instalments, services and
// treatment plans go into the second archive (connection 4 of the session,
// "Archivio Vastrel" or "Archivio arcst").
#pragma once

#include <optional>
#include <string>

namespace brivona::importbde::torpa {

// What an Italian personal tax code says of the birthplace: the character at
// position length - 4 (from 1; the 12th of a 16-character code) is "Z" for a
// person born abroad, and the four characters from there are the cadastral
// code of the country. A code too short to hold that position says nothing.
struct Birthplace {
    enum class Kind { Italy, Abroad, TooShort };
    Kind kind = Kind::Italy;
    std::string cadastral;  // Abroad: the four characters (upper case)
};
Birthplace birthplaceOf(const std::string& taxCode);

// The amount of an invoice row that refers to an earlier invoice
// ("FT N. 12 DEL 01/02/2010 E. 1.250,50"): the text after the first "E.",
// without ".", "," read as the decimal point, trimmed ("1250.50"); nullopt
// when that is not a number.
std::optional<std::string> referenceAmount(const std::string& description);

// The negative of a number written with "." ("12.5" -> "-12.5", "-3" -> "3").
std::string negated(const std::string& number);

}  // namespace brivona::importbde::torpa
