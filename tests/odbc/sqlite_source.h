// A real SQLite database file for the ODBC tests, written with SQLite's own
// library and read back through unixODBC and Debian's SQLite ODBC driver.
#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace brivona::test {

inline void sqliteExec(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("sqlite3_open " + file);
    }
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("sqlite: " + message + " in " + sql);
}

// The setting that points the ODBC layer at a SQLite file.
inline std::string sqliteOdbcSetting(const std::string& file) { return "Driver=SQLite3;Database=" + file; }

}  // namespace brivona::test
