/*
 * These tests cover the procedure that locates, opens or creates a company database from a folder
 * and a file name, and the dati.ini reader it consults. The IniFile tests check that keys match
 * ignoring case, that values are trimmed, and that rewrites keep the rest of the file and its line
 * endings. The ApriDatabase tests install a Recorder as the attempt function and point every
 * dati.ini at one file. Each case then checks the ordered Firebird names tried, the result and the
 * message boxes, with no network share needed. The last tests open and create real Firebird files.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/scripted_ui.h"
#include "session/ini.h"
#include "session/location.h"
#include "support/fbtest.h"
#include "support/tempdir.h"

using namespace brivona;
using brivona::test::TempDir;

namespace {

// Reads in binary mode so that \r\n stays as written and line endings can be compared exactly.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes in binary mode, so each test decides the exact line endings of the file.
void writeAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

const char* const kShareMessage =
    "Attenzione: il disco con gli archivi è stato condiviso in rete con un nome - Archivi - e non con la "
    "lettera che lo identifica. Si consiglia di correggere la condivisione oppure di correggere manualmente "
    "la sezione Percorso Nel Server nel file Dati.ini accanto al database";
// Expected when the server path from Percorso Nel Server was tried and failed.
const char* const kNetworkMessage =
    "Errore: nonostante le configurazioni, il particolare percorso di rete sta rendendo impossibile "
    "l'attivazione del database";
// Shown last when every name has failed and the server question was cancelled.
const char* const kFailedMessage = "Apertura / creazione del database non riuscita!";

// Records the names tried; answers from a table (unknown names fail).
struct Recorder {
    // Every name handed to the attempt function, in call order, including repeats.
    std::vector<std::string> names;
    std::map<std::string, EsitoTentativo> results;
    // The lambda captures this, so the Recorder must outlive every ApriDatabase call that uses the
    // returned function.
    TentativoFn fn() {
        return [this](fb::Database&, const std::string& nome) {
            names.push_back(nome);
            auto it = results.find(nome);
            // Unknown names fail, so a case lists only the names that should open or be created.
            return it == results.end() ? EsitoTentativo::Fallito : it->second;
        };
    }
};

std::vector<std::string> texts(const ScriptedUi& ui) {
    std::vector<std::string> out;
    for (const auto& m : ui.messages()) out.push_back(m.text);
    return out;
}

}  // namespace

// The file mixes a comment line, CRLF endings, the same key in another section, a padded key and
// value, a quoted value and an empty one. Sections and keys match ignoring case, blanks are
// trimmed and quotes stripped. An empty value is returned as empty, while a missing key gets the
// default.
TEST(DatiIni, ReadsKeysWithBlanksIgnoringCaseAndKeepsOtherLinesWhenWriting) {
    TempDir dir;
    const std::string path = dir.file("dati.ini");
    writeAll(path,
             "; configurazione\r\n[Altro]\r\nNome Server=NO\r\n\r\n[config]\r\n nome server = SRV1 \r\n"
             "Alias=\"DITTA 1\"\r\nVuota=\r\n\r\n[Fine]\r\nx=1\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.read("CONFIG", "Nome Server"), "SRV1");
    EXPECT_EQ(ini.read("CONFIG", "Alias"), "DITTA 1");
    EXPECT_EQ(ini.read("CONFIG", "Vuota", "def"), "");
    EXPECT_EQ(ini.read("CONFIG", "Manca", "def"), "def");
    // A missing section with no default given reads as empty.
    EXPECT_EQ(ini.read("Nessuna", "x"), "");

    // An existing key is rewritten in its file spelling, without the padding. A new key goes after
    // the section's last entry, before its blank line, with CRLF. Other sections are untouched.
    ASSERT_TRUE(ini.write("CONFIG", "Nome Server", "SRV2"));
    ASSERT_TRUE(ini.write("CONFIG", "Lettera Disco Server", "D"));
    EXPECT_EQ(readAll(path),
              "; configurazione\r\n[Altro]\r\nNome Server=NO\r\n\r\n[config]\r\nnome server=SRV2\r\n"
              "Alias=\"DITTA 1\"\r\nVuota=\r\nLettera Disco Server=D\r\n\r\n[Fine]\r\nx=1\r\n");
    // A fresh IniFile, queried in another case, shows that the change reached the disk.
    EXPECT_EQ(IniFile(path).read("config", "NOME SERVER"), "SRV2");
}

TEST(DatiIni, NewFileAndUnixLineEndings) {
    TempDir dir;
    const std::string nuovo = dir.file("nuovo.ini");
    // A missing file reads as empty. Writing to it creates the section, and a new file gets CRLF.
    IniFile ini(nuovo);
    EXPECT_EQ(ini.read("CONFIG", "Nome Server"), "");
    ASSERT_TRUE(ini.write("CONFIG", "Nome Server", "SRV"));
    EXPECT_EQ(readAll(nuovo), "[CONFIG]\r\nNome Server=SRV\r\n");

    const std::string unix = dir.file("unix.ini");
    writeAll(unix, "[CONFIG]\nAlias=A");
    IniFile u(unix);
    // In an LF file with no final newline, the new key is joined with LF and the file still ends
    // without a newline.
    ASSERT_TRUE(u.write("CONFIG", "Nome Server", "SRV"));
    EXPECT_EQ(readAll(unix), "[CONFIG]\nAlias=A\nNome Server=SRV");
    // A value written by a Windows tool in its ANSI code page.
    writeAll(unix, "[CONFIG]\nPercorso Nel Server=E:\\citt\xE0\\\n");
    // The single non-UTF-8 byte is read in the Windows code page and returned as UTF-8 "à".
    EXPECT_EQ(IniFile(unix).read("CONFIG", "Percorso Nel Server"), "E:\\città\\");
}

// Local names have their backslashes turned into slashes. Names with a server prefix, a host and
// optional port before a colon, pass through unchanged. Drive letters and UNC paths have no local
// form and give nullopt. A colon after a slash does not count as a server prefix.
TEST(DatabaseLocation, FirebirdNamesOfThisPlatform) {
    struct Case {
        std::string name;
        std::optional<std::string> expected;
    } cases[] = {
        {"/srv/dati/archivio.fdb", "/srv/dati/archivio.fdb"},
        {"\\srv\\dati\\archivio.fdb", "/srv/dati/archivio.fdb"},
        {"dati\\archivio.fdb", "dati/archivio.fdb"},
        {"archivio.fdb", "archivio.fdb"},
        {"SRV:D:\\archivi\\archivio.fdb", "SRV:D:\\archivi\\archivio.fdb"},
        {"SRV:DITTA1", "SRV:DITTA1"},
        {"localhost/3051:/srv/dati/archivio.fdb", "localhost/3051:/srv/dati/archivio.fdb"},
        {"srv-1.lan:/x.fdb", "srv-1.lan:/x.fdb"},
        {"Z:\\archivi\\archivio.fdb", std::nullopt},    // a Windows drive
        {"\\\\SRV\\dati\\archivio.fdb", std::nullopt},  // a UNC path
        {"/srv/a:b/x.fdb", "/srv/a:b/x.fdb"},           // a colon inside a local path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firebirdName(c.name), c.expected);
    }
}

// Every rule of the procedure, with the names tried recorded. dati.ini of
// every folder is the case's own file, since UNC folders and drive letters
// cannot be reached here.
TEST(DatabaseLocation, NamesTriedInOrder) {
    using E = EsitoTentativo;
    // answer is what the two-field server dialog returns, and nullopt means Cancel. tried is the
    // exact ordered list of names, and messages are the box texts.
    struct Case {
        const char* what;
        std::string folder, file, ini;
        std::map<std::string, EsitoTentativo> results;
        std::optional<std::pair<std::string, std::string>> answer;  // dialog answer (none: Cancel)
        std::vector<std::string> tried;
        bool result;
        std::vector<std::string> messages;
    } cases[] = {
        {"server and alias first", "C:\\dati\\", "archivio.fdb", "[CONFIG]\nNome Server=SRV\nAlias=DITTA1\n",
         {{"SRV:DITTA1", E::Aperto}}, {}, {"SRV:DITTA1"}, true, {}},
        {"alias failing goes on with the folder, then the server of dati.ini", "C:\\dati\\", "archivio.fdb",
         "[CONFIG]\nNome Server=SRV\nAlias=DITTA1\n", {}, {},
         {"SRV:DITTA1", "C:\\dati\\archivio.fdb", "SRV:C:\\dati\\archivio.fdb"}, false, {}},
        {"alias without server is not tried", "C:\\dati\\", "a.fdb", "[CONFIG]\nAlias=DITTA1\n",
         {{"C:\\dati\\a.fdb", E::Aperto}}, {}, {"C:\\dati\\a.fdb"}, true, {}},
        {"PercorsoDatabase: the UNC name is final", "C:\\altro\\", "",
         "[CONFIG]\nNome Server=SRV\nPercorsoDatabase=dati\\ditta1\n", {}, {},
         {"\\\\SRV\\dati\\ditta1\\archivio.fdb"}, false, {}},
        {"PercorsoDatabase with its backslash, after a failed alias", "C:\\altro\\", "x.fdb",
         "[CONFIG]\nNome Server=SRV\nAlias=A\nPercorsoDatabase=dati\\ditta1\\\n",
         {{"\\\\SRV\\dati\\ditta1\\x.fdb", E::Aperto}}, {}, {"SRV:A", "\\\\SRV\\dati\\ditta1\\x.fdb"}, true, {}},
        {"share named by its drive letter", "\\\\SRV\\D\\archivi\\", "archivio.fdb", "",
         {{"SRV:D:\\archivi\\archivio.fdb", E::Aperto}}, {}, {"SRV:D:\\archivi\\archivio.fdb"}, true, {}},
        {"share named by its drive letter, failing: the server question", "\\\\SRV\\D\\archivi\\", "archivio.fdb",
         "", {}, std::nullopt, {"SRV:D:\\archivi\\archivio.fdb"}, false,
         {"Non trovato dati.ini", kFailedMessage}},
        {"named share with Percorso Nel Server", "\\\\SRV\\Archivi\\ditta\\", "archivio.fdb",
         "[CONFIG]\nPercorso Nel Server=E:\\archivi\\ditta\\\n",
         {{"SRV:E:\\archivi\\ditta\\archivio.fdb", E::Aperto}}, {}, {"SRV:E:\\archivi\\ditta\\archivio.fdb"}, true,
         {}},
        {"named share with Percorso Nel Server, failing", "\\\\SRV\\Archivi\\ditta\\", "archivio.fdb",
         "[CONFIG]\nPercorso Nel Server=E:\\archivi\\ditta\\\n", {}, {}, {"SRV:E:\\archivi\\ditta\\archivio.fdb"},
         false, {kNetworkMessage}},
        {"named share without Percorso Nel Server: no attempt", "\\\\SRV\\Archivi\\ditta\\", "archivio.fdb", "", {},
         {}, {}, false, {kShareMessage}},
        {"full connection string split by the caller", "SRV:D:\\archivi\\", "archivio.fdb", "",
         {{"SRV:D:\\archivi\\archivio.fdb", E::Aperto}}, {}, {"SRV:D:\\archivi\\archivio.fdb"}, true, {}},
        {"created where it was tried", "C:\\dati\\", "nuovo.fdb", "", {{"C:\\dati\\nuovo.fdb", E::Creato}}, {},
         {"C:\\dati\\nuovo.fdb"}, true, {"Effettuata creazione data base\nDatabase creato: C:\\dati\\nuovo.fdb"}},
        {"server answered without a drive letter", "Z:\\archivi\\", "", "", {}, std::pair{"SRV2", ""},
         {"Z:\\archivi\\archivio.fdb", "SRV2:Z:\\archivi\\archivio.fdb"}, false, {"Non trovato dati.ini"}},
        {"server and drive letter of dati.ini", "Z:\\archivi\\", "", "[CONFIG]\nNome Server=SRV\nLettera Disco Server=D\n",
         {{"SRV:D:\\archivi\\archivio.fdb", E::Creato}}, {},
         {"Z:\\archivi\\archivio.fdb", "SRV:D:\\archivi\\archivio.fdb"}, true,
         {"Effettuata creazione data base\nDatabase creato: SRV:D:\\archivi\\archivio.fdb"}},
    };
    // Worked trace of the second case: SRV:DITTA1 fails, then the folder plus file,
    // C:\dati\archivio.fdb, then the same name with the server of dati.ini,
    // SRV:C:\dati\archivio.fdb. All three fail, so the result is false, and no box is shown
    // because dati.ini exists.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string ini = dir.file("dati.ini");
        // An empty ini string leaves the file absent; that is how cases reach the "Non trovato
        // dati.ini" question.
        if (!c.ini.empty()) writeAll(ini, c.ini);
        Recorder rec;
        rec.results = c.results;
        ScriptedUi ui;
        // Nothing queued acts as Cancel, so the dialog only matters in cases that reach it.
        ui.queueTwoFields(c.answer);
        OpzioniApertura opzioni;
        opzioni.tentativo = rec.fn();
        // Whatever folder is asked about, the case's own file answers, since the UNC folders and
        // drive letters of the cases do not exist here.
        opzioni.datiIni = [&](const std::string&) { return ini; };
        fb::Database db;
        // An empty file name stands for archivio.fdb, as the names tried in those cases show.
        EXPECT_EQ(ApriDatabase(db, c.folder, c.file, "", "", ui, opzioni), c.result);
        EXPECT_EQ(rec.names, c.tried);
        EXPECT_EQ(texts(ui), c.messages);
    }
}

// The first run asks the server once, uses the answer and saves it to dati.ini. The second run
// reads the saved answer and shows no dialog.
TEST(DatabaseLocation, MappedDriveWithoutDatiIniAsksTheServerOnceAndSavesIt) {
    TempDir dir;
    const std::string ini = dir.file("dati.ini");
    Recorder rec;
    OpzioniApertura opzioni;
    opzioni.tentativo = rec.fn();
    opzioni.datiIni = [&](const std::string& folder) {
        EXPECT_EQ(folder, "Z:\\archivi\\");
        return ini;
    };
    fb::Database db;
    ScriptedUi ui;
    ui.queueTwoFields(std::pair<std::string, std::string>{"SRV", "D"});
    // Still false, because no name succeeds, but the answer was used: the drive letter D replaces
    // Z in the server name tried second.
    EXPECT_FALSE(ApriDatabase(db, "Z:\\archivi\\", "", "", "", ui, opzioni));
    EXPECT_EQ(rec.names, (std::vector<std::string>{"Z:\\archivi\\archivio.fdb", "SRV:D:\\archivi\\archivio.fdb"}));
    EXPECT_EQ(texts(ui), std::vector<std::string>{"Non trovato dati.ini"});
    ASSERT_EQ(ui.twoFieldDialogs().size(), 1u);
    const TwoFieldDialog& d = ui.twoFieldDialogs()[0];
    EXPECT_EQ(d.caption, "Non trovato dati.ini");
    EXPECT_EQ(d.label,
              "Inserire il nome del computer e la lettera della sua\n"
              "unità disco dove risulta ospitato (o sarà ospitato) il database");
    EXPECT_EQ(d.fontName, "Arial");
    EXPECT_EQ(d.fontSize, 8);
    EXPECT_FALSE(d.fontBold);
    EXPECT_EQ(d.labelOffsetY, -10);
    EXPECT_EQ(d.field1, "");
    // The answer is saved in a new file with CRLF, under CONFIG.
    EXPECT_EQ(readAll(ini), "[CONFIG]\r\nNome Server=SRV\r\nLettera Disco Server=D\r\n");

    // Next time dati.ini answers: no dialog.
    rec.names.clear();
    // Now the saved server name opens, so the second run succeeds from dati.ini alone.
    rec.results["SRV:D:\\archivi\\archivio.fdb"] = EsitoTentativo::Aperto;
    ScriptedUi ui2;
    EXPECT_TRUE(ApriDatabase(db, "Z:\\archivi\\", "", "", "", ui2, opzioni));
    EXPECT_EQ(rec.names, (std::vector<std::string>{"Z:\\archivi\\archivio.fdb", "SRV:D:\\archivi\\archivio.fdb"}));
    EXPECT_TRUE(ui2.messages().empty());
    EXPECT_TRUE(ui2.twoFieldDialogs().empty());
}

// The bare names of an empty folder are the host's (where the host's own
// process runs), not those of the current folder.
TEST(DatabaseLocation, EmptyFolderUsesTheBareNamesInTheHostFolder) {
    // The two folders hold conflicting dati.ini files. If the current folder were used, the names
    // tried would start with ALTRO:NO.
    TempDir host, elsewhere;
    const std::string hostDir = host.path().string() + "/";
    test::EnvVar hostEnv("BRIVONA_HOST_DIR", hostDir);
    writeAll(host.file("dati.ini"), "[CONFIG]\r\nNome Server=SRV\r\nAlias=DITTA1\r\n");
    writeAll(elsewhere.file("dati.ini"), "[CONFIG]\r\nNome Server=ALTRO\r\nAlias=NO\r\n");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.path());
    Recorder rec;
    OpzioniApertura opzioni;
    opzioni.tentativo = rec.fn();
    fb::Database db;
    ScriptedUi ui;
    const bool ok = ApriDatabase(db, "", "", "", "", ui, opzioni);
    // Computed while the current folder is still the other one, so the check shows that it does
    // not depend on the current folder.
    const std::string bareIni = percorsoDatiIni("");
    // The current folder is restored before the checks, so later tests are not affected.
    std::filesystem::current_path(previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(rec.names,
              (std::vector<std::string>{"SRV:DITTA1", hostDir + "archivio.fdb", "SRV:" + hostDir + "archivio.fdb"}));
    EXPECT_EQ(bareIni, hostDir + "dati.ini");
}

TEST(DatabaseLocation, OpensAnExistingFileAndCreatesAMissingOne) {
    TempDir dir;
    const std::string folder = dir.path().string() + "/";
    test::makeCompanyDatabase(folder + "archivio.fdb");
    // A known row proves that the existing file was opened, not created again.
    test::execSql(folder + "archivio.fdb", "INSERT INTO TABX (CODICE, NOME) VALUES (1, 'presente')");

    ScriptedUi ui;
    fb::Database db;
    std::string ultimo;
    OpzioniApertura opzioni;
    // ultimoNome receives the name that opened, in the caller's form.
    opzioni.ultimoNome = &ultimo;
    // The folder in the system's own form, with backslashes.
    std::string windowsFolder = folder;
    for (char& c : windowsFolder)
        if (c == '/') c = '\\';
    // A folder written with backslashes still reaches the local file, while ultimo keeps the
    // backslashes.
    ASSERT_TRUE(ApriDatabase(db, windowsFolder, "", "", "", ui, opzioni));
    EXPECT_TRUE(db.connected());
    EXPECT_EQ(db.queryText("SELECT NOME FROM TABX"), "presente");
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(ultimo, windowsFolder + "archivio.fdb");

    fb::Database nuovo;
    // Default options use the real attempt, so the missing file is created and announced.
    ASSERT_TRUE(ApriDatabase(nuovo, folder, "nuovo.fdb", "", "", ui, {}));
    EXPECT_EQ(texts(ui), std::vector<std::string>{"Effettuata creazione data base\nDatabase creato: " + folder + "nuovo.fdb"});
    EXPECT_TRUE(nuovo.connected());
    EXPECT_TRUE(std::filesystem::exists(folder + "nuovo.fdb"));
    // The new database must have a page size of 4096 and SQL dialect 3.
    EXPECT_EQ(nuovo.queryText("SELECT MON$PAGE_SIZE FROM MON$DATABASE"), "4096");
    EXPECT_EQ(nuovo.queryText("SELECT MON$SQL_DIALECT FROM MON$DATABASE"), "3");
}

TEST(DatabaseLocation, UnreachableFolderAsksTheServerAndFails) {
    TempDir dir;
    // The folder's parent exists but the folder does not, so no name can open or be created.
    const std::string folder = dir.path().string() + "/manca/";
    ScriptedUi ui;  // the dialog is cancelled
    fb::Database db;
    EXPECT_FALSE(ApriDatabase(db, folder, "archivio.fdb", "", "", ui, {}));
    EXPECT_FALSE(db.connected());
    EXPECT_EQ(texts(ui), (std::vector<std::string>{"Non trovato dati.ini", kFailedMessage}));
    EXPECT_EQ(ui.twoFieldDialogs().size(), 1u);
    // A failed procedure does not create the folder it was given.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "manca"));
}
