// `brivona-tools migrate`: a plan of runner steps in one process, its report
// (HTML and JSON) against what the database holds, the stop and restart
// rules, and the dry run on a copy of the company database.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/text.h"
#include "entry/entry_fixture.h"

using namespace brivona;
using namespace brivona::test;

namespace {

struct Output {
    int status;
    std::string text;
};

Output shell(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    const int raw = ::pclose(pipe);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out};
}

std::string shellQuoted(const std::string& s) { return "'" + replaceAll(s, "'", "'\\''") + "'"; }

void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One value of the report's JSON, read by Python's own JSON parser (which
// also proves the file is valid JSON): `expression` is Python on `d`.
std::string jsonValue(const std::string& file, const std::string& expression) {
    // Debian's own interpreter: a version manager's wrapper can take seconds to start.
    static const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const Output o = shell(python + " -c " + shellQuoted("import json,sys\nd=json.load(open(sys.argv[1], encoding='utf-8'))\nprint(" +
                                                  expression + ")") +
                           " " + shellQuoted(file) + " 2>&1");
    EXPECT_EQ(o.status, 0) << o.text;
    return trim(o.text);
}

const char* kArticles =
    "table ANAMAG/ANAMAG.DB\n"
    "field Codice A20\nfield EstensioneCodice A5\nfield CodiceArticolo2 A20\nfield TipoArticolo A5\n"
    "field Descrizione A40\nfield Classificazione1 A20\nfield Classificazione2 A20\nfield Classificazione3 A20\n"
    "field Classificazione4 A20\nfield UDM A3\nfield CodiceIva A3\nfield FornitorePrincipale A6\n"
    "field PrezzoListinoFornitore N\nfield PercSconto1 N\nfield PercSconto2 N\nfield PercSconto3 N\n"
    "field PrezzoAcquistoNetto N\nfield PercOneri N\nfield NettoPiuOneri N\nfield PercRicaricoVendita N\n"
    "field PrezzoVendita N\nfield CodicePrecedente A20\nfield EstCodicePrecedente A5\nfield CodiceSostituente A20\n"
    "field EstCodiceSostituente A5\nfield Note A120\nfield Info1 A30\nfield Info2 A30\nfield Info3 A30\n"
    "field Info4 A30\nfield DataCreazione D\nfield DataUltimoAggiornamento D\nfield Peso N\n"
    "field GiacenzaIniziale N\nfield PrezzoMedioIniziale N\nfield ScortaMinima N\nfield QuantitaPresente N\n"
    "field PrezzoMedio N\nfield OrdiniAFor N\nfield OrdiniDaCli N\nfield QAcquistata N\nfield QVenduta N\n"
    "field QAltriCarichi N\nfield QAltriScarichi N\nfield DataUltimoAcquisto D\nfield UltimoPrezzoAcquisto N\n"
    "field Ubicazione A15\n"
    "row A1||||Vite||||||||||||||||||||||||||||||||||||||||||\n"
    "row DUP|X|||<b>già</b> & co||||||||||||||||||||||||||||||||||||||||||\n"
    "row A2|XL|||Bullone||||||||||||||||||||||||||||||||||||||||||\n";

// Operators: the transfer refuses the second "MR" when `duplicate`.
std::string operators(bool duplicate) {
    return std::string("table INITAB/OPERATOR/OPERATOR.DB\nfield Codice A10\nfield Descrizione A40\nrow MR|Mario Rossi\n") +
           (duplicate ? "row MR|Marco Rizzi\n" : "") + "row LB|Luca Bianchi\n";
}

// A host with user 1, a company database, a legacy folder and a plan.
class Migration : public ::testing::Test {
protected:
    Migration() {
        legacy_ = env_.host().dir() + "legacy/";
        std::filesystem::create_directories(legacy_);
        env_.host().setParam(1, "Directory di lavoro", legacy_);
        env_.host().setParam(1, "MagazzinoCorrente", "2");
        legacyTables(kArticles);
        legacyTables(operators(true));
        // An article the company has already: its import is refused.
        execSql(db(), "INSERT INTO ANAMAG(ID,CODICE,ESTENSIONE) VALUES(-1,'DUP','X')");
    }
    const std::string& db() { return env_.host().companyDb(); }
    std::string host() { return env_.host().dir(); }

    void legacyTables(const std::string& description) {
        const std::string file = host() + "desc.txt";
        writeText(file, description);
        const Output o = shell(std::string(BRIVONA_TOOLS) + " make-paradox " + shellQuoted(file) + " --out " + shellQuoted(legacy_));
        ASSERT_EQ(o.status, 0) << o.text;
    }

    std::string plan(const std::string& text) {
        const std::string file = host() + "piano.txt";
        writeText(file, text);
        return file;
    }

    Output migrate(const std::string& args) {
        return shell(std::string(BRIVONA_TOOLS) + " --host-dir " + shellQuoted(host()) + " --user 1 migrate " + args +
                     " 2>&1");
    }

    long long rows(const std::string& table) { return std::stoll(querySql(db(), "SELECT COUNT(*) FROM " + table)); }

    EntryHost env_;
    std::string legacy_;
};

// Three steps: articles (one refused: status 3), operators (a duplicate:
// the transfer fails, status 1), the articles' reset.
const char* kPlan =
    "# migrazione di prova\n"
    "import-bde ButtonImportAnamag\n"
    "\n"
    "import-bde --yes ButtonImpOperator   \n"
    "import-bde ButtonAzzeraAnamag\n";

}  // namespace

