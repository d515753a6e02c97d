#include "session/setup.h"

#include <filesystem>
#include <stdexcept>

#include "common/paths.h"
#include "common/settings.h"
#include "common/text.h"
#include "firebird/firebird.h"
#include "session/db_errors.h"
#include "session/schema.h"
#include "session/sqlscript.h"

namespace brivona {

namespace {

void useDefaultCredentials(fb::Database& db) {
    const Credentials c = defaultCredentials();
    db.setCredentials(c.user, c.password);
}

void openUserDatabase(fb::Database& db, const std::string& hostFolder) {
    const std::string path = userDatabasePath(hostFolder);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    useDefaultCredentials(db);
    if (std::filesystem::exists(path))
        db.connect(path);
    else
        createUserDatabase(path), db.connect(path);
}

// Width in characters of a column of the database, 0 when unknown.
std::size_t larghezzaColonna(fb::Transaction& tr, const char* tabella, const char* colonna) {
    fb::Statement q(tr,
                    "SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R "
                    "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                    "WHERE R.RDB$RELATION_NAME = ? AND R.RDB$FIELD_NAME = ?");
    q.execute({std::string(tabella), std::string(colonna)});
    const std::size_t larghezza = q.next() ? static_cast<std::size_t>(q.asInt64(0)) : 0;
    q.close();
    return larghezza;
}

// A typed value longer than its column is refused with a message that says
// so (the server would only say "string right truncation").
void controllaLunghezza(fb::Transaction& tr, const char* tabella, const char* colonna, const std::string& cosa,
                        const std::string& valore) {
    const std::size_t larghezza = larghezzaColonna(tr, tabella, colonna);
    const std::size_t lunghezza = utf8Length(valore);
    if (larghezza == 0 || lunghezza <= larghezza) return;
    throw std::runtime_error("Valore troppo lungo per " + cosa + ": " + std::to_string(lunghezza) +
                             " caratteri, la colonna " + tabella + "." + colonna + " ne contiene al massimo " +
                             std::to_string(larghezza) + " (\"" + valoreMostrato(valore) + "\")");
}

}  // namespace

std::string userDatabasePath(const std::string& hostFolder) {
    std::string folder = toNativePath(hostFolder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "user/user.fdb";
}

void createDatabaseFromSchema(const std::string& path, const std::string& schema) {
    const std::string_view script = schemaSql(schema);
    if (script.empty()) throw std::runtime_error("Schema sconosciuto: " + schema);
    fb::Database db;
    useDefaultCredentials(db);
    fb::CreateOptions options;
    options.pageSize = 4096;
    options.dialect = 3;
    db.create(toNativePath(path), options);
    runSqlScript(db, script);
    db.disconnect();
}

void setupHost(const std::string& hostFolder, const UserSetup& user) {
    fb::Database db;
    openUserDatabase(db, hostFolder);
    fb::Transaction tr(db, {"isc_tpb_concurrency", "isc_tpb_nowait"});
    const std::string number = std::to_string(user.number);
    std::string name = user.name.value_or("UTENTE" + number);
    std::string company = user.company.value_or("");
    {
        fb::Statement q(tr, "SELECT NOMEUTENTE, DITTA FROM UTENTI WHERE CODICE=?");
        q.execute({number});
        if (q.next()) {
            if (!user.name) name = q.asString(0);
            if (!user.company) company = q.asString(1);
        }
        q.close();
    }
    controllaLunghezza(tr, "UTENTI", "NOMEUTENTE", "il nome dell'utente", name);
    controllaLunghezza(tr, "UTENTI", "DITTA", "la ditta", company);
    for (const auto& [parametro, valore] : user.params) {
        controllaLunghezza(tr, "TABPELMORA", "PARAMETRO", "il nome del parametro", parametro);
        controllaLunghezza(tr, "TABPELMORA", "VALORE", "il parametro \"" + parametro + "\"", valore);
    }
    {
        fb::Statement up(tr, "UPDATE OR INSERT INTO UTENTI (CODICE, NOMEUTENTE, DITTA) VALUES (?, ?, ?) MATCHING (CODICE)");
        up.execute({number, name, company});
    }
    if (!user.params.empty()) {
        fb::Statement up(tr,
                         "UPDATE OR INSERT INTO TABPELMORA (UTENTE, INTESTAZIONE, PARAMETRO, VALORE) "
                         "VALUES (?, ?, ?, ?) MATCHING (UTENTE, INTESTAZIONE, PARAMETRO)");
        for (const auto& [parametro, valore] : user.params) up.execute({number, company, parametro, valore});
    }
    tr.commit();
    db.disconnect();
}

void setupHost(const std::string& hostFolder, int userNumber, const std::string& name, const std::string& company,
               const std::map<std::string, std::string>& params) {
    UserSetup user;
    user.number = userNumber;
    user.name = name;
    user.company = company;
    user.params.assign(params.begin(), params.end());
    setupHost(hostFolder, user);
}

int addWindowLogRow(const std::string& hostFolder, int userNumber, const std::string& function) {
    fb::Database db;
    openUserDatabase(db, hostFolder);
    fb::Transaction tr(db);
    const auto id = fb::generatorValue(tr, "IDBRIVOLOGFUNZCOUNTER", 1);
    {
        fb::Statement ins(tr, "INSERT INTO BRIVOLOGFUNZ (IDFINESTRA, UTENTE, FUNZIONE) VALUES (?, ?, ?)");
        ins.execute({std::to_string(id), std::to_string(userNumber), function});
    }
    tr.commit();
    db.disconnect();
    return static_cast<int>(id);
}

}  // namespace brivona
