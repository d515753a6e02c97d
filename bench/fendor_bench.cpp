// "Import Anamag FENDOR" run again over an article master that already holds
// every article (the update pass: each article looked up by code and
// extension, its ANAMAG row and its progress row updated in place), two ways,
// interleaved (see measure.h):
//
//  - ours: the command through the import window, headless;
//  - bare: the same three prepared statements (look-up, article update,
//    progress update) executed with the same values, nothing else.
//
// Every run starts from a copy of one company database filled once by the
// command itself (the insert pass), and commits once. The baseline gets its
// values ready outside the timed part, a thousand articles at a time. Prints
// the figures, the ratio and the peak memory of the process at two sizes of
// the run, to show it does not grow with the articles.
//
//   fendor_bench [N] [--runs R]     (default 100000 articles, 3 runs)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ImportBDE/fendor_articles.h"
#include "ImportBDE/form_import.h"
#include "common/format.h"
#include "common/scripted_ui.h"
#include "entry/launch.h"
#include "legacy/fixture.h"
#include "measure.h"
#include "support/fbtest.h"
#include "support/legacy_tables.h"
#include "support/tempdir.h"

using namespace brivona;
using namespace brivona::importbde;
using namespace brivona::contract;

namespace {

const test::LegacyLayout& kFields = test::kFendorAnamagLayout;

int fieldAt(std::string_view name) {
    for (size_t k = 0; k < kFields.size(); ++k)
        if (name == kFields[k].first) return static_cast<int>(k);
    throw std::logic_error("campo mancante: " + std::string(name));
}

std::string number(long long cents) {  // legacy text form: "," as decimal separator
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld,%02lld", cents / 100, cents % 100);
    return buf;
}

// Article i of the Fendor layout, every field as legacy text.
std::vector<std::string> article(long long i) {
    unsigned long long x = static_cast<unsigned long long>(i) * 2654435761ULL + 777;
    auto r = [&x](unsigned m) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>((x >> 33) % m);
    };
    std::vector<std::string> v(kFields.size());
    char code[16];
    std::snprintf(code, sizeof code, "FEN%07lld", i);
    const long long cost = 100 + r(90000);
    v[fieldAt("Codice")] = code;
    v[fieldAt("PrimaDescrizione")] = r(3) ? "Rubinetto d'arresto 3/4'" : "Valvola a sfera";
    v[fieldAt("SecondaDescrizione")] = r(2) ? "serie pesante" : "";
    v[fieldAt("Classe")] = "RUB";
    v[fieldAt("Gruppo")] = "0" + std::to_string(1 + r(4));
    v[fieldAt("UnitaDiMisura")] = "PZ";
    v[fieldAt("CodIva")] = "22";
    v[fieldAt("PrezzoListinoFornitore")] = number(cost * 14 / 10);
    v[fieldAt("NettoPiuOneri")] = number(cost);
    v[fieldAt("PercRicaricoVendita")] = r(3) ? "" : "40";
    v[fieldAt("PrezzoVendita")] = number(cost * 14 / 10);
    v[fieldAt("DataVariazionePrezzi")] = "1" + std::to_string(r(9)) + "/06/2015";
    v[fieldAt("QuantitaPresente")] = std::to_string(r(500));
    v[fieldAt("PrezzoMedio")] = number(cost);
    v[fieldAt("Ubicazione")] = "Scaff. " + std::to_string(r(30));
    return v;
}