TEST_F(Migration, StopsAtTheFailingStepAndResumesThere) {
    const std::string file = plan(kPlan);
    const std::string report = host() + "report/migrazione.html";
    std::filesystem::create_directories(host() + "report");

    // Default: stops after the failed step; the third does not run.
    Output o = migrate(shellQuoted(file) + " --report " + shellQuoted(report));
    EXPECT_EQ(o.status, 1) << o.text;
    EXPECT_NE(o.text.find("[passo 1/3] import-bde ButtonImportAnamag\n"), std::string::npos) << o.text;
    EXPECT_NE(o.text.find("[riepilogo] ButtonImportAnamag: letti 3, scritti 4, scartati 1, esito completato\n"),
              std::string::npos)
        << o.text;
    EXPECT_NE(o.text.find("[passo 1] letti 3, scritti 4, scartati 1, tempo "), std::string::npos) << o.text;
    EXPECT_NE(o.text.find(" s, esito completato, stato 3\n"), std::string::npos) << o.text;
    EXPECT_NE(o.text.find("esito fallito, stato 1\n"), std::string::npos) << o.text;
    EXPECT_EQ(o.text.find("[passo 3/3]"), std::string::npos) << o.text;
    EXPECT_NE(o.text.find("[migrazione] piano fermato al passo 2: per riprendere --from 2\n"), std::string::npos) << o.text;
    EXPECT_NE(o.text.find("[migrazione] report: " + report + "\n"), std::string::npos) << o.text;

    // The report's figures are what the database holds.
    const std::string json = host() + "report/migrazione.json";
    ASSERT_TRUE(std::filesystem::exists(json));
    EXPECT_EQ(jsonValue(json, "d['status'], d['stoppedAt'], [s['ran'] for s in d['steps']]"), "1 2 [True, True, False]");
    EXPECT_EQ(jsonValue(json, "[(s['line'], s['status'], s['read'], s['written'], s['rejected']) for s in d['steps'][:2]]"),
              "[(2, 3, 3, 4, 1), (4, 1, 2, 0, 1)]");
    EXPECT_EQ(jsonValue(json, "d['rowsFinal']['ANAMAG'], d['rowsFinal']['PROGMAG'], d['rowsFinal']['OPERATOR']"),
              std::to_string(rows("ANAMAG")) + " " + std::to_string(rows("PROGMAG")) + " " +
                  std::to_string(rows("OPERATOR")));
    EXPECT_EQ(jsonValue(json, "d['steps'][0]['rowsBefore']['ANAMAG'], d['steps'][0]['rowsAfter']['ANAMAG']"), "1 3");
    // Rejected records: the statement as the log shows it and the database's error.
    EXPECT_EQ(jsonValue(json, "len(d['steps'][0]['rejectedRecords']), len(d['steps'][1]['rejectedRecords'])"), "1 1");
    EXPECT_EQ(jsonValue(json, "\"'DUP',\" in d['steps'][0]['rejectedRecords'][0]['statement']"), "True");
    EXPECT_EQ(jsonValue(json, "'PRIMARY or UNIQUE KEY' in d['steps'][0]['rejectedRecords'][0]['error']"), "True");
    EXPECT_EQ(jsonValue(json, "d['steps'][1]['rejectedRecords'][0]['statement']"),
              "INSERT INTO OPERATOR(CODICE,DESCRIZIONE)\nVALUES('MR','Marco Rizzi')");
    EXPECT_EQ(jsonValue(json, "'[error] Elaborazione fallita' in d['steps'][1]['log']"), "True");

    // The page: self-contained, every value escaped.
    const std::string page = readText(report);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_EQ(page.find("href=\"http"), std::string::npos);
    EXPECT_NE(page.find("&#39;&lt;b&gt;già&lt;/b&gt; &amp; co&#39;"), std::string::npos);
    EXPECT_EQ(page.find("<b>già</b>"), std::string::npos);
    EXPECT_NE(page.find("VALUES(&#39;MR&#39;,&#39;Marco Rizzi&#39;)"), std::string::npos);

    // Resumed at the failed step once its source is right.
    legacyTables(operators(false));
    o = migrate(shellQuoted(file) + " --from 2");
    EXPECT_EQ(o.status, 0) << o.text;
    EXPECT_EQ(o.text.find("[passo 1/3]"), std::string::npos) << o.text;
    EXPECT_NE(o.text.find("[passo 3/3] import-bde ButtonAzzeraAnamag\n"), std::string::npos) << o.text;
    EXPECT_EQ(rows("OPERATOR"), 2);
    EXPECT_EQ(rows("ANAMAG"), 0);
}

