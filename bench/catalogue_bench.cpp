// Copy of N catalogue entries (CATALOGO, 33 columns) from a source catalogue
// database into the company database, two ways in the same run:
//
//  - ours: "Import Catalogo" through the catalogue window, headless;
//  - bare: the same source query and the same prepared insert, each row's
//    columns bound as text, nothing else (the databases' limit).
//
// Each way writes into a fresh company database and commits once. Prints the
// times, the ratio and the resident memory of the process at 10 %, 50 % and
// 100 % of our copy (flat: rows stream from the source into the insert). The
// source is written by a child process, so its rows do not count.
//
//   catalogue_bench [N] [--sync]     (default 200000)
//
// The databases are switched to asynchronous writes, so that the figures show
// what each way costs rather than how fast the disk syncs its pages; --sync
// keeps forced writes.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ImportCatalogo/catalogue_copy.h"
#include "common/format.h"
#include "common/scripted_ui.h"
#include "entry/launch.h"
#include "measure.h"
#include "support/fbtest.h"
#include "support/tempdir.h"

using namespace brivona;
using Clock = std::chrono::steady_clock;

namespace {

const catalogo::CatalogueTable& kCatalogo = catalogo::catalogueTables().front();

const char* const kNote[] = {"Sostituisce l'articolo fuori produzione", "Con regolatore incorporato",
                             "Verificare la puleggia prima del montaggio", ""};
const char* const kCostruttori[] = {"Bosch", "Valeo", "Magneti Marelli", "Denso", "Iskra", "Letrika"};

// Catalogue entry i of the source, every column as the source holds it.
fb::Params entry(long long i) {
    unsigned long long x = static_cast<unsigned long long>(i) * 2654435761ULL + 12345;
    auto r = [&x](unsigned m) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>((x >> 33) % m);
    };
    char codice[32], data[16];
    std::snprintf(codice, sizeof codice, "AL%07lld", i);
    std::snprintf(data, sizeof data, "20%02u-%02u-%02u", 4 + r(20), 1 + r(12), 1 + r(28));
    fb::Params p;
    p.push_back(std::to_string(i));  // ID
    for (const catalogo::Column& c : kCatalogo.columns) {
        const std::string& n = c.name;
        if (n == "CODICE") p.push_back(std::string(codice));
        else if (n == "DATACREAZIONE") p.push_back(r(7) ? fb::Param(data) : fb::Param());
        else if (n == "NOTE") p.push_back(fb::nullIfEmpty(kNote[r(4)]));
        else if (n == "FAMIGLIA" || n == "CATEGORIA") p.push_back(std::to_string(1 + r(40)));
        else if (n == "DESCRIZIONEUNIVERSALE") p.push_back(std::string("Alternatore ") + kCostruttori[r(6)]);
        else if (n == "SINGOLOGRUPPO") p.push_back(std::string(r(2) ? "S" : "N"));
        else if (n == "TIPOAPPARTENENZAAGRUPPO") p.push_back(std::to_string(r(3)));
        else if (n == "IMMAGINE1") p.push_back("img/" + std::string(codice) + ".jpg");
        else p.push_back(r(3) ? fb::Param(std::to_string(10 + r(200))) : fb::Param());
    }
    return p;
}

std::string sourceInsertSql() {
    std::string names = "ID", marks = "?";
    for (const catalogo::Column& c : kCatalogo.columns) {
        names += "," + c.name;
        marks += ",?";
    }
    return "INSERT INTO CATALOGO(" + names + ") VALUES(" + marks + ")";
}

// Writes the source catalogue of n entries in a child process (nothing of it
// stays in this process).
void writeSource(const std::string& path, long long n, bool sync) {
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            test::makeDatabase(path, "catalogue");
            if (!sync) bench::asyncWrites(path);
            fb::Database db;
            db.connect(path);
            fb::Transaction tr(db);
            fb::Statement ins(tr, sourceInsertSql());
            for (long long i = 1; i <= n; ++i) ins.execute(entry(i));
            tr.commit();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "catalogo origine non scritto: %s\n", e.what());
            std::_Exit(1);
        }
        std::_Exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("catalogo origine non scritto");
}