void writeArchive(const std::string& folder, long long n) {
    const pid_t pid = fork();
    if (pid == 0) {
        legacy::FixtureTable t = test::legacyTable("anamag.DB", test::fieldSpecs(kFields, 1));
        for (long long i = 1; i <= n; ++i) t.rows.push_back(article(i));
        std::filesystem::create_directories(folder);
        legacy::writeFixtureTable(folder, t);
        std::_Exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("archivio non scritto");
}

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

ColumnMaps progressSet() {  // the progress columns the update rewrites
    const ColumnMaps& all = fendorProgressColumns();
    return ColumnMaps(all.begin() + 5, all.end());
}

// The bound values of one article's update pass, as the command binds them.
struct Values {
    fb::Params find, article, progress;
};
Values values(long long i) {
    std::vector<std::string> a = article(i);
    for (size_t k = 0; k < kFields.size(); ++k)  // the run's separator is "."
        if (kFields[k].second == "N")
            for (char& c : a[k])
                if (c == ',') c = '.';
    auto field = [&](const std::string& name) { return a[static_cast<size_t>(fieldAt(name))]; };
    Values v;
    v.find = {SostituisciApici(field("Codice")), SostituisciApici(field("EstensioneCodice"))};
    std::string markup = field("PercRicaricoVendita");
    if (markup.empty()) markup = fendorMarkup(field("PrezzoVendita"), field("NettoPiuOneri"));
    for (const ColumnMap& c : fendorArticleUpdateColumns()) {
        if (c.source == Source::Field) v.article.push_back(sqlValue(c.form, field(c.from)));
        if (c.source == Source::Supplied) v.article.push_back(fb::nullIfEmpty(markup));
    }
    for (const ColumnMap& c : progressSet()) v.progress.push_back(sqlValue(c.form, field(c.from)));
    v.progress.push_back(std::string("1"));
    v.progress.push_back(SostituisciApici(field("Codice")));
    v.progress.push_back(SostituisciApici(field("EstensioneCodice")));
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const int runs = bench::runsOption(args, 3);
    long long n = args.empty() ? 100000 : std::atoll(args[0].c_str());
    if (n <= 0) {
        std::fprintf(stderr, "uso: fendor_bench [N] [--runs R]\n");
        return 2;
    }
    applyLibraryFormatSettings();
    test::TempDir archive("brivona-bench-fendor");
    const std::string legacyDir = archive.path().string() + "/";
    writeArchive(legacyDir + "ANAMAG", n);
    test::TestHost host;
    host.setParam(1, "Directory di lavoro", legacyDir);
    host.setParam(1, "MagazzinoCorrente", "1");

    auto runOurs = [&](const std::string& db, bool& ok) {
        host.setParam(1, "Archivio", db);
        ScriptedUi ui;
        auto window = launchTool(ToolKind::ImportBDE, 1, 0, ui);
        if (!window) throw std::runtime_error("avvio non riuscito");
        const bench::Sample s = bench::timed([&] { window->run("ButtonImportAnamagFendor"); });
        ok = ui.shown("Importazione completata");
        for (const auto& l : ui.log())
            if (l.rfind("Errore", 0) == 0) ok = false;
        window->close();
        return s;
    };
    // The article master every run starts from: the insert pass, once.
    const std::string filled = host.dir() + "pieno.fdb";
    test::makeCompanyDatabase(filled);
    bench::asyncWrites(filled);
    bool ok = true;
    runOurs(filled, ok);
    const long peakAfterInsert = peakKb();
    int serial = 0;
    auto freshCopy = [&] {
        const std::string db = host.dir() + "run" + std::to_string(++serial) + ".fdb";
        std::filesystem::copy_file(filled, db);
        return db;
    };
    auto countIn = [](const std::string& db, const char* table) {
        return std::atoll(test::querySql(db, std::string("SELECT COUNT(*) FROM ") + table).c_str());
    };
    bool wrong = !ok || countIn(filled, "ANAMAG") != n;

    bench::Way ours{"nostro (Import Anamag FENDOR, aggiornamento)", [&] {
        const std::string db = freshCopy();
        bool good = true;
        const bench::Sample s = runOurs(db, good);
        if (!good || countIn(db, "ANAMAG") != n || countIn(db, "PROGMAG") != n) wrong = true;
        std::filesystem::remove(db);
        return s;
    }, {}};

    const std::string findSql = "SELECT ID FROM ANAMAG WHERE CODICE=? AND (COALESCE(ESTENSIONE,'')=?)";
    const std::string articleSql =
        UpdateWriter("ANAMAG", fendorArticleUpdateColumns(), {ColumnMap("ID", Source::Supplied, ValueForm::Key)}).sql();
    const std::string progressSql =
        UpdateWriter("PROGMAG", progressSet(),
                     {ColumnMap("MAGAZZINO", Source::Supplied, ValueForm::Key),
                      ColumnMap("IDAPERTURA", Source::Literal, ValueForm::Text, kFendorOpening),
                      ColumnMap("CODICE", Source::Field, ValueForm::KeyAccented, "Codice"),
                      ColumnMap("ESTENSIONE", Source::Field, ValueForm::KeyAccented, "EstensioneCodice").nullAsEmpty()})
            .sql();
    bench::Way bare{"aggiornamento preparato nudo", [&] {
        const std::string db = freshCopy();
        fb::Database d;
        d.connect(db);
        fb::Transaction tr(d, {"isc_tpb_concurrency", "isc_tpb_nowait"});
        tr.start();
        fb::Statement find(tr, findSql), update(tr, articleSql), progress(tr, progressSql);
        std::vector<Values> chunk;
        bench::Sample total;
        for (long long i = 1; i <= n;) {
            chunk.clear();
            for (long long k = 0; k < 1000 && i <= n; ++k, ++i) chunk.push_back(values(i));
            const bench::Sample s = bench::timed([&] {
                for (Values& v : chunk) {
                    find.execute(v.find);
                    const std::string id = find.next() ? find.asString(0) : std::string();
                    find.close();
                    v.article.push_back(id);
                    update.execute(v.article);
                    progress.execute(v.progress);
                }
            });
            total.wall += s.wall;
            total.cpu += s.cpu;
        }
        const bench::Sample c = bench::timed([&] { tr.commit(); });
        total.wall += c.wall;
        total.cpu += c.cpu;
        d.disconnect();
        std::filesystem::remove(db);
        return total;
    }, {}};

    std::vector<bench::Way> ways{ours, bare};
    bench::interleave(ways, runs);
    if (wrong) {
        std::fprintf(stderr, "articoli o progressivi diversi da quelli attesi (%lld)\n", n);
        return 1;
    }
    std::printf("Import Anamag FENDOR su %lld articoli già presenti, %d esecuzioni alternate, scritture asincrone\n",
                n, runs);
    bench::printWays(ways, double(n), "articoli");
    bench::ratio("articoli FENDOR (aggiornamento): nostro / preparato nudo", ways[0], ways[1]);
    std::printf("  memoria di picco: %ld KiB dopo il primo import, %ld KiB alla fine\n", peakAfterInsert, peakKb());
    return 0;
}
