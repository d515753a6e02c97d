// Import of N legacy articles (ANAMAG.DB in the legacy layout) into an
// embedded company database, three ways, interleaved (see measure.h):
//
//  - ours: "Import Anamag" through the import window, headless;
//  - literal: what a text-built design does — every statement written as SQL
//    text with its values pasted in, then prepared and executed;
//  - bare: one prepared statement per kind of row executed with the same
//    values, nothing else (the database's limit).
//
// Each run writes both rows of an article (ANAMAG, PROGMAG) into a fresh
// database and commits once. The baselines get their values ready outside the
// timed part, a thousand articles at a time. Prints the figures, the ratios
// and the peak memory of the process (the fixture is written by a child
// process, so it does not count).
//
//   import_bench [N] [--runs R] [--sync] [--ours-only | --bare-only]     (default 100000, 3 runs)
//
// The databases are switched to asynchronous writes, so that the figures show
// what each way costs rather than how fast the disk syncs its pages; --sync
// keeps forced writes (every page write waits for the disk). --ours-only and
// --bare-only run one way only (its peak memory at several N).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ImportBDE/articles.h"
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

// The legacy article master: the fields the import reads, in the order of the
// legacy layout. Numbers and dates in their legacy types.
const test::LegacyLayout& kFields = test::kAnamagLayout;

const char* const kDescriptions[] = {"Vite autofilettante 3,5x25", "Rubinetto d'arresto 3/4'", "Tubo multistrato 16x2",
                                     "Raccordo a pressare Ø 20", "Guarnizione piana 1\"", "Valvola a sfera"};
const char* const kClasses[] = {"Idraulica", "Termica", "Ferramenta", "Elettrico", "Utensili"};

std::string number(long long cents) {  // legacy text form: "," as decimal separator
    std::string s = std::to_string(cents / 100);
    if (cents % 100) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ",%02lld", cents % 100);
        s += buf;
        if (s.back() == '0') s.pop_back();
    }
    return s;
}

// Article i, every field as legacy text (the fixture's form). Sorted by key
// when i grows: codes ART0000001, ...
std::vector<std::string> article(long long i) {
    unsigned long long x = static_cast<unsigned long long>(i) * 2654435761ULL + 12345;
    auto r = [&x](unsigned m) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>((x >> 33) % m);
    };
    char code[16];
    std::snprintf(code, sizeof code, "ART%07lld", i);
    const long long list = 50 + r(150000);
    std::vector<std::string> v(kFields.size());
    v[0] = code;
    v[1] = r(10) == 0 ? "CR" : "";
    v[2] = r(2) ? "EAN" + std::to_string(1000000000 + r(900000000)) : "";
    v[4] = kDescriptions[r(6)];
    v[5] = kClasses[r(5)];
    v[6] = "Gruppo " + std::to_string(r(40));
    v[9] = r(4) ? "PZ" : "MT";
    v[10] = "22";
    v[11] = "F" + std::to_string(1000 + r(150));
    v[12] = number(list);
    v[13] = number(r(4) * 500);
    v[16] = number(list * 9 / 10);
    v[20] = number(list * 13 / 10);
    v[25] = r(5) == 0 ? "Non disponibile per l'estero" : "";
    v[30] = "0" + std::to_string(1 + r(9)) + "/0" + std::to_string(1 + r(9)) + "/20" + std::to_string(10 + r(14));
    v[32] = number(r(100000));
    v[33] = std::to_string(r(500));
    v[34] = number(list * 9 / 10);
    v[36] = std::to_string(r(900));
    v[40] = std::to_string(r(400));
    v[41] = std::to_string(r(400));
    v[44] = r(2) ? "1" + std::to_string(r(9)) + "/06/2023" : "";
    v[45] = number(list * 9 / 10);
    v[46] = "Scaff. " + std::to_string(r(30));
    return v;
}