double cpu() {  // user + system seconds of the process (the embedded engine runs in it)
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long resident() {  // current resident memory in KiB
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

long peak() {  // peak resident memory in KiB
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Notes the resident memory as the copy's progress bar passes 10, 50 and 100 %.
class MeasuringUi : public ScriptedUi {
public:
    std::map<int, long> memory;
    void progress(const std::string& control, int percent) override {
        ScriptedUi::progress(control, percent);
        if ((percent == 10 || percent == 50 || percent == 100) && !memory.count(percent)) memory[percent] = resident();
    }
};

struct Time {
    double real = 0, cpu = 0;
};

template <class Work>
Time measure(Work&& work) {
    const auto t0 = Clock::now();
    const double c0 = cpu();
    work();
    return {std::chrono::duration<double>(Clock::now() - t0).count(), cpu() - c0};
}

}  // namespace

int main(int argc, char** argv) {
    long long n = 200000;
    bool sync = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--sync") sync = true;
        else n = std::atoll(argv[i]);
    }
    if (n <= 0) {
        std::fprintf(stderr, "uso: catalogue_bench [N] [--sync]\n");
        return 2;
    }
    applyLibraryFormatSettings();
    // The source first, before anything starts a thread in this process.
    test::TempDir sourceDir("brivona-bench-catalogo");
    const std::string sourceDb = sourceDir.file("catalogo.fdb");
    writeSource(sourceDb, n, sync);

    test::TestHost host;
    host.setParam(1, "Catalogo Origine", sourceDb);
    const std::string bareDb = host.dir() + "nudo.fdb";
    test::makeCompanyDatabase(bareDb);
    if (!sync)
        for (const auto& db : {host.companyDb(), bareDb})
            bench::asyncWrites(db);
    const long before = resident();

    // Ours: the window's command, end to end.
    MeasuringUi ui;
    ui.setAnswerAllYes(true);
    auto window = launchTool(ToolKind::ImportCatalogo, 1, 0, ui);
    if (!window) return 1;
    const Time ours = measure([&] { window->run("ButtonImport1"); });
    if (!ui.shown("Elaborazione completata") || ui.errorShown()) {
        for (const auto& l : ui.lines()) std::fprintf(stderr, "%s\n", l.c_str());
        return 1;
    }
    window->close();
    window.reset();
    const long afterOurs = peak();
    const std::string copied = test::querySql(host.companyDb(), "SELECT COUNT(*) FROM CAT_CATALOGO");

    // Bare: the same query and insert, values bound as read.
    Time bare;
    {
        fb::Database source, target;
        source.connect(sourceDb);
        target.connect(bareDb);
        fb::Transaction read(source), write(target, {"isc_tpb_concurrency", "isc_tpb_nowait"});
        bare = measure([&] {
            fb::Statement select(read, catalogo::sourceSql(kCatalogo));
            fb::Statement insert(write, catalogo::insertSql(kCatalogo));
            fb::Params params(kCatalogo.columns.size());
            int date = -1;
            for (std::size_t i = 0; i < params.size(); ++i)
                if (kCatalogo.columns[i].form == contract::ValueForm::DateMonthFirst) date = static_cast<int>(i);
            select.execute();
            while (select.next()) {
                for (int i = 0; i < static_cast<int>(params.size()); ++i) {
                    if (i == date) {
                        const auto d = select.asDate(i);
                        params[i] = d ? fb::Param(d->iso()) : fb::Param();
                    } else {
                        params[i] = fb::nullIfEmpty(select.asString(i));
                    }
                }
                insert.execute(params);
            }
            write.commit();
        });
        read.commit();
    }
    const std::string bareRows = test::querySql(bareDb, "SELECT COUNT(*) FROM CAT_CATALOGO");

    std::printf("copia di %lld voci di catalogo (CATALOGO -> CAT_CATALOGO, %zu colonne), righe copiate: %s (nudo: %s), "
                "scritture %s\n",
                n, kCatalogo.columns.size() + 1, copied.c_str(), bareRows.c_str(),
                sync ? "sincrone (forced writes)" : "asincrone");
    auto line = [n](const char* name, const Time& t) {
        std::printf("  %-32s %8.2f s (CPU %6.2f s)  %9.0f righe/s\n", name, t.real, t.cpu, double(n) / t.real);
    };
    line("nostro (Import Catalogo)", ours);
    line("ciclo preparato nudo", bare);
    std::printf("  nostro / nudo = %.2fx (CPU %.2fx)\n", ours.real / bare.real, ours.cpu / bare.cpu);
    std::printf("  memoria residente: %ld KiB prima, %ld KiB al 10%%, %ld KiB al 50%%, %ld KiB al 100%% della copia; "
                "picco %ld KiB\n",
                before, ui.memory[10], ui.memory[50], ui.memory[100], afterOurs);
    return 0;
}
