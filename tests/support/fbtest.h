// Firebird fixtures for integration tests: fresh databases made from
// schema/*.sql, and host folders on which a session (TTabXForm) can be built.
//
//   brivona::test::TestHost host({{1, "MARIO", "DITTA1", {{"Directory di lavoro", "/x/"}}}});
//   brivona::ScriptedUi ui;
//   brivona::TTabXForm session(ui);          // finds host.dir() through BRIVONA_HOST_DIR
//   session.SetUserPerNum(1);
//
// Databases are copies of a template built once per test process, so a fresh
// database costs a file copy.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "firebird/firebird.h"
#include "support/tempdir.h"

namespace brivona::test {

// A fresh database at `path` made from schema/<schema>.sql ("company",
// "user", ...). The file must not exist.
void makeDatabase(const std::string& path, const std::string& schema);
inline void makeCompanyDatabase(const std::string& path) { makeDatabase(path, "company"); }
inline void makeUserDatabase(const std::string& path) { makeDatabase(path, "user"); }

// Runs one statement on the database at `path` (embedded, default
// credentials) in a transaction of its own, committed.
void execSql(const std::string& path, const std::string& sql, const fb::Params& params = {});
// First column of the first row ("" when no row or NULL), read in a
// transaction of its own.
std::string querySql(const std::string& path, const std::string& sql, const fb::Params& params = {});
// Every row of a query, each column as text ("<null>" for NULL).
std::vector<std::vector<std::string>> queryRows(const std::string& path, const std::string& sql,
                                                const fb::Params& params = {});

// Sets an environment variable for the life of the object, then restores it.
class EnvVar {
public:
    EnvVar(std::string name, const std::optional<std::string>& value);
    ~EnvVar();
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

struct HostUser {
    int number = 1;
    std::string name;
    std::string company;
    // User parameters (TABPELMORA) under the user's company. "Archivio" is
    // added with the host's company database unless given here.
    std::vector<std::pair<std::string, std::string>> params;
};

// A host folder in a temporary folder: user/user.fdb with the users given,
// a company database at companyDb() (dati/archivio.fdb), and
// BRIVONA_HOST_DIR pointing at the folder while the object lives.
class TestHost {
public:
    explicit TestHost(const std::vector<HostUser>& users = {{1, "MARIO", "DITTA1", {}}});
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    std::string dir() const;  // with a trailing '/'
    std::string file(const std::string& relative) const { return dir() + relative; }
    const std::string& companyDb() const { return companyDb_; }
    std::string userDb() const { return dir() + "user/user.fdb"; }

    // Writes (or replaces) a user parameter of `user` under its company.
    void setParam(int user, const std::string& name, const std::string& value);

private:
    TempDir temp_;
    std::string companyDb_;
    EnvVar hostDir_;
};

}  // namespace brivona::test
