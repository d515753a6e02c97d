/*
 * Runs the TTabXForm session against real Firebird databases in a folder prepared by TestHost.
 * Building the session finds or creates the user database and its TABSCRIPT table. SetUserPerNum
 * picks the user whose name, company and parameters are read next. ConnettiDatabase1 to 4 open
 * databases named by SFT entries added with Inserisci. The Session fixture repeats that order
 * before each company-value test, and ScriptedUi records every message so tests compare them as
 * texts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "common/scripted_ui.h"
#include "session/setup.h"
#include "session/tabx.h"
#include "support/fbserver.h"
#include "support/fbtest.h"

using namespace brivona;
using brivona::test::TestHost;

namespace {

// Keeps the texts in the order shown, so a comparison checks the count and order of messages too.
std::vector<std::string> texts(const ScriptedUi& ui) {
    std::vector<std::string> out;
    for (const auto& m : ui.messages()) out.push_back(m.text);
    return out;
}

// Queries the user database's system catalog through its own connection. A non-empty answer means
// TABSCRIPT exists, whichever session created it.
bool hasTabscript(const std::string& userDb) {
    return !test::querySql(userDb, "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='TABSCRIPT'")
                .empty();
}

// A session on a host folder with user 1 (MARIO, DITTA1), connected to the
// company database through its "Archivio" parameter.
struct Session : ::testing::Test {
    TestHost host;
    ScriptedUi ui;
    std::unique_ptr<TTabXForm> s;

    // The user must be selected before CaricaParametro, because parameters are read for that user
    // and company. The connection is then asked for by entry name, after the entry has been
    // inserted.
    void SetUp() override {
        s = std::make_unique<TTabXForm>(ui);
        s->SetUserPerNum(1);
        s->Inserisci("SFT", "Archivio", "", s->CaricaParametro("Archivio"), "", "", "", "", "1");
        s->ConnettiDatabase1("Archivio");
        ASSERT_TRUE(s->IBDatabase1.connected()) << ::testing::PrintToString(texts(ui));
    }
    std::vector<std::vector<std::string>> tabx() {
        // Reads the company database through a separate connection, so it sees only committed
        // rows; NULL columns read as "<null>". The commit tests rely on this.
        return test::queryRows(host.companyDb(), "SELECT NOME, TESTO, UTENTE FROM TABX ORDER BY CODICE");
    }
};

using Rows = std::vector<std::vector<std::string>>;

}  // namespace

// The host folder is empty. Construction creates user/user.fdb, and its one message names that
// file.
TEST(SessionConstruction, CreatesTheUserDatabaseAndTabscriptWhenMissing) {
    test::TempDir dir;
    test::EnvVar hostDir("BRIVONA_HOST_DIR", dir.path().string() + "/");
    ScriptedUi ui;
    {
        TTabXForm s(ui);
        // HostFolder is the variable's value, trailing slash included. The image paths are built
        // on it.
        EXPECT_EQ(s.HostFolder(), dir.path().string() + "/");
        EXPECT_EQ(s.Verde(), dir.path().string() + "/Grafica/Verde.bmp");
        EXPECT_EQ(s.Rosso(), dir.path().string() + "/Grafica/Rosso.bmp");
        EXPECT_TRUE(s.IBDatabaseUser.connected());
    }
    EXPECT_EQ(texts(ui), std::vector<std::string>{"Effettuata creazione data base\nDatabase creato: " +
                                                  dir.path().string() + "/user/user.fdb"});
    EXPECT_TRUE(hasTabscript(dir.file("user/user.fdb")));
}

TEST(SessionConstruction, FindsTheHostsUserDatabaseAndKeepsAnExistingTabscript) {
    TestHost host;
    ScriptedUi ui;
    { TTabXForm first(ui); }
    EXPECT_TRUE(hasTabscript(host.userDb()));
    { TTabXForm second(ui); }
    EXPECT_TRUE(ui.messages().empty()) << ::testing::PrintToString(texts(ui));
    // A second constructor argument of 1 is refused with std::invalid_argument.
    EXPECT_THROW(TTabXForm(ui, 1), std::invalid_argument);
}

TEST(SessionConstruction, TabscriptThatCannotBeCreatedIsReportedAndTheSessionGoesOn) {
    TestHost host;
    // The primary key name of TABSCRIPT is already taken.
    test::execSql(host.userDb(), "CREATE TABLE ALTRA (K INTEGER NOT NULL, CONSTRAINT ZEBTAB_CHIAVEPRIMARIA PRIMARY KEY (K))");
    ScriptedUi ui;
    TTabXForm s(ui);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(ui.messages()[0].text, "Errore interno di CREATE: impossibile creare la tabella TABSCRIPT");
    s.SetUserPerNum(1);
    EXPECT_EQ(s.GetNomeUser(), "MARIO");
}

TEST(SessionConstruction, UnreachableUserDatabaseIsReportedThenRaised) {
    test::TempDir dir;
    test::EnvVar hostDir("BRIVONA_HOST_DIR", dir.path().string() + "/");
    // A plain file called "user" makes the user folder impossible, so the engine's create fails
    // with "Not a directory".
    std::ofstream(dir.file("user")) << "not a folder";  // the "user" folder cannot exist
    ScriptedUi ui;
    EXPECT_THROW(TTabXForm s(ui), fb::Error);
    const std::string userDb = dir.path().string() + "/user/user.fdb";
    // Three messages come, in this order: no dati.ini, the generic failure, then the error with
    // the engine's detail. After them the constructor throws fb::Error.
    EXPECT_EQ(texts(ui), (std::vector<std::string>{"Non trovato dati.ini", "Apertura / creazione del database non riuscita!",
                                                   "Errore inizializzazione database utenti\nIl database \"" + userDb +
                                                       "\" non esiste (o non esiste la sua cartella).\nDettaglio: " +
                                                       "I/O error during \"open O_CREAT\" operation for file \"" +
                                                       userDb + "\" -Error while trying to create file -Not a directory"}));
    EXPECT_EQ(ui.messages().back().kind, MessageKind::Error);
}

TEST(SessionUser, NameCompanyAndParameters) {
    TestHost host({{1, "MARIO", "DITTA1", {{"Directory di lavoro", "/legacy/"}}},
                   {2, "ANNA", "VUOTA", {}},
                   {3, "O'BRIEN", "DITTA'3", {{"Archivio", "x'y.fdb"}}}});
    // Rows of user 2 under another company only.
    test::execSql(host.userDb(),
                  "INSERT INTO TABPELMORA (UTENTE, INTESTAZIONE, PARAMETRO, VALORE) VALUES ('2', 'DITTA1', 'Directory di lavoro', 'a')");
    ScriptedUi ui;
    TTabXForm s(ui);
    s.SetUserPerNum(1);
    EXPECT_EQ(s.GetNumUser(), 1);
    EXPECT_EQ(s.GetNomeUser(), "MARIO");
    EXPECT_EQ(s.Ditta(), "DITTA1");
    EXPECT_EQ(s.CaricaParametro("Directory di lavoro"), "/legacy/");
    // Parameter names must match exactly, case included.
    EXPECT_EQ(s.CaricaParametro("directory di lavoro"), "");  // exact match
    EXPECT_EQ(s.CaricaParametro("Manca"), "");

    s.SetUserPerNum(2);
    EXPECT_EQ(s.Ditta(), "VUOTA");
    EXPECT_EQ(s.CaricaParametro("Directory di lavoro"), "");

    // Apostrophes in names and values are plain data.
    s.SetUserPerNum(3);
    EXPECT_EQ(s.GetNomeUser(), "O'BRIEN");
    EXPECT_EQ(s.Ditta(), "DITTA'3");
    EXPECT_EQ(s.CaricaParametro("Archivio"), "x'y.fdb");

    // An unknown user gives an empty name, an empty company and empty parameters, not an error.
    s.SetUserPerNum(99);
    EXPECT_EQ(s.GetNomeUser(), "");
    EXPECT_EQ(s.Ditta(), "");
    EXPECT_EQ(s.CaricaParametro("Archivio"), "");
}

TEST(SessionUser, CompanyIsTheLatestCommitted) {
    TestHost host;
    ScriptedUi ui;
    TTabXForm s(ui);
    s.SetUserPerNum(1);
    // This read runs while the session's user transaction is active.
    EXPECT_EQ(s.CaricaParametro("Archivio"), host.companyDb());  // the user transaction is running now
    test::execSql(host.userDb(), "UPDATE UTENTI SET DITTA='DITTA2' WHERE CODICE=1");
    // Selecting the user again shows the company committed by the other connection.
    s.SetUserPerNum(1);
    EXPECT_EQ(s.Ditta(), "DITTA2");
}

TEST(SessionUser, WindowHandleInTheOpenWindowLog) {
    TestHost host;
    const int id = addWindowLogRow(host.dir(), 1, "ShowImportBDEFormX");
    {
        ScriptedUi ui;
        TTabXForm s(ui);
        // The handle is beyond the 32-bit range and is read back whole.
        EXPECT_TRUE(s.ScritturaHandleDiApertura(id, -123456789012LL));
        EXPECT_EQ(test::querySql(host.userDb(), "SELECT HANDLEFINESTRA FROM BRIVOLOGFUNZ WHERE IDFINESTRA=?",
                                 {std::to_string(id)}),
                  "-123456789012");
        // No matching row: nothing changes, no error.
        EXPECT_TRUE(s.ScritturaHandleDiApertura(id + 100, 5));
        EXPECT_TRUE(ui.messages().empty());
    }
    // A failing statement answers false without a message.
    test::execSql(host.userDb(), "DROP TABLE BRIVOLOGFUNZ");
    ScriptedUi ui2;
    TTabXForm s2(ui2);
    // After the table is dropped, the write returns false and the UI stays silent.
    EXPECT_FALSE(s2.ScritturaHandleDiApertura(id, 5));
    EXPECT_TRUE(ui2.messages().empty());
}

TEST_F(Session, CompanyValues) {
    // The read gives back each apostrophe as an acute accent (´), as stored. Per-user values get
    // UTENTE 1.
    EXPECT_TRUE(s->SettaValoreTabX("Nota", "l'altro d'oggi", true));
    EXPECT_EQ(s->ValoreTabX("Nota", true), "l´altro d´oggi");

    // A new name with empty text is stored with a NULL TESTO, while an existing name is given
    // empty text. The expected rows below show both.
    EXPECT_TRUE(s->SettaValoreTabX("Vuoto", "", false));  // new name: null
    EXPECT_TRUE(s->SettaValoreTabX("Esiste", "x", false));
    EXPECT_TRUE(s->SettaValoreTabX("Esiste", "", false));  // existing name: empty text

    EXPECT_TRUE(s->SettaValoreTabX("Solo", "utente", true));
    // A per-user row alone is updated by a shared write. No shared row is added.
    EXPECT_TRUE(s->SettaValoreTabX("Solo", "ditta", false));  // updates the per-user row

    EXPECT_TRUE(s->SettaValoreTabX("Misto", "tutti", false));
    // A shared row does not stop a per-user write: a second row is added for user 1, and the
    // per-user read returns it.
    EXPECT_TRUE(s->SettaValoreTabX("Misto", "mio", true));  // no per-user row yet: a new one
    EXPECT_EQ(s->ValoreTabX("Misto", true), "mio");
    EXPECT_EQ(s->ValoreTabX("Manca", false), "");

    EXPECT_EQ(tabx(), (Rows{{"Nota", "l´altro d´oggi", "1"},
                            {"Vuoto", "<null>", "<null>"},
                            {"Esiste", "", "<null>"},
                            {"Solo", "ditta", "1"},
                            {"Misto", "tutti", "<null>"},
                            {"Misto", "mio", "1"}}));
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(Session, CompanyValueWriteCommitsTheMainTransaction) {
    {
        fb::Statement ins(s->IBTransaction1, "INSERT INTO TABX (CODICE, NOME) VALUES (GEN_ID(CODICETABXCOUNTER, 1), ?)");
        ins.execute({"in sospeso"});
    }
    // The pending insert is not yet visible from outside.
    EXPECT_EQ(tabx().size(), 0u);
    EXPECT_TRUE(s->SettaValoreTabX("Valore", "v", false));
    // The write commits the pending insert along with its own row. The transaction stays active
    // afterwards.
    EXPECT_EQ(tabx().size(), 2u);
    EXPECT_TRUE(s->IBTransaction1.active());  // commit retaining
}

TEST_F(Session, CompanyValueWriteFailuresAnswerFalseAndReadFailuresRaise) {
    // Text too long for TESTO gives false with no message. After disconnecting, writes and reads
    // throw fb::Error.
    EXPECT_FALSE(s->SettaValoreTabX("Lungo", std::string(2000, 'x'), false));  // too long for TESTO
    EXPECT_TRUE(ui.messages().empty());

    s->IBDatabase1.disconnect();
    EXPECT_THROW(s->SettaValoreTabX("Nota", "v", false), fb::Error);
    EXPECT_THROW(s->ValoreTabX("Nota", false), fb::Error);
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(Session, GeneratorValuesAreConsecutive) {
    const long long a = std::stoll(s->ValoreGeneratore("CODICETABXCOUNTER"));
    const long long b = std::stoll(s->ValoreGeneratore("CODICETABXCOUNTER"));
    EXPECT_EQ(b, a + 1);
    // A name carrying extra SQL text throws fb::Error, as does an unknown generator.
    EXPECT_THROW(s->ValoreGeneratore("CODICETABXCOUNTER,1) FROM RDB$DATABASE; --"), fb::Error);
    EXPECT_THROW(s->ValoreGeneratore("NONESISTE"), fb::Error);
}

TEST_F(Session, ArchiveThatCannotBeOpenedIsReported) {
    // The missing folder makes opening fail. The test expects the same three messages as an
    // unreachable user database.
    s->Inserisci("SFT", "DirectoryListino", "", host.file("manca/listino.fdb"), "", "", "", "", "1");
    ui.clearRecords();
    s->ConnettiDatabase2("DirectoryListino");
    EXPECT_FALSE(s->IBDatabase2.connected());
    const std::string listino = host.file("manca/listino.fdb");
    EXPECT_EQ(texts(ui), (std::vector<std::string>{"Non trovato dati.ini", "Apertura / creazione del database non riuscita!",
                                                   "Errore apertura archivio\nIl database \"" + listino +
                                                       "\" non esiste (o non esiste la sua cartella).\nDettaglio: " +
                                                       "I/O error during \"open O_CREAT\" operation for file \"" +
                                                       listino + "\" -Error while trying to create file -No such file or "
                                                       "directory"}));
    EXPECT_EQ(ui.messages().back().kind, MessageKind::Error);

    // A name in the system's form with backslashes opens the same file.
    std::string windowsName = host.companyDb();
    // Backslashes in place of slashes still lead to the same company file.
    for (char& c : windowsName)
        if (c == '/') c = '\\';
    s->Inserisci("SFT", "ArchivioArcst", "", windowsName, "", "", "", "", "1");
    ui.clearRecords();
    s->ConnettiDatabase4("ArchivioArcst");
    EXPECT_TRUE(s->IBDatabase4.connected());
    EXPECT_TRUE(ui.messages().empty());
    // Number 6 is out of range for database(), which throws std::out_of_range.
    EXPECT_THROW(s->database(6), std::out_of_range);
}

TEST_F(Session, ClosingCommitsOpenWork) {
    {
        fb::Statement ins(s->IBTransaction1, "INSERT INTO TABX (CODICE, NOME) VALUES (GEN_ID(CODICETABXCOUNTER, 1), ?)");
        ins.execute({"aperto"});
    }
    // Destroying the session commits the pending insert, so the row is visible from outside.
    s.reset();
    EXPECT_EQ(tabx(), (Rows{{"aperto", "<null>", "<null>"}}));
}

TEST_F(Session, TwoSessionsSeeEachOtherOnlyAfterCommit) {
    ScriptedUi ui2;
    TTabXForm other(ui2);
    other.SetUserPerNum(1);
    other.Inserisci("SFT", "Archivio", "", other.CaricaParametro("Archivio"), "", "", "", "", "1");
    other.ConnettiDatabase1("Archivio");
    ASSERT_TRUE(other.IBDatabase1.connected());

    {
        fb::Statement ins(s->IBTransaction1,
                          "INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'Condiviso', 'uno')");
        ins.execute();
    }
    EXPECT_EQ(other.ValoreTabX("Condiviso", false), "");  // not committed
    s->IBTransaction1.commitRetaining();
    EXPECT_EQ(other.ValoreTabX("Condiviso", false), "");  // the other's snapshot is older
    other.IBTransaction1.commit();
    EXPECT_EQ(other.ValoreTabX("Condiviso", false), "uno");
}

TEST_F(Session, RowLockedByAnotherSessionFailsAtOnce) {
    ASSERT_TRUE(s->SettaValoreTabX("Bloccato", "prima", false));
    ScriptedUi ui2;
    TTabXForm other(ui2);
    other.SetUserPerNum(1);
    other.Inserisci("SFT", "Archivio", "", host.companyDb(), "", "", "", "", "1");
    other.ConnettiDatabase1("Archivio");
    ASSERT_TRUE(other.IBDatabase1.connected());
    {
        fb::Statement upd(s->IBTransaction1, "UPDATE TABX SET TESTO='mio' WHERE NOME='Bloccato'");
        upd.execute();
    }
    // The other session's write fails on the row lock at once, without waiting: the test allows
    // under 3 seconds. SettaValoreTabX gives false, and a direct update throws a lock conflict.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(other.SettaValoreTabX("Bloccato", "suo", false));
    try {
        fb::Statement upd(other.IBTransaction1, "UPDATE TABX SET TESTO='suo' WHERE NOME='Bloccato'");
        upd.execute();
        ADD_FAILURE() << "the locked row was updated";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.isLockConflict()) << e.text();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(ui2.messages().empty());
}

// The same session code on a company database reached through a Firebird
// server, as a firm with more workstations has it.
TEST(SessionOnServer, CompanyDatabaseThroughTheServer) {
    test::FirebirdServer server;
    // Skipped when no server can be started. Credentials reach the session through environment
    // variables.
    if (!server.start()) GTEST_SKIP() << server.error();
    test::EnvVar password("BRIVONA_DB_PASSWORD", server.password());
    test::EnvVar user("BRIVONA_DB_USER", server.user());
    TestHost host;
    const std::string archivio = server.connectionString(host.companyDb());
    host.setParam(1, "Archivio", archivio);

    ScriptedUi ui;
    {
        TTabXForm s(ui);
        s.SetUserPerNum(1);
        s.Inserisci("SFT", "Archivio", "", s.CaricaParametro("Archivio"), "", "", "", "", "1");
        EXPECT_EQ(s.GetV("Archivio"), archivio);
        s.ConnettiDatabase1("Archivio");
        ASSERT_TRUE(s.IBDatabase1.connected()) << ::testing::PrintToString(texts(ui));
        EXPECT_TRUE(s.SettaValoreTabX("Remoto", "sì'", true));
        // Through the server, apostrophes still become acute accents and generator values still
        // follow one another.
        EXPECT_EQ(s.ValoreTabX("Remoto", true), "sì´");
        const long long a = std::stoll(s.ValoreGeneratore("CODICETABXCOUNTER"));
        EXPECT_EQ(std::stoll(s.ValoreGeneratore("CODICETABXCOUNTER")), a + 1);
        // The attachment's protocol confirms the connection goes over TCP, not through the
        // embedded engine.
        EXPECT_EQ(s.IBDatabase1.queryText("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"),
                  "TCPv4");
    }
    EXPECT_TRUE(ui.messages().empty()) << ::testing::PrintToString(texts(ui));
}