TEST_F(Migration, StopRulesAndTheWorstStatus) {
    const std::string file = plan(kPlan);
    struct Case {
        const char* options;
        int status;
        const char* ran;  // steps that ran
    } cases[] = {
        {"--stop-on never", 1, "[True, True, True]"},      // everything; the worst status is the failure's
        {"--stop-on rejected", 3, "[True, False, False]"},  // stops at the first rejected record
    };
    for (const auto& c : cases) {
        execSql(db(), "DELETE FROM PROGMAG");
        execSql(db(), "DELETE FROM ANAMAG");
        execSql(db(), "INSERT INTO ANAMAG(ID,CODICE,ESTENSIONE) VALUES(-1,'DUP','X')");
        const std::string report = host() + "r.html";
        const Output o = migrate(shellQuoted(file) + " " + c.options + " --report " + shellQuoted(report));
        EXPECT_EQ(o.status, c.status) << c.options << "\n" << o.text;
        EXPECT_EQ(jsonValue(host() + "r.json", "[s['ran'] for s in d['steps']]"), c.ran) << c.options;
    }
}

TEST_F(Migration, BadPlansAndOptionsRunNothing) {
    struct Case {
        std::string plan, options, message;
    } cases[] = {
        {"import-bde ButtonImpOperator\nnessun-tool X\n", "", "piano.txt:2: TOOL sconosciuto: nessun-tool"},
        {"import-bde --bogus ButtonImpOperator\n", "", "piano.txt:1: opzione sconosciuta: --bogus"},
        {"import-bde \"ButtonImpOperator\n", "", "piano.txt:1: virgolette non chiuse"},
        {"import-bde --set X ButtonImpOperator\n", "", "piano.txt:1: --set vuole CONTROLLO=VALORE"},
        {"import-bde --yes\n", "", "piano.txt:1: manca il COMANDO"},
        {"# vuoto\n\n", "", "il piano non ha passi"},
        {"import-bde --yes ButtonImpOperator\n", "--from 2", "--from vuole un passo da 1 a 1"},
        {"import-bde --yes ButtonImpOperator\n", "--stop-on sempre", "--stop-on vuole rejected, failed o never"},
        // Commands and controls of every step are checked before the first runs.
        {"import-bde --yes ButtonImpOperator\ncli-num Nessuno\n", "",
         "passo 2 (riga 2): comando sconosciuto per cli-num: Nessuno"},
        {"import-bde --yes ButtonImpOperator\nimport-bde --set EditInesistente=1 ButtonImpOperator\n", "",
         "passo 2 (riga 2): controllo sconosciuto per import-bde: EditInesistente"},
        {"import-bde --yes \"Button\x07" "Bip\"\n", "", "comando sconosciuto per import-bde: Button\\x07Bip"},
        {"import-bde --yes " + std::string(70000, 'X') + "\n", "", "piano.txt:1: riga piu' lunga di 65536 caratteri"},
        {std::string("import-bde\0 X\n", 14), "", "piano.txt:1: il piano non e' un file di testo"},
    };
    for (const auto& c : cases) {
        const Output o = migrate(shellQuoted(plan(c.plan)) + " " + c.options);
        EXPECT_EQ(o.status, 2) << c.plan << o.text;
        EXPECT_NE(o.text.find(c.message), std::string::npos) << c.plan << o.text;
        EXPECT_EQ(o.text.find("[passo"), std::string::npos) << o.text;
    }
    EXPECT_EQ(rows("OPERATOR"), 0);
    // A plan that is not a regular file is refused before it is read.
    const Output device = migrate("/dev/zero");
    EXPECT_EQ(device.status, 2);
    EXPECT_NE(device.text.find("il piano non e' un file di testo: /dev/zero"), std::string::npos) << device.text;
}

