// What the person reads when a database cannot be used: the documented
// message, then an Italian sentence naming the database and what is wrong,
// then Firebird's own text. Every error here is a real one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "common/scripted_ui.h"
#include "common/text.h"
#include "entry/launch.h"
#include "session/db_errors.h"
#include "session/location.h"
#include "session/setup.h"
#include "session/tabx.h"
#include "session/processes.h"
#include "support/fbserver.h"
#include "support/fbtest.h"

using namespace brivona;
using namespace brivona::test;
namespace fs = std::filesystem;

namespace {

// Keeps only the text of each message box, in the order shown, so a failed expectation can print
// every message the launch produced.
std::vector<std::string> texts(const ScriptedUi& ui) {
    std::vector<std::string> out;
    for (const auto& m : ui.messages()) out.push_back(m.text);
    return out;
}

// The error a piece of work on a database raises.
fb::Error errorOf(const std::function<void()>& work) {
    // Returns the fb::Error the work raised. Any other exception passes straight through, and work
    // that ends normally becomes a runtime_error, so a case whose database call unexpectedly
    // succeeds fails loudly instead of being compared against a default error.
    try {
        work();
    } catch (const fb::Error& e) {
        return e;
    }
    throw std::runtime_error("no error raised");
}

// Credentials are set before connecting, so the connection can only fail for the reason a case
// stages: a missing file, a file that is no database, or a closed port.
void connectTo(fb::Database& db, const std::string& name) {
    db.setCredentials("SYSDBA", "masterkey");
    db.connect(name);
}

// A closed TCP port on loopback: a server that is down.
std::string serverDown(const std::string& path) { return "127.0.0.1/1:" + path; }

// A file this process cannot write (chmod; as root, the immutable attribute).
// Empty optional when neither works here.
class ReadOnlyFile {
public:
    // chmod is tried first. Only if the file still opens for writing, as it does for root, is the
    // immutable attribute set. immutable_ records whether chattr succeeded, so the destructor
    // undoes only what was done.
    explicit ReadOnlyFile(std::string path) : path_(std::move(path)) {
        ::chmod(path_.c_str(), 0444);
        if (!writable()) return;
        immutable_ = runProgram({"chattr", "+i", path_}) == 0;
    }
    // The immutable attribute is cleared before the mode is restored, because an immutable file
    // also refuses a change of mode.
    ~ReadOnlyFile() {
        if (immutable_) runProgram({"chattr", "-i", path_});
        ::chmod(path_.c_str(), 0644);
    }
    // True only when a write really is refused, so the caller can skip the read-only case where
    // this environment cannot produce one.
    bool works() const { return !writable(); }

private:
    // Opening with in|out neither creates nor truncates the file, so this probe checks writability
    // without touching the database contents.
    bool writable() const { return std::ofstream(path_, std::ios::in | std::ios::out | std::ios::binary).good(); }
    std::string path_;
    bool immutable_ = false;
};

}  // namespace

