// Import of N legacy articles (ANAMAG.DB in the legacy layout) into an
// embedded company database, three ways in the same run:
//
//  - ours: "Import Anamag" through the import window, headless;
//  - literal: what a text-built design does — every statement written as SQL
//    text with its values pasted in, then prepared and executed;
//  - bare: one prepared statement per kind of row executed with the same
//    values, nothing else (the database's limit).
//
// Each way writes both rows of an article (ANAMAG, PROGMAG) into a fresh
// database and commits once. The baselines get their values ready outside the
// timed part, a thousand rows at a time. Prints the times, the ratios and the
// peak memory after our import (the fixture is written by a child process, so
// it does not count).
//
//   import_bench [N] [--sync] [--solo-nostro | --solo-nudo]     (default 100000)
//
// The databases are switched to asynchronous writes, so that the figures show
// what each way costs rather than how fast the disk syncs its pages; --sync
// keeps forced writes (every page write waits for the disk). --solo-nostro
// and --solo-nudo run one way only (its peak memory at several N).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ImportBDE/articles.h"
#include "ImportBDE/form_import.h"
#include "common/format.h"
#include "common/scripted_ui.h"
#include "entry/launch.h"
#include "legacy/fixture.h"
#include "support/legacy_tables.h"
#include "support/fbtest.h"
#include "support/tempdir.h"

using namespace brivona;
using namespace brivona::importbde;
using Clock = std::chrono::steady_clock;

namespace {

// The legacy article master: the fields the import reads, in the order of the
// legacy layout. Numbers and dates in their legacy types.
const test::LegacyLayout& kCampi = test::kAnamagLayout;

const char* const kDescrizioni[] = {"Vite autofilettante 3,5x25", "Rubinetto d'arresto 3/4'", "Tubo multistrato 16x2",
                                    "Raccordo a pressare Ø 20", "Guarnizione piana 1\"", "Valvola a sfera"};
const char* const kClassi[] = {"Idraulica", "Termica", "Ferramenta", "Elettrico", "Utensili"};

std::string numero(long long centesimi) {  // legacy text form: "," as decimal separator
    std::string s = std::to_string(centesimi / 100);
    if (centesimi % 100) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ",%02lld", centesimi % 100);
        s += buf;
        if (s.back() == '0') s.pop_back();
    }
    return s;
}

// Article i, every field as legacy text (the fixture's form). Sorted by key
// when i grows: codes ART0000001, ...
std::vector<std::string> articolo(long long i) {
    unsigned long long x = static_cast<unsigned long long>(i) * 2654435761ULL + 12345;
    auto r = [&x](unsigned m) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>((x >> 33) % m);
    };
    char codice[16];
    std::snprintf(codice, sizeof codice, "ART%07lld", i);
    const long long listino = 50 + r(150000);
    std::vector<std::string> v(kCampi.size());
    v[0] = codice;
    v[1] = r(10) == 0 ? "CR" : "";
    v[2] = r(2) ? "EAN" + std::to_string(1000000000 + r(900000000)) : "";
    v[4] = kDescrizioni[r(6)];
    v[5] = kClassi[r(5)];
    v[6] = "Gruppo " + std::to_string(r(40));
    v[9] = r(4) ? "PZ" : "MT";
    v[10] = "22";
    v[11] = "F" + std::to_string(1000 + r(150));
    v[12] = numero(listino);
    v[13] = numero(r(4) * 500);
    v[16] = numero(listino * 9 / 10);
    v[20] = numero(listino * 13 / 10);
    v[25] = r(5) == 0 ? "Non disponibile per l'estero" : "";
    v[30] = "0" + std::to_string(1 + r(9)) + "/0" + std::to_string(1 + r(9)) + "/20" + std::to_string(10 + r(14));
    v[32] = numero(r(100000));
    v[33] = std::to_string(r(500));
    v[34] = numero(listino * 9 / 10);
    v[36] = std::to_string(r(900));
    v[40] = std::to_string(r(400));
    v[41] = std::to_string(r(400));
    v[44] = r(2) ? "1" + std::to_string(r(9)) + "/06/2023" : "";
    v[45] = numero(listino * 9 / 10);
    v[46] = "Scaff. " + std::to_string(r(30));
    return v;
}