// Writes ANAMAG.DB of n articles in a child process (the rows of the fixture
// builder stay out of this process's memory).
void writeArchive(const std::string& folder, long long n) {
    const pid_t pid = fork();
    if (pid == 0) {
        legacy::FixtureTable t = test::legacyTable("ANAMAG.DB", test::fieldSpecs(kFields, 2));
        if (n > 100000) t.blockSize = 32768;  // a million articles need more than 65,535 blocks of 4 KB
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

// The bound values of both rows of article i, as the import binds them.
struct Values {
    fb::Params article, progress;
};
Values values(long long i) {
    std::vector<std::string> a = article(i);
    for (size_t k = 0; k < kFields.size(); ++k)  // the run's separator is "."
        if (kFields[k].second == "N")
            for (char& c : a[k])
                if (c == ',') c = '.';
    auto field = [&](std::string_view name) {
        for (size_t k = 0; k < kFields.size(); ++k)
            if (name == kFields[k].first) return a[k];
        return std::string();
    };
    Values v;
    for (const ColumnMap& c : articleColumns(ArticleProfile::Base))
        if (c.source == Source::Field) v.article.push_back(sqlValue(c.form, field(c.from)));
    for (const ColumnMap& c : progressColumns()) {
        if (c.source == Source::Supplied) v.progress.push_back(std::string("1"));
        else if (c.source == Source::Field) v.progress.push_back(sqlValue(c.form, field(c.from)));
    }
    return v;
}

// The statement text with the values pasted in where the "?" stand.
std::string literal(const std::string& sql, const fb::Params& params) {
    std::string out;
    size_t p = 0;
    for (char ch : sql) {
        if (ch != '?') {
            out += ch;
            continue;
        }
        const fb::Param& v = params[p++];
        out += v ? "'" + *v + "'" : "NULL";
    }
    return out;
}

// One baseline run into `db`: n articles in chunks; `write` writes one (timed).
template <class Write>
bench::Sample baseline(const std::string& db, long long n, Write write) {
    fb::Database d;
    d.connect(db);
    fb::Transaction tr(d, {"isc_tpb_concurrency", "isc_tpb_nowait"});
    tr.start();
    std::vector<Values> chunk;
    bench::Sample total;
    auto add = [&](const bench::Sample& s) {
        total.wall += s.wall;
        total.cpu += s.cpu;
    };
    for (long long i = 1; i <= n;) {
        chunk.clear();
        for (long long k = 0; k < 1000 && i <= n; ++k, ++i) chunk.push_back(values(i));
        add(bench::timed([&] {
            for (const Values& v : chunk) write(tr, v);
        }));
    }
    add(bench::timed([&] { tr.commit(); }));
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    bench::Options options;
    if (!bench::parseOptions(argc, argv, 100000, 3, "import_bench [N] [--runs R] [--sync] [--ours-only | --bare-only]",
                             options, {"--ours-only", "--bare-only"}))
        return 2;
    const long long n = options.count;
    const int runs = options.runs;
    const bool sync = options.sync, oursOnly = options.flags.count("--ours-only") > 0,
               bareOnly = options.flags.count("--bare-only") > 0;
    applyLibraryFormatSettings();
    // The archive first, before anything starts a thread in this process.
    test::TempDir archive("brivona-bench-legacy");
    const std::string legacyDir = archive.path().string() + "/";
    writeArchive(legacyDir + "ANAMAG", n);
    test::TestHost host;
    host.setParam(1, "Directory di lavoro", legacyDir);
    host.setParam(1, "MagazzinoCorrente", "1");
    const long peakBefore = peakKb();

    int serial = 0;
    // A fresh company database for one run (asynchronous writes unless --sync).
    auto freshDatabase = [&] {
        const std::string db = host.dir() + "run" + std::to_string(++serial) + ".fdb";
        test::makeCompanyDatabase(db);
        if (!sync) {
            bench::asyncWrites(db);
        }
        return db;
    };
    auto articlesIn = [](const std::string& db) {
        return std::atoll(test::querySql(db, "SELECT COUNT(*) FROM ANAMAG").c_str());
    };
    bool wrong = false;
    long peakOurs = 0;

    bench::Way ours{"nostro (Import Anamag)", [&] {
        const std::string db = freshDatabase();
        host.setParam(1, "Archivio", db);
        ScriptedUi ui;
        auto window = launchTool(ToolKind::ImportBDE, 1, 0, ui);
        if (!window) throw std::runtime_error("avvio non riuscito");
        const bench::Sample s = bench::timed([&] { window->run("ButtonImportAnamag"); });
        if (!ui.shown("Importazione completata") || ui.log().size() > 1) {
            for (const auto& l : ui.lines()) std::fprintf(stderr, "%s\n", l.c_str());
            wrong = true;
        }
        window->close();
        window.reset();
        peakOurs = std::max(peakOurs, peakKb());
        if (articlesIn(db) != n) wrong = true;
        std::filesystem::remove(db);
        return s;
    }, {}};

    const std::string articleSql = articleWriter(ArticleProfile::Base).sql(), progressSql = progressWriter().sql();
    bench::Way literalWay{"SQL letterale non preparato", [&] {
        const std::string db = freshDatabase();
        const bench::Sample s = baseline(db, n, [&](fb::Transaction& tr, const Values& v) {
            fb::Statement(tr, literal(articleSql, v.article)).execute();
            fb::Statement(tr, literal(progressSql, v.progress)).execute();
        });
        if (articlesIn(db) != n) wrong = true;
        std::filesystem::remove(db);
        return s;
    }, {}};
    bench::Way bare{"inserimento preparato nudo", [&] {
        const std::string db = freshDatabase();
        std::unique_ptr<fb::Statement> a, p;
        const bench::Sample s = baseline(db, n, [&](fb::Transaction& tr, const Values& v) {
            if (!a) {
                a = std::make_unique<fb::Statement>(tr, articleSql);
                p = std::make_unique<fb::Statement>(tr, progressSql);
            }
            a->execute(v.article);
            p->execute(v.progress);
        });
        a.reset();
        p.reset();
        if (articlesIn(db) != n) wrong = true;
        std::filesystem::remove(db);
        return s;
    }, {}};

    std::vector<bench::Way> ways;
    if (!bareOnly) ways.push_back(ours);
    if (!oursOnly && !bareOnly) ways.push_back(literalWay);
    if (!oursOnly) ways.push_back(bare);
    bench::interleave(ways, runs);
    if (wrong) {
        std::fprintf(stderr, "articoli scritti diversi da quelli attesi (%lld)\n", n);
        return 1;
    }
    std::printf("import di %lld articoli legacy (ANAMAG + PROGMAG), %d esecuzioni alternate, scritture %s\n", n, runs,
                sync ? "sincrone (forced writes)" : "asincrone");
    bench::printWays(ways, double(n), "articoli");
    if (ways.size() == 3) {
        bench::ratio("articoli: letterale / nostro", ways[1], ways[0]);
        bench::ratio("articoli: nostro / preparato nudo", ways[0], ways[2]);
    }
    std::printf("  memoria di picco: %ld KiB prima degli import, %ld KiB dopo il nostro import, %ld KiB alla fine\n",
                peakBefore, peakOurs, peakKb());
    return 0;
}