// Each case raises a real Firebird error and checks it at three levels: the kind and fatal flag
// from the fb wrapper, the Italian sentence from causaErrore, and the way dettaglioErrore and
// conDettaglio join that sentence with Firebird's text.
TEST(DatabaseErrors, EachKindIsExplainedInItalianWithFirebirdsTextAsDetail) {
    TempDir dir("brivona-errori");
    const std::string company = dir.file("archivio.fdb");
    makeCompanyDatabase(company);
    const std::string readOnly = dir.file("sola lettura.fdb");
    makeCompanyDatabase(readOnly);
    ASSERT_TRUE(makeDatabaseReadOnly(readOnly));
    const std::string garbage = dir.file("non un database.fdb");
    // The file exists but its contents are no database, so connecting fails as NotADatabase. The
    // missing file below is never created, so it fails as NotFound instead.
    std::ofstream(garbage) << std::string(16384, 'x');
    const std::string missing = dir.file("manca.fdb");

    // In these cases fatal is true for the missing file, the read-only database and the server
    // that is down, and false for the other four.
    struct Case {
        const char* what;
        std::function<void()> work;
        fb::ErrorKind kind;
        bool fatal;
        std::string cause;
    } cases[] = {
        {"missing file", [&] { fb::Database db; connectTo(db, missing); }, fb::ErrorKind::NotFound, true,
         "Il database \"" + missing + "\" non esiste (o non esiste la sua cartella)."},
        {"not a database", [&] { fb::Database db; connectTo(db, garbage); }, fb::ErrorKind::NotADatabase, false,
         "Il file \"" + garbage + "\" non è un database Firebird utilizzabile."},
        {"read-only database",
         [&] {
             fb::Database db;
             connectTo(db, readOnly);
             // Connecting to a read-only database succeeds; only the write raises ReadOnly.
             db.execute("INSERT INTO TABX (CODICE, NOME) VALUES (1, 'x')");
         },
         fb::ErrorKind::ReadOnly, true, "Il database \"" + readOnly + "\" è in sola lettura e non accetta modifiche."},
        {"server down", [&] { fb::Database db; connectTo(db, serverDown(company)); }, fb::ErrorKind::ServerUnreachable,
         true, "Il server del database \"" + serverDown(company) + "\" non risponde."},
        {"a table of the user database",
         [&] {
             fb::Database db;
             connectTo(db, company);
             // Both missing-table cases have the kind MissingTable. causaErrore words a missing
             // UTENTI as "not a user database" and any other table with the generic sentence.
             db.queryText("SELECT NOMEUTENTE FROM UTENTI");
         },
         fb::ErrorKind::MissingTable, false,
         "Il database \"" + company + "\" non è un database utenti: manca la tabella UTENTI."},
        {"another table",
         [&] {
             fb::Database db;
             connectTo(db, company);
             db.queryText("SELECT * FROM NONESISTE");
         },
         fb::ErrorKind::MissingTable, false, "Nel database \"" + company + "\" manca la tabella NONESISTE."},
        {"value longer than its column",
         [&] {
             fb::Database db;
             connectTo(db, company);
             // A 300-character value bound as a parameter is too long for NOME, so the statement
             // fails with a Truncation error rather than an SQL error.
             db.execute("INSERT INTO TABX (CODICE, NOME) VALUES (1, ?)", {std::string(300, 'n')});
         },
         fb::ErrorKind::Truncation, false,
         "Un valore è più lungo di quanto la colonna del database \"" + company + "\" possa contenere."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fb::Error e = errorOf(c.work);
        EXPECT_EQ(e.kind(), c.kind) << e.text();
        EXPECT_EQ(e.isFatal(), c.fatal);
        EXPECT_EQ(causaErrore(e), c.cause);
        // The detail is Firebird's text on one line.
        EXPECT_EQ(dettaglioErrore(e), c.cause + "\nDettaglio: " + replaceAll(e.text(), "\n", " "));
        // conDettaglio puts the documented heading on its own line above the whole
        // cause-plus-detail text.
        EXPECT_EQ(conDettaglio("Errore apertura archivio", e), "Errore apertura archivio\n" + dettaglioErrore(e));
        if (c.kind == fb::ErrorKind::ReadOnly) {  // an error that does not say its database
            // The copy has its database name cleared, so the sentence must leave out the quoted
            // name instead of printing empty quotes.
            fb::Error anonymous = e;
            anonymous.setDatabase("");
            EXPECT_EQ(causaErrore(anonymous), "Il database è in sola lettura e non accetta modifiche.");
        }
    }

    // Errors that are not the database's own keep their text as the detail.
    EXPECT_EQ(dettaglioErrore(std::runtime_error("qualcosa\nnon va")), "Dettaglio: qualcosa non va");
    // Values echoed in a message: visible, and cut to a sensible length.
    EXPECT_EQ(valoreMostrato(std::string("a\0b\tc", 5)), "a\\x00b\\x09c");
    // With a limit of 10, the value is cut to 10 characters, followed by an ellipsis and the full
    // length, here 100.
    EXPECT_EQ(valoreMostrato(std::string(100, 'x'), 10), "xxxxxxxxxx… (100 caratteri)");
    // Letters outside ASCII are kept as they are; only control characters, such as the NUL and the
    // tab above, become \x escapes.
    EXPECT_EQ(valoreMostrato("città"), "città");
}

// A launch abandoned because a database cannot be used says which database
// and what is wrong with it, in Italian, with Firebird's text as detail.
TEST(DatabaseErrors, AbandonedLaunchNamesTheDatabaseAndWhatIsWrong) {
    {
        SCOPED_TRACE("the host's user database is not one");
        TempDir dir("brivona-host");
        // The trailing slash matters because the expected text is built as host + "user/user.fdb".
        const std::string host = dir.path().string() + "/";
        // A company database is placed where the user database belongs. It connects, but it lacks
        // UTENTI, so the launch must be abandoned with that sentence.
        makeCompanyDatabase(host + "user/user.fdb");
        EnvVar hostDir("BRIVONA_HOST_DIR", host);
        ScriptedUi ui;
        EXPECT_EQ(launchTool(ToolKind::ExportVRL, 1, 0, ui), nullptr);
        ASSERT_FALSE(ui.messages().empty());
        const std::string last = ui.messages().back().text;
        EXPECT_TRUE(startsWith(last, "Impossibile aprire lo strumento.\nIl database \"" + host +
                                         "user/user.fdb\" non è un database utenti: manca la tabella UTENTI.\n"
                                         "Dettaglio: Dynamic SQL Error"))
            << last;
    }
    {
        SCOPED_TRACE("the user database is in use by another program");
        TestHost host;
        // ready() must hold before launching. Otherwise the launch could fail for a reason other
        // than the database being held open.
        DatabaseHeldElsewhere other(host.userDb());
        ASSERT_TRUE(other.ready()) << other.output();
        ScriptedUi ui;
        EXPECT_EQ(launchTool(ToolKind::ExportVRL, 1, 0, ui), nullptr);
        const std::string cause = "Il database \"" + host.userDb() + "\" è aperto da un altro programma.";
        // The documented message need not be the last box shown, so a match in any message box is
        // accepted.
        bool documented = false;
        for (const auto& m : ui.messages())
            documented = documented ||
                         startsWith(m.text, "Errore inizializzazione database utenti\n" + cause + "\nDettaglio: ");
        EXPECT_TRUE(documented) << join(texts(ui), "\n---\n");
        // After the documented message, the final box repeats the same cause under the heading of
        // the abandoned launch.
        EXPECT_TRUE(startsWith(ui.messages().back().text, "Impossibile aprire lo strumento.\n" + cause + "\nDettaglio: "))
            << ui.messages().back().text;
    }
    {
        SCOPED_TRACE("the company database is in use by another program");
        TestHost host;
        DatabaseHeldElsewhere other(host.companyDb());
        ASSERT_TRUE(other.ready()) << other.output();
        ScriptedUi ui;
        EXPECT_EQ(launchTool(ToolKind::ExportVRL, 1, 0, ui), nullptr);
        bool documented = false;
        for (const auto& m : ui.messages())
            documented = documented || startsWith(m.text, "Errore apertura archivio\nIl database \"" + host.companyDb() +
                                                              "\" è aperto da un altro programma.\nDettaglio: ");
        EXPECT_TRUE(documented) << join(texts(ui), "\n---\n");
        // For the company database, no box may use the abandoned-launch heading; the documented
        // opening message is the one that must carry the cause.
        for (const auto& m : ui.messages()) EXPECT_EQ(m.text.find("Impossibile aprire"), std::string::npos);
    }
}

// The documented message of a company database that cannot be opened
// stays, and the cause follows. Its last message box, after the location
// procedure's own ones.
static std::string openingMessage(const std::string& archivio) {
    // The Archivio parameter is registered for user 1 and opened through the session, so the whole
    // location procedure runs. The connection must fail; the last box is returned, or empty text
    // when none was shown.
    ScriptedUi ui;
    TTabXForm s(ui);
    s.SetUserPerNum(1);
    s.Inserisci("SFT", "Archivio", "", archivio, "", "", "", "", "1");
    s.ConnettiDatabase1("Archivio");
    EXPECT_FALSE(s.IBDatabase1.connected());
    return ui.messages().empty() ? std::string() : ui.messages().back().text;
}

TEST(DatabaseErrors, OpeningFailuresSayWhy) {
    TestHost host;
    {
        SCOPED_TRACE("server down");
        const std::string archivio = serverDown(host.companyDb());
        const std::string m = openingMessage(archivio);
        EXPECT_TRUE(startsWith(m, "Errore apertura archivio\nIl server del database \"" + archivio +
                                      "\" non risponde.\nDettaglio: "))
            << m;
    }
    {
        SCOPED_TRACE("read-only file");
        ReadOnlyFile file(host.companyDb());
        // The case is skipped silently where the file cannot be made unwritable, for example on a
        // filesystem that ignores both approaches.
        if (file.works()) {
            const std::string m = openingMessage(host.companyDb());
            EXPECT_TRUE(startsWith(m, "Errore apertura archivio\nIl database \"" + host.companyDb() +
                                          "\" non si può modificare: il file o il disco è in sola lettura.\nDettaglio: "))
                << m;
        }
    }
}

TEST(DatabaseErrors, WrongServerPasswordSaysSo) {
    FirebirdServer server;
    if (!server.start()) GTEST_SKIP() << server.error();
    TestHost host;
    // The password variable holds a wrong value, so the running server receives the login and
    // refuses it, instead of the connection failing as unreachable.
    EnvVar password("BRIVONA_DB_PASSWORD", "sbagliata");
    const std::string archivio = server.connectionString(host.companyDb());
    const std::string m = openingMessage(archivio);
    EXPECT_TRUE(startsWith(m, "Errore apertura archivio\nNome utente o password non accettati per il database \"" +
                                  archivio + "\".\nDettaglio: "))
        << m;
}

// A value typed for the user database that is too long for its column gets a
// clear message, the value echoed cut; a path of 1,024 characters fits.
TEST(DatabaseErrors, TypedValuesTooLongForTheirColumns) {
    TestHost host;
    struct Case {
        const char* what;
        UserSetup setup;
        std::string message;
    } cases[] = {
        {"user name", {1, std::string(31, 'N'), std::nullopt, {}},
         "Valore troppo lungo per il nome dell'utente: 31 caratteri, la colonna UTENTI.NOMEUTENTE ne contiene al "
         "massimo 30 (\"" + std::string(31, 'N') + "\")"},
        {"parameter value", {1, std::nullopt, std::nullopt, {{"Archivio", "/" + std::string(1500, 'a')}}},
         "Valore troppo lungo per il parametro \"Archivio\": 1501 caratteri, la colonna TABPELMORA.VALORE ne "
         "contiene al massimo 1024 (\"/" + std::string(59, 'a') + "… (1501 caratteri)\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // setupHost must reject the value with its own message. No exception means the value was
        // accepted, and an fb::Error escaping means the length reached the database unchecked.
        try {
            setupHost(host.dir(), c.setup);
            ADD_FAILURE() << "accepted";
        } catch (const fb::Error& e) {
            ADD_FAILURE() << "raw database error: " << e.what();
        } catch (const std::exception& e) {
            // Worked example: "/" plus 1500 'a' gives 1501 characters against a limit of 1024. The
            // echoed value is cut to 60 characters (the slash and 59 'a'), followed by "… (1501
            // caratteri)".
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // "/" plus kMemTabXTextWidth-1 characters gives exactly kMemTabXTextWidth. Reading it back
    // through CaricaParametro shows that the write and the read both keep it whole.
    const std::string path = "/" + std::string(kMemTabXTextWidth - 1, 'p');
    setupHost(host.dir(), {1, std::nullopt, std::nullopt, {{"Archivio", path}}});
    ScriptedUi ui;
    TTabXForm s(ui);
    s.SetUserPerNum(1);
    EXPECT_EQ(s.CaricaParametro("Archivio"), path);
}
