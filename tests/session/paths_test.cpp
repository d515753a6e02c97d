// Where the session's databases are: accented folders whatever the process
// locale, bare names in the host folder, long paths kept whole, dati.ini
// values that are malformed.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>

#include "common/scripted_ui.h"
#include "common/text.h"
#include "session/location.h"
#include "session/setup.h"
#include "session/tabx.h"
#include "support/fbtest.h"

using namespace brivona;
using namespace brivona::test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> texts(const ScriptedUi& ui) {
    std::vector<std::string> out;
    for (const auto& m : ui.messages()) out.push_back(m.text);
    return out;
}

// The files of a folder tree, relative to it.
std::vector<std::string> filesUnder(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

// A text with NULs inside, as written.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// Runs in another current folder for the life of the object.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& p) : previous_(fs::current_path()) { fs::current_path(p); }
    ~CurrentFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

}  // namespace

// The process runs in the C locale (as the runner and a host started from a
// bare environment do): the user database, the company database and a
// database created by the procedure all live in accented folders.
TEST(Paths, AccentedFoldersOpenAndCreateInTheCLocale) {
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    TempDir root("città");
    const std::string host = root.path().string() + "/perché sì/";
    const std::string archivio = host + "società/archivio.fdb";
    const std::string listino = host + "listini è più/listino.fdb";
    fs::create_directories(host + "società");
    fs::create_directories(host + "listini è più");
    makeUserDatabase(host + "user/user.fdb");
    makeCompanyDatabase(archivio);
    execSql(archivio, "INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (1, 'Dove', 'qui')");
    setupHost(host, {1, "MARIO", "DITTA1", {{"Archivio", archivio}, {"Directory listino", listino}}});
    EnvVar hostDir("BRIVONA_HOST_DIR", host);

    ScriptedUi ui;
    {
        TTabXForm s(ui);
        s.SetUserPerNum(1);
        EXPECT_EQ(s.GetNomeUser(), "MARIO");
        s.Inserisci("SFT", "Archivio", "", s.CaricaParametro("Archivio"), "", "", "", "", "1");
        s.Inserisci("SFT", "DirectoryListino", "", s.CaricaParametro("Directory listino"), "", "", "", "", "1");
        s.ConnettiDatabase1("Archivio");
        ASSERT_TRUE(s.IBDatabase1.connected()) << join(texts(ui), "\n");
        EXPECT_EQ(s.ValoreTabX("Dove", false), "qui");
        s.ConnettiDatabase2("DirectoryListino");
        EXPECT_TRUE(s.IBDatabase2.connected());
    }
    // Created where it was asked, under its accented name, and nowhere else.
    EXPECT_TRUE(fs::exists(fs::path(listino)));
    EXPECT_EQ(filesUnder(fs::path(host + "listini è più")), std::vector<std::string>{"listino.fdb"});
    const auto messages = texts(ui);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Effettuata creazione data base\nDatabase creato: " + listino);
    for (const auto& m : messages) EXPECT_EQ(m.find("Non trovato dati.ini"), std::string::npos) << m;
    // The library left the host's locale alone.
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

// An empty "Archivio" (or a bare file name) is the host's archivio.fdb, as it
// was where the host's own process ran: never a file in the current folder of
// whoever started this process. The creation says which database it made.
TEST(Paths, BareNamesAreInTheHostFolder) {
    TestHost host({{1, "MARIO", "DITTA1", {{"Archivio", ""}}}});
    TempDir elsewhere("brivona-cwd");
    // A dati.ini of the current folder is not the host's either.
    std::ofstream(elsewhere.file("dati.ini")) << "[CONFIG]\nNome Server=127.0.0.1/1\nAlias=NO\n";
    CurrentFolder cwd(elsewhere.path());

    for (const std::string& valore : {std::string(""), std::string("archivio.fdb"), std::string("dati\\ditta2.fdb")}) {
        SCOPED_TRACE(valore);
        ScriptedUi ui;
        TTabXForm s(ui);
        s.SetUserPerNum(1);
        s.Inserisci("SFT", "Archivio", "", valore, "", "", "", "", "1");
        s.ConnettiDatabase1("Archivio");
        ASSERT_TRUE(s.IBDatabase1.connected()) << join(texts(ui), "\n");
        const std::string atteso = host.dir() + (valore == "dati\\ditta2.fdb" ? "dati/ditta2.fdb" : "archivio.fdb");
        EXPECT_EQ(s.IBDatabase1.name(), atteso);
        if (valore != "archivio.fdb") {  // the second opening finds the first one's file
            EXPECT_EQ(texts(ui), std::vector<std::string>{"Effettuata creazione data base\nDatabase creato: " + atteso});
        }
    }
    EXPECT_EQ(filesUnder(elsewhere.path()), std::vector<std::string>{"dati.ini"});
    EXPECT_EQ(percorsoDatiIni(""), host.dir() + "dati.ini");
}

// A path longer than the old 128-character parameter field opens the
// database it names, not one at a cut name; a value longer than the session
// keeps is never used to open or create anything.
TEST(Paths, LongPathsAreKeptWholeAndCutOnesAreNeverUsed) {
    TestHost host;
    std::string folder = host.dir();
    while (folder.size() < 200) folder += "cartella_con_un_nome_lungo/";
    const std::string archivio = folder + "archivio.fdb";
    ASSERT_GT(archivio.size(), 200u);
    fs::create_directories(folder);
    makeCompanyDatabase(archivio);
    execSql(archivio, "INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (1, 'Lungo', 'sì')");
    host.setParam(1, "Archivio", archivio);
    const auto before = filesUnder(host.dir());

    ScriptedUi ui;
    TTabXForm s(ui);
    s.SetUserPerNum(1);
    s.Inserisci("SFT", "Archivio", "", s.CaricaParametro("Archivio"), "", "", "", "", "1");
    EXPECT_EQ(s.GetV("Archivio"), archivio);
    s.ConnettiDatabase1("Archivio");
    ASSERT_TRUE(s.IBDatabase1.connected()) << join(texts(ui), "\n");
    EXPECT_EQ(s.ValoreTabX("Lungo", false), "sì");
    EXPECT_TRUE(ui.messages().empty()) << join(texts(ui), "\n");

    // A value longer than the session keeps (a host whose value column is
    // wider): refused, nothing created at the cut name.
    const std::string troppo = folder + std::string(kMemTabXTextWidth, 'x') + ".fdb";
    s.Inserisci("SFT", "Archivio2", "", troppo, "", "", "", "", "1");
    EXPECT_EQ(s.GetV("Archivio2").size(), kMemTabXTextWidth);
    s.ConnettiDatabase2("Archivio2");
    EXPECT_FALSE(s.IBDatabase2.connected());
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].kind, MessageKind::Error);
    EXPECT_TRUE(startsWith(ui.messages()[0].text,
                           "Errore apertura archivio\nIl valore del parametro \"Archivio2\" supera i 1024 caratteri"))
        << ui.messages()[0].text;
    EXPECT_EQ(filesUnder(host.dir()), before);
}

