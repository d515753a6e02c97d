#include "support/fbtest.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "common/settings.h"
#include "session/setup.h"

namespace fs = std::filesystem;

namespace brivona::test {

namespace {

void connect(fb::Database& db, const std::string& path) {
    const Credentials c = defaultCredentials();
    db.setCredentials(c.user, c.password);
    db.connect(path);
}

std::string textOf(const fb::Statement& q, int i) { return q.isNull(i) ? "<null>" : q.asString(i); }

}  // namespace

void makeDatabase(const std::string& path, const std::string& schema) {
    static TempDir templates("brivona-templates");
    static std::map<std::string, std::string> made;
    auto it = made.find(schema);
    if (it == made.end()) {
        const std::string file = templates.file(schema + ".fdb");
        createDatabaseFromSchema(file, schema);
        it = made.emplace(schema, file).first;
    }
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(it->second, path);
}

void execSql(const std::string& path, const std::string& sql, const fb::Params& params) {
    fb::Database db;
    connect(db, path);
    fb::Transaction tr(db);
    {
        fb::Statement st(tr, sql);
        st.execute(params);
    }
    tr.commit();
    db.disconnect();
}

std::string querySql(const std::string& path, const std::string& sql, const fb::Params& params) {
    fb::Database db;
    connect(db, path);
    return db.queryText(sql, params);
}

std::vector<std::vector<std::string>> queryRows(const std::string& path, const std::string& sql,
                                                const fb::Params& params) {
    fb::Database db;
    connect(db, path);
    fb::Transaction tr(db);
    std::vector<std::vector<std::string>> rows;
    fb::Statement q(tr, sql);
    q.execute(params);
    while (q.next()) {
        std::vector<std::string> row;
        for (int i = 0; i < q.columnCount(); ++i) row.push_back(textOf(q, i));
        rows.push_back(std::move(row));
    }
    return rows;
}

EnvVar::EnvVar(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value)
        ::setenv(name_.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

EnvVar::~EnvVar() {
    if (old_)
        ::setenv(name_.c_str(), old_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

TestHost::TestHost(const std::vector<HostUser>& users)
    : temp_("brivona-host"),
      companyDb_(temp_.file("dati/archivio.fdb")),
      hostDir_("BRIVONA_HOST_DIR", temp_.path().string() + "/") {
    makeCompanyDatabase(companyDb_);
    makeUserDatabase(userDb());
    for (const HostUser& u : users) {
        UserSetup setup;
        setup.number = u.number;
        setup.name = u.name;
        setup.company = u.company;
        setup.params = u.params;
        bool hasArchivio = false;
        for (const auto& p : u.params) hasArchivio = hasArchivio || p.first == "Archivio";
        if (!hasArchivio) setup.params.emplace_back("Archivio", companyDb_);
        setupHost(dir(), setup);
    }
}

std::string TestHost::dir() const { return temp_.path().string() + "/"; }

void TestHost::setParam(int user, const std::string& name, const std::string& value) {
    UserSetup setup;
    setup.number = user;
    setup.params = {{name, value}};
    setupHost(dir(), setup);
}

}  // namespace brivona::test
