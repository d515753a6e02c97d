// isql scripts (schema/*.sql) run through the Firebird layer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "firebird/firebird.h"

namespace brivona {

// The SQL statements of an isql script, in order, without their terminator.
// Statements end with ";" or with the terminator chosen by SET TERM (for
// procedure and trigger bodies); text between quotes and comments never ends
// one, and comments are left out. isql's own commands (SET TERM, SET SQL
// DIALECT, SET NAMES, SET AUTODDL, SET ECHO, SET LIST, COMMIT, ROLLBACK)
// are not statements and are left out as well.
std::vector<std::string> splitSqlScript(std::string_view script);

// Runs every statement of the script on `db`, each one committed on its own,
// as isql does with its automatic DDL commit. Throws fb::Error.
void runSqlScript(fb::Database& db, std::string_view script);

}  // namespace brivona