// Writes ANAMAG.DB of n articles in a child process (the rows of the fixture
// builder stay out of this process's memory).
void scriviArchivio(const std::string& cartella, long long n) {
    const pid_t pid = fork();
    if (pid == 0) {
        legacy::FixtureTable t;
        t.file = "ANAMAG.DB";
        if (n > 100000) t.blockSize = 32768;  // a million articles need more than 65,535 blocks of 4 KB
        for (size_t k = 0; k < kCampi.size(); ++k) {
            t.fields.push_back(legacy::parseFieldType(kCampi[k].first, kCampi[k].second));
            t.fields.back().key = k < 2;
        }
        for (long long i = 1; i <= n; ++i) t.rows.push_back(articolo(i));
        std::filesystem::create_directories(cartella);
        legacy::writeFixtureTable(cartella, t);
        std::_Exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("fixture non scritta");
}

double cpu() {  // user + system seconds of the process (the embedded engine runs in it)
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Tempo {
    double reale = 0, cpu = 0;
};

long picco() {  // peak resident memory in KiB
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The bound values of both rows of article i, as the import binds them.
struct Valori {
    fb::Params anamag, progmag;
};
Valori valori(long long i) {
    std::vector<std::string> a = articolo(i);
    for (size_t k = 0; k < kCampi.size(); ++k)  // the run's separator is "."
        if (kCampi[k].second == "N")
            for (char& c : a[k])
                if (c == ',') c = '.';
    auto campo = [&](std::string_view nome) {
        for (size_t k = 0; k < kCampi.size(); ++k)
            if (nome == kCampi[k].first) return a[k];
        return std::string();
    };
    Valori v;
    for (const ColumnMap& c : articleColumns(ArticleProfile::Base))
        if (c.source == Source::Field) v.anamag.push_back(sqlValue(c.form, campo(c.from)));
    for (const ColumnMap& c : progressColumns()) {
        if (c.source == Source::Supplied) v.progmag.push_back(std::string("1"));
        else if (c.source == Source::Field) v.progmag.push_back(sqlValue(c.form, campo(c.from)));
    }
    return v;
}

// The statement text with the values pasted in where the "?" stand.
std::string letterale(const std::string& modello, const fb::Params& params) {
    std::string out;
    size_t p = 0;
    for (char ch : modello) {
        if (ch != '?') {
            out += ch;
            continue;
        }
        const fb::Param& v = params[p++];
        out += v ? "'" + *v + "'" : "NULL";
    }
    return out;
}

// One baseline: n articles in chunks; `esegui` runs one article (timed).
template <class Esegui>
Tempo baseline(const std::string& db, long long n, Esegui esegui) {
    fb::Database d;
    d.connect(db);
    fb::Transaction tr(d, {"isc_tpb_concurrency", "isc_tpb_nowait"});
    tr.start();
    std::vector<Valori> blocco;
    Tempo tempo;
    auto misura = [&](auto&& lavoro) {
        const auto t0 = Clock::now();
        const double c0 = cpu();
        lavoro();
        tempo.reale += std::chrono::duration<double>(Clock::now() - t0).count();
        tempo.cpu += cpu() - c0;
    };
    for (long long i = 1; i <= n;) {
        blocco.clear();
        for (long long k = 0; k < 1000 && i <= n; ++k, ++i) blocco.push_back(valori(i));
        misura([&] {
            for (const Valori& v : blocco) esegui(tr, v);
        });
    }
    misura([&] { tr.commit(); });
    return tempo;
}

}  // namespace

int main(int argc, char** argv) {
    long long n = 100000;
    bool sincrono = false, soloNostro = false, soloNudo = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--sync") sincrono = true;
        else if (std::string(argv[i]) == "--solo-nostro") soloNostro = true;
        else if (std::string(argv[i]) == "--solo-nudo") soloNudo = true;
        else n = std::atoll(argv[i]);
    }
    if (n <= 0) {
        std::fprintf(stderr, "uso: import_bench [N] [--sync] [--solo-nostro | --solo-nudo]\n");
        return 2;
    }
    // Asynchronous writes on a database no attachment of this process holds.
    auto scrittura = [sincrono](const std::string& db) {
        if (sincrono) return;
        const std::string cmd = "gfix -write async -user SYSDBA '" + db + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "gfix non riuscito su %s\n", db.c_str());
    };
    applyLibraryFormatSettings();
    // The archive first, before anything starts a thread in this process.
    test::TempDir archivio("brivona-bench-legacy");
    const std::string legacyDir = archivio.path().string() + "/";
    scriviArchivio(legacyDir + "ANAMAG", n);
    test::TestHost host;
    host.setParam(1, "Directory di lavoro", legacyDir);
    host.setParam(1, "MagazzinoCorrente", "1");
    const std::string dbLetterale = host.dir() + "letterale.fdb", dbNudo = host.dir() + "nudo.fdb";
    test::makeCompanyDatabase(dbLetterale);
    test::makeCompanyDatabase(dbNudo);
    for (const auto& db : {host.companyDb(), dbLetterale, dbNudo}) scrittura(db);
    const long memoriaIniziale = picco();

    // Ours: the window's command, end to end.
    Tempo nostro;
    if (!soloNudo) {
        ScriptedUi ui;
        auto window = launchTool(ToolKind::ImportBDE, 1, 0, ui);
        if (!window) return 1;
        const auto t0 = Clock::now();
        const double c0 = cpu();
        window->run("ButtonImportAnamag");
        nostro = {std::chrono::duration<double>(Clock::now() - t0).count(), cpu() - c0};
        if (!ui.shown("Importazione completata") || ui.log().size() > 1) {
            for (const auto& l : ui.lines()) std::fprintf(stderr, "%s\n", l.c_str());
            return 1;
        }
        window->close();
    }
    const long memoriaNostro = picco();
    const std::string righe = test::querySql(host.companyDb(), "SELECT COUNT(*) FROM ANAMAG");
    if (soloNostro) {
        std::printf("import di %lld articoli: %.2f s (CPU %.2f s), memoria di picco %ld KiB (prima %ld KiB)\n", n,
                    nostro.reale, nostro.cpu, memoriaNostro, memoriaIniziale);
        return 0;
    }

    const std::string sqlAnamag = articleWriter(ArticleProfile::Base).sql(), sqlProgmag = progressWriter().sql();

    const Tempo letterali = soloNudo ? Tempo{} : baseline(dbLetterale, n, [&](fb::Transaction& tr, const Valori& v) {
        fb::Statement(tr, letterale(sqlAnamag, v.anamag)).execute();
        fb::Statement(tr, letterale(sqlProgmag, v.progmag)).execute();
    });
    Tempo nudo;
    {
        std::unique_ptr<fb::Statement> a, p;
        nudo = baseline(dbNudo, n, [&](fb::Transaction& tr, const Valori& v) {
            if (!a) {
                a = std::make_unique<fb::Statement>(tr, sqlAnamag);
                p = std::make_unique<fb::Statement>(tr, sqlProgmag);
            }
            a->execute(v.anamag);
            p->execute(v.progmag);
        });
    }

    if (soloNudo) {
        std::printf("inserimento nudo di %lld articoli: %.2f s (CPU %.2f s), memoria di picco %ld KiB (prima %ld KiB)\n",
                    n, nudo.reale, nudo.cpu, picco(), memoriaIniziale);
        return 0;
    }
    std::printf("import di %lld articoli legacy (ANAMAG + PROGMAG), righe importate: %s, scritture %s\n", n,
                righe.c_str(), sincrono ? "sincrone (forced writes)" : "asincrone");
    auto riga = [n](const char* nome, const Tempo& t) {
        std::printf("  %-30s %8.2f s (CPU %6.2f s)  %9.0f articoli/s\n", nome, t.reale, t.cpu, n / t.reale);
    };
    riga("nostro (Import Anamag)", nostro);
    riga("SQL letterale non preparato", letterali);
    riga("inserimento preparato nudo", nudo);
    std::printf("  letterale / nostro = %.2fx (CPU %.2fx)   nostro / nudo = %.2fx (CPU %.2fx)\n",
                letterali.reale / nostro.reale, letterali.cpu / nostro.cpu, nostro.reale / nudo.reale,
                nostro.cpu / nudo.cpu);
    std::printf("  memoria di picco: %ld KiB prima dell'import, %ld KiB dopo il nostro import, %ld KiB alla fine\n",
                memoriaIniziale, memoriaNostro, picco());
    return 0;
}