// dati.ini values with control characters (a NUL in "Nome Server" cuts the
// name short) are malformed: reported, nothing opened or created from them.
TEST(Paths, DatiIniValuesWithControlCharactersAreMalformed) {
    struct Case {
        const char* what;
        std::string ini;
        std::string key;
    } cases[] = {
        {"NUL in the server name", bytes("[CONFIG]\nNome Server=SRV\0X\nAlias=DITTA\n"), "Nome Server"},
        {"tab in the alias", "[CONFIG]\nNome Server=SRV\nAlias=DIT\tTA\n", "Alias"},
        {"escape in the server path", "[CONFIG]\nNome Server=SRV\nPercorsoDatabase=dati\x1b\\d\n", "PercorsoDatabase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("brivona-ini");
        const std::string folder = dir.path().string() + "/ditta/";
        fs::create_directories(folder);
        std::ofstream(folder + "dati.ini", std::ios::binary) << c.ini;
        CurrentFolder cwd(dir.path());
        ScriptedUi ui;
        fb::Database db;
        std::vector<std::string> cause;
        OpzioniApertura opzioni;
        opzioni.cause = &cause;
        EXPECT_FALSE(ApriDatabase(db, folder, "archivio.fdb", "", "", ui, opzioni));
        EXPECT_FALSE(db.connected());
        EXPECT_TRUE(ui.messages().empty()) << join(texts(ui), "\n");
        ASSERT_EQ(cause.size(), 1u);
        EXPECT_TRUE(startsWith(cause[0], "La voce \"" + c.key + "\" del file " + folder + "dati.ini"
                                         " contiene caratteri di controllo"))
            << cause[0];
        EXPECT_EQ(filesUnder(dir.path()), std::vector<std::string>{"ditta/dati.ini"});
    }

    // Through the session: one error box, the documented message first.
    TestHost host;
    TempDir elsewhere("brivona-cwd");
    CurrentFolder cwd(elsewhere.path());
    std::ofstream(host.dir() + "dati/dati.ini", std::ios::binary) << bytes("[CONFIG]\r\nNome Server=SRV\0X\r\nAlias=DITTA\r\n");
    ScriptedUi ui;
    TTabXForm s(ui);
    s.SetUserPerNum(1);
    s.Inserisci("SFT", "Archivio", "", s.CaricaParametro("Archivio"), "", "", "", "", "1");
    s.ConnettiDatabase1("Archivio");
    EXPECT_FALSE(s.IBDatabase1.connected());
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, "Errore apertura archivio\nLa voce \"Nome Server\" del file " + host.dir() +
                                         "dati/dati.ini contiene caratteri di controllo e non può essere usata: "
                                         "\"SRV\\x00X\"");
    // A parameter value with control characters is refused the same way.
    s.Inserisci("SFT", "Archivio", "", host.companyDb() + std::string(1, '\0') + "x", "", "", "", "", "1");
    ui.clearRecords();
    s.ConnettiDatabase1("Archivio");
    EXPECT_FALSE(s.IBDatabase1.connected());
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_TRUE(startsWith(ui.messages()[0].text,
                           "Errore apertura archivio\nIl valore del parametro \"Archivio\" contiene caratteri di controllo"))
        << ui.messages()[0].text;
    EXPECT_TRUE(filesUnder(elsewhere.path()).empty());
}
