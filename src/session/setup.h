// Preparation of a host folder and of company databases, as the host
// application would have done it: used by the command-line runner's `setup`,
// by the demo and by the tests. Databases are created from the embedded
// schema scripts (schema/*.sql).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brivona {

struct UserSetup {
    int number = 0;                      // UTENTI.CODICE
    std::optional<std::string> name;     // NOMEUTENTE; none: keep the stored one ("UTENTE<n>" for a new user)
    std::optional<std::string> company;  // DITTA; none: keep the stored one ("" for a new user)
    // User parameters written for this user and its company (TABPELMORA),
    // replacing the stored value of the same name.
    std::vector<std::pair<std::string, std::string>> params;
};

// The user database of a host folder: hostFolder + "user/user.fdb".
std::string userDatabasePath(const std::string& hostFolder);

// Creates hostFolder/user/user.fdb from schema/user.sql when it is missing,
// then writes the user and its parameters. Throws fb::Error or
// std::runtime_error.
void setupHost(const std::string& hostFolder, const UserSetup& user);
void setupHost(const std::string& hostFolder, int userNumber, const std::string& name, const std::string& company,
               const std::map<std::string, std::string>& params);

// Adds a row to the open-window log of the host's user database, as the host
// does before calling an entry point; returns its IDFINESTRA.
int addWindowLogRow(const std::string& hostFolder, int userNumber, const std::string& function);

// Creates a database at `path` (WIN1252, page size 4096, dialect 3) and runs
// schema/<schema>.sql on it. Throws fb::Error (also when the file exists).
void createDatabaseFromSchema(const std::string& path, const std::string& schema);
inline void createCompanyDatabase(const std::string& path) { createDatabaseFromSchema(path, "company"); }
inline void createUserDatabase(const std::string& path) { createDatabaseFromSchema(path, "user"); }

}  // namespace brivona