// A password typed in a plan is never shown nor reported; the report files
// are written whole or not at all.
TEST_F(Migration, PasswordsAreMaskedAndReportsWrittenWhole) {
    const std::string report = host() + "r.html";
    const Output o = migrate(shellQuoted(plan("import-corvela --set EditCorvelaPassword=\"Segreto 42\" ButtonClose\n")) +
                             " --report " + shellQuoted(report));
    EXPECT_EQ(o.text.find("Segreto"), std::string::npos) << o.text;
    EXPECT_NE(o.text.find("[passo 1/1] import-corvela --set EditCorvelaPassword=*** ButtonClose"), std::string::npos)
        << o.text;
    const std::string page = readText(report), data = readText(host() + "r.json");
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.find("Segreto"), std::string::npos);
    EXPECT_EQ(data.find("Segreto"), std::string::npos);
    EXPECT_EQ(jsonValue(host() + "r.json", "d['steps'][0]['text']"),
              "import-corvela --set EditCorvelaPassword=*** ButtonClose");
    EXPECT_FALSE(std::filesystem::exists(report + ".tmp~"));
    // A report that cannot be written leaves no file cut short in its place.
    std::filesystem::create_directories(host() + "sola");
    const Output refused = migrate(shellQuoted(plan("import-bde --yes ButtonImpOperator\n")) + " --report " +
                                   shellQuoted(host() + "sola/missing/r.html"));
    EXPECT_EQ(refused.status, 1) << refused.text;
    EXPECT_NE(refused.text.find("report non scritto"), std::string::npos) << refused.text;
    EXPECT_TRUE(std::filesystem::is_empty(host() + "sola"));
}

TEST_F(Migration, DryRunWorksOnACopy) {
    legacyTables(operators(false));
    const std::string file = plan("import-bde --yes ButtonImpOperator\nimport-bde ButtonImportAnamag\n");
    const std::string sum = shell("md5sum " + shellQuoted(db()) + " | cut -d' ' -f1").text;
    const std::string report = host() + "prova.html";
    const Output o = migrate(shellQuoted(file) + " --dry-run --report " + shellQuoted(report));
    EXPECT_EQ(o.status, 3) << o.text;
    // The real database byte for byte as it was.
    EXPECT_EQ(shell("md5sum " + shellQuoted(db()) + " | cut -d' ' -f1").text, sum);
    const std::string json = host() + "prova.json";
    EXPECT_EQ(jsonValue(json, "d['dryRun']"), "True");
    EXPECT_EQ(jsonValue(json, "d['original']"), db());
    const std::string copy = jsonValue(json, "d['database']");
    EXPECT_NE(copy, db());
    EXPECT_EQ(copy.rfind(host() + "prove/", 0), 0u) << copy;
    EXPECT_NE(readText(report).find("Prova (--dry-run)"), std::string::npos);
    // The copy holds the migrated data, the real database none of it.
    EXPECT_EQ(querySql(copy, "SELECT COUNT(*) FROM OPERATOR"), "2");
    EXPECT_EQ(querySql(copy, "SELECT COUNT(*) FROM ANAMAG"), "3");
    EXPECT_EQ(rows("OPERATOR"), 0);
    EXPECT_EQ(rows("ANAMAG"), 1);
}

// The page opens in a headless browser (Debian's chromium) with nothing to
// complain about: no script, no resource from elsewhere, no console message.
TEST_F(Migration, ReportOpensInAHeadlessBrowser) {
    if (shell("command -v chromium >/dev/null 2>&1").status != 0) GTEST_SKIP() << "chromium non installato";
    const std::string report = host() + "report.html";
    ASSERT_EQ(migrate(shellQuoted(plan(kPlan)) + " --stop-on never --report " + shellQuoted(report)).status, 1);
    const std::string log = host() + "chromium.log";
    const Output o = shell("chromium --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir=" +
                           shellQuoted(host() + "chromium-profile") + " --enable-logging=stderr --v=0 --dump-dom " +
                           shellQuoted("file://" + report) + " 2>" + shellQuoted(log));
    EXPECT_EQ(o.status, 0) << readText(log);
    EXPECT_NE(o.text.find("Dettaglio dei passi"), std::string::npos) << o.text.substr(0, 2000);
    EXPECT_NE(o.text.find("id=\"passo-3\""), std::string::npos);
    const std::string messages = readText(log);
    EXPECT_EQ(messages.find("CONSOLE"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("Failed to load"), std::string::npos) << messages;
}
