// The "Corvela" page of the import workspace: the connection to the Corvela
// laboratory system's SQL Server database ("Connetti pentrix") and the copy
// of its invoices (table "fatture") into FTPENTRIX ("Importa fatture").
//
// The server is reached over ODBC. The driver and any attributes of its own
// come from $BRIVONA_CORVELA_ODBC (default: the FreeTDS driver, UTF-8 text);
// the four fields of the page add server, database, user and password, each
// value braced. The setting's attributes come first, so a driver that reads
// the first of two equal keys (SQLite's "Database=") takes the setting's.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivona {
class TFormImport;
}

namespace brivona::importbde {

// $BRIVONA_CORVELA_ODBC, or the FreeTDS form.
std::string corvelaOdbcSetting();
inline constexpr const char* kCorvelaOdbcDefault = "Driver=FreeTDS;ClientCharset=UTF-8";

struct CorvelaFields {
    std::string server, database, user, password;
};

// The setting's attributes, then Server, Database, UID and - when the
// password is not empty - PWD, every value in {...}.
std::string corvelaConnectionString(const std::string& setting, const CorvelaFields& fields);

// ADOConnectionCorvela: the window's ODBC connection to the Corvela server.
class CorvelaConnection;

// ButtonConnettiPentrixClick: closes the connection and opens it again from
// the four fields; "Connesso", or the error box with the driver's text.
void ConnettiPentrix(TFormImport& form);
// ButtonCorvelaImportFattureClick: FTPENTRIX created when missing, then every
// source invoice not yet copied (by NUMFAT) inserted; "Fine" at the end.
void ImportaFattureCorvela(TFormImport& form);

// --- The value rules (exposed for the tests) ----------------------------------

// The flag conversion: "1" for exactly "True", "0" for anything else.
std::string flagCorvela(const std::string& text);

}  // namespace brivona::importbde
